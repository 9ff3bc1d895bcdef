#include <shell/store/store.h>

#include <shell/app_handle.h>
#include <sys/base/log.h>

#include <fstream>
#include <list>
#include <sstream>
#include <unordered_map>

namespace shell::store {

namespace {

constexpr quorel::log::Logger LOG { "shell::store" };

// Nested values are dumped on their own and indented one level for the top-level object.
void append_indented(std::string& out, std::string const& dumped)
{
    for (char c : dumped) {
        out.push_back(c);
        // A line feed inside a dump is always layout: strings escape theirs.
        if (c == '\n')
            out.append("  ");
    }
}

} // namespace

struct Store::Entries {
    using List = std::list<std::pair<std::string, Json>>;
    List list;
    // Views into the keys of `list`, whose nodes never move.
    std::unordered_map<std::string_view, List::iterator> index;

    List::iterator find(std::string_view key)
    {
        auto it = index.find(key);
        return it == index.end() ? list.end() : it->second;
    }
    void put(std::string key, Json value)
    {
        if (auto it = find(key); it != list.end()) {
            it->second = std::move(value);
            return;
        }
        list.emplace_back(std::move(key), std::move(value));
        auto last = std::prev(list.end());
        index.emplace(std::string_view(last->first), last);
    }
    void erase(List::iterator it)
    {
        index.erase(std::string_view(it->first));
        list.erase(it);
    }

    std::string dump() const
    {
        if (list.empty())
            return "{}";
        std::string out = "{\n";
        bool first = true;
        for (auto& [key, value] : list) {
            if (!first)
                out.append(",\n");
            first = false;
            out.append("  ");
            out.append(Json(key).dump(-1, ' ', false, Json::error_handler_t::replace));
            out.append(": ");
            append_indented(out, value.dump(2, ' ', false, Json::error_handler_t::replace));
        }
        out.append("\n}");
        return out;
    }

    // The opening rule: anything but a readable JSON object gives no entries.
    static std::unique_ptr<Entries> read(std::filesystem::path const& path)
    {
        auto entries = std::make_unique<Entries>();
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return entries;
        std::stringstream buffer;
        buffer << in.rdbuf();
        if (in.bad())
            return entries;
        std::string const text = buffer.str();

        // Each top-level member is moved out as soon as it is complete and left out of the parsed
        // object, so members land in order and duplicate keys resolve to the last one.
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
            if (!text.empty())
                LOG.warn("Store file {} is not a JSON object; it opens empty", quorel::log::debug_path(path));
            return std::make_unique<Entries>();
        }
        return entries;
    }
};

Store::Store(std::filesystem::path path, FileAccess access, std::unique_ptr<Entries> entries)
    : m_path(std::move(path))
    , m_access(access)
    , m_entries(std::move(entries))
{
}

Store::~Store() = default;

std::shared_ptr<Store> Store::load(std::filesystem::path path, FileAccess access)
{
    auto entries = Entries::read(path);
    return std::shared_ptr<Store>(new Store(std::move(path), access, std::move(entries)));
}

std::optional<Json> Store::get(std::string_view key) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_entries->find(key);
    if (it == m_entries->list.end())
        return std::nullopt;
    return it->second;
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
    }
    notify({ { std::string(key), std::nullopt } });
    return true;
}

void Store::clear()
{
    std::vector<std::pair<std::string, std::optional<Json>>> changes;
    {
        std::lock_guard lock(m_mutex);
        for (auto& [key, value] : m_entries->list)
            changes.emplace_back(key, std::nullopt);
        m_entries = std::make_unique<Entries>();
    }
    notify(changes);
}

std::vector<std::string> Store::keys() const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> out;
    out.reserve(m_entries->list.size());
    for (auto& [key, value] : m_entries->list)
        out.push_back(key);
    return out;
}

std::vector<Json> Store::values() const
{
    std::lock_guard lock(m_mutex);
    std::vector<Json> out;
    out.reserve(m_entries->list.size());
    for (auto& [key, value] : m_entries->list)
        out.push_back(value);
    return out;
}

std::vector<std::pair<std::string, Json>> Store::entries() const
{
    std::lock_guard lock(m_mutex);
    return { m_entries->list.begin(), m_entries->list.end() };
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

quorel::Result<void> Store::save() const
{
    std::lock_guard save_lock(m_save_mutex);
    FileAccess access;
    std::string bytes;
    {
        std::lock_guard lock(m_mutex);
        access = m_access;
        bytes = m_entries->dump();
    }
    return write_file_atomically(m_path, bytes, access);
}

void Store::reload()
{
    auto fresh = Entries::read(m_path);
    std::vector<std::pair<std::string, std::optional<Json>>> changes;
    {
        std::lock_guard lock(m_mutex);
        for (auto& [key, value] : m_entries->list) {
            if (fresh->find(key) == fresh->list.end())
                changes.emplace_back(key, std::nullopt);
        }
        for (auto& [key, value] : fresh->list) {
            auto old = m_entries->find(key);
            if (old == m_entries->list.end() || old->second != value)
                changes.emplace_back(key, value);
        }
        m_entries = std::move(fresh);
    }
    notify(changes);
}

void Store::set_owner_only()
{
    std::lock_guard lock(m_mutex);
    m_access = FileAccess::OwnerOnly;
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
    if (auto it = m_open.find(path); it != m_open.end()) {
        if (access == FileAccess::OwnerOnly)
            it->second->set_owner_only();
        return it->second;
    }
    auto store = Store::load(path, access);
    m_open.emplace(std::move(path), store);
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
    m_open.erase(it);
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
