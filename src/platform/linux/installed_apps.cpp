#include <src/platform/linux/installed_apps.h>

#include <glib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string_view>

namespace quorel_lib::platform::linux {

namespace {

namespace fs = std::filesystem;

constexpr char const* GROUP = "Desktop Entry";

// The data folders in priority order.
std::vector<fs::path> data_folders()
{
    std::vector<fs::path> out;
    char const* data_home = std::getenv("XDG_DATA_HOME");
    char const* home = std::getenv("HOME");
    if (data_home && *data_home)
        out.emplace_back(data_home);
    else if (home && *home)
        out.push_back(fs::path(home) / ".local" / "share");
    char const* dirs = std::getenv("XDG_DATA_DIRS");
    std::string_view list = dirs && *dirs ? dirs : "/usr/local/share/:/usr/share/";
    while (!list.empty()) {
        auto colon = list.find(':');
        auto item = list.substr(0, colon);
        if (!item.empty())
            out.emplace_back(std::string(item));
        if (colon == std::string_view::npos)
            break;
        list.remove_prefix(colon + 1);
    }
    return out;
}

bool flag(GKeyFile* file, char const* key)
{
    GError* error = nullptr;
    gboolean value = g_key_file_get_boolean(file, GROUP, key, &error);
    if (error) {
        g_error_free(error);
        return false;
    }
    return value;
}

// The entry's Name when it is a visible application; nullopt otherwise.
std::optional<std::string> application_name(fs::path const& path)
{
    GKeyFile* file = g_key_file_new();
    std::optional<std::string> out;
    if (g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_NONE, nullptr)) {
        gchar* type = g_key_file_get_value(file, GROUP, "Type", nullptr);
        bool application = type && std::string_view(type) == "Application";
        g_free(type);
        if (application && !flag(file, "Hidden") && !flag(file, "NoDisplay")) {
            // The raw value, unescaped by hand: get_string refuses invalid UTF-8, which is kept
            // with U+FFFD in its place instead.
            if (gchar* raw = g_key_file_get_value(file, GROUP, "Name", nullptr)) {
                std::string name;
                for (gchar const* c = raw; *c; ++c) {
                    if (*c != '\\' || !c[1]) {
                        name += *c;
                        continue;
                    }
                    ++c;
                    switch (*c) {
                    case 's': name += ' '; break;
                    case 'n': name += '\n'; break;
                    case 't': name += '\t'; break;
                    case 'r': name += '\r'; break;
                    default: name += *c; break;
                    }
                }
                g_free(raw);
                gchar* valid = g_utf8_make_valid(name.data(), static_cast<gssize>(name.size()));
                name = valid;
                g_free(valid);
                if (!name.empty())
                    out = std::move(name);
            }
        }
    }
    g_key_file_free(file);
    return out;
}

} // namespace

std::vector<std::string> get_installed_apps()
{
    std::vector<std::string> names;
    std::set<std::string> seen_files;
    for (auto const& folder : data_folders()) {
        std::error_code ec;
        fs::directory_iterator it(folder / "applications", ec);
        if (ec)
            continue;
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec)
                break;
            auto const& path = it->path();
            if (path.extension() != ".desktop")
                continue;
            if (!seen_files.insert(path.filename().string()).second)
                continue; // shadowed by an entry of a folder that comes first
            if (auto name = application_name(path))
                names.push_back(std::move(*name));
        }
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

} // namespace quorel_lib::platform::linux
