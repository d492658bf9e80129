#pragma once
// A pseudo-terminal: the program opens its far end by name like a serial port, while the near
// end plays the radio (tests, simulations). Not available on Windows.
#include <memory>
#include <string>

#include "cat/byte_stream.h"

namespace tav::platform {

struct PseudoTerminal {
    std::unique_ptr<ByteStream> master;  // the near end; close() hangs up the far end
    std::string farName;                 // path to pass to openSerial
};

// Once the far end has been opened and closed again, the near end reads what was written before
// the close, then fails until the far end is opened anew. False on failure, with the system's
// message in `error`.
bool openPseudoTerminal(PseudoTerminal& out, std::string& error);

}  // namespace tav::platform
