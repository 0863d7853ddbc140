// The letter table and its loader: the caption file read as UTF-8 text,
// in composed form (NFC), a row of letters where the byte table has a row
// of bytes. Every renderer but the desktop program draws from it.
//
// The rows follow the byte table's rules (captions.h), with letters for
// bytes: a line ends at LF or CR LF, the first SUB ends the data, a line
// longer than 79 letters goes on in the next rows (a letter is never
// split), a row keeps what comes before its first NUL, and at most 200
// rows are stored. A letter is a code as crawl/letter_font.h takes it:
// 0..127 ASCII, 128 and up a Unicode scalar value, and a byte that is not
// part of a good UTF-8 letter (a stray or missing continuation byte, an
// overlong form, a surrogate, past U+10FFFF) the negative code the desktop
// hands the font for that byte, so it draws and takes its place as there.
// No GL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "captions/captions.h"
#include "captions/nfc.h"

// The rows read, in file order from row 0. Each row is a zero-terminated
// run of 0 to 79 nonzero codes; everything after a row's terminator, and
// every row from lineCount on, is zero.
struct LetterTable {
    std::int32_t lines[kMaxCaptionLines][kCaptionLineSize];
    std::int32_t lineCount;  // rows filled [0..kMaxCaptionLines]
};

// Reading state between two blocks of file data.
struct LetterReader {
    bool pendingCr;               // last byte was CR; LF next makes it a line end
    bool ended;                   // SUB seen or the table is full: read no more
    unsigned char bytes[4];       // a UTF-8 letter begun, not yet whole
    int byteCount;                // bytes of it so far [0..3]
    int byteNeed;                 // bytes it has in all [0, 2..4]
    std::int32_t segment[kMaxSegment];  // letters not yet in composed form
    std::size_t segmentLength;
    std::int32_t row[kCaptionLineSize];  // the row being read, not yet stored
    int rowLength;                // letters in row [0..79]
    std::int32_t rowCount;        // rows stored so far [0..kMaxCaptionLines]
};

// Starts reading into `table`, which is cleared.
void beginLetters(LetterReader& reader, LetterTable& table);

// Feeds the next `size` bytes; blocks may be cut anywhere, inside a letter
// too. Returns false once no more data is wanted.
bool feedLetters(LetterReader& reader, LetterTable& table, const unsigned char* data, std::size_t size);

// Ends the data: the letter begun, the last row, lineCount.
void endLetters(LetterReader& reader, LetterTable& table);

// Reads the named file into `table`, opened and read as readCaptionFile
// does; false, the table untouched, when it cannot be opened.
bool readLetterFile(const char* fileName, LetterTable& table);

// The byte table as letters: each byte the code the desktop hands the font
// (a signed char widened), so drawing it gives the desktop's pictures.
void lettersFromBytes(const CaptionTable& bytes, LetterTable& letters);

// Letters in a row [0..79].
int rowLength(const std::int32_t* row);

// looksLikeUtf16 of the same file read as letters.
bool looksLikeUtf16(const LetterTable& table);

// The letters of `table` that `covered` says no to, each once, in the
// order they first appear.
std::vector<std::int32_t> lettersNotIn(const LetterTable& table, bool (*covered)(std::int32_t));

// `code` written in UTF-8 (a negative code as its byte).
std::string utf8Of(std::int32_t code);

// The letters named for the user, a space between each two: "漢 字 🙂".
std::string letterList(const std::vector<std::int32_t>& codes);
