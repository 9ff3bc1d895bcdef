#pragma once

// The hash behind the embedded-file table. The table generator (shell/tools) picks the seeds at
// build time and the running program looks keys up with the same function, so it must never
// change without regenerating the table (it is compiled into both).

#include <cstdint>
#include <string_view>

namespace shell {

// FNV-1a over the key, started from the seed, then a murmur3 finaliser so that different seeds
// give independent-looking slots.
constexpr std::uint32_t asset_hash(std::string_view key, std::uint32_t seed)
{
    std::uint32_t h = 2166136261u ^ (seed * 0x9e3779b9u);
    for (char c : key) {
        h ^= static_cast<std::uint8_t>(c);
        h *= 16777619u;
    }
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

} // namespace shell
