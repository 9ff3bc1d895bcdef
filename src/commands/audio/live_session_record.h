#pragma once

// The live session's record in "recording-session.json" (key "recordingState"), which the main
// window writes while a session runs and reads at its next start to offer the session again. The
// native side touches one field of it, before a deliberate quit: "isPaused", so that the next
// start brings the session back paused instead of capturing again on its own.
//
// Main thread (it shares the store registry's instance with the page's store facility).

#include <shell/app_handle.h>
#include <sys/base/result.h>

#include <string>

namespace quorel_lib::commands::audio::logic {

inline constexpr char const* LIVE_SESSION_FILE = "recording-session.json";
inline constexpr char const* LIVE_SESSION_KEY = "recordingState";

// Sets "isPaused" to true in the stored record of `session_id` (its "sessionId" must name it) and
// saves the file atomically; every other byte of the record keeps its place. False when there is
// no such record (nothing is written then); an error when the file cannot be written.
quorel::Result<bool> mark_live_session_paused(shell::AppHandle&, std::string const& session_id);

// Before a deliberate quit (main thread): a session in progress stops capturing (pause_for_quit)
// and its stored record is marked paused. Failures are logged; the quit goes on.
void pause_live_session_for_quit(shell::AppHandle&);

} // namespace quorel_lib::commands::audio::logic
