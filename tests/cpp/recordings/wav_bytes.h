#pragma once

// Builds WAV files byte by byte, so tests can make the broken ones a crash leaves behind.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

namespace recordings_test {

using Bytes = std::vector<std::uint8_t>;

inline void put16(Bytes& b, std::uint16_t v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put32(Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void put_tag(Bytes& b, char const* tag)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(tag[i]));
}

// A "fmt " chunk of `size` bytes (16 for the plain form; the fields are cut off when shorter).
inline Bytes fmt_chunk(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, std::uint32_t size = 16)
{
    Bytes body;
    put16(body, tag);
    put16(body, channels);
    put32(body, rate);
    put32(body, rate * channels * (bits / 8));
    put16(body, static_cast<std::uint16_t>(channels * (bits / 8)));
    put16(body, bits);
    body.resize(std::min<std::size_t>(size, 16), 0);
    Bytes chunk;
    put_tag(chunk, "fmt ");
    put32(chunk, size);
    chunk.insert(chunk.end(), body.begin(), body.end());
    return chunk;
}

inline Bytes chunk(char const* id, std::uint32_t declared_size, Bytes const& body = {})
{
    Bytes c;
    put_tag(c, id);
    put32(c, declared_size);
    c.insert(c.end(), body.begin(), body.end());
    return c;
}

inline Bytes riff(std::uint32_t riff_size, std::vector<Bytes> const& chunks)
{
    Bytes b;
    put_tag(b, "RIFF");
    put32(b, riff_size);
    put_tag(b, "WAVE");
    for (auto const& c : chunks)
        b.insert(b.end(), c.begin(), c.end());
    return b;
}

inline Bytes i16_bytes(std::span<std::int16_t const> samples)
{
    Bytes b;
    for (auto s : samples)
        put16(b, static_cast<std::uint16_t>(s));
    return b;
}

// A complete, correct 16-bit PCM file.
inline Bytes wav_i16(std::span<std::int16_t const> samples, std::uint32_t rate = 16000, std::uint16_t channels = 1)
{
    Bytes data = i16_bytes(samples);
    return riff(static_cast<std::uint32_t>(36 + data.size()), { fmt_chunk(1, channels, rate, 16), chunk("data", static_cast<std::uint32_t>(data.size()), data) });
}

inline void write_file(std::filesystem::path const& path, Bytes const& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes read_file(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline std::uint32_t le32_at(Bytes const& b, std::size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
inline std::uint16_t le16_at(Bytes const& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)); }

// The 16-bit samples after a 44-byte header.
inline std::vector<std::int16_t> samples_after_header(Bytes const& b, std::size_t header = 44)
{
    std::vector<std::int16_t> out;
    for (std::size_t i = header; i + 1 < b.size(); i += 2)
        out.push_back(static_cast<std::int16_t>(le16_at(b, i)));
    return out;
}

} // namespace recordings_test
