#pragma once
// The text for an errno from opening or locking a serial port.
#include <string>

namespace tav::platform {

std::string openErrorText(int err);

}  // namespace tav::platform
