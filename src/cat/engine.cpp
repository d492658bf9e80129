/*
 * Runs the link to a radio over a ByteStream with two threads that share their state under one
 * mutex. The writer sends one command at a time, a queued one if there is any and else a poll, and
 * waits for an answer or a pause before the next. The reader cuts the incoming bytes into lines,
 * and handle() decodes each, merges it into the state and reports what changed. Callbacks run with
 * the mutex released, so they may call back into the engine. A book of keying requests yields the
 * cuts that unkey the transmitter. Closing follows a strict order: writer, unkeying, port, reader.
 */
#include "cat/engine.h"

#include <system_error>

#include "cat/commands.h"
#include "cat/decode.h"
#include "cat/engine_impl.h"
#include "cat/polls.h"
#include "util/strf.h"

namespace tav {

namespace {
// Least time between the starts of two writes: if the last began 12 ms ago, the writer waits 8 ms
// more.
constexpr auto kWriteFloor = std::chrono::milliseconds(20);
constexpr auto kWriteRetry = std::chrono::milliseconds(300);
constexpr auto kReadRetry = std::chrono::milliseconds(200);
// Failed reads in a row before the link counts as lost; with kReadRetry between them that takes at
// least 800 ms.
constexpr int kReadFailuresLost = 5;
constexpr auto kHousekeeping = std::chrono::seconds(1);
constexpr auto kAliveWindow = std::chrono::seconds(3);
// Replaces the longer hold that set() placed on the key, counting from the moment the command was
// really written.
constexpr auto kWrittenHold = std::chrono::milliseconds(300);
constexpr auto kCloseTxPause = std::chrono::milliseconds(80);

// These go out before any poll, so the mode is asked for before a poll's width code has to be
// decoded by it.
const char* const kOpening[] = {"AI0;", "ID;", "FA;", "FB;", "MD0;", "IF;", "EX010114;"};
// The transmit meters at their zero reading, applied when a transmission ends.
constexpr std::string_view kMetersAtRest[] = {"RM3000", "RM4000", "RM5000", "RM6000", "RM7000"};
}  // namespace

Engine::Impl::Impl(std::unique_ptr<ByteStream> p, int baud, const Clock& c)
    : port(std::move(p)), baud(baud), clock(c) {}

// For callers that do not hold mu; set(), applyCut() and request() already hold it and use
// queueLocked().
bool Engine::Impl::queue(const std::string& key, const std::string& cmd, SendQueue::Admit admit,
                         const Keyer& who) {
    std::lock_guard lk(mu);
    return queueLocked(key, cmd, admit, who);
}

// The caller holds mu. The command is queued and its keying pieces are entered in the book under
// the same lock, so the two cannot disagree. The result is false when the queue did not admit the
// whole command.
bool Engine::Impl::queueLocked(const std::string& key, const std::string& cmd,
                               SendQueue::Admit admit, const Keyer& who) {
    const bool all = sets.push(key, cmd, admit);
    const auto now = clock.now();
    forEachPiece(cmd, [&](std::string_view piece) {
        // An unkeying piece is always queued; a keying one only with the rest.
        if (auto c = txCommand(piece); c && (all || !c->on)) book.requested(who, *c, now);
    });
    return all;
}

// The caller holds mu, and logs the returned text after releasing it. An empty text means there
// was nothing to cut.
std::string Engine::Impl::applyCut(std::optional<Transmitter::Cut> cut) {
    if (!cut) return {};
    // The radio's next answer says whether it obeyed; a keying setting's hold must not hide it.
    hold.erase("tx");
    for (std::string_view c : cut->cmds)
        queueLocked("", std::string(c), SendQueue::Admit::Always, {});
    return std::move(cut->log);
}

// Polls fill the gaps: pollCount advances only when no setting is waiting, so a burst of settings
// delays the poll rotation without skipping a step.
Queued Engine::Impl::next() {
    std::lock_guard lk(mu);
    if (auto q = sets.pop()) return std::move(*q);
    ++pollCount;
    return {"", std::string(choosePoll(pollCount, tx, mode, slowIdx))};
}

// Runs on the reader thread. The mutex is taken in three short stretches so that traffic(), the
// decoding and update() run without it.
void Engine::Impl::handle(const std::string& line) {
    bool mon;
    {
        std::lock_guard lk(mu);
        // Any line is a sign of life, even "?" or one that no rule decodes.
        lastRx = clock.now();
        mon = monitor;
        for (Awaited* a : awaited) {
            // A line serves one waiting request, the first unanswered one whose prefix fits, so
            // two requests for the same prefix get two successive answers. The line is still
            // decoded afterwards.
            if (a->line || !line.starts_with(a->prefix)) continue;
            a->line = line;
            cv.notify_all();
            break;
        }
    }
    if (mon) traffic("rx", line + ";");
    VfoView vfo;
    {
        std::lock_guard lk(mu);
        if (line == "?") {
            ++errors;
            return;
        }
        vfo = {mode, narrow, modeB, narrowB};
    }
    StateMap entries = decodeReply(line, vfo);
    if (entries.empty()) return;

    StateMap changed;
    {
        std::lock_guard lk(mu);
        auto now = clock.now();
        // Engine fields follow the radio even while the state key is held.
        if (auto it = entries.find("modeA"); it != entries.end())
            mode = it->second.get<std::string>();
        if (auto it = entries.find("modeB"); it != entries.end())
            modeB = it->second.get<std::string>();
        if (auto it = entries.find("narrow"); it != entries.end()) narrow = it->second.get<bool>();
        if (auto it = entries.find("narrowB"); it != entries.end())
            narrowB = it->second.get<bool>();
        if (auto it = entries.find("tx"); it != entries.end()) {
            const auto v = it->second.get<long long>();
            // Must run before tx is overwritten below, since the end of a transmission is seen by
            // comparing the old value with the new. The merge adds only keys that the line itself
            // did not bring.
            book.reported(v, now);
            // Meters keep their last transmit reading otherwise, which station programs show.
            if (v == 0 && tx != 0)
                for (std::string_view rest : kMetersAtRest) entries.merge(decodeReply(rest, vfo));
            tx = v;
        }
        for (auto& [key, value] : entries) {
            if (auto h = hold.find(key); h != hold.end()) {
                // While a key is held, a late answer to an older poll must not undo what the user
                // just set. With a write at 50 ms the hold lasts until 350 ms: an answer at 200 ms
                // is ignored, one at 400 ms is taken.
                if (h->second > now) continue;
                hold.erase(h);
            }
            if (auto s = state.find(key); s != state.end() && sameValue(s->second, value)) continue;
            state[key] = value;
            changed.emplace(key, value);
        }
    }
    if (!changed.empty()) update(std::move(changed));
}

// The caller holds mu. Gives the new value only when it flips, so alive() is called once per
// change. With the last line at 10.0 s the link is alive at 12.9 s and no longer at 13.0 s.
std::optional<bool> Engine::Impl::livenessChange() {
    const bool was = isAlive;
    isAlive = lastRx && clock.now() - *lastRx < kAliveWindow;
    if (isAlive == was) return std::nullopt;
    return isAlive;
}

void Engine::Impl::checkAlive() {
    std::optional<bool> changed;
    {
        std::lock_guard lk(mu);
        changed = livenessChange();
    }
    if (changed) alive(*changed);
}

// Called by the writer about once a second. It checks liveness itself, which is why the writer
// calls checkAlive() only on the other passes.
void Engine::Impl::housekeeping() {
    std::optional<bool> changed;
    std::string cut;
    {
        std::lock_guard lk(mu);
        changed = livenessChange();
        cut = applyCut(book.overTime(clock.now(), txLimit));
    }
    if (changed) alive(*changed);
    if (!cut.empty()) logf(cut);
}

// Called on every pass of the writer that gets that far, so a due cut does not wait for the
// one-second tick.
void Engine::Impl::checkKeyer() {
    std::string cut;
    {
        std::lock_guard lk(mu);
        cut = applyCut(book.deadManDue(clock.now()));
    }
    if (!cut.empty()) logf(cut);
}

void Engine::Impl::release(uint64_t keyerId) {
    std::string cut;
    {
        std::lock_guard lk(mu);
        if (closing) return;  // the close unkeys by itself
        cut = applyCut(book.keyerGone(keyerId));
    }
    if (!cut.empty()) logf(cut);
}

void Engine::Impl::seen(uint64_t keyerId) {
    std::lock_guard lk(mu);
    book.seen(keyerId, clock.now());
}

// For the reader, which must go on reading while a close is under way and ends only at stop. True
// means stop was set.
bool Engine::Impl::waitStop(std::chrono::nanoseconds d) {
    std::unique_lock lk(mu);
    return cv.wait_for(lk, d, [&] { return stop; });
}

// For the writer and the power-on helper, which must give up as soon as a close begins.
bool Engine::Impl::waitHalt(std::chrono::nanoseconds d) {
    std::unique_lock lk(mu);
    return cv.wait_for(lk, d, [&] { return stop || closing; });
}

void Engine::Impl::start() {
    {
        std::lock_guard lk(mu);
        // A second start does nothing, and neither does a start after a close.
        if (started || closing) return;
        started = true;
        // Set before the threads exist, so that a close() arriving early waits for them.
        readerRunning = writerRunning = true;
        // Queued before the writer runs so that "AI0;" is always the first thing on the wire.
        for (const char* c : kOpening) sets.push("", c);
    }
    // Without threads (a process or user limit) the link cannot run: it is reported lost, which
    // the owner answers with a log line and a disconnect.
    try {
        readerThread = std::thread([this] { reader(); });
    } catch (const std::system_error& e) {
        {
            std::lock_guard lk(mu);
            // Together with reportLost() below this clears both flags; otherwise close() would
            // wait forever for threads that never began.
            readerRunning = false;
        }
        logf(strf("CAT : démarrage impossible (%s)", e.what()));
        reportLost(writerRunning, e.what());
        return;
    }
    try {
        writerThread = std::thread([this] { writer(); });
    } catch (const std::system_error& e) {
        logf(strf("CAT : démarrage impossible (%s)", e.what()));
        reportLost(writerRunning, e.what());
    }
}

// Each pass does the periodic checks, keeps the spacing, picks a command, writes it and waits for
// its answer or a pause. A close breaks the loop at each wait.
void Engine::Impl::writer() {
    using Steady = std::chrono::steady_clock;
    {
        std::lock_guard lk(mu);
        // Lets close() recognise that it is being called from this thread and not wait for itself.
        writerId = std::this_thread::get_id();
    }
    auto nextTick = Steady::now() + kHousekeeping;
    std::optional<Steady::time_point> lastWrite;
    int failures = 0;
    for (;;) {
        {
            std::lock_guard lk(mu);
            if (stop || closing) break;
        }
        // Ticks missed during a long stall are skipped: with a tick due at 1.0 s and the time now
        // 4.5 s, housekeeping runs once and the next tick is 5.0 s.
        if (Steady::now() >= nextTick) {
            while (nextTick <= Steady::now()) nextTick += kHousekeeping;
            housekeeping();
        } else {
            checkAlive();
        }
        checkKeyer();
        if (lastWrite) {
            auto since = Steady::now() - *lastWrite;
            if (since < kWriteFloor && waitHalt(kWriteFloor - since)) break;
        }
        // Chosen after the spacing wait, so a setting made meanwhile goes out now.
        Queued q = next();
        lastWrite = Steady::now();
        {
            // Checked again because a close may have begun since the command was taken; it must
            // not be written after that. Lines counted so far belong to earlier commands, hence
            // the reset.
            std::lock_guard lk(mu);
            if (stop || closing) break;
            gotLine = 0;
        }
        // Written without the mutex: a blocked port would otherwise stop the reader, every set()
        // and the close that is meant to wake it.
        std::string err = port->write(q.cmd);
        const auto keying = txCommand(q.cmd);
        if (!err.empty()) {
            {
                std::lock_guard lk(mu);
                if (stop || closing) break;
                // An unkey that did not go out is tried again first, not dropped.
                if (keying && !keying->on) sets.push(q.key, q.cmd);
            }
            if (err == kWriteTimedOut) {
                // A port that takes nothing is as dead as one that hung up.
                logf(strf("CAT : écriture impossible (%s)", err.c_str()));
                // The lost callback may destroy the engine, so no member is touched after this
                // call.
                reportLost(writerRunning, err);
                return;
            }
            // Logged for the first failure of a run only; a successful write starts a new run.
            if (failures == 0) logf(strf("CAT : écriture impossible (%s)", err.c_str()));
            if (waitHalt(kWriteRetry)) break;
            ++failures;
            continue;
        }
        bool mon;
        {
            std::lock_guard lk(mu);
            // A menu setting is followed by its own read-back, which must be applied: the
            // radio may refuse or clamp the value.
            if (!q.key.empty() && !isMenuKey(q.key)) hold[q.key] = clock.now() + kWrittenHold;
            // Booked only once the port has taken it, because close() decides from this whether to
            // unkey.
            if (keying) book.written(*keying, clock.now());
            mon = monitor;
        }
        if (mon) traffic("tx", q.cmd.ends_with(';') ? q.cmd : q.cmd + ";");
        // A read waits for the next line, whichever it is, or for a timeout worked out from the
        // command length and the baud rate. Other commands get no answer to wait for, only a
        // pause.
        if (isRead(q.cmd)) {
            std::unique_lock lk(mu);
            cv.wait_for(lk, replyTimeout(q.cmd.size(), baud),
                        [&] { return stop || closing || gotLine > 0; });
            if (stop || closing) break;
            if (gotLine > 0) --gotLine;
        } else if (waitHalt(writePause(q.cmd.size(), baud))) {
            break;
        }
        failures = 0;
    }
    {
        std::lock_guard lk(mu);
        writerRunning = false;
    }
    cv.notify_all();
}

void Engine::Impl::reader() {
    {
        std::lock_guard lk(mu);
        readerId = std::this_thread::get_id();
    }
    char buf[kReadBuf];
    // Kept from one read to the next, so an answer split as "FA0142" and "50000;" is still handled
    // as "FA014250000".
    std::string line;
    int failures = 0;
    for (;;) {
        {
            std::lock_guard lk(mu);
            if (stop) break;
        }
        ReadResult r = port->read(buf, sizeof buf);
        if (r.failed()) {
            {
                // A read that fails because close() shut the port is the normal end, not an error.
                std::lock_guard lk(mu);
                if (stop) break;
            }
            if (failures == 0) logf(strf("CAT : lecture impossible (%s)", r.error.c_str()));
            if (++failures >= kReadFailuresLost) {
                reportLost(readerRunning, r.error);
                return;
            }
            if (waitStop(kReadRetry)) break;
            continue;
        }
        failures = 0;
        for (size_t i = 0; i < r.n && i < sizeof buf; ++i) {
            unsigned char c = static_cast<unsigned char>(buf[i]);
            if (c == ';') {
                // Spaces around a line are trimmed, and a blank line is neither handled nor
                // counted as an answer.
                auto b = line.find_first_not_of(' ');
                if (b != std::string::npos) {
                    auto e = line.find_last_not_of(' ');
                    // Handled before it is counted, so that the state already holds the answer
                    // when the writer wakes and chooses its next command.
                    handle(line.substr(b, e - b + 1));
                    {
                        std::lock_guard lk(mu);
                        if (gotLine < kGotLineCap) ++gotLine;
                    }
                    cv.notify_all();
                }
                line.clear();
            } else if (c >= 32 && c <= 126) {
                // Once the line is full, further characters are dropped until the next ";".
                if (line.size() < kMaxLine) line.push_back(static_cast<char>(c));
            }
        }
    }
    {
        std::lock_guard lk(mu);
        readerRunning = false;
    }
    cv.notify_all();
}

// The flag passed in is the one close() waits on. If both threads lose the link, only the first
// reports it. Callers return at once afterwards, as the engine may be gone.
void Engine::Impl::reportLost(bool& running, const std::string& error) {
    // Counted as ended first: the owner closes (and may destroy) the engine from inside lost.
    auto onLost = lost;
    bool first;
    {
        std::lock_guard lk(mu);
        running = false;
        first = !lostReported;
        lostReported = true;
    }
    cv.notify_all();
    if (first) onLost(error);
}

// A second call returns at once, even while the first is still working. Called from the writer or
// reader thread, it skips waiting for that thread.
void Engine::Impl::close() {
    auto self = std::this_thread::get_id();
    {
        std::unique_lock lk(mu);
        if (closing) return;
        closing = true;
        cv.notify_all();
        // A writer stuck in a write to a port that takes nothing gives up now.
        port->wakeWriter();
        // The writer ends first, so that nothing still queued ("TX1;" among it) can follow
        // the unkeying below and leave the transmitter keyed.
        cv.wait(lk, [&] { return !writerRunning || writerId == self; });
    }
    // From what was written, not from what was asked: an unkey still queued was never sent.
    std::vector<std::string_view> last;
    {
        std::lock_guard lk(mu);
        last = book.closing();
    }
    // Written straight to the port, since nobody serves the queue any more.
    for (std::string_view c : last) port->write(std::string(c));
    if (!last.empty()) std::this_thread::sleep_for(kCloseTxPause);
    std::vector<std::thread> done;
    {
        std::lock_guard lk(mu);
        // Set only after the unkeying, so the reader keeps running until then.
        stop = true;
        done.swap(helpers);
    }
    cv.notify_all();
    // Releases a reader blocked in read(), which the wait below depends on.
    port->close();
    {
        std::unique_lock lk(mu);
        cv.wait(lk, [&] { return !readerRunning || readerId == self; });
    }
    // Joined without the mutex, because a power-on helper takes it in its last step.
    for (auto& t : done)
        if (t.joinable()) t.join();
}

// Blocks the caller until the answer, the timeout or a close. It must not be called from a
// callback on the reader or writer thread: that thread is needed for the exchange, so the wait
// would just run out.
std::optional<std::string> Engine::Impl::request(const std::string& cmd, const std::string& prefix,
                                                 std::chrono::milliseconds timeout,
                                                 const Keyer& who) {
    Awaited a{prefix, std::nullopt};
    std::unique_lock lk(mu);
    if (stop || closing) return std::nullopt;
    if (!queueLocked("", cmd, SendQueue::Admit::IfRoom, who)) return std::nullopt;
    // The entry lives on this stack. It is added under the lock that queued the command, so the
    // answer cannot slip by, and removed under the lock before returning, so handle() never meets
    // a dead pointer.
    awaited.push_back(&a);
    cv.wait_for(lk, timeout, [&] { return a.line || stop || closing; });
    std::erase(awaited, &a);
    return a.line;
}

// --- public face ---

Engine::Engine(std::unique_ptr<ByteStream> port, std::string name, int baud, bool demo,
               const Clock& clock)
    : name(std::move(name)),
      baud(baud),
      demo(demo),
      impl_(std::make_unique<Impl>(std::move(port), baud, clock)) {}

Engine::~Engine() {
    impl_->close();
    // The owner may drop the engine from inside a callback of one of its own threads.
    auto self = std::this_thread::get_id();
    for (std::thread* t : {&impl_->readerThread, &impl_->writerThread}) {
        // A thread that never started is not joinable.
        if (!t->joinable()) continue;
        if (t->get_id() == self)
            t->detach();
        else
            t->join();
    }
}

// An empty callback leaves the present one in place. No lock is taken, so this belongs before
// start().
void Engine::setCallbacks(EngineCallbacks cb) {
    if (cb.update) impl_->update = std::move(cb.update);
    if (cb.traffic) impl_->traffic = std::move(cb.traffic);
    if (cb.logf) impl_->logf = std::move(cb.logf);
    if (cb.alive) impl_->alive = std::move(cb.alive);
    if (cb.lost) impl_->lost = std::move(cb.lost);
}

// Takes effect at the next housekeeping pass, also for a transmission already running.
void Engine::setTxLimit(std::chrono::seconds limit) {
    std::lock_guard lk(impl_->mu);
    impl_->txLimit = limit;
}

void Engine::start() {
    impl_->start();
}
void Engine::close() {
    impl_->close();
}
// Sent without a key, so no state entry is held back from the radio's answers. False means the
// queue had no room.
bool Engine::send(const std::string& cmd, const Keyer& who) {
    return impl_->queue("", cmd, SendQueue::Admit::IfRoom, who);
}
void Engine::release(uint64_t keyerId) {
    impl_->release(keyerId);
}
void Engine::seen(uint64_t keyerId) {
    impl_->seen(keyerId);
}

// A copy, so the caller can read it while the link goes on.
StateMap Engine::snapshot() const {
    std::lock_guard lk(impl_->mu);
    return impl_->state;
}

bool Engine::alive() const {
    std::lock_guard lk(impl_->mu);
    return impl_->isAlive;
}

// Follows a "tx" setting at once, before the radio has confirmed it.
bool Engine::txOn() const {
    std::lock_guard lk(impl_->mu);
    return impl_->tx != 0;
}

void Engine::setMonitor(bool on) {
    std::lock_guard lk(impl_->mu);
    impl_->monitor = on;
}

bool Engine::set(const std::string& key, const Json& value, const Keyer& who) {
    return impl_->set(key, value, who);
}
bool Engine::act(const std::string& name, const Json& args, const Keyer& who) {
    return impl_->act(name, args, who);
}
std::optional<std::string> Engine::request(const std::string& cmd, const std::string& prefix,
                                           std::chrono::milliseconds timeout, const Keyer& who) {
    return impl_->request(cmd, prefix, timeout, who);
}

}  // namespace tav
