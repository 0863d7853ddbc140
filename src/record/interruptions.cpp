// The recorder's interruptions, taken on a thread of their own.
#include "record/interruptions.h"

#include <csignal>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t interruptions() {
    sigset_t set;
    sigemptyset(&set);
    for (const int sig : kSignals) sigaddset(&set, sig);
    return set;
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
// loop) sees that it was interrupted.
[[noreturn]] void endBy(int sig) {
    std::signal(sig, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    raise(sig);
    _exit(128 + sig);  // not reached: the signal's default action ends the process
}

void watch(bool stderrIsTerminal, Settle settle) {
    const sigset_t set = interruptions();
    int sig = 0;
    while (sigwait(&set, &sig) != 0) {
    }
    const int fd = keepStderrForTheNote();  // before the output goes, which other threads might remark on
    say(fd, stderrIsTerminal, settle());
    endBy(sig);
}

}  // namespace

void watchInterruptions(bool stderrIsTerminal, Settle settle) {
    const sigset_t set = interruptions();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread(watch, stderrIsTerminal, settle).detach();
}
