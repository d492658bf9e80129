#pragma once
// Serial ports: the list with USB details, and opening one as a ByteStream.
#include <memory>
#include <string>
#include <vector>

#include "cat/byte_stream.h"

namespace tav::platform {

struct SerialPortEntry {
    std::string name;  // "COM5", "/dev/ttyUSB0"
    bool usb = false;
    std::string product;  // USB product text, or the system's description
    std::string serial;   // USB serial number
};

// The detailed list; empty when the system gives none or the query fails.
std::vector<SerialPortEntry> listSerialPorts();
// The plain list of serial device names, in the system's order (fallback of the detailed one).
std::vector<std::string> listSerialPortNames();

// The open error of a port the user is not allowed to open (POSIX permissions), worded as its fix.
inline constexpr char kSerialAccessDenied[] =
    "Serial port access denied: add your user to the dialout group (sudo adduser $USER dialout), "
    "then log out and back in";

// 8N1, no flow control, ~100 ms read time-out, RTS/DTR set after opening (failures ignored).
// A baud of 0 means 9600. On failure returns null and sets `error` to "Serial port busy",
// "Serial port not found", "Invalid serial port", kSerialAccessDenied or the system's message.
std::unique_ptr<ByteStream> openSerial(const std::string& name, int baud, bool rts, bool dtr,
                                       std::string& error);

}  // namespace tav::platform
