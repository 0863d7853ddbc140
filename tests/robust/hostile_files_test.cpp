// Caption files a user might point the program at by mistake or malice.
// Each either starts the crawl promptly or is reported as a file that cannot
// be opened; none keeps the program from starting, and no file is created
// or changed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>

#include "robust_support.h"
#include "x_session.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kHang = 20s;  // only a hung start-up takes this long
const std::string kTitle = "Tolvaren scroller";
const std::string kOpenFailure = "\nError opening file :captions.txt";

enum class Outcome { Starts, OpenFails };

struct Hostile {
    const char* name;
    void (*make)(const fs::path& dir);  // makes dir/captions.txt
    Outcome outcome;
};
void PrintTo(const Hostile& h, std::ostream* os) { *os << h.name; }

void linkTo(const fs::path& dir, const fs::path& target) { fs::create_symlink(target, dir / "captions.txt"); }

// A 1 GiB file with no line end: text at the front, the rest a hole.
void gibibyteNoLineEnd(const fs::path& dir) {
    const fs::path p = dir / "captions.txt";
    std::ofstream(p, std::ios::binary) << std::string(1 << 20, 'x');
    fs::resize_file(p, std::uintmax_t{1} << 30);
}

void manyLines(const fs::path& dir) {
    std::ofstream out(dir / "captions.txt", std::ios::binary);
    for (int i = 0; i < 100'000; ++i) out << "Line " << i << " of a hundred thousand\n";
}

const Hostile kHostile[] = {
    {"LinkToDevZero", [](const fs::path& d) { linkTo(d, "/dev/zero"); }, Outcome::Starts},
    {"LinkToDevUrandom", [](const fs::path& d) { linkTo(d, "/dev/urandom"); }, Outcome::Starts},
    {"GibibyteWithNoLineEnd", gibibyteNoLineEnd, Outcome::Starts},
    {"HundredThousandLines", manyLines, Outcome::Starts},
    {"LinkLoop", [](const fs::path& d) { linkTo(d, d / "captions.txt"); }, Outcome::OpenFails},
    {"Directory", [](const fs::path& d) { fs::create_directory(d / "captions.txt"); }, Outcome::OpenFails},
    {"LinkToDirectory", [](const fs::path& d) { linkTo(d, "/usr"); }, Outcome::OpenFails},
};

class HostileFile : public testing::TestWithParam<Hostile> {};

TEST_P(HostileFile, StartsOrFailsCleanlyAndChangesNothing) {
    const Hostile& h = GetParam();
    ScratchDir dir;
    h.make(dir.path());
    const robust::FolderState before = robust::folderState(dir.path());

    xsession::Launch launch = robust::programIn(dir.path());
    const auto started = std::chrono::steady_clock::now();
    xsession::Child app(launch);

    if (h.outcome == Outcome::OpenFails) {
        const auto status = app.waitExit(kHang);
        ASSERT_TRUE(status) << "still running";
        EXPECT_TRUE(status->exited);
        EXPECT_EQ(status->code, 1);
        EXPECT_EQ(app.out(), kOpenFailure);
    } else {
        xsession::XDisplay x;
        const Window w = x.waitForWindow(kTitle, app.pid(), kHang);
        RecordProperty("start_to_window_ms",
                       static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::steady_clock::now() - started)
                                            .count()));
        EXPECT_TRUE(app.running());
        EXPECT_EQ(app.out(), "");
        x.close(w);
        const auto status = app.waitExit(kHang);
        ASSERT_TRUE(status) << "still running after the window was closed";
        EXPECT_TRUE(status->exited);
        EXPECT_EQ(status->code, 0);
    }
    EXPECT_EQ(robust::folderState(dir.path()), before) << "a file was created or changed";
}

INSTANTIATE_TEST_SUITE_P(Files, HostileFile, testing::ValuesIn(kHostile),
                         [](const testing::TestParamInfo<Hostile>& info) { return std::string(info.param.name); });

// A long file still shows its first lines: the crawl is drawn from the rows
// read before the table filled up.
TEST(HostileFileText, HundredThousandLinesShowText) {
    ScratchDir dir;
    manyLines(dir.path());
    xsession::Launch launch = robust::programIn(dir.path());
    xsession::Child app(launch);
    xsession::XDisplay x;
    const Window w = x.waitForWindow(kTitle, app.pid(), kHang);
    x.waitForPicture(w, xsession::anyLit, kHang);
    EXPECT_TRUE(app.running());
}

}  // namespace
