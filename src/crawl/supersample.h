// A supersampled frame's pixel: the mean of the n x n block of pixels it
// was drawn as, rounded to the nearest byte. The recorder's frames and the
// web page's videos average alike, so their smooth letters are the same.
#pragma once

inline unsigned char blockMean(unsigned sum, int n) {
    const unsigned area = static_cast<unsigned>(n * n);
    return static_cast<unsigned char>((sum + area / 2) / area);
}
