// The caption loader: byte inputs and the rows they must give.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "caption_rules.h"
#include "scratch_dir.h"
#include "captions/captions.h"

namespace {

namespace fs = std::filesystem;
using caption_rules::Rows;

std::string repeat(char c, std::size_t n) { return std::string(n, c); }

// Every line gets the ending, the last one too, so the loader gives one more, empty row after
// these. A case that wants an unended last line appends its text itself.
std::string lines(int count, const std::string& ending) {
    std::string out;
    for (int k = 0; k < count; ++k) out += "line " + std::to_string(k) + ending;
    return out;
}

// The texts that lines() writes, without the empty row that follows an ended last line; a case
// that expects that row pushes it on.
Rows numberedRows(int count) {
    Rows rows;
    for (int k = 0; k < count; ++k) rows.push_back("line " + std::to_string(k));
    return rows;
}

Rows rowsOf(const CaptionTable& table) { return caption_rules::tableRows(table); }

// The loader takes a narrow file name; a path's own form is wide on Windows.
bool loadFile(const fs::path& file, CaptionTable& table) { return readCaptionFile(file.string().c_str(), table); }

// What every filled table must hold, whatever the input.
void expectWellFormed(const CaptionTable& table) { EXPECT_EQ(caption_rules::tableFault(table), ""); }

// Loads bytes handed over in blocks of `blockSize` (0: all at once).
CaptionTable loadBytes(const std::string& bytes, std::size_t blockSize) {
    // Being static, the table still holds the rows of the load before when the next one begins.
    // The caller gets a copy, which later loads cannot change.
    static CaptionTable table;
    CaptionReader reader;
    beginCaptions(reader, table);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    // Empty bytes with block size 0 make the step 0, but the loop below then never runs, so it
    // cannot spin.
    const std::size_t step = blockSize == 0 ? bytes.size() : blockSize;
    // The last block may be short: 5 bytes in steps of 2 go as 2, 2 and 1. A false from
    // feedCaptions ends the loop early.
    for (std::size_t at = 0; at < bytes.size(); at += step)
        if (!feedCaptions(reader, table, data + at, std::min(step, bytes.size() - at))) break;
    // Called after an early stop and for empty input too: an unended last row, such as the B of
    // "A\nB", is stored only at the end of the data.
    endCaptions(reader, table);
    return table;
}

// The input is a std::string because some cases hold NUL bytes, at which a plain C string would
// end.
struct Case {
    const char* name;
    std::string bytes;
    Rows rows;
};

// Lets a failing test print the case's name instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name; }

// Must stay above kCases, whose initialisers use it: objects in one source file are initialised in
// the order they are defined.
const std::string k79 = repeat('a', 79);

// A row closes at its 79th character, so a line of exactly 79 leaves an empty row behind it, and
// 200 characters give 79, 79 and 42. NUL hides the rest of its row but still takes up places: in
// NulInsideLongLine 10 + 1 + 100 characters make a row of 79, shown as 10, and one of 32. Literals
// are split after \x1a because a hex escape would swallow a following A, B or C as further digits.
const Case kCases[] = {
    {"Empty", "", {""}},
    {"SubFirst", "\x1a" "ABC\n", {""}},
    {"EndedLines", "A\nB\n", {"A", "B", ""}},
    {"UnendedLastLine", "A\nB", {"A", "B"}},
    {"EmptyLineBetween", "A\n\nB\n", {"A", "", "B", ""}},
    {"CrLfEndsLines", "A\r\nB\r\n", {"A", "B", ""}},
    {"MixedLineEnds", "A\r\nB\nC\r\n", {"A", "B", "C", ""}},
    {"LoneCrIsText", "A\rB\n", {"A\rB", ""}},
    {"CrCrLf", "A\r\r\nB", {"A\r", "B"}},
    {"CrLastByte", "A\nB\r", {"A", "B\r"}},
    {"CrBeforeSub", "A\r\x1a\n", {"A\r"}},
    {"SubEndsData", "A\nB\x1a" "C\n", {"A", "B"}},
    {"NulEndsRowText", std::string("A\0B\nC\n", 6), {"A", "C", ""}},
    {"NulFirst", std::string("\0\0\0\nX", 5), {"", "X"}},
    {"BlanksAndTabsStay", " \tA \t\n", {" \tA \t", ""}},
    {"HighBytesAndControls", "\x80\xff\x01\x7f\n", {"\x80\xff\x01\x7f", ""}},
    {"Exactly79Ended", k79 + "\n", {k79, "", ""}},
    {"Exactly79Unended", k79, {k79, ""}},
    {"Exactly79CrLf", k79 + "\r\n", {k79, "", ""}},
    {"Line80", k79 + "b\n", {k79, "b", ""}},
    {"Line158", k79 + k79 + "\n", {k79, k79, "", ""}},
    {"Line200", repeat('c', 200) + "\n", {repeat('c', 79), repeat('c', 79), repeat('c', 42), ""}},
    {"Unended100", repeat('d', 100), {repeat('d', 79), repeat('d', 21)}},
    {"NulInsideLongLine", repeat('e', 10) + std::string(1, '\0') + repeat('f', 100) + "\n",
     {repeat('e', 10), repeat('f', 32), ""}},
    {"CrAt79", repeat('g', 78) + "\r\r\n", {repeat('g', 78) + "\r", "", ""}},
    {"Lines199Ended", lines(199, "\n"), [] { Rows r = numberedRows(199); r.push_back(""); return r; }()},
    {"Lines200Unended", lines(199, "\n") + "line 199", numberedRows(200)},
    {"Lines200EndedDropsLast", lines(200, "\n"), numberedRows(200)},
    {"Lines300KeepsFirst200", lines(300, "\r\n"), numberedRows(200)},
};

class LoaderCase : public testing::TestWithParam<Case> {};

TEST_P(LoaderCase, GivesItsRowsInAnyBlockSize) {
    const Case& c = GetParam();
    // Size 1 cuts every CR LF in two; 2, 3 and 7 move the cuts about. 4096 is more than any input
    // here, so it must give the same as 0.
    for (std::size_t block : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{4096}}) {
        SCOPED_TRACE("block size " + std::to_string(block));
        const CaptionTable table = loadBytes(c.bytes, block);
        expectWellFormed(table);
        EXPECT_EQ(rowsOf(table), c.rows);
    }
}

TEST_P(LoaderCase, GivesItsRowsFromAFile) {
    const Case& c = GetParam();
    ScratchDir dir;
    static CaptionTable table;
    ASSERT_TRUE(loadFile(dir.write("captions.txt", c.bytes), table));
    expectWellFormed(table);
    EXPECT_EQ(rowsOf(table), c.rows);
}

// GoogleTest builds the test names from these, so each must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Bytes, LoaderCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The file is read in blocks; a CR LF cut by a block boundary is still one line end.
TEST(LoaderFile, CrLfAcrossEveryReadBoundary) {
    ScratchDir dir;
    static CaptionTable table;
    // Each offset is one below a multiple of 4096, so the CR and its LF fall on either side of
    // that multiple.
    for (std::size_t crAt : {std::size_t{4095}, std::size_t{8191}, std::size_t{12287}}) {
        std::string bytes;
        // Lines of 40 characters never wrap. With the CR at 4095 there are 99 whole lines and 36
        // x's before it, so a CR wrongly kept as text would show in row 100.
        for (std::size_t k = 0; k < crAt; ++k) bytes += k % 41 == 40 ? '\n' : 'x';
        bytes += "\r\nlast";
        std::string lfOnly = bytes;
        lfOnly.erase(crAt, 1);
        ASSERT_TRUE(loadFile(dir.write("crlf", bytes), table));
        // Copied out now, because the next load overwrites the same table.
        const Rows got = rowsOf(table);
        ASSERT_TRUE(loadFile(dir.write("lf", lfOnly), table));
        EXPECT_EQ(got, rowsOf(table)) << "CR at " << crAt;
    }
}

// Sets every byte, so a test can see that a failed open touched nothing.
void fillWithMarks(CaptionTable& table) {
    std::memset(&table, 0x55, sizeof table);
}

bool untouched(const CaptionTable& table) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&table);
    return std::all_of(bytes, bytes + sizeof table, [](unsigned char b) { return b == 0x55; });
}

void expectOpenFailsAndTouchesNothing(const fs::path& file) {
    SCOPED_TRACE(file.filename().string());
    static CaptionTable table;
    fillWithMarks(table);
    EXPECT_FALSE(loadFile(file, table));
    EXPECT_TRUE(untouched(table));
}

TEST(LoaderFile, NamesThatCannotBeOpenedFailAndTouchNothing) {
    ScratchDir dir;
    fs::create_directory(dir.path() / "folder");
    // On POSIX a folder may open for reading and fail only at the first read, so it tests more
    // than a missing name does.
    for (const char* name : {"missing", "folder"}) expectOpenFailsAndTouchesNothing(dir.path() / name);
    EXPECT_FALSE(fs::exists(dir.path() / "missing")) << "a missing file must not be created";
}

TEST(LoaderFile, LinksThatCannotBeOpenedFailAndTouchNothing) {
#ifdef _WIN32
    GTEST_SKIP() << "MinGW's std::filesystem makes no symbolic links, and Windows allows them only with a privilege";
#else
    ScratchDir dir;
    fs::create_directory(dir.path() / "folder");
    fs::create_symlink(dir.path() / "nowhere", dir.path() / "dangling");
    // A link to itself, which the system gives up resolving with an error.
    fs::create_symlink(dir.path() / "loop", dir.path() / "loop");
    fs::create_symlink(dir.path() / "folder", dir.path() / "folder-link");
    for (const char* name : {"dangling", "loop", "folder-link"}) expectOpenFailsAndTouchesNothing(dir.path() / name);
    EXPECT_FALSE(fs::exists(dir.path() / "nowhere")) << "a link's target must not be created";
#endif
}

#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
// Whether readCaptionFile opens `file` for a user who is not root: root
// reads any file, so as root the read runs in a child process that has
// become the unprivileged user nobody.
bool opensAsUnprivilegedUser(const fs::path& file) {
    static CaptionTable table;
    if (geteuid() != 0) return loadFile(file, table);
    constexpr uid_t kNobody = 65534;
    const pid_t pid = fork();
    if (pid == 0) {
        // The user id goes last: once it is given up, the process may no longer change its groups.
        // Status 3 keeps a failure here apart from a refused read.
        if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(3);
        // _exit skips the exit handlers and buffered output inherited from the test process, which
        // would otherwise run or print twice.
        _exit(loadFile(file, table) ? 0 : 1);
    }
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 3) << "could not become an unprivileged user";
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
#endif

TEST(LoaderFile, UnreadableFileFails) {
#if defined(_WIN32)
    GTEST_SKIP() << "read permission by user id is POSIX's; Windows grants it by access lists";
#elif defined(__EMSCRIPTEN__)
    GTEST_SKIP() << "WebAssembly has no users: it cannot become one who may not read the file";
#else
    ScratchDir dir;
    const fs::path readable = dir.write("readable.txt", "A\n");
    const fs::path locked = dir.write("captions.txt", "A\n");
    fs::permissions(locked, fs::perms::none);
    // Others must be able to enter the folder, or the locked file would fail for the folder's
    // sake; the readable file beside it shows that they can.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    EXPECT_TRUE(opensAsUnprivilegedUser(readable)) << "the same user reads a file it may read";
    EXPECT_FALSE(opensAsUnprivilegedUser(locked));
#endif
}

// A file that never ends is read only until the table is full.
TEST(LoaderFile, NeverEndingFileFillsTheTableAndStops) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no /dev/zero, nor a file that never ends";
#else
    ScratchDir dir;
    fs::create_symlink("/dev/zero", dir.path() / "zeros");
    static CaptionTable table;
    // A static table starts as zeros, which would look like the empty rows expected below; the
    // marks make the loader write them itself.
    fillWithMarks(table);
    ASSERT_TRUE(loadFile(dir.path() / "zeros", table));
    expectWellFormed(table);
    EXPECT_EQ(table.lineCount, kMaxCaptionLines);
    EXPECT_EQ(rowsOf(table), Rows(kMaxCaptionLines, ""));
#endif
}

TEST(LoaderFile, ReadingChangesNoFile) {
    ScratchDir dir;
    // Six bytes, with a CR LF and a byte after SUB, so that rewriting the line ends or cutting at
    // SUB would change the size.
    const fs::path p = dir.write("captions.txt", "A\r\nB\x1a" "C");
    const auto before = fs::last_write_time(p);
    static CaptionTable table;
    ASSERT_TRUE(loadFile(p, table));
    EXPECT_EQ(rowsOf(table), (Rows{"A", "B"}));
    EXPECT_EQ(fs::last_write_time(p), before);
    EXPECT_EQ(fs::file_size(p), 6u);
}

}  // namespace
