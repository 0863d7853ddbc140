// A fresh folder under /tmp for one test or benchmark, removed with all it
// holds when it goes out of scope. Tests run in parallel, so each makes its own.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <unistd.h>

class ScratchDir {
public:
    ScratchDir() {
        char name[] = "/tmp/tolvaren-XXXXXX";
        if (mkdtemp(name) == nullptr) std::abort();  // nothing of a test could run without it
        path_ = name;
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Writes `bytes` to the file `name` in the folder and returns its path.
    std::filesystem::path write(const std::string& name, const std::string& bytes) const {
        const std::filesystem::path p = path_ / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }

private:
    std::filesystem::path path_;
};
