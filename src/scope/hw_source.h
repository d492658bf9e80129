#pragma once
// Where a hardware scope run gets its frames: the FT4222 bridge, or a scripted source in tests.
#include <optional>
#include <string>
#include <vector>

#include "scope/scope_frame.h"

namespace tav {

// Why the source gives nothing, when the operator can fix it; an empty code when not known.
struct HwFault {
    static constexpr const char* kNoLibrary = "noLibrary";        // the vendor library is missing
    static constexpr const char* kBridgeDenied = "bridgeDenied";  // the device refused this user
    std::string code;
    std::vector<std::string> searched;  // the libraries tried, in order, for kNoLibrary
    std::string detail;                 // the system's reasons, for the log
    bool operator==(const HwFault&) const = default;
};

class HwSource {
public:
    virtual ~HwSource() = default;
    // One 878-byte scope frame, or nothing when none could be read this time.
    virtual std::optional<Bytes> readHWFrame() = 0;
    // Closes the device so that the next read opens it afresh.
    virtual void hwReset() = 0;
    // The operator's library path; empty for the automatic search.
    virtual void setLibraryPath(const std::string& path) = 0;
    // The reason the last read gave nothing; none after a read that worked.
    virtual HwFault fault() { return {}; }
};

}  // namespace tav
