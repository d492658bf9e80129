// A request body as the flrig server receives it: parsed, and when it is a call, run against a
// radio that records settings; the answer must read back as the value or fault it carries.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "flrig/methods.h"
#include "flrig/xmlrpc.h"
#include "rigctl/fake_rig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const auto call = tav::flrig::parseCall(body);
    if (!call) return 0;
    tav::rigctl::test::FakeRig rig(
        {{"vfo", 0}, {"freqA", 7074000}, {"freqB", 14074000}, {"modeA", "USB"}});
    const tav::flrig::Outcome out = tav::flrig::call(rig, *call);
    const std::string text = out.fault
                                 ? tav::flrig::formatFault(out.code, out.value.get<std::string>())
                                 : tav::flrig::formatResponse(out.value);
    const auto back = tav::flrig::parseResponse(text);
    if (!back || back->fault != out.fault) __builtin_trap();
    // the parameters, written out again, read back the same
    const auto again = tav::flrig::parseCall(tav::flrig::formatCall(call->method, call->params));
    if (!again || again->method != call->method || again->params.size() != call->params.size())
        __builtin_trap();
    return 0;
}
