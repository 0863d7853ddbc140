// An input as a real file for the fuzzers: a memory file, opened again by
// name so that a loader reads it from the start with its own descriptor.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

// The name of a file that holds `file` now; the same file for every call.
inline const char* memoryFile(const std::string& file) {
    static const int fd = memfd_create("captions", MFD_CLOEXEC);
    static const std::string name = "/proc/self/fd/" + std::to_string(fd);
    if (fd < 0 || ftruncate(fd, 0) != 0 ||
        pwrite(fd, file.data(), file.size(), 0) != static_cast<ssize_t>(file.size())) {
        std::perror("fuzzer: memory file");
        std::abort();
    }
    return name.c_str();
}
