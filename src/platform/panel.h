#pragma once

// A floating panel made from a webview window: shown above other windows on every workspace,
// never focused, optionally click-through. The overlay window is turned into one at start-up and
// stays one for the whole run.
//
// The setting values keep the numbering the front end's window settings and the setup step use
// (a window level, a style mask, collection-behaviour bits); each implementation maps them to
// its own window system. Main thread only, every operation.

#include <cstdint>
#include <optional>
#include <string>

namespace quorel_lib::platform {

// Window levels: 0 is an ordinary window; anything above floats over ordinary windows. 24 is the
// level of the desktop's top bar, the one the overlay uses.
inline constexpr std::int64_t NORMAL_WINDOW_LEVEL = 0;
inline constexpr std::int64_t MAIN_MENU_WINDOW_LEVEL = 24;

// Style mask: the one bit that matters for a panel, "never becomes the active window".
inline constexpr std::uint64_t STYLE_NON_ACTIVATING_PANEL = 1u << 7;

// Collection behaviour bits.
inline constexpr std::uint64_t COLLECTION_JOIN_ALL_WORKSPACES = 0x1;
inline constexpr std::uint64_t COLLECTION_IGNORES_WINDOW_CYCLE = 0x40;
inline constexpr std::uint64_t COLLECTION_FULL_SCREEN_AUXILIARY = 0x100;

// A screen area in the toolkit's logical pixels.
struct PanelFrame {
    int x { 0 };
    int y { 0 };
    int width { 0 };
    int height { 0 };
};

class Panel {
public:
    virtual ~Panel() = default;

    // The label of the window the panel was made from ("overlay").
    virtual std::string const& label() const = 0;

    // Maps the panel (when hidden) and raises it, without giving it the input focus.
    virtual void show() = 0;
    virtual void order_front_regardless() = 0;
    virtual void hide() = 0;
    virtual bool is_visible() const = 0;
    // A panel is always a floating panel, whatever was asked of it.
    virtual bool is_floating_panel() const = 0;

    // true: pointer input passes through to whatever lies below the panel.
    virtual void set_ignores_mouse_events(bool ignore) = 0;
    virtual void set_level(std::int64_t level) = 0;
    virtual void set_style_mask(std::uint64_t style) = 0;
    virtual void set_collection_behavior(std::uint64_t behavior) = 0;
    // true: only what the page paints is visible; false: an opaque window background.
    virtual void set_transparent(bool transparent) = 0;
    // 0 (invisible) to 1 (opaque); needs a compositing window manager to show.
    virtual void set_alpha_value(double alpha) = 0;
    virtual void set_content_size(double width, double height) = 0;

    // Covers `frame` exactly (position and size) and, for a floating level, raises the panel.
    virtual void place(PanelFrame const& frame) = 0;

    // Turns the panel back into an ordinary window of the application: removes it from the
    // panel registry and restores the window settings the conversion changed. Returns the
    // window's label when the application still has that window; nullopt, changing nothing, when
    // the registry no longer holds this panel.
    virtual std::optional<std::string> to_window() = 0;
};

} // namespace quorel_lib::platform
