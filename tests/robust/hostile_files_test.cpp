// Caption files a user might point the program at by mistake or malice:
// endless devices, a huge file with no line end, far too many lines. Each
// starts the crawl promptly, and no file is created or changed. (Names that
// cannot be opened at all are program_test's table.)
#include <gtest/gtest.h>

#include <fstream>

#include "folder_state.h"
#include "program.h"
#include "x_display.h"

namespace {

namespace fs = std::filesystem;
using support::kHang;

struct Hostile {
    const char* name;
    void (*make)(const fs::path& dir);  // makes dir/captions.txt
    bool showsText;                     // its first rows hold letters, so the crawl lights up
};
void PrintTo(const Hostile& h, std::ostream* os) { *os << h.name; }

void linkTo(const fs::path& dir, const fs::path& target) { fs::create_symlink(target, dir / "captions.txt"); }

// A 1 GiB file with no line end: text at the front, the rest a hole. The
// text is capitals, whose tops rise into view within half a second of the
// crawl's clock; a lowercase x's take five, which a loaded machine's few
// frames a second can stretch past the test's patience.
void gibibyteNoLineEnd(const fs::path& dir) {
    const fs::path p = dir / "captions.txt";
    std::ofstream(p, std::ios::binary) << std::string(1 << 20, 'X');
    fs::resize_file(p, std::uintmax_t{1} << 30);
}

void manyLines(const fs::path& dir) {
    std::ofstream out(dir / "captions.txt", std::ios::binary);
    for (int i = 0; i < 100'000; ++i) out << "Line " << i << " of a hundred thousand\n";
}

const Hostile kHostile[] = {
    {"LinkToDevZero", [](const fs::path& d) { linkTo(d, "/dev/zero"); }, false},      // 200 empty rows
    {"LinkToDevUrandom", [](const fs::path& d) { linkTo(d, "/dev/urandom"); }, false},  // letters only by chance
    {"GibibyteWithNoLineEnd", gibibyteNoLineEnd, true},
    {"HundredThousandLines", manyLines, true},
};

class HostileFile : public testing::TestWithParam<Hostile> {};

TEST_P(HostileFile, StartsPromptlyAndChangesNothing) {
    const Hostile& h = GetParam();
    ScratchDir dir;
    h.make(dir.path());
    const support::FolderState before = support::folderState(dir.path());

    const auto started = std::chrono::steady_clock::now();
    support::Child app(support::programIn(dir.path()));
    support::XDisplay x;
    const Window w = x.waitForWindow(support::kProgramTitle, app.pid(), kHang);
    RecordProperty("start_to_window_ms",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - started)
                                        .count()));
    // The crawl is drawn from the rows read before the table filled up.
    if (h.showsText) x.waitForPicture(w, support::anyLit, kHang);
    EXPECT_TRUE(app.running());
    EXPECT_EQ(app.out(), "");
    x.close(w);
    const auto status = app.waitExit(kHang);
    ASSERT_TRUE(status) << "still running after the window was closed";
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0);
    EXPECT_EQ(support::folderState(dir.path()), before) << "a file was created or changed";
}

INSTANTIATE_TEST_SUITE_P(Files, HostileFile, testing::ValuesIn(kHostile),
                         [](const testing::TestParamInfo<Hostile>& info) { return std::string(info.param.name); });

}  // namespace
