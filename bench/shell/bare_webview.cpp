// The floor of the benchmarks: a bare GTK3 + WebKitGTK window (1280×780) loading one page from a
// custom URL scheme. QUOREL_BENCH picks what it does:
//
//   startup      prints "ready" once the page has rendered, then exits
//   timeline     as startup, then prints the page's time origin as "origin EPOCH_MS" and its
//                navigation milestones as "timeline NAME MS" from that origin
//   idle         prints "ready", then stays up until killed (the idle and memory figures)
//   slides       as idle, but the page changes slide every 5 s the cheapest way a page can: one
//                title, one picture and one dot swapped at once over a gradient panel, no
//                transition, no framework (the floor of a slide change)
//   history      the page fetches 10,000 records of the program's history shape (about 3 MB of
//                JSON) from the custom scheme in one answer and parses them, 16 times; prints the
//                times, then exits
//   events       as idle, and from "ready" on receives what a recording sends the page: every
//                100 ms one chunk of 3200 bytes of 16-bit audio, delivered as the program's shell
//                delivers it (webkit_web_view_call_async_javascript_function of one unchanging
//                dispatchBytes body with the event name and the bytes in base64 as its arguments;
//                EVENTS_DELIVERY=script: a script of its own per chunk with the bytes inside its
//                source, as the shell delivered before), decoded once into bytes for a listener
//                that only counts them; prints "received N" every 5 s
//   events-bars  as events, and draws 300 level bars from the chunks on a canvas of
//                BARS_WIDTH × BARS_HEIGHT CSS pixels (default 1280 × 84), as one path, at most
//                BARS_FPS (default 30) frames a second while a bar moves
//   events-overlay  as events, and draws the voice-typing overlay's bars as the program draws
//                them: 16 bars on a 60 × 36 canvas, at most 10 frames a second, a frame only when
//                a bar's height in device pixels changes, clearing only the band the bars reach
// Every mode draws without compositing when there is no GPU, as the program's windows do, so that
// the floor of a figure draws the way the program draws.

#include "probe.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr char PAGE[] = "<!doctype html><html><head><meta charset=\"utf-8\"><title>bench</title></head>"
                        "<body><div id=\"root\"><p>ready</p></div></body></html>";

// The events page: the listener the floor's chunks reach, and with ?bars=W,H[,FPS] the bars.
constexpr char EVENTS_PAGE[] = R"HTML(<!doctype html><html><head><meta charset="utf-8"><title>bench</title>
<style>html,body{margin:0;height:100%}canvas{position:fixed;left:0;bottom:0}</style></head>
<body><div id="root"><p>ready</p></div><script>
(() => {
  // A canvas of `width` × `height` CSS pixels backed by device pixels, added to the page.
  const addCanvas = (width, height) => {
    const canvas = document.createElement("canvas");
    const ratio = window.devicePixelRatio || 1;
    canvas.width = Math.round(width * ratio);
    canvas.height = Math.round(height * ratio);
    canvas.style.width = width + "px";
    canvas.style.height = height + "px";
    document.body.appendChild(canvas);
    return { canvas, ctx: canvas.getContext("2d"), ratio };
  };
  const size = new URLSearchParams(location.search).get("bars");
  let received = 0;
  let feed = () => {};
  if (size) {
    const [width, height, fps = 30] = size.split(",").map(Number);
    const BARS = 300;
    const { ctx, ratio } = addCanvas(width, height);
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    const targets = new Float64Array(BARS);
    const shown = new Float64Array(BARS);
    let frame = 0;
    let last = 0;
    const draw = (now) => {
      frame = 0;
      if (now - last < 1000 / fps - 1) return void (frame = requestAnimationFrame(draw));
      last = now;
      let moving = false;
      ctx.clearRect(0, 0, width, height);
      ctx.fillStyle = "#9ec5fe";
      ctx.beginPath();
      const slot = width / BARS;
      const gap = Math.max(1, 0.15 * slot);
      for (let i = 0; i < BARS; i++) {
        shown[i] += 0.4 * (targets[i] - shown[i]);
        targets[i] *= 0.9;
        if (shown[i] > 0.002 || targets[i] > 0.002) moving = true;
        const half = Math.max(shown[i] * height * 0.5, 1);
        ctx.roundRect(i * slot + gap / 2, height / 2 - half, Math.max(slot - gap, 0), 2 * half, Math.min(2, (slot - gap) / 2, half));
      }
      ctx.fill();
      if (moving) frame = requestAnimationFrame(draw);
    };
    feed = (bytes) => {
      const samples = new Int16Array(bytes.buffer, 0, bytes.length >> 1);
      const step = Math.floor(samples.length / BARS);
      for (let i = 0; i < BARS; i++) targets[i] = Math.max(targets[i], Math.abs(samples[i * step]) / 32768);
      if (!frame) frame = requestAnimationFrame(draw);
    };
  }
  // ?overlay: the voice-typing overlay's bars as the program draws them: 16 bars on a 60 × 36
  // canvas, eased and decayed per frame as the program's bars are, at most 10 frames a second
  // (an animation frame, and a timer for the rest of a frame's time when it comes sooner), a
  // frame only when a bar's height in device pixels changes, clearing only the band the bars
  // reach. A chunk raises each bar to the loudness of its sixteenth of the samples (the program
  // finds the bars' levels with a spectrum; this floor draws, it does not analyse).
  if (new URLSearchParams(location.search).has("overlay")) {
    const BARS = 16, WIDTH = 60, HEIGHT = 36, FPS = 10, FRAME_MS = 1000 / 60;
    const { ctx, ratio } = addCanvas(WIDTH, HEIGHT);
    const targets = new Float64Array(BARS), shown = new Float64Array(BARS), halves = new Float64Array(BARS);
    let painted = null, reach = 0, frame = 0, timer = 0, lastFrame = null;
    const step = (elapsed) => {
      const frames = Math.max(0, elapsed) / FRAME_MS, keep = 0.82, d = 0.97;
      const decay = d ** frames, kept = keep ** frames, pull = (0.18 * d * (kept - decay)) / (keep - d);
      for (let i = 0; i < BARS; i++) { shown[i] = kept * shown[i] + pull * targets[i]; targets[i] *= decay; }
      const out = new Float64Array(BARS);
      for (let i = 0; i < BARS; i++) out[i] = 0.6 * shown[i] + 0.2 * shown[i > 0 ? i - 1 : i] + 0.2 * shown[i < BARS - 1 ? i + 1 : i];
      return out;
    };
    const paint = (elapsed) => {
      const heights = step(Math.min(elapsed, 100));
      const slot = WIDTH / BARS, gap = Math.max(1, 0.15 * slot), barWidth = slot - gap, middle = HEIGHT / 2;
      let same = painted !== null, top = 0;
      for (let i = 0; i < BARS; i++) {
        halves[i] = Math.max(heights[i] * HEIGHT * 0.5, 1);
        if (same && Math.round(2 * halves[i] * ratio) !== painted[i]) same = false;
        top = Math.max(top, halves[i]);
      }
      if (!same) {
        const clear = painted === null ? middle : Math.min(middle, Math.max(top, reach) + 1);
        ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
        ctx.clearRect(0, middle - clear, WIDTH, 2 * clear);
        ctx.fillStyle = "#0b1a33";
        ctx.beginPath();
        painted = painted || new Int32Array(BARS);
        for (let i = 0; i < BARS; i++) {
          painted[i] = Math.round(2 * halves[i] * ratio);
          ctx.roundRect(i * slot + gap / 2, middle - halves[i], barWidth, 2 * halves[i], Math.min(2, barWidth / 2, halves[i]));
        }
        ctx.fill();
        reach = top;
      }
      let resting = true;
      for (let i = 0; i < BARS; i++) if (shown[i] >= 0.002 || targets[i] >= 0.002) resting = false;
      if (resting) lastFrame = null;
      else request();
    };
    const draw = (now) => {
      frame = 0;
      const elapsed = lastFrame === null ? FRAME_MS : now - lastFrame;
      if (lastFrame !== null && elapsed < 1000 / FPS - 1) {
        timer = setTimeout(() => { timer = 0; request(); }, 1000 / FPS - elapsed);
        return;
      }
      lastFrame = now;
      paint(elapsed);
    };
    const request = () => { if (!frame && !timer) frame = requestAnimationFrame(draw); };
    feed = (bytes) => {
      const samples = new Int16Array(bytes.buffer, 0, bytes.length >> 1);
      const per = Math.floor(samples.length / BARS);
      for (let i = 0; i < BARS; i++) {
        let peak = 0;
        for (let k = i * per; k < (i + 1) * per; k++) peak = Math.max(peak, Math.abs(samples[k]));
        targets[i] = Math.max(targets[i], peak / 32768 * 4);
      }
      request();
    };
  }
  window.__QUOREL__ = {
    dispatchBytes(event, base64) {
      const text = atob(base64);
      const bytes = new Uint8Array(text.length);
      for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
      received += bytes.length > 0 ? 1 : 0;
      feed(bytes);
    },
    received: () => received,
  };
})();
</script></body></html>)HTML";

// As the program's shell decides: a GPU is usable when the kernel offers a render node and
// software OpenGL was not asked for.
bool has_gpu()
{
    if (g_getenv("LIBGL_ALWAYS_SOFTWARE"))
        return false;
    std::error_code error;
    for (auto const& entry : std::filesystem::directory_iterator("/dev/dri", error))
        if (entry.path().filename().string().starts_with("renderD"))
            return true;
    return false;
}

int env_number(char const* name, int fallback)
{
    char const* value = std::getenv(name);
    return value ? std::atoi(value) : fallback;
}

// Ten chunks a second of 1600 samples (100 ms at 16 kHz): a tone whose loudness and pitch change
// from chunk to chunk, so the bars move as they do with speech.
constexpr char const* CALL_BODY = "window.__QUOREL__&&__QUOREL__.dispatchBytes(e,p)";

struct ChunkFeed {
    WebKitWebView* view;
    // As the program's shell: webkit_web_view_call_async_javascript_function of one unchanging
    // body with the event and the base64 as arguments. EVENTS_DELIVERY=script: a script of its own
    // per chunk with the base64 in its source.
    bool by_call { true };
    std::uint64_t serial { 0 };
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(3200);

    void send()
    {
        double amplitude = 3000 + 2500 * std::sin(static_cast<double>(serial) * 0.7);
        double hz = 200 + 40 * static_cast<double>(serial % 7);
        for (std::size_t i = 0; i < 1600; i++) {
            auto sample = static_cast<std::int16_t>(amplitude * std::sin(2 * M_PI * hz * static_cast<double>(serial * 1600 + i) / 16000));
            bytes[2 * i] = static_cast<std::uint8_t>(sample & 0xff);
            bytes[2 * i + 1] = static_cast<std::uint8_t>((sample >> 8) & 0xff);
        }
        serial++;
        gchar* encoded = g_base64_encode(bytes.data(), bytes.size());
        if (by_call) {
            // One function body for every chunk, the event and the bytes passed as its arguments.
            GVariantBuilder arguments;
            g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
            g_variant_builder_add(&arguments, "{sv}", "e", g_variant_new_string("stream_audio"));
            g_variant_builder_add(&arguments, "{sv}", "p", g_variant_new_take_string(encoded));
            GVariant* owned = g_variant_ref_sink(g_variant_builder_end(&arguments));
            webkit_web_view_call_async_javascript_function(view, CALL_BODY, -1, owned, nullptr, nullptr, nullptr, nullptr, nullptr);
            g_variant_unref(owned);
            return;
        }
        std::string script = std::string("window.__QUOREL__&&__QUOREL__.dispatchBytes(\"stream_audio\",\"") + encoded + "\")";
        g_free(encoded);
        webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr, nullptr, nullptr);
    }
};

// Three slides: each a title and a small picture, swapped in place every 5 s.
constexpr char SLIDES_PAGE[] = R"HTML(<!doctype html><html><head><meta charset="utf-8"><title>bench</title>
<style>
  body { margin: 0; font: 16px sans-serif; }
  #root { display: flex; height: 100vh; padding: 18px; gap: 18px; box-sizing: border-box; }
  #left { flex: 1; }
  #panel { flex: 1; border-radius: 18px; overflow: hidden; color: white; padding: 40px; box-sizing: border-box;
    display: flex; flex-direction: column; justify-content: space-between;
    background: linear-gradient(to bottom right, #83BBFF 0%, #1881FF 45%, #263971 100%); }
  #title { font-size: 28px; font-weight: 600; }
  #picture { width: 420px; height: 420px; align-self: center; }
  #dots { display: flex; gap: 8px; justify-content: center; }
  #dots span { width: 8px; height: 8px; border-radius: 4px; background: white; opacity: 0.5; }
  #dots span.current { width: 28px; opacity: 1; }
</style></head>
<body><div id="root"><div id="left"><p>ready</p></div><div id="panel"><div id="title"></div><img id="picture" alt=""><div id="dots"><span></span><span></span><span></span></div></div></div>
<script>
  const svg = (fill) => "data:image/svg+xml," + encodeURIComponent(
    `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 400 400"><rect x="40" y="60" width="320" height="280" rx="28" fill="#fff"/>` +
    `<rect x="80" y="100" width="240" height="12" rx="6" fill="${fill}"/><rect x="80" y="130" width="180" height="12" rx="6" fill="${fill}"/></svg>`);
  const slides = [["Transcribe conversations in real time.", svg("#83BBFF")], ["Translate conversations in real time.", svg("#1881FF")],
    ["Dictate text into any app.", svg("#263971")]];
  let index = 0;
  const show = () => {
    document.getElementById("title").textContent = slides[index][0];
    document.getElementById("picture").src = slides[index][1];
    [...document.querySelectorAll("#dots span")].forEach((dot, i) => dot.classList.toggle("current", i === index));
  };
  show();
  setInterval(() => { index = (index + 1) % slides.length; show(); }, 5000);
</script></body></html>)HTML";

// The history answer: 10,000 records as the program lists them (same keys, same sizes).
std::string history_json()
{
    std::string text = "[";
    for (int i = 0; i < 10'000; ++i) {
        char record[512];
        std::snprintf(record, sizeof record,
            R"({"color":"#3b82f6","durationMs":6400,"languages":"en","originalText":"please move the meeting with the design team to thursday afternoon and send the notes","restyled":false,"targetApp":"Text Editor","text":"Please move the meeting with the design team to Thursday afternoon, and send the notes.","textStyle":"formal","timestamp":"2026-12-17 16:%02d:%02d.%03d UTC","translated":false})",
            i / 1000 % 60, i / 10 % 60, i % 1000);
        if (i > 0)
            text += ',';
        text += record;
    }
    text += ']';
    return text;
}

// The page's time origin and its milestones, for FIGURES=timeline.
constexpr char const* TIMELINE_SCRIPT = R"JS(
  const rows = [["origin", performance.timeOrigin], ["rendered", performance.now()]];
  const nav = performance.getEntriesByType("navigation")[0];
  if (nav) for (const k of ["responseEnd", "domInteractive", "domContentLoadedEventEnd", "loadEventEnd"]) rows.push([k, nav[k]]);
  for (const e of performance.getEntriesByType("paint")) rows.push([e.name, e.startTime]);
  return rows;
)JS";

// Fetches the answer as the program's bridge does (no-store, then response.json()), 16 times.
constexpr char const* HISTORY_SCRIPT = R"JS(
  const times = [];
  let count = 0;
  for (let i = 0; i < 16; i++) {
    const start = performance.now();
    const response = await fetch("/history.json", { cache: "no-store" });
    const list = await response.json();
    times.push(performance.now() - start);
    count = list.length;
  }
  return { times, count };
)JS";

std::string mode()
{
    char const* value = std::getenv("QUOREL_BENCH");
    return value ? value : "startup";
}

GInputStream* stream_of(std::string text)
{
    auto* heap = new std::string(std::move(text));
    GBytes* bytes = g_bytes_new_with_free_func(heap->data(), heap->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, heap);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    return stream;
}

void serve(WebKitURISchemeRequest* request, gpointer)
{
    std::string path = webkit_uri_scheme_request_get_path(request);
    bool history = path == "/history.json";
    std::string text = history ? history_json() : path == "/events" ? EVENTS_PAGE : mode() == "slides" ? SLIDES_PAGE : PAGE;
    auto size = static_cast<gint64>(text.size());
    GInputStream* stream = stream_of(std::move(text));
    webkit_uri_scheme_request_finish(request, stream, size, history ? "application/json" : "text/html");
    g_object_unref(stream);
}

void report_history(std::string const& result)
{
    // {"times":[...],"count":N}: the first call, then the median and range of the later ones.
    std::vector<double> times;
    auto at = result.find('[');
    auto end = result.find(']');
    if (at == std::string::npos || end == std::string::npos || result.find("\"count\":10000") == std::string::npos) {
        std::printf("floor history: the page did not get the records: %s\n", result.c_str());
        std::fflush(stdout);
        _exit(1);
    }
    for (char const* p = result.c_str() + at + 1; p < result.c_str() + end;) {
        char* next = nullptr;
        times.push_back(std::strtod(p, &next));
        p = next + 1;
    }
    std::vector<double> later(times.begin() + 1, times.end());
    std::sort(later.begin(), later.end());
    std::printf("  the floor, the same JSON fetched from a custom scheme and parsed by a bare page: first %.1f ms; later min %.1f ms, "
                "median %.1f ms, max %.1f ms\n",
        times[0], later.front(), later[later.size() / 2], later.back());
    std::fflush(stdout);
    _exit(0);
}

// [["origin", EPOCH_MS], [NAME, MS], …] as the lines perf.mjs reads.
void report_timeline(std::string const& result)
{
    for (std::size_t at = result.find("[\""); at != std::string::npos; at = result.find("[\"", at + 1)) {
        auto name_end = result.find('"', at + 2);
        double ms = std::strtod(result.c_str() + name_end + 2, nullptr);
        auto name = result.substr(at + 2, name_end - at - 2);
        std::printf(name == "origin" ? "origin %s %.1f\n" : "timeline %s %.1f\n", name.c_str(), ms);
    }
    std::fflush(stdout);
    _exit(0);
}

} // namespace

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    std::string base = std::string(g_get_user_data_dir()) + "/bench-bare";
    std::string cache = std::string(g_get_user_cache_dir()) + "/bench-bare";
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new("base-data-directory", base.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    webkit_web_context_register_uri_scheme(context, "bench", serve, nullptr, nullptr);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 780);
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
    auto what = mode();
    bool events = what == "events" || what == "events-bars" || what == "events-overlay";
    // The program draws without compositing when there is no GPU; the floors of what it draws do
    // the same, so that they show what drawing costs that way.
    if (!has_gpu())
        webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show_all(window);
    std::string uri = "bench://localhost/";
    if (events)
        uri += "events";
    if (what == "events-bars")
        uri += "?bars=" + std::to_string(env_number("BARS_WIDTH", 1280)) + "," + std::to_string(env_number("BARS_HEIGHT", 84)) + ","
            + std::to_string(env_number("BARS_FPS", 30));
    if (what == "events-overlay")
        uri += "?overlay";
    webkit_web_view_load_uri(view, uri.c_str());
    bench::when_rendered(view, [what, events, view] {
        std::printf("ready\n");
        std::fflush(stdout);
        if (what == "history")
            bench::run_in_page(view, HISTORY_SCRIPT, report_history);
        else if (what == "timeline")
            bench::run_in_page(view, TIMELINE_SCRIPT, report_timeline);
        else if (what != "idle" && what != "slides" && !events)
            _exit(0);
        if (events) {
            g_timeout_add(100, [](gpointer data) -> gboolean {
                static_cast<ChunkFeed*>(data)->send();
                return G_SOURCE_CONTINUE;
            }, new ChunkFeed { view, std::string_view(std::getenv("EVENTS_DELIVERY") ? std::getenv("EVENTS_DELIVERY") : "") != "script" });
            // Every 5 s, how many chunks the page has received: proof the chunks reach it.
            g_timeout_add(5000, [](gpointer data) -> gboolean {
                bench::run_in_page(static_cast<WebKitWebView*>(data), "return __QUOREL__.received();", [](std::string const& count) {
                    std::printf("received %s\n", count.c_str());
                    std::fflush(stdout);
                });
                return G_SOURCE_CONTINUE;
            }, view);
        }
    });
    gtk_main();
    return 0;
}
