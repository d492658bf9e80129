#pragma once
// What a station program's connection (rigctl, flrig) needs of the radio: a state snapshot,
// settings, and CAT text passed through. The servers never talk to the serial port; behind this
// sits the current engine (or a test's fake).
#include <functional>
#include <memory>
#include <string>

#include "cat/state.h"

namespace tav::rigctl {

class RigAccess {
public:
    virtual ~RigAccess() = default;
    // Empty when there is no radio.
    virtual StateMap snapshot() = 0;
    // Dropped when there is no radio; the engine's verdict is not needed by any reply.
    virtual void set(const std::string& key, const Json& value) = 0;
    // CAT text queued as the page's raw command is; dropped when there is no radio.
    virtual void send(const std::string& cat) = 0;
};

}  // namespace tav::rigctl
