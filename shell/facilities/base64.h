#pragma once

// Standard base64 (RFC 4648, with padding): how binary data travels in facility calls.

#include <sys/base/result.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace shell::facilities {

std::string base64_encode(std::uint8_t const* data, std::size_t size);
inline std::string base64_encode(std::string_view bytes) { return base64_encode(reinterpret_cast<std::uint8_t const*>(bytes.data()), bytes.size()); }
// Fails on anything but padded standard base64 (surrounding whitespace is not accepted).
quorel::Result<std::vector<std::uint8_t>> base64_decode(std::string_view text);

} // namespace shell::facilities
