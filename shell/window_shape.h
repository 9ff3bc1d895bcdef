#pragma once

// What the page of a floating, transparent window draws. Without a compositor such a window
// cannot be see-through (its transparent parts would paint black over the screen), so its
// bounding shape is exactly the drawn area, and empty while nothing is drawn; with a compositor
// the whole window shows, see-through. The input shape is separate: a click-through window stays
// click-through either way. Main thread only.

#include <optional>

typedef struct _GtkWidget GtkWidget;

namespace shell {

// A rectangle of a window's content, in the page's logical pixels.
struct WindowArea {
    int x { 0 };
    int y { 0 };
    int width { 0 };
    int height { 0 };
};

// Records what the page of `window` (one of the application's windows) draws now (nullopt or an
// empty rectangle: nothing) and shapes the window after it. False when `window` is not one of
// the application's windows.
bool set_drawn_area(GtkWidget* window, std::optional<WindowArea> area);

} // namespace shell
