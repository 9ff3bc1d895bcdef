#pragma once

// JSON key-value store files: one JSON object per file, written pretty-printed with two-space
// indentation, members in insertion order. Shared by the front end's store facility and the
// native features (dictation history, text styles).
//
//   auto store = shell::store::open(app, "styles.json");   // the open instance, or loaded from disk
//   if (!store) return store.release_error();
//   (*store)->set("id", value);
//   auto saved = (*store)->save();                          // atomic: temp file, fsync, rename
//   shell::store::registry().release(*store);               // the next open reads the file again
//
// Opening never fails on the file's content: a missing, unreadable or malformed file (or one that
// holds something other than a JSON object) opens as an empty store, which the next save replaces;
// the bytes of a file that was there but unusable are first moved to "<name>.corrupt".
// Opening fails only when the file's location cannot be resolved or the file name is not a single
// path component ("a.json" is one; "", ".", "..", "a/b.json" and names with NUL are not).
//
// Releasing means the next open reflects the file as it is on disk then. A released instance that
// holds no unsaved change is kept aside and handed out again while its file is provably the one
// it loaded or saved (same device, inode, size and modification time; when that was within two
// seconds of the file's last change, the same bytes too), which spares parsing a large history
// after every operation; any other released instance is dropped and the file read again.
//
// Thread-safety: every member of Store and Registry may be called from any thread. Listeners run
// on the thread that made the change, after the store's lock is released, so a listener may call
// back into the store.

#include <shell/store/atomic_file.h>
#include <sys/base/result.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace shell {
class AppHandle;
}

namespace shell::store {

using Json = nlohmann::ordered_json;

class Store {
public:
    // Called once per changed key: the new value, or nullopt when the key went away.
    using Listener = std::function<void(std::string const& key, std::optional<Json> const& value)>;
    using ListenerId = std::uint64_t;

    // Reads `path` now (see the rule above). `access` decides the mode of the file when saved.
    static std::shared_ptr<Store> load(std::filesystem::path path, FileAccess access = FileAccess::Shared);
    ~Store();

    std::filesystem::path const& path() const { return m_path; }

    std::optional<Json> get(std::string_view key) const;
    bool has(std::string_view key) const;
    // Inserts at the end, or replaces in place.
    void set(std::string const& key, Json value);
    // True when the key was there; an absent key is no error.
    bool remove(std::string_view key);
    void clear();

    std::vector<std::string> keys() const;
    std::vector<Json> values() const;
    std::vector<std::pair<std::string, Json>> entries() const;
    std::size_t length() const;
    // Calls `visit` for each member in order, under the store's lock, without copying: for reading
    // a large store into another form. `visit` must not call back into this store.
    void for_each(std::function<void(std::string const& key, Json const& value)> const& visit) const;

    // Stands for the content: a new value at every change, and never the same in two stores of
    // one process, so a form made of a store can be kept for as long as its revision holds.
    std::uint64_t revision() const;

    // The exact bytes save writes: the object pretty-printed with two-space indentation, no final
    // line feed. Text that is not valid UTF-8 is written with replacement characters.
    std::string serialize() const;
    // Writes the whole store to its file atomically, creating missing folders. Saves of one store
    // are serialised, so the file ends with the content of the last save.
    quorel::Result<void> save();
    // Reads the file again by the opening rule; listeners hear of every key that changed.
    void reload();

    // Files that hold secrets: saved 0600 in folders created 0700. Never turned off again.
    void set_owner_only();

    // No unsaved change, and the file is still the one last loaded or saved.
    bool matches_disk();

    ListenerId on_change(Listener);
    void remove_listener(ListenerId);

private:
    struct Entries;
    Store(std::filesystem::path path, FileAccess access, std::unique_ptr<Entries> entries);
    // Records which file (and content) m_entries now reflects. Caller holds m_mutex or owns *this.
    void set_disk(std::optional<FileIdentity> identity, std::string_view bytes);
    void notify(std::vector<std::pair<std::string, std::optional<Json>>> const& changes) const;

    std::filesystem::path const m_path;
    mutable std::mutex m_mutex;
    mutable std::mutex m_save_mutex;
    FileAccess m_access;
    // Insertion-ordered members with a hash index: a history of 10,000 records loads, looks up
    // and inserts without the quadratic cost of a linear-lookup ordered object.
    std::unique_ptr<Entries> m_entries;
    // The file whose content m_entries reflects (nullopt: unknown), and whether m_entries has
    // changed since. m_version is the revision, so a save knows whether it wrote the latest state.
    std::optional<FileIdentity> m_disk;
    // A hash of that file's bytes, compared when the identity was taken within moments of the
    // file's last change (m_disk_racy), since such a change may not show in the identity.
    std::size_t m_disk_hash { 0 };
    bool m_disk_racy { false };
    // The file was there but unreadable or malformed: keep its bytes aside before replacing it.
    bool m_set_aside_on_save { false };
    bool m_dirty { false };
    std::uint64_t m_version;
    std::map<ListenerId, std::shared_ptr<Listener const>> m_listeners;
    ListenerId m_next_listener { 1 };
};

// The open stores, one instance per file path, kept until released.
class Registry {
public:
    // The instance still open for `folder / file_name`, or a new one loaded from the file.
    // Opening with FileAccess::OwnerOnly marks an open instance owner-only too.
    quorel::Result<std::shared_ptr<Store>> open(std::filesystem::path const& folder, std::string_view file_name,
        FileAccess access = FileAccess::Shared);
    // The open instance, or nullptr.
    std::shared_ptr<Store> find(std::filesystem::path const& folder, std::string_view file_name) const;
    // Forgets `store` if it is the open instance of its file (holders may go on using it); the next
    // open reflects the file as it is then (see the reuse rule above). False when it was not the
    // open instance.
    bool release(std::shared_ptr<Store> const& store);

private:
    // Released instances kept for reuse, at most this many (the least recently released go).
    static constexpr std::size_t KEPT_RELEASED = 8;

    mutable std::mutex m_mutex;
    std::map<std::filesystem::path, std::shared_ptr<Store>> m_open;
    std::map<std::filesystem::path, std::pair<std::uint64_t, std::shared_ptr<Store>>> m_released;
    std::uint64_t m_release_count { 0 };
};

// The process-wide registry (created on first use, never destroyed).
Registry& registry();

// A single path component: not empty, not "." or "..", no "/" and no NUL.
quorel::Result<void> check_file_name(std::string_view file_name);

// Opens `file_name` in the application data directory through the process-wide registry; fails
// with the path facility's error text when that directory cannot be resolved.
quorel::Result<std::shared_ptr<Store>> open(AppHandle&, std::string_view file_name, FileAccess access = FileAccess::Shared);

} // namespace shell::store
