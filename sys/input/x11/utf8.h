#pragma once

// UTF-8 to code points. Internal to sys/input.

#include <string>
#include <string_view>

namespace sys::input::x11 {

// Each invalid sequence (stray continuation byte, overlong form, surrogate, value above
// U+10FFFF, truncated sequence) becomes one U+FFFD.
std::u32string decode_utf8(std::string_view);

bool is_valid_utf8(std::string_view);

// ISO 8859-1 (the X STRING type) to UTF-8.
std::string latin1_to_utf8(std::string_view);

// Valid UTF-8 unchanged; anything else read as ISO 8859-1, as X text properties of the STRING
// type are.
std::string text_to_utf8(std::string_view);

} // namespace sys::input::x11
