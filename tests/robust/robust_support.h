// Shared pieces of the robustness tests: a record of what a folder holds,
// caption text of a full table, and settings from the environment.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "scratch_dir.h"
#include "x_session.h"

namespace robust {

// What an entry of a folder is, for telling whether anything changed.
struct EntryState {
    std::string kind;  // "file", "dir", "link -> target", ...
    std::uintmax_t size = 0;
    std::int64_t modified = 0;  // nanoseconds
    bool operator==(const EntryState& o) const { return kind == o.kind && size == o.size && modified == o.modified; }
};
using FolderState = std::map<std::string, EntryState>;

// The entries of `dir` and, one level down, of its subfolders; links are not followed.
FolderState folderState(const std::filesystem::path& dir);

// Text of `rows` rows of 60 characters each, the last with no line end, so
// the table holds exactly `rows` rows.
std::string fullTable(int rows = 200);

// The program under test, started in `dir` with our environment.
xsession::Launch programIn(const std::filesystem::path& dir);

// A whole number of seconds from the environment variable `name`, or `fallback`.
std::chrono::seconds secondsSetting(const char* name, int fallback);

// The resident memory of process `pid`, in KiB (0 when it has gone).
long residentKiB(int pid);

}  // namespace robust
