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

// The order matters: the search stops at the first speed that answers, so an earlier entry is
// found sooner.
constexpr std::array<int, 5> kDetectSpeeds{38400, 19200, 9600, 57600, 4800};
// For each try: a silent port that opens at all five speeds can take 5 x 500 ms, or 2.5 seconds.
constexpr auto kProbeTimeout = std::chrono::milliseconds(500);
// Found in the product text or serial number of the FT-710's CP210x bridge.
constexpr std::array<const char*, 3> kLikelyMarks{"cp210", "silicon", "enhanced"};

// The cast to unsigned char is needed: std::tolower is undefined for a negative char, which a
// non-ASCII byte may be.
std::string lower(std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

// Empty texts and false flags are left out, so the page must read a missing key as empty or false.
Json portJSON(const PortInfo& p) {
    Json j = Json::object();
    j["name"] = p.name;
    if (!p.kind.empty()) j["kind"] = p.kind;
    if (p.likely) j["likely"] = true;
    if (!p.comments.empty()) j["comments"] = p.comments;
    if (!p.product.empty()) j["product"] = p.product;
    if (p.usb) j["usb"] = true;
    return j;
}

}  // namespace

std::vector<PortInfo> App::listPorts() {
    SerialAccess s;
    {
        // Copied so that listing the ports, which may be slow, runs without mu_.
        std::lock_guard lk(mu_);
        s = serial_;
    }
    std::vector<PortInfo> out;
    auto entries = s.list ? s.list() : std::vector<platform::SerialPortEntry>{};
    // Bare names carry no product text: these ports are never marked likely, and they keep the
    // order listNames gave.
    if (entries.empty()) {
        if (s.listNames)
            for (auto& name : s.listNames()) {
                PortInfo p;
                p.name = std::move(name);
                out.push_back(std::move(p));
            }
        return out;
    }
    for (const auto& e : entries) {
        PortInfo p;
        p.name = e.name;
        p.usb = e.usb;
        if (e.usb) {
            p.product = e.product;
            p.comments = e.product;
        }
        // The space keeps a mark from matching across the joint of the two texts. A product
        // "CP2105" becomes "cp2105", which contains "cp210".
        const std::string text = lower(e.product + " " + e.serial);
        for (const char* mark : kLikelyMarks) {
            if (text.find(mark) != std::string::npos) {
                p.likely = true;
                p.kind = "cat";
                break;
            }
        }
        out.push_back(std::move(p));
    }
    // Names compare character by character, so "COM10" comes before "COM3".
    std::stable_sort(out.begin(), out.end(),
                     [](const PortInfo& a, const PortInfo& b) { return a.name < b.name; });
    return out;
}

void App::sendPorts() {
    Json list = Json::array();
    for (const auto& p : listPorts()) list.push_back(portJSON(p));
    pages_.broadcast(Json{{"t", "ports"}, {"list", std::move(list)}});
}

// Holds linkMu_ for the whole search, so connect(), startDemo() and disconnect() wait for its end.
// The link in force is closed first and is not restored, whatever the result.
void App::detect() {
    std::lock_guard link(linkMu_);
    // A cancel counts for the search under way only; one sent before it began is dropped.
    detectCancel_ = false;
    disconnectLocked();
    auto ports = listPorts();
    // Likely ports go first, each group keeping its order: COM3, COM5, COM7 with only COM5 likely
    // becomes COM5, COM3, COM7.
    std::stable_partition(ports.begin(), ports.end(), [](const PortInfo& p) { return p.likely; });
    SerialAccess s;
    {
        std::lock_guard lk(mu_);
        s = serial_;
    }
    const auto [rts, dtr] = settings_.get(&Config::rts, &Config::dtr);
    const int count = static_cast<int>(ports.size());
    int denied = 0;
    for (int i = 0; i < count; ++i) {
        const PortInfo& port = ports[static_cast<size_t>(i)];
        for (int speed : kDetectSpeeds) {
            // Every try may take a probe's whole time-out: quitting must not wait for the rest.
            if (linksEnding()) return;
            if (detectCancel_) {
                pages_.broadcast(Json{
                    {"t", "detect"},
                    {"result",
                     {{"found", false}, {"cancelled", true}, {"message", "Détection annulée."}}}});
                return;
            }
            // Progress counts ports from 1, not tries: "i" stays the same through a port's speeds.
            pages_.broadcast(
                Json{{"t", "detecting"},
                     {"d", {{"i", i + 1}, {"n", count}, {"port", port.name}, {"baud", speed}}}});
            std::string error;
            auto stream = s.open(port.name, speed, rts, dtr, error);
            if (!stream) {
                // The speed changes nothing to a permission: the port's other speeds are skipped.
                if (error == platform::kSerialAccessDenied) {
                    // Counted at most once for a port, since the break leaves the speed loop; the
                    // comparison with count below relies on it.
                    ++denied;
                    break;
                }
                continue;
            }
            const std::string id = probe(*stream, kProbeTimeout);
            // Closed whether or not a radio answered: the next speed opens the same port again,
            // and a radio found is only reported, not connected.
            stream->close();
            if (id.empty()) continue;
            pages_.broadcast(Json{{"t", "detect"},
                                  {"result",
                                   {{"found", true},
                                    {"port", port.name},
                                    {"baud", speed},
                                    {"message", strf("Poste trouvé sur %s à %d bauds (ID %s)",
                                                     port.name.c_str(), speed, id.c_str())}}}});
            return;
        }
    }
    // Without the first test, a machine with no port at all (0 == 0) would be told that access is
    // denied.
    if (count > 0 && denied == count) {
        // Every port refused this user: the fix is the group, not the cable.
        log_.logAndConsole(strf("Détection : %s", platform::kSerialAccessDenied));
        pages_.broadcast(
            Json{{"t", "detect"},
                 {"result", {{"found", false}, {"message", platform::kSerialAccessDenied}}}});
        return;
    }
    pages_.broadcast(
        Json{{"t", "detect"},
             {"result",
              {{"found", false},
               {"message", "Aucun poste trouvé. Vérifiez le câble et le pilote CP210x."}}}});
}

// Takes no lock, as detect() holds linkMu_ throughout. The flag is read between tries, so a probe
// under way ends first.
void App::cancelDetect() {
    detectCancel_ = true;
}

}  // namespace tav
