#include "serial/SerialDevice.h"

#include "serial/SerialTermios.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace {

std::string ErrnoText(int nErrno) {
    return std::strerror(nErrno);
}

// UNIX 98 pty slaves (/dev/pts/N) have majors 136 to 143. A pty keeps no
// character size or parity: CS7 reads back as CS8 and PARENB is dropped.
bool IsPseudoTerminal(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
        return false;
    }
    const unsigned nMajor = major(st.st_rdev);
    return nMajor >= 136 && nMajor <= 143;
}

// True for a ttyS entry that the 8250 driver registers with no UART behind
// it: it opens, then fails every read. sysfs gives the UART type of every
// serial-core port (0: unknown); ttyS (major 4) is asked directly when sysfs
// cannot tell. Other drivers leave the type 0 (cdc_acm) or have none (ptys).
bool HasNoUart(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
        return false;
    }
    const std::string typeFile = "/sys/dev/char/" + std::to_string(major(st.st_rdev)) + ":" +
                                 std::to_string(minor(st.st_rdev)) + "/type";
    if (std::ifstream in(typeFile); in) {
        int nType = -1;
        return (in >> nType) && nType == PORT_UNKNOWN;
    }
    serial_struct serial{};
    return major(st.st_rdev) == 4 && ::ioctl(fd, TIOCGSERIAL, &serial) == 0 &&
           serial.type == PORT_UNKNOWN;
}

// What of wanted the device did not keep in got; empty when it kept it all.
std::string FindMismatch(const termios& wanted, const termios& got, bool bPty) {
    if (cfgetospeed(&got) != cfgetospeed(&wanted) || cfgetispeed(&got) != cfgetispeed(&wanted)) {
        return "the speed";
    }
    if (!bPty && (got.c_cflag & CSIZE) != (wanted.c_cflag & CSIZE)) {
        return "the number of data bits";
    }
    if (!bPty && (got.c_cflag & (PARENB | PARODD)) != (wanted.c_cflag & (PARENB | PARODD))) {
        return "the parity";
    }
    if ((got.c_cflag & CSTOPB) != (wanted.c_cflag & CSTOPB)) {
        return "the number of stop bits";
    }
    if ((got.c_iflag & (IXON | IXOFF)) != (wanted.c_iflag & (IXON | IXOFF)) ||
        (got.c_cflag & CRTSCTS) != (wanted.c_cflag & CRTSCTS)) {
        return "the flow control";
    }
    const tcflag_t rawLocal = ICANON | ECHO | ISIG | IEXTEN;
    if ((got.c_lflag & rawLocal) != (wanted.c_lflag & rawLocal) ||
        (got.c_oflag & OPOST) != (wanted.c_oflag & OPOST) || got.c_cc[VMIN] != wanted.c_cc[VMIN] ||
        got.c_cc[VTIME] != wanted.c_cc[VTIME]) {
        return "raw mode";
    }
    return {};
}

} // namespace

CDeviceGroup GetDeviceGroup(const std::string& strPath) {
    struct stat st {};
    if (::stat(strPath.c_str(), &st) != 0) {
        return {};
    }
    CDeviceGroup group;
    group.bReadWrite = (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    std::vector<char> scratch(4096);
    struct group gr {};
    struct group* pResult = nullptr;
    if (::getgrgid_r(st.st_gid, &gr, scratch.data(), scratch.size(), &pResult) == 0 && pResult) {
        group.strName = pResult->gr_name;
    }
    return group;
}

CSerialFailure MakeOpenFailure(int nErrno, const CDeviceGroup& group) {
    switch (nErrno) {
    case ENOENT:
    case ENOTDIR:
    case ENXIO:
    case ENODEV:
        return {SerialError::NoSuchDevice,
                "no such device (" + ErrnoText(nErrno) + "). Is the adapter plugged in?"};
    case EIO:
        return {SerialError::NoSuchDevice,
                "the device does not answer (" + ErrnoText(nErrno) + "); no UART behind it?"};
    case EACCES:
    case EPERM: {
        const std::string strOwner =
            group.strName.empty() ? "" : "The device belongs to the group " + group.strName + ": ";
        std::string strFix = DescribeAccessFix(group);
        if (strOwner.empty()) {
            strFix[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(strFix[0])));
        }
        return {SerialError::PermissionDenied, "permission denied. " + strOwner + strFix + "."};
    }
    case EBUSY:
    case EWOULDBLOCK:
        return {SerialError::Busy, "busy: another program holds it (a terminal program, or "
                                   "ModemManager probing a new port). Close it and try again."};
    case ENOTTY:
    case EINVAL:
    case EISDIR:
        return {SerialError::NotASerialDevice, "not a serial device."};
    default:
        return {SerialError::Io, "cannot be opened (" + ErrnoText(nErrno) + ")."};
    }
}

CSerialFailure MakeIoFailure(const char* pszWhat, int nErrno) {
    switch (nErrno) {
    case 0:
        return {SerialError::DeviceGone,
                std::string("the device has hung up (") + pszWhat + " ended; was it unplugged?)"};
    case EIO:
    case ENXIO:
    case ENODEV:
        return {SerialError::DeviceGone, std::string("the device has gone (") + pszWhat + ": " +
                                             ErrnoText(nErrno) + "; was it unplugged?)"};
    default:
        return {SerialError::Io, std::string(pszWhat) + " failed: " + ErrnoText(nErrno)};
    }
}

int CPosixSerialDevice::Open(const std::string& strPath, CSerialFailure& failure) {
    // O_NONBLOCK: the open does not wait for carrier detect, and the threads
    // wait in poll, where the stop event can reach them.
    const int fd = ::open(strPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int nErrno = errno;
        const bool bDenied = nErrno == EACCES || nErrno == EPERM;
        failure = MakeOpenFailure(nErrno, bDenied ? GetDeviceGroup(strPath) : CDeviceGroup{});
        return -1;
    }
    const auto fail = [&](CSerialFailure f) {
        ::close(fd);
        failure = std::move(f);
        return -1;
    };
    termios t{};
    if (::tcgetattr(fd, &t) != 0) {
        return fail(MakeOpenFailure(errno));
    }
    // flock keeps out programs that honour it (picocom, pyserial, another
    // Veltrin), root included; it goes with the descriptor.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        return fail(MakeOpenFailure(errno));
    }
    if (HasNoUart(fd)) {
        return fail({SerialError::NoSuchDevice, "no UART behind this port."});
    }
    // TIOCEXCL makes other opens fail with EBUSY (except root's). It is a flag
    // of the tty that outlives the descriptor, so Close clears it again.
    ::ioctl(fd, TIOCEXCL);
    return fd;
}

bool CPosixSerialDevice::Configure(int fd, const CSerialLineSettings& settings,
                                   CSerialFailure& failure) {
    termios wanted{};
    if (::tcgetattr(fd, &wanted) != 0) {
        failure = MakeOpenFailure(errno);
        return false;
    }
    ApplyLineSettings(settings, wanted);
    const bool bPty = IsPseudoTerminal(fd);
    // tcsetattr succeeds if any one setting took, so read back to see which
    // did. glibc's own read-back fails it with EINVAL when the character size
    // or parity did not take, which on a pty is normal.
    const int nSet = ::tcsetattr(fd, TCSANOW, &wanted);
    const int nSetErrno = errno;
    termios got{};
    if (::tcgetattr(fd, &got) != 0) {
        failure = {SerialError::Configuration,
                   "the line settings cannot be read back (" + ErrnoText(errno) + ")."};
        return false;
    }
    if (const std::string what = FindMismatch(wanted, got, bPty); !what.empty()) {
        failure = {SerialError::Configuration, "the device does not support " + what +
                                                   " (wanted: " + DescribeSettings(settings) +
                                                   ")."};
        return false;
    }
    if (nSet != 0 && !(bPty && nSetErrno == EINVAL)) {
        failure = {SerialError::Configuration, "the device refused the line settings (" +
                                                   DescribeSettings(settings) +
                                                   "): " + ErrnoText(nSetErrno) + "."};
        return false;
    }
    ::tcflush(fd, TCIOFLUSH); // bytes left from before the open
    return true;
}

ssize_t CPosixSerialDevice::Read(int fd, void* pBuffer, std::size_t nSize) {
    return ::read(fd, pBuffer, nSize);
}

ssize_t CPosixSerialDevice::Write(int fd, const void* pData, std::size_t nSize) {
    return ::write(fd, pData, nSize);
}

SerialWaitResult CPosixSerialDevice::Wait(int fd, SerialWaitFor what, int stopFd) {
    pollfd fds[2] = {
        {stopFd, POLLIN, 0},
        {fd, static_cast<short>(what == SerialWaitFor::Readable ? POLLIN : POLLOUT), 0},
    };
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return SerialWaitResult::Failed;
        }
        if (fds[0].revents != 0) {
            return SerialWaitResult::Stop;
        }
        if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            return SerialWaitResult::Hangup;
        }
        if (fds[1].revents != 0) {
            return SerialWaitResult::Ready;
        }
    }
}

std::size_t CPosixSerialDevice::GetOutputQueue(int fd) {
    int nQueued = 0;
    if (::ioctl(fd, TIOCOUTQ, &nQueued) != 0 || nQueued < 0) {
        return 0; // a hung-up tty says EIO here; the next write tells why
    }
    return static_cast<std::size_t>(nQueued);
}

SerialWaitResult CPosixSerialDevice::WaitForLine(int, std::chrono::microseconds wait, int stopFd) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + wait;
    pollfd stop{stopFd, POLLIN, 0}; // poll skips a negative descriptor
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0) {
            return SerialWaitResult::Ready;
        }
        const int n = ::poll(&stop, 1, static_cast<int>(left.count()));
        if (n < 0 && errno != EINTR) {
            return SerialWaitResult::Failed;
        }
        if (n > 0) {
            return SerialWaitResult::Stop;
        }
    }
}

std::size_t CPosixSerialDevice::DrainOutput(int fd, std::chrono::microseconds byteTime,
                                            std::chrono::milliseconds limit) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + limit;
    for (;;) {
        const std::size_t nQueued = GetOutputQueue(fd);
        const auto left =
            std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
        if (nQueued == 0 || left.count() <= 0) {
            return nQueued;
        }
        // At least a millisecond between looks: never a spin.
        const auto lineTime =
            std::max(byteTime * static_cast<std::chrono::microseconds::rep>(nQueued),
                     std::chrono::microseconds(1000));
        if (WaitForLine(fd, std::min(lineTime, left), -1) == SerialWaitResult::Failed) {
            return GetOutputQueue(fd);
        }
    }
}

void CPosixSerialDevice::Close(int fd) {
    // Flush only what the queue still counts: on a pseudo-terminal the queue
    // reads empty and a flush would discard what the peer has not read yet
    // (a last "ABORT" among it).
    if (GetOutputQueue(fd) > 0) {
        ::tcflush(fd, TCOFLUSH);
    }
    ::ioctl(fd, TIOCNXCL);
    ::close(fd); // releases the flock
}

CPosixSerialDevice& GetPosixSerialDevice() {
    static CPosixSerialDevice device;
    return device;
}
