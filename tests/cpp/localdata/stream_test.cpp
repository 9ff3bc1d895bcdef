#include <src/streaming.h>
#include <support/fake_app_handle.h>

#include <fstream>
#include <unistd.h>
#include <gtest/gtest.h>

namespace streaming = quorel_lib::streaming;

namespace {

constexpr std::uint64_t SIZE = 5'000'000;

std::uint8_t byte_at(std::uint64_t i) { return static_cast<std::uint8_t>((i * 7 + i / 251) % 256); }

void write_file(std::filesystem::path const& path, std::uint64_t size)
{
    std::ofstream out(path, std::ios::binary);
    for (std::uint64_t i = 0; i < size; ++i)
        out.put(static_cast<char>(byte_at(i)));
}

std::string header(shell::SchemeResponse const& r, std::string_view name)
{
    for (auto& [n, v] : r.headers)
        if (n == name)
            return v;
    return "<absent>";
}

std::vector<std::uint8_t> const& bytes(shell::SchemeResponse const& r) { return std::get<std::vector<std::uint8_t>>(r.body); }

class Stream : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        root = new std::filesystem::path(quorel::testing::make_test_dir("stream"));
        auto rec = *root / "data" / "recordings";
        std::filesystem::create_directories(rec);
        write_file(rec / "rec1.wav", SIZE);
        write_file(rec / "take two.mp3", 10);
        write_file(rec / "plain", 10);
        write_file(rec / "LOUD.MP3", 10);
        write_file(rec / "empty.wav", 0);
        write_file(rec / "rec1_seg0.wav", 10);
        write_file(*root / "data" / "secret.wav", 10);
        std::filesystem::create_directories(rec / "folder.wav");
        std::filesystem::create_symlink(*root / "data" / "secret.wav", rec / "linked.wav");
        std::filesystem::create_symlink("/etc/passwd", rec / "passwd.wav");
    }
    static inline std::filesystem::path* root = nullptr;

    static quorel::Result<shell::SchemeResponse> get(std::string path, std::optional<std::string> range = std::nullopt)
    {
        shell::SchemeRequest request;
        request.uri = "stream://localhost" + path;
        request.method = "GET";
        request.path = std::move(path);
        if (range)
            request.headers["range"] = *range;
        return streaming::get_stream_response(*root / "data" / "recordings", request);
    }
};

} // namespace

TEST_F(Stream, RangesOfALargeFile)
{
    struct Case {
        std::string range;
        int status;
        std::string content_range;
        std::uint64_t first;
        std::uint64_t length;
    };
    Case const cases[] = {
        { "bytes=0-", 206, "bytes 0-1023999/5000000", 0, 1'024'000 },
        { "bytes=1000-1999", 206, "bytes 1000-1999/5000000", 1000, 1000 },
        { "bytes=0-0", 206, "bytes 0-0/5000000", 0, 1 },
        { "bytes=-500", 206, "bytes 4999500-4999999/5000000", 4'999'500, 500 },
        { "bytes=-9000000", 206, "bytes 0-1023999/5000000", 0, 1'024'000 },
        { "bytes=4999999-9999999", 206, "bytes 4999999-4999999/5000000", 4'999'999, 1 },
        { "bytes=100-99999999", 206, "bytes 100-1024099/5000000", 100, 1'024'000 },
        { "bytes=0-99,200-299", 206, "bytes 0-99/5000000", 0, 100 },
        { "bytes = 5-6", 416, "bytes */5000000", 0, 0 },
        { "bytes= 5 - 6 ,", 206, "bytes 5-6/5000000", 5, 2 },
        { "bytes=5000000-", 416, "bytes */5000000", 0, 0 },
        { "bytes=5000000-,1-2", 206, "bytes 1-2/5000000", 1, 2 },
        { "bytes=-0", 416, "bytes */5000000", 0, 0 },
        { "items=0-10", 416, "bytes */5000000", 0, 0 },
        { "", 416, "bytes */5000000", 0, 0 },
        { "bytes=", 416, "bytes */5000000", 0, 0 },
        { "bytes=2-1", 416, "bytes */5000000", 0, 0 },
        { "bytes=0-1234567890123456789012345", 416, "bytes */5000000", 0, 0 },
        { "bytes=18446744073709551616-", 416, "bytes */5000000", 0, 0 },
        { "bytes=+1-2", 416, "bytes */5000000", 0, 0 },
    };
    for (auto const& c : cases) {
        auto response = get("/rec1", c.range);
        ASSERT_TRUE(response) << c.range << ": " << response.error().message;
        EXPECT_EQ(response->status, c.status) << c.range;
        EXPECT_EQ(header(*response, "Content-Range"), c.content_range) << c.range;
        if (c.status != 206) {
            EXPECT_EQ(response->headers.size(), 1u) << c.range;
            EXPECT_TRUE(bytes(*response).empty());
            continue;
        }
        EXPECT_EQ(header(*response, "Content-Length"), std::to_string(c.length)) << c.range;
        EXPECT_EQ(header(*response, "Content-Type"), "audio/wav");
        EXPECT_EQ(header(*response, "Accept-Ranges"), "bytes");
        EXPECT_EQ(header(*response, "Access-Control-Allow-Origin"), "*");
        EXPECT_EQ(header(*response, "Cache-Control"), "no-cache");
        auto const& body = bytes(*response);
        ASSERT_EQ(body.size(), c.length) << c.range;
        for (std::uint64_t i = 0; i < c.length; i += 997)
            ASSERT_EQ(body[i], byte_at(c.first + i)) << c.range << " at " << i;
        EXPECT_EQ(body.back(), byte_at(c.first + c.length - 1)) << c.range;
    }
}

TEST_F(Stream, FindsFilesByIdentifierOnly)
{
    struct Case {
        std::string path;
        int status;
        std::string type;
    };
    Case const cases[] = {
        { "/take%20two", 200, "audio/mpeg" },
        { "/take two", 200, "audio/mpeg" },
        { "/plain", 200, "audio/wav" },
        { "/LOUD", 200, "audio/mpeg" },
        { "/rec1.wav", 404, "" },
        { "/rec1_seg0", 200, "audio/wav" },
        { "/rec", 404, "" },
        { "/../secret", 404, "" },
        { "/..%2Fsecret", 404, "" },
        { "/%2E%2E/secret", 404, "" },
        { "/take+two", 404, "" },
        { "/%zz", 404, "" },
        { "/%FF", 404, "" },
    };
    for (auto const& c : cases) {
        auto response = get(c.path);
        ASSERT_TRUE(response) << c.path;
        EXPECT_EQ(response->status, c.status) << c.path;
        if (c.status == 404) {
            EXPECT_TRUE(response->headers.empty()) << c.path;
            continue;
        }
        EXPECT_EQ(header(*response, "Content-Type"), c.type) << c.path;
        EXPECT_EQ(header(*response, "Content-Length"), "10") << c.path;
        auto const& file = std::get<shell::FileBody>(response->body);
        EXPECT_EQ(file.length, 10u);
        EXPECT_EQ(file.path.parent_path(), *root / "data" / "recordings");
    }
}

TEST_F(Stream, WholeFileAnswersAreStreamedFromDisk)
{
    auto response = get("/rec1");
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(header(*response, "Content-Length"), "5000000");
    EXPECT_EQ(header(*response, "Content-Range"), "<absent>");
    auto const& file = std::get<shell::FileBody>(response->body);
    EXPECT_EQ(file.path, *root / "data" / "recordings" / "rec1.wav");
    EXPECT_EQ(file.length, SIZE);
    // The shell streams the descriptor that was checked, not whatever the name holds later.
    ASSERT_TRUE(file.fd);
    std::filesystem::remove(file.path);
    std::uint8_t first[3] {};
    ASSERT_EQ(::pread(file.fd->get(), first, 3, 0), 3);
    EXPECT_EQ(first[2], byte_at(2));
    write_file(file.path, SIZE);

    auto empty = get("/empty");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->status, 200);
    EXPECT_EQ(header(*empty, "Content-Length"), "0");
    auto empty_ranged = get("/empty", "bytes=0-");
    ASSERT_TRUE(empty_ranged);
    EXPECT_EQ(empty_ranged->status, 416);
    EXPECT_EQ(header(*empty_ranged, "Content-Range"), "bytes */0");
}

TEST_F(Stream, FailuresBecomeFiveHundredWithTheReason)
{
    auto bad_header = get("/rec1", "bytes=0-\x01");
    ASSERT_FALSE(bad_header);
    auto folder = get("/folder");
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().message, "Is a directory");
    // Links are never followed, whole or ranged.
    for (auto const* id : { "/linked", "/passwd" })
        for (auto range : { std::optional<std::string> {}, std::optional<std::string> { "bytes=0-9" } }) {
            auto linked = get(id, range);
            ASSERT_FALSE(linked) << id;
            EXPECT_EQ(linked.error().message, "not a regular file") << id;
        }

    quorel::testing::FakeAppHandle app(*root);
    shell::SchemeRequest request { "stream://localhost/rec1", "GET", "/rec1", { { "range", "bytes=0-\x7f" } }, "settings" };
    auto answer = streaming::respond(&app, request);
    EXPECT_EQ(answer.status, 500);
    // The page must be able to read the failure, so it carries the CORS header too.
    EXPECT_EQ(answer.headers,
        (std::vector<std::pair<std::string, std::string>> { { "Content-Type", "text/plain" }, { "Access-Control-Allow-Origin", "*" } }));
    EXPECT_EQ(std::string(bytes(answer).begin(), bytes(answer).end()), bad_header.error().message);

    app.missing_data_dir = true;
    request.headers.clear();
    auto no_dir = streaming::respond(&app, request);
    EXPECT_EQ(no_dir.status, 500);
    EXPECT_EQ(std::string(bytes(no_dir).begin(), bytes(no_dir).end()), "Failed to get app data dir: unknown path");

    EXPECT_EQ(streaming::respond(nullptr, request).status, 500);
}

TEST(StreamScheme, MissingRecordingsFolderIsNotFoundAndNotCreated)
{
    auto dir = quorel::testing::make_test_dir("stream-empty");
    quorel::testing::FakeAppHandle app(dir);
    std::optional<shell::SchemeResponse> answer;
    auto handler = streaming::get_protocol_handler([&] { return &app; });
    handler(shell::SchemeRequest { "stream://localhost/x", "GET", "/x", {}, "settings" },
        [&](shell::SchemeResponse r) { answer = std::move(r); });
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 404);
    EXPECT_FALSE(std::filesystem::exists(dir / "data" / "recordings"));
}

TEST(StreamScheme, MimeTypes)
{
    std::pair<char const*, char const*> const cases[] = {
        { "wav", "audio/wav" }, { "MP3", "audio/mpeg" }, { "m4a", "audio/mp4" }, { "aac", "audio/aac" },
        { "ogg", "audio/ogg" }, { "Opus", "audio/opus" }, { "flac", "audio/flac" }, { "webm", "audio/webm" },
        { "txt", "audio/wav" }, { "", "audio/wav" },
    };
    for (auto [ext, mime] : cases)
        EXPECT_EQ(streaming::get_mime_type(ext), mime) << ext;
}
