#pragma once
// One kind of local server of the App (rigctl, flrig): the one listening, and every one made,
// since a stopped server goes on serving its connections until they end.
#include <memory>
#include <mutex>
#include <vector>

#include "util/local_server.h"

namespace tav {

class ServerSlot {
public:
    bool empty() const;
    // Keeps `s` as the listening one. False, with `s` stopped, when another start won meanwhile.
    bool keep(const std::shared_ptr<LocalServer>& s);
    // Stops the listening one; its connections live on.
    void stop();
    // The program ends: every server made, and the connections each still serves; waits up to
    // 5 s for each.
    void endAll();
    std::shared_ptr<LocalServer> current() const;

private:
    mutable std::mutex mu_;  // a leaf: nothing is called under it
    std::shared_ptr<LocalServer> cur_;
    std::vector<std::weak_ptr<LocalServer>> made_;
};

}  // namespace tav
