#include <shell/static_asset_table.h>

#include <shell/asset_hash.h>

#include <algorithm>
#include <numeric>
#include <set>

namespace shell {

quorel::Result<PerfectHash> build_perfect_hash(std::span<std::string_view const> keys)
{
    std::size_t n = keys.size();
    if (n == 0)
        return quorel::make_error("no keys");
    if (std::set<std::string_view>(keys.begin(), keys.end()).size() != n)
        return quorel::make_error("duplicate keys");
    std::size_t bucket_count = std::max<std::size_t>(1, (n + 1) / 2);
    std::vector<std::vector<std::uint32_t>> buckets(bucket_count);
    for (std::uint32_t i = 0; i < n; ++i)
        buckets[asset_hash(keys[i], 0) % bucket_count].push_back(i);
    std::vector<std::size_t> order(bucket_count);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](auto a, auto b) { return buckets[a].size() > buckets[b].size(); });

    constexpr std::uint32_t FREE = UINT32_MAX;
    PerfectHash hash { std::vector<std::uint32_t>(bucket_count, 0), std::vector<std::uint32_t>(n, FREE) };
    std::vector<std::size_t> chosen;
    for (auto b : order) {
        auto const& bucket = buckets[b];
        if (bucket.empty())
            continue;
        bool placed = false;
        for (std::uint32_t seed = 1; seed < 100'000'000 && !placed; ++seed) {
            chosen.clear();
            for (auto i : bucket) {
                auto slot = asset_hash(keys[i], seed) % n;
                if (hash.slots[slot] != FREE || std::find(chosen.begin(), chosen.end(), slot) != chosen.end())
                    break;
                chosen.push_back(slot);
            }
            if (chosen.size() != bucket.size())
                continue;
            for (std::size_t k = 0; k < chosen.size(); ++k)
                hash.slots[chosen[k]] = bucket[k];
            hash.seeds[b] = seed;
            placed = true;
        }
        if (!placed)
            return quorel::make_error("no perfect hash found");
    }
    return hash;
}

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
