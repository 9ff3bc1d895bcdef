#pragma once

// Large command answers reach the page through the app scheme instead of a JavaScript value.
// WebKit turns a script-message reply into a JavaScript string in this process and serialises it
// again for the web process, all on the main thread (about 80 ms for a 3 MB answer, during which
// no window answers). A scheme response is read and sent in small chunks between other events.
// So a large answer is kept here under a one-use token, the reply carries only the token, and the
// bridge script fetches the text at REPLY_PATH + token from the same webview. Main thread only.

#include <chrono>
#include <cstddef>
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

    // Keeps `text` for the webview `owner` (identity only, never dereferenced); returns its token.
    std::string put(void const* owner, std::string text, Clock::time_point now = Clock::now());

    // The text kept under `token` for `owner`, removed; nullopt for an unknown, expired or
    // already fetched token, or one another webview asks for.
    std::optional<std::string> take(void const* owner, std::string_view token, Clock::time_point now = Clock::now());

    std::size_t size() const { return m_entries.size(); }

private:
    struct Entry {
        void const* owner;
        std::string text;
        Clock::time_point stored_at;
    };
    void drop_expired(Clock::time_point now);

    std::map<std::string, Entry, std::less<>> m_entries;
};

// The program's one store, shared by the reply path and the app scheme.
ReplyStore& reply_store();

} // namespace shell
