#pragma once
// What a station program's connection (rigctl, flrig) needs of the radio: a state snapshot,
// settings, actions, and CAT text passed through. The servers never talk to the serial port;
// behind this sits the current engine (or a test's fake).
#include <functional>
#include <memory>
#include <optional>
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
    // One of the engine's actions (swap, tune, CW text...), as a page asks for it: whatever
    // keys the transmitter goes through here or `set("tx", ...)`, never through `send`. False
    // when there is no radio or the engine does not know the action.
    virtual bool act(const std::string& /*name*/, const Json& /*args*/) { return false; }
    // Queues the query `cat` and waits for the radio's answer beginning with `prefix` (the line
    // without ";"); nothing when there is no radio or no answer came in time. It waits: a
    // server calls it off its network loop.
    virtual std::optional<std::string> request(const std::string& /*cat*/,
                                               const std::string& /*prefix*/) {
        return std::nullopt;
    }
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
