#pragma once

// The one error model of the native code: a function that can fail returns Result<T>, holding
// either a T or an Error. Errors carry the exact text the front end receives.

#include <string>
#include <utility>
#include <variant>

namespace quorel {

struct Error {
    // Free-form classification for callers that branch on it; most only read the message.
    std::string code;
    std::string message;

    static Error from(std::string message) { return Error{{}, std::move(message)}; }
};

template<typename T>
class [[nodiscard]] Result {
public:
    Result(T value)
        : m_value(std::in_place_index<0>, std::move(value))
    {
    }
    Result(Error error)
        : m_value(std::in_place_index<1>, std::move(error))
    {
    }

    bool ok() const { return m_value.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(m_value); }
    T const& value() const& { return std::get<0>(m_value); }
    T&& value() && { return std::get<0>(std::move(m_value)); }
    T release_value() { return std::get<0>(std::move(m_value)); }

    Error const& error() const { return std::get<1>(m_value); }
    Error release_error() { return std::get<1>(std::move(m_value)); }

    T* operator->() { return &value(); }
    T const* operator->() const { return &value(); }
    T& operator*() { return value(); }

private:
    std::variant<T, Error> m_value;
};

template<>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error)
        : m_error(std::move(error))
        , m_failed(true)
    {
    }

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    void value() const { }
    void release_value() const { }
    Error const& error() const { return m_error; }
    Error release_error() { return std::move(m_error); }

private:
    Error m_error;
    bool m_failed { false };
};

inline Error make_error(std::string message) { return Error::from(std::move(message)); }

} // namespace quorel

// QUOREL_TRY(auto x, expr);  or  QUOREL_TRY_VOID(expr);  — return the error to our caller.
#define QUOREL_CONCAT_INNER(a, b) a##b
#define QUOREL_CONCAT(a, b) QUOREL_CONCAT_INNER(a, b)
#define QUOREL_TRY(decl, expr)                                                \
    auto QUOREL_CONCAT(_quorel_try_, __LINE__) = (expr);                      \
    if (!QUOREL_CONCAT(_quorel_try_, __LINE__).ok())                          \
        return QUOREL_CONCAT(_quorel_try_, __LINE__).release_error();         \
    decl = QUOREL_CONCAT(_quorel_try_, __LINE__).release_value()
#define QUOREL_TRY_VOID(expr)                                                 \
    do {                                                                      \
        auto _quorel_try_void = (expr);                                       \
        if (!_quorel_try_void.ok())                                           \
            return _quorel_try_void.release_error();                          \
    } while (0)

// A broken invariant: not for failed I/O. Logs, flushes and ends the process.
namespace quorel::detail {
[[noreturn]] void verify_failed(char const* expr, char const* file, int line, char const* message);
}
#define QUOREL_VERIFY(expr, message)                                          \
    do {                                                                      \
        if (!(expr)) [[unlikely]]                                             \
            ::quorel::detail::verify_failed(#expr, __FILE__, __LINE__, message); \
    } while (0)
