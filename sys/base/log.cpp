#include <sys/base/log.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <system_error>
#include <unistd.h>

namespace quorel::log {

namespace {

// One mutex keeps lines whole across threads and orders stdout before the file per record.
struct State {
    std::mutex mutex;
    std::FILE* file { nullptr };
    std::filesystem::path path;
    // Bytes in the file now, as far as this process knows (it is the only writer).
    std::uintmax_t size { 0 };
    Clock clock;
    Sink stdout_sink;
};

State& state()
{
    // Never destroyed: threads may still log while the process ends with _exit.
    static auto* s = new State;
    return *s;
}

std::filesystem::path previous_file(std::filesystem::path const& path)
{
    auto previous = path;
    previous += ".1";
    return previous;
}

// The previous file is replaced by the current one, and a new one begun. Caller holds the mutex.
void rotate(State& s)
{
    std::fclose(s.file);
    std::error_code ec;
    std::filesystem::rename(s.path, previous_file(s.path), ec);
    // Should the rename fail, the file is begun anew in place rather than growing without end.
    s.file = std::fopen(s.path.c_str(), ec ? "we" : "ae");
    s.size = 0;
}

// Cuts a message to MAX_MESSAGE_BYTES without splitting a UTF-8 sequence.
std::string_view capped(std::string_view message, std::string& storage)
{
    if (message.size() <= MAX_MESSAGE_BYTES)
        return message;
    std::size_t end = MAX_MESSAGE_BYTES;
    while (end > 0 && (static_cast<unsigned char>(message[end]) & 0xC0) == 0x80)
        --end;
    storage = fmt::format("{}… ({} bytes)", message.substr(0, end), message.size());
    return storage;
}

} // namespace

std::string_view level_name(Level level)
{
    switch (level) {
    case Level::Error: return "ERROR";
    case Level::Warn: return "WARN";
    case Level::Info: return "INFO";
    case Level::Debug: return "DEBUG";
    case Level::Trace: return "TRACE";
    }
    return "TRACE";
}

std::string format_line(std::chrono::system_clock::time_point when, std::string_view target, Level level, std::string_view message)
{
    std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm tm {};
    gmtime_r(&t, &tm);
    return fmt::format("[{:04}-{:02}-{:02}][{:02}:{:02}:{:02}][{}][{}] {}\n", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
        tm.tm_hour, tm.tm_min, tm.tm_sec, target, level_name(level), message);
}

Result<void> start_file(std::filesystem::path const& dir, std::string const& file_name)
{
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec)
        return make_error(fmt::format("failed to create log directory {}: {}", debug_path(dir), ec.message()));
    auto path = dir / file_name;
    std::FILE* f = std::fopen(path.c_str(), "ae");
    if (!f)
        return make_error(fmt::format("failed to open log file {}: {}", debug_path(path), std::strerror(errno)));
    auto size = std::filesystem::file_size(path, ec);
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (s.file)
        std::fclose(s.file);
    s.file = f;
    s.path = path;
    s.size = ec ? 0 : size;
    if (s.size > MAX_FILE_BYTES)
        rotate(s);
    return {};
}

void set_clock_for_testing(Clock clock)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.clock = std::move(clock);
}

void set_stdout_sink_for_testing(Sink sink)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.stdout_sink = std::move(sink);
}

void write(Level level, std::string_view target, std::string_view message)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    std::string storage;
    auto line = format_line(s.clock ? s.clock() : std::chrono::system_clock::now(), target, level, capped(message, storage));
    if (s.stdout_sink)
        s.stdout_sink(line);
    else
        (void)!::write(STDOUT_FILENO, line.data(), line.size());
    if (s.file && s.size > MAX_FILE_BYTES)
        rotate(s);
    if (s.file) {
        std::fwrite(line.data(), 1, line.size(), s.file);
        std::fflush(s.file);
        s.size += line.size();
    }
}

void flush()
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (s.file)
        std::fflush(s.file);
}

std::string debug_string(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7f)
                out += fmt::format("\\u{{{:x}}}", c);
            else
                out += static_cast<char>(c);
        }
    }
    out += '"';
    return out;
}

std::string debug_path(std::filesystem::path const& path) { return debug_string(path.native()); }

} // namespace quorel::log

namespace quorel::detail {

[[noreturn]] void verify_failed(char const* expr, char const* file, int line, char const* message)
{
    log::write(log::Level::Error, "quorel", fmt::format("{} ({} failed at {}:{})", message, expr, file, line));
    log::flush();
    std::fputs(message, stderr);
    std::fputc('\n', stderr);
    _exit(134);
}

} // namespace quorel::detail
