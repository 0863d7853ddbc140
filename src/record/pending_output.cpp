// The recorder's output while it is being written.
#include "record/pending_output.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

enum class State { none, pending, placed };

// Guarded by `lock`: the signal thread takes it and keeps it while the
// process ends, so no rename can slip in between its look and its removal.
std::mutex lock;
State state = State::none;
OutputKind pendingKind = OutputKind::file;
std::string pending;  // the hidden output's path
std::string placed;   // the output's name, once it is in place

// Removes the hidden output; the caller holds `lock`. A folder is removed
// again while the encoder, not stopped, may still add a picture to it.
void removePendingLocked() {
    if (state != State::pending) return;
    std::error_code ignored;
    if (pendingKind == OutputKind::file) {
        unlink(pending.c_str());
    } else {
        for (int attempt = 0; attempt < 100 && fs::exists(fs::symlink_status(pending, ignored)); ++attempt)
            fs::remove_all(pending, ignored);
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

// Flushes the hidden output to disk: the file, or the folder's file system.
bool flushPending(int& error) {
    const int fd = open(pending.c_str(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && (pendingKind == OutputKind::file ? fsync(fd) : syncfs(fd)) == 0;
    error = errno;
    if (fd >= 0) close(fd);
    return synced;
}

// Renames without replacing anything; where the file system cannot promise
// that (EINVAL), a file is linked, which fails on an existing name, and a
// folder renamed, which replaces only an empty folder.
bool placeNew(const std::string& out, int& error) {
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
// swapped with the new one and removed after.
bool placeOver(const std::string& out, int& error) {
    struct stat existing;
    if (pendingKind == OutputKind::folder && lstat(out.c_str(), &existing) == 0) {
        const bool moved = renameat2(AT_FDCWD, pending.c_str(), AT_FDCWD, out.c_str(), RENAME_EXCHANGE) == 0;
        error = errno;
        std::error_code ignored;
        if (moved) fs::remove_all(pending, ignored);  // the old sequence, now under the hidden name
        return moved;
    }
    const bool moved = rename(pending.c_str(), out.c_str()) == 0;
    error = errno;
    return moved;
}

// Fails the commit: the hidden output goes; the caller holds `lock`.
bool refuseLocked(std::string& error, const std::string& why) {
    error = why;
    removePendingLocked();
    return false;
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
    std::string name = folder + "/." + baseOf(out) + ".XXXXXX";
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    const mode_t mask = umask(0);
    umask(mask);
    std::lock_guard<std::mutex> guard(lock);
    if (kind == OutputKind::file) {
        const int fd = mkstemp(buffer.data());
        if (fd < 0) {
            error = whyNotMade(folder, errno);
            return false;
        }
        // Made for us alone (0600); the video gets the permissions a new file gets.
        fchmod(fd, 0666 & ~mask);
        close(fd);
    } else {
        if (mkdtemp(buffer.data()) == nullptr) {
            error = whyNotMade(folder, errno);
            return false;
        }
        chmod(buffer.data(), 0777 & ~mask);
    }
    pending = buffer.data();
    pendingKind = kind;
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
    if (!(overwrite ? placeOver(out, why) : placeNew(out, why))) {
        const OutputCheck appeared{Refusal::exists, 0};
        return refuseLocked(error, why == EEXIST ? refusalText(out, pendingKind, appeared, true)
                                                 : "cannot write " + out + ": " + std::strerror(why));
    }
    state = State::placed;
    placed = out;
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
