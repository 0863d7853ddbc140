// The recorder's output while it is being written.
#include "record/pending_output.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "record/hidden_outputs.h"

namespace {

namespace fs = std::filesystem;

enum class State { none, pending, placed };

// Guarded by `lock`: the signal thread takes it and keeps it while the
// process ends, so no placing can slip in between its look and its removal.
std::mutex lock;
State state = State::none;
OutputKind pendingKind = OutputKind::file;
int pendingFd = -1;    // the hidden output, open (and locked) for the whole run
bool unnamed = false;  // a file made with O_TMPFILE: no name until it is put in place
std::string pending;   // what the encoder writes: the hidden file or folder, or /proc/self/fd/N
std::string placed;    // the output's name, once it is in place
mode_t umaskAtStart = 0;  // what new files and folders are given less of

std::string procPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Removes the hidden output; the caller holds `lock`. A folder is removed
// again while the encoder, not stopped, may still add a picture to it. A
// file without a name goes with the process.
void removePendingLocked() {
    if (state != State::pending) return;
    std::error_code ignored;
    if (pendingKind == OutputKind::folder) {
        for (int attempt = 0; attempt < 100 && fs::exists(fs::symlink_status(pending, ignored)); ++attempt)
            fs::remove_all(pending, ignored);
    } else if (!unnamed) {
        unlink(pending.c_str());
    }
    state = State::none;
}

extern "C" void atExit() { discardPendingOutput(); }

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Why nothing can be made in `folder`, by the errno of the attempt.
std::string whyNotMade(const std::string& folder, int error) {
    struct stat info;
    const bool isFolder = stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    const std::string start = "cannot write to the folder '" + folder + "': ";
    if (error == ENOENT && !isFolder) return start + "it does not exist; make it first (mkdir -p '" + folder + "')";
    if (error == ENOENT) return start + "its file system takes no new files";
    if (error == ENOTDIR) return start + "it is not a folder";
    return start + std::strerror(error);
}

// A file with no name in `folder`, which the encoder reaches and the
// commit links through /proc/self/fd; -1 where the file system or the
// kernel makes none (errno EOPNOTSUPP or EISDIR), or /proc is not there
// (errno EOPNOTSUPP), and -1 with errno for any other failure.
int openUnnamed(const std::string& folder) {
    const int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    struct stat made, reached;
    if (fstat(fd, &made) == 0 && stat(procPath(fd).c_str(), &reached) == 0 && made.st_dev == reached.st_dev &&
        made.st_ino == reached.st_ino && lockHiddenOutput(fd))
        return fd;
    close(fd);
    errno = EOPNOTSUPP;
    return -1;
}

// Flushes a folder to disk by its name (the output's folder may be reached
// through a link).
bool syncFolder(const std::string& path, int& error) {
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = fd >= 0 && fsync(fd) == 0;
    error = errno;
    if (fd >= 0) close(fd);
    return synced;
}

// Flushes the hidden output to disk: the file, or for a folder of pictures
// its whole file system, the pictures and the folder with them, in one
// call (the sample's 4,292 pictures at 320x180 on an ext4 disk: 0.07 s,
// against 1.3 s for an fsync of each).
bool flushPending(int& error) {
    const bool synced = (pendingKind == OutputKind::file ? fsync(pendingFd) : syncfs(pendingFd)) == 0;
    error = errno;
    return synced;
}

// The hidden output gets the permissions of a new file or folder only now:
// until then it is the recorder's alone, whatever the umask.
void giveNewMode() {
    fchmod(pendingFd, (pendingKind == OutputKind::folder ? 0777 : 0666) & ~umaskAtStart);
}

// Links the unnamed file as `out`, which fails on an existing name.
bool linkUnnamed(const std::string& out, int& error) {
    const bool linked = linkat(AT_FDCWD, procPath(pendingFd).c_str(), AT_FDCWD, out.c_str(), AT_SYMLINK_FOLLOW) == 0;
    error = errno;
    return linked;
}

// Links the unnamed file under a hidden name of its own beside `out`,
// which its lock keeps from sweeping runs; returns that name, or "".
std::string linkUnnamedHidden(const std::string& out, int& error) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = hiddenName(folderOf(out), baseOf(out));
        if (linkUnnamed(name, error)) return name;
        if (error != EEXIST) return "";
    }
    return "";
}

// Renames without replacing anything; where the file system cannot promise
// that (EINVAL), a file is linked, which fails on an existing name, and a
// folder renamed, which replaces only an empty folder. A file with no name
// is linked.
bool placeNew(const std::string& out, int& error) {
    if (unnamed) return linkUnnamed(out, error);
    if (renameat2(AT_FDCWD, pending.c_str(), AT_FDCWD, out.c_str(), RENAME_NOREPLACE) == 0) return true;
    error = errno;
    if (error != EINVAL) return false;
    if (pendingKind == OutputKind::folder) {
        const bool moved = rename(pending.c_str(), out.c_str()) == 0;
        error = errno == ENOTEMPTY ? EEXIST : errno;
        return moved;
    }
    if (link(pending.c_str(), out.c_str()) != 0) {
        error = errno;
        return false;
    }
    unlink(pending.c_str());
    return true;
}

// Puts the hidden output in place of `out`, which may be replaced; the
// caller holds `lock` and has checked what `out` is. A folder replaced is
// swapped with the new one and removed after; a file with no name is
// given a hidden one first, which is renamed over `out`.
bool placeOver(const std::string& out, int& error) {
    struct stat existing;
    if (pendingKind == OutputKind::folder && lstat(out.c_str(), &existing) == 0) {
        const bool moved = renameat2(AT_FDCWD, pending.c_str(), AT_FDCWD, out.c_str(), RENAME_EXCHANGE) == 0;
        error = errno;
        std::error_code ignored;
        if (moved) fs::remove_all(pending, ignored);  // the old sequence, now under the hidden name
        return moved;
    }
    const std::string from = unnamed ? linkUnnamedHidden(out, error) : pending;
    if (from.empty()) return false;
    const bool moved = rename(from.c_str(), out.c_str()) == 0;
    error = errno;
    if (!moved && unnamed) unlink(from.c_str());
    return moved;
}

// Fails the commit: the hidden output goes; the caller holds `lock`.
bool refuseLocked(std::string& error, const std::string& why) {
    error = why;
    removePendingLocked();
    return false;
}

// Takes back the output put in place as `out`, whose folder could not be
// flushed: the caller holds `lock`.
void unplaceLocked(const std::string& out) {
    std::error_code ignored;
    if (pendingKind == OutputKind::folder) fs::remove_all(out, ignored);
    else unlink(out.c_str());
    state = State::none;
}

}  // namespace

bool outputMayBeWritten(const std::string& out, OutputKind kind, bool overwrite, const Replaceable& replaceable,
                        std::string& error) {
    const OutputCheck check = checkOutput(out, kind, overwrite, replaceable);
    error = refusalText(out, kind, check, false);
    return check.refusal == Refusal::none;
}

bool createPendingOutput(const std::string& out, OutputKind kind, std::string& error) {
    const std::string folder = folderOf(out);
    removeStaleHiddenOutputs(folder);
    std::lock_guard<std::mutex> guard(lock);
    umaskAtStart = umask(0);
    umask(umaskAtStart);
    pendingKind = kind;
    unnamed = false;
    std::string path = hiddenTemplate(folder, baseOf(out));
    int fd = kind == OutputKind::file ? openUnnamed(folder) : -1;
    if (fd >= 0) {
        unnamed = true;
        path = procPath(fd);
    } else if (kind == OutputKind::folder || errno == EOPNOTSUPP || errno == EISDIR) {
        fd = makeHiddenOutput(path, kind);
    }
    if (fd < 0) {
        error = whyNotMade(folder, errno);
        return false;
    }
    pendingFd = fd;
    pending = path;
    state = State::pending;
    static bool exitHandlerSet = false;
    if (!exitHandlerSet) {
        exitHandlerSet = true;
        std::atexit(atExit);
    }
    return true;
}

const std::string& pendingPath() { return pending; }

bool commitPendingOutput(const std::string& out, bool overwrite, const Replaceable& replaceable,
                         std::string& error) {
    int why = 0;
    if (!flushPending(why)) {
        error = "cannot write " + out + ": " + std::strerror(why);
        discardPendingOutput();
        return false;
    }
    std::lock_guard<std::mutex> guard(lock);
    // What `out` is now, not at the start: it is never a pipe, device or
    // link that a rename would replace.
    const OutputCheck check = checkOutput(out, pendingKind, overwrite, replaceable);
    if (check.refusal != Refusal::none) return refuseLocked(error, refusalText(out, pendingKind, check, true));
    giveNewMode();
    if (!(overwrite ? placeOver(out, why) : placeNew(out, why))) {
        const OutputCheck appeared{Refusal::exists, 0};
        return refuseLocked(error, why == EEXIST ? refusalText(out, pendingKind, appeared, true)
                                                 : "cannot write " + out + ": " + std::strerror(why));
    }
    state = State::placed;
    placed = out;
    // The name too, before the run says it is written.
    if (!syncFolder(folderOf(out), why)) {
        unplaceLocked(out);
        error = "cannot write " + out + ": " + std::strerror(why);
        return false;
    }
    return true;
}

void discardPendingOutput() {
    std::lock_guard<std::mutex> guard(lock);
    removePendingLocked();
}

std::string settlePendingOutput() {
    lock.lock();  // kept: the process ends after this
    if (state == State::placed) return "interrupted; " + placed + " was complete and is kept";
    removePendingLocked();
    return "interrupted; nothing written";
}
