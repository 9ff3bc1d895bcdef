#pragma once

// The embedded-file table in the form the generator writes: a minimal perfect hash of the
// "hash and displace" kind. A key's bucket is asset_hash(key, 0) % buckets; the bucket's seed
// gives its slot, asset_hash(key, seed) % slots, and the slot names the entry. A lookup costs two
// hashes and one key comparison and allocates nothing.

#include <shell/context.h>
#include <sys/base/result.h>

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

struct PerfectHash {
    std::vector<std::uint32_t> seeds; // one per bucket
    std::vector<std::uint32_t> slots; // one per key: the key's index
};

// Build time: a minimal perfect hash over distinct keys (buckets by asset_hash(key, 0); the
// fullest buckets first, each taking the first seed that puts all its keys into free slots).
// Fails for an empty or duplicated key set.
quorel::Result<PerfectHash> build_perfect_hash(std::span<std::string_view const> keys);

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
