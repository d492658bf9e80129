#pragma once
// The transmitter's book: who keyed it, through which path and since when, what the program
// last wrote to the radio to key or unkey it, and what the radio reports. Every way of keying
// passes through the engine's queue and so through here; the book says when a transmission
// must end (its keyer gone or silent, the time-out, the link's close) and with which commands.
// Pure: the engine holds it under its lock and writes what it returns.
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/clock.h"

namespace tav {

// The two ways CAT keys the FT-710: its transmit command (TX1, which the radio reports as TX1)
// and MOX (MX1). The radio reports TX2 while its own PTT or MOX keys it.
enum class TxFamily { Tx, Mox };
inline constexpr size_t kTxFamilies = 2;

struct TxCommand {
    TxFamily family;
    bool on;
};

// "TX1;" → {Tx, on}, "MX0" → {Mox, off}, "TX2;" → {Tx, on}; nothing for any other piece, the
// queries "TX;" and "MX;" included. One trailing ";" and surrounding spaces allowed.
std::optional<TxCommand> txCommand(std::string_view piece);
// The command that ends a family's keying: "TX0;" or "MX0;".
std::string_view unkeyCommand(TxFamily f);

// Who keys: a page, a station program's connection, the virtual port's client, the program.
struct Keyer {
    uint64_t id = 0;    // 0: the program itself, or a caller that cannot go away
    std::string label;  // starts the log lines about it: "rigctl : client 127.0.0.1:50412"
    // While its transmission lasts, the keyer must be heard from (Engine::seen) at least this
    // often, else the transmission ends; zero: no such rule.
    std::chrono::milliseconds deadMan{0};
};

// A new keyer id, unique for the life of the process (never 0).
uint64_t newKeyerId();

class Transmitter {
public:
    // What to queue to end a transmission, and the log line that says why.
    struct Cut {
        std::vector<std::string_view> cmds;
        std::string log;
    };

    // A keying command was accepted into the send queue on behalf of `who`.
    void requested(const Keyer& who, TxCommand c, SteadyTime now);
    // A keying command went out on the wire.
    void written(TxCommand c, SteadyTime now);
    // The radio's answer to "TX;": 0 receive, 1 keyed by CAT, 2 keyed by the radio itself.
    void reported(long long tx, SteadyTime now);
    // The keyer `id` is still there: its dead-man starts again.
    void seen(uint64_t id, SteadyTime now);

    // The keyer `id` went away: its transmission ends, even one still waiting in the queue.
    std::optional<Cut> keyerGone(uint64_t id);
    // The time-out, from the housekeeping: the program's own keying lasted longer than
    // `limit` (none when zero or less). Repeats every limit while the radio stays keyed.
    std::optional<Cut> overTime(SteadyTime now, std::chrono::seconds limit);
    // From every writer turn: the keyer was not heard from within its dead-man.
    std::optional<Cut> deadManDue(SteadyTime now);
    // What the link's close writes last, in order, so the radio is left unkeyed.
    std::vector<std::string_view> closing() const;

    // The program keys the radio: a keying command written and not yet undone, or the radio
    // reporting CAT's own keying (TX1). The radio's own PTT (TX2 with no MOX written) is not.
    bool keyedByCat() const;
    // The keyer of the current transmission, if any.
    const std::optional<Keyer>& keyer() const { return keyer_; }

private:
    struct Family {
        bool waiting = false;  // a keying command is queued, not yet written
        bool on = false;       // the last command written keyed
    };
    // A family is live when it keys or is about to.
    bool live(TxFamily f) const;
    Cut cutLive(std::string log);
    void follow(SteadyTime now);  // keeps `since_` and the keyer up to date

    std::array<Family, kTxFamilies> fam_{};
    long long reported_ = 0;
    std::optional<Keyer> keyer_;
    SteadyTime lastSeen_{};
    bool timing_ = false;  // keyedByCat() as last seen by follow()
    SteadyTime since_{};   // when the program's keying began, or the time-out last cut
};

}  // namespace tav
