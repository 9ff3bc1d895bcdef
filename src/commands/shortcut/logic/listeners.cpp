#include <src/commands/shortcut/logic/listeners.h>

#include <src/commands/shortcut/logic/dictation_stream.h>
#include <src/commands/shortcut/logic/registration.h>

#include <sys/base/log.h>

#include <fmt/format.h>
#include <shared_mutex>
#include <system_error>

namespace quorel_lib::commands::shortcut::logic {

namespace {

constexpr quorel::log::Logger LOG { "quorel_lib::commands::shortcut::logic" };

constexpr std::uint64_t BLOCK_MS = 2000;

// The raw listener while its thread runs, and whether a test asked it to stop.
struct RawListenerControl {
    sys::input::RawListener* listener { nullptr };
    bool stop_requested { false };
};
auto& RAW_LISTENER = *new Guarded<RawListenerControl> {};

// The press block: presses are ignored while blocked and less than 2000 ms have passed since
// the release. The difference is unsigned, so a clock set back before the release lifts the
// block.
bool press_blocked()
{
    if (SHORTCUT_BLOCKED.load() && platform().now_ms() - RELEASE_TIME_MS.load() < BLOCK_MS)
        return true;
    SHORTCUT_BLOCKED.exchange(false);
    return false;
}

void emit_ignoring_failure(shell::AppHandle& app, char const* event) { (void)app.emit(event, nullptr); }

// An accepted release: the dictation stops, then the front end hears of it, then the block.
void finish_release(shell::AppHandle& app, char const* line)
{
    platform().print_line(line);
    stop_recording(app);
    emit_ignoring_failure(app, "shortcut_released");
    RELEASE_TIME_MS.store(platform().now_ms());
    SHORTCUT_BLOCKED.exchange(true);
}

Shortcut current_shortcut()
{
    std::shared_lock lock(CURRENT_SHORTCUT.mutex);
    return CURRENT_SHORTCUT.value;
}

void hot_key_thread(std::shared_ptr<sys::input::HotKeyManager> manager)
{
    while (auto event = manager->receive())
        handle_hot_key_event(*event);
    LOG.error("Global shortcut receiver closed; global shortcuts stop working");
}

void raw_listener_thread(shell::AppHandle* app, std::shared_ptr<PressedModifiers> pressed)
{
    auto listener = platform().create_raw_listener();
    if (!listener) {
        LOG.error("Raw keyboard listener failed: {}", quorel::log::debug_string(listener.error().message));
        return;
    }
    {
        std::lock_guard lock(RAW_LISTENER.mutex);
        RAW_LISTENER.value.listener = listener.value().get();
        if (RAW_LISTENER.value.stop_requested)
            listener.value()->stop();
    }
    auto result = listener.value()->run([app, pressed](sys::input::RawEvent const& event) { handle_raw_event(*app, *pressed, event); });
    {
        std::lock_guard lock(RAW_LISTENER.mutex);
        RAW_LISTENER.value.listener = nullptr;
    }
    if (!result)
        LOG.error("Raw keyboard listener failed: {}", quorel::log::debug_string(result.error().message));
}

template<typename Body>
std::thread start_thread(Body body)
{
    try {
        return std::thread(std::move(body));
    } catch (std::system_error const&) {
        QUOREL_VERIFY(false, "Failed to start a shortcut listener thread");
    }
    return {};
}

} // namespace

quorel::Result<void> set_up_shortcut_listener(shell::AppHandle& app)
{
    {
        std::lock_guard lock(APP_HANDLE.mutex);
        APP_HANDLE.value = &app;
    }
    OVERLAY_WINDOW_FOUND.store(app.has_window("overlay"));

    std::shared_ptr<sys::input::HotKeyManager> manager;
    {
        std::lock_guard lock(GLOBAL_SHORTCUT_MANAGER.mutex);
        if (!GLOBAL_SHORTCUT_MANAGER.value) {
            auto created = platform().create_hot_key_manager();
            if (!created) {
                auto text = fmt::format("Failed to set up shortcut listener: {}", created.error().message);
                LOG.error("{}", text);
                return quorel::make_error(text);
            }
            GLOBAL_SHORTCUT_MANAGER.value = std::shared_ptr<sys::input::HotKeyManager>(created.release_value());
            LOG.info("Global shortcut manager initialized");
        }
        manager = GLOBAL_SHORTCUT_MANAGER.value;
    }
    {
        std::lock_guard lock(GLOBAL_SHORTCUT_THREAD.mutex);
        if (GLOBAL_SHORTCUT_THREAD.value) {
            LOG.info("Global shortcut listener thread already running");
        } else {
            GLOBAL_SHORTCUT_THREAD.value = start_thread([manager] { hot_key_thread(manager); });
            LOG.info("Global shortcut listener thread started");
        }
    }
    {
        std::lock_guard lock(KEY_LISTENER_HANDLE.mutex);
        if (KEY_LISTENER_HANDLE.value) {
            LOG.info("Raw keyboard listener already running");
        } else {
            KEY_LISTENER_HANDLE.value = start_thread([app = &app, pressed = PRESSED_MODIFIERS] { raw_listener_thread(app, pressed); });
            LOG.info("Raw keyboard listener started");
        }
    }
    register_shortcut(current_shortcut());
    return {};
}

void handle_global_shortcut_press(shell::AppHandle& app)
{
    if (SENDING_SYNTHETIC_EVENT.load())
        return;
    if (press_blocked())
        return;
    if (KEY_PRESSED.exchange(true))
        return; // a repeat while held
    platform().print_line("Global shortcut pressed");
    emit_ignoring_failure(app, "shortcut_pressed");
    start_recording(app);
}

void handle_global_shortcut_release(shell::AppHandle& app)
{
    if (SENDING_SYNTHETIC_EVENT.load())
        return;
    if (!KEY_PRESSED.exchange(false))
        return;
    finish_release(app, "Global shortcut released");
}

void handle_hot_key_event(sys::input::HotKeyEvent event)
{
    std::lock_guard app_lock(APP_HANDLE.mutex);
    if (!APP_HANDLE.value)
        return;
    std::lock_guard registered_lock(REGISTERED_SHORTCUT.mutex);
    if (!REGISTERED_SHORTCUT.value || REGISTERED_SHORTCUT.value->id() != event.id)
        return;
    if (event.state == sys::input::HotKeyState::Released)
        handle_global_shortcut_release(*APP_HANDLE.value);
    else
        handle_global_shortcut_press(*APP_HANDLE.value);
}

void handle_raw_event(shell::AppHandle& app, PressedModifiers& pressed, sys::input::RawEvent const& event)
{
    using sys::input::RawEventKind;
    if (event.kind == RawEventKind::PointerMove) {
        std::unique_lock lock(LAST_MOUSE_POSITION.mutex, std::try_to_lock);
        if (lock.owns_lock())
            LAST_MOUSE_POSITION.value = { event.x, event.y };
        return;
    }
    if (event.kind != RawEventKind::KeyDown && event.kind != RawEventKind::KeyUp)
        return; // buttons and the wheel
    auto shortcut = current_shortcut();
    if (!is_listener_path(shortcut))
        return; // the hot-key thread serves this shortcut
    bool const fn = is_fn_shortcut(shortcut);

    if (event.kind == RawEventKind::KeyDown) {
        if (SENDING_SYNTHETIC_EVENT.load())
            return;
        // Any key press 2000 ms after the release lifts the block, whether it is a shortcut key
        // or not.
        if (press_blocked())
            return;
        if (fn) {
            if (key_listener_key_matches(event.key, "fn") && !KEY_PRESSED.exchange(true)) {
                platform().print_line("Fn key pressed");
                emit_ignoring_failure(app, "shortcut_pressed");
                start_recording(app);
            }
            return;
        }
        auto name = normalize_modifier_name(event.key);
        if (!name)
            return;
        bool all_held;
        {
            std::lock_guard lock(pressed.mutex);
            pressed.value.insert(*name);
            if (KEY_PRESSED.load())
                return;
            all_held = are_all_shortcut_keys_pressed(shortcut, pressed.value);
        }
        if (all_held && !KEY_PRESSED.exchange(true)) {
            platform().print_line(fmt::format("Modifier shortcut activated: {}", debug_form(shortcut)));
            emit_ignoring_failure(app, "shortcut_pressed");
            start_recording(app);
        }
        return;
    }

    // A release: neither the synthetic-event flag nor the block applies.
    if (fn) {
        if (key_listener_key_matches(event.key, "fn") && KEY_PRESSED.exchange(false))
            finish_release(app, "Fn key released");
        return;
    }
    auto name = normalize_modifier_name(event.key);
    if (!name)
        return;
    {
        std::lock_guard lock(pressed.mutex);
        pressed.value.erase(*name);
        if (!KEY_PRESSED.load())
            return;
    }
    // The release of any modifier ends the dictation, also of one the shortcut does not name.
    if (KEY_PRESSED.exchange(false))
        finish_release(app, "Modifier shortcut deactivated");
}

bool are_all_shortcut_keys_pressed(Shortcut const& shortcut, std::set<std::string> const& pressed)
{
    std::vector<std::string> required;
    for (auto const& m : shortcut.modifiers)
        required.push_back(lower(m));
    if (!shortcut.key.empty() && is_modifier_key(shortcut.key))
        required.push_back(lower(shortcut.key));
    if (required.empty())
        return false;
    std::set<std::string> accepted;
    for (auto const& name : required) {
        auto variants = acceptable_variants(name);
        bool held = false;
        for (auto const& v : variants)
            held = held || pressed.contains(v);
        if (!held)
            return false;
        accepted.insert(variants.begin(), variants.end());
    }
    for (auto const& p : pressed)
        if (!accepted.contains(p))
            return false; // an extra modifier is held
    return true;
}

void stop_listeners_for_testing()
{
    {
        std::lock_guard lock(GLOBAL_SHORTCUT_MANAGER.mutex);
        if (GLOBAL_SHORTCUT_MANAGER.value)
            GLOBAL_SHORTCUT_MANAGER.value->close();
    }
    std::optional<std::thread> hot_key;
    {
        std::lock_guard lock(GLOBAL_SHORTCUT_THREAD.mutex);
        hot_key.swap(GLOBAL_SHORTCUT_THREAD.value);
    }
    if (hot_key && hot_key->joinable())
        hot_key->join();
    std::optional<std::thread> raw;
    {
        std::lock_guard lock(KEY_LISTENER_HANDLE.mutex);
        raw.swap(KEY_LISTENER_HANDLE.value);
    }
    {
        std::lock_guard lock(RAW_LISTENER.mutex);
        RAW_LISTENER.value.stop_requested = true;
        if (RAW_LISTENER.value.listener)
            RAW_LISTENER.value.listener->stop();
    }
    if (raw && raw->joinable())
        raw->join();
    std::lock_guard lock(RAW_LISTENER.mutex);
    RAW_LISTENER.value.stop_requested = false;
}

} // namespace quorel_lib::commands::shortcut::logic
