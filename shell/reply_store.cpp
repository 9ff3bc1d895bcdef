#include <shell/reply_store.h>

#include <array>
#include <random>

namespace shell {

namespace {

std::string new_token()
{
    static std::random_device device;
    std::array<std::uint32_t, 4> words {};
    for (auto& word : words)
        word = device();
    static constexpr char HEX[] = "0123456789abcdef";
    std::string token;
    token.reserve(words.size() * 8);
    for (auto word : words)
        for (int shift = 28; shift >= 0; shift -= 4)
            token.push_back(HEX[(word >> shift) & 0xf]);
    return token;
}

} // namespace

void ReplyStore::drop_expired(Clock::time_point now)
{
    std::erase_if(m_entries, [now](auto const& item) { return now - item.second.stored_at > LIFETIME; });
}

std::string ReplyStore::put(void const* owner, std::string text, Clock::time_point now)
{
    drop_expired(now);
    auto token = new_token();
    m_entries.insert_or_assign(token, Entry { owner, std::move(text), now });
    return token;
}

std::optional<std::string> ReplyStore::take(void const* owner, std::string_view token, Clock::time_point now)
{
    drop_expired(now);
    auto it = m_entries.find(token);
    if (it == m_entries.end() || it->second.owner != owner)
        return std::nullopt;
    auto text = std::move(it->second.text);
    m_entries.erase(it);
    return text;
}

ReplyStore& reply_store()
{
    static ReplyStore store;
    return store;
}

} // namespace shell
