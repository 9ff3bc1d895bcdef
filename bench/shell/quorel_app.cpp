// Quorel's own start path (quorel_lib::run: error reporting, the crash reporter, the facilities,
// the "stream" scheme, both windows) with a probe on the "settings" window. The probe only
// watches and calls through the real bridge, as the page does; QUOREL_BENCH picks what it does:
//
//   startup   prints "ready" once the settings page has rendered, then exits
//   timeline  as startup, then prints the page's own milestones (navigation, scripts, styles,
//             fonts, the page's performance marks) as "timeline NAME MS" from the page's time
//             origin, and that origin as "origin EPOCH_MS"
//   idle      prints "ready", then stays up until killed (bench/shell/perf.mjs measures it)
//   history   seeds 10,000 dictation records, then times get_transcriptions through the bridge
//             (as the page sees it), the main loop's longest stall meanwhile, and the native
//             listing alone; prints the figures and exits
//   stall     calls every command of the table from the page, one after another, and prints
//             the longest stall of the main loop during each
//   record    records from the microphone for RECORD_SECONDS with the page listening to the
//             audio chunks, 4 s after the first render; prints "mark start" and "mark end" around
//             the recording
//   windows   touches no page until it gets SIGUSR1 (once the screen has gone quiet), then
//             prints every window's milestones (navigation, each script, style sheet, font and
//             picture by name, paints, the page's marks) as "entry LABEL NAME START END" from
//             that window's time origin, and the origin as "origin LABEL EPOCH_MS"; then exits
//             (bench/shell/screen_timeline.mjs puts them beside the screen's repaints)
//
// The main loop's stall is watched by a high-priority 1 ms timer: the longest gap between two of
// its ticks, less the millisecond.

#include "probe.h"

#include <shell/app_handle.h>
#include <shell/store/store.h>
#include <src/lib.h>
#include <src/transcriptions/logic.h>

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace history = quorel_lib::transcriptions::logic;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int RECORDS = 10'000;
constexpr char const* ORGANIZATION = "bench";

std::string mode()
{
    char const* value = std::getenv("QUOREL_BENCH");
    return value ? value : "startup";
}

void say(std::string const& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// The main loop's heartbeat.
struct Stall {
    Clock::time_point last = Clock::now();
    double worst_ms = 0;

    void start()
    {
        g_timeout_add_full(G_PRIORITY_HIGH, 1, [](gpointer data) -> gboolean {
            auto* self = static_cast<Stall*>(data);
            auto now = Clock::now();
            self->worst_ms = std::max(self->worst_ms, std::chrono::duration<double, std::milli>(now - self->last).count() - 1.0);
            self->last = now;
            return G_SOURCE_CONTINUE;
        }, this, nullptr);
    }
    void reset()
    {
        last = Clock::now();
        worst_ms = 0;
    }
};

Stall g_stall;

struct Summary {
    double min, median, max;
};

Summary summarise(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return { v.front(), v[v.size() / 2], v.back() };
}

std::string figures(std::vector<double> const& v)
{
    auto s = summarise(v);
    char text[128];
    std::snprintf(text, sizeof text, "min %.1f ms, median %.1f ms, max %.1f ms", s.min, s.median, s.max);
    return text;
}

void seed_history(shell::AppHandle& app)
{
    auto store = shell::store::open(app, history::store_file_name(ORGANIZATION)).release_value();
    auto base = std::chrono::system_clock::now();
    for (int i = 0; i < RECORDS; ++i) {
        auto ts = history::format_timestamp(base + std::chrono::milliseconds(i * 37));
        history::LocalDictationRecord record { ts, "Please move the meeting with the design team to Thursday afternoon, and send the notes.",
            "please move the meeting with the design team to thursday afternoon and send the notes", "formal", "#3b82f6", 6400, "en",
            "Text Editor", false, false };
        store->set(ts, nlohmann::ordered_json(record));
    }
    (void)store->save();
    shell::store::registry().release(store);
}

void run_history(shell::AppHandle& app, WebKitWebView* view)
{
    // First call (the store is read from disk), then later calls, each timed by the page.
    static std::string const script = std::string(R"JS(
      const times = [];
      let count = 0;
      for (let i = 0; i < 16; i++) {
        const start = performance.now();
        const list = await window.__QUOREL__.invoke("get_transcriptions", { organizationId: ")JS") + ORGANIZATION + R"JS(" });
        times.push(performance.now() - start);
        count = list.length;
      }
      return { times, count };
    )JS";
    g_stall.reset();
    bench::run_in_page(view, script.c_str(), [&app](std::string result) {
        double stall = g_stall.worst_ms;
        auto parsed = nlohmann::json::parse(result, nullptr, false);
        if (parsed.is_discarded() || parsed["count"] != RECORDS) {
            say("history: the page did not get the records: " + result);
            _exit(1);
        }
        auto times = parsed["times"].get<std::vector<double>>();
        std::vector<double> later(times.begin() + 1, times.end());
        std::vector<double> native;
        for (int i = 0; i < 15; ++i) {
            auto start = Clock::now();
            auto list = history::get_transcriptions(app, ORGANIZATION);
            native.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        char line[256];
        std::snprintf(line, sizeof line, "get_transcriptions of %d records through the bridge: first call %.1f ms; later calls %s", RECORDS,
            times[0], figures(later).c_str());
        say(line);
        say("  native listing alone (floor): " + figures(native));
        std::snprintf(line, sizeof line, "  longest main-loop stall meanwhile: %.1f ms (target: page < 50 ms, stall < 50 ms)", stall);
        say(line);
        _exit(0);
    });
}

// Each command with plausible arguments, in an order a user could cause.
constexpr char const* STALL_CALLS = R"JS([
  ["is_dev_build", {}],
  ["check_accessibility_permission", {}],
  ["request_accessibility_permission", {}],
  ["check_screen_capture_permission", {}],
  ["request_screen_capture_permission", {}],
  ["get_audio_devices", {}],
  ["set_audio_device", { deviceId: "default" }],
  ["start_audio_level_monitor", { deviceId: "default" }],
  ["stop_audio_level_monitor", {}],
  ["start_recording", { sessionId: "bench-session", recordSystemAudio: true, disableMicInput: false }],
  ["pause_recording", {}],
  ["resume_recording", { recordSystemAudio: true, disableMicInput: false }],
  ["stop_recording", { discard: false }],
  ["get_recording", { id: "bench-session" }],
  ["get_audio_duration", { filePath: "/nonexistent/bench.wav" }],
  ["copy_recording", { id: "bench-session", destPath: "/tmp/quorel-bench-copy.wav" }],
  ["rename_recording", { path: "/nonexistent/bench.wav", name: "renamed" }],
  ["upload_recording", { filePath: "/nonexistent/bench.wav", id: "bench-upload" }],
  ["delete_recording", { id: "bench-session" }],
  ["write_file", { path: "/tmp/quorel-bench-write.txt", contents: [104, 105] }],
  ["upload_multipart", { url: "http://127.0.0.1:9/", filePath: "/nonexistent/bench.wav", fileFieldName: "file", headers: {}, onProgress: { __quorelChannel: window.__QUOREL__.registerChannel(() => {}) } }],
  ["get_webview_url", { label: "settings" }],
  ["check_first_install", {}],
  ["get_transcriptions", { organizationId: "bench" }],
  ["delete_transcription", { organizationId: "bench-other", timestamp: "2020-01-01 00:00:00 UTC" }],
  ["delete_all_transcriptions", { organizationId: "bench-other" }],
  ["get_text_styles", {}],
  ["create_text_style", { prompt: "Shorter.", name: "Bench", color: "#112233" }],
  ["get_text_style", { id: "bench" }],
  ["update_text_style", { id: "bench", prompt: "Shorter still.", name: "Bench", color: "#112233" }],
  ["delete_text_style", { id: "bench" }],
  ["secure_store_set", { key: "bench", value: "value" }],
  ["secure_store_get", { key: "bench" }],
  ["secure_store_delete", { key: "bench" }],
  ["get_shortcut", {}],
  ["set_up_shortcut_listener", {}],
  ["get_frontmost_app", {}],
  ["get_installed_apps", {}],
  ["finish_transcription", { text: "", original_text: "", text_style: "", color: "", duration_ms: 1, organization_id: "bench-other",
    restore_clipboard: false, text_insertion_method: "paste", languages: "en", target_app: "", restyled: false, translated: false }],
  ["open_microphone_permissions", {}],
  ["open_accessibility_permissions", {}],
  ["open_screen_capture_permissions", {}],
  ["delete_all_text_styles", {}]
])JS";

struct StallRun {
    WebKitWebView* view;
    nlohmann::json calls;
    std::size_t next = 0;
    std::vector<std::pair<double, std::string>> worst {};
};

void stall_next(StallRun* run)
{
    if (run->next >= run->calls.size()) {
        std::sort(run->worst.rbegin(), run->worst.rend());
        char line[256];
        for (auto& [ms, name] : run->worst) {
            std::snprintf(line, sizeof line, "  %-34s %7.1f ms", name.c_str(), ms);
            say(line);
        }
        std::snprintf(line, sizeof line, "longest main-loop stall of any command: %.1f ms (%s; target < 50 ms)", run->worst.front().first,
            run->worst.front().second.c_str());
        say(line);
        _exit(0);
    }
    auto name = run->calls[run->next][0].get<std::string>();
    auto args = run->calls[run->next][1].dump();
    ++run->next;
    static std::string script;
    // The page awaits the answer (or the refusal) and then lets the main loop turn once more.
    script = "const name = " + nlohmann::json(name).dump() + "; let outcome = 'ok';\n"
             "try { await window.__QUOREL__.invoke(name, " + args + "); } catch (e) { outcome = String(e).slice(0, 80); }\n"
             "return outcome;";
    // The arguments of upload_multipart need the page: build them there.
    if (name == "upload_multipart")
        script = "const calls = " + std::string(STALL_CALLS) + "; const args = calls.find((c) => c[0] === 'upload_multipart')[1];\n"
                 "let outcome = 'ok'; try { await window.__QUOREL__.invoke('upload_multipart', args); } catch (e) { outcome = String(e).slice(0, 80); }\n"
                 "return outcome;";
    g_stall.reset();
    bench::run_in_page(run->view, script.c_str(), [run, name](std::string) {
        run->worst.emplace_back(g_stall.worst_ms, name);
        stall_next(run);
    });
}

void run_stall(WebKitWebView* view)
{
    // The table is JavaScript (the channel argument is made in the page): read it there.
    static std::string const list = std::string("const calls = ") + STALL_CALLS + "; return calls.map((c) => [c[0], c[0] === 'upload_multipart' ? {} : c[1]]);";
    bench::run_in_page(view, list.c_str(), [view](std::string result) {
        auto* run = new StallRun { view, nlohmann::json::parse(result) };
        stall_next(run);
    });
}

int record_seconds()
{
    char const* value = std::getenv("RECORD_SECONDS");
    return value ? std::max(1, std::atoi(value)) : 10;
}

// The page's scripts are still being compiled for a few seconds after the first render; the
// recording starts once that has settled, so the figure is the recording's.
constexpr guint RECORD_SETTLE_SECONDS = 4;

void run_record(WebKitWebView* view)
{
    static std::string const start = R"JS(
      window.__benchChunks = 0;
      window.__QUOREL__.listen("stream_audio", (e) => { window.__benchChunks += e.payload.length > 0 ? 1 : 0; });
      await window.__QUOREL__.invoke("start_recording", { sessionId: "bench-record", recordSystemAudio: false, disableMicInput: false });
      return true;
    )JS";
    bench::run_in_page(view, start.c_str(), [view](std::string) {
        say("mark start");
        g_timeout_add_seconds(static_cast<guint>(record_seconds()), [](gpointer data) -> gboolean {
            say("mark end");
            auto* v = static_cast<WebKitWebView*>(data);
            bench::run_in_page(v, R"JS(
              await window.__QUOREL__.invoke("stop_recording", { discard: true });
              return window.__benchChunks;
            )JS", [](std::string chunks) {
                say("chunks received by the page: " + chunks);
                _exit(0);
            });
            return G_SOURCE_REMOVE;
        }, view);
    });
}

// The page's milestones, from its time origin (navigation start), in milliseconds; "next screen"
// is when the loading screen made way for the screen the start sequence chose (signed out: the
// sign-in screen).
constexpr char const* TIMELINE = R"JS(
  const rows = [["origin", performance.timeOrigin], ["rendered", performance.now()]];
  const loading = () => document.querySelector('[data-testid="loading-screen"]') !== null;
  await new Promise((resolve) => {
    if (!loading()) return resolve();
    const observer = new MutationObserver(() => { if (!loading()) { observer.disconnect(); resolve(); } });
    observer.observe(document, { childList: true, subtree: true });
    setTimeout(() => { observer.disconnect(); resolve(); }, 10000);
  });
  rows.push(["next screen", performance.now()]);
  const nav = performance.getEntriesByType("navigation")[0];
  if (nav) for (const k of ["responseEnd", "domInteractive", "domContentLoadedEventEnd", "loadEventStart", "loadEventEnd"]) rows.push([k, nav[k]]);
  const kinds = new Map();
  for (const r of performance.getEntriesByType("resource")) {
    const kind = r.name.endsWith(".js") ? "script" : r.name.endsWith(".css") ? "style" : r.name.match(/\.(otf|ttf|woff2?)$/) ? "font" : "other";
    const k = kinds.get(kind) ?? { n: 0, first: Infinity, last: 0, bytes: 0 };
    k.n++; k.first = Math.min(k.first, r.startTime); k.last = Math.max(k.last, r.responseEnd); k.bytes += r.decodedBodySize || 0;
    kinds.set(kind, k);
  }
  for (const [kind, k] of kinds) { rows.push([`${kind}s(${k.n},${Math.round(k.bytes / 1024)}kB) first`, k.first]); rows.push([`${kind}s last`, k.last]); }
  for (const e of performance.getEntriesByType("paint")) rows.push([e.name, e.startTime]);
  for (const e of performance.getEntriesByType("mark")) rows.push([e.name, e.startTime]);
  return rows;
)JS";

void run_timeline(WebKitWebView* view)
{
    bench::run_in_page(view, TIMELINE, [](std::string result) {
        auto rows = nlohmann::json::parse(result, nullptr, false);
        if (!rows.is_array()) {
            say("timeline: the page gave no milestones: " + result);
            _exit(1);
        }
        for (auto const& row : rows) {
            char line[256];
            std::snprintf(line, sizeof line, row[0] == "origin" ? "origin %s %.1f" : "timeline %s %.1f",
                row[0].get<std::string>().c_str(), row[1].get<double>());
            say(line);
        }
        _exit(0);
    });
}

// Every entry of a page, by name, from its time origin.
constexpr char const* ENTRIES = R"JS(
  const rows = [["origin", "", performance.timeOrigin, 0]];
  const nav = performance.getEntriesByType("navigation")[0];
  if (nav) for (const k of ["responseEnd", "domInteractive", "domContentLoadedEventEnd", "loadEventEnd"]) rows.push(["navigation", k, nav[k], nav[k]]);
  for (const r of performance.getEntriesByType("resource")) rows.push(["resource", r.name.replace(/^[a-z]+:\/\/[^/]*/, ""), r.startTime, r.responseEnd]);
  for (const e of performance.getEntriesByType("paint")) rows.push(["paint", e.name, e.startTime, e.startTime]);
  for (const e of performance.getEntriesByType("mark")) rows.push(["mark", e.name, e.startTime, e.startTime]);
  return rows;
)JS";

void print_entries(std::string const& label, std::string const& result)
{
    auto rows = nlohmann::json::parse(result, nullptr, false);
    if (!rows.is_array()) {
        say("entries: window " + label + " gave none: " + result);
        return;
    }
    for (auto const& row : rows) {
        char line[512];
        if (row[0] == "origin")
            std::snprintf(line, sizeof line, "origin %s %.1f", label.c_str(), row[2].get<double>());
        else
            std::snprintf(line, sizeof line, "entry %s %s:%s %.1f %.1f", label.c_str(), row[0].get<std::string>().c_str(),
                row[1].get<std::string>().c_str(), row[2].get<double>(), row[3].get<double>());
        say(line);
    }
}

// Every resource a window's page loads, as WebKit reports it to the program (a page's own
// resource timing leaves out the app's scheme): "resource LABEL PATH START_EPOCH_MS END_EPOCH_MS".
struct Loads {
    std::string label;
    std::vector<std::string> lines;
};

double epoch_ms()
{
    return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

struct Started {
    Loads* loads;
    double at;
};

void on_resource_finished(WebKitWebResource* resource, gpointer data)
{
    auto* started = static_cast<Started*>(data);
    std::string uri = webkit_web_resource_get_uri(resource);
    if (auto origin = uri.find("://"); origin != std::string::npos)
        uri = uri.substr(std::min(uri.size(), uri.find('/', origin + 3)));
    char line[512];
    std::snprintf(line, sizeof line, "resource %s %s %.1f %.1f", started->loads->label.c_str(), uri.c_str(), started->at, epoch_ms());
    started->loads->lines.push_back(line);
    delete started;
}

void on_resource_started(WebKitWebView*, WebKitWebResource* resource, WebKitURIRequest*, gpointer data)
{
    auto* started = new Started { static_cast<Loads*>(data), epoch_ms() };
    g_signal_connect(resource, "finished", G_CALLBACK(on_resource_finished), started);
}

void watch_loads(WebKitWebView* view, Loads* loads) { g_signal_connect(view, "resource-load-started", G_CALLBACK(on_resource_started), loads); }

// With MUTATIONS=1 every change of a page's document after its first screen (elements added or
// removed, attributes changed) is a mark "mutation ..." among its entries: what a late repaint drew.
constexpr char const* MUTATIONS = R"JS(
  new MutationObserver((records) => {
    for (const r of records) {
      const what = r.type === "attributes" ? `${r.target.nodeName}[${r.attributeName}]` : `${r.target.nodeName} +${[...r.addedNodes].map((n) => n.nodeName).join(",")} -${[...r.removedNodes].map((n) => n.nodeName).join(",")}`;
      performance.mark(`mutation ${what}`.replace(/\s+/g, "_").slice(0, 120));
    }
  }).observe(document, { subtree: true, childList: true, attributes: true });
)JS";

void run_windows(shell::AppHandle& app)
{
    static shell::AppHandle* handle = &app;
    static std::vector<Loads*> all;
    char const* mutations = std::getenv("MUTATIONS");
    for (char const* label : { "settings", "overlay" })
        if (auto* window = GTK_WIDGET(app.native_window(label))) {
            auto* view = WEBKIT_WEB_VIEW(gtk_bin_get_child(GTK_BIN(window)));
            all.push_back(new Loads { label, {} });
            watch_loads(view, all.back());
            if (mutations && std::string_view(mutations) == "1") {
                WebKitUserScript* script = webkit_user_script_new(MUTATIONS, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
                webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), script);
                webkit_user_script_unref(script);
            }
        }
    g_unix_signal_add(SIGUSR1, [](gpointer) -> gboolean {
        static int pending = 0;
        for (auto* loads : all)
            for (auto const& line : loads->lines)
                say(line);
        for (char const* label : { "settings", "overlay" }) {
            auto* window = GTK_WIDGET(handle->native_window(label));
            if (!window)
                continue;
            ++pending;
            bench::run_in_page(WEBKIT_WEB_VIEW(gtk_bin_get_child(GTK_BIN(window))), ENTRIES, [label = std::string(label)](std::string result) {
                print_entries(label, result);
                if (--pending == 0)
                    _exit(0);
            });
        }
        return G_SOURCE_REMOVE;
    }, nullptr);
}

void probe(shell::AppHandle& app)
{
    if (mode() == "windows") {
        run_windows(app);
        return;
    }
    auto* window = GTK_WIDGET(app.native_window("settings"));
    auto* view = WEBKIT_WEB_VIEW(gtk_bin_get_child(GTK_BIN(window)));
    auto what = mode();
    if (what == "history" || what == "stall")
        seed_history(app);
    if (what == "history" || what == "stall")
        g_stall.start();
    bench::when_rendered(view, [&app, view, what] {
        say("ready");
        if (what == "startup")
            _exit(0);
        else if (what == "history")
            run_history(app, view);
        else if (what == "stall")
            run_stall(view);
        else if (what == "record")
            g_timeout_add_seconds(RECORD_SETTLE_SECONDS, [](gpointer data) -> gboolean {
                run_record(static_cast<WebKitWebView*>(data));
                return G_SOURCE_REMOVE;
            }, view);
        else if (what == "timeline")
            run_timeline(view);
    });
}

} // namespace

int main(int argc, char** argv) { quorel_lib::run(argc, argv, probe); }
