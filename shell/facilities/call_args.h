#pragma once

// Decoding a facility call's named arguments and answering it. Every decoding failure names the
// argument and the command, so the page learns what it sent wrong; nothing here throws.

#include <shell/invocation.h>
#include <sys/base/result.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell::facilities {

class CallArgs {
public:
    // The payload must be a JSON object (an absent payload arrives as {}).
    static quorel::Result<CallArgs> of(Invocation const&);

    bool has(std::string_view name) const;
    // Absent or null → nullopt; any other type than asked → an error.
    quorel::Result<std::string> text(std::string_view name) const;
    quorel::Result<std::optional<std::string>> optional_text(std::string_view name) const;
    quorel::Result<bool> boolean(std::string_view name) const;
    quorel::Result<std::optional<bool>> optional_boolean(std::string_view name) const;
    quorel::Result<std::int64_t> integer(std::string_view name) const;
    quorel::Result<std::uint64_t> unsigned_integer(std::string_view name) const;
    quorel::Result<std::optional<std::uint64_t>> optional_unsigned(std::string_view name) const;
    quorel::Result<std::vector<std::string>> texts(std::string_view name) const;
    // Any JSON value (null when absent).
    nlohmann::json value(std::string_view name) const;
    // A channel argument ({"__quorelChannel": id}) bound to the calling window.
    quorel::Result<Channel> channel(std::string_view name) const;

private:
    CallArgs(nlohmann::ordered_json const* args, std::string command, std::function<Channel(std::uint64_t)> make_channel)
        : m_args(args)
        , m_command(std::move(command))
        , m_make_channel(std::move(make_channel))
    {
    }
    quorel::Error invalid(std::string_view name, std::string_view expected) const;
    nlohmann::ordered_json const* find(std::string_view name) const;

    nlohmann::ordered_json const* m_args;
    std::string m_command;
    std::function<Channel(std::uint64_t)> m_make_channel;
};

// Resolves with the value or rejects with the error's text.
void answer(Responder&, quorel::Result<nlohmann::json>);
void answer(Responder&, quorel::Result<void>);

// "command CMD not supported", for a command a facility does not have.
void reject_unsupported(Invocation&);

} // namespace shell::facilities
