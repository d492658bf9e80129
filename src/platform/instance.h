#pragma once
// One running copy per configuration: a lock file on POSIX, a named mutex on Windows.
#include <memory>
#include <string>

namespace tav::platform {

class InstanceLock {
public:
    virtual ~InstanceLock() = default;  // releases
    virtual void release() = 0;
};

// Null when another copy holds the lock.
std::unique_ptr<InstanceLock> acquireInstance(const std::string& cfgDir);

}  // namespace tav::platform
