#include "platform/timers.h"

namespace tav::platform {

// Linux and macOS timed waits already wake within tens of microseconds.
void useFineTimers() {}

}  // namespace tav::platform
