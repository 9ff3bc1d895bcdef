#include <shell/facilities/clipboard.h>

#include <shell/facilities/call_args.h>

#include <gtk/gtk.h>

namespace shell::facilities {

namespace {

class ClipboardFacility final : public Plugin {
public:
    std::string_view name() const override { return "clipboard-manager"; }

    void handle(Invocation call) override
    {
        auto* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
        if (call.command == "write_text") {
            auto args = CallArgs::of(call);
            auto text = args ? args->text("text") : quorel::Result<std::string>(args.error());
            if (!text) {
                call.responder.reject(text.error());
                return;
            }
            // Not followed by gtk_clipboard_store: that waits in a nested main loop for a
            // clipboard manager.
            gtk_clipboard_set_text(clipboard, text->data(), static_cast<gint>(text->size()));
            call.responder.resolve(nullptr);
        } else if (call.command == "read_text") {
            // Asynchronous: the owner may be another program; the main loop keeps running.
            auto* responder = new Responder(std::move(call.responder));
            gtk_clipboard_request_text(
                clipboard,
                [](GtkClipboard*, gchar const* text, gpointer data) {
                    std::unique_ptr<Responder> responder(static_cast<Responder*>(data));
                    responder->resolve(text ? text : "");
                },
                responder);
        } else if (call.command == "clear") {
            gtk_clipboard_set_text(clipboard, "", 0);
            call.responder.resolve(nullptr);
        } else {
            reject_unsupported(call);
        }
    }
};

} // namespace

std::unique_ptr<Plugin> clipboard_facility() { return std::make_unique<ClipboardFacility>(); }

} // namespace shell::facilities
