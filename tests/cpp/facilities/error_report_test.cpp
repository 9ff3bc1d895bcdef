#include <shell/facilities/error_report.h>
#include <sys/crash/envelope.h>
#include <sys/crash/error_reporter.h>
#include <sys/crash/redact.h>
#include <tests/cpp/facilities/plugin_harness.h>
#include <tests/support/loopback_server.h>

#include <gtest/gtest.h>

namespace {

using namespace quorel::testing;

class ErrorReportTest : public ::testing::Test {
protected:
    ErrorReportTest()
        : m_harness(make_test_dir("error-report"))
    {
        m_server.server().Post(R"(/api/(\d+)/envelope/)", [this](httplib::Request const& request, httplib::Response&) {
            {
                std::lock_guard lock(m_mutex);
                m_received.push_back({ request.matches[1], request.get_param_value("sentry_key"), request.body });
            }
            m_changed.notify_all();
        });
        auto client = sys::crash::ErrorReporter::create({ "http://publickey@127.0.0.1:" + std::to_string(m_server.port()) + "/42", "quorel@1.6.0" });
        EXPECT_TRUE(client.ok());
        m_client = client.release_value();
        m_facility = shell::facilities::error_report_facility(m_client.get());
    }

    struct Received {
        std::string project;
        std::string key;
        std::string body;
    };

    // The first received envelope holding an event, waiting at most PATIENCE.
    std::optional<std::pair<Received, nlohmann::json>> wait_event()
    {
        std::unique_lock lock(m_mutex);
        std::optional<std::pair<Received, nlohmann::json>> found;
        m_changed.wait_for(lock, PATIENCE, [&] {
            for (auto const& r : m_received) {
                auto envelope = sys::crash::Envelope::parse(r.body);
                if (!envelope)
                    continue;
                for (auto const& item : envelope->items)
                    if (item.header.value("type", "") == "event") {
                        found = { r, nlohmann::json::parse(item.payload) };
                        return true;
                    }
            }
            return false;
        });
        return found;
    }

    PluginHarness m_harness;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Received> m_received;
    LoopbackServer m_server;
    std::unique_ptr<sys::crash::ErrorReporter> m_client;
    std::unique_ptr<shell::Plugin> m_facility;
};

TEST_F(ErrorReportTest, PageEnvelopeGoesOutWithTheNativeScope)
{
    auto crumb = m_harness.call(*m_facility, "breadcrumb",
        { { "breadcrumb", { { "category", "navigation" }, { "message", "to /settings" }, { "data", { { "url", "https://app.example/cb?code=abc123&x=1" } } } } } });
    ASSERT_TRUE(crumb.ok) << crumb.value;

    // As the page's client writes it: header, then an event item without a length.
    std::string envelope = R"({"event_id":"0123456789abcdef0123456789abcdef","sent_at":"2026-12-01T10:00:00Z"})"
                           "\n"
                           R"({"type":"event"})"
                           "\n"
                           R"({"event_id":"0123456789abcdef0123456789abcdef","platform":"javascript","exception":{"values":[{"type":"TypeError","value":"x is undefined"}]},"request":{"headers":{"Authorization":"Bearer secret-token"}}})"
                           "\n";
    auto sent = m_harness.call(*m_facility, "envelope", { { "envelope", envelope } });
    ASSERT_TRUE(sent.ok) << sent.value;

    auto event = wait_event();
    ASSERT_TRUE(event.has_value()) << "no event reached the service";
    auto const& [request, payload] = *event;
    EXPECT_EQ(request.project, "42");
    EXPECT_EQ(request.key, "publickey");
    EXPECT_EQ(payload["event_id"], "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(payload["platform"], "javascript");
    EXPECT_EQ(payload["release"], "quorel@1.6.0");
    EXPECT_EQ(payload["environment"], "production");
    ASSERT_EQ(payload["breadcrumbs"]["values"].size(), 1u);
    auto const& b = payload["breadcrumbs"]["values"][0];
    EXPECT_EQ(b["message"], "to /settings");
    EXPECT_TRUE(b.contains("timestamp"));
    // Secrets never leave the machine.
    EXPECT_EQ(b["data"]["url"], "https://app.example/cb?code=[Filtered]&x=1");
    EXPECT_EQ(payload["request"]["headers"]["Authorization"], "[Filtered]");
    EXPECT_EQ(request.body.find("secret-token"), std::string::npos);
    EXPECT_EQ(request.body.find("abc123"), std::string::npos);
}

// Long unbroken texts from the page once overflowed the stack in the redaction; they now arrive
// cut to a bounded length, their secrets still filtered.
TEST_F(ErrorReportTest, LongTextsFromThePageAreCutAndStillFiltered)
{
    std::string device(10 * 1024 * 1024, 'd');
    auto crumb = m_harness.call(*m_facility, "breadcrumb",
        { { "breadcrumb", { { "category", "device" }, { "message", "switched" }, { "data", { { "deviceId", device } } } } } });
    ASSERT_TRUE(crumb.ok) << crumb.value;

    std::string console(30000, 'A');
    std::string url = "https://x.example/" + std::string(20000, 'p') + "?token=tok-secret";
    nlohmann::json event { { "message", { { "formatted", console } } },
        { "exception", { { "values", { { { "type", "Error" }, { "value", "failed " + std::string(5000, 'u') + "?code=code-secret&x=1" } } } } } },
        { "request", { { "url", url } } } };
    std::string envelope = std::string(R"({"event_id":"0123456789abcdef0123456789abcdef"})") + "\n" + R"({"type":"event"})" + "\n" + event.dump() + "\n";
    auto sent = m_harness.call(*m_facility, "envelope", { { "envelope", envelope } });
    ASSERT_TRUE(sent.ok) << sent.value;

    auto received = wait_event();
    ASSERT_TRUE(received.has_value()) << "no event reached the service";
    auto const& [request, payload] = *received;
    auto const& formatted = payload["message"]["formatted"].get_ref<std::string const&>();
    EXPECT_LE(formatted.size(), sys::crash::MAX_TEXT_BYTES + 8);
    EXPECT_TRUE(formatted.starts_with("AAAA"));
    EXPECT_TRUE(payload["exception"]["values"][0]["value"].get<std::string>().ends_with("?code=[Filtered]&x=1"));
    EXPECT_LE(payload["breadcrumbs"]["values"][0].dump().size(), 2 * sys::crash::MAX_TEXT_BYTES);
    for (auto const* secret : { "tok-secret", "code-secret" })
        EXPECT_EQ(request.body.find(secret), std::string::npos) << secret;
}

TEST_F(ErrorReportTest, RejectsWhatIsNotAnEnvelope)
{
    for (auto const* text : { "", "not json", "{}\n{\"type\":\"event\",\"length\":99}\n{}" }) {
        auto answer = m_harness.call(*m_facility, "envelope", { { "envelope", text } });
        EXPECT_FALSE(answer.ok) << text;
    }
    EXPECT_FALSE(m_harness.call(*m_facility, "breadcrumb", { { "breadcrumb", "text" } }).ok);
    EXPECT_FALSE(m_harness.call(*m_facility, "event", nlohmann::json::object()).ok);
}

TEST(ErrorReportAddress, ParsesOnlyTheServiceForm)
{
    auto dsn = sys::crash::Dsn::parse("https://0123abcd@o1.ingest.example:8443/4506");
    ASSERT_TRUE(dsn.ok());
    EXPECT_EQ(dsn->envelope_url(), "https://o1.ingest.example:8443/api/4506/envelope/?sentry_key=0123abcd&sentry_version=7");
    for (auto const* bad : { "", "https://ingest.example/4506", "ftp://k@ingest.example/1", "https://k@ingest.example/abc", "https://k@ingest.example/1/2" })
        EXPECT_FALSE(sys::crash::Dsn::parse(bad).ok()) << bad;
}

TEST(ErrorReportRedaction, FiltersSecretsInTexts)
{
    struct Case {
        char const* in;
        char const* out;
    } const cases[] = {
        { "GET https://x.example/cb?code=abc&state=s1", "GET https://x.example/cb?code=[Filtered]&state=[Filtered]" },
        { "quorel://auth-redirect?code=xyz", "quorel://auth-redirect?code=[Filtered]" },
        { "Authorization: Bearer eyJhbGciOi.payload.sig", "Authorization: Bearer [Filtered]" },
        { "refresh_token=r1&grant_type=refresh_token", "refresh_token=[Filtered]&grant_type=refresh_token" },
        { "nothing secret?page=2", "nothing secret?page=2" },
        { "token=t1;secret=s2#password=p3 rest", "token=[Filtered];secret=[Filtered]#password=[Filtered] rest" },
        { "bearer\tabc== and BEARER x", "bearer\t[Filtered] and BEARER [Filtered]" },
        { "Bearer  ?code=", "Bearer  ?code=" },
        { "?=v&api_key=\"k\"", "?=v&api_key=\"k\"" },
        { "a?x.api_key=k1'", "a?x.api_key=[Filtered]'" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(sys::crash::redact_text(c.in), c.out) << c.in;

    // Runs of every class the scanners walk through, far longer than a stack can recurse.
    for (char c : { 'A', '=', '&', ' ', '/' }) {
        std::string run(1'000'000, c);
        EXPECT_EQ(sys::crash::redact_text(run).size(), sys::crash::MAX_TEXT_BYTES + std::string_view("…").size()) << c;
    }
    EXPECT_EQ(sys::crash::redact_text("Bearer " + std::string(20000, 'x')), "Bearer [Filtered]…");
}

} // namespace
