// The caption loader: the caption file format, byte by byte.
//
// A line ends at LF or CR LF; a CR on its own is text. The first SUB byte
// ends the data. A line longer than 79 characters continues on the next
// rows, and a row keeps only what comes before its first NUL. Reading stops
// once the table is full, so no file, however long or endless, can overrun
// it or keep the program reading. A named pipe is opened as any file is:
// the open waits until something opens the pipe for writing, and the
// program waits with it, before any window.
#include "captions/captions.h"

#include "captions/line_ends.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CaptionTable captionTable;  // zero-initialised static storage

namespace {

using line_ends::kLf;
constexpr std::size_t kReadBlockSize = 4096;  // bytes per read of the file

// The file is read as it is stored, by this loader's rules alone; each flag
// is given only where the system has it.
constexpr int kOpenFlags = O_RDONLY
#ifdef O_BINARY
    | O_BINARY     // Windows' text mode would turn CR LF into LF and end at Ctrl-Z itself
#endif
#ifdef O_CLOEXEC
    | O_CLOEXEC    // no child process inherits the file
#endif
#ifdef O_NOINHERIT
    | O_NOINHERIT  // the same on Windows
#endif
#ifdef O_NOCTTY
    | O_NOCTTY     // a terminal named captions.txt does not become ours
#endif
    ;

static_assert(kMaxCaptionChars == 79, "a row holds 79 characters and its zero");

bool tableFull(const CaptionReader& reader) {
    return reader.rowCount >= kMaxCaptionLines;
}

// Stores the row read so far, cut at its first NUL, and starts the next one.
void storeRow(CaptionReader& reader, CaptionTable& table) {
    if (tableFull(reader)) return;
    const void* nul = std::memchr(reader.row, 0, static_cast<std::size_t>(reader.rowLength));
    const std::size_t kept = nul ? static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - reader.row)
                                 : static_cast<std::size_t>(reader.rowLength);
    std::memcpy(table.lines[reader.rowCount], reader.row, kept);
    ++reader.rowCount;
    reader.rowLength = 0;
    if (tableFull(reader)) reader.ended = true;
}

// Takes one character of the translated data, in which LF is the only line end.
void takeChar(CaptionReader& reader, CaptionTable& table, unsigned char c) {
    if (tableFull(reader)) return;
    if (c == kLf) {
        storeRow(reader, table);
        return;
    }
    reader.row[reader.rowLength++] = c;
    // A full row ends here; whatever follows, an LF too, starts the next row.
    if (reader.rowLength == kMaxCaptionChars) storeRow(reader, table);
}

}  // namespace

void beginCaptions(CaptionReader& reader, CaptionTable& table) {
    std::memset(&reader, 0, sizeof reader);
    std::memset(&table, 0, sizeof table);
}

bool feedCaptions(CaptionReader& reader, CaptionTable& table,
                  const unsigned char* data, std::size_t size) {
    line_ends::feed(reader.pendingCr, reader.ended, data, size,
                    [&](unsigned char c) { takeChar(reader, table, c); });
    return !reader.ended;
}

void endCaptions(CaptionReader& reader, CaptionTable& table) {
    line_ends::end(reader.pendingCr, [&](unsigned char c) { takeChar(reader, table, c); });
    reader.ended = true;
    // The read that meets the end of the data yields a row, empty or not.
    storeRow(reader, table);
    table.lineCount = reader.rowCount;
}

bool readCaptionBlocks(const char* fileName, bool (*feed)(void* context, const unsigned char* data, std::size_t size),
                       void* context) {
    const int fd = open(fileName, kOpenFlags);
    if (fd < 0) return false;
    // Opening a directory for reading succeeds on Linux; only its reads fail.
    // Windows refuses the open itself.
    struct stat info;
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        close(fd);
        return false;
    }
    unsigned char block[kReadBlockSize];
    for (;;) {
        const ssize_t got = read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;  // the end of the file, or a read error: the data ends
        if (!feed(context, block, static_cast<std::size_t>(got))) break;
    }
    close(fd);  // a failure to close changes nothing that was read
    return true;
}

bool readCaptionFile(const char* fileName, CaptionTable& table) {
    // The table is cleared once the file is open, before its first byte.
    struct Reading {
        CaptionReader reader;
        CaptionTable& table;
        bool begun;
        void begin() {
            if (!begun) beginCaptions(reader, table);
            begun = true;
        }
    } reading{{}, table, false};
    const auto feed = [](void* context, const unsigned char* data, std::size_t size) {
        Reading& r = *static_cast<Reading*>(context);
        r.begin();
        return feedCaptions(r.reader, r.table, data, size);
    };
    if (!readCaptionBlocks(fileName, feed, &reading)) return false;
    reading.begin();
    endCaptions(reading.reader, table);
    return true;
}

bool looksLikeUtf16(const CaptionTable& table) {
    const unsigned char* first = table.lines[0];
    return table.lineCount > 0 && ((first[0] == 0xFF && first[1] == 0xFE) || (first[0] == 0xFE && first[1] == 0xFF));
}

void warnIfUtf16(const char* program, const char* fileName, const CaptionTable& table) {
    if (looksLikeUtf16(table)) writeUtf16Warning(program, fileName);
}

void writeUtf16Warning(const char* program, const char* fileName) {
    std::fprintf(stderr, "%s: %s looks like UTF-16 text (\"Unicode\" in Notepad), of which only "
                             "the first letter shows: save it as ANSI or UTF-8\n", program, fileName);
}

void writeOpenFailure(const char* fileName) {
    // The message has no line end after the name. It is a text stream, so on
    // Windows the leading line end arrives as CR LF.
    std::fputs("\nError opening file :", stdout);
    std::fputs(fileName, stdout);
}

void loadCaptions(const char* fileName) {
    if (readCaptionFile(fileName, captionTable)) {
        warnIfUtf16("tolvaren-scroller", fileName, captionTable);
        return;
    }
    writeOpenFailure(fileName);
    std::exit(1);  // exit's processing flushes standard output
}
