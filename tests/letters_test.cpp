// The letter loader without GL: UTF-8 letters, their composed form, bytes
// that are no letter, and the byte loader's row rules counted in letters.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "captions/captions.h"
#include "captions/letters.h"

namespace {

using Row = std::vector<std::int32_t>;
using Rows = std::vector<Row>;

// A byte that belongs to no letter is kept as its signed char value, so the lone byte 0xE9 is -23,
// while the letter U+00E9 is 233. Bytes from 0x80 up are thus negative and cannot be taken for a
// letter.
std::int32_t byteOf(unsigned char b) { return static_cast<signed char>(b); }

// Copies only the rowLength letters of each of the lineCount rows, so an empty row still counts,
// as an empty vector.
Rows rowsOf(const LetterTable& table) {
    Rows rows;
    for (int i = 0; i < table.lineCount; ++i) rows.emplace_back(table.lines[i], table.lines[i] + rowLength(table.lines[i]));
    return rows;
}

// Every row zero after its letters, every row past lineCount zero.
std::string tableFault(const LetterTable& table) {
    if (table.lineCount < 0 || table.lineCount > kMaxCaptionLines) return "lineCount out of range";
    for (int i = 0; i < kMaxCaptionLines; ++i) {
        // Rows past lineCount get length 0, so the inner loop then wants the whole row zero.
        const int n = i < table.lineCount ? rowLength(table.lines[i]) : 0;
        for (int j = n; j < kCaptionLineSize; ++j)
            if (table.lines[i][j] != 0) return "row " + std::to_string(i) + " not zero after its letters";
    }
    // An empty string means no fault; the tests compare with "" so that a failure prints the
    // reason.
    return "";
}

// The file's bytes through the letter loader, fed `block` bytes at a time.
std::unique_ptr<LetterTable> load(const std::string& bytes, std::size_t block) {
    auto table = std::make_unique<LetterTable>();
    LetterReader reader;
    beginLetters(reader, *table);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    // `block` must be above zero or the loop would not advance. The last piece may be shorter, and
    // empty input feeds nothing at all. A false return means the loader takes no more, so the rest
    // is dropped.
    for (std::size_t at = 0; at < bytes.size(); at += block)
        if (!feedLetters(reader, *table, data + at, std::min(block, bytes.size() - at))) break;
    // Called also after an early break or with no data. Only here does the reader learn that
    // nothing follows, which settles a letter cut short at the end of the file.
    endLetters(reader, *table);
    return table;
}

// The same bytes through the byte loader, as letters.
std::unique_ptr<LetterTable> loadAsBytes(const std::string& bytes) {
    // Feeds everything in one piece, then converts the byte table, so that both loaders' results
    // can be compared as the same type.
    auto captions = std::make_unique<CaptionTable>();
    CaptionReader reader;
    beginCaptions(reader, *captions);
    feedCaptions(reader, *captions, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    endCaptions(reader, *captions);
    auto table = std::make_unique<LetterTable>();
    lettersFromBytes(*captions, *table);
    return table;
}

// Round brackets choose the constructor of n copies; braces would make a row of the two numbers.
Row repeated(std::int32_t code, int n) { return Row(static_cast<std::size_t>(n), code); }

// `a` is taken by value, so the caller's row is not changed.
Row join(Row a, const Row& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string times(const std::string& s, int n) {
    std::string out;
    for (int k = 0; k < n; ++k) out += s;
    return out;
}

// Blocks of 1 cut every sequence between all its bytes, 2 and 3 cut inside a four-byte letter, and
// 4096 takes each case whole, the longest being 238 bytes.
const std::size_t kBlocks[] = {1, 2, 3, 5, 4096};

// ------------------------------------------------------------ the letters

struct LetterCase {
    // The name also becomes the end of the test's name, so it must be unique and hold only
    // letters, digits or underscores.
    const char* name;
    std::string bytes;
    Rows rows;
};
void PrintTo(const LetterCase& c, std::ostream* os) { *os << c.name; }

class LetterRows : public testing::TestWithParam<LetterCase> {};

// The expected rows are the same for every block size, so the reader has to carry an unfinished
// letter, or one still waiting for its mark, from one feed to the next.
TEST_P(LetterRows, AreReadInComposedFormWhereverTheBlocksAreCut) {
    const LetterCase& c = GetParam();
    for (const std::size_t block : kBlocks) {
        const auto table = load(c.bytes, block);
        EXPECT_EQ(rowsOf(*table), c.rows) << "blocks of " << block;
        EXPECT_EQ(tableFault(*table), "") << "blocks of " << block;
    }
}

// Some literals are split, as in "\xb1" "ana", because a hex escape takes in every hex digit after
// it and would swallow the 'a'. In FullRowThenLineEnd the 79th letter fills row one and the wrap
// opens row two; the line end closes that one empty and opens a third, hence two empty rows.
// WrapCountsComposedLetters has 158 code points before its x, yet they fill just one row, since
// each pair counts as one letter.
INSTANTIATE_TEST_SUITE_P(Texts, LetterRows, testing::Values(
    LetterCase{"Spanish", "Ma\xc3\xb1" "ana", {{'M', 'a', 0xF1, 'a', 'n', 'a'}}},
    LetterCase{"EveryLength", "\xc2\xa9\xe2\x80\x94\xf0\x9f\x99\x82", {{0xA9, 0x2014, 0x1F642}}},
    LetterCase{"DecomposedAccent", "cafe\xcc\x81", {{'c', 'a', 'f', 0xE9}}},
    LetterCase{"AngstromSignIsALetterA", "\xe2\x84\xab", {{0xC5}}},
    // Two marks below and above in either order: one letter with both.
    LetterCase{"MarksInEitherOrder", "a\xcc\xa3\xcc\x82 a\xcc\x82\xcc\xa3", {{0x1EAD, ' ', 0x1EAD}}},
    // The mark below goes into the letter; the one above cannot follow it.
    LetterCase{"MarkThatCannotJoin", "\xe1\xb8\x8b\xcc\xa3", {{0x1E0D, 0x307}}},
    LetterCase{"ExcludedFromComposition", "\xe0\xa5\x98", {{0x915, 0x93C}}},
    LetterCase{"Hangul", "\xe1\x84\x80\xe1\x85\xa1\xe1\x86\xa8", {{0xAC01}}},
    LetterCase{"StrayMarkStaysAMark", "\xcc\x81x", {{0x301, 'x'}}},
    LetterCase{"GreekTonos", "\xce\xb1\xcc\x81", {{0x3AC}}},
    LetterCase{"CyrillicShort", "\xd0\xb8\xcc\x86", {{0x439}}},
    // Bytes that are no letter: each its own, as the desktop hands it on.
    LetterCase{"Latin1Byte", "caf\xe9!", {{'c', 'a', 'f', byteOf(0xE9), '!'}}},
    LetterCase{"StrayContinuation", "\x80" "a\xbf", {{byteOf(0x80), 'a', byteOf(0xBF)}}},
    LetterCase{"TruncatedBeforeAscii", "\xe2\x82" "A", {{byteOf(0xE2), byteOf(0x82), 'A'}}},
    LetterCase{"TruncatedAtTheEnd", "A\xf0\x9f\x99", {{'A', byteOf(0xF0), byteOf(0x9F), byteOf(0x99)}}},
    LetterCase{"TruncatedByALineEnd", "\xc3\nb", {{byteOf(0xC3)}, {'b'}}},
    LetterCase{"Overlong", "\xc0\xaf\xe0\x80\xaf", {{byteOf(0xC0), byteOf(0xAF), byteOf(0xE0), byteOf(0x80), byteOf(0xAF)}}},
    LetterCase{"Surrogate", "\xed\xa0\x80", {{byteOf(0xED), byteOf(0xA0), byteOf(0x80)}}},
    LetterCase{"PastTheLast", "\xf4\x90\x80\x80\xf5", {{byteOf(0xF4), byteOf(0x90), byteOf(0x80), byteOf(0x80), byteOf(0xF5)}}},
    LetterCase{"LastScalar", "\xf4\x8f\xbf\xbf", {{0x10FFFF}}},
    LetterCase{"UnpairedLeadThenLetter", "\xe2\xc3\xa9", {{byteOf(0xE2), 0xE9}}},
    // The row rules, in letters: 79 a row, LF and CR LF, CR alone, NUL, SUB.
    LetterCase{"WrapsAt79Letters", times("\xc3\xa9", 80), {repeated(0xE9, 79), {0xE9}}},
    LetterCase{"WrapCountsComposedLetters", times("e\xcc\x81", 79) + "x", {repeated(0xE9, 79), {'x'}}},
    LetterCase{"LetterNeverSplitAtTheWrap", std::string(78, 'a') + "\xe2\x80\x94" "b", {join(repeated('a', 78), {0x2014}), {'b'}}},
    LetterCase{"MarkAfterTheWrapJoinsItsLetter", std::string(78, 'a') + "e\xcc\x81" "b", {join(repeated('a', 78), {0xE9}), {'b'}}},
    LetterCase{"FullRowThenLineEnd", times("\xc3\xb1", 79) + "\n", {repeated(0xF1, 79), {}, {}}},
    LetterCase{"LineEnds", "\xc3\xa9\r\n\xc3\xa8\r\xc3\xaa\n", {{0xE9}, {0xE8, '\r', 0xEA}, {}}},
    LetterCase{"CrAtTheEnd", "\xc3\xa9\r", {{0xE9, '\r'}}},
    LetterCase{"NulEndsTheRowsText", std::string("\xc3\xa9\0\xc3\xa8\nb", 7), {{0xE9}, {'b'}}},
    LetterCase{"SubEndsTheData", "\xc3\xa9\x1a\xc3\xa8\nb", {{0xE9}}},
    LetterCase{"SubInsideALetter", "\xc3\x1a\xa9", {{byteOf(0xC3)}}}),
    [](const testing::TestParamInfo<LetterCase>& info) { return info.param.name; });

TEST(LetterTable, StopsAt200Rows) {
    const auto table = load(times("\xc3\xa9\n", 250), 4096);
    EXPECT_EQ(table->lineCount, kMaxCaptionLines);
    EXPECT_EQ(tableFault(*table), "");
    // The last row kept is a full line of the text, not an empty row opened after it.
    EXPECT_EQ(rowsOf(*table).back(), Row{0xE9});
}

// Text of ASCII alone is read as the byte loader reads it, row for row.
TEST(LetterTable, HoldsTheByteTablesRowsForAscii) {
    // The 200 x's wrap into rows of 79, 79 and 42. Three lines of 79 q's make seven rows, as each
    // full row is followed by an empty one, and a last empty row follows the final line end. The
    // text with a NUL gives its length, or it would end at the NUL.
    const std::string texts[] = {
        "Hello\nWorld",
        std::string(200, 'x') + "\r\n\r\r\nend\n",
        std::string("a\0b\nc", 5),
        "\x1f\x7f~ \t\n\x1a" "after",
        times(std::string(79, 'q') + "\n", 3),
        times("row\n", 230),
        "",
    };
    for (const std::string& text : texts) {
        // Blocks of 7 make the letter loader resume in mid-row, while the byte loader gets the
        // text whole. Only the start of the text is printed on failure, as one runs to 920 bytes.
        EXPECT_EQ(rowsOf(*load(text, 7)), rowsOf(*loadAsBytes(text))) << text.substr(0, 40);
        EXPECT_EQ(load(text, 7)->lineCount, loadAsBytes(text)->lineCount);
    }
}

// ------------------------------------------------------------ the file

TEST(LetterFile, IsReadLikeTheCaptionFileAndLeftAloneWhenItCannotBe) {
    // The process id keeps test processes that run at the same time out of each other's folder.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
        ("letters_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "captions.txt";
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // it is read.
    std::ofstream(file, std::ios::binary) << times("\xc3\xa9", 5000) << "\nz";
    auto table = std::make_unique<LetterTable>();
    ASSERT_TRUE(readLetterFile(file.string().c_str(), *table));
    // 5000 / 79 is 63 full rows (4977 letters); the other 23 letters make row 64 and the z row 65.
    EXPECT_EQ(table->lineCount, 5000 / 79 + 2);
    EXPECT_EQ(rowsOf(*table).back(), Row{'z'});
    // A count the load above did not leave, so that a reset or a partial load would show.
    table->lineCount = 7;
    EXPECT_FALSE(readLetterFile((folder / "none.txt").string().c_str(), *table));
    // On Linux a folder can be opened for reading and fails only when it is read, which is another
    // path than a missing name.
    EXPECT_FALSE(readLetterFile(folder.string().c_str(), *table));
    EXPECT_EQ(table->lineCount, 7) << "a file that cannot be read leaves the table as it was";
    std::filesystem::remove_all(folder);
}

TEST(LetterFile, Utf16IsSeenInLettersAsInBytes) {
    // 0xFF and 0xFE never occur in UTF-8, so they load as the single bytes -1 and -2. The NUL
    // after H ends the row's text, but the two marks stand before it.
    EXPECT_TRUE(looksLikeUtf16(*load(std::string("\xff\xfeH\0i\0", 6), 4096)));
    EXPECT_TRUE(looksLikeUtf16(*load(std::string("\xfe\xff\0H", 4), 4096)));
    // These load as the letters 255 and 254, not as -1 and -2, so the text is not taken for
    // UTF-16.
    EXPECT_FALSE(looksLikeUtf16(*load("\xc3\xbf\xc3\xbe", 4096)));  // ÿþ written in UTF-8
    EXPECT_FALSE(looksLikeUtf16(*load("", 4096)));
}

// ------------------------------------------------------------ naming

bool asciiOnly(std::int32_t code) { return code < 128; }

TEST(LettersNamed, EachOnceInTheOrderTheyFirstAppear) {
    // The second U+6F22 must not be listed again. The last byte, 0xE9, begins a letter that never
    // ends, so it loads as -23; asciiOnly accepts it, being below 128, and it is not named.
    const auto table = load("\xe6\xbc\xa2 x \xe5\xad\x97\n\xe6\xbc\xa2\xf0\x9f\x99\x82\xe9", 4096);
    const std::vector<std::int32_t> missing = lettersNotIn(*table, asciiOnly);
    EXPECT_EQ(missing, (std::vector<std::int32_t>{0x6F22, 0x5B57, 0x1F642}));
    EXPECT_EQ(letterList({0x6F22, 0x5B57, 0x1F642}), "\xe6\xbc\xa2 \xe5\xad\x97 \xf0\x9f\x99\x82");
    EXPECT_EQ(letterList({'a', 0xE9, 0x416}), "a \xc3\xa9 \xd0\x96");
    EXPECT_EQ(letterList({}), "");
}

}  // namespace

// ------------------------------------------------------------ the rows the page's box shows

// The letters of each row the loader makes of each line of the table
// (tests/support/row_cases.txt), which the page's box is held to as well.
TEST(LetterRowsOfALine, AreTheTablesTheBoxIsHeldTo) {
    std::ifstream in(TOLVAREN_ROW_CASES, std::ios::binary);
    ASSERT_TRUE(in) << TOLVAREN_ROW_CASES;
    int cases = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        const std::size_t tab = line.find('\t');
        // Without a tab the text has no start: npos + 1 wraps to 0 and the whole line would be
        // read as text.
        ASSERT_NE(tab, std::string::npos) << line;
        std::string expected = line.substr(0, tab);
        std::string text;
        for (std::size_t at = tab + 1; at < line.size();) {
            if (line.compare(at, 3, "\\u{") == 0) {
                const std::size_t close = line.find('}', at);
                text += utf8Of(static_cast<std::int32_t>(std::stol(line.substr(at + 3, close - at - 3), nullptr, 16)));
                at = close + 1;
            } else {
                text += line[at++];
            }
        }
        std::string got;
        // Joins the row lengths with commas: 80 letters give "79,1". An empty row adds "0", so
        // `got` is empty only before the first row.
        for (const Row& row : rowsOf(*load(text, 4096))) got += (got.empty() ? "" : ",") + std::to_string(row.size());
        EXPECT_EQ(got, expected) << line.substr(0, 60);
        ++cases;
    }
    // A table of nothing but comments would otherwise pass without testing anything.
    EXPECT_GT(cases, 0);
}
