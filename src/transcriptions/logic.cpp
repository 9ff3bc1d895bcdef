#include <src/transcriptions/logic.h>

#include <shell/store/store.h>
#include <sys/base/log.h>

#include <fmt/format.h>

#include <map>
#include <memory>
#include <mutex>

namespace quorel_lib::transcriptions::logic {

namespace {

constexpr quorel::log::Logger LOG { "quorel_lib::transcriptions::logic" };

quorel::Result<std::shared_ptr<shell::store::Store>> open_store(shell::AppHandle& app, std::string_view organization_id)
{
    return shell::store::open(app, store_file_name(organization_id));
}

void release(std::shared_ptr<shell::store::Store> const& store) { shell::store::registry().release(store); }

template<typename Json>
void record_to_json(Json& j, LocalDictationRecord const& r)
{
    j = Json::object();
    j["color"] = r.color;
    j["durationMs"] = r.duration_ms;
    j["languages"] = r.languages;
    j["originalText"] = r.original_text;
    j["restyled"] = r.restyled;
    j["targetApp"] = r.target_app;
    j["text"] = r.text;
    j["textStyle"] = r.text_style;
    j["timestamp"] = r.timestamp;
    j["translated"] = r.translated;
}

} // namespace

void to_json(nlohmann::json& j, LocalDictationRecord const& r) { record_to_json(j, r); }
void to_json(nlohmann::ordered_json& j, LocalDictationRecord const& r) { record_to_json(j, r); }

std::string format_timestamp(std::chrono::system_clock::time_point at)
{
    using namespace std::chrono;
    auto const since_epoch = duration_cast<nanoseconds>(at.time_since_epoch());
    auto const day = floor<days>(at);
    auto const ymd = year_month_day(day);
    auto const in_day = duration_cast<nanoseconds>(at - day);
    auto const seconds_of_day = duration_cast<seconds>(in_day).count();
    auto const nanos = (since_epoch - floor<seconds>(since_epoch)).count();

    auto text = fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", static_cast<int>(ymd.year()),
        static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), seconds_of_day / 3600,
        seconds_of_day / 60 % 60, seconds_of_day % 60);
    if (nanos == 0)
        text += " UTC";
    else if (nanos % 1'000'000 == 0)
        text += fmt::format(".{:03} UTC", nanos / 1'000'000);
    else if (nanos % 1'000 == 0)
        text += fmt::format(".{:06} UTC", nanos / 1'000);
    else
        text += fmt::format(".{:09} UTC", nanos);
    return text;
}

std::string current_timestamp() { return format_timestamp(std::chrono::system_clock::now()); }

std::string store_file_name(std::string_view organization_id)
{
    return fmt::format("{}-{}.json", TRANSCRIPTION_STORE_PREFIX, organization_id);
}

quorel::Result<std::string> get_transcriptions_text(shell::AppHandle& app, std::string organization_id)
{
    // The history page asks for the whole list each time it is shown; written out it is some
    // megabytes for a long history, so the text of an unchanged store is kept and answered again.
    struct Listing {
        std::uint64_t revision { 0 };
        std::shared_ptr<std::string const> text;
    };
    static std::mutex mutex;
    static std::map<std::string, Listing, std::less<>> listings;

    QUOREL_TRY(auto store, open_store(app, organization_id));
    // Read before the walk: a change during it gives the store a newer revision than the one the
    // text is kept under, so that text is never answered for a later state.
    auto revision = store->revision();
    std::shared_ptr<std::string const> kept;
    {
        std::lock_guard lock(mutex);
        if (auto it = listings.find(organization_id); it != listings.end() && it->second.revision == revision)
            kept = it->second.text;
    }
    if (kept) {
        release(store);
        return *kept;
    }
    auto text = std::make_shared<std::string>("[");
    store->for_each([&](std::string const&, shell::store::Json const& value) {
        if (text->size() > 1)
            *text += ',';
        *text += value.dump(-1, ' ', false, shell::store::Json::error_handler_t::replace);
    });
    *text += ']';
    release(store);
    std::lock_guard lock(mutex);
    listings[std::move(organization_id)] = { revision, text };
    return *text;
}

quorel::Result<std::vector<nlohmann::json>> get_transcriptions(shell::AppHandle& app, std::string organization_id)
{
    QUOREL_TRY(auto store, open_store(app, organization_id));
    std::vector<nlohmann::json> records;
    records.reserve(store->length());
    store->for_each([&](std::string const&, shell::store::Json const& value) { records.emplace_back(value); });
    release(store);
    return records;
}

quorel::Result<void> save_transcription(shell::AppHandle& app, std::string const& organization_id, std::string const& key,
    LocalDictationRecord const& record)
{
    QUOREL_TRY(auto store, open_store(app, organization_id));
    store->set(key, nlohmann::ordered_json(record));
    if (auto saved = store->save(); !saved) {
        release(store);
        return quorel::make_error(fmt::format("Failed to save transcription: {}", saved.error().message));
    }
    release(store);
    if (auto emitted = app.emit("transcriptions_updated", organization_id); !emitted)
        LOG.error("[save_transcription]: Failed to emit transcriptions_updated: {}", quorel::log::debug_string(emitted.error().message));
    return {};
}

quorel::Result<void> delete_transcription(shell::AppHandle& app, std::string organization_id, std::string timestamp)
{
    QUOREL_TRY(auto store, open_store(app, organization_id));
    store->remove(timestamp);
    if (auto saved = store->save(); !saved) {
        release(store);
        return quorel::make_error(fmt::format("Failed to delete transcription: {}", saved.error().message));
    }
    release(store);
    if (auto emitted = app.emit("transcriptions_updated", organization_id); !emitted)
        LOG.error("[delete_transcription]: Failed to emit transcriptions_updated: {}", quorel::log::debug_string(emitted.error().message));
    return {};
}

quorel::Result<bool> delete_all_transcriptions(shell::AppHandle& app, std::string organization_id)
{
    QUOREL_TRY(auto store, open_store(app, organization_id));
    store->clear();
    if (auto saved = store->save(); !saved) {
        release(store);
        return false;
    }
    release(store);
    if (auto emitted = app.emit("transcriptions_updated", organization_id); !emitted) {
        LOG.error("[delete_all_transcriptions]: Failed to emit transcriptions_updated: {}",
            quorel::log::debug_string(emitted.error().message));
        return false;
    }
    return true;
}

} // namespace quorel_lib::transcriptions::logic
