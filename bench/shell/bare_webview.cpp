// The floor of the benchmarks: a bare GTK3 + WebKitGTK window (1280×780) loading one page from a
// custom URL scheme. QUOREL_BENCH picks what it does:
//
//   startup   prints "ready" once the page has rendered, then exits
//   idle      prints "ready", then stays up until killed (the idle and memory figures)
//   slides    as idle, but the page changes slide every 5 s the cheapest way a page can: one
//             title, one picture and one dot swapped at once over a gradient panel, no
//             transition, no framework, drawn without compositing as the program does without a
//             GPU (the floor of a slide change)
//   history   the page fetches 10,000 records of the program's history shape (about 3 MB of
//             JSON) from the custom scheme in one answer and parses them, 16 times; prints the
//             times, then exits

#include "probe.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr char PAGE[] = "<!doctype html><html><head><meta charset=\"utf-8\"><title>bench</title></head>"
                        "<body><div id=\"root\"><p>ready</p></div></body></html>";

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
    std::string text = path == "/history.json" ? history_json() : mode() == "slides" ? SLIDES_PAGE : PAGE;
    auto size = static_cast<gint64>(text.size());
    GInputStream* stream = stream_of(std::move(text));
    webkit_uri_scheme_request_finish(request, stream, size, path == "/history.json" ? "application/json" : "text/html");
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
    // The program draws without compositing when there is no GPU; the slide floor does the same,
    // so that it shows what a slide change costs in that drawing.
    if (what == "slides")
        webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show_all(window);
    webkit_web_view_load_uri(view, "bench://localhost/");
    bench::when_rendered(view, [what, view] {
        std::printf("ready\n");
        std::fflush(stdout);
        if (what == "history")
            bench::run_in_page(view, HISTORY_SCRIPT, report_history);
        else if (what != "idle" && what != "slides")
            _exit(0);
    });
    gtk_main();
    return 0;
}
