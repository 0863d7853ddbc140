// libFuzzer target for the letter loader: the caption file read as UTF-8 in
// composed form. The first byte of an input chooses how the rest, the
// caption file, is cut into blocks. The table must be well formed, the same
// however the file is cut and when read through readLetterFile, and for a
// file of ASCII alone the byte loader's rows; anything else aborts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "captions/captions.h"
#include "captions/letters.h"
#include "memory_file.h"

namespace {

[[noreturn]] void fault(const char* how, const std::string& what) {
    std::fprintf(stderr, "letters_fuzz: %s: %s\n", how, what.c_str());
    std::abort();
}

// A code the loader may store: a byte that was no letter's (-128..-1), or
// a Unicode scalar value other than NUL, LF and SUB, which end rows and data.
bool storable(std::int32_t code) {
    if (code < 0) return code >= -128;
    if (code == 0 || code == '\n' || code == 0x1A) return false;
    return code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
}

void checkWellFormed(const LetterTable& table, const char* how) {
    if (table.lineCount < 0 || table.lineCount > kMaxCaptionLines)
        fault(how, "lineCount " + std::to_string(table.lineCount));
    for (int i = 0; i < kMaxCaptionLines; ++i) {
        const std::int32_t* row = table.lines[i];
        int n = 0;
        if (i < table.lineCount)
            while (n < kMaxCaptionChars && row[n] != 0) {
                if (!storable(row[n])) fault(how, "row " + std::to_string(i) + " holds code " + std::to_string(row[n]));
                ++n;
            }
        for (int j = n; j < kCaptionLineSize; ++j)
            if (row[j] != 0) fault(how, "row " + std::to_string(i) + " is not zero after its end, at " + std::to_string(j));
    }
}

void checkSame(const LetterTable& a, const LetterTable& b, const char* how) {
    if (a.lineCount != b.lineCount)
        fault(how, "lineCount " + std::to_string(b.lineCount) + ", not " + std::to_string(a.lineCount));
    for (int i = 0; i < kMaxCaptionLines; ++i)
        if (std::memcmp(a.lines[i], b.lines[i], sizeof a.lines[i]) != 0) fault(how, "row " + std::to_string(i) + " differs");
}

// The file in blocks of 1 to 2^(plan & 7) bytes, their sizes from a fixed
// sequence per plan (so that a crash reproduces); with plan & 8 an empty
// block before each, with plan & 16 feeding on after the reader wants no more.
void readInBlocks(const std::string& file, unsigned plan, LetterTable& table) {
    LetterReader reader;
    beginLetters(reader, table);
    const std::size_t most = std::size_t{1} << (plan & 7u);
    std::uint32_t random = plan * 2654435761u + 1;
    const auto* data = reinterpret_cast<const unsigned char*>(file.data());
    bool wanted = true;
    for (std::size_t at = 0; at < file.size() && (wanted || (plan & 16u) != 0);) {
        random = random * 1664525u + 1013904223u;
        const std::size_t size = std::min(1 + (random >> 8) % most, file.size() - at);
        if ((plan & 8u) != 0) feedLetters(reader, table, data + at, 0);
        const bool more = feedLetters(reader, table, data + at, size);
        if (!wanted && more) fault("blocks", "the reader wants data again after it wanted none");
        wanted = more;
        at += size;
    }
    endLetters(reader, table);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned plan = data[0];
    const std::string file(reinterpret_cast<const char*>(data + 1), size - 1);
    static LetterTable whole, cut, read, ascii;
    static CaptionTable bytes;

    LetterReader reader;
    beginLetters(reader, whole);
    feedLetters(reader, whole, reinterpret_cast<const unsigned char*>(file.data()), file.size());
    endLetters(reader, whole);
    checkWellFormed(whole, "one block");

    readInBlocks(file, plan, cut);
    checkSame(whole, cut, "blocks");

    if (!readLetterFile(memoryFile(file), read)) fault("readLetterFile", "could not open the memory file");
    checkSame(whole, read, "readLetterFile");

    // ASCII is read as the byte loader reads it, up to the data's end.
    const std::size_t end = file.find('\x1A');
    const std::string text = file.substr(0, end);
    bool onlyAscii = true;
    for (const char c : text) onlyAscii = onlyAscii && static_cast<unsigned char>(c) < 0x80;
    if (onlyAscii) {
        CaptionReader bytesReader;
        beginCaptions(bytesReader, bytes);
        feedCaptions(bytesReader, bytes, reinterpret_cast<const unsigned char*>(file.data()), file.size());
        endCaptions(bytesReader, bytes);
        lettersFromBytes(bytes, ascii);
        checkSame(ascii, whole, "ASCII against the byte loader");
    }
    return 0;
}
