// The caption file's line ends and its end of data, shared by the byte
// loader and the letter loader: a line ends at LF or CR LF, a CR on its own
// is text, and the first SUB byte ends the data.
#pragma once

#include <cstddef>

namespace line_ends {

constexpr unsigned char kLf = 0x0A;   // ends a line
constexpr unsigned char kCr = 0x0D;   // with LF after it, ends a line too
constexpr unsigned char kSub = 0x1A;  // ends the data

// Hands `take` each byte of the next `size` bytes of data with LF as the
// only line end, until `ended` is set (by a SUB here, or by `take`). A CR
// waits in `pendingCr` for the byte after it, also across two calls.
template <typename Take>
void feed(bool& pendingCr, bool& ended, const unsigned char* data, std::size_t size, Take&& take) {
    for (std::size_t k = 0; k < size && !ended; ++k) {
        const unsigned char b = data[k];
        if (pendingCr) {
            pendingCr = false;
            if (b == kLf) {
                take(kLf);
                continue;
            }
            take(kCr);
        }
        if (b == kSub) {
            ended = true;
        } else if (b == kCr) {
            pendingCr = true;
        } else {
            take(b);
        }
    }
}

// The end of the data: a CR that is its last byte is text.
template <typename Take>
void end(bool& pendingCr, Take&& take) {
    if (pendingCr) take(kCr);
    pendingCr = false;
}

}  // namespace line_ends
