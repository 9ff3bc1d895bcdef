#include <shell/static_asset_table.h>

#include <shell/asset_hash.h>

namespace shell {

StaticAssetTable::StaticAssetTable(std::span<StaticAssetEntry const> entries, std::span<std::uint32_t const> seeds,
    std::span<std::uint32_t const> slots, std::uint8_t const* blob)
    : m_seeds(seeds)
    , m_slots(slots)
{
    m_assets.reserve(entries.size());
    for (auto const& e : entries)
        m_assets.push_back(Asset { e.key, std::span(blob + e.offset, e.compressed_size), e.size });
}

Asset const* StaticAssetTable::find(std::string_view key) const
{
    if (m_assets.empty() || m_seeds.empty() || m_slots.size() != m_assets.size())
        return nullptr;
    auto seed = m_seeds[asset_hash(key, 0) % m_seeds.size()];
    auto index = m_slots[asset_hash(key, seed) % m_slots.size()];
    if (index >= m_assets.size() || m_assets[index].key != key)
        return nullptr;
    return &m_assets[index];
}

} // namespace shell
