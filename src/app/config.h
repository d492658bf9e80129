#pragma once
// The persisted configuration (config.json) and its file form.
#include <optional>
#include <string>

namespace tav {

struct Config {
    std::string Port;              // "port": serial port name; empty = none chosen
    int Baud = 38400;              // "baud"
    bool RTS = false;              // "rts"
    bool DTR = false;              // "dtr"
    bool AutoConnect = true;       // "autoConnect"
    int TxTimeout = 180;           // "txTimeout", seconds; 0 = no limit
    std::string Ft4222Lib;         // "ft4222Lib", left out when empty
    int ScopeOffset = 0;           // "scopeOffset", Hz, left out when 0
    std::optional<bool> RigctlOn;  // "rigctlOn", left out when absent (absent = on)
    int RigctlPort = 0;            // "rigctlPort", left out when 0 (0 = 4532)
    std::string UI;                // "ui": raw JSON text as the page sent it; empty = absent
    std::string Memories;          // "memories": raw JSON text; empty = absent
};

constexpr int kDefaultBaud = 38400;
constexpr int kDefaultRigctlPort = 4532;

// The file text: two-space indentation, keys in the record's order, empty ones left out.
std::string encodeConfig(const Config& cfg);

// Overlays the keys present in `text` on `cfg`. A key of the wrong type keeps its current
// value; text that is not a JSON object changes nothing. Returns false for the latter.
bool decodeConfig(const std::string& text, Config& cfg);

// A JSON number read as an integer: truncated toward zero, saturated to the int range.
int truncToInt(double v);

}  // namespace tav
