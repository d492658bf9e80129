// Opening a COM port: CreateFile, DCB for 8N1 without flow control, COMMTIMEOUTS for reads that
// return on the first byte or after ~100 ms, overlapped I/O so that close() can release them.
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/serial.h"
#include "platform/windows/win_text.h"

namespace tav::platform {

namespace {

constexpr DWORD kReadTimeoutMs = 100;
const char kClosed[] = "Serial port closed";

class WinSerial final : public ByteStream {
public:
    WinSerial(HANDLE h, HANDLE closeEvent) : h_(h), closeEvent_(closeEvent) {}
    ~WinSerial() override {
        close();
        ::CloseHandle(closeEvent_);
    }

    ReadResult read(char* buf, size_t cap) override {
        ReadResult r;
        if (!enter()) {
            r.error = kClosed;
            return r;
        }
        DWORD n = 0;
        DWORD err = transfer(false, buf, static_cast<DWORD>(cap > 65536 ? 65536 : cap), n);
        if (err == ERROR_OPERATION_ABORTED && closing())
            r.error = kClosed;
        else if (err != 0)
            r.error = systemMessage(err);
        else
            r.n = n;
        leave();
        return r;
    }

    std::string write(std::string_view bytes) override {
        // One command per call, whole: writers from several threads must not interleave.
        std::lock_guard wl(writeMu_);
        if (!enter()) return kClosed;
        std::string err;
        const char* p = bytes.data();
        size_t left = bytes.size();
        while (left > 0) {
            DWORD n = 0;
            DWORD e = transfer(true, const_cast<char*>(p),
                               static_cast<DWORD>(left > 65536 ? 65536 : left), n);
            if (e != 0) {
                err = (e == ERROR_OPERATION_ABORTED && closing()) ? kClosed : systemMessage(e);
                break;
            }
            if (n == 0) {  // the write time-out passed with nothing taken
                err = kWriteTimedOut;
                break;
            }
            p += n;
            left -= n;
        }
        leave();
        return err;
    }

    void close() override {
        std::unique_lock lk(mu_);
        if (!h_) return;
        if (!closing_) {
            closing_ = true;
            ::SetEvent(closeEvent_);
        }
        idle_.wait(lk, [&] { return users_ == 0 || !h_; });
        if (!h_) return;
        ::CloseHandle(h_);
        h_ = nullptr;
        idle_.notify_all();
    }

private:
    // One overlapped read or write, ended early by close(). Returns the system error, 0 on success.
    DWORD transfer(bool out, char* buf, DWORD len, DWORD& done) {
        OVERLAPPED ov{};
        ov.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!ov.hEvent) return ::GetLastError();
        BOOL ok =
            out ? ::WriteFile(h_, buf, len, nullptr, &ov) : ::ReadFile(h_, buf, len, nullptr, &ov);
        DWORD err = ok ? 0 : ::GetLastError();
        if (!ok && err == ERROR_IO_PENDING) {
            HANDLE waits[2] = {ov.hEvent, closeEvent_};
            if (::WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0)
                ::CancelIoEx(h_, &ov);
            err = 0;
        }
        if (err == 0) {
            if (!::GetOverlappedResult(h_, &ov, &done, TRUE)) err = ::GetLastError();
        }
        ::CloseHandle(ov.hEvent);
        return err;
    }

    bool closing() {
        std::lock_guard lk(mu_);
        return closing_;
    }
    bool enter() {
        std::lock_guard lk(mu_);
        if (closing_ || !h_) return false;
        ++users_;
        return true;
    }
    void leave() {
        std::lock_guard lk(mu_);
        if (--users_ == 0) idle_.notify_all();
    }

    std::mutex mu_;  // h_, closing_, users_
    std::condition_variable idle_;
    std::mutex writeMu_;  // held across one whole write
    HANDLE h_;
    HANDLE closeEvent_;
    bool closing_ = false;
    int users_ = 0;
};

}  // namespace

std::unique_ptr<ByteStream> openSerial(const std::string& name, int baud, bool rts, bool dtr,
                                       std::string& error) {
    if (baud == 0) baud = 9600;
    std::string dev = name;
    if (dev.rfind("\\\\.\\", 0) != 0) dev = "\\\\.\\" + dev;  // COM10 and up need the prefix
    HANDLE h = ::CreateFileW(widen(dev).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                             OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD e = ::GetLastError();
        switch (e) {
            case ERROR_FILE_NOT_FOUND:
            case ERROR_PATH_NOT_FOUND:
                error = "Serial port not found";
                break;
            case ERROR_ACCESS_DENIED:
            case ERROR_SHARING_VIOLATION:
                error = "Serial port busy";
                break;
            default:
                error = systemMessage(e);
        }
        return nullptr;
    }
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!::GetCommState(h, &dcb)) {
        ::CloseHandle(h);
        error = "Invalid serial port";
        return nullptr;
    }
    dcb.BaudRate = static_cast<DWORD>(baud);
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    dcb.fDtrControl = dtr ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
    dcb.fRtsControl = rts ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE;
    COMMTIMEOUTS to{};
    // MAXDWORD/MAXDWORD/constant: return at once with what has arrived, else wait for the
    // first byte up to the constant.
    to.ReadIntervalTimeout = MAXDWORD;
    to.ReadTotalTimeoutMultiplier = MAXDWORD;
    to.ReadTotalTimeoutConstant = kReadTimeoutMs;
    // A port that takes nothing (a hung adapter) must not hold a writer for good.
    to.WriteTotalTimeoutConstant = static_cast<DWORD>(
        std::chrono::duration_cast<std::chrono::milliseconds>(kWriteTimeout).count());
    if (!::SetCommState(h, &dcb) || !::SetCommTimeouts(h, &to)) {
        ::CloseHandle(h);
        error = "Invalid serial port";
        return nullptr;
    }
    ::PurgeComm(h, PURGE_RXCLEAR | PURGE_TXCLEAR);
    // Some drivers ignore the DCB's line states; failures leave the link usable.
    ::EscapeCommFunction(h, rts ? SETRTS : CLRRTS);
    ::EscapeCommFunction(h, dtr ? SETDTR : CLRDTR);
    HANDLE closeEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!closeEvent) {
        error = systemMessage(::GetLastError());
        ::CloseHandle(h);
        return nullptr;
    }
    return std::make_unique<WinSerial>(h, closeEvent);
}

}  // namespace tav::platform
