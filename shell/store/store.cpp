#include <shell/store/store.h>
#include <sys/base/json_depth.h>

#include <shell/app_handle.h>
#include <sys/base/log.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <fcntl.h>
#include <list>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace shell::store {

namespace {

std::uint64_t next_revision()
{
    static std::atomic<std::uint64_t> last { 0 };
    return ++last;
}

constexpr quorel::log::Logger LOG { "shell::store" };
constexpr std::chrono::seconds RECENT_CHANGE { 2 };

// One top-level member as written: `  "key": value`, the value indented one level.
std::string member_text(std::string const& key, Json const& value)
{
    std::string out = "  ";
    out += Json(key).dump(-1, ' ', false, Json::error_handler_t::replace);
    out += ": ";
    for (char c : value.dump(2, ' ', false, Json::error_handler_t::replace)) {
        out.push_back(c);
        // A line feed inside a dump is always layout: strings escape theirs.
        if (c == '\n')
            out.append("  ");
    }
    return out;
}

struct FileContent {
    std::string text;
    // nullopt when the file could not be examined; a missing file has an identity.
    std::optional<FileIdentity> identity;
    // The file is there but its bytes could not be read.
    bool unreadable { false };
};

FileContent read_file(std::filesystem::path const& path)
{
    // O_NONBLOCK: a FIFO in the file's place must not hold the caller.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return { {}, errno == ENOENT ? std::optional<FileIdentity>(FileIdentity {}) : std::nullopt, errno != ENOENT };
    FileContent content;
    struct stat st { };
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        content.text.reserve(static_cast<std::size_t>(st.st_size));
        char buffer[1 << 16];
        bool failed = false;
        for (;;) {
            auto n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                failed = true;
            if (n <= 0)
                break;
            content.text.append(buffer, static_cast<std::size_t>(n));
        }
        if (failed) {
            content.text.clear();
            content.unreadable = true;
        } else
            content.identity = identity_of_fd(fd);
    }
    ::close(fd);
    return content;
}

std::size_t content_hash(std::string_view bytes) { return std::hash<std::string_view> {}(bytes); }

// Modification times come from a coarse clock: a same-size rewrite in place within the same tick
// as a read or write keeps the identity. An identity taken that close to the file's last change
// is "racy" and needs the content compared as well.
bool is_racy(FileIdentity const& identity)
{
    auto now = std::chrono::system_clock::now().time_since_epoch();
    return identity.exists && now - std::chrono::nanoseconds(identity.modified_ns) < RECENT_CHANGE;
}

// A file that was there but could not be read or parsed opened as an empty store; before the
// first save replaces it, its bytes move to "<name>.corrupt" so they are not lost with it.
// Only regular files are moved (never a folder in the file's place).
quorel::Result<void> set_aside_unreadable_file(std::filesystem::path const& path)
{
    struct stat st { };
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    auto aside = path;
    aside += ".corrupt";
    if (::rename(path.c_str(), aside.c_str()) != 0)
        return quorel::make_error(fmt::format("cannot move the unreadable {} aside: {}", quorel::log::debug_path(path),
            std::strerror(errno)));
    LOG.warn("Store file {} could not be read; its bytes were kept as {}", quorel::log::debug_path(path),
        quorel::log::debug_path(aside));
    return {};
}

} // namespace

struct Store::Entries {
    struct Member {
        std::string key;
        Json value;
        // member_text of key and value, made on first save and dropped when the value changes,
        // so a save of a large store re-serialises only what changed.
        std::string text;
    };
    using List = std::list<Member>;
    List list;
    // Views into the keys of `list`, whose nodes never move.
    std::unordered_map<std::string_view, List::iterator> index;

    List::iterator find(std::string_view key)
    {
        auto it = index.find(key);
        return it == index.end() ? list.end() : it->second;
    }
    // Inserts at the end, or replaces in place.
    void put(std::string key, Json value)
    {
        if (auto it = find(key); it != list.end()) {
            it->value = std::move(value);
            it->text.clear();
            return;
        }
        list.push_back(Member { std::move(key), std::move(value), {} });
        auto last = std::prev(list.end());
        index.emplace(std::string_view(last->key), last);
    }
    void erase(List::iterator it)
    {
        index.erase(std::string_view(it->key));
        list.erase(it);
    }

    std::string dump()
    {
        if (list.empty())
            return "{}";
        std::size_t size = 4;
        for (auto& member : list) {
            if (member.text.empty())
                member.text = member_text(member.key, member.value);
            size += member.text.size() + 2;
        }
        std::string out;
        out.reserve(size);
        out.append("{\n");
        bool first = true;
        for (auto& member : list) {
            if (!first)
                out.append(",\n");
            first = false;
            out.append(member.text);
        }
        out.append("\n}");
        return out;
    }

    // The opening rule: anything but a readable JSON object gives no entries.
    static std::unique_ptr<Entries> parse(std::filesystem::path const& path, std::string const& text, bool& malformed)
    {
        malformed = false;
        auto entries = std::make_unique<Entries>();
        if (text.empty())
            return entries;
        if (!quorel::json::text_within_depth(text)) {
            LOG.warn("Store file {} nests deeper than {} levels; it opens empty", quorel::log::debug_path(path), quorel::json::MAX_DEPTH);
            malformed = true;
            return entries;
        }
        // Each top-level member is moved out as soon as it is complete and left out of the parsed
        // object (whose lookups are linear), so members land in order and a repeated key keeps
        // its first place with its last value.
        bool is_object = false;
        std::string key;
        auto callback = [&](int depth, Json::parse_event_t event, Json& parsed) {
            using E = Json::parse_event_t;
            if (depth == 0) {
                if (event == E::object_start)
                    is_object = true;
                return true;
            }
            if (depth != 1 || !is_object)
                return true;
            switch (event) {
            case E::key:
                key = parsed.get<std::string>();
                return true;
            case E::value:
            case E::object_end:
            case E::array_end:
                entries->put(std::move(key), std::move(parsed));
                return false;
            default:
                return true;
            }
        };
        auto parsed = Json::parse(text, callback, /*allow_exceptions=*/false);
        if (parsed.is_discarded() || !is_object) {
            LOG.warn("Store file {} is not a JSON object; it opens empty", quorel::log::debug_path(path));
            malformed = true;
            return std::make_unique<Entries>();
        }
        return entries;
    }
};

Store::Store(std::filesystem::path path, FileAccess access, std::unique_ptr<Entries> entries)
    : m_path(std::move(path))
    , m_access(access)
    , m_entries(std::move(entries))
    , m_version(next_revision())
{
}

std::uint64_t Store::revision() const
{
    std::lock_guard lock(m_mutex);
    return m_version;
}

void Store::set_disk(std::optional<FileIdentity> identity, std::string_view bytes)
{
    m_disk = identity;
    m_disk_hash = content_hash(bytes);
    m_disk_racy = identity && is_racy(*identity);
}

Store::~Store() = default;

std::shared_ptr<Store> Store::load(std::filesystem::path path, FileAccess access)
{
    auto content = read_file(path);
    bool malformed;
    auto entries = Entries::parse(path, content.text, malformed);
    auto store = std::shared_ptr<Store>(new Store(std::move(path), access, std::move(entries)));
    store->set_disk(content.identity, content.text);
    store->m_set_aside_on_save = malformed || content.unreadable;
    return store;
}

std::optional<Json> Store::get(std::string_view key) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_entries->find(key);
    if (it == m_entries->list.end())
        return std::nullopt;
    return it->value;
}

bool Store::has(std::string_view key) const
{
    std::lock_guard lock(m_mutex);
    return m_entries->find(key) != m_entries->list.end();
}

void Store::set(std::string const& key, Json value)
{
    {
        std::lock_guard lock(m_mutex);
        m_entries->put(key, value);
        m_dirty = true;
        m_version = next_revision();
    }
    notify({ { key, std::move(value) } });
}

bool Store::remove(std::string_view key)
{
    {
        std::lock_guard lock(m_mutex);
        auto it = m_entries->find(key);
        if (it == m_entries->list.end())
            return false;
        m_entries->erase(it);
        m_dirty = true;
        m_version = next_revision();
    }
    notify({ { std::string(key), std::nullopt } });
    return true;
}

void Store::clear()
{
    std::vector<std::pair<std::string, std::optional<Json>>> changes;
    {
        std::lock_guard lock(m_mutex);
        for (auto& member : m_entries->list)
            changes.emplace_back(member.key, std::nullopt);
        m_entries = std::make_unique<Entries>();
        m_dirty = true;
        m_version = next_revision();
    }
    notify(changes);
}

std::vector<std::string> Store::keys() const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> out;
    out.reserve(m_entries->list.size());
    for (auto& member : m_entries->list)
        out.push_back(member.key);
    return out;
}

std::vector<Json> Store::values() const
{
    std::lock_guard lock(m_mutex);
    std::vector<Json> out;
    out.reserve(m_entries->list.size());
    for (auto& member : m_entries->list)
        out.push_back(member.value);
    return out;
}

std::vector<std::pair<std::string, Json>> Store::entries() const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::pair<std::string, Json>> out;
    out.reserve(m_entries->list.size());
    for (auto& member : m_entries->list)
        out.emplace_back(member.key, member.value);
    return out;
}

void Store::for_each(std::function<void(std::string const& key, Json const& value)> const& visit) const
{
    std::lock_guard lock(m_mutex);
    for (auto& member : m_entries->list)
        visit(member.key, member.value);
}

std::size_t Store::length() const
{
    std::lock_guard lock(m_mutex);
    return m_entries->list.size();
}

std::string Store::serialize() const
{
    std::lock_guard lock(m_mutex);
    return m_entries->dump();
}

quorel::Result<void> Store::save()
{
    std::lock_guard save_lock(m_save_mutex);
    FileAccess access;
    std::string bytes;
    std::uint64_t version;
    bool set_aside;
    {
        std::lock_guard lock(m_mutex);
        access = m_access;
        bytes = m_entries->dump();
        version = m_version;
        set_aside = m_set_aside_on_save;
    }
    if (set_aside) {
        QUOREL_TRY_VOID(set_aside_unreadable_file(m_path));
        std::lock_guard lock(m_mutex);
        m_set_aside_on_save = false;
    }
    auto written = write_file_atomically(m_path, bytes, access);
    std::lock_guard lock(m_mutex);
    if (!written) {
        // The file may or may not have been replaced by someone; trust it no more.
        m_disk.reset();
        return written.release_error();
    }
    if (version == m_version) {
        set_disk(*written, bytes);
        m_dirty = false;
    } else {
        m_disk.reset();
    }
    return {};
}

void Store::reload()
{
    auto content = read_file(m_path);
    bool malformed;
    auto fresh = Entries::parse(m_path, content.text, malformed);
    std::vector<std::pair<std::string, std::optional<Json>>> changes;
    {
        std::lock_guard lock(m_mutex);
        for (auto& member : m_entries->list) {
            if (fresh->find(member.key) == fresh->list.end())
                changes.emplace_back(member.key, std::nullopt);
        }
        for (auto& member : fresh->list) {
            auto old = m_entries->find(member.key);
            if (old == m_entries->list.end() || old->value != member.value)
                changes.emplace_back(member.key, member.value);
        }
        m_entries = std::move(fresh);
        set_disk(content.identity, content.text);
        m_set_aside_on_save = malformed || content.unreadable;
        m_dirty = false;
        m_version = next_revision();
    }
    notify(changes);
}

void Store::set_owner_only()
{
    std::lock_guard lock(m_mutex);
    m_access = FileAccess::OwnerOnly;
}

bool Store::matches_disk()
{
    std::optional<FileIdentity> known;
    std::size_t hash;
    bool racy;
    {
        std::lock_guard lock(m_mutex);
        if (m_dirty || !m_disk)
            return false;
        known = m_disk;
        hash = m_disk_hash;
        racy = m_disk_racy;
    }
    auto now = identity_of(m_path);
    if (!now || *now != *known)
        return false;
    if (!racy)
        return true;
    auto content = read_file(m_path);
    if (content.identity != known || content_hash(content.text) != hash)
        return false;
    // Confirmed at a moment well after the last change: any later change shows in the identity.
    if (!is_racy(*known)) {
        std::lock_guard lock(m_mutex);
        if (m_disk == known)
            m_disk_racy = false;
    }
    return true;
}

Store::ListenerId Store::on_change(Listener listener)
{
    std::lock_guard lock(m_mutex);
    auto id = m_next_listener++;
    m_listeners.emplace(id, std::make_shared<Listener const>(std::move(listener)));
    return id;
}

void Store::remove_listener(ListenerId id)
{
    std::lock_guard lock(m_mutex);
    m_listeners.erase(id);
}

void Store::notify(std::vector<std::pair<std::string, std::optional<Json>>> const& changes) const
{
    if (changes.empty())
        return;
    std::vector<std::shared_ptr<Listener const>> listeners;
    {
        std::lock_guard lock(m_mutex);
        for (auto& [id, listener] : m_listeners)
            listeners.push_back(listener);
    }
    for (auto& [key, value] : changes)
        for (auto& listener : listeners)
            (*listener)(key, value);
}

quorel::Result<void> check_file_name(std::string_view name)
{
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos
        || name.find('\0') != std::string_view::npos)
        return quorel::make_error(fmt::format("invalid store file name {}: it must be a single file name",
            quorel::log::debug_string(name)));
    return {};
}

quorel::Result<std::shared_ptr<Store>> Registry::open(std::filesystem::path const& folder, std::string_view file_name,
    FileAccess access)
{
    QUOREL_TRY_VOID(check_file_name(file_name));
    auto path = folder / std::filesystem::path(std::string(file_name));
    std::lock_guard lock(m_mutex);
    std::shared_ptr<Store> store;
    if (auto it = m_open.find(path); it != m_open.end()) {
        store = it->second;
    } else {
        if (auto kept = m_released.find(path); kept != m_released.end()) {
            if (kept->second.second->matches_disk())
                store = kept->second.second;
            m_released.erase(kept);
        }
        if (!store)
            store = Store::load(path, access);
        m_open.emplace(std::move(path), store);
    }
    if (access == FileAccess::OwnerOnly)
        store->set_owner_only();
    return store;
}

std::shared_ptr<Store> Registry::find(std::filesystem::path const& folder, std::string_view file_name) const
{
    if (!check_file_name(file_name))
        return nullptr;
    std::lock_guard lock(m_mutex);
    auto it = m_open.find(folder / std::filesystem::path(std::string(file_name)));
    return it == m_open.end() ? nullptr : it->second;
}

bool Registry::release(std::shared_ptr<Store> const& store)
{
    if (!store)
        return false;
    std::lock_guard lock(m_mutex);
    auto it = m_open.find(store->path());
    if (it == m_open.end() || it->second != store)
        return false;
    m_released[it->first] = { ++m_release_count, store };
    m_open.erase(it);
    if (m_released.size() > KEPT_RELEASED) {
        auto oldest = std::min_element(m_released.begin(), m_released.end(),
            [](auto const& a, auto const& b) { return a.second.first < b.second.first; });
        m_released.erase(oldest);
    }
    return true;
}

Registry& registry()
{
    static auto* instance = new Registry;
    return *instance;
}

quorel::Result<std::shared_ptr<Store>> open(AppHandle& app, std::string_view file_name, FileAccess access)
{
    QUOREL_TRY(auto dir, app.app_data_dir());
    return registry().open(dir, file_name, access);
}

} // namespace shell::store
