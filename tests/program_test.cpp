// The real executable as a process: what it does before any window exists.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scratch_dir.h"
#include "x_session.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;  // exit status, or -1 when not a normal exit
    std::string out;
    std::string err;
};

// Runs the program in `dir` with the given arguments and an environment of
// PATH alone: no display.
Outcome runIn(const fs::path& dir, const std::vector<std::string>& args = {}) {
    xsession::Launch launch;
    launch.program = TOLVAREN_EXECUTABLE;
    launch.args = args;
    launch.workingDir = dir;
    launch.inheritEnv = false;
    launch.env = {"PATH=/usr/bin:/bin"};
    xsession::Child app(launch);
    const auto status = app.waitExit(std::chrono::seconds(20));  // only a hang takes this long
    Outcome result;
    if (status && status->exited) result.status = status->code;
    result.out = app.out();
    result.err = app.err();
    return result;
}

std::vector<std::string> entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

class ProgramTest : public testing::Test {
protected:
    ScratchDir scratch_;
    const fs::path& dir_ = scratch_.path();  // the program's working folder
};

const std::string kOpenFailure = "\nError opening file :captions.txt";

TEST_F(ProgramTest, MissingCaptionFileIsReportedAndNotCreated) {
    const Outcome r = runIn(dir_);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kOpenFailure);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(entries(dir_).empty());
}

TEST_F(ProgramTest, CaptionNamesThatCannotBeOpened) {
    struct Setup {
        const char* name;
        void (*make)(const fs::path&);
    };
    const Setup setups[] = {
        {"directory", [](const fs::path& p) { fs::create_directory(p); }},
        {"dangling link", [](const fs::path& p) { fs::create_symlink(p.parent_path() / "gone", p); }},
        {"link loop", [](const fs::path& p) { fs::create_symlink(p, p); }},
        {"link to a directory", [](const fs::path& p) { fs::create_symlink("/", p); }},
    };
    for (const Setup& s : setups) {
        SCOPED_TRACE(s.name);
        fs::remove_all(dir_ / "captions.txt");
        s.make(dir_ / "captions.txt");
        const auto before = entries(dir_);
        const Outcome r = runIn(dir_);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, kOpenFailure);
        EXPECT_EQ(entries(dir_), before);
    }
    EXPECT_FALSE(fs::exists(dir_ / "gone"));
}

// Arguments are never read, also those the toolkit itself would take.
TEST_F(ProgramTest, ArgumentsChangeNothing) {
    const Outcome r = runIn(dir_, {"-display", ":0", "-geometry", "10x10", "other.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kOpenFailure);
    EXPECT_TRUE(entries(dir_).empty());
}

// With a readable file the program loads it, writes nothing, and goes on to
// the toolkit, which here finds no display.
TEST_F(ProgramTest, ReadableFileWritesNothingBeforeTheToolkit) {
    std::ofstream(dir_ / "captions.txt") << "Hello\n";
    const Outcome r = runIn(dir_);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("failed to open display"), std::string::npos) << r.err;
    EXPECT_EQ(entries(dir_), std::vector<std::string>{"captions.txt"});
}

}  // namespace
