#include <src/commands/audio/live_token_journal.h>

#include <src/commands/audio/recordings_log.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace quorel_lib::commands::audio::logic {

namespace {

using Json = nlohmann::ordered_json;

quorel::Error io_error(std::string_view what, std::filesystem::path const& file, int error)
{
    return quorel::make_error(std::string(what) + " " + file.string() + ": " + std::strerror(error));
}

// A session id names lines, never a path; it is still kept to a sane size.
bool valid_session_id(std::string const& id) { return !id.empty() && id.size() <= 128; }

} // namespace

quorel::Result<void> append_live_tokens(std::filesystem::path const& file, std::string const& session_id, Json const& entries, std::uint64_t duration_ms)
{
    if (!valid_session_id(session_id))
        return quorel::make_error("The transcript journal needs a session id");
    if (!entries.is_array())
        return quorel::make_error("The transcript journal's entries must be a list");
    Json line = Json::object();
    line["sessionId"] = session_id;
    line["durationMs"] = duration_ms;
    line["entries"] = entries;
    std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace);
    text += '\n';

    // Read and write: the last byte is looked at before appending.
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return io_error("Cannot open", file, errno);
    // After a line cut short (a power loss mid-write), start on a line of our own.
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_size > 0) {
        char last = '\n';
        if (::pread(fd, &last, 1, info.st_size - 1) == 1 && last != '\n')
            text.insert(text.begin(), '\n');
    }
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            int const error = n < 0 ? errno : EIO;
            // A partial line would glue itself to the next one: take it back.
            if (done > 0 && ::fstat(fd, &info) == 0)
                (void)::ftruncate(fd, info.st_size - static_cast<off_t>(done));
            ::close(fd);
            return io_error("Cannot write", file, error);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0)
        return io_error("Cannot write", file, errno);
    return {};
}

quorel::Result<shell::JsonText> read_live_tokens(std::filesystem::path const& file, std::string const& session_id)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return shell::JsonText { "null" };
    Json entries = Json::array();
    std::uint64_t duration_ms = 0;
    bool found = false;
    std::size_t skipped = 0;
    std::string text;
    while (std::getline(in, text)) {
        if (text.empty())
            continue;
        Json line = Json::parse(text, nullptr, false);
        if (line.is_discarded() || !line.is_object() || !line.contains("entries") || !line["entries"].is_array()) {
            ++skipped;
            continue;
        }
        auto id = line.find("sessionId");
        if (id == line.end() || !id->is_string() || id->get<std::string>() != session_id)
            continue;
        found = true;
        for (auto& entry : line["entries"])
            entries.push_back(std::move(entry));
        auto duration = line.find("durationMs");
        if (duration != line.end() && duration->is_number_unsigned())
            duration_ms = std::max(duration_ms, duration->get<std::uint64_t>());
    }
    if (skipped)
        RECORDINGS_LOG.warn("Skipped {} unreadable line(s) of the transcript journal", skipped);
    if (!found)
        return shell::JsonText { "null" };
    Json answer = Json::object();
    answer["entries"] = std::move(entries);
    answer["durationMs"] = duration_ms;
    return shell::JsonText { answer.dump(-1, ' ', false, Json::error_handler_t::replace) };
}

quorel::Result<void> clear_live_tokens(std::filesystem::path const& file)
{
    std::error_code error;
    std::filesystem::remove(file, error);
    if (error)
        return quorel::make_error("Cannot remove " + file.string() + ": " + error.message());
    return {};
}

} // namespace quorel_lib::commands::audio::logic

namespace quorel_lib::commands::audio::commands {

namespace {

quorel::Result<std::filesystem::path> journal_file(shell::AppHandle& app)
{
    QUOREL_TRY(auto folder, app.app_data_dir());
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return folder / logic::LIVE_TOKENS_FILE;
}

} // namespace

quorel::Result<void> append_live_tokens(shell::AppHandle& app, std::string session_id, nlohmann::ordered_json entries, std::uint64_t duration_ms)
{
    QUOREL_TRY(auto file, journal_file(app));
    return logic::append_live_tokens(file, session_id, entries, duration_ms);
}

quorel::Result<shell::JsonText> read_live_tokens(shell::AppHandle& app, std::string session_id)
{
    QUOREL_TRY(auto file, journal_file(app));
    return logic::read_live_tokens(file, session_id);
}

quorel::Result<void> clear_live_tokens(shell::AppHandle& app)
{
    QUOREL_TRY(auto file, journal_file(app));
    return logic::clear_live_tokens(file);
}

} // namespace quorel_lib::commands::audio::commands
