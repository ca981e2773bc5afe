#include "serial/SerialDeviceWin32.h"

#include "win32/WinText.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace {

HANDLE ToHandle(int fd) {
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd));
}

int ToFd(HANDLE h) {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(h));
}

// Errors of a running port: an unplugged USB adapter or a closed pty under
// wine gives ERROR_NOT_READY, ERROR_BROKEN_PIPE, ERROR_DEVICE_REMOVED,
// ERROR_ACCESS_DENIED or ERROR_GEN_FAILURE; all read as a device gone (EIO).
int ErrnoOf(DWORD nError) {
    switch (nError) {
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_INVALID_PARAMETER:
        return EINVAL;
    default:
        return EIO;
    }
}

ssize_t Fail(DWORD nError) {
    errno = ErrnoOf(nError);
    return -1;
}

// What of wanted the driver did not keep in got; empty when it kept it all.
std::string FindMismatch(const DCB& wanted, const DCB& got) {
    if (got.BaudRate != wanted.BaudRate) {
        return "the speed";
    }
    if (got.ByteSize != wanted.ByteSize) {
        return "the number of data bits";
    }
    if (got.Parity != wanted.Parity) {
        return "the parity";
    }
    if (got.StopBits != wanted.StopBits) {
        return "the number of stop bits";
    }
    if (got.fOutX != wanted.fOutX || got.fInX != wanted.fInX ||
        got.fOutxCtsFlow != wanted.fOutxCtsFlow) {
        return "the flow control";
    }
    return {};
}

} // namespace

// What the device keeps for one open port. The reader thread uses the wait
// and read blocks, the writer thread the write block and its buffer; Close
// runs after both threads have ended.
struct CWin32SerialDevice::CComState {
    HANDLE hComm = INVALID_HANDLE_VALUE;

    OVERLAPPED waitBlock{};
    DWORD dwEventMask = 0;
    bool bWaitPending = false;

    OVERLAPPED readBlock{};

    OVERLAPPED writeBlock{};
    std::vector<std::uint8_t> writeBuffer; // the bytes of the outstanding write
    bool bWritePending = false;

    CComState() {
        waitBlock.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        readBlock.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        writeBlock.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    ~CComState() {
        for (HANDLE h : {waitBlock.hEvent, readBlock.hEvent, writeBlock.hEvent}) {
            if (h) {
                ::CloseHandle(h);
            }
        }
    }
    bool IsValid() const { return waitBlock.hEvent && readBlock.hEvent && writeBlock.hEvent; }
    CComState(const CComState&) = delete;
    CComState& operator=(const CComState&) = delete;
};

CWin32SerialDevice::CWin32SerialDevice() = default;
CWin32SerialDevice::~CWin32SerialDevice() = default;

void ApplyLineSettings(const CSerialLineSettings& settings, DCB& dcb) {
    dcb.DCBlength = sizeof(DCB);
    dcb.BaudRate = static_cast<DWORD>(settings.nBitsPerSecond);
    dcb.ByteSize = static_cast<BYTE>(settings.nDataBits);
    dcb.Parity = settings.nParity == SerialParity::Odd    ? ODDPARITY
                 : settings.nParity == SerialParity::Even ? EVENPARITY
                                                          : NOPARITY;
    dcb.StopBits = settings.nStopBits == 2 ? TWOSTOPBITS : ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = settings.nParity != SerialParity::None;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fDsrSensitivity = FALSE;
    // Our own XOFF (input filling up) must not stop what we send.
    dcb.fTXContinueOnXoff = TRUE;
    dcb.fOutX = settings.bXonXoff;
    dcb.fInX = settings.bXonXoff;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    // Otherwise one framing error stops all reads and writes until ClearCommError.
    dcb.fAbortOnError = FALSE;
    if (settings.bXonXoff) {
        dcb.XonChar = 0x11;
        dcb.XoffChar = 0x13;
    }
}

CSerialFailure MakeWin32OpenFailure(DWORD nError) {
    switch (nError) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
        return {SerialError::NoSuchDevice, "no such port. Is the adapter plugged in? "
                                           "`veltrin-cli ports` lists the ports Windows knows."};
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return {SerialError::Busy, "held by another program (a terminal program, or another "
                                   "Veltrin). Close it and try again."};
    default:
        return {SerialError::Io, "cannot be opened (" + GetWin32ErrorText(nError) + ")."};
    }
}

std::wstring GetWin32DevicePath(const std::string& strPath) {
    const bool bComName =
        strPath.size() > 3 && strPath.size() <= 6 && (strPath[0] == 'C' || strPath[0] == 'c') &&
        (strPath[1] == 'O' || strPath[1] == 'o') && (strPath[2] == 'M' || strPath[2] == 'm') &&
        std::all_of(strPath.begin() + 3, strPath.end(),
                    [](char c) { return c >= '0' && c <= '9'; });
    return bComName ? L"\\\\.\\" + ToWide(strPath) : ToWide(strPath);
}

CSerialFailure MakeIoFailure(const char* pszWhat, int nErrno) {
    switch (nErrno) {
    case 0:
        return {SerialError::DeviceGone,
                std::string("the device has hung up (") + pszWhat + " ended; was it unplugged?)"};
    case EIO:
    case ENXIO:
    case ENODEV:
        return {SerialError::DeviceGone,
                std::string("the device has gone (") + pszWhat + " failed; was it unplugged?)"};
    default:
        return {SerialError::Io, std::string(pszWhat) + " failed: " + std::strerror(nErrno)};
    }
}

int CWin32SerialDevice::Open(const std::string& strPath, CSerialFailure& failure) {
    const HANDLE hComm =
        ::CreateFileW(GetWin32DevicePath(strPath).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                      OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (hComm == INVALID_HANDLE_VALUE) {
        failure = MakeWin32OpenFailure(::GetLastError());
        return -1;
    }
    DCB dcb{};
    dcb.DCBlength = sizeof(DCB);
    if (!::GetCommState(hComm, &dcb)) {
        ::CloseHandle(hComm);
        failure = {SerialError::NotASerialDevice, "not a serial port."};
        return -1;
    }
    auto state = std::make_unique<CComState>();
    if (!state->IsValid()) {
        const DWORD nError = ::GetLastError();
        ::CloseHandle(hComm);
        failure = {SerialError::Io,
                   "cannot create the port's events (" + GetWin32ErrorText(nError) + ")."};
        return -1;
    }
    state->hComm = hComm;
    const int fd = ToFd(hComm);
    std::lock_guard lock(m_csStates);
    m_states[fd] = std::move(state);
    return fd;
}

bool CWin32SerialDevice::Configure(int fd, const CSerialLineSettings& settings,
                                   CSerialFailure& failure) {
    CComState* pState = Find(fd);
    const HANDLE hComm = ToHandle(fd);
    DCB wanted{};
    wanted.DCBlength = sizeof(DCB);
    if (!pState || !::GetCommState(hComm, &wanted)) {
        failure = {SerialError::NotASerialDevice, "not a serial port."};
        return false;
    }
    ApplyLineSettings(settings, wanted);
    // SetCommState may report success and keep only part (wine keeps 8 data
    // bits on a pty), so read back to see what the driver took.
    const BOOL bSet = ::SetCommState(hComm, &wanted);
    const DWORD nSetError = ::GetLastError();
    DCB got{};
    got.DCBlength = sizeof(DCB);
    if (!::GetCommState(hComm, &got)) {
        failure = {SerialError::Configuration, "the line settings cannot be read back (" +
                                                   GetWin32ErrorText(::GetLastError()) + ")."};
        return false;
    }
    if (const std::string what = FindMismatch(wanted, got); !what.empty()) {
        failure = {SerialError::Configuration, "the port does not support " + what + " (wanted: " +
                                                   DescribeSettings(settings) + ")."};
        return false;
    }
    if (!bSet) {
        failure = {SerialError::Configuration, "the port refused the line settings (" +
                                                   DescribeSettings(settings) +
                                                   "): " + GetWin32ErrorText(nSetError) + "."};
        return false;
    }
    // Reads return at once with what the driver holds; writes have no time
    // limit (a peer's XOFF may hold them; Close cancels them).
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    if (!::SetCommTimeouts(hComm, &timeouts) || !::SetCommMask(hComm, EV_RXCHAR)) {
        failure = {SerialError::Configuration, "the port refused its time-outs or events (" +
                                                   GetWin32ErrorText(::GetLastError()) + ")."};
        return false;
    }
    ::PurgeComm(hComm, PURGE_RXCLEAR | PURGE_TXCLEAR); // bytes left from before the open
    DWORD nErrors = 0;
    ::ClearCommError(hComm, &nErrors, nullptr);
    return true;
}

ssize_t CWin32SerialDevice::Read(int fd, void* pBuffer, std::size_t nSize) {
    CComState* pState = Find(fd);
    if (!pState) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    DWORD nErrors = 0;
    COMSTAT status{};
    if (!::ClearCommError(pState->hComm, &nErrors, &status)) {
        return Fail(::GetLastError());
    }
    if (status.cbInQue == 0) {
        errno = EAGAIN;
        return -1;
    }
    // Only what the driver already holds: the read completes at once on
    // Windows, and wine too completes it without waiting for more.
    const DWORD nWanted = static_cast<DWORD>(std::min<std::size_t>(nSize, status.cbInQue));
    ::ResetEvent(pState->readBlock.hEvent);
    DWORD nRead = 0;
    if (!::ReadFile(pState->hComm, pBuffer, nWanted, &nRead, &pState->readBlock)) {
        if (::GetLastError() != ERROR_IO_PENDING ||
            !::GetOverlappedResult(pState->hComm, &pState->readBlock, &nRead, TRUE)) {
            return Fail(::GetLastError());
        }
    } else {
        ::GetOverlappedResult(pState->hComm, &pState->readBlock, &nRead, FALSE);
    }
    if (nRead == 0) {
        errno = EAGAIN;
        return -1;
    }
    return static_cast<ssize_t>(nRead);
}

ssize_t CWin32SerialDevice::Write(int fd, const void* pData, std::size_t nSize) {
    CComState* pState = Find(fd);
    if (!pState) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    if (pState->bWritePending) {
        DWORD nDone = 0;
        if (!::GetOverlappedResult(pState->hComm, &pState->writeBlock, &nDone, FALSE)) {
            const DWORD nError = ::GetLastError();
            if (nError == ERROR_IO_INCOMPLETE) {
                errno = EAGAIN; // held back by XOFF, or the driver's queue is full
                return -1;
            }
            pState->bWritePending = false;
            return Fail(nError);
        }
        pState->bWritePending = false;
    }
    // The driver owns the bytes until the write completes: keep them here.
    const auto* pBytes = static_cast<const std::uint8_t*>(pData);
    pState->writeBuffer.assign(pBytes, pBytes + nSize);
    ::ResetEvent(pState->writeBlock.hEvent);
    if (::WriteFile(pState->hComm, pState->writeBuffer.data(), static_cast<DWORD>(nSize), nullptr,
                    &pState->writeBlock)) {
        return static_cast<ssize_t>(nSize);
    }
    if (::GetLastError() == ERROR_IO_PENDING) {
        // Taken: it leaves as the line allows. The port counts it through
        // GetOutputQueue until then, and the next Write waits for it.
        pState->bWritePending = true;
        return static_cast<ssize_t>(nSize);
    }
    return Fail(::GetLastError());
}

SerialWaitResult CWin32SerialDevice::Wait(int fd, SerialWaitFor what, int stopFd) {
    CComState* pState = Find(fd);
    if (!pState) {
        errno = EBADF;
        return SerialWaitResult::Failed;
    }
    const HANDLE hStop = ToHandle(stopFd);
    if (what == SerialWaitFor::Writable) {
        if (!pState->bWritePending) {
            return SerialWaitResult::Ready;
        }
        const HANDLE handles[2] = {hStop, pState->writeBlock.hEvent};
        const DWORD nResult = ::WaitForMultipleObjects(2, handles, FALSE, INFINITE);
        if (nResult == WAIT_OBJECT_0) {
            return SerialWaitResult::Stop;
        }
        if (nResult == WAIT_OBJECT_0 + 1) {
            return SerialWaitResult::Ready; // the next Write collects the result
        }
        errno = ErrnoOf(::GetLastError());
        return SerialWaitResult::Failed;
    }

    for (;;) {
        DWORD nErrors = 0;
        COMSTAT status{};
        if (!::ClearCommError(pState->hComm, &nErrors, &status)) {
            return SerialWaitResult::Hangup; // Read tells why
        }
        if (status.cbInQue > 0) {
            return SerialWaitResult::Ready;
        }
        if (!pState->bWaitPending) {
            // Armed before the queue is looked at again, so a byte arriving
            // in between completes the wait rather than being missed.
            ::ResetEvent(pState->waitBlock.hEvent);
            pState->dwEventMask = 0;
            if (!::WaitCommEvent(pState->hComm, &pState->dwEventMask, &pState->waitBlock)) {
                if (::GetLastError() != ERROR_IO_PENDING) {
                    return SerialWaitResult::Hangup;
                }
                pState->bWaitPending = true;
            }
            continue;
        }
        const HANDLE handles[2] = {hStop, pState->waitBlock.hEvent};
        const DWORD nResult = ::WaitForMultipleObjects(2, handles, FALSE, INFINITE);
        if (nResult == WAIT_OBJECT_0) {
            return SerialWaitResult::Stop; // the wait stays armed; Close cancels it
        }
        if (nResult != WAIT_OBJECT_0 + 1) {
            errno = ErrnoOf(::GetLastError());
            return SerialWaitResult::Failed;
        }
        // Wine also ends the wait every few milliseconds with an empty mask
        // and ERROR_OPERATION_ABORTED: whatever the result, the queue is
        // looked at again, and a device that has gone fails ClearCommError.
        DWORD nUnused = 0;
        ::GetOverlappedResult(pState->hComm, &pState->waitBlock, &nUnused, FALSE);
        pState->bWaitPending = false;
    }
}

std::size_t CWin32SerialDevice::GetOutputQueue(int fd) {
    CComState* pState = Find(fd);
    DWORD nErrors = 0;
    COMSTAT status{};
    if (!pState || !::ClearCommError(pState->hComm, &nErrors, &status)) {
        return 0;
    }
    std::size_t nQueued = status.cbOutQue;
    if (pState->bWritePending && !HasOverlappedIoCompleted(&pState->writeBlock)) {
        nQueued = std::max(nQueued, pState->writeBuffer.size());
    }
    return nQueued;
}

SerialWaitResult CWin32SerialDevice::WaitForLine(int, std::chrono::microseconds wait, int stopFd) {
    const auto nMilliseconds = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
    const DWORD nResult = ::WaitForSingleObject(
        ToHandle(stopFd), static_cast<DWORD>(std::clamp<long long>(nMilliseconds, 1, 60000)));
    if (nResult == WAIT_OBJECT_0) {
        return SerialWaitResult::Stop;
    }
    if (nResult == WAIT_TIMEOUT) {
        return SerialWaitResult::Ready;
    }
    errno = ErrnoOf(::GetLastError());
    return SerialWaitResult::Failed;
}

std::size_t CWin32SerialDevice::DrainOutput(int fd, std::chrono::microseconds byteTime,
                                            std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const std::size_t nQueued = GetOutputQueue(fd);
        const auto now = std::chrono::steady_clock::now();
        if (nQueued == 0 || now >= deadline) {
            return nQueued;
        }
        // At least a millisecond between looks: never a spin. The system
        // sleeps in whole milliseconds and not at all for less, so the wait is
        // rounded up, or the last millisecond before the limit would spin.
        const auto lineTime = std::max<std::chrono::steady_clock::duration>(
            byteTime * static_cast<long long>(nQueued), std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::ceil<std::chrono::milliseconds>(
            std::min<std::chrono::steady_clock::duration>(lineTime, deadline - now)));
    }
}

void CWin32SerialDevice::Close(int fd) {
    std::unique_ptr<CComState> state;
    {
        std::lock_guard lock(m_csStates);
        const auto found = m_states.find(fd);
        if (found == m_states.end()) {
            return;
        }
        state = std::move(found->second);
        m_states.erase(found);
    }
    const HANDLE hComm = state->hComm;
    ::PurgeComm(hComm, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
    ::CancelIoEx(hComm, nullptr);
    // The driver writes into the blocks until each operation has ended; a
    // block is freed only once its operation has (at once after the cancel).
    bool bAllEnded = true;
    for (auto [pBlock, bPending] : {std::pair{&state->waitBlock, state->bWaitPending},
                                    std::pair{&state->writeBlock, state->bWritePending}}) {
        if (bPending && ::WaitForSingleObject(pBlock->hEvent, 2000) != WAIT_OBJECT_0) {
            bAllEnded = false;
        }
    }
    ::CloseHandle(hComm);
    if (!bAllEnded) {
        (void)state.release(); // left to the driver rather than freed under it
    }
}

CWin32SerialDevice::CComState* CWin32SerialDevice::Find(int fd) {
    std::lock_guard lock(m_csStates);
    const auto found = m_states.find(fd);
    return found == m_states.end() ? nullptr : found->second.get();
}

CWin32SerialDevice& GetWin32SerialDevice() {
    static CWin32SerialDevice device;
    return device;
}
