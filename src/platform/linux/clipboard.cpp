#include <src/platform/linux/clipboard.h>

#include <sys/input/selection_reader.h>

#include <gtk/gtk.h>

#include <chrono>
#include <cstring>
#include <fmt/format.h>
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
    explicit GtkTextClipboard(sys::input::Selection selection)
        : m_selection(selection)
    {
    }

    quorel::Result<std::string> read_text() override
    {
        GdkDisplay* display = gdk_display_get_default();
        if (!display)
            return quorel::make_error("No display");
        GtkClipboard* clipboard = gtk_clipboard_get_for_display(display, atom());
        if (owned_here(display)) {
            // GTK calls the owner's handler directly for an owner inside this process, so this
            // does not wait for the main loop.
            gchar* text = gtk_clipboard_wait_for_text(clipboard);
            if (!text)
                return quorel::make_error(fmt::format("The {} holds no text", name()));
            std::string out(text);
            g_free(text);
            return out;
        }
        if (!m_reader) {
            QUOREL_TRY(m_reader, sys::input::create_selection_reader(m_selection));
        }
        return m_reader->read_clipboard_text(FOREIGN_READ_TIMEOUT);
    }

    quorel::Result<void> write_text(std::string const& text) override
    {
        GdkDisplay* display = gdk_display_get_default();
        if (!display)
            return quorel::make_error("No display");
        GtkClipboard* clipboard = gtk_clipboard_get_for_display(display, atom());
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
            return quorel::make_error(fmt::format("The {} could not be taken over", name()));
        }
        return {};
    }

    void clear() override
    {
        GdkDisplay* display = gdk_display_get_default();
        if (display && owned_here(display))
            gtk_clipboard_clear(gtk_clipboard_get_for_display(display, atom()));
    }

private:
    char const* name() const { return m_selection == sys::input::Selection::Primary ? "primary selection" : "clipboard"; }
    GdkAtom atom() const { return m_selection == sys::input::Selection::Primary ? GDK_SELECTION_PRIMARY : GDK_SELECTION_CLIPBOARD; }

    bool owned_here(GdkDisplay* display) const
    {
        GdkWindow* owner = gdk_selection_owner_get_for_display(display, atom());
        if (!owner)
            return false;
        gpointer widget = nullptr;
        gdk_window_get_user_data(owner, &widget);
        return widget != nullptr;
    }

    sys::input::Selection m_selection;
    std::unique_ptr<sys::input::SelectionReader> m_reader;
};

} // namespace

sys::input::Clipboard& gtk_clipboard()
{
    // Never destroyed: the process ends with _exit.
    static auto* clipboard = new GtkTextClipboard(sys::input::Selection::Clipboard);
    return *clipboard;
}

sys::input::Clipboard& gtk_primary_selection()
{
    // Never destroyed: the process ends with _exit.
    static auto* primary = new GtkTextClipboard(sys::input::Selection::Primary);
    return *primary;
}

} // namespace quorel_lib::platform::linux
