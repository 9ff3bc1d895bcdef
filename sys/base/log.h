#pragma once

// The one logging facade. Every record carries a target (the module path of the code that logs,
// e.g. "quorel_lib::commands::audio::logic") and a level; there is no level filter. Records go to
// standard output and, once `start_file` succeeded, to the log file, one line each:
//   [2025-03-07][14:02:09][quorel_lib][INFO] message
// Date and time are UTC. Thread-safe: any thread may log.
//
// Never log secrets (tokens, codes, keys) or user content (dictated text).

#include <sys/base/result.h>

#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <functional>
#include <string>
#include <string_view>

namespace quorel::log {

enum class Level { Error, Warn, Info, Debug, Trace };

std::string_view level_name(Level);

// The size above which the log file is begun anew: when logging starts and before any record
// is written, a file larger than this becomes "<file_name>.1" (replacing the one kept before) and
// a new file is begun, so the log takes at most about twice this on disk.
inline constexpr std::uintmax_t MAX_FILE_BYTES = 40'000;
// The longest message one record keeps; a longer one is cut there and says how long it was.
inline constexpr std::size_t MAX_MESSAGE_BYTES = 16 * 1024;

// Opens `dir / file_name` for appending, creating `dir` and its parents (rotating it first when
// it is larger than MAX_FILE_BYTES).
Result<void> start_file(std::filesystem::path const& dir, std::string const& file_name);

// Formats one line (with its trailing line feed) as written to every output.
std::string format_line(std::chrono::system_clock::time_point, std::string_view target, Level, std::string_view message);

// Tests replace the clock and capture the output; nullptr restores the defaults.
using Clock = std::function<std::chrono::system_clock::time_point()>;
void set_clock_for_testing(Clock);
using Sink = std::function<void(std::string_view line)>;
void set_stdout_sink_for_testing(Sink);

void write(Level, std::string_view target, std::string_view message);

// Flushes the file. Called before the process ends with _exit.
void flush();

template<typename... Args>
void error(std::string_view target, fmt::format_string<Args...> f, Args&&... args) { write(Level::Error, target, fmt::format(f, std::forward<Args>(args)...)); }
template<typename... Args>
void warn(std::string_view target, fmt::format_string<Args...> f, Args&&... args) { write(Level::Warn, target, fmt::format(f, std::forward<Args>(args)...)); }
template<typename... Args>
void info(std::string_view target, fmt::format_string<Args...> f, Args&&... args) { write(Level::Info, target, fmt::format(f, std::forward<Args>(args)...)); }
template<typename... Args>
void debug(std::string_view target, fmt::format_string<Args...> f, Args&&... args) { write(Level::Debug, target, fmt::format(f, std::forward<Args>(args)...)); }
template<typename... Args>
void trace(std::string_view target, fmt::format_string<Args...> f, Args&&... args) { write(Level::Trace, target, fmt::format(f, std::forward<Args>(args)...)); }

// A module's logger: `constexpr log::Logger LOG{"quorel_lib::streaming"}; LOG.info("…{}", x);`
struct Logger {
    std::string_view target;

    template<typename... Args>
    void error(fmt::format_string<Args...> f, Args&&... args) const { write(Level::Error, target, fmt::format(f, std::forward<Args>(args)...)); }
    template<typename... Args>
    void warn(fmt::format_string<Args...> f, Args&&... args) const { write(Level::Warn, target, fmt::format(f, std::forward<Args>(args)...)); }
    template<typename... Args>
    void info(fmt::format_string<Args...> f, Args&&... args) const { write(Level::Info, target, fmt::format(f, std::forward<Args>(args)...)); }
    template<typename... Args>
    void debug(fmt::format_string<Args...> f, Args&&... args) const { write(Level::Debug, target, fmt::format(f, std::forward<Args>(args)...)); }
    template<typename... Args>
    void trace(fmt::format_string<Args...> f, Args&&... args) const { write(Level::Trace, target, fmt::format(f, std::forward<Args>(args)...)); }
};

// A path in its debug form: in double quotes, with quotes, backslashes and control characters
// escaped ("/tmp/a \"b\".wav").
std::string debug_path(std::filesystem::path const&);
// A text in its debug form, quoted and escaped the same way.
std::string debug_string(std::string_view);

} // namespace quorel::log
