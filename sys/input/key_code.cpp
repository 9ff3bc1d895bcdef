#include <sys/input/key_code.h>

#include <array>

namespace sys::input {

namespace {

struct CodeInfo {
    Code code;
    std::string_view name;
    std::string_view xkb;
};

constexpr std::array CODES {
#define QUOREL_KEY_CODE_INFO(n, x) CodeInfo { Code::n, #n, x },
    QUOREL_KEY_CODES(QUOREL_KEY_CODE_INFO)
#undef QUOREL_KEY_CODE_INFO
};

// The enumerators follow the table's order after Unidentified, so a code indexes CODES directly.
CodeInfo const* info(Code code)
{
    auto index = static_cast<std::size_t>(code);
    if (index == 0 || index > CODES.size())
        return nullptr;
    return &CODES[index - 1];
}

} // namespace

std::optional<Code> parse_code(std::string_view name)
{
    for (auto const& entry : CODES)
        if (entry.name == name)
            return entry.code;
    return std::nullopt;
}

std::string_view code_name(Code code)
{
    auto const* entry = info(code);
    return entry ? entry->name : std::string_view("Unidentified");
}

std::string_view code_xkb_name(Code code)
{
    auto const* entry = info(code);
    return entry ? entry->xkb : std::string_view();
}

Code code_from_xkb_name(std::string_view xkb_name)
{
    if (xkb_name.empty())
        return Code::Unidentified;
    for (auto const& entry : CODES)
        if (entry.xkb == xkb_name)
            return entry.code;
    return Code::Unidentified;
}

} // namespace sys::input
