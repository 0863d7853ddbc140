// The recorder's endings by a signal, taken on a thread of their own.
#include "record/interruptions.h"

#include <csignal>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Sent to the process (a terminal's keys, kill, a closing session).
constexpr int kSent[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// Sent too, but raised by the kernel as well, on the thread that wrote.
constexpr int kRaised[] = {SIGPIPE, SIGXFSZ};

pthread_t signalThread;  // set before any handler can run

bool ignoredAtStart(int sig) {
    struct sigaction now;
    return sigaction(sig, nullptr, &now) == 0 && !(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_IGN;
}

// The endings the signal thread takes: all of them but those ignored.
sigset_t endings() {
    sigset_t set;
    sigemptyset(&set);
    for (const int sig : kSent)
        if (!ignoredAtStart(sig)) sigaddset(&set, sig);
    for (const int sig : kRaised)
        if (!ignoredAtStart(sig)) sigaddset(&set, sig);
    return set;
}

// Whether another process sent it, rather than the kernel raising it on
// this thread's write (which it reports as sent by this process).
bool sentFromOutside(const siginfo_t* info) { return info->si_code <= 0 && info->si_pid != getpid(); }

// A SIGPIPE or SIGXFSZ on a thread other than the signal thread: handed on
// to it. When this thread's write raised it, the write fails next and its
// caller would end the run its own way, beside the signal thread: the
// thread waits here instead, holding nothing the signal thread needs (it
// is inside a write).
extern "C" void handOn(int sig, siginfo_t* info, void*) {
    pthread_kill(signalThread, sig);
    if (sentFromOutside(info)) return;
    for (;;) pause();
}

// Quiets every other thread's stderr for the rest of the process (an
// encoder that finds its folder gone would complain) and returns where the
// note goes.
int keepStderrForTheNote() {
    const int kept = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (kept >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    return kept >= 0 ? kept : STDERR_FILENO;
}

void say(int fd, bool afterLine, const std::string& note) {
    const std::string text = (afterLine ? "\n" : "") + std::string("tolvaren-record: ") + note + "\n";
    const ssize_t ignored = write(fd, text.data(), text.size());
    (void)ignored;
}

// Ends the process by `sig` itself, so the caller (a shell, a script's
// loop) sees that it was interrupted. SIGQUIT and SIGXFSZ would dump core:
// no core file (in the working folder, most often the output's), nor a
// dump handed to the system's collector.
[[noreturn]] void endBy(int sig) {
    const struct rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    prctl(PR_SET_DUMPABLE, 0);
    std::signal(sig, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    raise(sig);
    _exit(128 + sig);  // not reached: the signal's default action ends the process
}

void watch(bool stderrIsTerminal, Settle settle, sigset_t set) {
    int sig = 0;
    while (sigwait(&set, &sig) != 0) {
    }
    const int fd = keepStderrForTheNote();  // before the output goes, which other threads might remark on
    say(fd, stderrIsTerminal, settle());
    endBy(sig);
}

}  // namespace

void watchInterruptions(bool stderrIsTerminal, Settle settle) {
    const sigset_t set = endings();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread thread(watch, stderrIsTerminal, settle, set);
    signalThread = thread.native_handle();
    thread.detach();
    // The two the kernel raises on the writing thread are let through
    // everywhere but on the signal thread, to the handler.
    struct sigaction handler = {};
    handler.sa_sigaction = handOn;
    handler.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&handler.sa_mask);
    sigset_t raised;
    sigemptyset(&raised);
    for (const int sig : kRaised)
        if (sigismember(&set, sig)) {
            sigaction(sig, &handler, nullptr);
            sigaddset(&raised, sig);
        }
    pthread_sigmask(SIG_UNBLOCK, &raised, nullptr);
}
