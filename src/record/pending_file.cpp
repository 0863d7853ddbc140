// The recorder's output while it is being written.
#include "record/pending_file.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string pending;                    // the hidden file's path
char pendingForSignal[4096];            // the same, for the signal handler
volatile std::sig_atomic_t live = 0;    // 1 while the hidden file exists and is ours
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Removes the hidden file, then ends the process by the same signal, so the
// caller (a shell, a script's loop) sees that it was interrupted.
extern "C" void onSignal(int sig) {
    if (live) {
        unlink(pendingForSignal);
        live = 0;
    }
    static const char kNote[] = "\ntolvaren-record: interrupted; nothing written\n";
    const ssize_t ignored = write(STDERR_FILENO, kNote, sizeof kNote - 1);
    (void)ignored;
    signal(sig, SIG_DFL);
    raise(sig);
}

extern "C" void atExit() { discardPendingFile(); }

void blockSignals(int how) {
    sigset_t set;
    sigemptyset(&set);
    for (const int sig : kSignals) sigaddset(&set, sig);
    pthread_sigmask(how, &set, nullptr);
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool createPendingFile(const std::string& out, std::string& error) {
    const std::string folder = folderOf(out);
    std::string name = folder + "/." + baseOf(out) + ".XXXXXX";
    if (name.size() >= sizeof pendingForSignal) {
        error = "the output's name is too long";
        return false;
    }
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    blockSignals(SIG_BLOCK);  // no signal between creating the file and knowing its name
    const int fd = mkstemp(buffer.data());
    if (fd < 0) {
        error = "cannot write to the folder '" + folder + "': " + std::strerror(errno);
        blockSignals(SIG_UNBLOCK);
        return false;
    }
    // Made for us alone (0600); the video gets the permissions a new file gets.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    close(fd);
    pending = buffer.data();
    std::memcpy(pendingForSignal, pending.c_str(), pending.size() + 1);
    live = 1;
    static bool handlersSet = false;
    if (!handlersSet) {
        handlersSet = true;
        std::atexit(atExit);
        struct sigaction action = {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        for (const int sig : kSignals) sigaction(sig, &action, nullptr);
    }
    blockSignals(SIG_UNBLOCK);
    return true;
}

const std::string& pendingPath() { return pending; }

bool commitPendingFile(const std::string& out, bool overwrite, std::string& error) {
    const int fd = open(pending.c_str(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && fsync(fd) == 0;
    const int syncError = errno;
    if (fd >= 0) close(fd);
    if (!synced) {
        error = "cannot write " + out + ": " + std::strerror(syncError);
        discardPendingFile();
        return false;
    }
    // A signal now would leave either the hidden file or the complete video.
    blockSignals(SIG_BLOCK);
    bool moved;
    if (overwrite) {
        moved = rename(pending.c_str(), out.c_str()) == 0;
    } else {
        // A link fails when `out` exists, so a file made since the start is kept.
        moved = link(pending.c_str(), out.c_str()) == 0;
        // A file system without links: a rename, after a last look.
        struct stat existing;
        if (!moved && errno != EEXIST && stat(out.c_str(), &existing) != 0)
            moved = rename(pending.c_str(), out.c_str()) == 0;
        else if (moved)
            unlink(pending.c_str());
    }
    const int moveError = errno;
    if (moved) live = 0;
    blockSignals(SIG_UNBLOCK);
    if (!moved) {
        error = "cannot write " + out + ": " +
                (moveError == EEXIST ? std::string("it exists now (give -y to replace it)") : std::strerror(moveError));
        discardPendingFile();
    }
    return moved;
}

void discardPendingFile() {
    if (!live) return;
    blockSignals(SIG_BLOCK);
    unlink(pending.c_str());
    live = 0;
    blockSignals(SIG_UNBLOCK);
}
