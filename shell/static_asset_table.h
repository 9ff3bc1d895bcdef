#pragma once

// The embedded-file table in the form the generator writes: a minimal perfect hash of the
// "hash and displace" kind. A key's bucket is asset_hash(key, 0) % buckets; the bucket's seed
// gives its slot, asset_hash(key, seed) % slots, and the slot names the entry. A lookup costs two
// hashes and one key comparison and allocates nothing.

#include <shell/context.h>

#include <cstdint>
#include <span>
#include <vector>

namespace shell {

struct StaticAssetEntry {
    std::string_view key;
    // Where the brotli stream sits in the blob, and the size of the file it holds.
    std::uint32_t offset;
    std::uint32_t compressed_size;
    std::uint32_t size;
};

class StaticAssetTable final : public AssetTable {
public:
    // `seeds` has one entry per bucket, `slots` one per entry (indices into `entries`).
    StaticAssetTable(std::span<StaticAssetEntry const> entries, std::span<std::uint32_t const> seeds,
        std::span<std::uint32_t const> slots, std::uint8_t const* blob);

    Asset const* find(std::string_view key) const override;
    std::size_t size() const override { return m_assets.size(); }

private:
    std::vector<Asset> m_assets;
    std::span<std::uint32_t const> m_seeds;
    std::span<std::uint32_t const> m_slots;
};

} // namespace shell
