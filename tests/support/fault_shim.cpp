// Test support: faults made to order in a child process, loaded with
// LD_PRELOAD, for the tests of how a program handles them. Each is off
// unless its variable is set:
//   TOLVAREN_FAIL_NEW_FROM=BYTES       operator new of at least BYTES, called from the
//                                      program itself, throws std::bad_alloc
//   TOLVAREN_FAIL_THREADS_AFTER=N      once N std::threads (std::async's among them) have
//                                      started, starting another fails with EAGAIN
// The libraries are left alone (the GL driver's compiler allocates with new
// too), and so are the threads they start themselves (the driver's, the
// codecs'): only those whose start routine is libstdc++'s count.
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include <dlfcn.h>
#include <pthread.h>
#include <sys/auxv.h>

namespace {

long setting(const char* name) {
    const char* text = std::getenv(name);
    return text == nullptr || *text == '\0' ? -1 : std::strtol(text, nullptr, 10);
}

std::atomic<long> threadsStarted{0};

bool startedByLibstdcxx(void* (*routine)(void*)) {
    Dl_info info;
    return dladdr(reinterpret_cast<void*>(routine), &info) != 0 && info.dli_fname != nullptr &&
           std::strstr(info.dli_fname, "libstdc++") != nullptr;
}

// Whether `address` lies in the program's own executable, where its entry point is.
bool inProgram(void* address) {
    Dl_info at, entry;
    return dladdr(address, &at) != 0 && dladdr(reinterpret_cast<void*>(getauxval(AT_ENTRY)), &entry) != 0 &&
           at.dli_fbase == entry.dli_fbase;
}

}  // namespace

void* operator new(std::size_t size) {
    static const long failFrom = setting("TOLVAREN_FAIL_NEW_FROM");
    if (failFrom >= 0 && size >= static_cast<std::size_t>(failFrom) && inProgram(__builtin_return_address(0)))
        throw std::bad_alloc();
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*routine)(void*), void* arg) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const Create create = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    static const long failAfter = setting("TOLVAREN_FAIL_THREADS_AFTER");
    if (failAfter >= 0 && startedByLibstdcxx(routine) && threadsStarted.fetch_add(1) >= failAfter) return EAGAIN;
    return create(thread, attr, routine, arg);
}
