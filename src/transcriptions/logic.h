#pragma once

// The local history of finished dictations: one store file per organization
// ("transcriptions-<organization id>.json" in the application data directory), each record kept
// under its timestamp text. Every change that reaches the file is announced to all windows with
// "transcriptions_updated" and the organization id. Main thread (synchronous commands and the
// finish command).

#include <shell/app_handle.h>
#include <sys/base/result.h>

#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace quorel_lib::transcriptions::logic {

inline constexpr std::string_view TRANSCRIPTION_STORE_PREFIX = "transcriptions";

// One finished dictation. JSON members (always all ten, in ascending key order): "color",
// "durationMs", "languages", "originalText", "restyled", "targetApp", "text", "textStyle",
// "timestamp", "translated".
struct LocalDictationRecord {
    std::string timestamp;
    std::string text;
    std::string original_text;
    std::string text_style;
    std::string color;
    std::uint64_t duration_ms { 0 };
    std::string languages;
    std::string target_app;
    bool restyled { false };
    bool translated { false };
};
void to_json(nlohmann::json&, LocalDictationRecord const&);
void to_json(nlohmann::ordered_json&, LocalDictationRecord const&);

// "2025-03-07 14:05:09.482113 UTC": UTC, the fraction left out when zero, otherwise 3, 6 or 9
// digits, the fewest that hold it exactly.
std::string format_timestamp(std::chrono::system_clock::time_point);
// format_timestamp of now: the timestamp of a record built now.
std::string current_timestamp();

// The store file of an organization. The id must make a single file name ("a/b" is refused when
// the store is opened).
std::string store_file_name(std::string_view organization_id);

// Lists the stored records (as stored) in the file's order.
quorel::Result<std::vector<nlohmann::json>> get_transcriptions(shell::AppHandle& app, std::string organization_id);
// The same list as JSON text (an array), written straight from the store without copying the
// records. Any thread.
quorel::Result<std::string> get_transcriptions_text(shell::AppHandle& app, std::string organization_id);

// Stores `record` under `key` (its timestamp text), replacing a record with the same key, and
// announces it. A failed emit is logged only.
quorel::Result<void> save_transcription(shell::AppHandle& app, std::string const& organization_id, std::string const& key,
    LocalDictationRecord const& record);

// Removes the record stored under `timestamp` (an absent one is no error), saves and announces.
quorel::Result<void> delete_transcription(shell::AppHandle& app, std::string organization_id, std::string timestamp);

// Empties the organization's history: true when saved and announced, false when the save or the
// announcement failed.
quorel::Result<bool> delete_all_transcriptions(shell::AppHandle& app, std::string organization_id);

} // namespace quorel_lib::transcriptions::logic
