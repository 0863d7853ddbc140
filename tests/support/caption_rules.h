// The caption format stated on the data as a whole, apart from the loader's
// byte-by-byte reading, and what every filled table must hold. The property
// test and the fuzzer check the loader against both; neither needs gtest.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "captions/captions.h"

namespace caption_rules {

using Rows = std::vector<std::string>;

// The rows a file's bytes give: the data ends before the first SUB; CR LF
// reads as LF; every LF cuts a segment, and the text after the last LF is one
// too; a segment of L bytes gives L/79 full rows and one row of the rest;
// each row keeps what comes before its first NUL; the table keeps the first
// `limit` rows.
inline Rows expectedRows(const std::string& file, std::size_t limit = kMaxCaptionLines) {
    const std::string data = file.substr(0, file.find('\x1a'));
    std::string translated;
    for (std::size_t k = 0; k < data.size(); ++k) {
        const bool crLf = data[k] == '\r' && k + 1 < data.size() && data[k + 1] == '\n';
        if (crLf) ++k;
        translated += data[k];
    }
    Rows rows;
    std::size_t from = 0;
    for (;;) {
        const std::size_t lf = translated.find('\n', from);
        const std::string segment = translated.substr(from, lf == std::string::npos ? std::string::npos : lf - from);
        for (std::size_t k = 0; k <= segment.size() / kMaxCaptionChars; ++k) {
            const std::string row = segment.substr(k * kMaxCaptionChars, kMaxCaptionChars);
            rows.push_back(row.substr(0, row.find('\0')));
        }
        if (lf == std::string::npos) break;
        from = lf + 1;
    }
    if (rows.size() > limit) rows.resize(limit);
    return rows;
}

// Rows 0 to lineCount - 1 as strings; lineCount is clamped so a broken count
// cannot make this read outside the table.
inline Rows tableRows(const CaptionTable& table) {
    Rows rows;
    const int count = std::clamp(table.lineCount, 0, kMaxCaptionLines);
    for (int i = 0; i < count; ++i) {
        const char* row = reinterpret_cast<const char*>(table.lines[i]);
        rows.emplace_back(row, strnlen(row, kCaptionLineSize));
    }
    return rows;
}

// Empty when the table is well formed, else what is wrong with it: lineCount
// in [0, 200]; each row terminated within 79 bytes, without LF or SUB; every
// byte after a row's terminator, and every byte of the rows from lineCount
// on, zero.
inline std::string tableFault(const CaptionTable& table) {
    if (table.lineCount < 0 || table.lineCount > kMaxCaptionLines)
        return "lineCount " + std::to_string(table.lineCount);
    for (int i = 0; i < kMaxCaptionLines; ++i) {
        const unsigned char* row = table.lines[i];
        const unsigned char* end = row + kCaptionLineSize;
        const unsigned char* text = i < table.lineCount ? std::find(row, end, 0) : row;
        const char* fault = text - row > kMaxCaptionChars           ? "no terminator within 79 bytes"
                            : std::find(row, text, 0x0A) != text   ? "holds LF"
                            : std::find(row, text, 0x1A) != text   ? "holds SUB"
                            : std::any_of(text, end, [](unsigned char b) { return b != 0; }) ? "non-zero byte after its text"
                                                                                              : nullptr;
        if (fault) return "row " + std::to_string(i) + ": " + fault;
    }
    return {};
}

// Bytes as C-style escapes, the first 400 of them: for failure messages.
inline std::string printable(const std::string& bytes) {
    std::ostringstream out;
    for (unsigned char c : bytes.substr(0, 400)) {
        if (c >= 0x20 && c < 0x7f && c != '\\')
            out << c;
        else
            out << "\\x" << std::hex << (c < 16 ? "0" : "") << int{c} << std::dec;
    }
    if (bytes.size() > 400) out << "... (" << bytes.size() << " bytes)";
    return out.str();
}

// Empty when the table holds exactly the expected rows and is well formed.
inline std::string mismatch(const CaptionTable& table, const Rows& expected) {
    const std::string fault = tableFault(table);
    if (!fault.empty()) return fault;
    const Rows got = tableRows(table);
    if (got.size() != expected.size())
        return "lineCount " + std::to_string(got.size()) + ", expected " + std::to_string(expected.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        if (got[i] != expected[i])
            return "row " + std::to_string(i) + " is \"" + printable(got[i]) + "\", expected \"" + printable(expected[i]) + "\"";
    return {};
}

}  // namespace caption_rules
