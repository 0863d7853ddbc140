// The sample rows, read once from the file this build was made with.
#include "sample_rows.h"

#include <stdexcept>
#include <vector>

#include "scratch_dir.h"

namespace support {

namespace {

// Serves the sample rows from memory. The first call of sampleRow has readRows load the file,
// which throws unless the count and every width are right; sampleRowsText joins rows taken through
// sampleRow.
std::vector<std::string> readRows() {
    const std::string text = readFile(TOLVAREN_SAMPLE_ROWS);
    std::vector<std::string> rows;
    bool even = true;  // every row kSampleRowWidth long
    // Text after the last LF is not counted as a row.
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        rows.push_back(text.substr(start, end - start));
        even = even && rows.back().size() == kSampleRowWidth;
    }
    if (!even || rows.size() != static_cast<std::size_t>(kSampleRows))
        throw std::runtime_error(std::string("cannot read ") + std::to_string(kSampleRows) + " rows of " +
                                 std::to_string(kSampleRowWidth) + " characters from " + TOLVAREN_SAMPLE_ROWS);
    return rows;
}

}  // namespace

const std::string& sampleRow(int index) {
    // Set up once, even with several threads; after a throw the next call tries again.
    static const std::vector<std::string> rows = readRows();
    // at() throws for an index out of range, a negative one included.
    return rows.at(static_cast<std::size_t>(index));
}

std::string sampleRowsText(int rows, bool lastEnded) {
    std::string text;
    for (int i = 0; i < rows; ++i) {
        text += sampleRow(i);
        if (i + 1 < rows || lastEnded) text += '\n';
    }
    return text;
}

}  // namespace support
