// The real executable as a process: what it does before any window exists.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "folder_state.h"
#include "program.h"

namespace {

namespace fs = std::filesystem;
using support::openFailure;

// Runs the program in `dir` with the given arguments and an environment of
// PATH alone: no display.
support::Outcome runIn(const fs::path& dir, const std::vector<std::string>& args = {}) {
    support::Launch launch = support::programIn(dir);
    launch.args = args;
    launch.inheritEnv = false;
    launch.env.push_back("PATH=/usr/bin:/bin");
    return support::runToEnd(launch, support::kHang);
}

class ProgramTest : public testing::Test {
protected:
    ScratchDir scratch_;
    const fs::path& dir_ = scratch_.path();  // the program's working folder
};

// Every name that cannot be opened as a file for reading: the message, status
// 1, nothing on stderr, and nothing in the folder created or changed.
TEST_F(ProgramTest, CaptionNamesThatCannotBeOpened) {
    struct Setup {
        const char* name;
        void (*make)(const fs::path&);
    };
    const Setup setups[] = {
        {"missing", [](const fs::path&) {}},
        {"directory", [](const fs::path& p) { fs::create_directory(p); }},
        {"dangling link", [](const fs::path& p) { fs::create_symlink(p.parent_path() / "gone", p); }},
        {"link loop", [](const fs::path& p) { fs::create_symlink(p, p); }},
        {"link to a directory", [](const fs::path& p) { fs::create_symlink("/usr", p); }},
    };
    for (const Setup& s : setups) {
        SCOPED_TRACE(s.name);
        fs::remove_all(dir_ / "captions.txt");
        s.make(dir_ / "captions.txt");
        const support::FolderState before = support::folderState(dir_);
        const support::Outcome r = runIn(dir_);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, openFailure());
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(support::folderState(dir_), before) << "a file was created or changed";
    }
    EXPECT_FALSE(fs::exists(dir_ / "gone"));
}

// Arguments are never read, also those the toolkit itself would take.
TEST_F(ProgramTest, ArgumentsChangeNothing) {
    const support::Outcome r = runIn(dir_, {"-display", ":0", "-geometry", "10x10", "other.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, openFailure());
    EXPECT_TRUE(support::folderState(dir_).empty());
}

// With a readable file the program loads it, writes nothing, and goes on to
// the toolkit, which here finds no display.
TEST_F(ProgramTest, ReadableFileWritesNothingBeforeTheToolkit) {
    std::ofstream(dir_ / "captions.txt") << "Hello\n";
    const support::FolderState before = support::folderState(dir_);
    const support::Outcome r = runIn(dir_);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find(support::noDisplayComplaint()), std::string::npos) << r.err;
    EXPECT_EQ(support::folderState(dir_), before);
}

// A file saved as UTF-16 crawls as it is, but the program says why only its
// first letter shows; nothing is said of any other file.
TEST_F(ProgramTest, Utf16FileGetsOneLineOnStandardError) {
    const std::string warning =
        "tolvaren-scroller: captions.txt looks like UTF-16 text (\"Unicode\" in Notepad), of which only the "
        "first letter shows: save it as ANSI or UTF-8";  // then the line end, CR LF on Windows
    struct Case {
        const char* name;
        std::string bytes;
        bool warns;
    };
    const Case cases[] = {
        {"UTF-16, little-endian (Notepad's Unicode)", std::string("\xFF\xFEH\0i\0\r\0\n\0", 10), true},
        {"UTF-16, big-endian", std::string("\xFE\xFF\0H\0i", 6), true},
        {"UTF-8 with its byte-order mark", "\xEF\xBB\xBFHi\n", false},
        {"plain text", "Hi\n", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(dir_ / "captions.txt", std::ios::binary) << c.bytes;
        const support::Outcome r = runIn(dir_);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind(warning, 0) == 0, c.warns) << r.err;  // first, before the toolkit's word
        const bool again = r.err.find("UTF-16", r.err.find("UTF-16") + 1) != std::string::npos;
        EXPECT_FALSE(again) << "said more than once: " << r.err;
        EXPECT_NE(r.err.find(support::noDisplayComplaint()), std::string::npos) << r.err;
    }
}

}  // namespace
