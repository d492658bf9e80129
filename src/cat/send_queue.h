#pragma once
// The engine's send queue: commands waiting for the writer, oldest first, coalesced per key.
// Not locked: the engine holds its lock around every call.
#include <cstddef>
#include <deque>
#include <optional>
#include <string>

namespace tav {

struct Queued {
    std::string key;  // empty for commands that belong to no setting
    std::string cmd;
};

class SendQueue {
public:
    static constexpr size_t kCap = 200;

    // Drops the waiting commands of the same key, then appends each ";"-terminated piece.
    void push(const std::string& key, const std::string& cmd);
    std::optional<Queued> pop();
    bool empty() const { return items_.empty(); }
    size_t size() const { return items_.size(); }

private:
    std::deque<Queued> items_;
};

// Surrounding white space removed.
std::string trimSpace(const std::string& s);

}  // namespace tav
