#pragma once
// One identity exchange on a freshly opened port, used to find the radio's port and speed.
#include <chrono>
#include <string>

#include "cat/byte_stream.h"
#include "util/clock.h"

namespace tav {

// Writes ";ID;" and waits up to `timeout` for an "ID...;" answer anywhere in what comes back
// (a "?;" for the leading ";" may precede it). Returns the identity ("0650" for an FT-710),
// or the empty text when nothing answered in time.
std::string probe(ByteStream& port, std::chrono::milliseconds timeout,
                  const Clock& clock = SystemClock::instance());

}  // namespace tav
