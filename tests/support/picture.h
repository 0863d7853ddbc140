// Pictures of the crawl as tests look at them: pixels, the box around what
// is lit, and whether anything is. No X and no GL here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace support {

struct Pixel {
    std::uint8_t r = 0, g = 0, b = 0;
    bool lit() const { return r != 0 || g != 0 || b != 0; }
    bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Pixel& o) const { return !(*this == o); }
};

// An RGB picture, rows from the top.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<Pixel> pixels;  // width * height, row after row from the top
    // Pixels of a grabbed window that still show the colour the X support
    // paints it with before the program's drawing (see XDisplay::grab).
    int undrawn = 0;
    bool complete() const { return undrawn == 0; }

    Image() = default;
    Image(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {}
    Pixel& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)]; }
    const Pixel& at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)]; }
    bool operator==(const Image& o) const { return width == o.width && height == o.height && pixels == o.pixels; }
};

// The smallest rectangle holding every lit pixel; empty when none is lit.
struct Box {
    int left = 0, top = 0, right = -1, bottom = -1;  // inclusive, from the top left
    bool empty() const { return right < left; }
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

Box litBox(const Image& image);
bool anyLit(const Image& image);

}  // namespace support
