// The floor of the benchmarks: a bare WebKitGTK window (1280×780) loading one static page from a
// custom URL scheme. Prints "ready" once the page has rendered, then exits; with QUOREL_BENCH=idle
// it stays up until killed (for the idle and memory figures).
//
// With QUOREL_BENCH=events it also stays up and, from "ready" on, receives what a recording sends
// the page: every 100 ms one chunk of 3200 bytes of 16-bit audio, delivered as the program's shell
// delivers it (webkit_web_view_evaluate_javascript of a dispatchBytes call with the bytes in
// base64), decoded once into bytes for a listener that only counts them. QUOREL_BENCH=events-bars
// also draws 300 level bars from the chunks on a canvas of BARS_WIDTH × BARS_HEIGHT CSS pixels
// (default 1280 × 84), as one path, at most 30 frames a second while a bar moves. Both draw pages
// without compositing when there is no GPU, as the program's windows do.

#include "probe.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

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

// The events page: the listener the floor's chunks reach, and with ?bars=W,H the bars.
constexpr char EVENTS_PAGE[] = R"HTML(<!doctype html><html><head><meta charset="utf-8"><title>bench</title>
<style>html,body{margin:0;height:100%}canvas{position:fixed;left:0;bottom:0}</style></head>
<body><div id="root"><p>ready</p></div><script>
(() => {
  const size = new URLSearchParams(location.search).get("bars");
  let received = 0;
  let feed = () => {};
  if (size) {
    const [width, height] = size.split(",").map(Number);
    const BARS = 300;
    const canvas = document.createElement("canvas");
    const ratio = window.devicePixelRatio || 1;
    canvas.width = Math.round(width * ratio);
    canvas.height = Math.round(height * ratio);
    canvas.style.width = width + "px";
    canvas.style.height = height + "px";
    document.body.appendChild(canvas);
    const ctx = canvas.getContext("2d");
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    const targets = new Float64Array(BARS);
    const shown = new Float64Array(BARS);
    let frame = 0;
    let last = 0;
    const draw = (now) => {
      frame = 0;
      if (now - last < 1000 / 30 - 1) return void (frame = requestAnimationFrame(draw));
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

void serve(WebKitURISchemeRequest* request, gpointer)
{
    bool events = std::string(webkit_uri_scheme_request_get_path(request)) == "/events";
    char const* page = events ? EVENTS_PAGE : PAGE;
    gsize size = events ? sizeof(EVENTS_PAGE) - 1 : sizeof(PAGE) - 1;
    GInputStream* stream = g_memory_input_stream_new_from_data(page, static_cast<gssize>(size), nullptr);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(size), "text/html");
    g_object_unref(stream);
}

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
struct ChunkFeed {
    WebKitWebView* view;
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
        std::string script = std::string("window.__QUOREL__&&__QUOREL__.dispatchBytes(\"stream_audio\",\"") + encoded + "\")";
        g_free(encoded);
        webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr, nullptr, nullptr);
    }
};

} // namespace

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    std::string base = std::string(g_get_user_data_dir()) + "/bench-bare";
    std::string cache = std::string(g_get_user_cache_dir()) + "/bench-bare";
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new("base-data-directory", base.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    webkit_web_context_register_uri_scheme(context, "bench", serve, nullptr, nullptr);

    char const* mode_value = std::getenv("QUOREL_BENCH");
    std::string mode = mode_value ? mode_value : "";
    bool events = mode == "events" || mode == "events-bars";
    bool stay = mode == "idle" || events;

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 780);
    WebKitSettings* settings = webkit_settings_new();
    if (events && !has_gpu())
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, nullptr));
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show_all(window);
    std::string uri = "bench://localhost/";
    if (events)
        uri += "events";
    if (mode == "events-bars")
        uri += "?bars=" + std::to_string(env_number("BARS_WIDTH", 1280)) + "," + std::to_string(env_number("BARS_HEIGHT", 84));
    webkit_web_view_load_uri(view, uri.c_str());
    bench::when_rendered(view, [stay, events, view] {
        std::printf("ready\n");
        std::fflush(stdout);
        if (!stay)
            _exit(0);
        if (events) {
            g_timeout_add(100, [](gpointer data) -> gboolean {
                static_cast<ChunkFeed*>(data)->send();
                return G_SOURCE_CONTINUE;
            }, new ChunkFeed { view });
        }
    });
    gtk_main();
    return 0;
}
