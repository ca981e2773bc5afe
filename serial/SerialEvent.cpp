#include "serial/SerialEvent.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

CSerialEvent::CSerialEvent() : m_fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

CSerialEvent::~CSerialEvent() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

void CSerialEvent::Set() {
    if (m_fd >= 0) {
        ::eventfd_write(m_fd, 1); // cannot block: the counter never nears its limit
    }
}

void CSerialEvent::Reset() {
    if (m_fd >= 0) {
        eventfd_t value = 0;
        ::eventfd_read(m_fd, &value); // EAGAIN when not set: nothing to undo
    }
}

int CSerialEvent::WaitForAny(const CSerialEvent& first, const CSerialEvent& second) {
    pollfd fds[2] = {{first.m_fd, POLLIN, 0}, {second.m_fd, POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        return fds[0].revents != 0 ? 0 : 1;
    }
}
