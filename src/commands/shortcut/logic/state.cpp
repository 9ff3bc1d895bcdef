#include <src/commands/shortcut/logic/state.h>

#include <src/commands/shortcut/logic/dictation_stream.h>
#include <src/commands/shortcut/logic/listeners.h>
#include <src/platform/linux/frontmost_app.h>
#include <src/platform/overlay_panel.h>

#include <chrono>
#include <string>
#include <unistd.h>

namespace quorel_lib::commands::shortcut::logic {

Platform default_platform()
{
    Platform p;
    p.create_hot_key_manager = sys::input::create_hot_key_manager;
    p.create_raw_listener = sys::input::create_raw_listener;
    p.active_window = platform::linux::active_window;
    p.now_ms = [] {
        auto since = std::chrono::system_clock::now().time_since_epoch();
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
        return ms < 0 ? std::uint64_t { 0 } : static_cast<std::uint64_t>(ms);
    };
    p.print_line = [](std::string_view line) {
        std::string out(line);
        out += '\n';
        (void)!::write(STDOUT_FILENO, out.data(), out.size());
    };
    p.move_overlay = [](shell::AppHandle& app, double x, double y) { platform::move_ns_panel(app, platform::OVERLAY_LABEL, x, y); };
    return p;
}

Platform& platform()
{
    static auto* p = new Platform(default_platform());
    return *p;
}

void reset_for_testing()
{
    stop_listeners_for_testing();
    {
        std::lock_guard lock(RECORDING_STATE.mutex);
        auto& state = RECORDING_STATE.value;
        state.is_active->store(false);
        if (state.outbox)
            state.outbox->close();
        state.outbox.reset();
        std::lock_guard stream_lock(state.input_stream->mutex);
        state.input_stream->value.reset();
    }
    {
        std::lock_guard lock(RECORDING_STATE.value.sample_buffer->mutex);
        RECORDING_STATE.value.sample_buffer->value.clear();
    }
    {
        std::lock_guard lock(RECORDING_STATE.value.resampler->mutex);
        RECORDING_STATE.value.resampler->value.reset();
    }
    {
        std::unique_lock lock(CURRENT_SHORTCUT.mutex);
        CURRENT_SHORTCUT.value = Shortcut { {}, "fn" };
    }
    {
        std::lock_guard manager_lock(GLOBAL_SHORTCUT_MANAGER.mutex);
        std::lock_guard registered_lock(REGISTERED_SHORTCUT.mutex);
        GLOBAL_SHORTCUT_MANAGER.value.reset();
        REGISTERED_SHORTCUT.value.reset();
    }
    {
        std::lock_guard lock(APP_HANDLE.mutex);
        APP_HANDLE.value = nullptr;
    }
    {
        std::lock_guard lock(PRESSED_MODIFIERS->mutex);
        PRESSED_MODIFIERS->value.clear();
    }
    {
        std::lock_guard lock(LAST_MOUSE_POSITION.mutex);
        LAST_MOUSE_POSITION.value = { 0.0, 0.0 };
    }
    OVERLAY_WINDOW_FOUND.store(false);
    IS_RECORDING.store(false);
    KEY_PRESSED.store(false);
    SHORTCUT_BLOCKED.store(false);
    RELEASE_TIME_MS.store(0);
    SENDING_SYNTHETIC_EVENT.store(false);
    platform() = default_platform();
}

} // namespace quorel_lib::commands::shortcut::logic
