#include "loopback_server.h"

#include <src/commands/upload/commands.h>
#include <support/fake_app_handle.h>

#include <fstream>
#include <gtest/gtest.h>
#include <future>
#include <mutex>
#include <sys/stat.h>

namespace upload = quorel_lib::commands::upload::commands;
using quorel::testing::LoopbackServer;
using quorel::testing::RawRequest;
using quorel::testing::Reply;
using Pairs = std::vector<std::pair<std::string, std::string>>;

namespace {

struct ProgressLog {
    std::mutex mutex;
    std::vector<nlohmann::json> messages;

    shell::Channel channel()
    {
        return shell::Channel(7, [this](nlohmann::json const& m) {
            std::lock_guard lock(mutex);
            messages.push_back(m);
        });
    }
};

class Upload : public ::testing::Test {
protected:
    std::filesystem::path dir = quorel::testing::make_test_dir("upload");
    quorel::testing::FakeAppHandle app { dir };
    ProgressLog progress;

    std::filesystem::path make_file(std::string const& name, std::size_t size)
    {
        auto path = dir / name;
        std::ofstream out(path, std::ios::binary);
        for (std::size_t i = 0; i < size; ++i)
            out.put(static_cast<char>('a' + i % 26));
        return path;
    }

    quorel::Result<std::string> run(std::string url, std::filesystem::path const& file, Pairs headers = {},
        std::optional<Pairs> form = std::nullopt, std::optional<upload::HttpMethod> method = std::nullopt)
    {
        return wait_for([&](upload::UploadDone done) {
            upload::upload_multipart(app, std::move(url), file.string(), "file", std::move(headers), std::move(form), method,
                progress.channel(), std::move(done));
        });
    }

    // Starts an upload and waits for its answer (failing loudly when none comes).
    static quorel::Result<std::string> wait_for(std::function<void(upload::UploadDone)> const& start)
    {
        auto answer = std::make_shared<std::promise<quorel::Result<std::string>>>();
        auto future = answer->get_future();
        start([answer](quorel::Result<std::string> result) { answer->set_value(std::move(result)); });
        if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
            return quorel::make_error("the upload did not answer within 30 s");
        return future.get();
    }
};

std::string file_content(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), {} };
}

} // namespace

TEST_F(Upload, SendsAnExactLengthMultipartBodyWithFieldsFirstAndTheCallersHeaders)
{
    LoopbackServer server([](RawRequest const&) { return Reply { 201, "{\"ok\":true}", {} }; });
    auto file = make_file("take one.wav", 20'000);

    auto result = run(server.url(), file,
        { { "Content-Type", "text/plain" }, { "content-length", "5" }, { "x-amz-acl", "private" }, { "X-Empty", "" } },
        Pairs { { "key", "uploads/a b" }, { "policy", "p\"q" } }, upload::HttpMethod::Put);

    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(*result, "{\"ok\":true}");
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    auto const& r = requests[0];
    EXPECT_EQ(r.request_line(), "PUT /upload HTTP/1.1");
    EXPECT_FALSE(r.chunked);
    EXPECT_EQ(r.header("content-length"), std::to_string(r.body.size()));
    EXPECT_EQ(r.header("x-amz-acl"), "private");
    EXPECT_TRUE(r.has_header("x-empty"));
    EXPECT_FALSE(r.has_header("expect"));

    auto content_type = r.header("content-type");
    ASSERT_TRUE(content_type.starts_with("multipart/form-data; boundary=")) << content_type;
    auto boundary = content_type.substr(std::string("multipart/form-data; boundary=").size());
    EXPECT_EQ(r.head.find("text/plain"), std::string::npos);

    std::string expected = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"key\"\r\n\r\nuploads/a b\r\n"
        + "--" + boundary + "\r\nContent-Disposition: form-data; name=\"policy\"\r\n\r\np\"q\r\n"
        + "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"take one.wav\"\r\n"
        + "Content-Type: application/octet-stream\r\n\r\n" + file_content(file) + "\r\n--" + boundary + "--\r\n";
    EXPECT_EQ(r.body, expected);
}

TEST_F(Upload, ReportsOneMessagePerChunkOfTheFile)
{
    LoopbackServer server;
    struct Case {
        std::size_t size;
        std::vector<std::uint64_t> chunks;
    };
    Case const cases[] = {
        { 20'000, { 8192, 8192, 3616 } },
        { 8192, { 8192 } },
        { 0, {} },
    };
    for (auto const& c : cases) {
        progress.messages.clear();
        auto result = run(server.url(), make_file("f" + std::to_string(c.size), c.size));
        ASSERT_TRUE(result) << result.error().message;
        ASSERT_EQ(progress.messages.size(), c.chunks.size()) << c.size;
        std::uint64_t total = 0;
        for (std::size_t i = 0; i < c.chunks.size(); ++i) {
            total += c.chunks[i];
            auto const& m = progress.messages[i];
            EXPECT_EQ(m.dump(), nlohmann::json({ { "progress", c.chunks[i] }, { "progressTotal", total }, { "total", c.size },
                                                   { "transferSpeed", m["transferSpeed"] } })
                                    .dump());
            EXPECT_EQ(std::vector<std::string>({ "progress", "progressTotal", "total", "transferSpeed" }),
                [&] {
                    std::vector<std::string> keys;
                    for (auto& [k, v] : m.items())
                        keys.push_back(k);
                    return keys;
                }());
        }
    }
    // The empty file still went out, as an empty file part.
    auto last = server.requests().back();
    EXPECT_NE(last.body.find("filename=\"f0\"\r\nContent-Type: application/octet-stream\r\n\r\n\r\n--"), std::string::npos);
}

TEST_F(Upload, StatusOutsideTwoHundredsIsAnErrorWithCodeAndBody)
{
    struct Case {
        Reply reply;
        bool ok;
        std::string text;
    };
    Case const cases[] = {
        { { 500, "disk full", {} }, false, "request failed with status code 500: disk full" },
        { { 403, "", {} }, false, "request failed with status code 403: " },
        { { 204, "", {} }, true, "" },
    };
    auto file = make_file("a.wav", 100);
    for (auto const& c : cases) {
        LoopbackServer server([&](RawRequest const&) { return c.reply; });
        auto result = run(server.url(), file);
        ASSERT_EQ(result.ok(), c.ok) << c.text;
        EXPECT_EQ(c.ok ? *result : result.error().message, c.text);
    }
}

TEST_F(Upload, RefusedBeforeAnyRequestIsSent)
{
    LoopbackServer server;
    auto file = make_file("a.wav", 100);
    auto fifo = dir / "pipe.wav";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string what;
        std::string url;
        std::filesystem::path file;
        Pairs headers;
        std::string code;
    };
    Case const cases[] = {
        { "missing file", server.url(), dir / "missing.wav", {}, upload::ERROR_IO },
        { "a folder", server.url(), dir, {}, upload::ERROR_IO },
        // Read on the transfer thread, a pipe would hold every transfer of the program.
        { "a FIFO", server.url(), fifo, {}, upload::ERROR_IO },
        { "LF in a value", server.url(), file, { { "X-A", "1\r\nX-Injected: 2" } }, upload::ERROR_REQUEST },
        { "NUL in a value", server.url(), file, { { "X-A", std::string("1\0" "2", 3) } }, upload::ERROR_REQUEST },
        { "CR in a name", server.url(), file, { { "X-A\r", "1" } }, upload::ERROR_REQUEST },
        { "file address", "file:///etc/passwd", file, {}, upload::ERROR_REQUEST },
        { "ftp address", "ftp://127.0.0.1:" + std::to_string(server.port()) + "/", file, {}, upload::ERROR_REQUEST },
    };
    for (auto const& c : cases) {
        progress.messages.clear();
        auto result = run(c.url, c.file, c.headers);
        ASSERT_FALSE(result) << c.what;
        EXPECT_EQ(result.error().code, c.code) << c.what;
        EXPECT_FALSE(result.error().message.empty()) << c.what;
        EXPECT_EQ(result.error().message.find("Injected: 2"), std::string::npos) << c.what;
        EXPECT_TRUE(progress.messages.empty()) << c.what;
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(Upload, RedirectToAnotherSchemeIsNotFollowed)
{
    LoopbackServer server([](RawRequest const&) { return Reply { 302, "", { { "Location", "file:///etc/passwd" } } }; });
    auto result = run(server.url(), make_file("a.wav", 10));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, upload::ERROR_REQUEST);
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST(HttpMethod, DecodesOnlyTheThreeUpperCaseTexts)
{
    for (auto [text, method] : { std::pair { "POST", upload::HttpMethod::Post }, { "PUT", upload::HttpMethod::Put },
             { "PATCH", upload::HttpMethod::Patch } })
        EXPECT_EQ(nlohmann::json(text).get<upload::HttpMethod>(), method);
    for (auto const& bad : { nlohmann::json("put"), nlohmann::json("GET"), nlohmann::json(1) })
        EXPECT_THROW(bad.get<upload::HttpMethod>(), nlohmann::json::exception) << bad;
}

TEST_F(Upload, TheFilePartKeepsTheSizeMeasuredAtTheStart)
{
    struct Case {
        char const* name;
        // Runs on the first progress message, i.e. after the first chunk was read.
        std::function<void(std::filesystem::path const&)> change;
        bool ok;
    };
    Case const cases[] = {
        { "grows", [](auto const& p) { std::ofstream(p, std::ios::app | std::ios::binary) << std::string(50'000, 'z'); }, true },
        { "shrinks", [](auto const& p) { std::filesystem::resize_file(p, 9000); }, false },
    };
    for (auto const& c : cases) {
        LoopbackServer server;
        auto file = make_file(std::string(c.name) + ".wav", 20'000);
        auto original = file_content(file);
        bool changed = false;
        auto result = wait_for([&](upload::UploadDone done) {
            upload::upload_multipart(app, server.url(), file.string(), "file", {}, std::nullopt, std::nullopt,
                shell::Channel(1, [&](nlohmann::json const&) {
                    if (!std::exchange(changed, true))
                        c.change(file);
                }),
                std::move(done));
        });
        ASSERT_TRUE(changed) << c.name;
        ASSERT_EQ(result.ok(), c.ok) << c.name;
        if (!c.ok) {
            EXPECT_EQ(result.error().code, upload::ERROR_REQUEST);
            EXPECT_NE(result.error().message.find("20000"), std::string::npos) << result.error().message;
            continue;
        }
        auto r = server.requests().at(0);
        EXPECT_EQ(r.header("content-length"), std::to_string(r.body.size()));
        EXPECT_NE(r.body.find("application/octet-stream\r\n\r\n" + original + "\r\n--"), std::string::npos) << c.name;
    }
}

TEST_F(Upload, PartFileNameIsTheLastComponentOrFile)
{
    LoopbackServer server;
    std::pair<std::string, std::string> const cases[] = {
        { "r\xc3\xa9union 1.wav", "filename=\"r\xc3\xa9union 1.wav\"" },
        { "bad\xff.wav", "filename=\"file\"" },
        { "quote\".wav", "filename=\"quote%22.wav\"" },
    };
    for (auto const& [name, expected] : cases) {
        ASSERT_TRUE(run(server.url(), make_file(name, 3))) << name;
        EXPECT_NE(server.requests().back().body.find(expected), std::string::npos) << name;
    }
}
