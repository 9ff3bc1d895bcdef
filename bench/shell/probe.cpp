#include "probe.h"

#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

namespace bench {

namespace {

constexpr char const* RENDERED = R"JS(
  return await new Promise((resolve) => {
    const rendered = () => {
      const root = document.getElementById("root");
      if (!root || root.childElementCount === 0) return false;
      performance.mark("bench:rendered");
      return true;
    };
    if (rendered()) return resolve(true);
    const observer = new MutationObserver(() => { if (rendered()) { observer.disconnect(); resolve(true); } });
    observer.observe(document, { childList: true, subtree: true });
  });
)JS";

struct Pending {
    std::function<void(std::string)> done;
};

void on_finished(GObject* source, GAsyncResult* result, gpointer data)
{
    auto* pending = static_cast<Pending*>(data);
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
    std::string text;
    if (value) {
        char* json = jsc_value_to_json(value, 0);
        text = json ? json : "null";
        g_free(json);
        g_object_unref(value);
    } else {
        std::fprintf(stderr, "bench: script failed: %s\n", error ? error->message : "?");
        g_clear_error(&error);
    }
    auto done = std::move(pending->done);
    delete pending;
    done(text);
}

} // namespace

void run_in_page(WebKitWebView* view, char const* body, std::function<void(std::string)> done)
{
    webkit_web_view_call_async_javascript_function(view, body, -1, nullptr, nullptr, nullptr, nullptr, on_finished,
        new Pending { std::move(done) });
}

void when_rendered(WebKitWebView* view, std::function<void()> done)
{
    auto* callback = new std::function<void()>(std::move(done));
    auto check = [](WebKitWebView* v, std::function<void()>* cb) { run_in_page(v, RENDERED, [cb](std::string) { (*cb)(); }); };
    if (!webkit_web_view_is_loading(view) && webkit_web_view_get_uri(view)) {
        check(view, callback);
        return;
    }
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent event, gpointer data) {
        if (event != WEBKIT_LOAD_FINISHED)
            return;
        g_signal_handlers_disconnect_by_data(v, data);
        auto* cb = static_cast<std::function<void()>*>(data);
        run_in_page(v, RENDERED, [cb](std::string) { (*cb)(); });
    }),
        callback);
}

} // namespace bench
