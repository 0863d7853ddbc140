// The caption table and its loader.
//
// The table is filled once at start-up from the caption file and read-only
// afterwards. Nothing here touches the toolkit or GL, so tests and tools can
// load captions without a window.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kMaxCaptionLines = 200;  // rows in the table; no further row is stored
constexpr int kCaptionLineSize = 80;   // bytes per row: at most 79 characters and the zero
constexpr int kMaxCaptionChars = kCaptionLineSize - 1;  // characters a row can hold [79]

// The rows read from the caption file, in file order from row 0. Each row is
// a zero-terminated byte string of 0 to 79 bytes that never holds LF or SUB;
// every byte after a row's terminator, and every row from lineCount on, is zero.
struct CaptionTable {
    unsigned char lines[kMaxCaptionLines][kCaptionLineSize];
    std::int32_t lineCount;  // rows filled [0..kMaxCaptionLines]
};

extern CaptionTable captionTable;  // the program's one table, zero at start

// Reading state between two blocks of file data: the row being read, a CR
// whose meaning waits on the next byte, and whether the data has ended.
struct CaptionReader {
    unsigned char row[kCaptionLineSize];  // the row being read, not yet stored
    int rowLength;                        // characters in row [0..79]
    std::int32_t rowCount;                // rows stored so far [0..kMaxCaptionLines]
    bool pendingCr;                       // last byte was CR; LF next makes it a line end
    bool ended;                           // SUB seen or the table is full: read no more
};

// Starts reading into `table`, which is cleared.
void beginCaptions(CaptionReader& reader, CaptionTable& table);

// Feeds the next `size` bytes of the file. Blocks may be cut anywhere, also
// between the CR and LF of a line end. Returns false once no more data is
// wanted (a SUB byte was met or the table is full).
bool feedCaptions(CaptionReader& reader, CaptionTable& table,
                  const unsigned char* data, std::size_t size);

// Ends the data: stores the last row and sets lineCount.
void endCaptions(CaptionReader& reader, CaptionTable& table);

// Opens the named file as the caption file is opened and hands `feed` its
// bytes block by block, until the data ends or `feed` returns false. Returns
// false, having called nothing, when the file cannot be opened (see
// readCaptionFile). A read error after a good open ends the data.
bool readCaptionBlocks(const char* fileName, bool (*feed)(void* context, const unsigned char* data, std::size_t size),
                       void* context);

// Reads the named file into `table`. Returns false, leaving the table
// untouched, when the file cannot be opened: it does not exist, may not be
// read, or is a directory. A read error after a good open ends the data.
bool readCaptionFile(const char* fileName, CaptionTable& table);

// True when the first row starts with a UTF-16 byte-order mark (FF FE or
// FE FF): text saved as UTF-16 ("Unicode" in Notepad), which crawls as its
// first letter alone, since every other byte of it is a NUL.
bool looksLikeUtf16(const CaptionTable& table);

// One line on standard error, in the name of `program`, when `table` looks
// like UTF-16 text.
void warnIfUtf16(const char* program, const char* fileName, const CaptionTable& table);

// That line itself, whatever table the file was read into.
void writeUtf16Warning(const char* program, const char* fileName);

// The open-failure message on standard output, as the program writes it
// before it ends: a line feed, "Error opening file :" and the name, with no
// line end after it.
void writeOpenFailure(const char* fileName);

// Fills captionTable from the named file, or writes the open-failure message
// to standard output and ends the process with status 1. A file that looks
// like UTF-16 crawls as it is, with one line about it on standard error.
void loadCaptions(const char* fileName);
