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

void ReplyStore::erase(Entries::iterator it)
{
    m_bytes -= it->second.text.size();
    m_entries.erase(it);
}

void ReplyStore::drop_expired(Clock::time_point now)
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        auto next = std::next(it);
        if (now - it->second.stored_at > LIFETIME)
            erase(it);
        it = next;
    }
}

std::size_t ReplyStore::owner_bytes(void const* owner) const
{
    std::size_t total = 0;
    for (auto const& [_, entry] : m_entries)
        if (entry.owner == owner)
            total += entry.text.size();
    return total;
}

// Linear scans: the bounds keep the store to a few dozen answers at most.
template <typename Over> void ReplyStore::drop_oldest(void const* owner, std::string_view keep, Over over)
{
    while (over()) {
        auto oldest = m_entries.end();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->first == keep || (owner && it->second.owner != owner))
                continue;
            if (oldest == m_entries.end() || it->second.sequence < oldest->second.sequence)
                oldest = it;
        }
        if (oldest == m_entries.end())
            return;
        erase(oldest);
    }
}

std::string ReplyStore::put(void const* owner, std::string text, Clock::time_point now)
{
    drop_expired(now);
    auto token = new_token();
    auto const size = text.size();
    if (auto old = m_entries.find(token); old != m_entries.end())
        erase(old);
    m_entries.emplace(token, Entry { owner, std::move(text), now, m_next_sequence++ });
    m_bytes += size;

    drop_oldest(owner, token, [&] { return owner_bytes(owner) > m_max_bytes_per_owner; });
    drop_oldest(nullptr, token, [&] { return m_bytes > m_max_bytes; });
    return token;
}

std::optional<std::string> ReplyStore::take(void const* owner, std::string_view token, Clock::time_point now)
{
    drop_expired(now);
    auto it = m_entries.find(token);
    if (it == m_entries.end() || it->second.owner != owner)
        return std::nullopt;
    auto text = std::move(it->second.text);
    m_bytes -= text.size();
    m_entries.erase(it);
    return text;
}

void ReplyStore::drop_owner(void const* owner)
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        auto next = std::next(it);
        if (it->second.owner == owner)
            erase(it);
        it = next;
    }
}

ReplyStore& reply_store()
{
    static ReplyStore store;
    return store;
}

} // namespace shell
