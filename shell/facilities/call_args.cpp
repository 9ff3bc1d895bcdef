#include <shell/facilities/call_args.h>

#include <fmt/format.h>

namespace shell::facilities {

quorel::Result<CallArgs> CallArgs::of(Invocation const& call)
{
    auto const* args = std::get_if<nlohmann::ordered_json>(&call.payload);
    if (!args || !args->is_object())
        return quorel::make_error(fmt::format("invalid args for command {}: expected an object", call.command));
    return CallArgs(args, call.command, call.make_channel);
}

quorel::Error CallArgs::invalid(std::string_view name, std::string_view expected) const
{
    return quorel::make_error(fmt::format("invalid args `{}` for command `{}`: expected {}", name, m_command, expected));
}

nlohmann::ordered_json const* CallArgs::find(std::string_view name) const
{
    auto it = m_args->find(name);
    if (it == m_args->end() || it->is_null())
        return nullptr;
    return &*it;
}

bool CallArgs::has(std::string_view name) const { return find(name) != nullptr; }

quorel::Result<std::string> CallArgs::text(std::string_view name) const
{
    auto const* v = find(name);
    if (!v || !v->is_string())
        return invalid(name, "a text");
    return v->get<std::string>();
}

quorel::Result<std::optional<std::string>> CallArgs::optional_text(std::string_view name) const
{
    auto const* v = find(name);
    if (!v)
        return std::optional<std::string> {};
    if (!v->is_string())
        return invalid(name, "a text or null");
    return std::optional<std::string> { v->get<std::string>() };
}

quorel::Result<bool> CallArgs::boolean(std::string_view name) const
{
    auto const* v = find(name);
    if (!v || !v->is_boolean())
        return invalid(name, "a boolean");
    return v->get<bool>();
}

quorel::Result<std::optional<bool>> CallArgs::optional_boolean(std::string_view name) const
{
    auto const* v = find(name);
    if (!v)
        return std::optional<bool> {};
    if (!v->is_boolean())
        return invalid(name, "a boolean or null");
    return std::optional<bool> { v->get<bool>() };
}

quorel::Result<std::int64_t> CallArgs::integer(std::string_view name) const
{
    auto const* v = find(name);
    if (!v || !v->is_number_integer())
        return invalid(name, "an integer");
    return v->get<std::int64_t>();
}

quorel::Result<std::uint64_t> CallArgs::unsigned_integer(std::string_view name) const
{
    auto const* v = find(name);
    if (!v || !v->is_number_integer() || v->get<std::int64_t>() < 0)
        return invalid(name, "an unsigned integer");
    return v->get<std::uint64_t>();
}

quorel::Result<std::optional<std::uint64_t>> CallArgs::optional_unsigned(std::string_view name) const
{
    auto const* v = find(name);
    if (!v)
        return std::optional<std::uint64_t> {};
    if (!v->is_number_integer() || v->get<std::int64_t>() < 0)
        return invalid(name, "an unsigned integer or null");
    return std::optional<std::uint64_t> { v->get<std::uint64_t>() };
}

quorel::Result<std::vector<std::string>> CallArgs::texts(std::string_view name) const
{
    auto const* v = find(name);
    if (!v || !v->is_array())
        return invalid(name, "a list of texts");
    std::vector<std::string> out;
    for (auto const& item : *v) {
        if (!item.is_string())
            return invalid(name, "a list of texts");
        out.push_back(item.get<std::string>());
    }
    return out;
}

nlohmann::json CallArgs::value(std::string_view name) const
{
    auto const* v = find(name);
    return v ? nlohmann::json(*v) : nlohmann::json();
}

quorel::Result<Channel> CallArgs::channel(std::string_view name) const
{
    auto const* v = find(name);
    if (!v || !v->is_object() || !v->contains(CHANNEL_KEY) || !(*v)[CHANNEL_KEY].is_number_integer() || (*v)[CHANNEL_KEY].get<std::int64_t>() < 0 || !m_make_channel)
        return invalid(name, "a channel");
    return m_make_channel((*v)[CHANNEL_KEY].get<std::uint64_t>());
}

void answer(Responder& responder, quorel::Result<nlohmann::json> result)
{
    if (result)
        responder.resolve(result.release_value());
    else
        responder.reject(result.error());
}

void answer(Responder& responder, quorel::Result<void> result)
{
    if (result)
        responder.resolve(nullptr);
    else
        responder.reject(result.error());
}

void reject_unsupported(Invocation& call) { call.responder.reject(fmt::format("command {} not supported", call.command)); }

} // namespace shell::facilities
