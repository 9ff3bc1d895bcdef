#pragma once

// One call from a webview: a program command (to the command handler) or a facility command
// ("plugin:NAME|CMD", to that facility). Each call is answered exactly once through its Responder.

#include <sys/base/result.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

namespace shell {

class AppHandle;

// The call's argument payload: the JSON object of named arguments, or raw bytes when the
// front end sent a binary body.
using Bytes = std::vector<std::uint8_t>;
// ordered_json keeps the keys in the order the front end sent them (form fields are sent in order).
using Payload = std::variant<nlohmann::ordered_json, Bytes>;

// An answer already serialised as JSON text (a large answer built straight from its source,
// without an intermediate JSON value). The text must be one valid JSON value.
struct JsonText {
    std::string text;
};

// Answers a call once. Thread-safe: may be moved to a worker and answered from there (the
// reply itself is posted to the main thread). A Responder dropped unanswered rejects its call
// with "call was dropped without an answer", so a call never hangs.
class Responder {
public:
    using Answer = std::function<void(bool ok, nlohmann::json value)>;
    // Takes a successful answer given as JSON text as it is; without it such an answer is parsed
    // and given to `answer`.
    using TextAnswer = std::function<void(JsonText value)>;

    explicit Responder(Answer answer, TextAnswer text_answer = {});
    Responder(Responder&&) noexcept = default;
    // Assigning over an unanswered Responder rejects the call it held.
    Responder& operator=(Responder&&) noexcept = default;
    ~Responder();

    // True once resolve or reject ran (on any Responder of this call).
    bool answered() const;

    void resolve(nlohmann::json value);
    void resolve_text(JsonText value);
    // Rejects with the value as it stands; an error text is a plain JSON string.
    void reject(nlohmann::json value);
    void reject(quorel::Error const& error) { reject(nlohmann::json(error.message)); }

private:
    struct State;
    std::shared_ptr<State> m_state;
};

// A per-call message channel the front end created; messages reach that caller's window only.
// Thread-safe: send posts to the main thread. Sending after the window went away is a no-op.
class Channel {
public:
    using Send = std::function<void(nlohmann::json const&)>;

    Channel(std::uint64_t id, Send send)
        : m_id(id)
        , m_send(std::move(send))
    {
    }
    std::uint64_t id() const { return m_id; }
    void send(nlohmann::json const& message) const
    {
        if (m_send)
            m_send(message);
    }

private:
    std::uint64_t m_id;
    Send m_send;
};

// The JSON form of a channel argument: {"__quorelChannel": <id>}.
inline constexpr char const* CHANNEL_KEY = "__quorelChannel";

struct Invocation {
    std::string command;
    Payload payload;
    // The label of the calling window.
    std::string window_label;
    // Lives as long as the process.
    AppHandle* app { nullptr };
    Responder responder;
    // Binds a channel id of the payload to the calling window.
    std::function<Channel(std::uint64_t id)> make_channel;
};

} // namespace shell
