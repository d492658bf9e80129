/*
 * Loops over getrandom until the buffer is full: a short read advances the pointer, an interrupted
 * call retries, another error returns false.
 */
#include "platform/random.h"

#include <sys/random.h>

#include <cerrno>

namespace tav::platform {

bool secureRandom(unsigned char* out, size_t n) {
    while (n > 0) {
        const ssize_t got = ::getrandom(out, n, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        out += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

}  // namespace tav::platform
