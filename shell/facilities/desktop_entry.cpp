#include <shell/facilities/desktop_entry.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shell::facilities {

quorel::Result<std::string> desktop_string_value(std::string_view value)
{
    if (!g_utf8_validate(value.data(), static_cast<gssize>(value.size()), nullptr))
        return quorel::make_error("it is not UTF-8 text");
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        auto const c = static_cast<unsigned char>(value[i]);
        switch (c) {
        case '\\':
            out += "\\\\";
            continue;
        case '\n':
            out += "\\n";
            continue;
        case '\t':
            out += "\\t";
            continue;
        case '\r':
            out += "\\r";
            continue;
        case ' ':
            // The reader strips blanks before a value: a leading one survives only escaped.
            out += i == 0 ? "\\s" : " ";
            continue;
        default:
            break;
        }
        if (c < 0x20 || c == 0x7f)
            return quorel::make_error(fmt::format("it holds the control character {:#04x}", c));
        out += static_cast<char>(c);
    }
    return out;
}

quorel::Result<std::string> desktop_exec_argument(std::string_view path)
{
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    quoted += '"';
    return desktop_string_value(quoted);
}

quorel::Result<void> write_file_atomically(std::filesystem::path const& path, std::string_view content)
{
    std::error_code ec;
    auto folder = path.parent_path();
    if (!std::filesystem::exists(folder, ec)) {
        std::filesystem::create_directories(folder, ec);
        if (ec)
            return quorel::make_error(fmt::format("failed to create {}: {}", folder.string(), ec.message()));
        ::chmod(folder.c_str(), 0700);
    }
    std::string temp = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return quorel::make_error(fmt::format("failed to write {}: {}", path.string(), std::strerror(errno)));
    size_t done = 0;
    while (done < content.size()) {
        auto n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    bool ok = done == content.size() && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    int saved = errno;
    ::close(fd);
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        if (ok)
            saved = errno;
        ::unlink(temp.c_str());
        return quorel::make_error(fmt::format("failed to write {}: {}", path.string(), std::strerror(saved)));
    }
    return {};
}

namespace {

std::filesystem::path xdg_dir(char const* variable, char const* fallback)
{
    char const* value = std::getenv(variable);
    if (value && value[0] == '/')
        return value;
    char const* home = std::getenv("HOME");
    return std::filesystem::path(home && home[0] ? home : "/tmp") / fallback;
}

} // namespace

std::filesystem::path user_config_dir() { return xdg_dir("XDG_CONFIG_HOME", ".config"); }
std::filesystem::path user_data_dir() { return xdg_dir("XDG_DATA_HOME", ".local/share"); }

} // namespace shell::facilities
