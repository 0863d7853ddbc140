// folderState: the entries of a folder with their kinds, sizes and times.
#include "folder_state.h"

#include <algorithm>

#include <sys/stat.h>

namespace support {

namespace fs = std::filesystem;

namespace {

// Takes a snapshot of a folder as a map from names to kinds, sizes and times, so that two
// snapshots can be compared. folderState lists the folder and its direct subfolders and hands each
// path to entryState, which asks lstat about the entry itself. entryNames gives the top level's
// names alone.
EntryState entryState(const fs::path& p) {
    struct stat st {};
    // An entry removed since it was listed is recorded with size and time 0.
    if (lstat(p.c_str(), &st) != 0) return {"gone"};
    EntryState e;
    if (S_ISLNK(st.st_mode)) e.kind = "link -> " + fs::read_symlink(p).string();
    else if (S_ISDIR(st.st_mode)) e.kind = "dir";
    else if (S_ISREG(st.st_mode)) e.kind = "file";
    else e.kind = "other";
    e.size = static_cast<std::uintmax_t>(st.st_size);
    e.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    return e;
}

}  // namespace

FolderState folderState(const fs::path& dir) {
    FolderState state;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename();
        state[name] = entryState(e.path());
        // symlink_status does not follow links, so a link to a folder is not entered.
        if (fs::is_directory(e.symlink_status()))
            for (const auto& inner : fs::directory_iterator(e.path()))
                state[name + "/" + inner.path().filename().string()] = entryState(inner.path());
    }
    return state;
}

std::vector<std::string> entryNames(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace support
