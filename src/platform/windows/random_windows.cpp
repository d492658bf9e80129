/*
 * Fills a caller's buffer with random bytes from the system's preferred generator.
 */
#include "platform/random.h"

#include <windows.h>
#include <bcrypt.h>

namespace tav::platform {

bool secureRandom(unsigned char* out, size_t n) {
    while (n > 0) {
        // The call takes a 32-bit length, so a larger size_t goes in pieces of 1 GiB.
        const ULONG chunk = n > (1u << 30) ? (1u << 30) : static_cast<ULONG>(n);
        if (!BCRYPT_SUCCESS(
                ::BCryptGenRandom(nullptr, out, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
            return false;
        out += chunk;
        n -= chunk;
    }
    return true;
}

}  // namespace tav::platform
