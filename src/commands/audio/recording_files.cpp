#include <src/commands/audio/recording_files.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>

namespace quorel_lib::commands::audio::logic {

namespace fs = std::filesystem;

namespace {

// Calls `visit(entry_name, entry_path)` for each readable entry of `dir`, in listing order, until
// it returns true. A folder that cannot be listed has no entries.
template<typename Visit>
void for_each_entry(fs::path const& dir, Visit visit)
{
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec)
        return;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            return;
        fs::path const& path = it->path();
        if (visit(path.filename().native(), path))
            return;
    }
}

} // namespace

quorel::Result<fs::path> get_recordings_dir(shell::AppHandle& app)
{
    QUOREL_TRY(fs::path data_dir, app.app_data_dir());
    fs::path dir = data_dir / "recordings";
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec)
        return quorel::make_error(ec.message());
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
    if (ec)
        return quorel::make_error(ec.message());
    return dir;
}

bool is_single_path_component(std::string_view text)
{
    return !text.empty() && text != "." && text != ".." && text.find('/') == std::string_view::npos
        && text.find('\0') == std::string_view::npos;
}

std::optional<std::uint32_t> segment_number(std::string_view name, std::string_view id)
{
    constexpr std::string_view MARK = "_seg";
    constexpr std::string_view EXT = ".wav";
    if (name.size() < id.size() + MARK.size() + EXT.size() || !name.starts_with(id) || !name.ends_with(EXT))
        return std::nullopt;
    std::string_view rest = name.substr(id.size());
    if (!rest.starts_with(MARK))
        return std::nullopt;
    std::string_view digits = rest.substr(MARK.size(), rest.size() - MARK.size() - EXT.size());
    if (digits.starts_with('+'))
        digits.remove_prefix(1);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint32_t value = 0;
    auto [end, err] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (err != std::errc {} || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

std::string segment_file_name(std::string_view id, std::uint32_t number)
{
    return std::string(id) + "_seg" + std::to_string(number) + ".wav";
}

bool matches_recording(std::string_view name, std::string_view id)
{
    if (id.empty())
        return false;
    return name.substr(0, name.find('.')) == id;
}

std::optional<fs::path> find_recording(fs::path const& dir, std::string_view id)
{
    std::optional<fs::path> found;
    for_each_entry(dir, [&](std::string const& name, fs::path const& path) {
        if (!matches_recording(name, id))
            return false;
        found = path;
        return true;
    });
    return found;
}

quorel::Result<std::optional<OpenRecording>> open_recording(fs::path const& dir, std::string_view id)
{
    auto found = find_recording(dir, id);
    if (!found)
        return std::optional<OpenRecording> {};
    quorel::Fd folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return quorel::make_error(std::strerror(errno));
    // O_NOFOLLOW: a link planted in the folder must not serve the file it points to.
    // O_NONBLOCK: a FIFO with a recording's name must not hold the caller in open().
    quorel::Fd file(::openat(folder.get(), found->filename().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0)
        return quorel::make_error(errno == ELOOP ? "not a regular file" : std::strerror(errno));
    struct stat st {};
    if (::fstat(file.get(), &st) != 0)
        return quorel::make_error(std::strerror(errno));
    if (S_ISDIR(st.st_mode))
        return quorel::make_error(std::strerror(EISDIR));
    if (!S_ISREG(st.st_mode))
        return quorel::make_error("not a regular file");
    // Reads block as usual from here on.
    ::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
    return std::optional<OpenRecording>(OpenRecording { std::move(file), std::move(*found), static_cast<std::uint64_t>(st.st_size) });
}

std::uint32_t next_segment_number(fs::path const& dir, std::string_view id)
{
    std::optional<std::uint32_t> highest;
    for_each_entry(dir, [&](std::string const& name, fs::path const&) {
        if (auto n = segment_number(name, id); n && (!highest || *n > *highest))
            highest = *n;
        return false;
    });
    // A session that reached segment 4294967295 reuses nothing: the exclusive create refuses it.
    if (!highest)
        return 0;
    return *highest == UINT32_MAX ? UINT32_MAX : *highest + 1;
}

fs::path next_segment_path(fs::path const& dir, std::string_view id)
{
    return dir / segment_file_name(id, next_segment_number(dir, id));
}

quorel::Result<fs::path> get_segment_path(shell::AppHandle& app, std::string_view id)
{
    QUOREL_TRY(fs::path dir, get_recordings_dir(app));
    return next_segment_path(dir, id);
}

std::vector<fs::path> get_segment_files(fs::path const& dir, std::string_view id)
{
    std::vector<std::pair<std::uint32_t, fs::path>> found;
    for_each_entry(dir, [&](std::string const& name, fs::path const& path) {
        if (auto n = segment_number(name, id))
            found.emplace_back(*n, path);
        return false;
    });
    std::stable_sort(found.begin(), found.end(), [](auto const& a, auto const& b) { return a.first < b.first; });
    std::vector<fs::path> paths;
    paths.reserve(found.size());
    for (auto& [n, path] : found)
        paths.push_back(std::move(path));
    return paths;
}

quorel::Result<std::optional<std::string>> get_recording(shell::AppHandle& app, std::string_view id)
{
    QUOREL_TRY(fs::path dir, get_recordings_dir(app));
    auto found = find_recording(dir, id);
    if (!found)
        return std::optional<std::string> {};
    return std::optional<std::string>(path_to_utf8_lossy(*found));
}

std::string path_to_utf8_lossy(fs::path const& path)
{
    std::string const& in = path.native();
    std::string out;
    out.reserve(in.size());
    std::size_t i = 0;
    auto const byte = [&](std::size_t k) { return static_cast<unsigned char>(in[k]); };
    while (i < in.size()) {
        unsigned char c = byte(i);
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        bool valid = len > 0 && i + len <= in.size();
        for (std::size_t k = 1; valid && k < len; ++k)
            valid = (byte(i + k) & 0xC0) == 0x80;
        if (valid && len > 1) {
            // Reject overlong forms, surrogates and values above U+10FFFF.
            std::uint32_t cp = c & (0x7F >> len);
            for (std::size_t k = 1; k < len; ++k)
                cp = (cp << 6) | (byte(i + k) & 0x3F);
            static constexpr std::uint32_t MIN[] = { 0, 0, 0x80, 0x800, 0x10000 };
            valid = cp >= MIN[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        }
        if (valid) {
            out.append(in, i, len);
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

} // namespace quorel_lib::commands::audio::logic
