#pragma once

// The wire format between the bridge script (shell/bridge/bridge.js) and native code, and the
// origin and navigation rules of the webviews. No GTK here.
//
//   page → native  JSON text {"cmd": name, "payload": value} or {"cmd": name, "bytes": base64}
//   native → page  reply JSON text {"ok": value} or {"err": value}
//                  events: calls of EVENT_CALL_BODY or BYTES_EVENT_CALL_BODY (see EventCall),
//                  or of BATCH_EVENT_CALL_BODY for several events at once
//                  channel messages: scripts __QUOREL__.channelMessage(id, message), JSON-encoded

#include <shell/invocation.h>
#include <sys/base/result.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace shell {

// The app's own origin; only pages of it may use the bridge.
inline constexpr std::string_view APP_SCHEME = "app";
inline constexpr std::string_view APP_ORIGIN = "app://localhost";

struct BridgeMessage {
    std::string cmd;
    Payload payload;
    // The window's bridge key the message came with ("" when it had none).
    std::string key;
};

// Fails with a short reason for anything but an object with a text "cmd" and at most one of
// "payload" (any JSON; absent means {}) and "bytes" (base64).
quorel::Result<BridgeMessage> parse_bridge_message(std::string_view text);

// "plugin:NAME|CMD" → {NAME, CMD}; nullopt for a program command or a malformed name.
struct PluginCommand {
    std::string plugin;
    std::string command;
};
std::optional<PluginCommand> split_plugin_command(std::string_view cmd);
bool is_plugin_command(std::string_view cmd);

// The reply text for the page. Text that is not valid UTF-8 is replaced, never fatal.
std::string reply_text(bool ok, nlohmann::json const& value);
// The reply text for an answer already serialised.
std::string reply_text(JsonText value);
// The reply that stands for a large answer kept under `token` (see reply_store.h): {"reply": token}.
std::string large_reply_text(std::string_view token);

// An event as the page receives it: WindowHost calls one of two function bodies that never change
// (so the page's engine compiles each once, and no script text per event is left behind as
// garbage), with the event name as argument "e" and the payload as argument "p": its JSON text,
// which the body parses, or for a byte payload the bytes in base64, which the bridge script turns
// back into the same array (listen) or into a Uint8Array (listenBytes).
struct EventCall {
    std::string event;
    std::string payload;
    bool bytes { false };
};
inline constexpr std::string_view EVENT_CALL_BODY = "window.__QUOREL__&&__QUOREL__.dispatch(e,JSON.parse(p))";
inline constexpr std::string_view BYTES_EVENT_CALL_BODY = "window.__QUOREL__&&__QUOREL__.dispatchBytes(e,p)";
// Several events for one window in one call: argument "p" is the JSON text of a list with one
// entry per event, in order: [0, name, payload] (the payload as is) or [1, name, base64] (a byte
// payload); the bridge script dispatches each as the two bodies above would.
inline constexpr std::string_view BATCH_EVENT_CALL_BODY = "window.__QUOREL__&&__QUOREL__.dispatchAll(JSON.parse(p))";
// The text of argument "p" of BATCH_EVENT_CALL_BODY for these events.
std::string event_batch_text(std::span<EventCall const* const> calls);

// Fails only when the name or the payload cannot be serialised (a text that is not UTF-8). A
// payload that is a long array of byte values (an audio chunk) goes as bytes.
quorel::Result<EventCall> event_call(std::string_view event, nlohmann::json const& payload);
// An event whose payload is these byte values. Fails for a name that is not UTF-8.
quorel::Result<EventCall> bytes_event_call(std::string_view event, std::span<std::uint8_t const> bytes);
// The script that delivers a channel message (several may go as one script, see script_batch.h).
quorel::Result<std::string> channel_script(std::uint64_t id, nlohmann::json const& message);

// The page's message naming the events it listens for: {"cmd": LISTENING_COMMAND, "payload":
// {"events": [names]}}. Never a program or facility command.
inline constexpr std::string_view LISTENING_COMMAND = "__listening";
// Calls a page sends together (see bridge.js): {"cmd": BATCH_COMMAND, "payload": {"calls":
// [{"cmd": name, "payload": value}, …]}}, each routed as if sent alone, in order; the answer is
// the list of their answers, in the same order, each {"ok": value} or {"err": value}.
inline constexpr std::string_view BATCH_COMMAND = "__batch";
// The calls of a batch's payload; fails when it is malformed.
quorel::Result<std::vector<BridgeMessage>> batched_calls(Payload const&);
// The page's message that its loaded page has painted: {"cmd": RENDERED_COMMAND}.
inline constexpr std::string_view RENDERED_COMMAND = "__rendered";
// The event names of such a payload; nullopt when it is malformed.
std::optional<std::vector<std::string>> listened_events(Payload const&);

// The bridge script for one window, with its label and the bridge key filled in as JSON strings.
// The script is only given to the top frame of each page; it sends the key with every message,
// so a message from any other frame (a sandboxed one included) lacks it and is refused.
std::string bridge_script_for(std::string_view source, std::string_view label, std::string_view key = {});

// A fresh random bridge key: 32 hexadecimal digits.
std::string new_bridge_key();

// True when `sent` is `expected` (compared in constant time; an empty expected key matches nothing).
bool bridge_key_matches(std::string_view sent, std::string_view expected);

// True for addresses on the app's own origin ("app://localhost/…").
bool is_app_origin(std::string_view uri);

// What a webview does with a navigation: load it (our own origin, or a blank frame), hand it to
// the system's opener (a user's click on an http, https, mailto or tel link), or refuse it.
enum class NavigationVerdict { Allow, OpenExternally, Refuse };
enum class UserGesture { No, Yes };
NavigationVerdict classify_navigation(std::string_view uri, UserGesture);

} // namespace shell
