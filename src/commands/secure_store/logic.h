#pragma once

// The secure store: the front end's sign-in values, one credential-store item per key (service
// "com.quorel.quorel", account = the key). Beside it an older fallback file,
// "secure_fallback.json" in "$XDG_CONFIG_HOME/com.quorel.quorel" (or "~/.config/..."), is read
// once per process: a key it holds wins over the credential store, and a key is taken out of it
// when set or deleted. The file only ever shrinks: no value is ever added to it.
//
// Keys and values are opaque texts; no log line carries a value. Main thread (synchronous
// commands); the fallback map is guarded by its own mutex and no credential-store call is made
// while it is held.

#include <sys/base/result.h>
#include <sys/keychain/keychain.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace quorel_lib::commands::secure_store::logic {

inline constexpr char const* SERVICE = "com.quorel.quorel";
inline constexpr char const* FALLBACK_FILE = "secure_fallback.json";

using FallbackMap = std::map<std::string, std::string>;

// The value, or nullopt when the key is stored nowhere (or its item cannot be read).
quorel::Result<std::optional<std::string>> secure_store_get(std::string key);
// Stores the value in the credential store, then takes the key out of the fallback file.
quorel::Result<void> secure_store_set(std::string key, std::string value);
// Removes the item (a missing one is no error) and the key from the fallback file, which is
// rewritten even when it did not hold the key.
quorel::Result<void> secure_store_delete(std::string key);

// The fallback file's path, or nullopt when there is no home folder.
std::optional<std::filesystem::path> get_fallback_storage_path();
// The map in the fallback file; empty when the file is missing, unreadable or not an object of texts.
FallbackMap load_fallback_storage();
// Rewrites the fallback file atomically (0600, folders created 0700); failures are logged.
void save_fallback_storage(FallbackMap const&);

// Tests: use `store` (borrowed, nullptr restores the Secret Service) and `fallback_path` (nullopt
// restores the default), and forget the fallback map so that the next call loads it again.
void reset_for_testing(sys::keychain::CredentialStore* store, std::optional<std::filesystem::path> fallback_path);

} // namespace quorel_lib::commands::secure_store::logic
