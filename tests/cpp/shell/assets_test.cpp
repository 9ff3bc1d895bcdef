#include <shell/asset_server.h>
#include <shell/static_asset_table.h>
#include <sys/base/log.h>

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <map>
#include <random>

namespace {

std::vector<std::uint8_t> brotli(std::string_view text)
{
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
    std::size_t size = out.size();
    EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
        reinterpret_cast<std::uint8_t const*>(text.data()), &size, out.data()));
    out.resize(size);
    return out;
}

// A table over in-memory files, each stored as its own brotli stream.
class MemoryTable final : public shell::AssetTable {
public:
    explicit MemoryTable(std::map<std::string, std::string> files)
    {
        for (auto& [key, content] : files) {
            auto& stored = m_streams[key];
            stored = brotli(content);
            m_assets[key] = shell::Asset { key, stored, content.size() };
        }
        for (auto& [key, asset] : m_assets)
            asset.key = m_streams.find(key)->first;
    }
    shell::Asset const* find(std::string_view key) const override
    {
        auto it = m_assets.find(std::string(key));
        return it == m_assets.end() ? nullptr : &it->second;
    }
    std::size_t size() const override { return m_assets.size(); }

private:
    std::map<std::string, std::vector<std::uint8_t>> m_streams;
    std::map<std::string, shell::Asset> m_assets;
};

std::string text_of(std::vector<std::uint8_t> const& bytes) { return { bytes.begin(), bytes.end() }; }

TEST(AppScheme, RequestedPathsFindTheirFiles)
{
    MemoryTable table({
        { "/index.html", "page" },
        { "/about.html", "about" },
        { "/docs/index.html", "docs" },
        { "/assets/index-BZeYRm-n.js", "script" },
        { "/a b/ü.txt", "spaced" },
        { "/q?.txt", "question" },
    });
    struct Case {
        std::string_view request;
        std::string_view key;
    };
    Case const cases[] = {
        { "/", "/index.html" },
        { "", "/index.html" },
        { "/index.html", "/index.html" },
        { "/index.html/", "/index.html" },
        { "/about", "/about.html" },
        { "/docs", "/docs/index.html" },
        { "/docs/", "/docs/index.html" },
        { "/assets/index-BZeYRm-n.js", "/assets/index-BZeYRm-n.js" },
        { "/a%20b/%C3%BC.txt", "/a b/ü.txt" },
        { "/q%3F.txt", "/q?.txt" },
        { "/force-update", "/index.html" },
        { "/missing/deep/path/", "/index.html" },
        { "/%zz", "/index.html" },
        { "/%", "/index.html" },
        { "//", "/index.html" },
    };
    for (auto const& c : cases) {
        auto found = shell::resolve_asset(table, c.request);
        ASSERT_TRUE(found.ok()) << c.request;
        EXPECT_EQ(found.value()->key, c.key) << c.request;
    }
}

TEST(AppScheme, EachMissLogsTheNextTryAndNoIndexMeansNotFound)
{
    std::vector<std::string> lines;
    quorel::log::set_stdout_sink_for_testing([&](std::string_view line) { lines.emplace_back(line); });
    MemoryTable without_index(std::map<std::string, std::string> { { "/app.js", "x" } });
    auto missing = shell::resolve_asset(without_index, "/nothing%20here/");
    quorel::log::set_stdout_sink_for_testing(nullptr);

    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message, "asset not found: nothing here");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("[shell::assets][DEBUG] asset \"nothing here\" not found; fallback to \"nothing here.html\""), std::string::npos);
    EXPECT_NE(lines[1].find("fallback to \"nothing here/index.html\""), std::string::npos);
    EXPECT_NE(lines[2].find("asset \"nothing here/index.html\" not found; fallback to \"index.html\""), std::string::npos);
}

TEST(AppScheme, MediaTypesByExtension)
{
    struct Case {
        std::string_view key;
        std::string_view type;
    };
    Case const cases[] = {
        { "/index.html", "text/html" },
        { "/assets/index-BZeYRm-n.js", "text/javascript" },
        { "/audio-processor.js", "text/javascript" },
        { "/assets/index-BxKu7fIN.css", "text/css" },
        { "/locales/en/translation.json", "application/json" },
        { "/fonts/Inter-Bold.ttf", "font/ttf" },
        { "/f.woff2", "font/woff2" },
        { "/assets/32x32-DNHZpRI8.png", "image/png" },
        { "/assets/gradient-BtKhEscB.jpg", "image/jpeg" },
        { "/i.svg", "image/svg+xml" },
        { "/favicon.ico", "image/x-icon" },
        { "/m.wasm", "application/wasm" },
        { "/UPPER.PNG", "image/png" },
        { "/no-extension", "application/octet-stream" },
        { "/dir.js/file", "application/octet-stream" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(shell::mime_type_for(c.key), c.type) << c.key;
}

TEST(AppScheme, ContentDecompressesToExactlyTheFile)
{
    std::string content(100'000, '\0');
    std::mt19937 random(7);
    for (auto& c : content)
        c = static_cast<char>(random() % 7);
    auto stream = brotli(content);
    auto concatenated = stream;
    auto second = brotli("more");
    concatenated.insert(concatenated.end(), second.begin(), second.end());
    auto truncated = std::vector<std::uint8_t>(stream.begin(), stream.begin() + stream.size() / 2);
    auto empty_stream = brotli("");

    struct Case {
        std::string_view name;
        std::span<std::uint8_t const> stream;
        std::size_t size;
        bool ok;
    };
    Case const cases[] = {
        { "whole", stream, content.size(), true },
        { "empty file", empty_stream, 0, true },
        { "another stream follows", concatenated, content.size(), false },
        { "truncated", truncated, content.size(), false },
        { "longer than recorded", stream, content.size() - 1, false },
        { "shorter than recorded", stream, content.size() + 1, false },
    };
    for (auto const& c : cases) {
        auto out = shell::decompress_asset(shell::Asset { "/f.bin", c.stream, c.size });
        ASSERT_EQ(out.ok(), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(text_of(out.value()), content.substr(0, c.size)) << c.name;
        }
    }
}

TEST(AssetTable, PerfectHashFindsEveryKeyAndNothingElse)
{
    for (std::size_t n : { 1u, 2u, 35u, 600u }) {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < n; ++i)
            names.push_back("/assets/file-" + std::to_string(i * 7919) + (i % 3 ? ".png" : ".js"));
        std::vector<std::string_view> keys(names.begin(), names.end());
        auto hash = shell::build_perfect_hash(keys);
        ASSERT_TRUE(hash.ok()) << n;

        std::vector<shell::StaticAssetEntry> entries;
        std::vector<std::uint8_t> blob(n);
        for (std::size_t i = 0; i < n; ++i) {
            blob[i] = static_cast<std::uint8_t>(i);
            entries.push_back({ keys[i], static_cast<std::uint32_t>(i), 1, 1 });
        }
        shell::StaticAssetTable table(entries, hash->seeds, hash->slots, blob.data());
        EXPECT_EQ(table.size(), n);
        for (std::size_t i = 0; i < n; ++i) {
            auto const* asset = table.find(keys[i]);
            ASSERT_NE(asset, nullptr) << keys[i];
            EXPECT_EQ(asset->key, keys[i]);
            EXPECT_EQ(asset->brotli[0], static_cast<std::uint8_t>(i));
        }
        for (std::string_view absent : { "", "/", "/assets/file-0.jsx", "/ASSETS/FILE-0.JS", "assets/file-0.js" })
            EXPECT_EQ(table.find(absent), nullptr) << absent;
    }
}

TEST(AssetTable, DuplicateOrNoKeysAreRefused)
{
    std::vector<std::string_view> duplicated { "/a", "/b", "/a" };
    EXPECT_FALSE(shell::build_perfect_hash(duplicated).ok());
    EXPECT_FALSE(shell::build_perfect_hash({}).ok());
}

} // namespace
