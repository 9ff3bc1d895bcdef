#pragma once

// An eventfd that wakes a thread blocked in poll() on it. Internal to sys/input.

#include <sys/base/result.h>

namespace sys::input::x11 {

class WakeFd {
public:
    static quorel::Result<WakeFd> create();
    WakeFd(WakeFd&&) noexcept;
    WakeFd& operator=(WakeFd&&) = delete;
    ~WakeFd();

    int fd() const { return m_fd; }
    // Any thread, async-signal-safe.
    void wake() const;
    // Consumes the pending wake-ups.
    void drain() const;

private:
    explicit WakeFd(int fd)
        : m_fd(fd)
    {
    }
    int m_fd { -1 };
};

// Waits until `x_fd` is readable or `wake` was woken, at most `timeout_ms` (-1: no limit).
// Failed: poll failed or the X connection hung up.
enum class Ready { X, Wake, Timeout, Failed };
Ready wait_readable(int x_fd, WakeFd const* wake, int timeout_ms);

} // namespace sys::input::x11
