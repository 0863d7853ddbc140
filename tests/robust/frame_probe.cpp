// Test support: what a running program's frames cost it in memory, read by
// the soak test while the program draws. Loaded with LD_PRELOAD beside the
// program; with TOLVAREN_FRAME_PROBE naming a file of at least 16 bytes
// (made by the test), each frame the program shows (glutSwapBuffers) writes
// there, as two native 64-bit integers:
//   [0] the frames shown so far
//   [1] the heap in use just after the last of them (malloc's bytes in use,
//       mapped blocks too, over all arenas)
// The heap is written before the count, so a reader that reads the count
// first has a heap at least that many frames in. Without the variable the
// probe only forwards the call.
#include <cstdint>
#include <cstdlib>

#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The two integers, mapped from the file once; nullptr without one.
std::uint64_t* probeFile() {
    static std::uint64_t* const fields = []() -> std::uint64_t* {
        const char* path = std::getenv("TOLVAREN_FRAME_PROBE");
        if (path == nullptr || *path == '\0') return nullptr;
        const int fd = open(path, O_RDWR | O_CLOEXEC);
        if (fd < 0) return nullptr;
        void* map = mmap(nullptr, 2 * sizeof(std::uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        close(fd);
        return map == MAP_FAILED ? nullptr : static_cast<std::uint64_t*>(map);
    }();
    return fields;
}

}  // namespace

extern "C" void glutSwapBuffers(void) {
    static const auto real = reinterpret_cast<void (*)(void)>(dlsym(RTLD_NEXT, "glutSwapBuffers"));
    real();
    if (std::uint64_t* fields = probeFile()) {
        const struct mallinfo2 heap = mallinfo2();
        __atomic_store_n(&fields[1], static_cast<std::uint64_t>(heap.uordblks + heap.hblkhd), __ATOMIC_RELAXED);
        __atomic_fetch_add(&fields[0], 1, __ATOMIC_RELEASE);
    }
}
