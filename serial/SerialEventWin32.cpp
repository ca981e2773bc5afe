#include "serial/SerialEvent.h"

#include <windows.h>

#include <cerrno>
#include <cstdint>

namespace {

HANDLE ToHandle(int fd) {
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd));
}

} // namespace

CSerialEvent::CSerialEvent() {
    const HANDLE hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_fd = hEvent ? static_cast<int>(reinterpret_cast<std::intptr_t>(hEvent)) : -1;
}

CSerialEvent::~CSerialEvent() {
    if (m_fd >= 0) {
        ::CloseHandle(ToHandle(m_fd));
    }
}

void CSerialEvent::Set() {
    if (m_fd >= 0) {
        ::SetEvent(ToHandle(m_fd));
    }
}

void CSerialEvent::Reset() {
    if (m_fd >= 0) {
        ::ResetEvent(ToHandle(m_fd));
    }
}

int CSerialEvent::WaitForAny(const CSerialEvent& first, const CSerialEvent& second) {
    const HANDLE handles[2] = {ToHandle(first.m_fd), ToHandle(second.m_fd)};
    const DWORD nResult = ::WaitForMultipleObjects(2, handles, FALSE, INFINITE);
    if (nResult == WAIT_OBJECT_0 || nResult == WAIT_OBJECT_0 + 1) {
        return static_cast<int>(nResult - WAIT_OBJECT_0);
    }
    errno = EINVAL;
    return -1;
}
