// Test support: faults made to order in a child process, loaded with
// LD_PRELOAD, for the tests of how a program handles them. Each is off
// unless its variable is set:
//   TOLVAREN_FAIL_NEW_FROM=BYTES       operator new of at least BYTES, called from the
//                                      program itself, throws std::bad_alloc
//   TOLVAREN_FAIL_THREADS_AFTER=N      once N std::threads (std::async's among them) have
//                                      started, starting another fails with EAGAIN
//   TOLVAREN_RACE_MAKE=KIND:PATH       another process's work, done just before the program
//                                      flushes a file to disk (fsync, syncfs) or, with
//   TOLVAREN_RACE_AT=place             just before it puts a file at PATH (rename, renameat2,
//                                      link, linkat): KIND is file, folder (empty) or fifo; made once
//   TOLVAREN_NO_RENAME_NOREPLACE=1     renameat2 with RENAME_NOREPLACE fails with EINVAL, as
//                                      on a file system without it
//   TOLVAREN_NO_O_TMPFILE=1            open with O_TMPFILE fails with EOPNOTSUPP, as on a file
//                                      system without it
//   TOLVAREN_FAIL_FOLDER_FSYNC=1       fsync of a folder fails with EIO
//   TOLVAREN_TRACE_OUTPUT=1            each flush ("fault shim: fsync file", "... fsync folder",
//                                      "... syncfs") and each placing ("fault shim: place PATH")
//                                      said on stderr
// The libraries are left alone (the GL driver's compiler allocates with new
// too), and so are the threads they start themselves (the driver's, the
// codecs'): only those whose start routine is libstdc++'s count.
#include <atomic>
#include <cstdarg>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

long setting(const char* name) {
    const char* text = std::getenv(name);
    return text == nullptr || *text == '\0' ? -1 : std::strtol(text, nullptr, 10);
}

std::atomic<long> threadsStarted{0};

bool startedByLibstdcxx(void* (*routine)(void*)) {
    Dl_info info;
    return dladdr(reinterpret_cast<void*>(routine), &info) != 0 && info.dli_fname != nullptr &&
           std::strstr(info.dli_fname, "libstdc++") != nullptr;
}

// Whether `address` lies in the program's own executable, where its entry point is.
bool inProgram(void* address) {
    Dl_info at, entry;
    return dladdr(address, &at) != 0 && dladdr(reinterpret_cast<void*>(getauxval(AT_ENTRY)), &entry) != 0 &&
           at.dli_fbase == entry.dli_fbase;
}

// TOLVAREN_RACE_MAKE's entry, made at the first call of the kind asked for
// (for a placing call, one whose destination is PATH).
void raceAt(bool placing, const char* destination) {
    static std::atomic<bool> made{false};
    const char* make = std::getenv("TOLVAREN_RACE_MAKE");
    const char* at = std::getenv("TOLVAREN_RACE_AT");
    const bool wantPlacing = at != nullptr && std::strcmp(at, "place") == 0;
    if (make == nullptr || placing != wantPlacing || made) return;
    const std::string setting = make;
    const std::size_t colon = setting.find(':');
    const std::string kind = setting.substr(0, colon);
    const std::string path = colon == std::string::npos ? "" : setting.substr(colon + 1);
    if (placing && path != destination) return;
    if (made.exchange(true)) return;
    if (kind == "file") close(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644));
    if (kind == "folder") mkdir(path.c_str(), 0755);
    if (kind == "fifo") mkfifo(path.c_str(), 0644);
}

template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

bool on(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && std::strcmp(value, "1") == 0;
}

void trace(const std::string& what) {
    if (!on("TOLVAREN_TRACE_OUTPUT")) return;
    const std::string line = "fault shim: " + what + "\n";
    if (write(STDERR_FILENO, line.data(), line.size()) < 0) {
    }
}

// A placing call: the race made first, if asked for there, and the call said.
void placing(const char* destination) {
    raceAt(true, destination);
    trace(std::string("place ") + destination);
}

// open and openat: O_TMPFILE refused when asked, anything else as it is.
template <typename Open>
int opened(Open real, int flags, std::va_list more) {
    const mode_t mode = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(more, mode_t) : 0;
    if ((flags & O_TMPFILE) == O_TMPFILE && on("TOLVAREN_NO_O_TMPFILE")) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return real(mode);
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
    static const auto real = next<int (*)(const char*, int, ...)>("open");
    std::va_list more;
    va_start(more, flags);
    const int fd = opened([&](mode_t mode) { return real(path, flags, mode); }, flags, more);
    va_end(more);
    return fd;
}

extern "C" int openat(int dir, const char* path, int flags, ...) {
    static const auto real = next<int (*)(int, const char*, int, ...)>("openat");
    std::va_list more;
    va_start(more, flags);
    const int fd = opened([&](mode_t mode) { return real(dir, path, flags, mode); }, flags, more);
    va_end(more);
    return fd;
}

extern "C" int fsync(int fd) {
    raceAt(false, nullptr);
    struct stat info;
    const bool folder = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
    trace(folder ? "fsync folder" : "fsync file");
    if (folder && on("TOLVAREN_FAIL_FOLDER_FSYNC")) {
        errno = EIO;
        return -1;
    }
    static const auto real = next<int (*)(int)>("fsync");
    return real(fd);
}

extern "C" int syncfs(int fd) {
    raceAt(false, nullptr);
    trace("syncfs");
    static const auto real = next<int (*)(int)>("syncfs");
    return real(fd);
}

extern "C" int rename(const char* from, const char* to) {
    placing(to);
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    return real(from, to);
}

extern "C" int link(const char* from, const char* to) {
    placing(to);
    static const auto real = next<int (*)(const char*, const char*)>("link");
    return real(from, to);
}

extern "C" int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
    placing(to);
    static const auto real = next<int (*)(int, const char*, int, const char*, int)>("linkat");
    return real(fromDir, from, toDir, to, flags);
}

extern "C" int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) {
    placing(to);
    const char* without = std::getenv("TOLVAREN_NO_RENAME_NOREPLACE");
    if (without != nullptr && *without == '1' && (flags & RENAME_NOREPLACE) != 0) {
        errno = EINVAL;
        return -1;
    }
    static const auto real = next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    return real(fromDir, from, toDir, to, flags);
}

// Else the operator new that comes next (libstdc++'s, or a sanitizer's),
// so that whichever delete frees the block is its own.
void* operator new(std::size_t size) {
    static const long failFrom = setting("TOLVAREN_FAIL_NEW_FROM");
    if (failFrom >= 0 && size >= static_cast<std::size_t>(failFrom) && inProgram(__builtin_return_address(0)))
        throw std::bad_alloc();
    static const auto real = next<void* (*)(std::size_t)>("_Znwm");  // operator new(std::size_t)
    return real(size);
}

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*routine)(void*), void* arg) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const Create create = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    static const long failAfter = setting("TOLVAREN_FAIL_THREADS_AFTER");
    if (failAfter >= 0 && startedByLibstdcxx(routine) && threadsStarted.fetch_add(1) >= failAfter) return EAGAIN;
    return create(thread, attr, routine, arg);
}
