/*
 * Takes snapshots of a folder for comparing before and after a run, and prepares the caption text
 * and the launch that such a run needs. A snapshot maps each entry's name to its kind, size and
 * time, so two are equal only when all of these agree. The functions share no state and have no
 * order of calls.
 */
#include "robust_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace robust {

namespace fs = std::filesystem;

namespace {

EntryState entryState(const fs::path& p) {
    struct stat st {};
    // lstat describes a link itself, so its target is never opened. An entry that vanished after
    // being listed becomes "gone", with size and time 0.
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
        // symlink_status keeps a link to a folder from being entered.
        if (fs::is_directory(e.symlink_status()))
            for (const auto& inner : fs::directory_iterator(e.path()))
                state[name + "/" + inner.path().filename().string()] = entryState(inner.path());
    }
    return state;
}

std::string fullTable(int rows) {
    std::string text;
    for (int i = 0; i < rows; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%03d", i);
        std::string row = std::string("Row ") + number + " of a full table,";
        while (row.size() < 60) row += " word";
        // "Row 007 of a full table," has 24 characters; eight times " word" makes 64, cut here to
        // 60.
        row.resize(60);
        text += row;
        if (i + 1 < rows) text += '\n';
    }
    return text;
}

xsession::Launch programIn(const fs::path& dir) {
    xsession::Launch launch;
    launch.program = TOLVAREN_EXECUTABLE;
    launch.workingDir = dir;
    return launch;
}

std::chrono::seconds secondsSetting(const char* name, int fallback) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::chrono::seconds(fallback);
    return std::chrono::seconds(std::strtol(value, nullptr, 10));
}

long residentKiB(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    // A process that has ended but is not yet reaped has no VmRSS line, so it gives 0 too.
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

}  // namespace robust
