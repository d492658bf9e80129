// A stand-in for FTDI's bridge libraries: the same C functions, a scripted byte stream, and a
// record of every call with its arguments. Loaded by path, exactly like the real library.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

// Two groups of C functions work on the same state under one mutex: the fake_ ones queue reads,
// set results and collect the record, and the library ones write a line to that record and answer
// from the script. C linkage and default visibility keep the names plain, so they can be looked up
// in the loaded library. The state lives as long as the library stays loaded, so fake_reset is
// what separates one test from the next.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// One scripted answer; a status other than 0 makes the call fail and its bytes are not delivered.
struct Read {
    std::vector<unsigned char> bytes;
    unsigned status = 0;
};

std::mutex mu;
int device;  // its address is the handle
std::deque<Read> reads;
std::string calls;
unsigned openStatus = 0;
bool openNull = false;
unsigned initStatus = 0;
long openCount = 0;

// Turns the pointer into fixed text, so records can be compared word for word although the address
// changes from run to run.
const char* h(void* handle) {
    return handle == &device ? "h" : "bad";
}

// The caller must hold mu. Locking it here as well would deadlock, since std::mutex is not
// recursive.
void record(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void record(const char* fmt, ...) {
    // A longer line is cut at 199 characters.
    char line[200];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    calls += line;
    calls += '\n';
}

}  // namespace

// ---- scripting, for the tests

FAKE_EXPORT void fake_reset() {
    std::lock_guard lk(mu);
    reads.clear();
    calls.clear();
    openStatus = initStatus = 0;
    openNull = false;
    openCount = 0;
}

// The next SingleRead gives these bytes (at most 4096) with this status.
FAKE_EXPORT void fake_queue_read(const unsigned char* data, unsigned n, unsigned status) {
    std::lock_guard lk(mu);
    // The bytes are copied, so the caller may reuse its buffer at once.
    reads.push_back({std::vector<unsigned char>(data, data + n), status});
}

FAKE_EXPORT void fake_set_open(unsigned status, int nullHandle, unsigned init) {
    std::lock_guard lk(mu);
    openStatus = status;
    // With status 0 and this set, the open reports success but hands out a null handle.
    openNull = nullHandle != 0;
    initStatus = init;
}

// Copies the call record and clears it; returns its full length.
FAKE_EXPORT int fake_take_calls(char* out, int cap) {
    std::lock_guard lk(mu);
    int n = static_cast<int>(calls.size());
    // Text beyond cap - 1 characters is cut off and then cleared with the rest; a returned length
    // of cap or more tells the caller so.
    std::snprintf(out, cap, "%s", calls.c_str());
    calls.clear();
    return n;
}

FAKE_EXPORT int fake_reads_left() {
    std::lock_guard lk(mu);
    return static_cast<int>(reads.size());
}

// ---- D2XX

FAKE_EXPORT unsigned FT_OpenEx(void* arg, unsigned long flags, void** handle) {
    std::lock_guard lk(mu);
    record("FT_OpenEx(%s,%lu)", static_cast<const char*>(arg), flags);
    ++openCount;
    // On failure the caller's handle is left as it was.
    if (openStatus != 0) return openStatus;
    *handle = openNull ? nullptr : &device;
    return 0;
}

FAKE_EXPORT unsigned FT_SetTimeouts(void* handle, unsigned long readMs, unsigned long writeMs) {
    std::lock_guard lk(mu);
    record("FT_SetTimeouts(%s,%lu,%lu)", h(handle), readMs, writeMs);
    return 0;
}

FAKE_EXPORT unsigned FT_SetLatencyTimer(void* handle, unsigned char ms) {
    std::lock_guard lk(mu);
    record("FT_SetLatencyTimer(%s,%u)", h(handle), ms);
    return 0;
}

FAKE_EXPORT unsigned FT_Close(void* handle) {
    std::lock_guard lk(mu);
    record("FT_Close(%s)", h(handle));
    return 0;
}

// ---- LibFT4222

FAKE_EXPORT unsigned FT4222_SPIMaster_Init(void* handle, int ioLine, int clock, int cpol, int cpha,
                                           unsigned char sso) {
    std::lock_guard lk(mu);
    record("FT4222_SPIMaster_Init(%s,%d,%d,%d,%d,%u)", h(handle), ioLine, clock, cpol, cpha, sso);
    return initStatus;
}

FAKE_EXPORT unsigned FT4222_SetClock(void* handle, int clock) {
    std::lock_guard lk(mu);
    record("FT4222_SetClock(%s,%d)", h(handle), clock);
    return 0;
}

FAKE_EXPORT unsigned FT4222_SPIMaster_SingleRead(void* handle, unsigned char* buf,
                                                 unsigned short size, unsigned short* got,
                                                 int endTransaction) {
    std::lock_guard lk(mu);
    record("FT4222_SPIMaster_SingleRead(%s,%u,%d)", h(handle), size, endTransaction);
    *got = 0;
    // An empty queue is success with 0 bytes, not an error.
    if (reads.empty()) return 0;  // nothing arrived within the time-out
    Read r = std::move(reads.front());
    // The entry is used up whatever happens next, so a scripted failure occurs once.
    reads.pop_front();
    if (r.status != 0) return r.status;
    // Bytes beyond size are dropped, not kept for the next read: 10 queued and 4 asked for gives
    // 4, and the other 6 are gone.
    unsigned n = r.bytes.size() < size ? static_cast<unsigned>(r.bytes.size()) : size;
    std::memcpy(buf, r.bytes.data(), n);
    *got = static_cast<unsigned short>(n);
    return 0;
}

FAKE_EXPORT unsigned FT4222_UnInitialize(void* handle) {
    std::lock_guard lk(mu);
    record("FT4222_UnInitialize(%s)", h(handle));
    return 0;
}
