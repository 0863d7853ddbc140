// The real executable as a process: what it does before any window exists.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;  // exit status, or -1 when not a normal exit
    std::string out;
    std::string err;
};

std::string readAll(int fd) {
    std::string text;
    char block[4096];
    for (ssize_t got; (got = read(fd, block, sizeof block)) > 0;) text.append(block, static_cast<std::size_t>(got));
    close(fd);
    return text;
}

// Runs the program in `dir` with no display and the given arguments.
Outcome runIn(const fs::path& dir, const std::vector<std::string>& args = {}) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        if (chdir(dir.c_str()) != 0) _exit(127);
        std::vector<char*> argv = {const_cast<char*>(TOLVAREN_EXECUTABLE)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        char* env[] = {const_cast<char*>("PATH=/usr/bin:/bin"), nullptr};
        execve(TOLVAREN_EXECUTABLE, argv.data(), env);
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    Outcome result;
    // stderr is small; read stdout first, then stderr, then reap.
    result.out = readAll(out[0]);
    result.err = readAll(err[0]);
    int raw = 0;
    waitpid(pid, &raw, 0);
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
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
    void SetUp() override {
        char name[] = "/tmp/program-test-XXXXXX";
        dir_ = mkdtemp(name);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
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
