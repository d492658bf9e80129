#pragma once
// One message queued to a page: its bytes are shared by every page's queue and never changed.
#include <memory>
#include <string>

namespace tav {

struct WsMsg {
    enum class Type { Text, Binary };
    Type typ = Type::Text;
    std::shared_ptr<const std::string> data;
};

}  // namespace tav
