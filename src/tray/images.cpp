#include <src/tray/images.h>

#include <cairo.h>

#include <array>
#include <cmath>
#include <cstring>

namespace quorel_lib::tray::images {

namespace {

struct Rgb {
    double r;
    double g;
    double b;
};

constexpr Rgb BLACK { 0, 0, 0 };
constexpr Rgb WHITE { 1, 1, 1 };
constexpr Rgb RED { 0xE5 / 255.0, 0x2B / 255.0, 0x2B / 255.0 };
constexpr Rgb ORANGE { 0xF5 / 255.0, 0x8A / 255.0, 0x07 / 255.0 };

// The glyph: five rounded bars of a sound wave, highest in the middle, kept clear of the
// lower-right corner where the state mark goes.
void draw_glyph(cairo_t* cr, Rgb colour)
{
    constexpr double BAR_WIDTH = 34;
    constexpr double GAP = 18;
    constexpr std::array<double, 5> HEIGHTS { 90, 170, 250, 170, 90 };
    constexpr double CENTER_Y = 140;
    double x = (SIZE - (HEIGHTS.size() * BAR_WIDTH + (HEIGHTS.size() - 1) * GAP)) / 2;
    cairo_set_source_rgb(cr, colour.r, colour.g, colour.b);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, BAR_WIDTH);
    for (double height : HEIGHTS) {
        double const half = (height - BAR_WIDTH) / 2;
        cairo_move_to(cr, x + BAR_WIDTH / 2, CENTER_Y - half);
        cairo_line_to(cr, x + BAR_WIDTH / 2, CENTER_Y + half);
        cairo_stroke(cr);
        x += BAR_WIDTH + GAP;
    }
}

void draw_mark(cairo_t* cr, Rgb colour)
{
    // A transparent ring keeps the mark apart from the glyph.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_arc(cr, MARK_CENTER_X, MARK_CENTER_Y, MARK_RADIUS + 12, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source_rgb(cr, colour.r, colour.g, colour.b);
    cairo_arc(cr, MARK_CENTER_X, MARK_CENTER_Y, MARK_RADIUS, 0, 2 * M_PI);
    cairo_fill(cr);
}

platform::TrayImage draw(char const* name, Rgb glyph, Rgb const* mark)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, SIZE, SIZE);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_BEST);
    draw_glyph(cr, glyph);
    if (mark)
        draw_mark(cr, *mark);
    cairo_destroy(cr);
    cairo_surface_flush(surface);

    // Cairo keeps premultiplied native-endian 0xAARRGGBB words; the facility takes straight
    // RGBA bytes.
    platform::TrayImage image { name, SIZE, SIZE, std::vector<std::uint8_t>(static_cast<std::size_t>(SIZE) * SIZE * 4) };
    unsigned char const* data = cairo_image_surface_get_data(surface);
    int const stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < SIZE; ++y) {
        for (int x = 0; x < SIZE; ++x) {
            std::uint32_t word;
            std::memcpy(&word, data + y * stride + x * 4, 4);
            std::uint32_t const a = word >> 24;
            auto unpremultiply = [a](std::uint32_t c) { return a == 0 ? 0u : std::min(255u, (c * 255 + a / 2) / a); };
            std::uint8_t* out = &image.rgba[(static_cast<std::size_t>(y) * SIZE + x) * 4];
            out[0] = static_cast<std::uint8_t>(unpremultiply((word >> 16) & 0xFF));
            out[1] = static_cast<std::uint8_t>(unpremultiply((word >> 8) & 0xFF));
            out[2] = static_cast<std::uint8_t>(unpremultiply(word & 0xFF));
            out[3] = static_cast<std::uint8_t>(a);
        }
    }
    cairo_surface_destroy(surface);
    return image;
}

} // namespace

platform::TrayImage const& idle_image()
{
    static auto* image = new platform::TrayImage(draw("quorel-idle", BLACK, nullptr));
    return *image;
}

platform::TrayImage const& recording_image()
{
    static auto* image = new platform::TrayImage(draw("quorel-recording", WHITE, &RED));
    return *image;
}

platform::TrayImage const& paused_image()
{
    static auto* image = new platform::TrayImage(draw("quorel-paused", WHITE, &ORANGE));
    return *image;
}

} // namespace quorel_lib::tray::images
