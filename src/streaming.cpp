#include <src/streaming.h>

#include <src/commands/audio/recording_files.h>

#include <shell/app_handle.h>
#include <sys/base/fd.h>
#include <sys/base/log.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <curl/curl.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <glib.h>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace quorel_lib::streaming {

namespace {

constexpr quorel::log::Logger LOG { "quorel_lib::streaming" };

std::string utf8_lossy(std::string_view bytes)
{
    std::unique_ptr<gchar, decltype(&g_free)> valid(
        g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size())), &g_free);
    return valid ? std::string(valid.get()) : std::string();
}

// "%XX" escapes become bytes; a malformed escape stays as written and "+" stays "+".
std::string percent_decode(std::string_view text)
{
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return std::string(text);
    int length = 0;
    std::unique_ptr<char, decltype(&curl_free)> decoded(
        curl_easy_unescape(nullptr, text.data(), static_cast<int>(text.size()), &length), &curl_free);
    if (!decoded)
        return std::string(text);
    return std::string(decoded.get(), static_cast<std::size_t>(length));
}

std::string_view reason_phrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 404:
        return "Not Found";
    case 416:
        return "Range Not Satisfiable";
    default:
        return "";
    }
}

std::string_view trim_blanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Digits only, with an overflow check: a number past 2^64-1 makes the range malformed.
std::optional<std::uint64_t> parse_position(std::string_view s)
{
    s = trim_blanks(s);
    if (s.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

quorel::Error io_error(int error_number) { return quorel::make_error(std::strerror(error_number)); }

// The page fetches recordings from its own origin (app://localhost), so the webview applies CORS
// to this scheme: without the header a 404, 416 or 500 reaches the page as a network error
// instead of its status. A header outside the CORS-safelisted few is hidden from the page unless
// exposed, so a 416's Content-Range (the file's size) is exposed as a 206's is.
shell::SchemeResponse readable_by_page(shell::SchemeResponse response)
{
    auto has = [&](std::string_view name) {
        return std::any_of(response.headers.begin(), response.headers.end(), [&](auto const& header) { return header.first == name; });
    };
    if (!has("Access-Control-Allow-Origin"))
        response.headers.emplace_back("Access-Control-Allow-Origin", "*");
    if (has("Content-Range") && !has("Access-Control-Expose-Headers"))
        response.headers.emplace_back("Access-Control-Expose-Headers", "Content-Range");
    return response;
}

shell::SchemeResponse unsatisfiable(std::uint64_t size)
{
    shell::SchemeResponse response;
    response.status = 416;
    response.headers = { { "Content-Range", fmt::format("bytes */{}", size) } };
    response.body = std::vector<std::uint8_t> {};
    return response;
}

} // namespace

std::string get_mime_type(std::string_view extension)
{
    std::string lower(extension);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static constexpr std::pair<std::string_view, std::string_view> TABLE[] = {
        { "wav", "audio/wav" },
        { "mp3", "audio/mpeg" },
        { "m4a", "audio/mp4" },
        { "aac", "audio/aac" },
        { "ogg", "audio/ogg" },
        { "opus", "audio/opus" },
        { "flac", "audio/flac" },
        { "webm", "audio/webm" },
    };
    for (auto& [ext, mime] : TABLE)
        if (lower == ext)
            return std::string(mime);
    return "audio/wav";
}

// Written here because the rules for cut ends, suffixes and unsatisfiable specs are fixed exactly
// and the HTTP libraries at hand keep their range parsers private.
std::optional<std::vector<ByteRange>> parse_range(std::string_view value, std::uint64_t size)
{
    std::vector<ByteRange> ranges;
    if (value.empty())
        return ranges;
    constexpr std::string_view PREFIX = "bytes=";
    if (!value.starts_with(PREFIX))
        return std::nullopt;
    value.remove_prefix(PREFIX.size());

    bool left_out = false;
    while (true) {
        auto comma = value.find(',');
        auto item = trim_blanks(value.substr(0, comma));
        if (!item.empty()) {
            auto dash = item.find('-');
            if (dash == std::string_view::npos)
                return std::nullopt;
            auto first_text = trim_blanks(item.substr(0, dash));
            auto last_text = trim_blanks(item.substr(dash + 1));
            if (first_text.empty()) {
                auto suffix = parse_position(last_text);
                if (!suffix)
                    return std::nullopt;
                auto length = std::min(*suffix, size);
                if (length == 0)
                    left_out = true;
                else
                    ranges.push_back({ size - length, length });
            } else {
                auto first = parse_position(first_text);
                if (!first)
                    return std::nullopt;
                std::uint64_t last = 0;
                if (last_text.empty()) {
                    last = size == 0 ? 0 : size - 1;
                } else {
                    auto parsed = parse_position(last_text);
                    if (!parsed || *parsed < *first)
                        return std::nullopt;
                    last = *parsed;
                }
                if (*first >= size) {
                    left_out = true;
                } else {
                    last = std::min(last, size - 1);
                    ranges.push_back({ *first, last - *first + 1 });
                }
            }
        }
        if (comma == std::string_view::npos)
            break;
        value.remove_prefix(comma + 1);
    }
    if (ranges.empty() && left_out)
        return std::nullopt;
    return ranges;
}

quorel::Result<shell::SchemeResponse> get_stream_response(std::filesystem::path const& recordings_dir,
    shell::SchemeRequest const& request)
{
    std::string_view path = request.path;
    if (path.starts_with('/'))
        path.remove_prefix(1);
    auto const id = utf8_lossy(percent_decode(path));

    // The recordings' own lookup: it compares folder entries and never builds a path from the id.
    // Every byte served comes from the descriptor opened and checked here.
    QUOREL_TRY(auto opened, commands::audio::logic::open_recording(recordings_dir, id));
    if (!opened) {
        LOG.warn("File not found for ID: {}", id);
        shell::SchemeResponse response;
        response.status = 404;
        response.body = std::vector<std::uint8_t> {};
        return response;
    }
    auto const found = opened->path;
    auto extension = utf8_lossy(found.extension().native());
    if (!extension.empty())
        extension.erase(0, 1);
    if (extension.empty())
        extension = "wav";
    LOG.info("Found file: {} (extension: {})", quorel::log::debug_path(found), extension);
    auto file = std::make_shared<quorel::Fd>(std::move(opened->fd));
    auto const size = opened->size;

    auto mime = get_mime_type(extension);
    LOG.info("Serving with MIME type: {}", mime);

    shell::SchemeResponse response;
    response.headers = {
        { "Content-Type", mime },
        { "Accept-Ranges", "bytes" },
        { "Access-Control-Allow-Origin", "*" },
        // The front end reads recordings with fetch from its own origin; without this it could
        // not see which part of the file a ranged answer holds.
        { "Access-Control-Expose-Headers", "Content-Range, Accept-Ranges" },
    };

    auto header = request.headers.find("range");
    if (header == request.headers.end()) {
        LOG.warn("No range header provided for large file ({} bytes)", size);
        response.headers.emplace_back("Content-Length", std::to_string(size));
        response.status = 200;
        response.headers.emplace_back("Cache-Control", "no-cache");
        // The shell streams the file off the main thread.
        response.body = shell::FileBody { found, size, file };
        return response;
    }

    auto const& value = header->second;
    for (unsigned char c : value) {
        if (c != '\t' && (c < 32 || c > 126))
            return quorel::make_error("the Range header holds characters other than visible ASCII");
    }
    auto ranges = parse_range(value, size);
    if (!ranges)
        return unsatisfiable(size);
    if (ranges->size() != 1) {
        LOG.warn("Multiple range requests not fully supported, returning first range");
        if (ranges->empty())
            return unsatisfiable(size);
    }
    auto const range = ranges->front();
    auto const first = range.first;
    auto const last = first + range.length - 1;
    if (range.length == 0 || last < first || first >= size || last >= size)
        return unsatisfiable(size);
    auto const wanted = std::min(last - first, MAX_RANGE_BYTES - 1) + 1;

    std::vector<std::uint8_t> bytes(wanted);
    std::size_t got = 0;
    while (got < wanted) {
        auto n = ::pread(file->get(), bytes.data() + got, wanted - got, static_cast<off_t>(first + got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return io_error(errno);
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    // The file shrank since it was measured: describe the bytes actually read.
    if (got == 0)
        return unsatisfiable(size);
    bytes.resize(got);

    response.headers.emplace_back("Content-Range", fmt::format("bytes {}-{}/{}", first, first + got - 1, size));
    response.headers.emplace_back("Content-Length", std::to_string(got));
    response.status = 206;
    response.headers.emplace_back("Cache-Control", "no-cache");
    response.body = std::move(bytes);
    return response;
}

shell::SchemeResponse respond(shell::AppHandle* app, shell::SchemeRequest const& request)
{
    LOG.info("Stream protocol handler invoked for URI: {}", request.uri);
    auto result = [&]() -> quorel::Result<shell::SchemeResponse> {
        if (!app)
            return quorel::make_error("Failed to get app data dir: the application is not running");
        auto data_dir = app->app_data_dir();
        if (!data_dir) {
            auto message = fmt::format("Failed to get app data dir: {}", data_dir.error().message);
            LOG.error("{}", message);
            return quorel::make_error(std::move(message));
        }
        return get_stream_response(*data_dir / "recordings", request);
    }();
    if (result) {
        LOG.info("Streaming request successful, responding with status: {} {}", result->status, reason_phrase(result->status));
        return readable_by_page(result.release_value());
    }
    LOG.error("Streaming error: {}", result.error().message);
    auto const& message = result.error().message;
    shell::SchemeResponse response;
    response.status = 500;
    response.headers = { { "Content-Type", "text/plain" } };
    response.body = std::vector<std::uint8_t>(message.begin(), message.end());
    return readable_by_page(std::move(response));
}

shell::SchemeHandler get_protocol_handler(std::function<shell::AppHandle*()> app)
{
    return [app = std::move(app)](shell::SchemeRequest request, shell::SchemeResponder responder) {
        responder(respond(app ? app() : nullptr, request));
    };
}

} // namespace quorel_lib::streaming
