// The recorder's output while it is being written, and its interruptions.
#include "record/pending_output.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

enum class State { none, pending, placed };

// Guarded by `lock`: the watcher takes it and keeps it while the process
// ends, so no rename can slip in between its look and its removal.
std::mutex lock;
State state = State::none;
OutputKind pendingKind = OutputKind::file;
std::string pending;  // the hidden output's path
std::string placed;   // the output's name, once it is in place
bool noteAfterLine = false;  // stderr is a terminal: end the progress bar's line first

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t interruptions() {
    sigset_t set;
    sigemptyset(&set);
    for (const int sig : kSignals) sigaddset(&set, sig);
    return set;
}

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

// Quiets every other thread's stderr for the rest of the process (an
// encoder that finds its folder gone would complain) and returns where the
// note goes.
int keepStderrForTheNote() {
    const int kept = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (kept >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    return kept >= 0 ? kept : STDERR_FILENO;
}

void say(int fd, const std::string& note) {
    const std::string text = (noteAfterLine ? "\n" : "") + std::string("tolvaren-record: ") + note + "\n";
    const ssize_t ignored = write(fd, text.data(), text.size());
    (void)ignored;
}

// The one place the signals are taken. Ends the process by the same
// signal, so the caller (a shell, a script's loop) sees that it was
// interrupted.
void watch() {
    const sigset_t set = interruptions();
    int sig = 0;
    while (sigwait(&set, &sig) != 0) {
    }
    lock.lock();  // kept: the process ends here
    const int stderrKept = keepStderrForTheNote();
    if (state == State::placed) {
        say(stderrKept, "interrupted; " + placed + " was complete and is kept");
    } else {
        removePendingLocked();
        say(stderrKept, "interrupted; nothing written");
    }
    std::signal(sig, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    raise(sig);
    _exit(128 + sig);  // not reached: the signal's default action ends the process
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

// What an existing entry is, for the user.
const char* kindOf(mode_t mode) {
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "a regular file";
}

// Whether `folder` holds nothing but files that `replaceable` accepts.
bool onlyReplaceable(const std::string& folder, const Replaceable& replaceable) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return false;
    bool only = true;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat info;
        if (fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode) ||
            !replaceable(name)) {
            only = false;
            break;
        }
    }
    closedir(dir);
    return only;
}

// Flushes the hidden output to disk: the file, or the folder's file system.
bool flushPending(int& error) {
    const int fd = open(pending.c_str(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && (pendingKind == OutputKind::file ? fsync(fd) : syncfs(fd)) == 0;
    error = errno;
    if (fd >= 0) close(fd);
    return synced;
}

// Puts the hidden output in place of `out`; the caller holds `lock` and has
// checked what `out` is. A folder replaced is swapped with the new one and
// removed after.
bool moveLocked(const std::string& out, bool replace, int& error) {
    bool moved = false;
    if (pendingKind == OutputKind::folder) {
        struct stat existing;
        if (replace && lstat(out.c_str(), &existing) == 0) {
            moved = renameat2(AT_FDCWD, pending.c_str(), AT_FDCWD, out.c_str(), RENAME_EXCHANGE) == 0;
            error = errno;
            if (moved) {
                std::error_code ignored;
                fs::remove_all(pending, ignored);  // the old sequence, now under the hidden name
            }
        } else {
            moved = rename(pending.c_str(), out.c_str()) == 0;  // fails on a folder that is not empty
            error = errno == ENOTEMPTY ? EEXIST : errno;
        }
    } else if (replace) {
        moved = rename(pending.c_str(), out.c_str()) == 0;
        error = errno;
    } else {
        // A link fails when `out` exists, so a file made since the start is kept.
        moved = link(pending.c_str(), out.c_str()) == 0;
        error = errno;
        // A file system without links: a rename, after a last look.
        struct stat existing;
        if (!moved && error != EEXIST && lstat(out.c_str(), &existing) != 0) {
            moved = rename(pending.c_str(), out.c_str()) == 0;
            error = errno;
        } else if (moved) {
            unlink(pending.c_str());
        }
    }
    return moved;
}

}  // namespace

void watchInterruptions(bool stderrIsTerminal) {
    noteAfterLine = stderrIsTerminal;
    const sigset_t set = interruptions();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread(watch).detach();
}

bool outputMayBeWritten(const std::string& out, OutputKind kind, bool overwrite, const Replaceable& replaceable,
                        std::string& error) {
    struct stat info;
    if (lstat(out.c_str(), &info) != 0) return true;
    const bool sameKind = kind == OutputKind::file ? S_ISREG(info.st_mode) : S_ISDIR(info.st_mode);
    if (!sameKind) {
        error = "cannot write " + out + ": it is " + kindOf(info.st_mode) + ", and only " +
                (kind == OutputKind::file ? "a regular file" : "a folder of the same sequence") + " is replaced";
        return false;
    }
    if (!overwrite) {
        error = out + " exists; give -y to replace it";
        return false;
    }
    if (kind == OutputKind::folder && !onlyReplaceable(out, replaceable)) {
        error = "cannot replace the folder " + out + ": it holds more than pictures of the same sequence";
        return false;
    }
    return true;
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
        if (fd >= 0) {
            // Made for us alone (0600); the video gets the permissions a new file gets.
            fchmod(fd, 0666 & ~mask);
            close(fd);
        }
        if (fd < 0) {
            error = "cannot write to the folder '" + folder + "': " + std::strerror(errno);
            return false;
        }
    } else {
        if (mkdtemp(buffer.data()) == nullptr) {
            error = "cannot write to the folder '" + folder + "': " + std::strerror(errno);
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
    if (!outputMayBeWritten(out, pendingKind, overwrite, replaceable, error)) {
        if (error.find("exists") != std::string::npos)
            error = "cannot write " + out + ": it exists now (give -y to replace it)";
        removePendingLocked();
        return false;
    }
    const bool moved = moveLocked(out, overwrite, why);
    if (!moved) {
        error = "cannot write " + out + ": " +
                (why == EEXIST ? std::string("it exists now (give -y to replace it)") : std::strerror(why));
        removePendingLocked();
        return false;
    }
    state = State::placed;
    placed = out;
    return true;
}

void discardPendingOutput() {
    std::lock_guard<std::mutex> guard(lock);
    removePendingLocked();
}
