#include <shell/acl/access_control.h>
#include <shell/acl/bundled.h>
#include <shell/facilities/base64.h>
#include <shell/facilities/http.h>
#include <tests/cpp/facilities/plugin_harness.h>
#include <tests/support/loopback_server.h>

#include <gtest/gtest.h>

#include <atomic>

namespace {

using namespace quorel::testing;
using shell::facilities::base64_decode;
using shell::facilities::base64_encode;

bool has_final(std::vector<nlohmann::json> const& messages)
{
    return !messages.empty() && (messages.back().contains("end") || messages.back().contains("error"));
}

std::string body_of(std::vector<nlohmann::json> const& messages)
{
    std::string out;
    for (auto const& m : messages)
        if (m.contains("data")) {
            auto bytes = base64_decode(m["data"].get<std::string>());
            EXPECT_TRUE(bytes.ok());
            if (bytes)
                out.append(bytes->begin(), bytes->end());
        }
    return out;
}

// Three MiB and a few bytes, every byte value, no piece like another.
std::string const& large_body()
{
    static std::string const body = [] {
        std::string out;
        for (std::uint32_t i = 0; out.size() < 3 * 1024 * 1024 + 5; ++i)
            out += static_cast<char>((i * 2654435761u) >> 24);
        return out;
    }();
    return body;
}

class HttpFacilityTest : public ::testing::Test {
protected:
    HttpFacilityTest()
        : m_harness(make_test_dir("http"))
    {
        auto& s = m_server.server();
        s.Get("/stream", [this](httplib::Request const&, httplib::Response& response) {
            // Not a compressible type: a compressing server would hold the first part back.
            response.set_chunked_content_provider("application/octet-stream", [this](size_t, httplib::DataSink& sink) {
                sink.write("first-part", 10);
                // The second part is written only once the client has seen the first.
                std::unique_lock lock(m_mutex);
                m_changed.wait_for(lock, PATIENCE, [&] { return m_release_second; });
                sink.write("second-part", 11);
                sink.done();
                return true;
            });
        });
        s.Get("/endless", [this](httplib::Request const&, httplib::Response& response) {
            response.set_chunked_content_provider("application/octet-stream", [this](size_t, httplib::DataSink& sink) {
                std::string chunk(1024, 'x');
                std::unique_lock lock(m_mutex);
                // Writes until the client goes away, pacing itself; the test only waits for the end.
                while (sink.is_writable() && sink.write(chunk.data(), chunk.size()))
                    m_changed.wait_for(lock, std::chrono::milliseconds(20));
                m_endless_stopped = true;
                m_changed.notify_all();
                return false;
            });
        });
        s.Get("/large", [](httplib::Request const&, httplib::Response& response) { response.set_content(large_body(), "application/octet-stream"); });
        s.Post("/echo", [](httplib::Request const& request, httplib::Response& response) {
            response.set_content(request.body, "application/octet-stream");
            response.set_header("X-Seen-Method", request.method);
        });
        s.Get("/redirect-out", [this](httplib::Request const&, httplib::Response& response) { response.set_redirect(m_outside.origin() + "/steal"); });
        s.Post("/redirect-in", [](httplib::Request const&, httplib::Response& response) { response.set_redirect("/landing", 303); });
        s.Get("/landing", [](httplib::Request const& request, httplib::Response& response) {
            response.set_content("landed via " + request.method + " body " + std::to_string(request.body.size()), "text/plain");
        });
        m_outside.server().Get("/steal", [this](httplib::Request const&, httplib::Response& response) {
            ++m_outside_hits;
            response.set_content("secret", "text/plain");
        });

        auto acl = shell::acl::AccessControl::resolve(
            shell::acl::permission_table(), shell::acl::bundled_capabilities({ m_server.origin() + "/**" }));
        EXPECT_TRUE(acl.ok());
        m_http = shell::facilities::http_facility(acl.release_value());
    }

    // fetch + fetch_send; the head, or the error.
    Answer send(std::string const& method, std::string const& url, nlohmann::ordered_json body = nullptr)
    {
        auto rid = m_harness.call(*m_http, "fetch", { { "method", method }, { "url", url }, { "headers", nlohmann::json::array({ { "x-test", "1" } }) }, { "body", body } });
        if (!rid.ok)
            return rid;
        m_rid = rid.value.get<std::uint64_t>();
        return m_harness.call(*m_http, "fetch_send", { { "rid", m_rid } });
    }

    std::shared_ptr<PluginHarness::Pending> read_body(std::uint64_t channel)
    {
        return m_harness.start(*m_http, "fetch_read_body", { { "rid", m_rid }, { "onChunk", PluginHarness::channel_arg(channel) } });
    }

    PluginHarness m_harness;
    LoopbackServer m_outside;
    std::unique_ptr<shell::Plugin> m_http;
    std::uint64_t m_rid { 0 };
    std::atomic<int> m_outside_hits { 0 };
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_release_second { false };
    bool m_endless_stopped { false };
    // Last: stops serving before the state its handlers use goes away.
    LoopbackServer m_server;
};

TEST_F(HttpFacilityTest, StreamedBodyArrivesAsItIsWritten)
{
    auto head = send("GET", m_server.origin() + "/stream");
    ASSERT_TRUE(head.ok) << head.value;
    EXPECT_EQ(head.value["status"], 200);
    EXPECT_EQ(head.value["url"], m_server.origin() + "/stream");

    auto done = read_body(1);
    auto first = m_harness.wait_messages(1, [](auto const& m) { return !m.empty(); });
    EXPECT_EQ(body_of(first), "first-part"); // the server has not written the rest yet
    {
        std::lock_guard lock(m_mutex);
        m_release_second = true;
    }
    m_changed.notify_all();
    auto all = m_harness.wait_messages(1, has_final);
    EXPECT_EQ(body_of(all), "first-partsecond-part");
    EXPECT_EQ(all.back(), nlohmann::json({ { "end", true } }));
    auto answer = done->wait();
    ASSERT_TRUE(answer && answer->ok);
    // The rid is released once the body has been read.
    EXPECT_FALSE(m_harness.call(*m_http, "fetch_read_body", { { "rid", m_rid }, { "onChunk", PluginHarness::channel_arg(2) } }).ok);
}

TEST_F(HttpFacilityTest, CancelStopsARunningBody)
{
    auto head = send("GET", m_server.origin() + "/endless");
    ASSERT_TRUE(head.ok) << head.value;
    auto done = read_body(3);
    m_harness.wait_messages(3, [](auto const& m) { return !m.empty(); });
    EXPECT_TRUE(m_harness.call(*m_http, "fetch_cancel", { { "rid", m_rid } }).ok);
    auto all = m_harness.wait_messages(3, has_final);
    EXPECT_EQ(all.back(), nlohmann::json({ { "error", "request cancelled" } }));
    ASSERT_TRUE(done->wait().has_value());
    std::unique_lock lock(m_mutex);
    EXPECT_TRUE(m_changed.wait_for(lock, PATIENCE, [&] { return m_endless_stopped; })) << "the server kept sending";
    // Cancelling again, or an unknown rid, is harmless.
    lock.unlock();
    EXPECT_TRUE(m_harness.call(*m_http, "fetch_cancel", { { "rid", m_rid } }).ok);
}

TEST_F(HttpFacilityTest, BinaryBodiesRoundTripUnchanged)
{
    std::string bytes;
    for (int round = 0; round < 300; ++round)
        for (int b = 0; b < 256; ++b)
            bytes += static_cast<char>(b);
    auto head = send("POST", m_server.origin() + "/echo", base64_encode(bytes));
    ASSERT_TRUE(head.ok) << head.value;
    EXPECT_EQ(head.value["status"], 200);
    read_body(4);
    auto all = m_harness.wait_messages(4, has_final);
    EXPECT_EQ(all.back(), nlohmann::json({ { "end", true } }));
    EXPECT_TRUE(body_of(all) == bytes) << "the body changed on its way";
}

TEST_F(HttpFacilityTest, LargeBodyArrivesWholeInPiecesOfAtMostOneMebibyte)
{
    auto head = send("GET", m_server.origin() + "/large");
    ASSERT_TRUE(head.ok) << head.value;
    read_body(6);
    auto all = m_harness.wait_messages(6, has_final);
    EXPECT_EQ(all.back(), nlohmann::json({ { "end", true } }));
    EXPECT_TRUE(body_of(all) == large_body()) << "the body changed on its way";
    for (auto const& m : all) {
        if (m.contains("data")) {
            EXPECT_LE(base64_decode(m["data"].get<std::string>())->size(), 1024u * 1024u);
        }
    }
}

TEST_F(HttpFacilityTest, RedirectsAreCheckedAgainstTheScope)
{
    auto refused = send("GET", m_server.origin() + "/redirect-out");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.value, "url not allowed on the configured scope: " + m_outside.origin() + "/steal");
    EXPECT_EQ(m_outside_hits.load(), 0);

    // Inside the scope a 303 is followed as GET without the body.
    auto followed = send("POST", m_server.origin() + "/redirect-in", base64_encode("payload"));
    ASSERT_TRUE(followed.ok) << followed.value;
    EXPECT_EQ(followed.value["url"], m_server.origin() + "/landing");
    read_body(5);
    EXPECT_EQ(body_of(m_harness.wait_messages(5, has_final)), "landed via GET body 0");
}

TEST_F(HttpFacilityTest, RefusesBadRequestsBeforeSending)
{
    struct Case {
        nlohmann::ordered_json args;
        std::string error;
    } const cases[] = {
        { { { "method", "GET" }, { "url", m_outside.origin() + "/steal" } }, "url not allowed on the configured scope: " + m_outside.origin() + "/steal" },
        { { { "method", "GET" }, { "url", "https://127.0.0.1:1/" } }, "url not allowed on the configured scope: https://127.0.0.1:1/" },
        { { { "method", "GE T" }, { "url", m_server.origin() + "/" } }, "invalid method: GE T" },
        { { { "method", "GET" }, { "url", "not a url" } }, "invalid URL: not a url" },
        { { { "method", "GET" }, { "url", m_server.origin() + "/" }, { "headers", nlohmann::json::array({ { "x-a", "1\r\nx-b: 2" } }) } }, "invalid header: x-a" },
        { { { "method", "POST" }, { "url", m_server.origin() + "/" }, { "body", "%%%" } }, "invalid args `body` for command `fetch`: expected base64 data" },
    };
    for (auto const& c : cases) {
        auto answer = m_harness.call(*m_http, "fetch", c.args);
        EXPECT_FALSE(answer.ok) << c.args;
        EXPECT_EQ(answer.value, c.error);
    }
    EXPECT_EQ(m_outside_hits.load(), 0);
    // The window decides the scope: "main" has no HTTP rights at all.
    EXPECT_FALSE(m_harness.call(*m_http, "fetch", { { "method", "GET" }, { "url", m_server.origin() + "/stream" } }, "main").ok);
}

} // namespace
