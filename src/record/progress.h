// The recorder's progress bar and closing line, as text.
#pragma once

#include <string>

// "[#####.....]  120/1200 frames  85.0 fps  0:13 left": `done` of `total`
// frames after `elapsed` seconds. `barWidth` characters between the brackets.
std::string progressLine(long done, long total, double elapsed, int barWidth = 30);

// Seconds as m:ss, or h:mm:ss from an hour on; "-:--" when not finite.
std::string clockText(double seconds);

// The bar as it is redrawn in place on a terminal: each update returns
// what to write, a carriage return and the new line, padded with spaces
// over what is left of a longer line before it.
class ProgressLine {
public:
    std::string update(const std::string& line);

private:
    std::size_t shown_ = 0;  // characters on the terminal's line now
};
