#pragma once

// The "store" facility: the front end's JSON key-value store files, on the same registry of open
// stores the native features use (shell/store), so both sides see one instance per file and
// every change, native or not, reaches the windows as "store://change".
//
//   load {path, autoSave: false | ms} → rid (the same rid for the same file while it is open)
//   get_store {path} → rid or null
//   get {rid, key} → [value, exists]; set {rid, key, value} → null; has → bool;
//   delete → bool (whether it existed); clear, reset → null; keys, values, entries, length;
//   reload → null; save → null (atomic: temporary file, flush, rename)
//   Event "store://change" {path, resourceId, key, value, exists} to all windows.
//
// The "resources" facility's close {rid} forgets a store (unsaved changes are dropped; the next
// load reads the file).
//
// `path` is a single file name inside the application data folder; anything else is refused with
// "invalid store path: PATH". A file that is not a JSON object opens as an empty store and its
// bytes are kept aside as "<name>.corrupt" before the first save replaces it.

#include <shell/plugin.h>

#include <memory>

namespace shell::facilities {

std::unique_ptr<Plugin> store_facility();
std::unique_ptr<Plugin> resources_facility();

inline constexpr char const* STORE_CHANGE_EVENT = "store://change";

} // namespace shell::facilities
