#include <shell/bridge_protocol.h>
#include <sys/base/json_depth.h>

#include <fmt/format.h>
#include <glib.h>

#include <algorithm>

namespace shell {

namespace {

bool starts_with_ci(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size()
        && std::equal(prefix.begin(), prefix.end(), text.begin(),
            [](char a, char b) { return (a | 0x20) == (b | 0x20); });
}

quorel::Result<Bytes> decode_base64(std::string const& text)
{
    constexpr std::string_view ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";
    if (text.size() % 4 != 0 || text.find_first_not_of(ALPHABET) != std::string::npos)
        return quorel::make_error("invalid message: bytes are not base64");
    gsize length = 0;
    guchar* data = g_base64_decode(text.c_str(), &length);
    Bytes bytes(data, data + length);
    g_free(data);
    return bytes;
}

} // namespace

quorel::Result<BridgeMessage> parse_bridge_message(std::string_view text)
{
    if (!quorel::json::text_within_depth(text))
        return quorel::make_error("invalid message: " + quorel::json::too_deep_error());
    auto json = nlohmann::ordered_json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return quorel::make_error("invalid message: not a JSON object");
    auto cmd = json.find("cmd");
    if (cmd == json.end() || !cmd->is_string() || cmd->get_ref<std::string const&>().empty())
        return quorel::make_error("invalid message: no command name");
    auto payload = json.find("payload");
    auto bytes = json.find("bytes");
    if (payload != json.end() && bytes != json.end())
        return quorel::make_error("invalid message: both payload and bytes");

    BridgeMessage message { cmd->get<std::string>(), nlohmann::ordered_json::object(), {} };
    if (auto key = json.find("key"); key != json.end() && key->is_string())
        message.key = key->get<std::string>();
    if (bytes != json.end()) {
        if (!bytes->is_string())
            return quorel::make_error("invalid message: bytes are not base64");
        QUOREL_TRY(auto decoded, decode_base64(bytes->get<std::string>()));
        message.payload = std::move(decoded);
    } else if (payload != json.end()) {
        message.payload = std::move(*payload);
    }
    return message;
}

std::optional<PluginCommand> split_plugin_command(std::string_view cmd)
{
    constexpr std::string_view PREFIX = "plugin:";
    if (!cmd.starts_with(PREFIX))
        return std::nullopt;
    cmd.remove_prefix(PREFIX.size());
    auto bar = cmd.find('|');
    if (bar == std::string_view::npos || bar == 0 || bar + 1 == cmd.size())
        return std::nullopt;
    return PluginCommand { std::string(cmd.substr(0, bar)), std::string(cmd.substr(bar + 1)) };
}

bool is_plugin_command(std::string_view cmd) { return cmd.starts_with("plugin:"); }

std::string reply_text(bool ok, nlohmann::json const& value)
{
    // Written around the value's own text: the value is not copied into a wrapping object.
    std::string text = ok ? "{\"ok\":" : "{\"err\":";
    text += value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    text += '}';
    return text;
}

std::string reply_text(JsonText value)
{
    constexpr std::string_view PREFIX = "{\"ok\":";
    std::string text;
    text.reserve(PREFIX.size() + value.text.size() + 1);
    text += PREFIX;
    text += value.text;
    text += '}';
    return text;
}

std::string large_reply_text(std::string_view token) { return nlohmann::json { { "reply", token } }.dump(); }

namespace {

// Byte arrays of at least this many values travel as base64 (about a third of their JSON text).
constexpr std::size_t COMPACT_BYTES_FROM = 64;

bool is_byte_array(nlohmann::json const& value)
{
    if (!value.is_array() || value.size() < COMPACT_BYTES_FROM)
        return false;
    for (auto const& item : value) {
        if (item.is_number_unsigned() ? item.get<std::uint64_t>() > 255
                : item.is_number_integer() ? item.get<std::int64_t>() < 0 || item.get<std::int64_t>() > 255
                : true)
            return false;
    }
    return true;
}

std::string base64_of(std::span<std::uint8_t const> bytes)
{
    std::string text;
    // What g_base64_encode_step and _close may write without line breaks, at most.
    text.resize((bytes.size() / 3 + 1) * 4 + 4);
    gint state = 0;
    gint save = 0;
    auto written = g_base64_encode_step(bytes.data(), bytes.size(), FALSE, text.data(), &state, &save);
    written += g_base64_encode_close(FALSE, text.data() + written, &state, &save);
    text.resize(written);
    return text;
}

quorel::Result<void> check_event_name(std::string_view event)
{
    if (!g_utf8_validate(event.data(), static_cast<gssize>(event.size()), nullptr))
        return quorel::make_error("cannot send an event whose name is not UTF-8");
    return {};
}

} // namespace

quorel::Result<EventCall> bytes_event_call(std::string_view event, std::span<std::uint8_t const> bytes)
{
    QUOREL_TRY_VOID(check_event_name(event));
    return EventCall { std::string(event), base64_of(bytes), true };
}

quorel::Result<EventCall> event_call(std::string_view event, nlohmann::json const& payload)
{
    QUOREL_TRY_VOID(check_event_name(event));
    try {
        if (is_byte_array(payload)) {
            std::vector<std::uint8_t> raw;
            raw.reserve(payload.size());
            for (auto const& item : payload)
                raw.push_back(static_cast<std::uint8_t>(item.get<std::uint64_t>()));
            return EventCall { std::string(event), base64_of(raw), true };
        }
        return EventCall { std::string(event), payload.dump(), false };
    } catch (nlohmann::json::exception const& e) {
        return quorel::make_error(std::string("cannot serialise the payload of ") + std::string(event) + ": " + e.what());
    }
}

std::string event_batch_text(std::span<EventCall const* const> calls)
{
    std::size_t size = 2;
    for (auto const* call : calls)
        size += call->event.size() + call->payload.size() + 12;
    std::string text;
    text.reserve(size);
    text += '[';
    for (auto const* call : calls) {
        if (text.size() > 1)
            text += ',';
        text += call->bytes ? "[1," : "[0,";
        // The name was checked to be UTF-8 when the call was made.
        text += nlohmann::json(call->event).dump();
        text += ',';
        // A byte payload is base64 (no character that needs escaping); any other is JSON text.
        if (call->bytes)
            text += '"';
        text += call->payload;
        if (call->bytes)
            text += '"';
        text += ']';
    }
    text += ']';
    return text;
}

quorel::Result<std::vector<BridgeMessage>> batched_calls(Payload const& payload)
{
    auto const* object = std::get_if<nlohmann::ordered_json>(&payload);
    if (!object || !object->is_object() || !object->contains("calls") || !object->at("calls").is_array())
        return quorel::make_error("invalid message: a batch without a list of calls");
    auto const& calls = object->at("calls");
    std::vector<BridgeMessage> out;
    out.reserve(calls.size());
    for (auto const& call : calls) {
        if (!call.is_object() || !call.contains("cmd") || !call.at("cmd").is_string() || call.at("cmd").get_ref<std::string const&>().empty())
            return quorel::make_error("invalid message: a batched call without a command name");
        auto args = call.find("payload");
        out.push_back(BridgeMessage { call.at("cmd").get<std::string>(), args == call.end() ? nlohmann::ordered_json::object() : *args, {} });
    }
    return out;
}

quorel::Result<std::string> channel_script(std::uint64_t id, nlohmann::json const& message)
{
    try {
        return "window.__QUOREL__&&__QUOREL__.channelMessage(" + std::to_string(id) + "," + message.dump() + ")";
    } catch (nlohmann::json::exception const& e) {
        return quorel::make_error(std::string("cannot serialise a channel message: ") + e.what());
    }
}

std::optional<std::vector<std::string>> listened_events(Payload const& payload)
{
    auto const* object = std::get_if<nlohmann::ordered_json>(&payload);
    if (!object || !object->is_object())
        return std::nullopt;
    auto events = object->find("events");
    if (events == object->end() || !events->is_array())
        return std::nullopt;
    std::vector<std::string> names;
    for (auto const& name : *events) {
        if (!name.is_string())
            return std::nullopt;
        names.push_back(name.get<std::string>());
    }
    return names;
}


namespace {

std::string fill_in(std::string_view source, std::string_view placeholder, std::string_view value)
{
    auto quoted = nlohmann::json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string out;
    out.reserve(source.size() + quoted.size());
    std::size_t from = 0;
    for (auto at = source.find(placeholder); at != std::string_view::npos; at = source.find(placeholder, from)) {
        out.append(source.substr(from, at - from));
        out.append(quoted);
        from = at + placeholder.size();
    }
    out.append(source.substr(from));
    return out;
}

} // namespace

std::string bridge_script_for(std::string_view source, std::string_view label, std::string_view key)
{
    return fill_in(fill_in(source, "__QUOREL_LABEL__", label), "__QUOREL_KEY__", key);
}

std::string new_bridge_key()
{
    std::string key;
    for (int i = 0; i < 4; ++i)
        key += fmt::format("{:08x}", g_random_int());
    return key;
}

bool bridge_key_matches(std::string_view sent, std::string_view expected)
{
    if (expected.empty() || sent.size() != expected.size())
        return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < sent.size(); ++i)
        difference |= static_cast<unsigned char>(sent[i] ^ expected[i]);
    return difference == 0;
}

bool is_app_origin(std::string_view uri)
{
    // Exactly our scheme and host, nothing after the host but the path: "app://localhost.x/",
    // "app://localhost:1/" and "app://user@localhost/" are other origins.
    return uri == APP_ORIGIN || (uri.starts_with(APP_ORIGIN) && uri[APP_ORIGIN.size()] == '/');
}

NavigationVerdict classify_navigation(std::string_view uri, UserGesture gesture)
{
    if (is_app_origin(uri) || uri == "about:blank" || uri == "about:srcdoc")
        return NavigationVerdict::Allow;
    for (std::string_view scheme : { "http:", "https:", "mailto:", "tel:" })
        if (starts_with_ci(uri, scheme))
            return gesture == UserGesture::Yes ? NavigationVerdict::OpenExternally : NavigationVerdict::Refuse;
    return NavigationVerdict::Refuse;
}

} // namespace shell
