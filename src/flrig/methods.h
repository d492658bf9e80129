#pragma once
// flrig's XML-RPC methods, by flrig's own names and types, over the radio's state and settings:
// one call in, one result or fault out, without sockets.
#include <string>
#include <string_view>
#include <vector>

#include "flrig/xmlrpc.h"
#include "rigctl/rig_access.h"

namespace tav::flrig {

// Fault codes. Hamlib's flrig client reads any answer containing "unknown" as a method the
// server lacks, so only an unknown method's fault says that word.
constexpr int kUnknownMethod = -1;
constexpr int kBadParams = -2;
constexpr int kBusy = -3;  // no radio, or its send queue is full

struct Outcome {
    Json value;  // the result, or the fault's message when `fault`
    bool fault = false;
    int code = 0;
};

// Reads come from one snapshot of the state; writes go through the same settings a page or a
// rigctl client makes.
Outcome call(rigctl::RigAccess& rig, const Call& c);

// Every method name, as system.listMethods answers.
std::vector<std::string_view> methodNames();

}  // namespace tav::flrig
