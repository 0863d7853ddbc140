// Caption rows for the benchmarks: ordinary text of a fixed width, different
// in every row so no row is a copy of the one before.
#pragma once

#include <string>

// Row `index`, exactly `width` bytes of printable ASCII.
inline std::string sampleRow(int index, std::size_t width) {
    static const std::string kWords =
        "Slow yellow letters drift back over the plain towards a quiet horizon, "
        "and every line that rises fades before the next one comes. ";
    std::string row = "Row " + std::to_string(index) + ": ";
    for (std::size_t k = static_cast<std::size_t>(index) * 7; row.size() < width; ++k)
        row += kWords[k % kWords.size()];
    return row;
}
