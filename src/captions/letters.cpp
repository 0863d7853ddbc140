// The letter loader: bytes through the caption file's line ends, UTF-8
// letters out of them, runs of letters in composed form, rows of letters.
#include "captions/letters.h"

#include <algorithm>
#include <cstring>

#include "captions/line_ends.h"

namespace {

using line_ends::kLf;

bool tableFull(const LetterReader& reader) { return reader.rowCount >= kMaxCaptionLines; }

// Stores the row read so far, cut at its first NUL, and starts the next one.
void storeRow(LetterReader& reader, LetterTable& table) {
    if (tableFull(reader)) return;
    const int length = static_cast<int>(std::find(reader.row, reader.row + reader.rowLength, 0) - reader.row);
    std::copy(reader.row, reader.row + length, table.lines[reader.rowCount]);
    ++reader.rowCount;
    reader.rowLength = 0;
    if (tableFull(reader)) reader.ended = true;
}

// One letter of a row, in composed form already.
void placeLetter(LetterReader& reader, LetterTable& table, std::int32_t code) {
    if (tableFull(reader)) return;
    reader.row[reader.rowLength++] = code;
    // A full row ends here; whatever follows, an LF too, starts the next row.
    if (reader.rowLength == kMaxCaptionChars) storeRow(reader, table);
}

// The letters waiting for their composed form, placed.
void flushSegment(LetterReader& reader, LetterTable& table) {
    std::int32_t composed[kMaxComposed];
    const std::size_t n = composedForm(reader.segment, reader.segmentLength, composed);
    reader.segmentLength = 0;
    for (std::size_t k = 0; k < n; ++k) placeLetter(reader, table, composed[k]);
}

// One letter as decoded: it waits with those it may compose with.
void takeLetter(LetterReader& reader, LetterTable& table, std::int32_t code) {
    if (reader.segmentLength == kMaxSegment || (reader.segmentLength > 0 && startsSegment(code)))
        flushSegment(reader, table);
    reader.segment[reader.segmentLength++] = code;
}

// The byte as the desktop hands it to the font.
std::int32_t byteCode(unsigned char b) { return static_cast<signed char>(b); }

// The bytes of a letter begun that will not be whole: each a byte of its own.
void dropBytes(LetterReader& reader, LetterTable& table) {
    for (int k = 0; k < reader.byteCount; ++k) takeLetter(reader, table, byteCode(reader.bytes[k]));
    reader.byteCount = 0;
    reader.byteNeed = 0;
}

// Whether `b` may stand second in a letter led by `lead`: the ranges that
// leave out overlong forms, surrogates and codes past U+10FFFF.
bool goodSecond(unsigned char lead, unsigned char b) {
    switch (lead) {
        case 0xE0: return b >= 0xA0 && b <= 0xBF;
        case 0xED: return b >= 0x80 && b <= 0x9F;
        case 0xF0: return b >= 0x90 && b <= 0xBF;
        case 0xF4: return b >= 0x80 && b <= 0x8F;
        default: return b >= 0x80 && b <= 0xBF;
    }
}

int lengthLedBy(unsigned char b) {
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xF0 && b <= 0xF4) return 4;
    return 0;  // ASCII, a continuation byte, C0, C1 or F5..FF
}

// One byte of the text, LF the only line end.
void takeByte(LetterReader& reader, LetterTable& table, unsigned char b) {
    if (tableFull(reader)) return;
    if (reader.byteCount > 0) {
        const bool fits = reader.byteCount == 1 ? goodSecond(reader.bytes[0], b) : (b >= 0x80 && b <= 0xBF);
        if (fits) {
            reader.bytes[reader.byteCount++] = b;
            if (reader.byteCount < reader.byteNeed) return;
            const int n = reader.byteNeed;
            std::int32_t code = reader.bytes[0] & (0x7F >> n);
            for (int k = 1; k < n; ++k) code = (code << 6) | (reader.bytes[k] & 0x3F);
            reader.byteCount = 0;
            reader.byteNeed = 0;
            takeLetter(reader, table, code);
            return;
        }
        dropBytes(reader, table);  // `b` is read afresh below
    }
    if (b == kLf) {
        flushSegment(reader, table);
        storeRow(reader, table);
        return;
    }
    if (b < 0x80) {
        takeLetter(reader, table, b);
        return;
    }
    const int n = lengthLedBy(b);
    if (n == 0) {
        takeLetter(reader, table, byteCode(b));
        return;
    }
    reader.bytes[0] = b;
    reader.byteCount = 1;
    reader.byteNeed = n;
}

}  // namespace

void beginLetters(LetterReader& reader, LetterTable& table) {
    std::memset(&reader, 0, sizeof reader);
    std::memset(&table, 0, sizeof table);
}

bool feedLetters(LetterReader& reader, LetterTable& table, const unsigned char* data, std::size_t size) {
    line_ends::feed(reader.pendingCr, reader.ended, data, size,
                    [&](unsigned char b) { takeByte(reader, table, b); });
    return !reader.ended;
}

void endLetters(LetterReader& reader, LetterTable& table) {
    line_ends::end(reader.pendingCr, [&](unsigned char b) { takeByte(reader, table, b); });
    dropBytes(reader, table);
    flushSegment(reader, table);
    reader.ended = true;
    // The read that meets the end of the data yields a row, empty or not.
    storeRow(reader, table);
    table.lineCount = reader.rowCount;
}

bool readLetterFile(const char* fileName, LetterTable& table) {
    // The table is cleared once the file is open, before its first byte.
    struct Reading {
        LetterReader reader;
        LetterTable& table;
        bool begun;
        void begin() {
            if (!begun) beginLetters(reader, table);
            begun = true;
        }
    };
    Reading reading{{}, table, false};
    const auto feed = [](void* context, const unsigned char* data, std::size_t size) {
        Reading& r = *static_cast<Reading*>(context);
        r.begin();
        return feedLetters(r.reader, r.table, data, size);
    };
    if (!readCaptionBlocks(fileName, feed, &reading)) return false;
    reading.begin();
    endLetters(reading.reader, table);
    return true;
}

void lettersFromBytes(const CaptionTable& bytes, LetterTable& letters) {
    std::memset(&letters, 0, sizeof letters);
    for (int i = 0; i < bytes.lineCount; ++i)
        for (int j = 0; j < kMaxCaptionChars && bytes.lines[i][j] != 0; ++j)
            letters.lines[i][j] = byteCode(bytes.lines[i][j]);
    letters.lineCount = bytes.lineCount;
}

int rowLength(const std::int32_t* row) {
    int n = 0;
    while (n < kMaxCaptionChars && row[n] != 0) ++n;
    return n;
}

bool looksLikeUtf16(const LetterTable& table) {
    const std::int32_t* first = table.lines[0];
    const std::int32_t ff = byteCode(0xFF);
    const std::int32_t fe = byteCode(0xFE);
    return table.lineCount > 0 && ((first[0] == ff && first[1] == fe) || (first[0] == fe && first[1] == ff));
}

std::vector<std::int32_t> lettersNotIn(const LetterTable& table, bool (*covered)(std::int32_t)) {
    std::vector<std::int32_t> missing;
    for (int i = 0; i < table.lineCount; ++i)
        for (const std::int32_t* c = table.lines[i]; c < table.lines[i] + kMaxCaptionChars && *c != 0; ++c)
            if (!covered(*c) && std::find(missing.begin(), missing.end(), *c) == missing.end()) missing.push_back(*c);
    return missing;
}

std::string utf8Of(std::int32_t code) {
    std::string s;
    if (code < 0) {
        s += static_cast<char>(code);
    } else if (code < 0x80) {
        s += static_cast<char>(code);
    } else if (code < 0x800) {
        s += static_cast<char>(0xC0 | (code >> 6));
        s += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        s += static_cast<char>(0xE0 | (code >> 12));
        s += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (code >> 18));
        s += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (code & 0x3F));
    }
    return s;
}

std::string letterList(const std::vector<std::int32_t>& codes) {
    std::string s;
    for (const std::int32_t c : codes) {
        if (!s.empty()) s += ' ';
        s += utf8Of(c);
    }
    return s;
}
