#include "cat/state.h"

namespace tav {

bool sameValue(const Json& a, const Json& b) {
    // Signed and unsigned are both "integer"; a real is never the same as an integer.
    if (a.is_number_integer() && b.is_number_integer()) {
        if (a.is_number_unsigned() != b.is_number_unsigned()) {
            const Json& s = a.is_number_unsigned() ? b : a;
            const Json& u = a.is_number_unsigned() ? a : b;
            auto sv = s.get<long long>();
            return sv >= 0 && static_cast<unsigned long long>(sv) == u.get<unsigned long long>();
        }
        return a == b;
    }
    if (a.type() != b.type()) return false;
    return a == b;
}

}  // namespace tav
