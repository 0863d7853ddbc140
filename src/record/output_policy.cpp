// What the recorder may write over.
#include "record/output_policy.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// What an existing entry is, for the user.
const char* kindOf(mode_t mode) {
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    // Also the answer for a mode that none of the tests above match.
    return "a regular file";
}

// Whether `folder` holds nothing but files that `replaceable` accepts.
bool onlyReplaceable(const std::string& folder, const Replaceable& replaceable) {
    DIR* dir = opendir(folder.c_str());
    // A folder that cannot be opened cannot be vouched for, so it counts as holding foreign files.
    if (dir == nullptr) return false;
    bool only = true;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat info;
        // The entry itself is examined, so a link to a picture is not a regular file and rules the
        // folder out, as does a subfolder. The name is tested last, so `replaceable` sees regular
        // files only.
        if (fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode) ||
            !replaceable(name)) {
            only = false;
            break;
        }
    }
    closedir(dir);
    return only;
}

}  // namespace

OutputCheck checkOutput(const std::string& out, OutputKind kind, bool overwrite, const Replaceable& replaceable) {
    struct stat info;
    // The default result is Refusal::none with a mode of 0. lstat does not follow links, so a
    // dangling link still counts as something there.
    if (lstat(out.c_str(), &info) != 0) return {};
    const bool sameKind = kind == OutputKind::file ? S_ISREG(info.st_mode) : S_ISDIR(info.st_mode);
    // Tested before `overwrite`, so the user is not told to give -y for something that -y would
    // not replace.
    if (!sameKind) return {Refusal::otherKind, info.st_mode};
    if (!overwrite) return {Refusal::exists, info.st_mode};
    // The contents matter only once replacing is allowed. An empty folder passes, since no entry
    // speaks against it.
    if (kind == OutputKind::folder && !onlyReplaceable(out, replaceable)) return {Refusal::foreignFiles, info.st_mode};
    return {Refusal::none, info.st_mode};
}

std::string refusalText(const std::string& out, OutputKind kind, const OutputCheck& check, bool now) {
    // `found` is read only for otherKind, so commitPendingOutput can pass a mode of 0 with
    // Refusal::exists.
    switch (check.refusal) {
    case Refusal::none:
        return "";
    case Refusal::exists:
        return now ? "cannot write " + out + ": it exists now (give -y to replace it)"
                   : out + " exists; give -y to replace it";
    case Refusal::otherKind:
        return "cannot write " + out + ": it is " + (now ? "now " : "") + kindOf(check.found) + ", and only " +
               (kind == OutputKind::file ? "a regular file" : "a folder of the same sequence") + " is replaced";
    case Refusal::foreignFiles:
        return "cannot replace the folder " + out + ": it " + (now ? "now " : "") +
               "holds more than pictures of the same sequence";
    }
    return "";
}
