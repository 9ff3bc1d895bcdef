#pragma once

// The applications installed for the user: the desktop entries of the XDG data folders.

#include <string>
#include <vector>

namespace quorel_lib::platform::linux {

// The command get_installed_apps: the Name of every application desktop entry
// ("applications/*.desktop", one level, in $XDG_DATA_HOME or ~/.local/share, then each folder of
// $XDG_DATA_DIRS or /usr/local/share:/usr/share), sorted by the bytes of the UTF-8 names, each
// name once. An entry found earlier in that order hides entries of the same file name found
// later (so a user's Hidden=true entry removes the system's); hidden and NoDisplay entries, and
// entries that are not applications, are left out. Unreadable folders and files are skipped.
// Never fails.
std::vector<std::string> get_installed_apps();

} // namespace quorel_lib::platform::linux
