#include <src/commands/shortcut/logic/registration.h>

#include <src/commands/shortcut/logic/dictation_stream.h>
#include <src/commands/shortcut/logic/state.h>

#include <sys/base/log.h>

#include <shared_mutex>

namespace quorel_lib::commands::shortcut::logic {

namespace {

constexpr quorel::log::Logger LOG { "quorel_lib::commands::shortcut::logic" };

bool is_sided_name(ModifierInfo const& info, std::string_view lowered)
{
    for (auto const& [sided, code] : info.sided)
        if (sided == lowered)
            return true;
    return false;
}

} // namespace

Shortcut get_shortcut()
{
    std::shared_lock lock(CURRENT_SHORTCUT.mutex);
    return CURRENT_SHORTCUT.value;
}

void register_shortcut(Shortcut const& shortcut)
{
    {
        std::lock_guard manager_lock(GLOBAL_SHORTCUT_MANAGER.mutex);
        std::lock_guard registered_lock(REGISTERED_SHORTCUT.mutex);
        if (GLOBAL_SHORTCUT_MANAGER.value && REGISTERED_SHORTCUT.value) {
            if (auto removed = GLOBAL_SHORTCUT_MANAGER.value->unregister_hot_key(*REGISTERED_SHORTCUT.value); !removed)
                LOG.warn("Failed to unregister shortcut: {}", quorel::log::debug_string(removed.error().message));
        }
        REGISTERED_SHORTCUT.value.reset();
    }

    if (is_listener_path(shortcut)) {
        LOG.info("Shortcut {} is handled by the raw keyboard listener (fn or modifier-only shortcut)", debug_form(shortcut));
        return;
    }

    std::lock_guard manager_lock(GLOBAL_SHORTCUT_MANAGER.mutex);
    auto& manager = GLOBAL_SHORTCUT_MANAGER.value;
    if (!manager) {
        LOG.error("Global shortcut manager is not initialized");
        return;
    }

    sys::input::Modifiers modifiers;
    for (auto const& name : shortcut.modifiers) {
        auto const* info = find_modifier(name);
        if (!info || !info->hotkey_modifier)
            continue; // unknown names and fn are left out
        modifiers.add(*info->hotkey_modifier);
        if (is_sided_name(*info, lower(name)))
            LOG.warn("Global shortcuts do not distinguish left from right; {} is treated as unsided", name);
    }
    auto code = sys::input::parse_code(key_code_name(shortcut.key));
    if (!code) {
        LOG.error("Invalid key for global shortcut: {}", shortcut.key);
        return;
    }

    sys::input::HotKey hot_key { modifiers, *code };
    LOG.info("Registering global shortcut: {}", hot_key.debug());
    if (auto registered = manager->register_hot_key(hot_key); registered) {
        std::lock_guard registered_lock(REGISTERED_SHORTCUT.mutex);
        REGISTERED_SHORTCUT.value = hot_key;
        LOG.info("Global shortcut registered successfully");
    } else {
        LOG.error("Failed to register global shortcut: {}", quorel::log::debug_string(registered.error().message));
    }
}

void update_shortcut(shell::AppHandle& app, std::vector<std::string> modifiers, std::string key)
{
    Shortcut shortcut { std::move(modifiers), std::move(key) };
    LOG.info("Updating shortcut to: {}", debug_form(shortcut));
    LOG.info("Resetting shortcut state");
    if (IS_RECORDING.exchange(false)) {
        LOG.info("Stopping active recording during shortcut change");
        halt_dictation_stream();
        if (auto sent = app.emit("recording_stopped", nullptr); !sent)
            LOG.error("Failed to emit recording_stopped during reset: {}", quorel::log::debug_string(sent.error().message));
    }
    KEY_PRESSED.exchange(false);
    {
        std::lock_guard lock(PRESSED_MODIFIERS->mutex);
        PRESSED_MODIFIERS->value.clear();
    }
    {
        std::unique_lock lock(CURRENT_SHORTCUT.mutex);
        CURRENT_SHORTCUT.value = shortcut;
    }
    register_shortcut(shortcut);
    if (auto sent = app.emit("shortcut_updated", nullptr); !sent)
        LOG.error("[update_shortcut]: Failed to emit shortcut_updated: {}", quorel::log::debug_string(sent.error().message));
}

} // namespace quorel_lib::commands::shortcut::logic
