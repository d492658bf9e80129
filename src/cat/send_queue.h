#pragma once
// The engine's send queue: commands waiting for the writer, oldest first, coalesced per key.
// A command that unkeys the transmitter goes before all others and is never dropped; loose
// commands (raw text, actions) are refused rather than let the queue grow past its cap.
// Not locked: the engine holds its lock around every call.
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "util/text.h"

namespace tav {

struct Queued {
    std::string key;  // empty for commands that belong to no setting
    std::string cmd;
};

// Calls f(piece) for each ";"-terminated piece of `cmd` (a last piece without ";" too), trimmed,
// empty pieces left out.
template <class F>
void forEachPiece(std::string_view cmd, F&& f) {
    size_t start = 0;
    while (start < cmd.size()) {
        const size_t semi = cmd.find(';', start);
        const size_t end = semi == std::string_view::npos ? cmd.size() : semi + 1;
        const std::string_view piece = trimView(cmd.substr(start, end - start));
        if (!piece.empty()) f(piece);
        start = end;
    }
}

class SendQueue {
public:
    // Loose pieces are refused once this many commands wait; settings (one entry per key) and
    // unkeying commands are always taken.
    static constexpr size_t kCap = 200;
    enum class Admit { Always, IfRoom };

    // Drops the waiting commands of the same key, then appends each piece of `cmd`. An
    // unkeying piece ("TX0;", "MX0;") goes ahead of everything and removes the waiting pieces
    // that would key the same way again. With IfRoom, when the other pieces do not all fit
    // under kCap none of them is queued, and the answer is false.
    bool push(const std::string& key, const std::string& cmd, Admit admit = Admit::Always);
    std::optional<Queued> pop();
    bool empty() const { return first_.empty() && items_.empty(); }
    size_t size() const { return first_.size() + items_.size(); }

private:
    std::deque<Queued> first_;  // unkeying commands, written before anything else
    std::deque<Queued> items_;
};

// Surrounding white space removed.
std::string trimSpace(const std::string& s);

}  // namespace tav
