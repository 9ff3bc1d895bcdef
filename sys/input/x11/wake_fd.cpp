#include <sys/input/x11/wake_fd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <unistd.h>

namespace sys::input::x11 {

quorel::Result<WakeFd> WakeFd::create()
{
    int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0)
        return quorel::make_error(std::string("eventfd failed: ") + std::strerror(errno));
    return WakeFd(fd);
}

WakeFd::WakeFd(WakeFd&& other) noexcept
    : m_fd(other.m_fd)
{
    other.m_fd = -1;
}

WakeFd::~WakeFd()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void WakeFd::wake() const
{
    std::uint64_t one = 1;
    (void)!::write(m_fd, &one, sizeof one);
}

void WakeFd::drain() const
{
    std::uint64_t value;
    (void)!::read(m_fd, &value, sizeof value);
}

Ready wait_readable(int x_fd, WakeFd const* wake, int timeout_ms)
{
    pollfd fds[2] = { { x_fd, POLLIN, 0 }, { wake ? wake->fd() : -1, POLLIN, 0 } };
    for (;;) {
        int n = ::poll(fds, wake ? 2 : 1, timeout_ms);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Ready::Failed;
        if (n == 0)
            return Ready::Timeout;
        if (wake && (fds[1].revents & POLLIN))
            return Ready::Wake;
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))
            return Ready::Failed;
        return Ready::X;
    }
}

} // namespace sys::input::x11
