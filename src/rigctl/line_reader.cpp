#include "rigctl/line_reader.h"

namespace tav::rigctl {

bool LineReader::deliver(std::string_view line,
                         const std::function<bool(std::string_view)>& onLine) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return onLine(line);
}

bool LineReader::feed(std::string_view data, const std::function<bool(std::string_view)>& onLine) {
    if (tooLong_) return false;
    while (!data.empty()) {
        size_t lf = data.find('\n');
        if (lf == std::string_view::npos) {
            if (pending_.size() + data.size() > limit_) {
                tooLong_ = true;
                pending_.clear();
                return false;
            }
            pending_.append(data);
            return true;
        }
        std::string_view piece = data.substr(0, lf);
        data.remove_prefix(lf + 1);
        if (pending_.size() + piece.size() > limit_) {
            tooLong_ = true;
            pending_.clear();
            return false;
        }
        bool more;
        if (pending_.empty()) {
            more = deliver(piece, onLine);
        } else {
            pending_.append(piece);
            std::string line;
            line.swap(pending_);
            more = deliver(line, onLine);
        }
        if (!more) return false;
    }
    return true;
}

bool LineReader::finish(const std::function<bool(std::string_view)>& onLine) {
    if (tooLong_ || pending_.empty()) return true;
    std::string line;
    line.swap(pending_);
    return deliver(line, onLine);
}

std::string_view trimLine(std::string_view s) {
    auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace tav::rigctl
