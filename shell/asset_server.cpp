#include <shell/asset_server.h>

#include <brotli/decode.h>
#include <sys/base/log.h>

#include <algorithm>
#include <array>
#include <utility>

namespace shell {

namespace {

constexpr quorel::log::Logger LOG { "shell::assets" };

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string_view extension_of(std::string_view key)
{
    auto slash = key.rfind('/');
    auto name = slash == std::string_view::npos ? key : key.substr(slash + 1);
    auto dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view {} : name.substr(dot + 1);
}

bool iequals(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return (x | 0x20) == (y | 0x20); });
}

} // namespace

std::string percent_decode(std::string_view in)
{
    std::string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '%' && i + 2 < in.size()) {
            int hi = hex_value(in[i + 1]);
            int lo = hex_value(in[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += in[i];
    }
    return out;
}

quorel::Result<Asset const*> resolve_asset(AssetTable const& table, std::string_view request_path)
{
    std::string_view trimmed = request_path;
    if (!trimmed.empty() && trimmed.back() == '/')
        trimmed.remove_suffix(1);
    std::string path = percent_decode(trimmed);
    if (path.empty())
        path = "index.html";
    else if (path.front() == '/')
        path.erase(0, 1);

    std::array<std::string, 4> candidates { path, path + ".html", path + "/index.html", "index.html" };
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (auto const* asset = table.find("/" + candidates[i]))
            return asset;
        if (i + 1 < candidates.size())
            LOG.debug("asset {} not found; fallback to {}", quorel::log::debug_string(candidates[i]),
                quorel::log::debug_string(candidates[i + 1]));
    }
    return quorel::make_error("asset not found: " + path);
}

std::string_view mime_type_for(std::string_view key)
{
    static constexpr std::pair<std::string_view, std::string_view> TYPES[] = {
        { "html", "text/html" }, { "htm", "text/html" }, { "js", "text/javascript" }, { "mjs", "text/javascript" },
        { "css", "text/css" }, { "json", "application/json" }, { "map", "application/json" },
        { "wasm", "application/wasm" }, { "ttf", "font/ttf" }, { "otf", "font/otf" }, { "woff", "font/woff" },
        { "woff2", "font/woff2" }, { "png", "image/png" }, { "jpg", "image/jpeg" }, { "jpeg", "image/jpeg" },
        { "gif", "image/gif" }, { "webp", "image/webp" }, { "svg", "image/svg+xml" }, { "ico", "image/x-icon" },
        { "txt", "text/plain" }, { "wav", "audio/wav" }, { "mp3", "audio/mpeg" },
    };
    auto ext = extension_of(key);
    for (auto const& [extension, type] : TYPES)
        if (iequals(ext, extension))
            return type;
    return "application/octet-stream";
}

quorel::Result<std::vector<std::uint8_t>> decompress_asset(Asset const& asset)
{
    // The output has the file's exact size: a stream that needs more room, ends early or is
    // followed by other bytes fails instead of being served truncated or concatenated.
    std::vector<std::uint8_t> out(asset.size);
    auto* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (!state)
        return quorel::make_error("out of memory");
    std::size_t available_in = asset.brotli.size();
    std::uint8_t const* next_in = asset.brotli.data();
    std::size_t available_out = out.size();
    std::uint8_t* next_out = out.data();
    auto result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
    BrotliDecoderDestroyInstance(state);
    if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0 || available_out != 0)
        return quorel::make_error("corrupt embedded file: " + std::string(asset.key));
    return out;
}

} // namespace shell
