#include <src/commands/upload/commands.h>

#include <shell/facilities/curl_loop.h>

#include <sys/base/fd.h>
#include <sys/base/log.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <curl/curl.h>
#include <fcntl.h>
#include <filesystem>
#include <fmt/format.h>
#include <glib.h>
#include <memory>
#include <mutex>
#include <random>
#include <span>
#include <sys/stat.h>
#include <unistd.h>

namespace quorel_lib::commands::upload::commands {

namespace {

constexpr quorel::log::Logger LOG { "quorel_lib::commands::upload::commands" };

using transfer_stats::TransferStats;

quorel::Error io_error(std::string message) { return quorel::Error { ERROR_IO, std::move(message) }; }
quorel::Error request_error(std::string message) { return quorel::Error { ERROR_REQUEST, std::move(message) }; }

std::string utf8_lossy(std::string_view bytes)
{
    std::unique_ptr<gchar, decltype(&g_free)> valid(
        g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size())), &g_free);
    return valid ? std::string(valid.get()) : std::string();
}

std::string lower(std::string_view s)
{
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// The file part's bytes: read in chunks of at most CHUNK_BYTES, each counted and reported on the
// channel right after it was read and before the HTTP client gets it. Never reads past the size
// measured when the upload began, so the declared length always holds.
class ChunkedFile {
public:
    ChunkedFile(quorel::Fd file, shell::Channel channel, std::uint64_t size, TransferStats stats)
        : m_file(std::move(file))
        , m_channel(std::move(channel))
        , m_size(size)
        , m_stats(stats)
    {
    }

    bool finished() const { return m_read == m_size; }

    // The next chunk; empty once `size` bytes have been read.
    quorel::Result<std::span<char const>> next_chunk()
    {
        if (finished())
            return std::span<char const> {};
        auto want = static_cast<std::size_t>(std::min<std::uint64_t>(CHUNK_BYTES, m_size - m_read));
        ssize_t n;
        do
            n = ::read(m_file.get(), m_buffer, want);
        while (n < 0 && errno == EINTR);
        if (n < 0)
            return request_error(fmt::format("error reading the file: {}", std::strerror(errno)));
        if (n == 0)
            return request_error(fmt::format("the file ended after {} of the {} bytes it held when the upload began", m_read, m_size));
        m_read += static_cast<std::uint64_t>(n);
        report(static_cast<std::uint64_t>(n));
        return std::span<char const>(m_buffer, static_cast<std::size_t>(n));
    }

private:
    void report(std::uint64_t n)
    {
        auto rate = m_stats.record_chunk(n, TransferStats::Clock::now());
        nlohmann::json message = UploadProgress { n, m_stats.bytes_sent(), m_size, rate };
        // A window that went away makes sending a no-op; the upload goes on.
        m_channel.send(message);
    }

    quorel::Fd m_file;
    shell::Channel m_channel;
    std::uint64_t m_size;
    std::uint64_t m_read { 0 };
    TransferStats m_stats;
    char m_buffer[CHUNK_BYTES];
};

// Turns the opened file into the streamed body of the file part, with a fresh rate window.
std::unique_ptr<ChunkedFile> file_to_body(quorel::Fd file, shell::Channel channel, std::uint64_t size)
{
    return std::make_unique<ChunkedFile>(std::move(file), std::move(channel), size, TransferStats(TransferStats::Clock::now()));
}

// Inside a part's Content-Disposition, the way browsers write form names.
std::string escape_disposition_name(std::string_view name)
{
    std::string out;
    for (char c : name) {
        switch (c) {
        case '"':
            out += "%22";
            break;
        case '\r':
            out += "%0D";
            break;
        case '\n':
            out += "%0A";
            break;
        case '\0':
            out += "%00";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string random_boundary()
{
    std::random_device random;
    std::string boundary = "----QuorelFormBoundary";
    for (int i = 0; i < 4; ++i)
        boundary += fmt::format("{:08x}", random());
    return boundary;
}

// multipart/form-data (RFC 7578): the text parts, then the file part, streamed to curl. The file
// part is always last.
class MultipartBody {
public:
    MultipartBody(std::string boundary, std::vector<std::pair<std::string, std::string>> const& fields,
        std::string const& file_field, std::string const& file_name, std::uint64_t file_size,
        std::unique_ptr<ChunkedFile> file)
        : m_boundary(std::move(boundary))
        , m_file(std::move(file))
    {
        for (auto& [name, value] : fields) {
            m_head += fmt::format("--{}\r\nContent-Disposition: form-data; name=\"{}\"\r\n\r\n", m_boundary,
                escape_disposition_name(name));
            m_head += value;
            m_head += "\r\n";
        }
        m_head += fmt::format("--{}\r\nContent-Disposition: form-data; name=\"{}\"; filename=\"{}\"\r\n"
                              "Content-Type: application/octet-stream\r\n\r\n",
            m_boundary, escape_disposition_name(file_field), escape_disposition_name(file_name));
        m_tail = fmt::format("\r\n--{}--\r\n", m_boundary);
        m_length = m_head.size() + file_size + m_tail.size();
    }

    std::uint64_t length() const { return m_length; }
    std::string content_type() const { return "multipart/form-data; boundary=" + m_boundary; }
    std::optional<quorel::Error> const& error() const { return m_error; }

    // CURLOPT_READFUNCTION: fills curl's buffer with as many bytes as fit.
    static std::size_t read(char* out, std::size_t size, std::size_t count, void* self)
    {
        return static_cast<MultipartBody*>(self)->fill(out, size * count);
    }

private:
    std::size_t fill(char* out, std::size_t capacity)
    {
        std::size_t written = 0;
        auto copy = [&](std::string_view from, std::size_t& pos) {
            auto n = std::min(capacity - written, from.size() - pos);
            std::memcpy(out + written, from.data() + pos, n);
            pos += n;
            written += n;
        };
        while (written < capacity) {
            if (m_head_pos < m_head.size()) {
                copy(m_head, m_head_pos);
            } else if (m_pending_pos < m_pending.size()) {
                auto n = std::min(capacity - written, m_pending.size() - m_pending_pos);
                std::memcpy(out + written, m_pending.data() + m_pending_pos, n);
                m_pending_pos += n;
                written += n;
            } else if (!m_file->finished()) {
                auto chunk = m_file->next_chunk();
                if (!chunk) {
                    m_error = chunk.release_error();
                    return CURL_READFUNC_ABORT;
                }
                m_pending = *chunk;
                m_pending_pos = 0;
            } else if (m_tail_pos < m_tail.size()) {
                copy(m_tail, m_tail_pos);
            } else {
                break;
            }
        }
        return written;
    }

    std::string m_boundary;
    std::string m_head;
    std::size_t m_head_pos { 0 };
    std::unique_ptr<ChunkedFile> m_file;
    std::span<char const> m_pending;
    std::size_t m_pending_pos { 0 };
    std::string m_tail;
    std::size_t m_tail_pos { 0 };
    std::uint64_t m_length { 0 };
    std::optional<quorel::Error> m_error;
};

// RFC 7230 token characters.
bool is_header_name(std::string_view name)
{
    if (name.empty())
        return false;
    return std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) || std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
    });
}

// Visible text, blanks and tabs: CR, LF, NUL and other control bytes would split or end the header.
bool is_header_value(std::string_view value)
{
    return std::all_of(value.begin(), value.end(), [](unsigned char c) { return c == '\t' || (c >= 32 && c != 127); });
}

constexpr long STALL_MIN_BYTES_PER_SECOND = 1;
constexpr long STALL_SECONDS = 60;

using CurlHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using CurlList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

quorel::Result<void> append(CurlList& list, std::string const& line)
{
    auto* next = curl_slist_append(list.get(), line.c_str());
    if (!next)
        return request_error("out of memory while building the request headers");
    list.release();
    list.reset(next);
    return {};
}

std::size_t collect_body(char* data, std::size_t size, std::size_t count, void* out)
{
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

void init_curl_once()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One upload in flight: everything libcurl points into lives here, on the heap, until the
// transfer thread has finished with it.
struct UploadTransfer {
    CurlHandle curl { nullptr, &curl_easy_cleanup };
    CurlList header_list { nullptr, &curl_slist_free_all };
    std::unique_ptr<MultipartBody> body;
    std::string response_body;
    char error_buffer[CURL_ERROR_SIZE] = {};
};

// Everything before the network: the file opened and checked, the form and the request built.
// Quick, and never waits: the file is opened without blocking and must be a regular file.
quorel::Result<std::unique_ptr<UploadTransfer>> prepare(std::string const& url, std::string const& file_path,
    std::string const& file_field_name, std::vector<std::pair<std::string, std::string>> const& headers,
    std::optional<std::vector<std::pair<std::string, std::string>>> const& form_data, HttpMethod method, shell::Channel on_progress)
{
    // O_NONBLOCK only for the open itself, so a FIFO at the path cannot hold the caller there.
    quorel::Fd file(::open(file_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0)
        return io_error(std::strerror(errno));
    ::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
    struct stat st { };
    if (::fstat(file.get(), &st) != 0)
        return io_error(std::strerror(errno));
    if (S_ISDIR(st.st_mode))
        return io_error(std::strerror(EISDIR));
    // The file is read on the transfer thread, which must never wait on a pipe or a device.
    if (!S_ISREG(st.st_mode))
        return io_error("not a regular file");
    auto const size = static_cast<std::uint64_t>(st.st_size);

    auto name_component = std::filesystem::path(file_path).filename().native();
    std::string part_file_name = "file";
    if (!name_component.empty() && name_component != "." && name_component != ".."
        && g_utf8_validate(name_component.data(), static_cast<gssize>(name_component.size()), nullptr))
        part_file_name = name_component;

    LOG.debug("Uploading file: {} (size: {} bytes) to field: {}", part_file_name, size, file_field_name);

    std::vector<std::pair<std::string, std::string>> fields;
    if (form_data)
        fields = *form_data;

    // The boundary must not occur in the text we write; the file's bytes are left to chance
    // (2^-128 per position).
    std::string boundary;
    do {
        boundary = random_boundary();
    } while (std::any_of(fields.begin(), fields.end(), [&](auto& f) {
        return f.first.find(boundary) != std::string::npos || f.second.find(boundary) != std::string::npos;
    }));

    auto t = std::make_unique<UploadTransfer>();
    t->body = std::make_unique<MultipartBody>(boundary, fields, file_field_name, part_file_name, size,
        file_to_body(std::move(file), std::move(on_progress), size));
    auto& body = *t->body;
    LOG.debug("Added file to multipart form with length: {}", size);

    if (url.find('\0') != std::string::npos)
        return request_error("invalid URL: it contains a NUL character");

    QUOREL_TRY_VOID(append(t->header_list, "Content-Type: " + body.content_type()));
    bool caller_expect = false;
    for (auto& [name, value] : headers) {
        auto key = lower(name);
        if (key == "content-type" || key == "content-length" || key == "transfer-encoding")
            continue;
        if (!is_header_name(name))
            return request_error(fmt::format("invalid HTTP header name {}", quorel::log::debug_string(name)));
        // The value may be a credential: it is never part of a message.
        if (!is_header_value(value))
            return request_error(fmt::format("invalid HTTP header value for {}", name));
        caller_expect = caller_expect || key == "expect";
        // "Name;" is how curl is told to send a header with an empty value.
        QUOREL_TRY_VOID(append(t->header_list, value.empty() ? name + ";" : name + ": " + value));
    }
    // curl would otherwise wait for "100 Continue" before sending a large body.
    if (!caller_expect)
        QUOREL_TRY_VOID(append(t->header_list, "Expect:"));

    init_curl_once();
    t->curl.reset(curl_easy_init());
    if (!t->curl)
        return request_error("cannot create an HTTP client");
    auto* h = t->curl.get();
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, t->error_buffer);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    if (method != HttpMethod::Post)
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, to_text(method).data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.length()));
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &MultipartBody::read);
    curl_easy_setopt(h, CURLOPT_READDATA, &body);
    // curl's own send buffer, filled with many 8 KiB chunks per call: fewer, larger socket writes
    // (measured on loopback: 64 KiB gives about 0.77 of the curl tool's throughput, 1 MiB 1.09).
    curl_easy_setopt(h, CURLOPT_UPLOAD_BUFFERSIZE, 1024L * 1024L);
    // No total limit (a large file on a slow line takes what it takes), but a transfer that moves
    // less than STALL_MIN_BYTES_PER_SECOND for STALL_SECONDS on end (a peer that stopped reading
    // or never answers) fails, so the caller is told instead of waiting for good.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, STALL_MIN_BYTES_PER_SECOND);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, STALL_SECONDS);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, t->header_list.get());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &collect_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t->response_body);
    return t;
}

// Transfer thread: what the finished transfer answers.
quorel::Result<std::string> outcome(UploadTransfer& t, CURLcode code)
{
    if (code != CURLE_OK) {
        if (t.body->error())
            return *t.body->error();
        return request_error(t.error_buffer[0] ? std::string(t.error_buffer) : std::string(curl_easy_strerror(code)));
    }
    long status = 0;
    curl_easy_getinfo(t.curl.get(), CURLINFO_RESPONSE_CODE, &status);
    auto text = utf8_lossy(t.response_body);
    if (status >= 200 && status <= 299)
        return text;
    return quorel::Error { ERROR_STATUS, fmt::format("request failed with status code {}: {}", status, text) };
}

} // namespace

std::optional<HttpMethod> http_method_from_text(std::string_view text)
{
    if (text == "POST")
        return HttpMethod::Post;
    if (text == "PUT")
        return HttpMethod::Put;
    if (text == "PATCH")
        return HttpMethod::Patch;
    return std::nullopt;
}

std::string_view to_text(HttpMethod method)
{
    switch (method) {
    case HttpMethod::Post:
        return "POST";
    case HttpMethod::Put:
        return "PUT";
    case HttpMethod::Patch:
        return "PATCH";
    }
    return "POST";
}

void from_json(nlohmann::json const& j, HttpMethod& method)
{
    if (!j.is_string())
        throw nlohmann::json::type_error::create(302, fmt::format("type must be string, but is {}", j.type_name()), &j);
    auto parsed = http_method_from_text(j.get_ref<std::string const&>());
    if (!parsed)
        throw nlohmann::json::other_error::create(501, "unknown variant, expected one of \"POST\", \"PUT\", \"PATCH\"", &j);
    method = *parsed;
}

void to_json(nlohmann::json& j, HttpMethod method) { j = std::string(to_text(method)); }

void to_json(nlohmann::json& j, UploadProgress const& p)
{
    j = nlohmann::json {
        { "progress", p.progress },
        { "progressTotal", p.progress_total },
        { "total", p.total },
        { "transferSpeed", p.transfer_speed },
    };
}

void upload_multipart([[maybe_unused]] shell::AppHandle& app, std::string url, std::string file_path, std::string file_field_name,
    std::vector<std::pair<std::string, std::string>> headers, std::optional<std::vector<std::pair<std::string, std::string>>> form_data,
    std::optional<HttpMethod> method, shell::Channel on_progress, UploadDone done)
{
    std::unique_ptr<UploadTransfer> prepared;
    // Nothing may escape into the caller's loop: an unexpected failure becomes the call's error.
    try {
        auto result = prepare(url, file_path, file_field_name, headers, form_data, method.value_or(HttpMethod::Post), std::move(on_progress));
        if (!result) {
            done(result.release_error());
            return;
        }
        prepared = result.release_value();
    } catch (std::exception const& e) {
        done(io_error(fmt::format("the upload failed: {}", e.what())));
        return;
    }
    // Shared by the posted start and the completion: whichever runs last frees the transfer.
    std::shared_ptr<UploadTransfer> transfer(std::move(prepared));
    auto& loop = shell::facilities::CurlLoop::instance();
    loop.post([&loop, transfer, done = std::move(done)]() mutable {
        loop.add(transfer->curl.get(), [transfer, done = std::move(done)](int code) { done(outcome(*transfer, static_cast<CURLcode>(code))); });
    });
}

} // namespace quorel_lib::commands::upload::commands
