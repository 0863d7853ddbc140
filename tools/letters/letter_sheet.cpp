// Draws every glyph of the crawl's own letters, in rows, to a PNG file: the
// picture of the coverage in the documents (docs/images/letters.png).
//   letter-sheet OUT.png
// Flat, in the crawl's yellow on black, each glyph's strokes as letterShape
// gives them: no GL, no window.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "crawl/letter_font.h"

namespace {

constexpr int kColumns = 32;
constexpr double kScale = 0.22;  // pixels a font unit
constexpr int kCellWidth = 36, kCellHeight = 46;
constexpr int kBaseline = 34;  // pixels from a cell's top
constexpr double kHalfWidth = 0.8;  // pixels, half the stroke

double segmentDistance(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay, length = dx * dx + dy * dy;
    const double t = length == 0.0 ? 0.0 : std::clamp(((px - ax) * dx + (py - ay) * dy) / length, 0.0, 1.0);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// Lights the pixels within the stroke's half width of the segment, fading
// over its last pixel.
void drawSegment(std::vector<double>& ink, int width, int height, double ax, double ay, double bx, double by) {
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min(ax, bx) - 2)));
    const int x1 = std::min(width - 1, static_cast<int>(std::ceil(std::max(ax, bx) + 2)));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min(ay, by) - 2)));
    const int y1 = std::min(height - 1, static_cast<int>(std::ceil(std::max(ay, by) + 2)));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const double d = segmentDistance(x + 0.5, y + 0.5, ax, ay, bx, by);
            const double cover = std::clamp(kHalfWidth + 0.5 - d, 0.0, 1.0);
            double& pixel = ink[static_cast<std::size_t>(y) * width + x];
            pixel = std::max(pixel, cover);
        }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: letter-sheet OUT.png\n");
        return 2;
    }
    const std::vector<std::int32_t>& codes = letterCodes();
    const int rows = static_cast<int>((codes.size() + kColumns - 1) / kColumns);
    const int width = kColumns * kCellWidth, height = rows * kCellHeight;
    std::vector<double> ink(static_cast<std::size_t>(width) * height, 0.0);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const LetterShape& shape = *letterShape(codes[i]);
        const double left = (static_cast<int>(i) % kColumns) * kCellWidth + (kCellWidth - shape.advance * kScale) / 2;
        const double base = (static_cast<int>(i) / kColumns) * kCellHeight + kBaseline;
        for (const auto& strip : shape.strips)
            for (std::size_t j = 1; j < strip.size(); ++j)
                drawSegment(ink, width, height, left + strip[j - 1].x * kScale, base - strip[j - 1].y * kScale,
                            left + strip[j].x * kScale, base - strip[j].y * kScale);
    }
    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        std::fprintf(stderr, "letter-sheet: could not write %s\n", argv[1]);
        return 1;
    }
    png_init_io(png, file);
    // Sixteen shades of the crawl's yellow: a small palette picture.
    png_color palette[16];
    for (int k = 0; k < 16; ++k) {
        const auto level = static_cast<png_byte>(k * 255 / 15);
        palette[k] = {level, level, 0};
    }
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 4,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette, 16);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<std::size_t>((width + 1) / 2));
    for (int y = 0; y < height; ++y) {
        std::fill(row.begin(), row.end(), png_byte{0});
        for (int x = 0; x < width; ++x) {
            const auto shade = static_cast<png_byte>(std::lround(ink[static_cast<std::size_t>(y) * width + x] * 15));
            row[static_cast<std::size_t>(x / 2)] |= static_cast<png_byte>(x % 2 == 0 ? shade << 4 : shade);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0 ? 0 : 1;
}
