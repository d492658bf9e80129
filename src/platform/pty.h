#pragma once
// A pseudo-terminal: the program opens its far end by name like a serial port, while the near
// end plays the radio (tests, simulations). Not available on Windows. And the virtual CAT port,
// the same thing turned round: another program opens the far end as if it were the radio.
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

// POSIX: a raw pseudo-terminal whose far end is reached through a symbolic link made at
// `path`; close() removes the link. Something at `path` that is not such a link (left by an
// earlier run) is neither followed nor replaced: null, with the reason in `error`.
// Windows: `path` names one end of a null-modem pair (com0com), opened like the radio's port.
// Reads fail while no program holds the far end open (POSIX, once one has held it).
std::unique_ptr<ByteStream> openVirtualPort(const std::string& path, std::string& error);

// Where the virtual port goes when the configuration names none; empty where the user has to
// choose one (Windows: a port of the pair).
std::string defaultVirtualPortPath(const std::string& configDir);

}  // namespace tav::platform
