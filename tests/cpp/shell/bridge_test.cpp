#include <shell/bridge_protocol.h>
#include <sys/base/json_depth.h>

#include <gtest/gtest.h>

namespace {

using shell::NavigationVerdict;
using shell::UserGesture;

TEST(Bridge, MessagesParseIntoCommandAndPayload)
{
    auto plain = shell::parse_bridge_message(R"({"cmd":"start_recording","payload":{"sessionId":"s","b":1,"a":2}})");
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(plain->cmd, "start_recording");
    auto const& args = std::get<nlohmann::ordered_json>(plain->payload);
    // The front end's key order is kept (multipart form fields are sent in order).
    EXPECT_EQ(args.dump(), R"({"sessionId":"s","b":1,"a":2})");

    auto bare = shell::parse_bridge_message(R"({"cmd":"is_dev_build"})");
    ASSERT_TRUE(bare.ok());
    EXPECT_EQ(std::get<nlohmann::ordered_json>(bare->payload), nlohmann::ordered_json::object());

    auto binary = shell::parse_bridge_message(R"({"cmd":"write","bytes":"AAH/"})");
    ASSERT_TRUE(binary.ok());
    EXPECT_EQ(std::get<shell::Bytes>(binary->payload), (shell::Bytes { 0x00, 0x01, 0xff }));

    auto empty_bytes = shell::parse_bridge_message(R"({"cmd":"write","bytes":""})");
    ASSERT_TRUE(empty_bytes.ok());
    EXPECT_TRUE(std::get<shell::Bytes>(empty_bytes->payload).empty());
}

TEST(Bridge, MalformedMessagesAreRefused)
{
    for (std::string_view text : {
             "",
             "not json",
             "[]",
             "\"cmd\"",
             R"({"payload":{}})",
             R"({"cmd":""})",
             R"({"cmd":42})",
             R"({"cmd":"x","payload":{},"bytes":""})",
             R"({"cmd":"x","bytes":"abc"})",
             R"({"cmd":"x","bytes":"a$==")",
             R"({"cmd":"x","bytes":7})",
             R"({"cmd":"x","payload":{})",
         }) {
        auto parsed = shell::parse_bridge_message(text);
        EXPECT_FALSE(parsed.ok()) << text;
        if (!parsed.ok()) {
            EXPECT_TRUE(parsed.error().message.starts_with("invalid message")) << text;
        }
    }
}

TEST(Bridge, DeeplyNestedPayloadsAreRefusedWithAClearError)
{
    auto nested = [](std::size_t depth) {
        return R"({"cmd":"plugin:store|set","payload":{"key":"k","value":)" + std::string(depth, '[') + std::string(depth, ']') + "}}";
    };
    // The message object and its payload take two levels.
    EXPECT_TRUE(shell::parse_bridge_message(nested(quorel::json::MAX_DEPTH - 2)).ok());
    for (std::size_t depth : { quorel::json::MAX_DEPTH - 1, std::size_t { 100'000 } }) {
        auto parsed = shell::parse_bridge_message(nested(depth));
        ASSERT_FALSE(parsed.ok()) << depth;
        EXPECT_EQ(parsed.error().message, "invalid message: nested deeper than 512 levels");
    }
    // Brackets inside strings are text, not nesting.
    auto text = shell::parse_bridge_message(R"({"cmd":"x","payload":{"t":")" + std::string(100'000, '[') + R"("}})");
    EXPECT_TRUE(text.ok());
}

TEST(Bridge, FacilityCommandsSplitIntoNameAndCommand)
{
    auto split = shell::split_plugin_command("plugin:store|get");
    ASSERT_TRUE(split);
    EXPECT_EQ(split->plugin, "store");
    EXPECT_EQ(split->command, "get");
    auto nested = shell::split_plugin_command("plugin:a|b|c");
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->command, "b|c");
    for (std::string_view cmd : { "start_recording", "plugin:", "plugin:store", "plugin:|get", "plugin:store|", "Plugin:store|get" })
        EXPECT_FALSE(shell::split_plugin_command(cmd)) << cmd;
}

TEST(Bridge, RawBytesTravelAsBase64)
{
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::string base64;
    };
    for (auto const& c : std::vector<Case> { { {}, "" }, { { 0x4d }, "TQ==" }, { { 0x4d, 0x61 }, "TWE=" }, { { 0x4d, 0x61, 0x6e }, "TWFu" }, { { 0, 0xff, 0x10, 0x80 }, "AP8QgA==" } }) {
        auto call = shell::bytes_event_call("e", c.bytes);
        ASSERT_TRUE(call.ok());
        EXPECT_EQ(call->event, "e");
        EXPECT_EQ(call->payload, c.base64);
        EXPECT_TRUE(call->bytes);
    }

    // A chunk of audio: the same call as for its array of byte values.
    std::vector<std::uint8_t> chunk(3200);
    for (std::size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = static_cast<std::uint8_t>(i * 37);
    auto from_json = shell::event_call("stream_audio", nlohmann::json(chunk));
    auto from_bytes = shell::bytes_event_call("stream_audio", chunk);
    ASSERT_TRUE(from_json.ok());
    ASSERT_TRUE(from_bytes.ok());
    EXPECT_EQ(from_json->payload, from_bytes->payload);
    EXPECT_TRUE(from_json->bytes);
    EXPECT_FALSE(shell::bytes_event_call("\xc3", chunk).ok());
    EXPECT_FALSE(shell::bytes_event_call(std::string_view("a\0b", 3), chunk).ok());
}

TEST(Bridge, LongByteArraysTravelAsBase64)
{
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 32; ++i)
        bytes.insert(bytes.end(), { 0xff, 0xff, 0xff });
    auto compact = shell::event_call("stream_audio", bytes);
    ASSERT_TRUE(compact.ok());
    EXPECT_TRUE(compact->bytes);
    EXPECT_EQ(compact->payload, std::string(128, '/'));

    // Anything else keeps its JSON form: short arrays, values outside a byte, other numbers.
    auto big = nlohmann::json(bytes);
    big[5] = 256;
    auto negative = nlohmann::json(bytes);
    negative[0] = -1;
    auto fraction = nlohmann::json(bytes);
    fraction[0] = 1.5;
    for (auto const& payload : { nlohmann::json(std::vector<std::uint8_t>(8, 1)), big, negative, fraction }) {
        auto call = shell::event_call("e", payload);
        ASSERT_TRUE(call.ok());
        EXPECT_FALSE(call->bytes);
        EXPECT_EQ(call->payload, payload.dump());
    }
}

TEST(Bridge, ListenedEventsAreAListOfNames)
{
    using Json = nlohmann::ordered_json;
    EXPECT_EQ(shell::listened_events(Json::parse(R"({"events":["a","stream_audio"]})")), (std::vector<std::string> { "a", "stream_audio" }));
    EXPECT_EQ(shell::listened_events(Json::parse(R"({"events":[]})")), std::vector<std::string> {});
    for (auto text : { R"({"events":"a"})", R"({"events":[1]})", R"({})", R"([])" })
        EXPECT_FALSE(shell::listened_events(Json::parse(text))) << text;
    EXPECT_FALSE(shell::listened_events(shell::Bytes { 1 }));
}

TEST(Bridge, RepliesAndScriptsAreJsonEncoded)
{
    EXPECT_EQ(shell::reply_text(shell::JsonText { R"([{"a":1}])" }), R"({"ok":[{"a":1}]})");
    EXPECT_EQ(shell::reply_text(true, false), R"({"ok":false})");
    EXPECT_EQ(shell::reply_text(false, "command x not found"), R"({"err":"command x not found"})");
    // Text that is not UTF-8 (a file name from disk) is replaced, never fatal.
    EXPECT_EQ(shell::reply_text(true, std::string("a\xff")), "{\"ok\":\"a\xEF\xBF\xBD\"}");

    // The name and the payload are arguments of an unchanging function body, never script text:
    // what they hold arrives as it is (the payload as JSON text the body parses).
    auto hostile = std::string("\");alert(1);//</script>\u2028");
    auto call = shell::event_call(hostile, { { "k", hostile } });
    ASSERT_TRUE(call.ok());
    EXPECT_EQ(call->event, hostile);
    EXPECT_EQ(nlohmann::json::parse(call->payload), (nlohmann::json { { "k", hostile } }));

    EXPECT_FALSE(shell::event_call("e", std::string("\xc3")).ok());
    EXPECT_FALSE(shell::event_call("\xc3", 1).ok());
    EXPECT_EQ(*shell::channel_script(7, { { "progress", 1 } }), R"(window.__QUOREL__&&__QUOREL__.channelMessage(7,{"progress":1}))");
}

TEST(Bridge, SeveralEventsGoAsOneListTheBridgeParses)
{
    // Each entry keeps its form: a JSON payload as it is, a byte payload as its base64 text;
    // names that look like script or JSON stay data.
    auto hostile = std::string("\"],[1,\"x\u2028");
    auto json = shell::event_call(hostile, { { "k", hostile } });
    auto bytes = shell::bytes_event_call("stream_audio", std::vector<std::uint8_t> { 0, 1, 255 });
    auto number = shell::event_call("n", 2);
    ASSERT_TRUE(json.ok() && bytes.ok() && number.ok());
    std::vector<shell::EventCall const*> calls { &json.value(), &bytes.value(), &number.value() };
    auto list = nlohmann::json::parse(shell::event_batch_text(calls));
    auto expected = nlohmann::json::array({ nlohmann::json::array({ 0, hostile, nlohmann::json { { "k", hostile } } }),
        nlohmann::json::array({ 1, "stream_audio", "AAH/" }), nlohmann::json::array({ 0, "n", 2 }) });
    EXPECT_EQ(list, expected);
}

TEST(Bridge, ABatchOfCallsParsesIntoItsCallsInOrder)
{
    auto batch = shell::parse_bridge_message(
        R"({"cmd":"__batch","payload":{"calls":[{"cmd":"plugin:log|log","payload":{"message":"a"}},{"cmd":"x"},{"cmd":"plugin:event|emit","payload":{"event":"e","payload":[1]}}]}})");
    ASSERT_TRUE(batch.ok());
    EXPECT_EQ(batch->cmd, shell::BATCH_COMMAND);
    auto calls = shell::batched_calls(batch->payload);
    ASSERT_TRUE(calls.ok());
    ASSERT_EQ(calls->size(), 3u);
    EXPECT_EQ((*calls)[0].cmd, "plugin:log|log");
    EXPECT_EQ(std::get<nlohmann::ordered_json>((*calls)[0].payload).dump(), R"({"message":"a"})");
    EXPECT_EQ((*calls)[1].cmd, "x");
    EXPECT_EQ(std::get<nlohmann::ordered_json>((*calls)[1].payload), nlohmann::ordered_json::object());
    EXPECT_EQ((*calls)[2].cmd, "plugin:event|emit");

    for (auto const* malformed : { R"({})", R"({"calls":{}})", R"({"calls":[{"payload":1}]})", R"({"calls":[{"cmd":""}]})", R"({"calls":[7]})" })
        EXPECT_FALSE(shell::batched_calls(shell::Payload { nlohmann::ordered_json::parse(malformed) }).ok()) << malformed;
    EXPECT_FALSE(shell::batched_calls(shell::Payload { shell::Bytes { 1 } }).ok());
}

TEST(Bridge, TheLabelIsFilledInAsJson)
{
    EXPECT_EQ(shell::bridge_script_for("const l = __QUOREL_LABEL__; f(__QUOREL_LABEL__)", "settings"), R"(const l = "settings"; f("settings"))");
    EXPECT_EQ(shell::bridge_script_for("x=__QUOREL_LABEL__", "a\"b</script>"), R"(x="a\"b</script>")");
}

TEST(Bridge, OnlyTheAppOriginMayCall)
{
    struct Case {
        std::string_view uri;
        bool ours;
    };
    Case const cases[] = {
        { "app://localhost/", true },
        { "app://localhost", true },
        { "app://localhost/force-update?x=1", true },
        { "app://localhost.evil.com/", false },
        { "app://localhost:8080/", false },
        { "app://user@localhost/", false },
        { "app://other/", false },
        { "APP://localhost/", false },
        { "https://localhost/", false },
        { "http://127.0.0.1:1420/", false },
        { "about:blank", false },
        { "", false },
    };
    for (auto const& c : cases)
        EXPECT_EQ(shell::is_app_origin(c.uri), c.ours) << c.uri;
}

TEST(Bridge, NavigationStaysOnOurOriginAndLinksGoToTheSystem)
{
    struct Case {
        std::string_view uri;
        UserGesture gesture;
        NavigationVerdict verdict;
    };
    Case const cases[] = {
        { "app://localhost/settings", UserGesture::No, NavigationVerdict::Allow },
        { "about:blank", UserGesture::No, NavigationVerdict::Allow },
        { "https://example.com/help", UserGesture::Yes, NavigationVerdict::OpenExternally },
        { "HTTP://example.com/", UserGesture::Yes, NavigationVerdict::OpenExternally },
        { "mailto:help@example.com", UserGesture::Yes, NavigationVerdict::OpenExternally },
        { "tel:+123", UserGesture::Yes, NavigationVerdict::OpenExternally },
        { "https://example.com/", UserGesture::No, NavigationVerdict::Refuse },
        { "file:///etc/passwd", UserGesture::Yes, NavigationVerdict::Refuse },
        { "javascript:alert(1)", UserGesture::Yes, NavigationVerdict::Refuse },
        { "data:text/html,<b>x</b>", UserGesture::Yes, NavigationVerdict::Refuse },
        { "stream://localhost/abc", UserGesture::Yes, NavigationVerdict::Refuse },
        { "app://localhost.evil/", UserGesture::Yes, NavigationVerdict::Refuse },
        { "smb://host/share", UserGesture::Yes, NavigationVerdict::Refuse },
    };
    for (auto const& c : cases)
        EXPECT_EQ(shell::classify_navigation(c.uri, c.gesture), c.verdict) << c.uri;
}

} // namespace
