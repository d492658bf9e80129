#pragma once
// The persisted configuration (config.json) and its file form.
#include <optional>
#include <string>
#include <string_view>

#include "cat/state.h"

namespace tav {

struct Config {
    std::string port;              // "port": serial port name; empty = none chosen
    int baud = 38400;              // "baud"
    bool rts = false;              // "rts"
    bool dtr = false;              // "dtr"
    bool autoConnect = true;       // "autoConnect"
    int txTimeout = 180;           // "txTimeout", seconds; 0 = no limit
    std::string ft4222Lib;         // "ft4222Lib", left out when empty
    int scopeOffset = 0;           // "scopeOffset", Hz, left out when 0
    std::optional<bool> rigctlOn;  // "rigctlOn", left out when absent (absent = on)
    int rigctlPort = 0;            // "rigctlPort", left out when 0 (0 = 4532)
    bool flrigOn = false;          // "flrigOn", left out when off
    int flrigPort = 0;             // "flrigPort", left out when 0 (0 = 12345)
    bool vcatOn = false;           // "vcatOn", the virtual CAT port; left out when off
    std::string vcatPort;          // "vcatPort", left out when empty (empty = the default place)
    std::string ui;                // "ui": raw JSON text as the page sent it; empty = absent
    std::string memories;          // "memories": raw JSON text; empty = absent
};

constexpr int kDefaultBaud = 38400;
constexpr int kDefaultRigctlPort = 4532;
constexpr int kDefaultFlrigPort = 12345;  // flrig's own, which station programs assume

// Bounds on what comes from outside (the page, the file): the JSON walks of the library recurse,
// so nesting is refused before anything walks it; the protocol itself needs a handful of levels.
constexpr int kMaxJsonDepth = 64;
constexpr size_t kMaxBlobBytes = 1 << 20;     // "ui" and "memories", each
constexpr size_t kMaxConfigBytes = 16 << 20;  // config.json as read

// False when arrays and objects in `json` nest deeper than `maxDepth`. Looks at brackets
// outside strings only, without parsing, so it is safe on any input.
bool nestingWithin(std::string_view json, int maxDepth);

// The file text: two-space indentation, keys in the record's order, empty ones left out.
// "ui" and "memories" go in compact, as stored, so the file grows with them and not with
// their nesting.
std::string encodeConfig(const Config& cfg);

// Overlays the keys present in `text` on `cfg`. A key of the wrong type keeps its current
// value; text that is not a JSON object (or nests deeper than kMaxJsonDepth) changes nothing.
// Returns false for the latter.
bool decodeConfig(const std::string& text, Config& cfg);

// The page's settings record on `cfg`: the keys it may change, numbers truncated toward zero, a
// key of the wrong type ignored. The link ("port", "baud") and the page's own values are not
// among them.
void applyPageConfig(const Json& data, Config& cfg);

// What the page is shown: every setting but the page's own values, defaults filled in.
Json pageConfig(const Config& cfg);

}  // namespace tav
