#pragma once

// The upload command: one local file sent as a multipart/form-data request with text fields and
// extra headers, its progress reported chunk by chunk on the caller's channel.

#include <shell/app_handle.h>
#include <shell/invocation.h>
#include <src/commands/upload/transfer_stats.h>
#include <sys/base/result.h>

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorel_lib::commands::upload::commands {

// The file is read and reported in chunks of this many bytes.
inline constexpr std::size_t CHUNK_BYTES = 8192;

enum class HttpMethod { Post, Put, Patch };

// Exactly "POST", "PUT" or "PATCH"; any other text (other case included) is nullopt.
std::optional<HttpMethod> http_method_from_text(std::string_view);
std::string_view to_text(HttpMethod);
// Throws nlohmann::json::type_error / other_error for anything but the three texts, as the
// argument decoding of the other types does.
void from_json(nlohmann::json const&, HttpMethod&);
void to_json(nlohmann::json&, HttpMethod);

// One message on the progress channel per file chunk handed to the HTTP client.
struct UploadProgress {
    std::uint64_t progress { 0 };       // bytes of this chunk
    std::uint64_t progress_total { 0 }; // bytes read so far, this chunk included
    std::uint64_t total { 0 };          // the file's size when the upload began
    std::uint64_t transfer_speed { 0 }; // see transfer_stats
};
// {"progress", "progressTotal", "total", "transferSpeed"}
void to_json(nlohmann::json&, UploadProgress const&);

// Error codes of the texts upload_multipart fails with: "Io" (opening or measuring the file, or
// the upload failing inside), "Request" (address, header, connection, TLS, reading during the
// transfer) and "Status" ("request failed with status code {code}: {body}").
inline constexpr char const* ERROR_IO = "Io";
inline constexpr char const* ERROR_REQUEST = "Request";
inline constexpr char const* ERROR_STATUS = "Status";

// The command's answer: the body of a 2xx answer, or the error.
using UploadDone = std::function<void(quorel::Result<std::string>)>;

// Opens and checks the file and builds the request on the calling thread (quickly, never
// waiting), then sends it on the process's transfer thread, which reads the file and reports the
// progress; `done` runs once, on the calling thread for a failure before sending, on the transfer
// thread otherwise. No thread waits on the network, so stalled uploads delay nothing else.
// POST when `method` is absent. Resolves with the body of a 2xx answer (as UTF-8 text).
// Only regular files are sent; only http and https addresses are used, redirects included; TLS
// peers are verified; there is no total time limit, but a transfer that moves (almost) nothing for
// 60 s fails with curl's timeout text. Content-Type and Content-Length (and
// Transfer-Encoding) entries of `headers` are skipped: the request always carries the form's own
// type and exact length.
void upload_multipart(shell::AppHandle& app, std::string url, std::string file_path, std::string file_field_name,
    std::vector<std::pair<std::string, std::string>> headers, std::optional<std::vector<std::pair<std::string, std::string>>> form_data,
    std::optional<HttpMethod> method, shell::Channel on_progress, UploadDone done);

} // namespace quorel_lib::commands::upload::commands
