#include <sys/input/x11/keymap.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XKBstr.h>

#include <string_view>

namespace sys::input::x11 {

namespace {

XkbDescPtr desc(void* p) { return static_cast<XkbDescPtr>(p); }

std::string_view key_name(char const (&name)[XkbKeyNameLength])
{
    std::size_t n = 0;
    while (n < XkbKeyNameLength && name[n])
        ++n;
    return { name, n };
}

} // namespace

void Keymap::XkbDeleter::operator()(void* p) const
{
    if (p)
        XkbFreeKeyboard(desc(p), XkbAllComponentsMask, True);
}

Keymap::~Keymap() = default;

quorel::Result<std::unique_ptr<Keymap>> Keymap::load(Display* display)
{
    XkbDescPtr xkb = XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
    if (!xkb)
        return quorel::make_error("Failed to read the keyboard map");
    std::unique_ptr<Keymap> map(new Keymap);
    map->m_xkb.reset(xkb);
    if (XkbGetNames(display, XkbKeyNamesMask | XkbKeyAliasesMask, xkb) != Success || !xkb->names || !xkb->names->keys)
        return quorel::make_error("Failed to read the keyboard's key names");
    map->m_min = xkb->min_key_code;
    map->m_max = xkb->max_key_code;
    map->m_codes.assign(map->m_max + 1, Code::Unidentified);
    for (unsigned kc = map->m_min; kc <= map->m_max; ++kc)
        map->m_codes[kc] = code_from_xkb_name(key_name(xkb->names->keys[kc].name));
    return map;
}

std::optional<unsigned> Keymap::keycode_for(Code code) const
{
    auto wanted = code_xkb_name(code);
    if (wanted.empty())
        return std::nullopt;
    auto* xkb = desc(m_xkb.get());
    for (unsigned kc = m_min; kc <= m_max; ++kc)
        if (key_name(xkb->names->keys[kc].name) == wanted)
            return kc;
    // The server may know the key under another name with ours as an alias of it.
    for (int i = 0; i < xkb->names->num_key_aliases; ++i) {
        auto const& alias = xkb->names->key_aliases[i];
        if (key_name(alias.alias) != wanted)
            continue;
        for (unsigned kc = m_min; kc <= m_max; ++kc)
            if (key_name(xkb->names->keys[kc].name) == key_name(alias.real))
                return kc;
    }
    return std::nullopt;
}

Code Keymap::code_for(unsigned keycode) const
{
    return keycode < m_codes.size() ? m_codes[keycode] : Code::Unidentified;
}

unsigned Keymap::symbol_count(unsigned keycode) const
{
    if (keycode < m_min || keycode > m_max)
        return 0;
    return XkbKeyNumSyms(desc(m_xkb.get()), keycode);
}

std::uint32_t Keymap::keysym(unsigned keycode, unsigned group, unsigned level) const
{
    auto* xkb = desc(m_xkb.get());
    if (keycode < m_min || keycode > m_max)
        return NoSymbol;
    unsigned groups = XkbKeyNumGroups(xkb, keycode);
    if (groups == 0)
        return NoSymbol;
    group %= groups;
    if (level >= static_cast<unsigned>(XkbKeyGroupWidth(xkb, keycode, group)))
        return NoSymbol;
    return XkbKeySymEntry(xkb, keycode, level, group);
}

unsigned Keymap::level_for(unsigned keycode, unsigned group, unsigned modifiers) const
{
    auto* xkb = desc(m_xkb.get());
    if (keycode < m_min || keycode > m_max)
        return 0;
    unsigned groups = XkbKeyNumGroups(xkb, keycode);
    if (groups == 0)
        return 0;
    group %= groups;
    XkbKeyTypePtr type = XkbKeyKeyType(xkb, keycode, group);
    unsigned effective = modifiers & type->mods.mask;
    for (int i = 0; i < type->map_count; ++i) {
        auto const& entry = type->map[i];
        if (entry.active && entry.mods.mask == effective)
            return entry.level;
    }
    return 0;
}

} // namespace sys::input::x11
