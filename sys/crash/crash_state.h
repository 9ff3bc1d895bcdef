#pragma once

// What the error-reporting client needs to know of the crash handler in this process.

#include <string_view>

namespace sys::crash::detail {

// True once a crash-reporter child serves this process.
bool crash_child_connected();
// The text the next crash report carries as its reason (an uncaught exception's message).
// Copied into a fixed buffer; safe to call just before abort().
void set_crash_reason(std::string_view);

} // namespace sys::crash::detail
