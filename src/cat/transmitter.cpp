/*
 * Keeps one record per keying family and derives from it whether the program is keying, since
 * when, and for whom. Each event (command queued, command written, radio report) updates the
 * record and then runs follow(), which starts the clock and drops a keyer with nothing left to
 * key. The checks for a lost keyer, a silent one or an overlong transmission go through cutLive(),
 * which only returns the unkey commands; the caller must queue them.
 */
#include "cat/transmitter.h"

#include <atomic>

#include "util/strf.h"
#include "util/text.h"

namespace tav {

namespace {

struct FamilyRow {
    TxFamily family;
    std::string_view letters;
    std::string_view unkey;
};

// index() is used directly as the position here, so the rows must stay in the order of TxFamily.
constexpr FamilyRow kFamilyRows[] = {
    {TxFamily::Tx, "TX", "TX0;"},
    {TxFamily::Mox, "MX", "MX0;"},
};

size_t index(TxFamily f) {
    return static_cast<size_t>(f);
}

// Whole seconds go through durationText; 1500 ms gives "1500ms".
std::string waitText(std::chrono::milliseconds d) {
    if (d.count() % 1000 == 0) return durationText(d.count() / 1000);
    return strf("%lldms", static_cast<long long>(d.count()));
}

}  // namespace

std::optional<TxCommand> txCommand(std::string_view piece) {
    piece = trimView(piece);
    if (piece.ends_with(';')) piece.remove_suffix(1);
    if (piece.size() != 3 || piece[2] < '0' || piece[2] > '9') return std::nullopt;
    for (const FamilyRow& r : kFamilyRows)
        if (piece.starts_with(r.letters)) return TxCommand{r.family, piece[2] != '0'};
    return std::nullopt;
}

std::string_view unkeyCommand(TxFamily f) {
    return kFamilyRows[index(f)].unkey;
}

uint64_t newKeyerId() {
    static std::atomic<uint64_t> next{1};
    return next++;
}

bool Transmitter::live(TxFamily f) const {
    const Family& s = fam_[index(f)];
    return s.waiting || s.on || (f == TxFamily::Tx && reported_ == 1);
}

bool Transmitter::keyedByCat() const {
    return fam_[index(TxFamily::Tx)].on || fam_[index(TxFamily::Mox)].on || reported_ == 1;
}

void Transmitter::follow(SteadyTime now) {
    const bool keyed = keyedByCat();
    // Only the change from unkeyed to keyed starts the clock, so repeated keying commands or
    // reports don't extend the time-out.
    if (keyed && !timing_) since_ = now;
    timing_ = keyed;
    if (!live(TxFamily::Tx) && !live(TxFamily::Mox)) keyer_.reset();
}

void Transmitter::requested(const Keyer& who, TxCommand c, SteadyTime now) {
    // An unkey request cancels the wait but leaves `on` alone: the radio stays keyed until
    // written() sees the command go out.
    fam_[index(c.family)].waiting = c.on;
    if (c.on) {
        keyer_ = who;
        lastSeen_ = now;
    }
    follow(now);
}

void Transmitter::written(TxCommand c, SteadyTime now) {
    Family& s = fam_[index(c.family)];
    s.on = c.on;
    // An unkey leaves `waiting` set, since a newer keying command may still be queued behind it.
    if (c.on) s.waiting = false;
    follow(now);
}

void Transmitter::reported(long long tx, SteadyTime now) {
    reported_ = tx;
    follow(now);
}

void Transmitter::seen(uint64_t id, SteadyTime now) {
    if (keyer_ && keyer_->id == id) lastSeen_ = now;
}

Transmitter::Cut Transmitter::cutLive(std::string log) {
    Cut cut{{}, std::move(log)};
    for (const FamilyRow& r : kFamilyRows) {
        if (!live(r.family)) continue;
        cut.cmds.push_back(r.unkey);
        // `on` stays set until the unkey is written, so overTime() can cut again if it never is.
        fam_[index(r.family)].waiting = false;
    }
    return cut;
}

std::optional<Transmitter::Cut> Transmitter::keyerGone(uint64_t id) {
    if (id == 0 || !keyer_ || keyer_->id != id) return std::nullopt;
    const std::string label = keyer_->label;
    // Forgetting the keyer first means its departure is acted on once.
    keyer_.reset();
    if (!live(TxFamily::Tx) && !live(TxFamily::Mox)) return std::nullopt;
    return cutLive(label + " : client parti en émission, émission coupée");
}

std::optional<Transmitter::Cut> Transmitter::overTime(SteadyTime now, std::chrono::seconds limit) {
    if (limit.count() <= 0 || !timing_ || now - since_ <= limit) return std::nullopt;
    // Restarting the clock spaces the cuts: with a limit of 180 s, the next comes more than 180 s
    // after this one.
    since_ = now;
    return cutLive(
        strf("Émission coupée au bout de %s (sécurité)", durationText(limit.count()).c_str()));
}

std::optional<Transmitter::Cut> Transmitter::deadManDue(SteadyTime now) {
    if (!keyer_ || keyer_->deadMan.count() <= 0 || now - lastSeen_ <= keyer_->deadMan)
        return std::nullopt;
    const Keyer who = *keyer_;
    keyer_.reset();
    if (!live(TxFamily::Tx) && !live(TxFamily::Mox)) return std::nullopt;
    return cutLive(strf("%s : aucune nouvelle depuis %s en émission, émission coupée",
                        who.label.c_str(), waitText(who.deadMan).c_str()));
}

std::vector<std::string_view> Transmitter::closing() const {
    std::vector<std::string_view> out;
    // Also when the radio says it transmits by its own PTT: the command is harmless there.
    if (fam_[index(TxFamily::Tx)].on || reported_ != 0) out.push_back(unkeyCommand(TxFamily::Tx));
    if (fam_[index(TxFamily::Mox)].on) out.push_back(unkeyCommand(TxFamily::Mox));
    return out;
}

}  // namespace tav
