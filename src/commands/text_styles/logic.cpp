#include <src/commands/text_styles/logic.h>

#include <shell/store/store.h>
#include <src/commands/app/commands.h>
#include <sys/base/log.h>

#include <fmt/format.h>

namespace quorel_lib::commands::text_styles::logic {

namespace {

constexpr quorel::log::Logger LOG { "quorel_lib::commands::text_styles::logic" };

template<typename Json>
void record_to_json(Json& j, TextStyleRecord const& r)
{
    j = Json::object();
    j["color"] = r.color;
    j["id"] = r.id;
    j["name"] = r.name;
    j["prompt"] = r.prompt;
}

void release(std::shared_ptr<shell::store::Store> const& store) { shell::store::registry().release(store); }

// Announces a saved change; false (and an error line naming the command) when that failed.
bool announce(shell::AppHandle& app, std::string_view command)
{
    if (auto emitted = app.emit("styles_updated", nullptr); !emitted) {
        LOG.error("[{}]: Failed to emit styles_updated: {}", command, quorel::log::debug_string(emitted.error().message));
        return false;
    }
    return true;
}

// Saves and releases the store; a failed save becomes `what` followed by the store's reason.
quorel::Result<void> save_and_release(std::shared_ptr<shell::store::Store> const& store, std::string_view what)
{
    auto saved = store->save();
    release(store);
    if (!saved)
        return quorel::make_error(fmt::format("{}: {}", what, saved.error().message));
    return {};
}

} // namespace

void to_json(nlohmann::json& j, TextStyleRecord const& r) { record_to_json(j, r); }
void to_json(nlohmann::ordered_json& j, TextStyleRecord const& r) { record_to_json(j, r); }

quorel::Result<nlohmann::json> get_text_style(shell::AppHandle& app, std::string id)
{
    QUOREL_TRY(auto store, shell::store::open(app, STYLES_STORE));
    auto value = store->get(id);
    if (!value)
        return quorel::make_error("Style not found");
    release(store);
    return nlohmann::json(*value);
}

quorel::Result<std::vector<nlohmann::json>> get_text_styles(shell::AppHandle& app)
{
    QUOREL_TRY(auto store, shell::store::open(app, STYLES_STORE));
    auto values = store->values();
    release(store);
    return std::vector<nlohmann::json>(values.begin(), values.end());
}

quorel::Result<bool> create_text_style(shell::AppHandle& app, std::string prompt, std::string name, std::string color)
{
    QUOREL_TRY(auto store, shell::store::open(app, STYLES_STORE));
    auto id = app::commands::new_uuid_v4();
    store->set(id, nlohmann::ordered_json(TextStyleRecord { color, id, name, prompt }));
    QUOREL_TRY_VOID(save_and_release(store, "Failed to save style"));
    return announce(app, "create_text_style");
}

quorel::Result<bool> update_text_style(shell::AppHandle& app, std::string id, std::string prompt, std::string name,
    std::string color)
{
    QUOREL_TRY(auto store, shell::store::open(app, STYLES_STORE));
    store->set(id, nlohmann::ordered_json(TextStyleRecord { color, id, name, prompt }));
    QUOREL_TRY_VOID(save_and_release(store, "Failed to save updated style"));
    return announce(app, "update_text_style");
}

quorel::Result<bool> delete_text_style(shell::AppHandle& app, std::string id)
{
    QUOREL_TRY(auto store, shell::store::open(app, STYLES_STORE));
    store->remove(id);
    QUOREL_TRY_VOID(save_and_release(store, "Failed to save after delete"));
    return announce(app, "delete_text_style");
}

quorel::Result<bool> delete_all_text_styles(shell::AppHandle& app)
{
    QUOREL_TRY(auto store, shell::store::open(app, STYLES_STORE));
    store->clear();
    if (!save_and_release(store, {}))
        return false;
    return announce(app, "delete_all_text_styles");
}

} // namespace quorel_lib::commands::text_styles::logic
