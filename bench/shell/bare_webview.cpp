// The floor of the benchmarks: a bare WebKitGTK window (1280×780) loading one static page from a
// custom URL scheme. Prints "ready" once the page has rendered, then exits; with QUOREL_BENCH=idle
// it stays up until killed (for the idle and memory figures).

#include "probe.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

constexpr char PAGE[] = "<!doctype html><html><head><meta charset=\"utf-8\"><title>bench</title></head>"
                        "<body><div id=\"root\"><p>ready</p></div></body></html>";

void serve(WebKitURISchemeRequest* request, gpointer)
{
    GInputStream* stream = g_memory_input_stream_new_from_data(PAGE, sizeof(PAGE) - 1, nullptr);
    webkit_uri_scheme_request_finish(request, stream, sizeof(PAGE) - 1, "text/html");
    g_object_unref(stream);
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
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show_all(window);
    webkit_web_view_load_uri(view, "bench://localhost/");
    char const* mode = std::getenv("QUOREL_BENCH");
    bool stay = mode && std::string(mode) == "idle";
    bench::when_rendered(view, [stay] {
        std::printf("ready\n");
        std::fflush(stdout);
        if (!stay)
            _exit(0);
    });
    gtk_main();
    return 0;
}
