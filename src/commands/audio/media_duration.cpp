#include <src/commands/audio/media_duration.h>

#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>

#include <memory>
#include <mutex>

namespace quorel_lib::commands::audio::logic {

namespace {

bool gstreamer_ready()
{
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] {
        GError* error = nullptr;
        ready = gst_init_check(nullptr, nullptr, &error);
        g_clear_error(&error);
    });
    return ready;
}

template<typename T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
void free_text(gchar* text) { g_free(text); }
void unref_object(GObject* object) { g_object_unref(object); }

std::string take_message(GError*& error, char const* fallback)
{
    std::string message = error && error->message ? error->message : fallback;
    g_clear_error(&error);
    return message;
}

} // namespace

quorel::Result<double> discover_duration_ms(std::string const& file_path)
{
    if (!gstreamer_ready())
        return quorel::make_error("GStreamer could not start");
    GError* error = nullptr;
    std::unique_ptr<gchar, Deleter<gchar, free_text>> uri(gst_filename_to_uri(file_path.c_str(), &error));
    if (!uri)
        return quorel::make_error(take_message(error, "not a file name"));
    std::unique_ptr<GObject, Deleter<GObject, unref_object>> discoverer(
        G_OBJECT(gst_discoverer_new(std::chrono::duration_cast<std::chrono::nanoseconds>(DISCOVER_TIMEOUT).count(), &error)));
    if (!discoverer)
        return quorel::make_error(take_message(error, "GStreamer could not start"));
    std::unique_ptr<GObject, Deleter<GObject, unref_object>> info(
        G_OBJECT(gst_discoverer_discover_uri(GST_DISCOVERER(discoverer.get()), uri.get(), &error)));
    auto const outcome = info ? gst_discoverer_info_get_result(GST_DISCOVERER_INFO(info.get())) : GST_DISCOVERER_ERROR;
    if (outcome != GST_DISCOVERER_OK)
        return quorel::make_error(take_message(error, outcome == GST_DISCOVERER_TIMEOUT ? "examining the file took too long" : "no decoder for the file"));
    g_clear_error(&error);
    GList* streams = gst_discoverer_info_get_audio_streams(GST_DISCOVERER_INFO(info.get()));
    bool const has_audio = streams != nullptr;
    gst_discoverer_stream_info_list_free(streams);
    GstClockTime duration = gst_discoverer_info_get_duration(GST_DISCOVERER_INFO(info.get()));
    if (!has_audio || !GST_CLOCK_TIME_IS_VALID(duration))
        return quorel::make_error("The audio file does not state its duration");
    return static_cast<double>(duration / GST_MSECOND);
}

} // namespace quorel_lib::commands::audio::logic
