#pragma once
// One copy at a time.
#include <chrono>
#include <memory>
#include <string>

#include "platform/instance.h"

namespace tav {

// The single-instance lock for this configuration folder, or null when another copy holds it.
// A copy holding it a little longer (an update starting its new version) is waited for up to
// `patience`.
std::unique_ptr<platform::InstanceLock> existingInstance(
    const std::string& cfgDir, std::chrono::milliseconds patience = std::chrono::seconds(2));

}  // namespace tav
