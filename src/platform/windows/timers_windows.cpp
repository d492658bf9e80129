#include "platform/timers.h"

#include <windows.h>

#include <mmsystem.h>

namespace tav::platform {

// Never undone: the system drops the request when the process ends.
void useFineTimers() {
    static const bool once = [] {
        TIMECAPS caps{};
        UINT period = 1;
        if (timeGetDevCaps(&caps, sizeof caps) == MMSYSERR_NOERROR && caps.wPeriodMin > period)
            period = caps.wPeriodMin;
        return timeBeginPeriod(period) == TIMERR_NOERROR;
    }();
    (void)once;
}

}  // namespace tav::platform
