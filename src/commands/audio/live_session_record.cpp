#include <src/commands/audio/live_session_record.h>

#include <src/commands/audio/recording_session.h>
#include <src/commands/audio/recordings_log.h>

#include <shell/store/store.h>

namespace quorel_lib::commands::audio::logic {

quorel::Result<bool> mark_live_session_paused(shell::AppHandle& app, std::string const& session_id)
{
    // The page's open instance when it has one, so its view and the file stay the same.
    QUOREL_TRY(auto folder, app.app_data_dir());
    auto store = shell::store::registry().find(folder, LIVE_SESSION_FILE);
    bool const opened_here = !store;
    if (!store) {
        QUOREL_TRY(auto opened, shell::store::open(app, LIVE_SESSION_FILE));
        store = std::move(opened);
    }
    auto release = [&] {
        if (opened_here)
            shell::store::registry().release(store);
    };
    auto record = store->get(LIVE_SESSION_KEY);
    if (!record || !record->is_object() || !record->contains("sessionId") || (*record)["sessionId"] != session_id) {
        release();
        return false;
    }
    (*record)["isPaused"] = true; // in place when present: the record's layout is kept
    store->set(LIVE_SESSION_KEY, std::move(*record));
    auto saved = store->save();
    release();
    if (!saved)
        return saved.release_error();
    RECORDINGS_LOG.info("Stored the live session {} as paused", session_id);
    return true;
}

void pause_live_session_for_quit(shell::AppHandle& app)
{
    auto id = pause_for_quit(app);
    if (!id)
        return;
    auto marked = mark_live_session_paused(app, *id);
    if (!marked)
        RECORDINGS_LOG.error("Failed to store the live session {} as paused: {}", *id, marked.error().message);
    else if (!*marked)
        RECORDINGS_LOG.warn("No stored live session {} to mark as paused", *id);
}

} // namespace quorel_lib::commands::audio::logic
