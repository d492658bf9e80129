#pragma once
// Where a hardware scope run gets its frames: the FT4222 bridge, or a scripted source in tests.
#include <optional>
#include <string>

#include "scope/scope_frame.h"

namespace tav {

class HwSource {
public:
    virtual ~HwSource() = default;
    // One 878-byte scope frame, or nothing when none could be read this time.
    virtual std::optional<Bytes> readHWFrame() = 0;
    // Closes the device so that the next read opens it afresh.
    virtual void hwReset() = 0;
    // The operator's library path; empty for the automatic search.
    virtual void setLibraryPath(const std::string& path) = 0;
};

}  // namespace tav
