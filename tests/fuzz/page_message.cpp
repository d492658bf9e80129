// One page message through the App's dispatch, with the demonstration radio connected so that
// settings and actions reach a real engine and its simulated radio.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/app.h"
#include "fuzz_dir.h"

namespace {

// Messages that open ports, replace the link or end the program: they act on the machine and
// the process, not on the text, and run on the link thread where an input cannot be timed.
constexpr std::string_view kSkipped[] = {"connect", "disconnect", "demo",
                                         "detect",  "ports",      "quit"};

tav::App& app() {
    static tav::fuzz::ScratchDir dir("page");
    static tav::App* a = [] {
        auto* made = new tav::App(dir.str());
        // No listening socket per input: the rigctl server stays off whatever a message says.
        made->settings().applyConfig(tav::Json{{"rigctlOn", false}});
        made->link().startDemo();
        return made;
    }();
    return *a;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tav::App& a = app();
    std::string bytes(reinterpret_cast<const char*>(data), size);
    tav::Json msg = tav::Json::parse(bytes, nullptr, false);
    if (msg.is_object()) {
        auto t = msg.find("t");
        if (t != msg.end() && t->is_string())
            for (std::string_view skip : kSkipped)
                if (t->get_ref<const std::string&>() == skip) return 0;
        auto d = msg.find("data");
        if (t != msg.end() && *t == "config" && d != msg.end() && d->is_object() &&
            d->contains("rigctlOn")) {
            (*d)["rigctlOn"] = false;
            bytes = msg.dump(-1, ' ', false, tav::Json::error_handler_t::replace);
        }
    }
    a.protocol().onMessage(bytes);
    return 0;
}
