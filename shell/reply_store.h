#pragma once

// Large command answers reach the page through the app scheme instead of a JavaScript value.
// WebKit turns a script-message reply into a JavaScript string in this process and serialises it
// again for the web process, all on the main thread (about 80 ms for a 3 MB answer, during which
// no window answers). A scheme response is read and sent in small chunks between other events.
// So a large answer is kept here under a one-use token, the reply carries only the token, and the
// bridge script fetches the text at REPLY_PATH + token from the same webview. Main thread only.
//
// What is kept is bounded: answers nobody fetches (a page that went away, or one that asks
// faster than it reads) must not grow the process without end. Beyond MAX_BYTES_PER_OWNER for
// one webview, or MAX_BYTES for all, the oldest answers are dropped first; the answer just put
// is always kept, however large, so a single large answer still reaches its page. A webview's
// answers are dropped when it loads another document or goes away.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

inline constexpr std::string_view REPLY_PATH = "/__reply/";
inline constexpr std::size_t LARGE_REPLY_BYTES = 64 * 1024;

class ReplyStore {
public:
    using Clock = std::chrono::steady_clock;
    // An answer not fetched within this time (its page went away) is dropped.
    static constexpr std::chrono::seconds LIFETIME { 60 };
    // Bytes of answer text kept for one webview, and for all of them together. A page fetches
    // each answer as soon as its token arrives, so only a burst of large answers is ever waiting.
    static constexpr std::size_t MAX_BYTES_PER_OWNER = 64 * 1024 * 1024;
    static constexpr std::size_t MAX_BYTES = 128 * 1024 * 1024;

    ReplyStore(std::size_t max_bytes_per_owner = MAX_BYTES_PER_OWNER, std::size_t max_bytes = MAX_BYTES)
        : m_max_bytes_per_owner(max_bytes_per_owner)
        , m_max_bytes(max_bytes)
    {
    }

    // Keeps `text` for the webview `owner` (identity only, never dereferenced); returns its token.
    // May drop older answers to stay within the bounds.
    std::string put(void const* owner, std::string text, Clock::time_point now = Clock::now());

    // The text kept under `token` for `owner`, removed; nullopt for an unknown, expired, dropped
    // or already fetched token, or one another webview asks for.
    std::optional<std::string> take(void const* owner, std::string_view token, Clock::time_point now = Clock::now());

    // Drops every answer kept for `owner`: its page was replaced or the webview is gone.
    void drop_owner(void const* owner);

    std::size_t size() const { return m_entries.size(); }
    // Bytes of answer text kept, for all webviews.
    std::size_t bytes() const { return m_bytes; }

private:
    struct Entry {
        void const* owner;
        std::string text;
        Clock::time_point stored_at;
        std::uint64_t sequence;
    };
    using Entries = std::map<std::string, Entry, std::less<>>;

    void drop_expired(Clock::time_point now);
    void erase(Entries::iterator);
    std::size_t owner_bytes(void const* owner) const;
    // Drops the oldest answers (of `owner`, or of anyone when null) other than `keep` while
    // `over()` holds.
    template <typename Over> void drop_oldest(void const* owner, std::string_view keep, Over over);

    std::size_t m_max_bytes_per_owner;
    std::size_t m_max_bytes;
    Entries m_entries;
    std::size_t m_bytes { 0 };
    std::uint64_t m_next_sequence { 0 };
};

// The program's one store, shared by the reply path and the app scheme.
ReplyStore& reply_store();

} // namespace shell
