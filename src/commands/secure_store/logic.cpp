#include <src/commands/secure_store/logic.h>
#include <sys/base/json_depth.h>

#include <shell/store/atomic_file.h>
#include <sys/base/log.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <pwd.h>
#include <sstream>
#include <unistd.h>

namespace quorel_lib::commands::secure_store::logic {

namespace {

constexpr quorel::log::Logger LOG { "quorel_lib::commands::secure_store::logic" };

// Process-wide, created on first use, never destroyed.
struct State {
    std::mutex fallback_mutex;
    // Absent until the first get, set or delete that needs it; then mirrors the file as this
    // process last read or wrote it.
    std::optional<FallbackMap> fallback_storage;

    std::mutex backend_mutex;
    sys::keychain::CredentialStore* test_store { nullptr };
    std::optional<std::filesystem::path> test_fallback_path;
};

State& state()
{
    static auto* s = new State;
    return *s;
}

sys::keychain::CredentialStore& credential_store()
{
    auto& s = state();
    std::lock_guard lock(s.backend_mutex);
    if (s.test_store)
        return *s.test_store;
    static auto* real = sys::keychain::make_secret_service_store().release();
    return *real;
}

// FALLBACK_STORAGE, loaded when absent. The caller holds fallback_mutex.
FallbackMap& fallback_storage(State& s)
{
    if (!s.fallback_storage)
        s.fallback_storage = load_fallback_storage();
    return *s.fallback_storage;
}

} // namespace

std::optional<std::filesystem::path> get_fallback_storage_path()
{
    auto& s = state();
    {
        std::lock_guard lock(s.backend_mutex);
        if (s.test_fallback_path)
            return s.test_fallback_path;
    }
    std::filesystem::path config;
    if (char const* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
        config = xdg;
    } else {
        std::filesystem::path home;
        if (char const* env = std::getenv("HOME"); env && *env) {
            home = env;
        } else if (auto* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir) {
            home = pw->pw_dir;
        } else {
            return std::nullopt;
        }
        config = home / ".config";
    }
    return config / SERVICE / FALLBACK_FILE;
}

FallbackMap load_fallback_storage()
{
    auto path = get_fallback_storage_path();
    if (!path)
        return {};
    std::ifstream in(*path, std::ios::binary);
    if (!in)
        return {};
    std::stringstream text;
    text << in.rdbuf();
    if (in.bad())
        return {};
    auto parsed = quorel::json::parse_or_discarded<nlohmann::json>(text.str());
    if (!parsed.is_object())
        return {};
    FallbackMap map;
    for (auto& [key, value] : parsed.items()) {
        if (!value.is_string())
            return {};
        map.emplace(key, value.get<std::string>());
    }
    LOG.debug("Fallback store: loaded from {}", quorel::log::debug_path(*path));
    return map;
}

void save_fallback_storage(FallbackMap const& map)
{
    auto path = get_fallback_storage_path();
    if (!path)
        return;
    auto text = nlohmann::json(map).dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    if (auto written = shell::store::write_file_atomically(*path, text, shell::store::FileAccess::OwnerOnly); !written) {
        LOG.warn("Fallback store: failed to save: {}", written.error().message);
        return;
    }
    LOG.debug("Fallback store: saved to {}", quorel::log::debug_path(*path));
}

quorel::Result<std::optional<std::string>> secure_store_get(std::string key)
{
    auto& s = state();
    {
        std::lock_guard lock(s.fallback_mutex);
        auto& map = fallback_storage(s);
        if (auto it = map.find(key); it != map.end())
            return std::optional<std::string>(it->second);
    }
    auto& store = credential_store();
    QUOREL_TRY_VOID(store.check_address(SERVICE, key));
    auto value = store.read(SERVICE, key);
    if (!value || !*value) {
        LOG.debug("Secure store: key '{}' not found", key);
        return std::optional<std::string> {};
    }
    return value.release_value();
}

quorel::Result<void> secure_store_set(std::string key, std::string value)
{
    auto& store = credential_store();
    QUOREL_TRY_VOID(store.check_address(SERVICE, key));
    auto& s = state();
    bool in_fallback = false;
    {
        std::lock_guard lock(s.fallback_mutex);
        in_fallback = fallback_storage(s).contains(key);
    }
    // Every start stores the user and organization ids again, mostly unchanged: a write makes the
    // keyring rewrite its file (some 20 ms on the keychain lane, which the first screen's reads
    // wait behind), a read costs a tenth of that. A value still in the fallback file is written, so
    // that it moves to the keychain.
    if (!in_fallback) {
        if (auto current = store.read(SERVICE, key); current && *current && **current == value) {
            LOG.debug("Secure store: key '{}' unchanged", key);
            return {};
        }
    }
    if (auto written = store.write(SERVICE, key, value); !written) {
        LOG.debug("Secure store: failed to store key '{}' in the keychain: {}", key, written.error().message);
        return written.release_error();
    }
    LOG.debug("Secure store: stored key '{}' (keychain)", key);

    std::lock_guard lock(s.fallback_mutex);
    auto& map = fallback_storage(s);
    if (map.erase(key))
        save_fallback_storage(map);
    return {};
}

quorel::Result<void> secure_store_delete(std::string key)
{
    auto& store = credential_store();
    QUOREL_TRY_VOID(store.check_address(SERVICE, key));
    auto removed = store.remove(SERVICE, key);
    if (!removed)
        LOG.warn("Keychain delete failed for '{}': {}", key, removed.error().message);
    else if (*removed == sys::keychain::Removal::Removed)
        LOG.debug("Secure store: deleted key '{}' (keychain)", key);
    else
        LOG.debug("Secure store: key '{}' not found in keychain", key);

    auto& s = state();
    std::lock_guard lock(s.fallback_mutex);
    auto& map = fallback_storage(s);
    map.erase(key);
    save_fallback_storage(map);
    LOG.debug("Fallback store: deleted key '{}'", key);
    return {};
}

void reset_for_testing(sys::keychain::CredentialStore* store, std::optional<std::filesystem::path> fallback_path)
{
    auto& s = state();
    {
        std::lock_guard lock(s.backend_mutex);
        s.test_store = store;
        s.test_fallback_path = std::move(fallback_path);
    }
    std::lock_guard lock(s.fallback_mutex);
    s.fallback_storage.reset();
}

} // namespace quorel_lib::commands::secure_store::logic
