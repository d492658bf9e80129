#pragma once
// Secrets from the system's random source.
#include <cstddef>

namespace tav::platform {

// Fills `out` with `n` bytes fit for a secret; false when the system gives none.
bool secureRandom(unsigned char* out, size_t n);

}  // namespace tav::platform
