#include <sys/input/x11/utf8.h>

namespace sys::input::x11 {

std::u32string decode_utf8(std::string_view in)
{
    std::u32string out;
    out.reserve(in.size());
    std::size_t i = 0;
    while (i < in.size()) {
        auto b = static_cast<unsigned char>(in[i]);
        if (b < 0x80) {
            out += static_cast<char32_t>(b);
            ++i;
            continue;
        }
        int extra = 0;
        char32_t cp = 0;
        char32_t min = 0;
        if ((b & 0xe0) == 0xc0) {
            extra = 1, cp = b & 0x1f, min = 0x80;
        } else if ((b & 0xf0) == 0xe0) {
            extra = 2, cp = b & 0x0f, min = 0x800;
        } else if ((b & 0xf8) == 0xf0) {
            extra = 3, cp = b & 0x07, min = 0x10000;
        } else {
            out += U'\uFFFD';
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        for (; j < in.size() && j <= i + static_cast<std::size_t>(extra); ++j) {
            auto c = static_cast<unsigned char>(in[j]);
            if ((c & 0xc0) != 0x80)
                break;
            cp = (cp << 6) | (c & 0x3f);
        }
        if (j != i + 1 + static_cast<std::size_t>(extra) || cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) {
            out += U'\uFFFD';
            i = j > i + 1 ? j : i + 1;
            continue;
        }
        out += cp;
        i = j;
    }
    return out;
}

bool is_valid_utf8(std::string_view in)
{
    auto decoded = decode_utf8(in);
    if (decoded.find(U'\uFFFD') == std::u32string::npos)
        return true;
    // U+FFFD may also be genuine: compare with its own encoding.
    std::size_t genuine = 0;
    for (std::size_t at = in.find("\xEF\xBF\xBD"); at != std::string_view::npos; at = in.find("\xEF\xBF\xBD", at + 3))
        ++genuine;
    std::size_t decoded_count = 0;
    for (char32_t c : decoded)
        decoded_count += c == U'\uFFFD';
    return genuine == decoded_count;
}

std::string latin1_to_utf8(std::string_view in)
{
    std::string out;
    out.reserve(in.size() * 2);
    for (unsigned char c : in) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xc0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    return out;
}

std::string text_to_utf8(std::string_view in)
{
    return is_valid_utf8(in) ? std::string(in) : latin1_to_utf8(in);
}

} // namespace sys::input::x11
