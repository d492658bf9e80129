#pragma once
// Timer resolution for the whole process.

namespace tav::platform {

// Asks the system for 1 ms timer resolution for the rest of the process's life. Windows otherwise
// rounds every timed wait up to its 15.6 ms tick, which turns the 20 ms spacing of CAT writes
// into 31 ms and the 85 ms scope tick into 94 ms. Elsewhere timers are fine already.
void useFineTimers();

}  // namespace tav::platform
