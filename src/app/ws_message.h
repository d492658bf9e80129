#pragma once
// One message queued to a page: its bytes are shared by every page's queue and never changed.
#include <memory>
#include <string>

namespace tav {

struct wsMsg {
    enum class Type { text, binary };
    Type typ = Type::text;
    std::shared_ptr<const std::string> data;
};

}  // namespace tav
