// The real program under valgrind's memcheck with a full table, drawing for
// a few seconds and then closed as a user closes it: no invalid read or
// write anywhere, and no definitely-lost block that our own code allocated.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "program.h"
#include "settings.h"
#include "x_display.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kSlowHang = 180s;  // memcheck runs the program tens of times slower

bool haveValgrind() { return std::system("valgrind --version >/dev/null 2>&1") == 0; }

// The records of a memcheck log: blocks of lines separated by blank ones.
std::vector<std::string> records(const std::string& log) {
    std::vector<std::string> out;
    std::istringstream in(log);
    std::string record;
    for (std::string line; std::getline(in, line);) {
        const std::size_t body = line.find("== ");
        const std::string text = body == std::string::npos ? line : line.substr(body + 3);
        if (text.empty()) {
            if (!record.empty()) out.push_back(record);
            record.clear();
        } else {
            record += text + "\n";
        }
    }
    if (!record.empty()) out.push_back(record);
    return out;
}

// The first frame of a stack that is not the allocator itself.
std::string allocatingFrame(const std::string& record) {
    std::istringstream in(record);
    for (std::string line; std::getline(in, line);) {
        if (line.find(" at 0x") == std::string::npos && line.find(" by 0x") == std::string::npos) continue;
        if (line.find("vgpreload_memcheck") != std::string::npos) continue;
        if (line.find("operator new") != std::string::npos) continue;
        return line;
    }
    return "";
}

bool inOurSources(const std::string& frame) {
    for (const char* file : {"captions.cpp:", "clock.cpp:", "view.cpp:", "main.cpp:"})
        if (frame.find(file) != std::string::npos) return true;
    return false;
}

TEST(Memcheck, FullTableNoInvalidAccessNoLeakOfOurs) {
    if (!haveValgrind()) GTEST_SKIP() << "valgrind is not installed";
    ScratchDir dir;
    dir.write("captions.txt", support::fullTable());
    const fs::path log = dir.path() / "memcheck.log";

    support::Launch launch = support::programIn(dir.path());
    launch.wrapper.insert(launch.wrapper.begin(), {"valgrind", "--tool=memcheck", "--leak-check=full", "--show-leak-kinds=definite",
                      "--num-callers=30", "--suppressions=" TOLVAREN_MEMCHECK_SUPPRESSIONS,
                      "--log-file=" + log.string()});
    support::Child app(launch);
    support::XDisplay x;
    const Window w = x.waitForWindow(support::kProgramTitle, app.pid(), kSlowHang);
    // Row 0 comes into view some hundreds of ticks in; then let it draw on.
    x.waitForPicture(w, support::anyLit, kSlowHang);
    const auto drawing = std::chrono::seconds(numberSetting("TOLVAREN_MEMCHECK_SECONDS", 5));
    const auto until = std::chrono::steady_clock::now() + drawing;
    int frames = 0;
    while (std::chrono::steady_clock::now() < until) {
        x.waitForNewFrames(w, 1, kSlowHang);
        ++frames;
    }
    RecordProperty("frames_seen", frames);
    x.close(w);
    const auto status = app.waitExit(kSlowHang);
    ASSERT_TRUE(status) << "still running after the window was closed";
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0);

    const std::string text = readFile(log);
    ASSERT_NE(text.find("ERROR SUMMARY"), std::string::npos) << "memcheck did not finish:\n" << text;
    ASSERT_NE(text.find("HEAP SUMMARY"), std::string::npos) << "no leak check ran:\n" << text;
    for (const std::string& r : records(text)) {
        for (const char* bad : {"Invalid read", "Invalid write", "Invalid free", "Mismatched free"})
            EXPECT_EQ(r.find(bad), std::string::npos) << r;
        if (r.find("definitely lost in loss record") != std::string::npos) {
            EXPECT_FALSE(inOurSources(allocatingFrame(r))) << r;
        }
    }
}

}  // namespace
