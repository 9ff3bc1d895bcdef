// The shell for real: GTK, WebKit and a page served from the app scheme, exercising the bridge
// from the page (replies, bytes, channels, events from a worker, events of one turn delivered
// together, calls sent together and at unload, a page's own emit, dropped calls, the access
// hook, the navigation rule) and a program scheme streaming a file. The page reports what it saw
// through one last call; the application runs in a child process (it never returns), which
// exits 0 when every observation matches.

#include "one_page.h"

#include <shell/app_handle.h>
#include <shell/application.h>
#include <shell/main_thread.h>
#include <sys/base/log.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <thread>
#include <unistd.h>

namespace {

constexpr char const* PAGE = R"HTML(<!doctype html><html><head><meta charset="utf-8"></head><body><div id="root"></div><script>
(async () => {
  const bridge = window.__QUOREL__;
  // Back after sending the window to about:blank: the shell brought it home again.
  if (sessionStorage.getItem("wentBlank") === "yes") {
    await bridge.invoke("returned", { href: location.href });
    return;
  }
  // Back after a reload: every call the page made as it went must have arrived, in order.
  if (sessionStorage.getItem("reloaded") === "yes") {
    await bridge.invoke("recorded");
    sessionStorage.setItem("wentBlank", "yes");
    location.href = "about:blank";
    return;
  }
  const seen = { label: bridge.label };
  const settle = (p) => p.then((ok) => ({ ok }), (err) => ({ err }));
  const until = async (test) => { for (let i = 0; i < 2000 && !test(); i++) await new Promise((r) => setTimeout(r, 5)); };

  seen.echo = await settle(bridge.invoke("echo", { b: 2, a: ["ü", null] }));
  seen.bytes = await settle(bridge.invoke("bytes", new Uint8Array([0, 1, 255])));
  seen.unknown = await settle(bridge.invoke("no_such_command"));
  seen.unknownFacility = await settle(bridge.invoke("plugin:absent|x"));
  seen.denied = await settle(bridge.invoke("plugin:guarded|x"));
  seen.dropped = await settle(bridge.invoke("drop"));

  const messages = [];
  const channel = bridge.registerChannel((m) => messages.push(m));
  seen.channelAnswer = await settle(bridge.invoke("channel", { onProgress: { __quorelChannel: channel } }));
  await until(() => messages.length >= 50);
  seen.channel = messages;

  const ticks = [];
  bridge.listen("tick", (e) => ticks.push(e.payload));
  seen.ticksAnswer = await settle(bridge.invoke("ticks", { n: 200 }));
  await until(() => ticks.length >= 200);
  seen.ticksInOrder = ticks.length === 200 && ticks.every((t, i) => t === i);

  // A byte array crosses compactly and reaches the listener as the same array of numbers; after
  // its last listener left, listening again brings the events back.
  const chunks = [];
  const chunkListener = bridge.listen("chunk", (e) => chunks.push(e.payload));
  await bridge.invoke("chunk");
  await until(() => chunks.length >= 1);
  seen.chunk = chunks[0];
  bridge.unlisten("chunk", chunkListener);
  const again = [];
  bridge.listen("chunk", (e) => again.push(e.payload));
  await bridge.invoke("chunk");
  await until(() => again.length >= 1);
  seen.chunkAgain = again.length === 1 && chunks.length === 1;

  // Any name and payload arrive exactly as sent (nothing of them is read as script), a byte
  // listener gets a Uint8Array, and events of both forms keep the order they were sent in. The
  // native side emits them all in one turn of its loop, so they come as one call: each still
  // reaches each of its listeners on its own, and events for another window or for no listener
  // here are not among them.
  const hostile = "\"]],[[1,\");alert(1);//<\/script>\u2028";
  const mixed = [];
  bridge.listen(hostile, (e) => mixed.push([e.event, e.payload]));
  bridge.listen(hostile, (e) => mixed.push(["again", e.payload]));
  bridge.listenBytes("raw", (e) => mixed.push([e.event, e.payload instanceof Uint8Array, Array.from(e.payload)]));
  bridge.listen("raw", (e) => mixed.push(["plain", e.payload]));
  await bridge.invoke("mixed", { name: hostile });
  await until(() => mixed.length >= 10);
  await bridge.invoke("echo", {});
  seen.mixed = mixed;

  // Calls nobody waits on go together at the end of the task, each routed and answered on its
  // own; an invoke sends those made before it first.
  const soon = [
    settle(bridge.invokeSoon("record", { n: 1 })),
    settle(bridge.invokeSoon("no_such_command")),
    settle(bridge.invokeSoon("record", { n: 2 })),
  ];
  const direct = settle(bridge.invoke("record", { n: 3 }));
  soon.push(settle(bridge.invokeSoon("record", { n: 4 })));
  seen.soon = await Promise.all([...soon, direct]);
  for (let n = 5; n < 105; n++) {
    bridge.invokeSoon("record", { n });
    if (n % 10 === 0) await new Promise((r) => setTimeout(r, 0));
  }

  // The page's own emit: the shell sends it to the other windows and this page's listeners hear
  // it once, after what the shell had queued for this window before it, as its JSON form.
  const own = [];
  bridge.listen("own", (e) => own.push(e.payload));
  await bridge.invoke("queue_own");
  await bridge.emit("own", { from: "page", dropped: undefined });
  seen.ownAtAnswer = own.slice();
  await bridge.invoke("echo", {});
  seen.own = own;

  const response = await fetch("files://localhost/big.bin");
  const body = new Uint8Array(await response.arrayBuffer());
  seen.file = { status: response.status, type: response.headers.get("content-type"), length: body.length, last: body[body.length - 1] };
  seen.missingFile = (await fetch("files://localhost/missing")).status;

  // A frame the page sandboxed reaches no native code, though the window shows our origin.
  seen.sandboxedFrame = await new Promise((resolve) => {
    window.addEventListener("message", (e) => { if (e.data && e.data.fromFrame) resolve(e.data.fromFrame); });
    const frame = document.createElement("iframe");
    frame.setAttribute("sandbox", "allow-scripts");
    frame.srcdoc = `<script>
      const send = (r) => parent.postMessage({ fromFrame: r }, "*");
      const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.quorel;
      if (!handler) send("no handler");
      else handler.postMessage(JSON.stringify({ cmd: "echo", payload: { from: "frame" } })).then((r) => send(String(r)), (e) => send("error " + e));
    <\/script>`;
    document.body.appendChild(frame);
  });

  // The microphone is ours to record; location (like cameras and the screen) is refused.
  const capture = async (constraints) => {
    try {
      const stream = await navigator.mediaDevices.getUserMedia(constraints);
      const kinds = stream.getTracks().map((t) => t.kind);
      stream.getTracks().forEach((t) => t.stop());
      return kinds;
    } catch (e) {
      return e.name;
    }
  };
  seen.microphone = await capture({ audio: true });
  seen.microphoneState = (await navigator.permissions.query({ name: "microphone" })).state;
  seen.location = await new Promise((resolve) => navigator.geolocation.getCurrentPosition(() => resolve("granted"), (e) => resolve(e.code === e.PERMISSION_DENIED ? "denied" : "error " + e.code), { timeout: 20000 }));

  // Refused: the shell logs it (the test waits for that line); allowed, the files scheme would
  // receive the request and fail the test.
  location.href = "files://localhost/page.html";
  seen.origin = location.href;
  seen.secure = window.isSecureContext;

  await bridge.invoke("report", seen);
  // Calls made as the page goes, and in its pagehide handler, are not lost.
  for (let n = 105; n < 110; n++) bridge.invokeSoon("record", { n });
  window.addEventListener("pagehide", () => {
    for (let n = 110; n < 115; n++) bridge.invokeSoon("record", { n });
  });
  sessionStorage.setItem("reloaded", "yes");
  location.reload();
})().catch((e) => window.__QUOREL__.invoke("report", { failure: String(e) }));
</script></body></html>)HTML";

class Guarded final : public shell::Plugin {
public:
    std::string_view name() const override { return "guarded"; }
    void handle(shell::Invocation call) override { call.responder.resolve("should have been refused"); }
};

using shell_test::finish;

// Main thread: what the page reported, whether the shell refused the page's navigation, and
// whether the page came back to our origin after sending its window to about:blank.
std::optional<nlohmann::ordered_json> g_report;
bool g_navigation_refused = false;
bool g_returned = false;
// The n of every "record" call, in the order they arrived.
std::vector<int> g_recorded;
bool g_recorded_checked = false;

void check_report(nlohmann::ordered_json const& seen);

// An audio-sized byte array: every value once, then 3,000 more.
std::vector<std::uint8_t> chunk_bytes()
{
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 3256; ++i)
        bytes.push_back(static_cast<std::uint8_t>(i * 7));
    return bytes;
}

void check_when_complete()
{
    if (g_report && g_navigation_refused && g_returned && g_recorded_checked)
        check_report(*g_report);
}

void check_report(nlohmann::ordered_json const& seen)
{
    auto expected = nlohmann::json::parse(R"({
      "label": "main",
      "echo": {"ok": {"b": 2, "a": ["ü", null]}},
      "bytes": {"ok": [0, 1, 255]},
      "unknown": {"err": "command no_such_command not found"},
      "unknownFacility": {"err": "plugin absent not found"},
      "denied": {"err": "Command guarded|x not allowed by ACL"},
      "dropped": {"err": "call was dropped without an answer"},
      "channelAnswer": {"ok": "sent"},
      "ticksAnswer": {"ok": null},
      "ticksInOrder": true,
      "chunk": null,
      "chunkAgain": true,
      "soon": [{"ok": 1}, {"err": "command no_such_command not found"}, {"ok": 2}, {"ok": 4}, {"ok": 3}],
      "ownAtAnswer": ["native first", {"from": "page"}],
      "own": ["native first", {"from": "page"}],
      "file": {"status": 200, "type": "application/octet-stream", "length": 3000000, "last": 7},
      "missingFile": 404,
      "origin": "app://localhost/",
      "secure": true,
      "sandboxedFrame": "{\"err\":\"the bridge only answers the app's own pages\"}",
      "microphone": ["audio"],
      "microphoneState": "granted",
      "location": "denied"
    })");
    expected["chunk"] = chunk_bytes();
    auto hostile = std::string("\"]],[[1,\");alert(1);//</script>\u2028");
    nlohmann::json object { { "k", hostile } };
    nlohmann::json bytes { 0, 1, 255 };
    expected["mixed"] = nlohmann::json::array({ { hostile, object }, { "again", object }, { "raw", true, bytes }, { "plain", bytes }, { hostile, 4 },
        { "again", 4 }, { hostile, 2 }, { "again", 2 }, { "raw", true, bytes }, { "plain", bytes } });
    nlohmann::json actual(seen);
    auto channel = actual["channel"];
    actual.erase("channel");
    bool channel_ok = channel.size() == 50;
    for (std::size_t i = 0; channel_ok && i < channel.size(); ++i)
        channel_ok = channel[i] == nlohmann::json { { "progress", i } };
    if (actual != expected || !channel_ok)
        finish(false, "page saw " + seen.dump() + "\nexpected " + expected.dump() + " and 50 channel messages in order");
    finish(true, "");
}

[[noreturn]] void run_app(std::filesystem::path const& big_file)
{
    static shell_test::OnePage page(PAGE);
    quorel::log::set_stdout_sink_for_testing([](std::string_view line) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        if (line.find("refused to load files://localhost/") != std::string_view::npos)
            shell::post_to_main([] {
                g_navigation_refused = true;
                check_when_complete();
            });
    });
    shell::Context context;
    context.identity = { "ShellTest", "1.0.0", "com.quorel.shelltest", "shelltest" };
    shell::WindowConfig window;
    window.label = "main";
    window.title = "Shell test";
    window.width = 400;
    window.height = 300;
    context.windows = { window };
    context.assets = &page;

    shell::ApplicationBuilder builder;
    builder.plugin(std::make_unique<Guarded>())
        .access_check([](std::string_view label, std::string_view url, std::string_view plugin, std::string_view command) -> quorel::Result<void> {
            if (label == "main" && url.starts_with("app://localhost/") && plugin == "guarded")
                return quorel::make_error("Command " + std::string(plugin) + "|" + std::string(command) + " not allowed by ACL");
            return {};
        })
        .register_uri_scheme("files",
            [big_file](shell::SchemeRequest request, shell::SchemeResponder respond) {
                // Answered from another thread, as a worker-backed scheme does.
                std::thread([request, respond, big_file] {
                    std::pair<std::string, std::string> cors { "Access-Control-Allow-Origin", "app://localhost" };
                    if (request.path == "/page.html")
                        finish(false, "the page navigated away from the app origin");
                    if (request.path == "/big.bin")
                        respond({ 200, { { "Content-Type", "application/octet-stream" }, cors }, shell::FileBody { big_file, 3'000'000 } });
                    else
                        respond({ 404, { { "Content-Type", "text/plain" }, cors }, std::vector<std::uint8_t> { 'n', 'o' } });
                }).detach();
            })
        .invoke_handler([](shell::Invocation& call) {
            auto const* args = std::get_if<nlohmann::ordered_json>(&call.payload);
            if (call.command == "echo") {
                call.responder.resolve(nlohmann::json(*args));
            } else if (call.command == "bytes") {
                call.responder.resolve(std::get<shell::Bytes>(call.payload));
            } else if (call.command == "drop") {
                auto dropped = std::move(call.responder);
            } else if (call.command == "channel") {
                auto channel = call.make_channel((*args)["onProgress"]["__quorelChannel"].get<std::uint64_t>());
                std::thread([channel, responder = std::move(call.responder)]() mutable {
                    for (int i = 0; i < 50; ++i)
                        channel.send({ { "progress", i } });
                    responder.resolve("sent");
                }).detach();
            } else if (call.command == "ticks") {
                auto n = (*args)["n"].get<int>();
                std::thread([app = call.app, n, responder = std::move(call.responder)]() mutable {
                    for (int i = 0; i < n; ++i)
                        (void)app->emit("tick", i);
                    responder.resolve(nullptr);
                }).detach();
            } else if (call.command == "returned") {
                call.responder.resolve(nullptr);
                auto href = (*args)["href"];
                if (href != "app://localhost/")
                    finish(false, "after about:blank the window showed " + href.dump());
                g_returned = true;
                check_when_complete();
            } else if (call.command == "chunk") {
                std::thread([app = call.app, responder = std::move(call.responder)]() mutable {
                    (void)app->emit("chunk", chunk_bytes());
                    responder.resolve(nullptr);
                }).detach();
            } else if (call.command == "mixed") {
                auto name = (*args)["name"].get<std::string>();
                (void)call.app->emit(name, { { "k", name } });
                (void)call.app->emit_bytes("raw", std::vector<std::uint8_t> { 0, 1, 255 });
                (void)call.app->emit("nobody_listens", 1);
                (void)call.app->emit_to("elsewhere", name, 3);
                (void)call.app->emit_to("main", name, 4);
                (void)call.app->emit_except("main", name, 5);
                (void)call.app->emit(name, 2);
                (void)call.app->emit("raw", nlohmann::json { 0, 1, 255 });
                call.responder.resolve(nullptr);
            } else if (call.command == "record") {
                auto n = (*args)["n"].get<int>();
                g_recorded.push_back(n);
                call.responder.resolve(n);
            } else if (call.command == "recorded") {
                call.responder.resolve(nullptr);
                std::vector<int> expected;
                for (int n = 1; n < 115; ++n)
                    expected.push_back(n);
                if (g_recorded != expected)
                    finish(false, "the calls sent together arrived as " + nlohmann::json(g_recorded).dump());
                g_recorded_checked = true;
                check_when_complete();
            } else if (call.command == "queue_own") {
                // Queued for this window before the page's emit reaches the shell.
                (void)call.app->emit("own", "native first");
                call.responder.resolve(nullptr);
            } else if (call.command == "report") {
                call.responder.resolve(nullptr);
                if (args->contains("failure"))
                    finish(false, "page failed: " + (*args)["failure"].dump());
                g_report = *args;
                check_when_complete();
            } else {
                return false;
            }
            return true;
        });
    shell_test::run_to_finish(builder.build(std::move(context)), "the page did not report within 60 s");
}

TEST(LiveShellDeathTest, ThePageReachesNativeCodeThroughTheBridge)
{
    if (!std::getenv("QUOREL_DESKTOP"))
        GTEST_SKIP() << "needs the headless desktop: run inside scripts/with-desktop";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto dir = std::filesystem::temp_directory_path() / ("quorel-shell-live-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    auto big = dir / "big.bin";
    {
        std::ofstream out(big, std::ios::binary);
        std::string block(1000, '\7');
        for (int i = 0; i < 3000; ++i)
            out << block;
    }
    EXPECT_EXIT(run_app(big), testing::ExitedWithCode(0), "");
    std::filesystem::remove_all(dir);
}

} // namespace
