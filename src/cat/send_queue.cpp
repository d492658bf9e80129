#include "cat/send_queue.h"

#include <algorithm>

namespace tav {

std::string trimSpace(const std::string& s) {
    const char* ws = " \t\r\n\v\f";
    auto b = s.find_first_not_of(ws);
    if (b == std::string::npos) return {};
    auto e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

void SendQueue::push(const std::string& key, const std::string& cmd) {
    if (!key.empty()) std::erase_if(items_, [&](const Queued& q) { return q.key == key; });
    size_t start = 0;
    while (start < cmd.size()) {
        size_t semi = cmd.find(';', start);
        size_t end = semi == std::string::npos ? cmd.size() : semi + 1;
        std::string piece = trimSpace(cmd.substr(start, end - start));
        if (!piece.empty()) items_.push_back({key, std::move(piece)});
        start = end;
    }
    while (items_.size() > kCap) items_.pop_front();
}

std::optional<Queued> SendQueue::pop() {
    if (items_.empty()) return std::nullopt;
    Queued q = std::move(items_.front());
    items_.pop_front();
    return q;
}

}  // namespace tav
