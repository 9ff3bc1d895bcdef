// Build-time tool: embeds a folder of front-end files into the program.
//
//   quorel_embed_assets --dist DIR --icon PNG --out DIR --include HEADER --namespace NS
//
// Every file below DIR becomes one brotli stream (quality 11) keyed by its path ("/index.html");
// the streams are concatenated into OUT/embedded_assets.bin, which OUT/embedded_assets.S pulls
// in with .incbin. OUT/embedded_assets.cpp holds the table (a minimal perfect hash chosen here,
// see shell/static_asset_table.h) and defines NS::embedded_assets() and
// NS::embedded_window_icon() (the icon PNG as 32×32 RGBA, rows top to bottom, in
// OUT/window_icon.rgba).

#include <shell/static_asset_table.h>

#include <brotli/encode.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Options {
    fs::path dist;
    fs::path icon;
    fs::path out;
    std::string include;
    std::string name_space;
};

struct File {
    std::string key;
    std::vector<std::uint8_t> compressed;
    std::size_t size { 0 };
    std::size_t offset { 0 };
};

[[noreturn]] void die(std::string const& message)
{
    std::fprintf(stderr, "quorel_embed_assets: %s\n", message.c_str());
    std::exit(1);
}

Options parse_options(int argc, char** argv)
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string flag = argv[i];
        std::string value = argv[i + 1];
        if (flag == "--dist")
            options.dist = value;
        else if (flag == "--icon")
            options.icon = value;
        else if (flag == "--out")
            options.out = value;
        else if (flag == "--include")
            options.include = value;
        else if (flag == "--namespace")
            options.name_space = value;
        else
            die("unknown option " + flag);
    }
    if (options.dist.empty() || options.icon.empty() || options.out.empty() || options.include.empty() || options.name_space.empty())
        die("usage: --dist DIR --icon PNG --out DIR --include HEADER --namespace NS");
    return options;
}

std::vector<std::uint8_t> read_file(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        die("cannot read " + path.string());
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// Always rewritten (never left older than the build step's inputs, which would make the build
// run this tool again every time), through a temporary file so a stopped build leaves no half file.
void write_file(fs::path const& path, std::string const& content)
{
    auto temp = path;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        if (!out)
            die("cannot write " + temp.string());
    }
    fs::rename(temp, path);
}

std::vector<std::uint8_t> compress(std::vector<std::uint8_t> const& input)
{
    std::size_t capacity = BrotliEncoderMaxCompressedSize(input.size());
    if (capacity == 0)
        capacity = input.size() + 1024;
    std::vector<std::uint8_t> output(capacity);
    std::size_t size = output.size();
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, input.size(), input.data(), &size, output.data()))
        die("brotli compression failed");
    output.resize(size);
    return output;
}

std::vector<File> collect(fs::path const& dist)
{
    if (!fs::is_directory(dist))
        die("no front-end build output in " + dist.string());
    std::vector<fs::path> paths;
    for (auto const& entry : fs::recursive_directory_iterator(dist))
        if (entry.is_regular_file())
            paths.push_back(entry.path());

    std::vector<std::future<File>> jobs;
    for (auto const& path : paths) {
        jobs.push_back(std::async(std::launch::async, [path, &dist] {
            File file;
            file.key = "/" + fs::relative(path, dist).generic_string();
            auto content = read_file(path);
            file.size = content.size();
            file.compressed = compress(content);
            return file;
        }));
    }
    std::vector<File> files;
    for (auto& job : jobs)
        files.push_back(job.get());
    std::sort(files.begin(), files.end(), [](File const& a, File const& b) { return a.key < b.key; });
    if (files.empty())
        die("the front-end build output " + dist.string() + " is empty");
    return files;
}

// A C++ string literal with every byte outside plain printable ASCII escaped.
std::string cpp_literal(std::string const& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?') {
            out += static_cast<char>(c);
        } else {
            char buffer[8];
            std::snprintf(buffer, sizeof(buffer), "\\%03o", c);
            out += buffer;
        }
    }
    return out + "\"";
}

std::string asm_path(fs::path const& path)
{
    std::string out;
    for (char c : fs::absolute(path).string()) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

std::string icon_rgba(fs::path const& png)
{
    GError* error = nullptr;
    GdkPixbuf* loaded = gdk_pixbuf_new_from_file(png.c_str(), &error);
    if (!loaded)
        die("cannot read the icon " + png.string() + ": " + (error ? error->message : "unknown error"));
    GdkPixbuf* sized = (gdk_pixbuf_get_width(loaded) == 32 && gdk_pixbuf_get_height(loaded) == 32)
        ? GDK_PIXBUF(g_object_ref(loaded))
        : gdk_pixbuf_scale_simple(loaded, 32, 32, GDK_INTERP_BILINEAR);
    GdkPixbuf* rgba = gdk_pixbuf_add_alpha(sized, FALSE, 0, 0, 0);
    std::string out;
    out.reserve(32 * 32 * 4);
    auto const* pixels = gdk_pixbuf_read_pixels(rgba);
    int stride = gdk_pixbuf_get_rowstride(rgba);
    for (int row = 0; row < 32; ++row)
        out.append(reinterpret_cast<char const*>(pixels + row * stride), 32 * 4);
    g_object_unref(rgba);
    g_object_unref(sized);
    g_object_unref(loaded);
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    auto options = parse_options(argc, argv);
    fs::create_directories(options.out);

    auto files = collect(options.dist);
    std::string blob;
    for (auto& file : files) {
        file.offset = blob.size();
        blob.append(reinterpret_cast<char const*>(file.compressed.data()), file.compressed.size());
    }
    if (blob.size() > UINT32_MAX)
        die("the front end is too large to embed");
    std::vector<std::string_view> keys;
    for (auto const& file : files)
        keys.push_back(file.key);
    auto built = shell::build_perfect_hash(keys);
    if (!built)
        die(built.error().message);
    auto const& hash = built.value();

    auto blob_path = options.out / "embedded_assets.bin";
    auto icon_path = options.out / "window_icon.rgba";
    write_file(blob_path, blob);
    write_file(icon_path, icon_rgba(options.icon));

    std::ostringstream s;
    s << "/* Generated by quorel_embed_assets. */\n"
      << "    .section .rodata.quorel_embedded_assets,\"a\"\n"
      << "    .balign 16\n"
      << "    .global quorel_embedded_assets_blob\n"
      << "quorel_embedded_assets_blob:\n"
      << "    .incbin \"" << asm_path(blob_path) << "\"\n"
      << "    .byte 0\n"
      << "    .balign 16\n"
      << "    .global quorel_embedded_window_icon\n"
      << "quorel_embedded_window_icon:\n"
      << "    .incbin \"" << asm_path(icon_path) << "\"\n"
      << "    .section .note.GNU-stack,\"\",@progbits\n";
    write_file(options.out / "embedded_assets.S", s.str());

    std::ostringstream c;
    c << "// Generated by quorel_embed_assets from the front end's build output; do not edit.\n"
      << "#include <" << options.include << ">\n"
      << "#include <shell/static_asset_table.h>\n\n"
      << "extern \"C\" std::uint8_t const quorel_embedded_assets_blob[];\n"
      << "extern \"C\" std::uint8_t const quorel_embedded_window_icon[];\n\n"
      << "namespace {\n\n"
      << "constexpr shell::StaticAssetEntry ENTRIES[] = {\n";
    for (auto const& file : files)
        c << "    { " << cpp_literal(file.key) << ", " << file.offset << "u, " << file.compressed.size() << "u, " << file.size << "u },\n";
    c << "};\n\nconstexpr std::uint32_t SEEDS[] = {";
    for (std::size_t i = 0; i < hash.seeds.size(); ++i)
        c << (i % 12 == 0 ? "\n    " : " ") << hash.seeds[i] << "u,";
    c << "\n};\n\nconstexpr std::uint32_t SLOTS[] = {";
    for (std::size_t i = 0; i < hash.slots.size(); ++i)
        c << (i % 12 == 0 ? "\n    " : " ") << hash.slots[i] << "u,";
    c << "\n};\n\n} // namespace\n\n"
      << "namespace " << options.name_space << " {\n\n"
      << "shell::AssetTable const& embedded_assets()\n{\n"
      << "    static shell::StaticAssetTable const table(ENTRIES, SEEDS, SLOTS, quorel_embedded_assets_blob);\n"
      << "    return table;\n}\n\n"
      << "std::span<std::uint8_t const> embedded_window_icon() { return { quorel_embedded_window_icon, 32 * 32 * 4 }; }\n\n"
      << "} // namespace " << options.name_space << "\n";
    write_file(options.out / "embedded_assets.cpp", c.str());
    std::printf("quorel_embed_assets: %zu files, %zu bytes compressed\n", files.size(), blob.size());
    return 0;
}
