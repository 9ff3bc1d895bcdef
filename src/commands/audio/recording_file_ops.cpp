#include <src/commands/audio/recording_file_ops.h>

#include <src/commands/audio/media_duration.h>
#include <src/commands/audio/recording_files.h>
#include <src/commands/audio/recordings_log.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace quorel_lib::commands::audio::logic {

namespace fs = std::filesystem;
using quorel::log::debug_path;

namespace {

// The extension of a path's file name: the text after its last "." (none for a name that begins
// with its only ".").
std::optional<std::string> extension_of(fs::path const& path)
{
    std::string name = path.filename().native();
    if (name.empty() || name == "." || name == "..")
        return std::nullopt;
    auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return std::nullopt;
    return name.substr(dot + 1);
}

bool is_valid_utf8(std::string const& text) { return path_to_utf8_lossy(fs::path(text)) == text; }

// Containers the upload dialog offers that libsndfile does not read.
bool is_unsupported_container(std::string ext)
{
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    for (char const* known : { "mp4", "m4a", "aac", "amr", "asf", "wma", "webm" })
        if (ext == known)
            return true;
    return false;
}

} // namespace

quorel::Result<void> copy_recording(shell::AppHandle& app, std::string const& id, std::string const& dest_path)
{
    QUOREL_TRY(fs::path dir, get_recordings_dir(app));
    QUOREL_TRY(auto source, open_recording(dir, id));
    if (!source)
        return quorel::make_error("Recording not found");
    quorel::Fd dest(::open(dest_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644));
    if (dest.get() < 0)
        return quorel::make_error(std::strerror(errno));
    std::vector<char> buffer(1 << 16);
    while (true) {
        auto n = ::read(source->fd.get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return quorel::make_error(std::strerror(errno));
        if (n == 0)
            break;
        for (ssize_t written = 0; written < n;) {
            auto w = ::write(dest.get(), buffer.data() + written, static_cast<size_t>(n - written));
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0)
                return quorel::make_error(std::strerror(errno));
            written += w;
        }
    }
    if (dest.close() != 0)
        return quorel::make_error(std::strerror(errno));
    return {};
}

quorel::Result<void> delete_recording(shell::AppHandle& app, std::string const& id)
{
    QUOREL_TRY(fs::path dir, get_recordings_dir(app));
    auto found = find_recording(dir, id);
    if (!found) {
        RECORDINGS_LOG.warn("Recording not found for deletion: {}", id);
        return {};
    }
    std::error_code ec;
    fs::remove(*found, ec);
    if (ec)
        RECORDINGS_LOG.error("Failed to delete recording {}: {}", debug_path(*found), ec.message());
    else
        RECORDINGS_LOG.info("Deleted recording: {}", debug_path(*found));
    return {};
}

quorel::Result<void> rename_recording(shell::AppHandle& app, std::string const& path_text, std::string const& name)
{
    fs::path const path(path_text);
    if (path.empty() || !path.has_relative_path())
        return quorel::make_error("Path has no parent directory");
    if (!is_single_path_component(name))
        return quorel::make_error("Invalid recording name");
    QUOREL_TRY(fs::path dir, get_recordings_dir(app));
    std::error_code ec;
    fs::path const folder = fs::weakly_canonical(path.parent_path(), ec);
    fs::path const recordings = fs::canonical(dir, ec);
    if (ec || folder != recordings || !is_single_path_component(path.filename().native()))
        return quorel::make_error("Recording is not in the recordings folder");
    fs::rename(path, recordings / (name + ".wav"), ec);
    if (ec)
        return quorel::make_error(ec.message());
    return {};
}

quorel::Result<void> upload_recording(shell::AppHandle& app, std::string const& file_path, std::string const& id)
{
    QUOREL_TRY(fs::path dir, get_recordings_dir(app));
    if (!is_single_path_component(id))
        return quorel::make_error("Invalid recording id");
    fs::path const source(file_path);
    std::string ext = extension_of(source).value_or("wav");
    if (!is_valid_utf8(ext))
        ext = "wav";
    fs::path const destination = dir / (id + "." + ext);
    // Hidden while incomplete: no lookup finds a name whose part before the first "." is empty.
    fs::path const partial = dir / ("." + id + ".importing");

    std::error_code ec;
    fs::copy_file(source, partial, fs::copy_options::overwrite_existing, ec);
    if (!ec)
        fs::rename(partial, destination, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(partial, ignored);
        RECORDINGS_LOG.error("Failed to copy recording from {} to {}: {}", debug_path(source), debug_path(destination), ec.message());
        return quorel::make_error("Failed to copy recording: " + ec.message());
    }
    RECORDINGS_LOG.info("Uploaded recording saved to {}", debug_path(destination));
    return {};
}

quorel::Result<double> get_audio_duration(std::string const& file_path)
{
    // Opening a FIFO or a device would block the main thread; only regular files are read.
    struct stat st {};
    if (::stat(file_path.c_str(), &st) != 0)
        return quorel::make_error(errno == ENOENT ? "The file does not exist" : "The file cannot be opened: " + std::generic_category().message(errno));
    if (!S_ISREG(st.st_mode))
        return quorel::make_error("Not a regular file");
    if (st.st_size == 0)
        return quorel::make_error(DURATION_NO_AUDIO);

    SF_INFO info {};
    SNDFILE* file = sf_open(file_path.c_str(), SFM_READ, &info);
    if (!file) {
        std::string const reason = sf_strerror(nullptr);
        if (auto ext = extension_of(fs::path(file_path)); ext && is_unsupported_container(*ext) && ::access(file_path.c_str(), R_OK) == 0) {
            // The containers the upload dialog offers beyond libsndfile's: GStreamer reads them.
            auto duration = discover_duration_ms(file_path);
            if (duration && *duration <= 0)
                return quorel::make_error(DURATION_NO_AUDIO);
            if (duration)
                return duration;
            return quorel::make_error("Unsupported audio format: " + *ext);
        }
        if (::access(file_path.c_str(), R_OK) != 0)
            return quorel::make_error("The file cannot be opened: " + std::generic_category().message(errno));
        // The reader's own words name what it tried ("Format not recognised.", or for a text
        // called .mp3 that the file is "not a regular file"), which would mislead the user.
        RECORDINGS_LOG.warn("The audio reader refused {}: {}", debug_path(fs::path(file_path)), reason);
        return quorel::make_error(DURATION_NOT_AUDIO);
    }
    sf_close(file);
    if (info.samplerate <= 0 || info.frames < 0 || info.frames == SF_COUNT_MAX)
        return quorel::make_error("The audio file does not state its duration");
    if (info.frames == 0)
        return quorel::make_error(DURATION_NO_AUDIO);
    auto const frames = static_cast<std::uint64_t>(info.frames);
    auto const rate = static_cast<std::uint64_t>(info.samplerate);
    // Whole seconds and the remainder separately, so long files cannot overflow.
    std::uint64_t const ms = frames / rate * 1000 + (frames % rate) * 1000 / rate;
    return static_cast<double>(ms);
}

} // namespace quorel_lib::commands::audio::logic
