// flrig's clients against the built program in demonstration mode: Hamlib's flrig backend
// (the rigctl tool, model 4), Python's xmlrpc.client and fldigi itself (headless, on Xvfb), the
// program's state read the way a page reads it, and the server's status on the page.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include "demo_program.h"
#include "flrig/xmlrpc.h"
#include "platform/child_process.h"
#include "rigctl/hamlib_clients.h"
#include "rigctl/tcp_client.h"
#include "ws_test_client.h"

namespace tav {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using rigctl::test::eventually;
using test::WsTestClient;

// A Python program's standard output (its errors too), after it has ended.
std::string python(const fs::path& script) {
    std::string out;
    FILE* p = popen(("python3 " + script.string() + " 2>&1").c_str(), "r");
    if (!p) return out;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    EXPECT_EQ(pclose(p), 0) << out;
    return out;
}

// One XML-RPC call over HTTP on 127.0.0.1:`port`; null when the call fails or faults.
Json xmlrpc(int port, const std::string& method, const std::vector<Json>& params = {}) {
    namespace http = boost::beast::http;
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket sock(io);
    boost::system::error_code ec;
    sock.connect({boost::asio::ip::address_v4::loopback(), static_cast<unsigned short>(port)}, ec);
    if (ec) return Json();
    http::request<http::string_body> req{http::verb::post, "/RPC2", 11};
    req.set(http::field::host, "127.0.0.1:" + std::to_string(port));
    req.set(http::field::content_type, "text/xml");
    req.body() = flrig::formatCall(method, params);
    req.prepare_payload();
    http::write(sock, req, ec);
    boost::beast::flat_buffer buf;
    http::response<http::string_body> res;
    if (!ec) http::read(sock, buf, res, ec);
    if (ec) return Json();
    const auto r = flrig::parseResponse(res.body());
    return r && !r->fault ? r->value : Json();
}

// Each line of the tool's answer as a number.
std::vector<double> numbers(const std::string& text) {
    std::vector<double> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(std::stod(line));
    return out;
}

// fldigi set up as a user sets it for flrig (its rig control through flrig's interface, polled
// every 200 ms), on a display of its own, its XML-RPC server on `xmlrpcPort`.
class Fldigi {
public:
    Fldigi(const fs::path& dir, int flrigPort, int xmlrpcPort) : port_(xmlrpcPort) {
        fs::create_directories(dir / "config");
        fs::create_directories(dir / "home");
        std::ofstream(dir / "config" / "fldigi_def.xml")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<FLDIGI_DEFS>\n"
               "<CLIENT_TO_FLRIG>1</CLIENT_TO_FLRIG>\n"
               "<FLRIG_IP_ADDRESS>127.0.0.1</FLRIG_IP_ADDRESS>\n"
            << "<FLRIG_IP_PORT>" << flrigPort << "</FLRIG_IP_PORT>\n"
            << "<FLRIG_POLL>200</FLRIG_POLL>\n<CHECK_FOR_UPDATES>0</CHECK_FOR_UPDATES>\n"
               "<CONFIRMEXIT>0</CONFIRMEXIT>\n</FLDIGI_DEFS>\n";
        std::string error;
        // Xvfb picks a free display and writes its number on the descriptor given.
        xvfb_ = platform::startChild(TAV_XVFB, {"-displayfd", "1", "-nolisten", "tcp"}, {}, error);
        std::string display;
        if (!xvfb_ || !xvfb_->readLine(display, std::chrono::seconds(20))) {
            ADD_FAILURE() << "Xvfb did not start: " << error;
            return;
        }
        const platform::EnvChanges env = {{"DISPLAY", ":" + display},
                                          {"HOME", (dir / "home").string()},
                                          {"JACK_NO_START_SERVER", "1"}};
        fldigi_ = platform::startChild(
            TAV_FLDIGI,
            {"--home-dir", (dir / "home").string() + "/", "--config-dir",
             (dir / "config").string() + "/", "--xmlrpc-server-port", std::to_string(xmlrpcPort)},
            env, error);
        EXPECT_TRUE(fldigi_) << error;
    }
    ~Fldigi() {
        for (auto* p : {&fldigi_, &xvfb_}) {
            if (*p && (*p)->terminate()) (*p)->waitExit(std::chrono::seconds(10));
            p->reset();
        }
    }

    bool started() const { return fldigi_ != nullptr; }
    Json call(const std::string& method, const std::vector<Json>& params = {}) {
        return xmlrpc(port_, method, params);
    }

private:
    int port_;
    std::unique_ptr<platform::ChildProcess> xvfb_, fldigi_;
};

class FlrigPeers : public ::testing::Test {
protected:
    void SetUp() override {
        port_ = test::freeTcpPort();
        addr_ = "127.0.0.1:" + std::to_string(port_);
        rigAddr_ = "127.0.0.1:" + std::to_string(test::freeTcpPort());
        ASSERT_NO_FATAL_FAILURE(demo_.start(
            {{"autoConnect", false},
             {"rigctlPort", std::stoi(rigAddr_.substr(rigAddr_.rfind(':') + 1))},
             {"flrigOn", true},
             {"flrigPort", port_}},
            "flrig", {{"on", true}, {"addr", addr_}, {"clients", 0}}, {"freqA", "modeB"}));
        page_ = &demo_.page();
    }

    StateMap state() { return demo_.state(); }

    std::string tool(const std::string& commands) {
        return rigctl::test::hamlibTool("-m 4 -r " + addr_, commands);
    }

    void set(const std::string& key, Json v) {
        page_->send(Json{{"t", "set"}, {"k", key}, {"v", std::move(v)}});
    }

    test::DemoProgram demo_{"flrig"};
    WsTestClient* page_ = nullptr;
    int port_ = 0;
    std::string addr_;
    std::string rigAddr_;  // the rigctl server's, for the same radio through Hamlib's network model
};

TEST_F(FlrigPeers, HamlibFlrigBackendDrivesTheDemoRadio) {
    EXPECT_EQ(tool("F 14074000"), "");
    EXPECT_EQ(state()["freqA"], 14074000);
    EXPECT_EQ(tool("f"), "14074000\n");

    EXPECT_EQ(tool("M PKTUSB 0"), "");
    EXPECT_EQ(state()["modeA"], "DATA-U");
    EXPECT_EQ(tool("m").substr(0, 7), "PKTUSB\n");

    EXPECT_EQ(tool("V VFOB"), "");
    EXPECT_EQ(state()["vfo"], 1);
    EXPECT_EQ(tool("v"), "VFOB\n");
    EXPECT_EQ(tool("F 7074000"), "");
    EXPECT_EQ(state()["freqB"], 7074000);
    EXPECT_EQ(state()["freqA"], 14074000);
    EXPECT_EQ(tool("V VFOA"), "");
    EXPECT_EQ(tool("v"), "VFOA\n");

    EXPECT_EQ(tool("S 1 VFOB"), "");
    EXPECT_TRUE(eventually([&] { return state()["split"] == true; })) << "the radio's ST answer";
    EXPECT_EQ(tool("s"), "1\nVFOB\n");
    EXPECT_EQ(tool("S 0 VFOA"), "");
    EXPECT_TRUE(eventually([&] { return state()["split"] == false; }));

    EXPECT_EQ(tool("T 1"), "");
    EXPECT_EQ(tool("t"), "1\n");
    EXPECT_EQ(tool("T 0"), "");
    EXPECT_TRUE(eventually([&] { return state()["tx"] == 0; }));
}

TEST_F(FlrigPeers, PythonXmlrpcClientDrivesTheDemoRadio) {
    const fs::path script = demo_.home() / "client.py";
    std::ofstream(script) << "import json, xmlrpc.client\n"
                             "s = xmlrpc.client.ServerProxy('http://"
                          << addr_
                          << "/RPC2')\n"
                             "out = {'version': s.main.get_version(), 'xcvr': s.rig.get_xcvr()}\n"
                             "s.rig.set_vfoA(7074000.0)\n"
                             "out['vfoA'] = s.rig.get_vfoA()\n"
                             "s.rig.set_modeA('RTTY-U')\n"
                             "out['modeA'] = s.rig.get_modeA()\n"
                             "out['modes'] = s.rig.get_modes()\n"
                             "s.rig.set_AB('B')\n"
                             "out['AB'] = s.rig.get_AB()\n"
                             "s.rig.set_AB('A')\n"
                             "s.rig.set_power(20)\n"
                             "out['power'] = s.rig.get_power()\n"
                             "out['bw'] = s.rig.get_bw()\n"
                             "try:\n"
                             "    s.rig.no_such_method()\n"
                             "except xmlrpc.client.Fault as f:\n"
                             "    out['fault'] = [f.faultCode, f.faultString]\n"
                             "out['methods'] = len(s.system.listMethods())\n"
                             "print(json.dumps(out))\n";
    const std::string text = python(script);
    const Json out = Json::parse(text, nullptr, false);
    ASSERT_TRUE(out.is_object()) << text;
    EXPECT_EQ(out["version"], "2.0.0");
    EXPECT_EQ(out["xcvr"], "FT-710");
    EXPECT_EQ(out["vfoA"], "7074000");
    EXPECT_EQ(out["modeA"], "RTTY-U");
    EXPECT_EQ(out["modes"].size(), 15u);
    EXPECT_EQ(out["AB"], "B");
    EXPECT_EQ(out["power"], 20);
    EXPECT_EQ(out["bw"].size(), 2u);
    EXPECT_EQ(out["fault"], Json::array({-1, "unknown method name: rig.no_such_method"}));
    EXPECT_GT(out["methods"].get<int>(), 30);
    const StateMap st = state();
    EXPECT_EQ(st.at("freqA"), 7074000);
    EXPECT_EQ(st.at("modeA"), "RTTY-U");
    EXPECT_EQ(st.at("vfo"), 0);
}

// Hamlib's flrig backend asks for AF, RF, microphone gain and power on flrig's 0..100 scale:
// the radio gets them in its own units, and they read as the network model reads them, within
// a step of that scale.
TEST_F(FlrigPeers, HamlibFlrigBackendLevels) {
    EXPECT_EQ(tool("L AF 0.5 L RF 0.2 L MICGAIN 0.3 L RFPOWER 0.35"), "");
    const StateMap st = state();
    EXPECT_EQ(st.at("af"), 128);
    EXPECT_EQ(st.at("rf"), 51);
    EXPECT_EQ(st.at("mic"), 30);
    EXPECT_EQ(st.at("power"), 35);
    const std::string reads = "l AF l RF l MICGAIN l RFPOWER l RFPOWER_METER";
    const auto theirs = numbers(tool(reads));
    const auto ours = numbers(rigctl::test::rigctlTool(rigAddr_, reads));
    ASSERT_EQ(theirs.size(), 5u);
    ASSERT_EQ(ours.size(), 5u);
    for (size_t i = 0; i < theirs.size(); ++i) EXPECT_NEAR(theirs[i], ours[i], 0.01) << i;
    EXPECT_EQ(theirs[0], 0.5);
}

// fldigi on the flrig path, as a user runs it: it lists the radio's modes and its widths (the
// default first), follows a mode change made elsewhere with its sideband, shows the notch, and
// what it picks reaches the radio: a width by its place in the list, a frequency.
TEST_F(FlrigPeers, FldigiFollowsAndDrivesTheRadio) {
    Fldigi fldigi(demo_.home() / "fldigi", port_, test::freeTcpPort());
    ASSERT_TRUE(fldigi.started());
    const Json modes = xmlrpc(port_, "rig.get_modes");
    ASSERT_EQ(modes.size(), 15u);
    EXPECT_TRUE(eventually([&] { return fldigi.call("rig.get_modes") == modes; }, 60s))
        << "fldigi did not take the mode list";

    ASSERT_EQ(state()["modeA"], "LSB");
    auto widths = [&] {
        Json list = xmlrpc(port_, "rig.get_bws").at(0);
        list.erase(0);  // the label; fldigi lists the rest
        return list;
    };
    EXPECT_EQ(widths().at(0), "Default");
    EXPECT_TRUE(eventually([&] {
        return fldigi.call("rig.get_mode") == "LSB" &&
               fldigi.call("rig.get_bandwidths") == widths() &&
               fldigi.call("main.get_wf_sideband") == "LSB";
    }));

    fldigi.call("rig.set_bandwidth", {"1800"});
    EXPECT_TRUE(eventually([&] { return state()["widthIdx"] == 9; }))
        << "the radio is not at 1800 Hz";
    EXPECT_TRUE(eventually([&] { return fldigi.call("rig.get_bandwidth") == "1800"; }));

    set("modeA", "DATA-U");
    EXPECT_TRUE(eventually([&] {
        return fldigi.call("rig.get_mode") == "DATA-U" &&
               fldigi.call("main.get_wf_sideband") == "USB" &&
               fldigi.call("rig.get_bandwidths") == widths();
    })) << "fldigi did not follow the mode";

    set("notchFreq", 1500);
    set("notch", 1);
    EXPECT_TRUE(eventually([&] { return fldigi.call("rig.get_notch") == 1500; }));

    fldigi.call("rig.set_frequency", {7074000.0});
    EXPECT_TRUE(eventually([&] { return state()["freqA"] == 7074000; }));
}

// Switched on from the page: the server follows, the page sees its clients, a port in use shows
// why it is not listening.
TEST_F(FlrigPeers, ConfigChangesRestartTheServer) {
    const int next = test::freeTcpPort();
    const std::string nextAddr = "127.0.0.1:" + std::to_string(next);
    size_t from = page_->count();
    page_->send(Json{{"t", "config"}, {"data", {{"flrigPort", next}}}});
    auto status = [&](const Json& d) {
        return [d](const Json& m) { return m.value("t", "") == "flrig" && m["d"] == d; };
    };
    EXPECT_TRUE(
        page_->waitFor(status({{"on", true}, {"addr", nextAddr}, {"clients", 0}}), 5s, from));
    {
        rigctl::test::TcpClient held(next);
        ASSERT_TRUE(held.connected());
        EXPECT_TRUE(
            page_->waitFor(status({{"on", true}, {"addr", nextAddr}, {"clients", 1}}), 5s, from));
    }
    from = page_->count();
    page_->send(Json{{"t", "config"}, {"data", {{"flrigOn", false}}}});
    EXPECT_TRUE(page_->waitFor(status({{"on", false}}), 5s, from));
    EXPECT_FALSE(rigctl::test::TcpClient(next).connected());

    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor squatter(io, {boost::asio::ip::address_v4::loopback(), 0});
    const int busy = squatter.local_endpoint().port();
    from = page_->count();
    page_->send(Json{{"t", "config"}, {"data", {{"flrigOn", true}, {"flrigPort", busy}}}});
    EXPECT_TRUE(page_->waitFor(status({{"on", true},
                                       {"addr", "127.0.0.1:" + std::to_string(busy)},
                                       {"clients", 0},
                                       {"error", "port " + std::to_string(busy) + " occupé"},
                                       {"errorCode", "portBusy"}}),
                               5s, from));
}

}  // namespace
}  // namespace tav
