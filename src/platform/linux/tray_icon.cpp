#include <src/platform/linux/tray_icon.h>

#include <sys/base/log.h>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <algorithm>
#include <set>

// Mapping onto a StatusNotifier item: the tooltip is the item's title (what hosts show on hover);
// an image is handed over as a PNG file by absolute path, one file per image and template state,
// so a host that caches icons by name always sees a new name for a new picture; the template
// state has no counterpart on Linux panels and is drawn here: the image's alpha in one light
// tint that reads on the usual dark panels.

namespace quorel_lib::platform::linux {

namespace {

constexpr std::uint8_t TEMPLATE_TINT[3] { 0xF2, 0xF2, 0xF2 };

struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

quorel::Result<void> write_png(TrayImage const& image, bool as_template, std::filesystem::path const& path)
{
    if (image.width <= 0 || image.height <= 0
        || image.rgba.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4)
        return quorel::make_error("Tray image " + image.name + " has the wrong size");

    std::vector<std::uint8_t> pixels = image.rgba;
    if (as_template) {
        for (std::size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = TEMPLATE_TINT[0];
            pixels[i + 1] = TEMPLATE_TINT[1];
            pixels[i + 2] = TEMPLATE_TINT[2];
        }
    }
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(pixels.data(), GDK_COLORSPACE_RGB, TRUE, 8, image.width, image.height,
        image.width * 4, nullptr, nullptr);
    if (!pixbuf)
        return quorel::make_error("Failed to create tray image " + image.name);

    // Written beside its final name and renamed, so the desktop never reads half a file.
    auto const partial = path.string() + ".partial";
    GError* raw_error = nullptr;
    gboolean const saved = gdk_pixbuf_save(pixbuf, partial.c_str(), "png", &raw_error, nullptr);
    g_object_unref(pixbuf);
    GErrorPtr error(raw_error);
    if (!saved)
        return quorel::make_error("Failed to write tray image " + quorel::log::debug_path(path) + ": " + (error ? error->message : "unknown error"));
    if (g_rename(partial.c_str(), path.c_str()) != 0)
        return quorel::make_error("Failed to write tray image " + quorel::log::debug_path(path) + ": " + g_strerror(errno));
    return {};
}

// Owns the closure of one menu entry's "activate" handler; freed with the entry.
struct Activation {
    std::shared_ptr<TrayMenuHandler> handler;
    std::string id;
};

void on_activate(GtkMenuItem*, gpointer data)
{
    auto* activation = static_cast<Activation*>(data);
    if (*activation->handler)
        (*activation->handler)(activation->id);
}

void connect_activation(GtkWidget* item, std::shared_ptr<TrayMenuHandler> const& handler, std::string const& id)
{
    g_signal_connect_data(item, "activate", G_CALLBACK(on_activate), new Activation { handler, id },
        [](gpointer data, GClosure*) { delete static_cast<Activation*>(data); }, GConnectFlags(0));
}

GtkWidget* build_menu(TrayMenu const& entries, std::shared_ptr<TrayMenuHandler> const& handler,
    std::string const& secondary_id, GtkWidget** secondary_item)
{
    GtkWidget* menu = gtk_menu_new();
    for (auto const& entry : entries) {
        std::string const text = escape_menu_text(entry.text);
        GtkWidget* item = nullptr;
        switch (entry.kind) {
        case TrayMenuItemKind::Submenu:
            item = gtk_menu_item_new_with_mnemonic(text.c_str());
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), build_menu(entry.items, handler, {}, nullptr));
            break;
        case TrayMenuItemKind::Check:
            item = gtk_check_menu_item_new_with_mnemonic(text.c_str());
            // Setting the state emits "activate" when it changes: set it before the handler is
            // connected, or every rebuild would choose the checked entry again.
            gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), entry.checked);
            connect_activation(item, handler, entry.id);
            break;
        case TrayMenuItemKind::Plain:
            item = gtk_menu_item_new_with_mnemonic(text.c_str());
            connect_activation(item, handler, entry.id);
            break;
        }
        gtk_widget_set_sensitive(item, entry.enabled);
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
        if (secondary_item && !secondary_id.empty() && entry.id == secondary_id && entry.kind != TrayMenuItemKind::Submenu)
            *secondary_item = item;
    }
    gtk_widget_show_all(menu);
    return menu;
}

class StatusNotifierIcon final : public TrayIcon {
public:
    explicit StatusNotifierIcon(TrayIconOptions options)
        : m_id(options.id)
        , m_tooltip(options.tooltip)
        , m_image(std::move(options.image))
        , m_template(options.image_is_template)
        , m_secondary_id(std::move(options.secondary_item_id))
        , m_image_dir(std::move(options.image_dir))
        , m_handler(std::make_shared<TrayMenuHandler>(std::move(options.on_menu_item)))
    {
    }

    quorel::Result<void> show(TrayMenu const& menu)
    {
        QUOREL_TRY(auto path, image_file(m_image, m_template));
        m_indicator = app_indicator_new(m_id.c_str(), path.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
        if (!m_indicator)
            return quorel::make_error("Failed to create the tray icon");
        app_indicator_set_title(m_indicator, m_tooltip.c_str());
        app_indicator_set_icon_full(m_indicator, path.c_str(), m_tooltip.c_str());
        QUOREL_TRY_VOID(set_menu(menu));
        app_indicator_set_status(m_indicator, APP_INDICATOR_STATUS_ACTIVE);
        return {};
    }

    std::string const& id() const override { return m_id; }

    quorel::Result<void> set_image(TrayImage const& image) override
    {
        QUOREL_TRY(auto path, image_file(image, m_template));
        m_image = image;
        app_indicator_set_icon_full(m_indicator, path.c_str(), m_tooltip.c_str());
        return {};
    }

    quorel::Result<void> set_template(bool is_template) override
    {
        QUOREL_TRY(auto path, image_file(m_image, is_template));
        m_template = is_template;
        app_indicator_set_icon_full(m_indicator, path.c_str(), m_tooltip.c_str());
        return {};
    }

    quorel::Result<void> set_menu(TrayMenu const& entries) override
    {
        GtkWidget* secondary = nullptr;
        // Our own reference keeps the menu alive until we replace it, whatever the indicator
        // does with its reference.
        GtkWidget* menu = GTK_WIDGET(g_object_ref_sink(build_menu(entries, m_handler, m_secondary_id, &secondary)));
        // app_indicator_set_menu checks whether the current secondary target belongs to the new
        // menu by walking up from it, and walks into a NULL widget (a GTK critical) when the
        // target sits in the old menu: drop the target first.
        app_indicator_set_secondary_activate_target(m_indicator, nullptr);
        app_indicator_set_menu(m_indicator, GTK_MENU(menu));
        if (secondary)
            app_indicator_set_secondary_activate_target(m_indicator, secondary);
        // Destroying the old menu releases its popup window and the closures of its entries.
        if (m_menu) {
            gtk_widget_destroy(m_menu);
            g_object_unref(m_menu);
        }
        m_menu = menu;
        return {};
    }

private:
    quorel::Result<std::string> image_file(TrayImage const& image, bool as_template)
    {
        auto const path = m_image_dir / (image.name + (as_template ? "-template" : "") + ".png");
        if (m_written.contains(path))
            return path.string();
        std::error_code error;
        std::filesystem::create_directories(m_image_dir, error);
        if (error)
            return quorel::make_error("Failed to create " + quorel::log::debug_path(m_image_dir) + ": " + error.message());
        QUOREL_TRY_VOID(write_png(image, as_template, path));
        m_written.insert(path);
        return path.string();
    }

    std::string m_id;
    std::string m_tooltip;
    TrayImage m_image;
    bool m_template;
    std::string m_secondary_id;
    std::filesystem::path m_image_dir;
    // Shared with the closures of the menu entries, which outlive a replaced menu briefly.
    std::shared_ptr<TrayMenuHandler> m_handler;
    // Owned for the life of the process: the facility keeps its icons until the process ends.
    AppIndicator* m_indicator { nullptr };
    GtkWidget* m_menu { nullptr };
    std::set<std::filesystem::path> m_written;
};

} // namespace

quorel::Result<std::shared_ptr<TrayIcon>> create_status_notifier_icon(TrayIconOptions options)
{
    TrayMenu menu = std::move(options.menu);
    auto icon = std::make_shared<StatusNotifierIcon>(std::move(options));
    QUOREL_TRY_VOID(icon->show(menu));
    return std::shared_ptr<TrayIcon>(std::move(icon));
}

std::string escape_menu_text(std::string_view text)
{
    // A NUL would end the label early.
    std::string input(text);
    std::replace(input.begin(), input.end(), '\0', ' ');
    gchar* valid = g_utf8_make_valid(input.data(), static_cast<gssize>(input.size()));
    std::string out;
    out.reserve(text.size());
    for (char const* p = valid; *p; ++p) {
        auto const c = static_cast<unsigned char>(*p);
        if (c == '_')
            out += "__";
        else if (c < 0x20 || c == 0x7F)
            out += ' ';
        else
            out += *p;
    }
    g_free(valid);
    return out;
}

} // namespace quorel_lib::platform::linux
