// A record of what a folder holds, for telling whether a program changed anything in it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace support {

// What an entry of a folder is.
struct EntryState {
    std::string kind;  // "file", "dir", "link -> target", "other", "gone"
    std::uintmax_t size = 0;
    std::int64_t modified = 0;  // nanoseconds
    bool operator==(const EntryState& o) const { return kind == o.kind && size == o.size && modified == o.modified; }
};
using FolderState = std::map<std::string, EntryState>;  // by name, "sub/name" one level down

// The entries of `dir` and, one level down, of its subfolders; links are not followed.
FolderState folderState(const std::filesystem::path& dir);

// The names of the entries of `dir`, sorted.
std::vector<std::string> entryNames(const std::filesystem::path& dir);

}  // namespace support
