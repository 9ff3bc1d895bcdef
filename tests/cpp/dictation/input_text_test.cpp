#include <sys/input/key_code.h>
#include <sys/input/x11/utf8.h>

#include <gtest/gtest.h>

namespace {

using sys::input::Code;

TEST(InputText, Utf8DecodingReplacesEachInvalidSequence)
{
    struct Case {
        std::string in;
        std::u32string out;
    };
    Case const cases[] = {
        { "", U"" },
        { "a b", U"a b" },
        { "w\xC3\xB6rld \xE2\x82\xAC \xF0\x9F\x98\x80", U"w\u00F6rld \u20AC \U0001F600" },
        { "\x80x", U"\uFFFDx" },               // stray continuation byte
        { "\xC0\xAF", U"\uFFFD" },             // overlong "/"
        { "\xED\xA0\x80", U"\uFFFD" },         // a surrogate
        { "\xF4\x90\x80\x80", U"\uFFFD" },     // above U+10FFFF
        { "ab\xE2\x82", U"ab\uFFFD" },         // truncated at the end
        { "\xE2\x82z", U"\uFFFDz" },           // truncated before an ASCII byte
        { "\xEF\xBF\xBD", U"\uFFFD" },         // a genuine U+FFFD
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(sys::input::x11::decode_utf8(c.in), c.out);
    }
    EXPECT_TRUE(sys::input::x11::is_valid_utf8("\xEF\xBF\xBD ok"));
    EXPECT_FALSE(sys::input::x11::is_valid_utf8("caf\xE9"));
    EXPECT_EQ(sys::input::x11::text_to_utf8("caf\xE9"), "caf\xC3\xA9");
}

TEST(InputText, CodeNamesAreExactAndXkbNamesRoundTrip)
{
    EXPECT_EQ(sys::input::parse_code("KeyA"), Code::KeyA);
    EXPECT_EQ(sys::input::parse_code("keya"), std::nullopt);
    EXPECT_EQ(sys::input::parse_code("Unidentified"), std::nullopt);
    EXPECT_EQ(sys::input::parse_code("F35"), Code::F35);
    EXPECT_EQ(sys::input::code_xkb_name(Code::Fn), "");
    for (auto code = static_cast<std::uint16_t>(Code::Backquote); code <= static_cast<std::uint16_t>(Code::Katakana); ++code) {
        auto c = static_cast<Code>(code);
        auto name = sys::input::code_name(c);
        SCOPED_TRACE(std::string(name));
        EXPECT_EQ(sys::input::parse_code(name), c);
        if (auto xkb = sys::input::code_xkb_name(c); !xkb.empty()) {
            EXPECT_EQ(sys::input::code_from_xkb_name(xkb), c);
        }
    }
}

} // namespace
