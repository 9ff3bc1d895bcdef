#pragma once

// The system clipboard (the X CLIPBOARD selection) through GTK. Our text is served to other
// clients by GTK from the main loop, so it is only available while the main loop runs: write,
// return to the loop, and the paste is answered.

#include <sys/input/clipboard.h>

namespace quorel_lib::platform::linux {

// Main thread only. Reading never runs a nested main loop: our own text is answered inside the
// process, another client's text is read over a connection of our own (at most 500 ms).
sys::input::Clipboard& gtk_clipboard();
// The PRIMARY selection (the text last highlighted), in the same way. Main thread only.
sys::input::Clipboard& gtk_primary_selection();

} // namespace quorel_lib::platform::linux
