#pragma once

// An owned file descriptor: closed when its owner goes, handed on by moving.

#include <unistd.h>
#include <utility>

namespace quorel {

class Fd {
public:
    explicit Fd(int fd = -1)
        : m_fd(fd)
    {
    }
    Fd(Fd&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    Fd& operator=(Fd&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    Fd(Fd const&) = delete;
    Fd& operator=(Fd const&) = delete;
    ~Fd() { reset(); }

    // -1 when none is held.
    int get() const { return m_fd; }
    // Gives up ownership: the caller closes the descriptor returned.
    int release() { return std::exchange(m_fd, -1); }
    // Closes now and returns what close gives (a delayed write error on some file systems shows
    // only here); -1 with EBADF when none is held.
    int close() { return ::close(std::exchange(m_fd, -1)); }

private:
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    int m_fd;
};

} // namespace quorel
