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
    // CAT text queued as the page's raw command is. False when there is no radio or its queue
    // is full (nothing queued then).
    virtual bool send(const std::string& cat) = 0;
    // The client behind this access went away: a transmission it keyed ends.
    virtual void release() {}
    // The client was heard from: a transmission it keyed lives on under its dead-man.
    virtual void seen() {}
};

// The access of one client connection; `who` names the client in the log
// ("rigctl 127.0.0.1:50412").
using RigAccessMaker = std::function<std::shared_ptr<RigAccess>(const std::string& who)>;

// Every client shares `rig` (tests, tools).
inline RigAccessMaker sharedAccess(std::shared_ptr<RigAccess> rig) {
    return [rig = std::move(rig)](const std::string&) { return rig; };
}

}  // namespace tav::rigctl
