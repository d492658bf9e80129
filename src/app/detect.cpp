// Serial ports for the page, and finding the radio by trying each port at each usual speed.
#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>

#include "app/app.h"
#include "cat/probe.h"
#include "util/strf.h"

namespace tav {

namespace {

constexpr std::array<int, 5> kDetectSpeeds{38400, 19200, 9600, 57600, 4800};
constexpr auto kProbeTimeout = std::chrono::milliseconds(500);
// Found in the product text or serial number of the FT-710's CP210x bridge.
constexpr std::array<const char*, 3> kLikelyMarks{"cp210", "silicon", "enhanced"};

std::string lower(std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

Json portJSON(const portInfo& p) {
    Json j = Json::object();
    j["name"] = p.Name;
    if (!p.Kind.empty()) j["kind"] = p.Kind;
    if (p.Likely) j["likely"] = true;
    if (!p.Comments.empty()) j["comments"] = p.Comments;
    if (!p.Product.empty()) j["product"] = p.Product;
    if (p.USB) j["usb"] = true;
    return j;
}

}  // namespace

std::vector<portInfo> App::listPorts() {
    SerialAccess s;
    {
        std::lock_guard lk(mu);
        s = serial;
    }
    std::vector<portInfo> out;
    auto entries = s.list ? s.list() : std::vector<platform::SerialPortEntry>{};
    if (entries.empty()) {
        if (s.listNames)
            for (auto& name : s.listNames()) {
                portInfo p;
                p.Name = std::move(name);
                out.push_back(std::move(p));
            }
        return out;
    }
    for (const auto& e : entries) {
        portInfo p;
        p.Name = e.name;
        p.USB = e.usb;
        if (e.usb) {
            p.Product = e.product;
            p.Comments = e.product;
        }
        const std::string text = lower(e.product + " " + e.serial);
        for (const char* mark : kLikelyMarks) {
            if (text.find(mark) != std::string::npos) {
                p.Likely = true;
                p.Kind = "cat";
                break;
            }
        }
        out.push_back(std::move(p));
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const portInfo& a, const portInfo& b) { return a.Name < b.Name; });
    return out;
}

void App::sendPorts() {
    Json list = Json::array();
    for (const auto& p : listPorts()) list.push_back(portJSON(p));
    broadcast(Json{{"t", "ports"}, {"list", std::move(list)}});
}

void App::detect() {
    std::lock_guard link(linkMu);
    disconnectLocked();
    auto ports = listPorts();
    std::stable_partition(ports.begin(), ports.end(), [](const portInfo& p) { return p.Likely; });
    SerialAccess s;
    bool rts, dtr;
    {
        std::lock_guard lk(mu);
        s = serial;
        rts = cfg.RTS;
        dtr = cfg.DTR;
    }
    for (const auto& port : ports) {
        for (int speed : kDetectSpeeds) {
            // Every try may take a probe's whole time-out: quitting must not wait for the rest.
            if (linksEnding()) return;
            std::string error;
            auto stream = s.open(port.Name, speed, rts, dtr, error);
            if (!stream) continue;
            const std::string id = Probe(*stream, kProbeTimeout);
            stream->close();
            if (id.empty()) continue;
            broadcast(Json{{"t", "detect"},
                           {"result",
                            {{"found", true},
                             {"port", port.Name},
                             {"baud", speed},
                             {"message", strf("Poste trouvé sur %s à %d bauds (ID %s)",
                                              port.Name.c_str(), speed, id.c_str())}}}});
            return;
        }
    }
    broadcast(Json{{"t", "detect"},
                   {"result",
                    {{"found", false},
                     {"message", "Aucun poste trouvé. Vérifiez le câble et le pilote CP210x."}}}});
}

}  // namespace tav
