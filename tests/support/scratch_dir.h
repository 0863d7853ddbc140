// A fresh folder of one test or benchmark, removed with all it holds when it
// goes out of scope (tests run in parallel, so each makes its own), and the
// files in it.
#pragma once

#include <filesystem>
#include <string>

class ScratchDir {
public:
    ScratchDir();  // under the system's temporary folder; aborts when none can be made
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Writes `bytes` to the file `name` in the folder and returns its path.
    std::filesystem::path write(const std::string& name, const std::string& bytes) const;

private:
    std::filesystem::path path_;
};

// All the bytes of a file; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);
