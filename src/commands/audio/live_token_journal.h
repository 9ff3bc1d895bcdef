#pragma once

// The live session's transcript journal, beside "recording-session.json": the main window
// appends each few final tokens as one line while a session runs, and reads them back when it
// brings an interrupted session back. Appending costs what the line holds, however long the
// meeting; the session record itself is rewritten only when the session's state changes.
//
// One line per append, `{"sessionId":…,"durationMs":…,"entries":[…]}` and a line feed, written
// with one write() on a file opened for appending, so a kill leaves whole lines. A line cut
// short by a power loss is skipped when read, and the next append starts on a new line. Lines
// of other sessions are skipped when read; a new session clears the file first.
//
// Called on the store lane (one caller at a time, in the page's order).

#include <shell/app_handle.h>
#include <shell/invocation.h>
#include <sys/base/result.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <string>

namespace quorel_lib::commands::audio::logic {

inline constexpr char const* LIVE_TOKENS_FILE = "recording-session-tokens.jsonl";

quorel::Result<void> append_live_tokens(std::filesystem::path const& file, std::string const& session_id, nlohmann::ordered_json const& entries, std::uint64_t duration_ms);

// {"entries":[…],"durationMs":N} of that session's lines in order, or "null" when it has none.
quorel::Result<shell::JsonText> read_live_tokens(std::filesystem::path const& file, std::string const& session_id);

// Removes the file; no file is not an error.
quorel::Result<void> clear_live_tokens(std::filesystem::path const& file);

} // namespace quorel_lib::commands::audio::logic

namespace quorel_lib::commands::audio::commands {

quorel::Result<void> append_live_tokens(shell::AppHandle&, std::string session_id, nlohmann::ordered_json entries, std::uint64_t duration_ms);
quorel::Result<shell::JsonText> read_live_tokens(shell::AppHandle&, std::string session_id);
quorel::Result<void> clear_live_tokens(shell::AppHandle&);

} // namespace quorel_lib::commands::audio::commands
