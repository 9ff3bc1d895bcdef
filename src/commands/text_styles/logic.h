#pragma once

// The user's text styles, kept in "styles.json" in the application data directory under their
// ids. Every saved change is announced to all windows with "styles_updated" (payload null).
// Main thread (synchronous commands).

#include <shell/app_handle.h>
#include <sys/base/result.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace quorel_lib::commands::text_styles::logic {

inline constexpr std::string_view STYLES_STORE = "styles.json";

// JSON members in this order: "color", "id", "name", "prompt"; texts as the front end sent them.
struct TextStyleRecord {
    std::string color;
    std::string id;
    std::string name;
    std::string prompt;
};
void to_json(nlohmann::json&, TextStyleRecord const&);
void to_json(nlohmann::ordered_json&, TextStyleRecord const&);

// The stored record, or "Style not found".
quorel::Result<nlohmann::json> get_text_style(shell::AppHandle& app, std::string id);
// Every stored record, in the file's order.
quorel::Result<std::vector<nlohmann::json>> get_text_styles(shell::AppHandle& app);

// The booleans: true when saved and announced, false when saved but the announcement failed.
// A failed save is an error ("Failed to save style: …" etc.) and announces nothing.
quorel::Result<bool> create_text_style(shell::AppHandle& app, std::string prompt, std::string name, std::string color);
// Stores the record under `id` whether or not it existed.
quorel::Result<bool> update_text_style(shell::AppHandle& app, std::string id, std::string prompt, std::string name,
    std::string color);
// An id that is not stored still saves and announces.
quorel::Result<bool> delete_text_style(shell::AppHandle& app, std::string id);
// False also when the save failed.
quorel::Result<bool> delete_all_text_styles(shell::AppHandle& app);

} // namespace quorel_lib::commands::text_styles::logic
