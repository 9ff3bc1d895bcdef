#pragma once

// The StatusNotifier implementation of the menu-bar facility.

#include <src/platform/tray_icon.h>

#ifdef linux
#    error "build with -std=c++20 (no GNU extensions): 'linux' is a predefined macro in GNU mode"
#endif

namespace quorel_lib::platform::linux {

// Main thread. Writes the image file, creates the indicator (registered with the session's
// StatusNotifier watcher, or shown as an XEmbed tray icon when no watcher runs) and shows it.
quorel::Result<std::shared_ptr<TrayIcon>> create_status_notifier_icon(TrayIconOptions options);

// A menu text as the toolkit's mnemonic-parsing labels (GTK and the exported D-Bus menu) must be
// given it to show it literally: invalid UTF-8 replaced by U+FFFD, control characters by blanks,
// and each '_' doubled, so "Mic_2" does not turn into "Mic2" with an access key. Labels are never
// parsed as markup. Any thread.
std::string escape_menu_text(std::string_view text);

} // namespace quorel_lib::platform::linux
