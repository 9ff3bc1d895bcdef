#include <shell/facilities/store.h>

#include <shell/app_handle.h>
#include <shell/facilities/call_args.h>
#include <shell/store/store.h>
#include <sys/base/log.h>

#include <chrono>
#include <condition_variable>
#include <fmt/format.h>
#include <map>
#include <mutex>
#include <thread>

namespace shell::facilities {

namespace {

constexpr quorel::log::Logger LOG { "shell::facilities::store" };

using Clock = std::chrono::steady_clock;

struct OpenStore {
    std::uint64_t rid { 0 };
    // As the page named it, and where it is.
    std::string path;
    std::string full_path;
    std::shared_ptr<store::Store> store;
    store::Store::ListenerId listener { 0 };
    // Milliseconds after the last change at which the store saves itself; none: only on save.
    std::optional<std::uint64_t> auto_save_ms;
};

// The stores the front end has open, shared by the store and resources facilities. Process-wide,
// never destroyed; any thread.
class StoreTable {
public:
    static StoreTable& instance()
    {
        static auto* table = new StoreTable;
        return *table;
    }

    quorel::Result<std::uint64_t> load(AppHandle& app, std::string const& path, std::optional<std::uint64_t> auto_save_ms)
    {
        if (!store::check_file_name(path))
            return quorel::make_error(fmt::format("invalid store path: {}", path));
        QUOREL_TRY(auto folder, app.app_data_dir());
        auto full = (folder / path).string();
        std::lock_guard lock(m_mutex);
        if (auto it = m_by_path.find(full); it != m_by_path.end()) {
            if (auto_save_ms)
                m_open[it->second].auto_save_ms = auto_save_ms;
            return it->second;
        }
        QUOREL_TRY(auto opened, store::open(app, path));
        OpenStore entry { m_next_rid++, path, full, opened, 0, auto_save_ms };
        auto rid = entry.rid;
        // Runs on the thread that made the change, outside the store's lock.
        entry.listener = opened->on_change([this, &app, rid, path](std::string const& key, std::optional<store::Json> const& value) {
            nlohmann::json payload {
                { "path", path },
                { "resourceId", rid },
                { "key", key },
                { "value", value ? nlohmann::json(*value) : nlohmann::json(nullptr) },
                { "exists", value.has_value() },
            };
            if (auto sent = app.emit(STORE_CHANGE_EVENT, payload); !sent)
                LOG.warn("Failed to emit {}: {}", STORE_CHANGE_EVENT, sent.error().message);
            schedule_save(rid);
        });
        m_by_path[full] = rid;
        m_open.emplace(rid, std::move(entry));
        return rid;
    }

    std::optional<std::uint64_t> find(AppHandle& app, std::string const& path)
    {
        auto folder = app.app_data_dir();
        if (!folder || !store::check_file_name(path))
            return std::nullopt;
        std::lock_guard lock(m_mutex);
        auto it = m_by_path.find((folder.value() / path).string());
        return it == m_by_path.end() ? std::nullopt : std::optional(it->second);
    }

    quorel::Result<std::shared_ptr<store::Store>> get(std::uint64_t rid)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_open.find(rid);
        if (it == m_open.end())
            return quorel::make_error(fmt::format("unknown store resource {}", rid));
        return it->second.store;
    }

    quorel::Result<void> close(std::uint64_t rid)
    {
        std::shared_ptr<store::Store> closed;
        {
            std::lock_guard lock(m_mutex);
            auto it = m_open.find(rid);
            if (it == m_open.end())
                return quorel::make_error(fmt::format("unknown resource {}", rid));
            closed = it->second.store;
            closed->remove_listener(it->second.listener);
            m_by_path.erase(it->second.full_path);
            m_open.erase(it);
            m_due.erase(rid);
        }
        store::registry().release(closed);
        return {};
    }

private:
    StoreTable()
    {
        // Lives as long as the process, like the table.
        std::thread([this] { run_auto_saves(); }).detach();
    }

    void schedule_save(std::uint64_t rid)
    {
        {
            std::lock_guard lock(m_mutex);
            auto it = m_open.find(rid);
            if (it == m_open.end() || !it->second.auto_save_ms)
                return;
            m_due[rid] = Clock::now() + std::chrono::milliseconds(*it->second.auto_save_ms);
        }
        m_wake.notify_all();
    }

    void run_auto_saves()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (m_due.empty()) {
                m_wake.wait(lock);
                continue;
            }
            auto next = std::min_element(m_due.begin(), m_due.end(), [](auto const& a, auto const& b) { return a.second < b.second; });
            if (next->second > Clock::now()) {
                m_wake.wait_until(lock, next->second);
                continue;
            }
            auto rid = next->first;
            m_due.erase(next);
            auto it = m_open.find(rid);
            if (it == m_open.end())
                continue;
            auto target = it->second.store;
            lock.unlock();
            if (auto saved = target->save(); !saved)
                LOG.error("Failed to save {}: {}", target->path().filename().string(), saved.error().message);
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::map<std::uint64_t, OpenStore> m_open;
    std::map<std::string, std::uint64_t> m_by_path;
    std::map<std::uint64_t, Clock::time_point> m_due;
    std::uint64_t m_next_rid { 1 };
};

nlohmann::json to_json(store::Json const& value) { return nlohmann::json(value); }

class StoreFacility final : public Plugin {
public:
    std::string_view name() const override { return "store"; }

    void handle(Invocation call) override
    {
        auto args = CallArgs::of(call);
        if (!args) {
            call.responder.reject(args.error());
            return;
        }
        answer(call.responder, run(call, args.value()));
    }

private:
    quorel::Result<nlohmann::json> run(Invocation& call, CallArgs const& args)
    {
        auto& table = StoreTable::instance();
        auto const& c = call.command;
        if (c == "load") {
            QUOREL_TRY(auto path, args.text("path"));
            auto auto_save = args.value("autoSave");
            std::optional<std::uint64_t> auto_save_ms;
            if (auto_save.is_number_integer() && auto_save.get<std::int64_t>() >= 0)
                auto_save_ms = auto_save.get<std::uint64_t>();
            else if (!auto_save.is_null() && !auto_save.is_boolean())
                return quorel::make_error("invalid args `autoSave` for command `load`: expected false or milliseconds");
            QUOREL_TRY(auto rid, table.load(*call.app, path, auto_save_ms));
            return nlohmann::json(rid);
        }
        if (c == "get_store") {
            QUOREL_TRY(auto path, args.text("path"));
            auto rid = table.find(*call.app, path);
            return rid ? nlohmann::json(*rid) : nlohmann::json(nullptr);
        }

        QUOREL_TRY(auto rid, args.unsigned_integer("rid"));
        QUOREL_TRY(auto s, table.get(rid));
        if (c == "get") {
            QUOREL_TRY(auto key, args.text("key"));
            auto value = s->get(key);
            return nlohmann::json::array({ value ? to_json(*value) : nlohmann::json(nullptr), value.has_value() });
        }
        if (c == "set") {
            QUOREL_TRY(auto key, args.text("key"));
            s->set(key, store::Json(args.value("value")));
            return nlohmann::json(nullptr);
        }
        if (c == "has") {
            QUOREL_TRY(auto key, args.text("key"));
            return nlohmann::json(s->has(key));
        }
        if (c == "delete") {
            QUOREL_TRY(auto key, args.text("key"));
            return nlohmann::json(s->remove(key));
        }
        if (c == "clear" || c == "reset") {
            s->clear();
            return nlohmann::json(nullptr);
        }
        if (c == "keys")
            return nlohmann::json(s->keys());
        if (c == "values") {
            auto out = nlohmann::json::array();
            for (auto const& v : s->values())
                out.push_back(to_json(v));
            return out;
        }
        if (c == "entries") {
            auto out = nlohmann::json::array();
            for (auto const& [key, value] : s->entries())
                out.push_back({ key, to_json(value) });
            return out;
        }
        if (c == "length")
            return nlohmann::json(s->length());
        if (c == "reload") {
            s->reload();
            return nlohmann::json(nullptr);
        }
        if (c == "save") {
            QUOREL_TRY_VOID(s->save());
            return nlohmann::json(nullptr);
        }
        return quorel::make_error(fmt::format("command {} not supported", c));
    }
};

class ResourcesFacility final : public Plugin {
public:
    std::string_view name() const override { return "resources"; }

    void handle(Invocation call) override
    {
        if (call.command != "close") {
            reject_unsupported(call);
            return;
        }
        auto args = CallArgs::of(call);
        auto rid = args ? args->unsigned_integer("rid") : quorel::Result<std::uint64_t>(args.error());
        if (!rid) {
            call.responder.reject(rid.error());
            return;
        }
        answer(call.responder, StoreTable::instance().close(rid.value()));
    }
};

} // namespace

std::unique_ptr<Plugin> store_facility() { return std::make_unique<StoreFacility>(); }
std::unique_ptr<Plugin> resources_facility() { return std::make_unique<ResourcesFacility>(); }

} // namespace shell::facilities
