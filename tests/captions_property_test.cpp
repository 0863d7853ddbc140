// The loader against the caption format stated on the data as a whole
// (caption_rules.h), over many generated files: mixed line ends, lone CRs,
// SUB, NUL and high bytes, lines near multiples of 79 and files near the
// table's 200 rows. Each file goes through readCaptionFile on a real file and
// through the block reader cut at random places, a CR LF across a cut too.
//
//   TOLVAREN_PROPERTY_CASES  number of generated files [default 3000]
//   TOLVAREN_PROPERTY_SEED   seed of the generator [default 20240611]
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>

#include "block_feeder.h"
#include "caption_rules.h"
#include "captions/captions.h"
#include "scratch_dir.h"
#include "settings.h"

namespace {

namespace fs = std::filesystem;
using caption_rules::Rows;

// Lengths at and around the multiples of 79, where a line's row count steps.
constexpr int kEdgeLengths[] = {0, 1, 2, 77, 78, 79, 80, 81, 156, 157, 158, 159, 160, 236, 237, 238, 239};

class FileGenerator {
public:
    explicit FileGenerator(std::seed_seq& seed) : rng_(seed) {}

    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    bool percent(int p) { return below(100) < p; }

    std::string file() {
        std::string bytes = percent(15) ? noise() : lines();
        if (percent(15)) bytes.insert(static_cast<std::size_t>(below(static_cast<int>(bytes.size()) + 1)), "\x1a" + noise());
        return bytes;
    }

private:
    // Lines of chosen lengths and ends; every third file aims at 198 to 202 rows.
    std::string lines() {
        const bool nearFull = percent(33);
        const int rowsWanted = nearFull ? 198 + below(5) : 1 + below(12);
        const int edgeShare = percent(50) ? 70 : 10;
        std::string out;
        for (int rows = 0; rows < rowsWanted;) {
            const int length = percent(edgeShare) ? kEdgeLengths[below(static_cast<int>(std::size(kEdgeLengths)))]
                               : nearFull           ? below(40)
                                                    : below(250);
            out += text(length);
            rows += length / kMaxCaptionChars + 1;
            if (rows < rowsWanted || percent(50)) out += lineEnd();
        }
        if (percent(5)) out += '\r';
        return out;
    }

    std::string lineEnd() {
        const int pick = below(20);
        return pick < 11 ? "\n" : pick < 19 ? "\r\n" : "\r\r\n";
    }

    // Line text without line ends or SUB, which would move the rows counted.
    std::string text(int length) {
        static const char kControls[] = {'\x01', '\a', '\b', '\t', '\v', '\f', '\x1b', '\x1f', '\x7f'};
        std::string out;
        for (int k = 0; k < length; ++k) {
            const int pick = below(200);
            out += pick < 3 ? '\0' : pick < 6 ? '\r' : pick < 16 ? static_cast<char>(0x80 + below(128))
                                 : pick < 18 ? kControls[below(static_cast<int>(std::size(kControls)))]
                                             : static_cast<char>('a' + k % 26);
        }
        return out;
    }

    // Any bytes, mostly the ones the format treats specially.
    std::string noise() {
        static const char kBytes[] = {'x', 'y', ' ', '\n', '\n', '\r', '\r', '\0', '\x80', '\xff', '\x1a'};
        constexpr int kCount = static_cast<int>(std::size(kBytes));
        std::string out(static_cast<std::size_t>(below(600)), ' ');
        for (char& c : out) c = kBytes[below(percent(2) ? kCount : kCount - 1)];  // SUB seldom
        return out;
    }

    std::mt19937_64 rng_;
};

struct Coverage {
    int exactlyFull = 0;      // files giving 200 rows before the cut
    int overFull = 0;         // files giving more, cut to 200
    int crLfAcrossCut = 0;    // CR LF pairs split between two blocks
};

CaptionTable& blockTable() {
    static CaptionTable table;
    return table;
}

CaptionTable& fileTable() {
    static CaptionTable table;
    return table;
}

// Whether the reader still wants data once it has had all of `bytes`: not
// after a SUB, nor once the table is full. The data's last row is stored only
// at its end, and so is a CR that is its last byte, so the blocks fill the
// table only when the data without a last CR gives more than 200 rows.
bool stillWants(const std::string& bytes) {
    const std::size_t subAt = bytes.find('\x1a');
    if (subAt != std::string::npos) return false;
    std::string fed = bytes;
    if (!fed.empty() && fed.back() == '\r') fed.pop_back();
    return caption_rules::expectedRows(fed, kMaxCaptionLines + 1).size() <= std::size_t{kMaxCaptionLines};
}

TEST(CaptionProperty, LoaderGivesTheRowsOfTheWholeDataRule) {
    const std::uint64_t seed = numberSetting("TOLVAREN_PROPERTY_SEED", 20240611);
    const std::uint64_t cases = numberSetting("TOLVAREN_PROPERTY_CASES", 3000);
    ScratchDir dir;
    const fs::path file = dir.path() / "captions.txt";
    Coverage seen;
    for (std::uint64_t n = 0; n < cases; ++n) {
        std::seed_seq caseSeed{seed, n};
        FileGenerator gen(caseSeed);
        const std::string bytes = gen.file();
        caption_rules::BlockPlan blocks;
        blocks.maxSize = gen.percent(20) ? 1 : gen.percent(50) ? 8 : 5000;
        blocks.cutAfterCr = gen.percent(50);
        blocks.feedAfterEnd = gen.percent(50);
        const Rows expected = caption_rules::expectedRows(bytes);
        const std::string context = "seed " + std::to_string(seed) + " case " + std::to_string(n) +
                                    " (TOLVAREN_PROPERTY_SEED=" + std::to_string(seed) +
                                    " TOLVAREN_PROPERTY_CASES=" + std::to_string(n + 1) + ")\ninput: " + caption_rules::printable(bytes);

        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        ASSERT_TRUE(readCaptionFile(file.c_str(), fileTable())) << context;
        const std::string fromFile = caption_rules::mismatch(fileTable(), expected);
        ASSERT_TRUE(fromFile.empty()) << "readCaptionFile: " << fromFile << "\n" << context;

        const caption_rules::BlockRun run = caption_rules::readInBlocks(
            bytes, blocks, [&](std::size_t most) { return 1 + static_cast<std::size_t>(gen.below(static_cast<int>(most))); },
            blockTable());
        seen.crLfAcrossCut += run.crLfAcrossCut;
        EXPECT_EQ(run.fault, "") << context;
        const std::string fromBlocks = caption_rules::mismatch(blockTable(), expected);
        ASSERT_TRUE(fromBlocks.empty()) << "blocks of 1.." << blocks.maxSize << (blocks.cutAfterCr ? ", cut after CR" : "")
                                        << (blocks.feedAfterEnd ? ", fed after full" : "") << ": " << fromBlocks << "\n"
                                        << context;

        ASSERT_EQ(run.wantedAtEnd, stillWants(bytes)) << "feedCaptions' result after the last block\n" << context;

        const std::size_t uncut = caption_rules::expectedRows(bytes, kMaxCaptionLines + 1).size();
        if (uncut > std::size_t{kMaxCaptionLines}) ++seen.overFull;
        if (uncut == std::size_t{kMaxCaptionLines}) ++seen.exactlyFull;
    }
    // The generator must reach the edges this test is for, or it proves little.
    if (cases >= 1000) {
        EXPECT_GT(seen.exactlyFull, 0);
        EXPECT_GT(seen.overFull, 0);
        EXPECT_GT(seen.crLfAcrossCut, 0);
    }
    std::cout << "files of exactly 200 rows: " << seen.exactlyFull << ", of more: " << seen.overFull
              << ", CR LF across a block cut: " << seen.crLfAcrossCut << "\n";
}

}  // namespace
