// The sample caption rows of the benchmarks and tests: sample_rows.txt in
// this folder (the web benchmark reads it too, through sample_rows.py), 200
// rows of 60 characters of ordinary text, each different from the one
// before, so no row is a copy of another.
#pragma once

#include <cstddef>
#include <string>

namespace support {

constexpr int kSampleRows = 200;             // a full caption table
constexpr std::size_t kSampleRowWidth = 60;  // characters, every row

// Row `index` (0 to kSampleRows - 1). Throws std::runtime_error when the
// file cannot be read or is not rows of that count and width.
const std::string& sampleRow(int index);

// The first `rows` rows as a caption file's bytes, each ended by LF, the
// last one too only when `lastEnded`.
std::string sampleRowsText(int rows, bool lastEnded);

}  // namespace support
