#pragma once
// One rigctl command line in, its reply text out: the protocol without the sockets.
#include <string>
#include <string_view>

#include "rigctl/rig_access.h"

namespace tav::rigctl {

struct Reply {
    std::string text;   // empty: nothing to write
    bool quit = false;  // the client asked to end the connection
};

// `line` is already trimmed of surrounding white space and not empty.
Reply handle(RigAccess& rig, std::string_view line);

// The "dump_state" capability block.
std::string_view capabilities();

}  // namespace tav::rigctl
