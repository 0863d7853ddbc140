// The hidden outputs of runs in progress, and of runs that were killed.
#include "record/hidden_outputs.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr char kMark[] = ".tolvaren-record-";  // between the output's name and the six letters
constexpr std::size_t kLetters = 6;             // mkstemp's XXXXXX
constexpr int kAttempts = 100;                  // names made, at most, while sweeping runs take them

bool letterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether `name` in `dir` is still the file open as `fd`.
bool stillNames(int dir, const char* name, int fd) {
    struct stat named, open;
    return fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && fstat(fd, &open) == 0 && sameFile(named, open);
}

// Removes one entry of the sweep when it is stale: the user's own file or
// folder, of the pattern, still the same entry once its lock is ours.
// Nobody else can take the lock from then on, so no live run is using it.
void removeIfStale(int dir, const std::string& folder, const char* name) {
    struct stat info;
    if (fstatat(dir, name, &info, AT_SYMLINK_NOFOLLOW) != 0 || info.st_uid != geteuid()) return;
    if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) return;
    const int fd = openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC |
                                         (S_ISDIR(info.st_mode) ? O_DIRECTORY : 0));
    if (fd < 0) return;
    struct stat open;
    if (fstat(fd, &open) == 0 && sameFile(open, info) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        stillNames(dir, name, fd)) {
        std::error_code ignored;
        if (S_ISDIR(info.st_mode)) fs::remove_all(folder + "/" + name, ignored);
        else unlinkat(dir, name, 0);
    }
    close(fd);  // the lock goes only now, once the entry has gone
}

}  // namespace

std::string hiddenTemplate(const std::string& folder, const std::string& base) {
    return folder + "/." + base + kMark + std::string(kLetters, 'X');
}

std::string hiddenName(const std::string& folder, const std::string& base) {
    static const char kDrawn[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device entropy;
    std::string name = hiddenTemplate(folder, base);
    for (std::size_t k = name.size() - kLetters; k < name.size(); ++k) name[k] = kDrawn[entropy() % (sizeof kDrawn - 1)];
    return name;
}

bool isHiddenOutputName(const std::string& name) {
    const std::size_t mark = sizeof kMark - 1;
    if (name.size() < 2 + mark + kLetters || name[0] != '.') return false;
    const std::size_t at = name.size() - kLetters - mark;
    if (name.compare(at, mark, kMark) != 0) return false;
    for (std::size_t k = name.size() - kLetters; k < name.size(); ++k)
        if (!letterOrDigit(name[k])) return false;
    return true;
}

bool lockHiddenOutput(int fd) {
    // Where the file system takes no locks the output runs without one:
    // no later run can prove it stale then, and none removes it.
    return flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

int makeHiddenOutput(std::string& path, OutputKind kind) {
    const std::string pattern = path;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        int fd = -1;
        if (kind == OutputKind::file) {
            fd = mkostemp(name.data(), O_CLOEXEC);
        } else if (mkdtemp(name.data()) != nullptr) {
            fd = open(name.data(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) {
                const int error = errno;
                rmdir(name.data());
                errno = error;
            }
        }
        if (fd < 0) return -1;
        // A sweeping run may have found it in the moment before the lock:
        // it removes it (or has), and another name is made.
        if (lockHiddenOutput(fd) && stillNames(AT_FDCWD, name.data(), fd)) {
            path = name.data();
            return fd;
        }
        close(fd);
    }
    errno = EAGAIN;
    return -1;
}

void removeStaleHiddenOutputs(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir))
        if (isHiddenOutputName(entry->d_name)) names.emplace_back(entry->d_name);
    for (const std::string& name : names) removeIfStale(dirfd(dir), folder, name.c_str());
    closedir(dir);
}
