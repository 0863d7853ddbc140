// A caption file handed to the block reader in blocks cut by a plan, as the
// property test and the fuzzer do: the loader must give the same rows
// however its input is cut. Needs no test framework.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>

#include "captions/captions.h"

namespace caption_rules {

// How a file is cut into blocks.
struct BlockPlan {
    std::size_t maxSize = 1;    // blocks of 1 to maxSize bytes
    bool cutAfterCr = false;    // also end a block after every CR
    bool feedAfterEnd = false;  // go on feeding after the reader has said it wants no more
    bool emptyBlocks = false;   // feed an empty block before each block
};

struct BlockRun {
    bool wantedAtEnd = true;  // what feedCaptions said after the last block
    int crLfAcrossCut = 0;    // CR LF pairs split between two blocks
    std::string fault;        // empty, or how the reader went back on what it said
};

// Reads `file` into `table` in blocks of the plan; `nextSize(max)` chooses
// each block's size from 1 to max.
inline BlockRun readInBlocks(const std::string& file, const BlockPlan& plan,
                             const std::function<std::size_t(std::size_t)>& nextSize, CaptionTable& table) {
    CaptionReader reader;
    beginCaptions(reader, table);
    const auto* data = reinterpret_cast<const unsigned char*>(file.data());
    BlockRun run;
    for (std::size_t at = 0; at < file.size() && (run.wantedAtEnd || plan.feedAfterEnd);) {
        std::size_t size = std::min(nextSize(plan.maxSize), file.size() - at);
        if (plan.cutAfterCr) {
            const std::size_t cr = file.find('\r', at);
            if (cr != std::string::npos && cr < at + size) size = cr + 1 - at;
        }
        if (file[at + size - 1] == '\r' && at + size < file.size() && file[at + size] == '\n') ++run.crLfAcrossCut;
        if (plan.emptyBlocks && feedCaptions(reader, table, data + at, 0) != run.wantedAtEnd && run.fault.empty())
            run.fault = "an empty block changed what the reader wants";
        const bool more = feedCaptions(reader, table, data + at, size);
        if (more && !run.wantedAtEnd && run.fault.empty())
            run.fault = "the reader wants data again after it said it wants no more";
        run.wantedAtEnd = more;
        at += size;
    }
    endCaptions(reader, table);
    return run;
}

}  // namespace caption_rules
