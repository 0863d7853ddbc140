// ScratchDir, a folder of our own under the temporary folder, and readFile.
#include "scratch_dir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
    // create_directory reports whether it made the folder, so a name that
    // another process took first is never shared.
    std::random_device entropy;
    std::mt19937_64 names(entropy());
    std::error_code error;
    const fs::path base = fs::temp_directory_path(error);
    for (int attempt = 0; attempt < 100 && !error; ++attempt) {
        const fs::path p = base / ("tolvaren-" + std::to_string(names() % 1'000'000'000'000ULL));
        if (fs::create_directory(p, error)) {
            path_ = p;
            return;
        }
        if (error) break;  // else the name was taken: try another
    }
    std::abort();  // nothing of a test could run without it
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

fs::path ScratchDir::write(const std::string& name, const std::string& bytes) const {
    const fs::path p = path_ / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
