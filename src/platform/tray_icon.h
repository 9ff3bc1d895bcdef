#pragma once

// The menu-bar facility: one status icon per id, with an image, a menu and a tooltip. The Linux
// implementation is a StatusNotifier item (libayatana-appindicator), which falls back to an
// XEmbed tray icon where no StatusNotifier host runs.
//
// Icon objects are main-thread objects; the registry may be searched from any thread.

#include <sys/base/result.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace quorel_lib::platform {

// Straight (not premultiplied) RGBA, 8 bits per channel, rows top to bottom.
struct TrayImage {
    // A stable name for this picture, made of letters, digits and '-'; the facility names the
    // image files it hands to the desktop after it.
    std::string name;
    int width { 0 };
    int height { 0 };
    std::vector<std::uint8_t> rgba;
};

enum class TrayMenuItemKind { Submenu, Check, Plain };

// One menu entry as data. Texts are shown literally: no markup and no mnemonics.
struct TrayMenuItem {
    TrayMenuItemKind kind { TrayMenuItemKind::Plain };
    std::string id;
    std::string text;
    bool enabled { true };
    bool checked { false };
    std::vector<TrayMenuItem> items; // a submenu's entries

    bool operator==(TrayMenuItem const&) const = default;
};

using TrayMenu = std::vector<TrayMenuItem>;

// Main thread: the id of the chosen menu entry.
using TrayMenuHandler = std::function<void(std::string const& item_id)>;

struct TrayIconOptions {
    std::string id;
    TrayImage image;
    // A template image is drawn from its alpha alone, in the panel's foreground tint.
    bool image_is_template { false };
    std::string tooltip;
    TrayMenu menu;
    TrayMenuHandler on_menu_item;
    // The top-level entry the icon's secondary activation (a middle click) chooses; none when
    // empty or absent from the menu.
    std::string secondary_item_id;
    // Where the image files the desktop reads are written.
    std::filesystem::path image_dir;
};

// Main thread only.
class TrayIcon {
public:
    virtual ~TrayIcon() = default;
    virtual std::string const& id() const = 0;
    // Keeps the template flag; fails when the image cannot be handed to the desktop.
    virtual quorel::Result<void> set_image(TrayImage const& image) = 0;
    virtual quorel::Result<void> set_template(bool is_template) = 0;
    // Replaces the whole menu; the previous one stays when the new one cannot be built.
    virtual quorel::Result<void> set_menu(TrayMenu const& menu) = 0;
};

// Main thread. Creates the icon and shows it.
using TrayIconFactory = std::function<quorel::Result<std::shared_ptr<TrayIcon>>(TrayIconOptions)>;
quorel::Result<std::shared_ptr<TrayIcon>> create_tray_icon(TrayIconOptions options);
// Replaces the facility's implementation (tests); nullptr restores the real one.
void set_tray_icon_factory_for_testing(TrayIconFactory factory);

// The icons by id. Any thread.
class TrayIconRegistry {
public:
    void insert(std::shared_ptr<TrayIcon> icon);
    std::shared_ptr<TrayIcon> find(std::string_view id) const;
    // Tests start from an empty registry.
    void clear_for_testing();

private:
    mutable std::mutex m_mutex;
    // Shared with the main-loop work that uses an icon found here.
    std::map<std::string, std::shared_ptr<TrayIcon>, std::less<>> m_icons;
};

// The process's registry, created on first use and never destroyed.
TrayIconRegistry& tray_icons();

} // namespace quorel_lib::platform
