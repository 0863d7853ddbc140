// libFuzzer target for the caption loader. The first byte of an input chooses
// how the rest, the caption file, is cut into blocks; the file is also read
// whole and through readCaptionFile. Every table must be well formed and hold
// the rows of the whole-data rule (caption_rules.h); anything else aborts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "block_feeder.h"
#include "caption_rules.h"
#include "captions/captions.h"
#include "memory_file.h"

namespace {

// The first byte of an input: how the block reader gets the file.
constexpr unsigned kSizeBits = 0x07;      // blocks of 1 to 2^(plan & 7) bytes
constexpr unsigned kCutAfterCr = 0x08;    // also end a block after every CR
constexpr unsigned kFeedAfterEnd = 0x10;  // go on feeding after the reader wants no more
constexpr unsigned kEmptyBlocks = 0x20;   // feed an empty block before each block

void check(const CaptionTable& table, const caption_rules::Rows& expected, const char* how) {
    const std::string fault = caption_rules::mismatch(table, expected);
    if (fault.empty()) return;
    std::fprintf(stderr, "captions_fuzz: %s: %s\n", how, fault.c_str());
    std::abort();
}

void readInBlocks(const std::string& file, unsigned plan, CaptionTable& table) {
    caption_rules::BlockPlan blocks;
    blocks.maxSize = std::size_t{1} << (plan & kSizeBits);
    blocks.cutAfterCr = (plan & kCutAfterCr) != 0;
    blocks.feedAfterEnd = (plan & kFeedAfterEnd) != 0;
    blocks.emptyBlocks = (plan & kEmptyBlocks) != 0;
    std::uint32_t random = plan * 2654435761u + 1;  // a fixed sequence per plan, so a crash reproduces
    const caption_rules::BlockRun run = caption_rules::readInBlocks(
        file, blocks,
        [&](std::size_t most) {
            random = random * 1664525u + 1013904223u;
            return 1 + (random >> 8) % most;
        },
        table);
    if (!run.fault.empty()) {
        std::fprintf(stderr, "captions_fuzz: %s\n", run.fault.c_str());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned plan = data[0];
    const std::string file(reinterpret_cast<const char*>(data + 1), size - 1);
    const caption_rules::Rows expected = caption_rules::expectedRows(file);
    static CaptionTable table;

    CaptionReader reader;
    beginCaptions(reader, table);
    feedCaptions(reader, table, reinterpret_cast<const unsigned char*>(file.data()), file.size());
    endCaptions(reader, table);
    check(table, expected, "one block");

    readInBlocks(file, plan, table);
    check(table, expected, "blocks");

    if (!readCaptionFile(memoryFile(file), table)) {
        std::fprintf(stderr, "captions_fuzz: readCaptionFile could not open the memory file\n");
        std::abort();
    }
    check(table, expected, "readCaptionFile");
    return 0;
}
