#include <src/dispatcher/command_table.h>
#include <src/dispatcher/owners.h>
#include <src/lib.h>
#include <support/fake_app_handle.h>

#include <gtest/gtest.h>

#include <thread>

#include <arpa/inet.h>
#include <condition_variable>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <mutex>
#include <set>

using namespace quorel_lib;
using dispatcher::Owners;
using nlohmann::json;
using Json = nlohmann::ordered_json;

namespace {

struct Answer {
    bool answered { false };
    bool ok { false };
    json value;
};

// One call through the real dispatcher; the answer lands in `answer` (possibly from a worker).
struct Call {
    std::mutex mutex;
    std::condition_variable cv;
    Answer answer;
    std::vector<std::uint64_t> channels;

    shell::Invocation make(std::string name, shell::Payload payload, shell::AppHandle& app)
    {
        shell::Invocation call {
            std::move(name),
            std::move(payload),
            "settings",
            &app,
            shell::Responder([this](bool ok, json value) {
                std::lock_guard lock(mutex);
                answer = { true, ok, std::move(value) };
                cv.notify_all();
            }),
            [this](std::uint64_t id) {
                channels.push_back(id);
                return shell::Channel(id, nullptr);
            },
        };
        return call;
    }

    Answer wait()
    {
        std::unique_lock lock(mutex);
        EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [this] { return answer.answered; })) << "no answer";
        return answer;
    }
};

// Spies: each records that it ran and what it received.
struct Spy {
    int calls { 0 };
    json args;
};
Spy spy;

class DispatcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        spy = {};
        saved = dispatcher::owners();
        auto& o = dispatcher::owners();
        o = Owners {};
        o.stop_recording = [](shell::AppHandle&, bool discard) -> quorel::Result<std::string> {
            spy.calls++;
            spy.args = { { "discard", discard } };
            return std::string(discard ? "" : "/rec/a.wav");
        };
        o.start_recording = [](shell::AppHandle&, std::string id, std::optional<bool> sys, std::optional<bool> mute) -> quorel::Result<void> {
            spy.calls++;
            spy.args = { { "sessionId", id }, { "sys", sys ? json(*sys) : json(nullptr) }, { "mute", mute ? json(*mute) : json(nullptr) } };
            return {};
        };
        o.resume_recording = [](shell::AppHandle&, std::optional<bool> sys, std::optional<bool> mute) -> quorel::Result<void> {
            spy.calls++;
            spy.args = { { "sys", sys ? json(*sys) : json(nullptr) }, { "mute", mute ? json(*mute) : json(nullptr) } };
            return {};
        };
        o.get_recording = [](shell::AppHandle&, std::string id) -> quorel::Result<std::optional<std::string>> {
            spy.calls++;
            spy.args = { { "id", id } };
            return std::optional<std::string> {};
        };
        o.get_audio_devices = []() -> json {
            spy.calls++;
            return json::array({ { { "deviceId", "pulseaudio:x" }, { "label", "X" }, { "isDefault", true } } });
        };
        o.update_shortcut = [](shell::AppHandle&, std::vector<std::string> modifiers, std::string key) {
            spy.calls++;
            spy.args = { { "modifiers", modifiers }, { "key", key } };
        };
        o.get_text_style = [](shell::AppHandle&, std::string) -> quorel::Result<json> {
            spy.calls++;
            return quorel::make_error("Style not found");
        };
        o.write_file = [](std::string path, std::vector<std::uint8_t> contents) -> quorel::Result<void> {
            spy.calls++;
            spy.args = { { "path", path }, { "contents", contents } };
            return {};
        };
        o.finish_transcription = [](shell::AppHandle&, std::string text, std::string, std::string, std::string, std::uint64_t duration,
                                     std::string, bool, std::string, std::string, std::string, bool, bool) {
            spy.calls++;
            spy.args = { { "text", text }, { "duration_ms", duration } };
        };
        o.upload_multipart = [](shell::AppHandle&, std::string, std::string, std::string, dispatcher::TextMap headers,
                                 std::optional<dispatcher::TextMap> form, dispatcher::HttpMethodArg method, shell::Channel channel,
                                 dispatcher::LaterAnswer<std::string> answer) {
            spy.calls++;
            json form_keys = json::array();
            if (form)
                for (auto& [k, v] : *form)
                    form_keys.push_back(k);
            spy.args = { { "headers", headers.size() }, { "form", form_keys }, { "method", method.method ? json(*method.method) : json(nullptr) }, { "channel", channel.id() } };
            // As the real upload does: the answer comes later, from another thread.
            std::thread([answer] { answer(std::string("body")); }).detach();
        };
    }
    void TearDown() override { dispatcher::owners() = saved; }

    // Dispatches and waits for the answer; `known` is what dispatch_command returned.
    Answer run(std::string name, shell::Payload payload, bool* known = nullptr)
    {
        auto call_state = std::make_unique<Call>();
        auto call = call_state->make(name, std::move(payload), app);
        bool const found = dispatch_command(call);
        if (known)
            *known = found;
        if (!found)
            return {};
        auto answer = call_state->wait();
        last_channels = call_state->channels;
        return answer;
    }

    Owners saved;
    quorel::testing::FakeAppHandle app { quorel::testing::make_test_dir("dispatcher") };
    std::vector<std::uint64_t> last_channels;
};

TEST_F(DispatcherTest, TableHoldsTheFortySevenCommandsOnce)
{
    auto all = dispatcher::commands();
    ASSERT_EQ(all.size(), 47u);
    std::set<std::string_view> names;
    for (auto& c : all) {
        EXPECT_TRUE(names.insert(c.name).second) << c.name;
        EXPECT_GE(c.name.size(), 10u) << c.name;
        EXPECT_LE(c.name.size(), 33u) << c.name;
        bool const async = c.name == "write_file" || c.name == "upload_multipart";
        EXPECT_EQ(c.runs == dispatcher::Runs::Async, async) << c.name;
        // What waits on the sound server, a store or the keychain never runs on the main loop.
        bool const waits = c.name.find("recording") != std::string_view::npos || c.name.find("audio") != std::string_view::npos
            || c.name.find("transcription") != std::string_view::npos || c.name.find("text_style") != std::string_view::npos
            || c.name.ends_with("_live_tokens")
            || c.name.starts_with("secure_store");
        if (waits && c.name != "finish_transcription") {
            EXPECT_EQ(c.runs, dispatcher::Runs::Ordered) << c.name;
        }
    }
}

TEST_F(DispatcherTest, NamesMatchExactly)
{
    for (auto name : { "Stop_recording", "stopRecording", "stop_recording ", " stop_recording", "stop", "STOP_RECORDING", "" }) {
        bool known = true;
        run(name, Json::object({ { "discard", true } }), &known);
        EXPECT_FALSE(known) << '"' << name << '"';
    }
    EXPECT_EQ(spy.calls, 0);
}

TEST_F(DispatcherTest, UnwiredCommandIsUnknown)
{
    dispatcher::owners().pause_recording = nullptr;
    bool known = true;
    run("pause_recording", Json::object(), &known);
    EXPECT_FALSE(known);
}

TEST_F(DispatcherTest, IsDevBuildAnswersFalse)
{
    auto answer = run("is_dev_build", Json::object());
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.value, json(false));
}

struct Case {
    char const* name;
    char const* command;
    char const* payload; // JSON text
    bool ok;
    char const* expect; // the answer's JSON (ok) or a piece of the rejection text
    int calls;
};

class Decoding : public DispatcherTest, public ::testing::WithParamInterface<Case> { };

TEST_P(Decoding, AnswersAsTheTableSays)
{
    auto const& c = GetParam();
    auto answer = run(c.command, Json::parse(c.payload));
    ASSERT_TRUE(answer.answered);
    EXPECT_EQ(answer.ok, c.ok) << answer.value.dump();
    if (c.ok)
        EXPECT_EQ(answer.value, json::parse(c.expect));
    else {
        ASSERT_TRUE(answer.value.is_string()) << "rejections are plain strings";
        EXPECT_NE(answer.value.get<std::string>().find(c.expect), std::string::npos) << answer.value.get<std::string>();
    }
    EXPECT_EQ(spy.calls, c.calls);
}

INSTANTIATE_TEST_SUITE_P(Table, Decoding,
    ::testing::Values(
        Case { "stop_ok", "stop_recording", R"({"discard":false})", true, R"("/rec/a.wav")", 1 },
        Case { "stop_missing", "stop_recording", R"({})", false, "`discard` for command `stop_recording`: missing", 0 },
        Case { "stop_null", "stop_recording", R"({"discard":null})", false, "`discard` for command `stop_recording`: missing", 0 },
        Case { "stop_string", "stop_recording", R"({"discard":"yes"})", false, "found string, expected a boolean", 0 },
        Case { "not_an_object", "stop_recording", R"([true])", false, "missing required key", 0 },
        Case { "start_defaults", "start_recording", R"({"sessionId":"s1"})", true, "null", 1 },
        Case { "start_nulls", "start_recording", R"({"sessionId":"s1","recordSystemAudio":null,"disableMicInput":null})", true, "null", 1 },
        Case { "start_bad_optional", "start_recording", R"({"sessionId":"s1","recordSystemAudio":1})", false, "`recordSystemAudio`", 0 },
        Case { "resume_defaults", "resume_recording", R"({})", true, "null", 1 },
        Case { "extra_keys_ignored", "get_recording", R"({"id":"a","other":1})", true, "null", 1 },
        Case { "empty_string_is_text", "get_recording", R"({"id":""})", true, "null", 1 },
        Case { "devices_ignore_payload", "get_audio_devices", R"("anything")", true, R"([{"deviceId":"pulseaudio:x","isDefault":true,"label":"X"}])", 1 },
        Case { "owner_error_text", "get_text_style", R"({"id":"nope"})", false, "Style not found", 1 },
        Case { "shortcut_fn", "update_shortcut", R"({"modifiers":[],"key":"fn"})", true, "null", 1 },
        Case { "shortcut_number_modifier", "update_shortcut", R"({"modifiers":["Shift",3],"key":"a"})", false, "`modifiers` for command `update_shortcut`: invalid type: found integer", 0 },
        Case { "finish_fraction", "finish_transcription",
            R"({"text":"t","original_text":"","text_style":"","color":"","duration_ms":1500.5,"organization_id":"o","restore_clipboard":true,"text_insertion_method":"clipboard","languages":"","target_app":"","restyled":false,"translated":false})",
            false, "`duration_ms`", 0 },
        Case { "finish_negative", "finish_transcription",
            R"({"text":"t","original_text":"","text_style":"","color":"","duration_ms":-1,"organization_id":"o","restore_clipboard":true,"text_insertion_method":"clipboard","languages":"","target_app":"","restyled":false,"translated":false})",
            false, "invalid value: -1", 0 },
        Case { "finish_missing_target_app", "finish_transcription",
            R"({"text":"t","original_text":"","text_style":"","color":"","duration_ms":1,"organization_id":"o","restore_clipboard":true,"text_insertion_method":"clipboard","languages":"","restyled":false,"translated":false})",
            false, "`target_app`", 0 },
        Case { "finish_camel_case", "finish_transcription",
            R"({"text":"t","originalText":"","textStyle":"","color":"","durationMs":1,"organizationId":"o","restoreClipboard":true,"textInsertionMethod":"clipboard","languages":"","targetApp":"","restyled":false,"translated":false})",
            false, "`original_text`", 0 },
        Case { "finish_ok", "finish_transcription",
            R"({"text":"t","original_text":"","text_style":"","color":"","duration_ms":18446744073709551615,"organization_id":"o","restore_clipboard":true,"text_insertion_method":"clipboard","languages":"","target_app":"","restyled":false,"translated":false})",
            true, "null", 1 },
        Case { "write_256", "write_file", R"({"path":"/tmp/x","contents":[1,256]})", false, "invalid value: 256", 0 },
        Case { "write_negative", "write_file", R"({"path":"/tmp/x","contents":[-1]})", false, "invalid value: -1", 0 },
        Case { "write_fraction", "write_file", R"({"path":"/tmp/x","contents":[1.5]})", false, "found floating-point number", 0 },
        Case { "write_empty", "write_file", R"({"path":"/tmp/x","contents":[]})", true, "null", 1 },
        Case { "upload_bad_method", "upload_multipart",
            R"({"url":"http://h","filePath":"f","fileFieldName":"file","headers":{},"method":"GET","onProgress":{"__quorelChannel":3}})", false,
            "`method` for command `upload_multipart`", 0 },
        Case { "upload_no_channel", "upload_multipart",
            R"({"url":"http://h","filePath":"f","fileFieldName":"file","headers":{}})", false, "`onProgress`", 0 },
        Case { "upload_header_not_text", "upload_multipart",
            R"({"url":"http://h","filePath":"f","fileFieldName":"file","headers":{"a":1},"onProgress":{"__quorelChannel":3}})", false, "`headers`", 0 }),
    [](auto const& info) { return std::string(info.param.name); });

TEST_F(DispatcherTest, StartRecordingLeavesDefaultsToTheOwner)
{
    run("start_recording", Json::object({ { "sessionId", "abc" } }));
    EXPECT_EQ(spy.args, json({ { "sessionId", "abc" }, { "sys", nullptr }, { "mute", nullptr } }));
}

TEST_F(DispatcherTest, BinaryPayloadFailsNamedArgumentsOnly)
{
    auto answer = run("resume_recording", shell::Bytes { 1, 2, 3 });
    EXPECT_FALSE(answer.ok);
    EXPECT_NE(answer.value.get<std::string>().find("`recordSystemAudio`"), std::string::npos);
    EXPECT_EQ(spy.calls, 0);

    answer = run("get_audio_devices", shell::Bytes { 1, 2, 3 });
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(spy.calls, 1);
}

TEST_F(DispatcherTest, UploadKeepsFormOrderAndBindsTheChannel)
{
    auto payload = Json::parse(R"({"url":"http://h","filePath":"f","fileFieldName":"file","headers":{"X-A":"1"},
        "formData":{"zeta":"1","alpha":"2","mid":"3"},"method":"PUT","onProgress":{"__quorelChannel":7}})");
    auto answer = run("upload_multipart", payload);
    ASSERT_TRUE(answer.ok) << answer.value.dump();
    EXPECT_EQ(answer.value, json("body"));
    EXPECT_EQ(spy.args["form"], json({ "zeta", "alpha", "mid" }));
    EXPECT_EQ(spy.args["method"], json("PUT"));
    EXPECT_EQ(spy.args["channel"], json(7));
    EXPECT_EQ(last_channels, std::vector<std::uint64_t> { 7 });
}

TEST_F(DispatcherTest, AsyncCommandsAnswerTheirOwnCalls)
{
    std::vector<std::unique_ptr<Call>> calls;
    for (int i = 0; i < 8; ++i) {
        calls.push_back(std::make_unique<Call>());
        auto call = calls.back()->make("write_file", Json::parse(R"({"path":"/tmp/x","contents":[)" + std::to_string(i) + "]}"), app);
        ASSERT_TRUE(dispatch_command(call));
    }
    for (auto& c : calls) {
        auto answer = c->wait();
        EXPECT_TRUE(answer.ok);
        EXPECT_EQ(answer.value, json(nullptr));
    }
}

} // namespace

namespace {

TEST(Wiring, EveryCommandReachesItsOperation)
{
    auto saved = dispatcher::owners();
    dispatcher::owners() = dispatcher::wired_owners();
    for (auto const& command : dispatcher::commands())
        EXPECT_TRUE(command.available()) << command.name << " has no operation";
    dispatcher::owners() = saved;
}

// A loopback port whose connections the kernel accepts and nobody ever answers.
class SilentServer {
public:
    SilentServer()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(m_fd, 64), 0);
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/upload";
    }
    ~SilentServer() { close(); }
    std::string const& url() const { return m_url; }
    // Resets every waiting connection.
    void close()
    {
        if (m_fd >= 0)
            ::close(std::exchange(m_fd, -1));
    }

private:
    int m_fd { -1 };
    std::string m_url;
};

// Uploads wait on the network on no worker: however many are stalled, a file write still answers.
TEST(Wiring, StalledUploadsDelayNoFileWrite)
{
    auto saved = dispatcher::owners();
    dispatcher::owners() = dispatcher::wired_owners();
    auto dir = quorel::testing::make_test_dir("stalled-uploads");
    quorel::testing::FakeAppHandle app(dir);
    std::ofstream(dir / "take.wav") << std::string(100, 'a');
    SilentServer server;

    std::vector<std::unique_ptr<Call>> uploads;
    for (int i = 0; i < 5; ++i) {
        uploads.push_back(std::make_unique<Call>());
        Json args { { "url", server.url() }, { "filePath", (dir / "take.wav").string() }, { "fileFieldName", "file" },
            { "headers", Json::object() }, { "onProgress", { { "__quorelChannel", static_cast<std::uint64_t>(i + 1) } } } };
        auto call = uploads.back()->make("upload_multipart", args, app);
        ASSERT_TRUE(dispatch_command(call));
    }
    std::vector<std::unique_ptr<Call>> writes;
    for (int i = 0; i < 5; ++i) {
        writes.push_back(std::make_unique<Call>());
        Json args { { "path", (dir / ("out" + std::to_string(i) + ".txt")).string() }, { "contents", Json::parse("[111,107]") } };
        auto call = writes.back()->make("write_file", args, app);
        ASSERT_TRUE(dispatch_command(call));
    }
    for (auto& write : writes) {
        auto answer = write->wait();
        EXPECT_TRUE(answer.ok) << answer.value.dump();
    }
    for (auto& upload : uploads) {
        std::lock_guard lock(upload->mutex);
        EXPECT_FALSE(upload->answer.answered) << "the server never answers: " << upload->answer.value.dump();
    }
    // Once the server goes away, every upload answers with the failure.
    server.close();
    for (auto& upload : uploads) {
        auto answer = upload->wait();
        EXPECT_FALSE(answer.ok);
    }
    dispatcher::owners() = saved;
}

} // namespace

namespace {

// The recording commands run on one worker lane: a start that waits on the sound server holds
// neither the caller (the main loop) nor the order of the pause and stop sent after it.
struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    bool open { false };
    std::vector<std::string> ran;
};
Gate* gate = nullptr;

void note(std::string what)
{
    std::lock_guard lock(gate->mutex);
    gate->ran.push_back(std::move(what));
}

TEST_F(DispatcherTest, RecordingCommandsRunInOrderOffTheCaller)
{
    Gate g;
    gate = &g;
    auto& o = dispatcher::owners();
    o.start_recording = [](shell::AppHandle&, std::string, std::optional<bool>, std::optional<bool>) -> quorel::Result<void> {
        std::unique_lock lock(gate->mutex);
        gate->cv.wait(lock, [] { return gate->open; });
        gate->ran.push_back("start");
        return {};
    };
    o.pause_recording = [](shell::AppHandle&) -> quorel::Result<void> {
        note("pause");
        return {};
    };
    o.stop_recording = [](shell::AppHandle&, bool) -> quorel::Result<std::string> {
        note("stop");
        return std::string("/rec/a.wav");
    };

    std::vector<std::pair<char const*, char const*>> sent { { "start_recording", R"({"sessionId":"s","recordSystemAudio":true})" },
        { "pause_recording", "{}" }, { "stop_recording", R"({"discard":false})" } };
    std::vector<std::unique_ptr<Call>> calls;
    for (auto [name, payload] : sent) {
        calls.push_back(std::make_unique<Call>());
        auto call = calls.back()->make(name, Json::parse(payload), app);
        ASSERT_TRUE(dispatch_command(call)) << name;
    }
    {
        std::lock_guard lock(g.mutex);
        EXPECT_TRUE(g.ran.empty()) << "nothing may overtake the waiting start";
        g.open = true;
    }
    g.cv.notify_all();
    for (auto& c : calls)
        EXPECT_TRUE(c->wait().ok);
    EXPECT_EQ(g.ran, (std::vector<std::string> { "start", "pause", "stop" }));
    EXPECT_EQ(calls.back()->wait().value, json("/rec/a.wav"));
    gate = nullptr;
}

TEST_F(DispatcherTest, SerialisedAnswerReachesThePageAsItsValue)
{
    dispatcher::owners().get_transcriptions = [](shell::AppHandle&, std::string org) -> quorel::Result<shell::JsonText> {
        return shell::JsonText { R"([{"timestamp":"t","text":")" + org + R"("}])" };
    };
    auto answer = run("get_transcriptions", Json::object({ { "organizationId", "o1" } }));
    ASSERT_TRUE(answer.ok);
    EXPECT_EQ(answer.value, json::parse(R"([{"timestamp":"t","text":"o1"}])"));
}

} // namespace
