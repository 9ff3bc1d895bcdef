#pragma once

// The "stream" URL scheme: serves the recordings folder's files to the webviews by recording
// identifier ("stream://localhost/<percent-encoded id>"), whole or by byte range.

#include <shell/application.h>
#include <shell/uri_scheme.h>
#include <sys/base/result.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorel_lib::streaming {

// At most this many bytes are served per ranged answer.
inline constexpr std::uint64_t MAX_RANGE_BYTES = 1'024'000;

// The MIME type for a file extension (any case); unknown extensions are served as WAV.
std::string get_mime_type(std::string_view extension);

// One byte range of a Range header, resolved against a file size.
struct ByteRange {
    std::uint64_t first;
    std::uint64_t length;
};

// Parses a Range value against `size` (RFC 7233 byte ranges: "bytes=" then first-last, first- and
// -suffix specs separated by commas). Ends are cut to the file, unsatisfiable specs are left out;
// fails when the value is malformed or every spec was unsatisfiable. An empty value gives no ranges.
std::optional<std::vector<ByteRange>> parse_range(std::string_view value, std::uint64_t size);

// The response to one request, given the recordings folder (which is only read, never created):
// 200 (the whole file, streamed by the shell), 206, 404 or 416; or an error whose text becomes
// the body of a 500 answer. Reads at most MAX_RANGE_BYTES of the file.
quorel::Result<shell::SchemeResponse> get_stream_response(std::filesystem::path const& recordings_dir,
    shell::SchemeRequest const& request);

// Resolves the recordings folder through the application handle (nullptr before the application
// is built) and answers: errors become a 500 "text/plain" answer. Logs every request.
shell::SchemeResponse respond(shell::AppHandle* app, shell::SchemeRequest const& request);

// The scheme handler. `app` gives the application handle once the application is built.
// Main thread: answers before it returns.
shell::SchemeHandler get_protocol_handler(std::function<shell::AppHandle*()> app);

// Registers the handler under "stream" on the builder (start-up, before the application is built).
inline void register_stream_scheme(shell::ApplicationBuilder& builder, std::function<shell::AppHandle*()> app)
{
    builder.register_uri_scheme("stream", get_protocol_handler(std::move(app)));
}

} // namespace quorel_lib::streaming
