// Opening a serial port: termios raw 8N1, no flow control, the line speed, modem lines.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/fd_stream.h"
#include "platform/posix/serial_open_error.h"
#include "platform/serial.h"

namespace tav::platform {

namespace {

struct SpeedRow {
    int baud;
    speed_t code;
};

const SpeedRow kSpeeds[] = {
    {1200, B1200},     {2400, B2400},     {4800, B4800},     {9600, B9600},
    {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200},
    {230400, B230400}, {460800, B460800}, {921600, B921600},
};

bool speedCode(int baud, speed_t& code) {
    for (const auto& row : kSpeeds)
        if (row.baud == baud) {
            code = row.code;
            return true;
        }
    return false;
}

void setModemLine(int fd, int bit, bool on) {
    // Pseudo-terminals and some adapters have no modem lines; the link works without them.
    (void)::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bit);
}

}  // namespace

std::string openErrorText(int err) {
    switch (err) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
        case ENOTDIR:
            return "Serial port not found";
        case EBUSY:
        case EWOULDBLOCK:
            return "Serial port busy";
        // A port the user may not open: on Linux, not in the dialout group. Saying "busy" here
        // sent people looking for another program holding the port.
        case EACCES:
        case EPERM:
            return kSerialAccessDenied;
        default:
            return std::strerror(err);
    }
}

std::unique_ptr<ByteStream> openSerial(const std::string& name, int baud, bool rts, bool dtr,
                                       std::string& error) {
    if (baud == 0) baud = 9600;
    speed_t speed;
    if (!speedCode(baud, speed)) {
        error = "Invalid serial port";
        return nullptr;
    }
    int fd = ::open(name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = openErrorText(errno);
        return nullptr;
    }
    auto fail = [&](const std::string& text) -> std::unique_ptr<ByteStream> {
        ::close(fd);
        error = text;
        return nullptr;
    };
    termios tio{};
    if (!::isatty(fd) || ::tcgetattr(fd, &tio) != 0) return fail("Invalid serial port");
    // POSIX ports are shared by default; the lock makes a second program see "busy", as on
    // Windows. It goes with the descriptor.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(openErrorText(errno));
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 1;  // tenths of a second
    if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0 ||
        ::tcsetattr(fd, TCSANOW, &tio) != 0)
        return fail("Invalid serial port");
    ::tcflush(fd, TCIOFLUSH);
    setModemLine(fd, TIOCM_RTS, rts);
    setModemLine(fd, TIOCM_DTR, dtr);
    return FdStream::wrap(fd, error);
}

}  // namespace tav::platform
