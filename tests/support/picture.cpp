// litBox and anyLit.
#include "picture.h"

#include <algorithm>

namespace support {

// Finds what is lit in an image by looking at its pixels: litBox stretches a box around the lit
// ones, and anyLit only asks whether there is one.
Box litBox(const Image& image) {
    Box box{image.width, image.height, -1, -1};
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.at(x, y).lit()) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
    // right is still -1 only when nothing was lit.
    return box.right < 0 ? Box{} : box;
}

bool anyLit(const Image& image) {
    return std::any_of(image.pixels.begin(), image.pixels.end(), [](const Pixel& p) { return p.lit(); });
}

}  // namespace support
