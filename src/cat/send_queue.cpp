/*
 * Splits commands into two lanes, so that pop() hands out unkeying pieces before older waiting
 * commands. Order within a lane is first in, first out.
 */
#include "cat/send_queue.h"

#include <algorithm>
#include <vector>

#include "cat/transmitter.h"

namespace tav {

std::string trimSpace(const std::string& s) {
    return std::string(trimView(s));
}

bool SendQueue::push(const std::string& key, const std::string& cmd, Admit admit) {
    std::vector<std::string> unkeys;
    std::vector<std::string> rest;
    forEachPiece(cmd, [&](std::string_view piece) {
        const auto c = txCommand(piece);
        (c && !c->on ? unkeys : rest).emplace_back(piece);
    });
    for (const auto& u : unkeys) {
        const TxFamily fam = txCommand(u)->family;
        const auto keysAgain = [&](const Queued& q) {
            const auto c = txCommand(q.cmd);
            return c && c->family == fam;
        };
        // Earlier unkeying pieces of this family go too, so repeats do not pile up in the first
        // lane.
        std::erase_if(items_, keysAgain);
        std::erase_if(first_, keysAgain);
        first_.push_back({key, u});
    }
    if (!key.empty()) std::erase_if(items_, [&](const Queued& q) { return q.key == key; });
    // Unkeying pieces are already queued here, so a refusal cannot lose them. With 199 waiting,
    // two loose pieces make 201 and both are refused.
    if (admit == Admit::IfRoom && size() + rest.size() > kCap) return rest.empty();
    for (auto& piece : rest) items_.push_back({key, std::move(piece)});
    return true;
}

std::optional<Queued> SendQueue::pop() {
    for (auto* lane : {&first_, &items_}) {
        if (lane->empty()) continue;
        Queued q = std::move(lane->front());
        lane->pop_front();
        return q;
    }
    return std::nullopt;
}

}  // namespace tav
