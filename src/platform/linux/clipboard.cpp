#include <src/platform/linux/clipboard.h>

#include <sys/input/selection_reader.h>

#include <gtk/gtk.h>

#include <chrono>
#include <cstring>
#include <memory>

namespace quorel_lib::platform::linux {

namespace {

// How long another client may take to hand over its text. The read holds the main loop.
constexpr std::chrono::milliseconds FOREIGN_READ_TIMEOUT { 500 };

void provide_text(GtkClipboard*, GtkSelectionData* data, guint, gpointer owner_data)
{
    auto const* text = static_cast<std::string const*>(owner_data);
    gtk_selection_data_set_text(data, text->data(), static_cast<gint>(text->size()));
}

void forget_text(GtkClipboard*, gpointer owner_data) { delete static_cast<std::string*>(owner_data); }

class GtkTextClipboard final : public sys::input::Clipboard {
public:
    quorel::Result<std::string> read_text() override
    {
        GdkDisplay* display = gdk_display_get_default();
        if (!display)
            return quorel::make_error("No display");
        GtkClipboard* clipboard = gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD);
        if (owned_here(display)) {
            // GTK calls the owner's handler directly for an owner inside this process, so this
            // does not wait for the main loop.
            gchar* text = gtk_clipboard_wait_for_text(clipboard);
            if (!text)
                return quorel::make_error("The clipboard holds no text");
            std::string out(text);
            g_free(text);
            return out;
        }
        if (!m_reader) {
            QUOREL_TRY(m_reader, sys::input::create_selection_reader());
        }
        return m_reader->read_clipboard_text(FOREIGN_READ_TIMEOUT);
    }

    quorel::Result<void> write_text(std::string const& text) override
    {
        GdkDisplay* display = gdk_display_get_default();
        if (!display)
            return quorel::make_error("No display");
        GtkClipboard* clipboard = gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD);
        GtkTargetList* list = gtk_target_list_new(nullptr, 0);
        gtk_target_list_add_text_targets(list, 0);
        gint count = 0;
        GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
        gtk_target_list_unref(list);
        auto* owned = new std::string(text);
        gboolean taken = gtk_clipboard_set_with_data(clipboard, targets, static_cast<guint>(count), provide_text, forget_text, owned);
        gtk_target_table_free(targets, count);
        if (!taken) {
            delete owned;
            return quorel::make_error("The clipboard could not be taken over");
        }
        return {};
    }

private:
    static bool owned_here(GdkDisplay* display)
    {
        GdkWindow* owner = gdk_selection_owner_get_for_display(display, GDK_SELECTION_CLIPBOARD);
        if (!owner)
            return false;
        gpointer widget = nullptr;
        gdk_window_get_user_data(owner, &widget);
        return widget != nullptr;
    }

    std::unique_ptr<sys::input::SelectionReader> m_reader;
};

} // namespace

sys::input::Clipboard& gtk_clipboard()
{
    // Never destroyed: the process ends with _exit.
    static auto* clipboard = new GtkTextClipboard;
    return *clipboard;
}

} // namespace quorel_lib::platform::linux
