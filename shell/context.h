#pragma once

// The application context: everything static the shell is built from — identity, windows,
// embedded front-end files, facility settings and access tables. Made once at start-up.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

struct WindowConfig {
    std::string label;
    std::string url { "/" };
    std::string title;
    int width { 800 };
    int height { 600 };
    std::optional<int> min_width;
    std::optional<int> min_height;
    bool center { true };
    bool resizable { true };
    bool maximized { false };
    bool visible { true };
    bool focus { true };
    bool decorations { true };
    bool transparent { false };
    bool shadow { true };
    bool always_on_top { false };
    bool visible_on_all_workspaces { false };
    bool skip_taskbar { false };
    bool devtools { false };
};

// One embedded file: its path key ("/index.html") and its content as one brotli stream.
struct Asset {
    std::string_view key;
    std::span<std::uint8_t const> brotli;
    // The size of the file itself, which decompression must reproduce exactly.
    std::size_t size { 0 };
};

// Exact-key lookup over the embedded files (a table generated at build time).
class AssetTable {
public:
    virtual ~AssetTable() = default;
    virtual Asset const* find(std::string_view key) const = 0;
    virtual std::size_t size() const = 0;
};

struct Identity {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::string package_name;
};

struct Context {
    Identity identity;
    std::vector<WindowConfig> windows;
    AssetTable const* assets { nullptr };
    // Settings per facility name ("updater", "deep-link", "http"), as JSON objects.
    nlohmann::json plugin_settings = nlohmann::json::object();
    // Per-window permissions for facility commands (capabilities), as JSON; resolved by the shell.
    nlohmann::json capabilities = nlohmann::json::array();
    // The 32×32 RGBA window icon (4096 bytes), or empty.
    std::span<std::uint8_t const> window_icon_rgba;
    // Sent as the Content-Security-Policy header of every page the app scheme serves (empty: none).
    std::string content_security_policy;
};

} // namespace shell
