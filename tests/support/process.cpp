// Child: fork, exec and wait, with the output captured in files.
#include "process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs a program with its output going to files, which can be read while it runs and never block
// it as a full pipe would. The constructor forks and execs. From then on running() is the one
// place that reaps the child and fills status_; waitExit polls it, and stop sends a signal first
// and then waits the same way. runToEnd joins these steps for a program expected to end by itself.
extern char** environ;

namespace support {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr milliseconds kPollInterval(5);  // between two looks at a condition

ExitStatus decode(int raw) {
    ExitStatus s;
    if (WIFEXITED(raw)) {
        s.exited = true;
        s.code = WEXITSTATUS(raw);
    } else if (WIFSIGNALED(raw)) {
        s.signal = WTERMSIG(raw);
    }
    return s;
}

// The child's environment: ours (or none), then the overrides, later ones winning.
std::vector<std::string> childEnvironment(const Launch& launch) {
    std::vector<std::string> env;
    if (launch.inheritEnv)
        for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    for (const std::string& set : launch.env) {
        // The name keeps its '=', so "PATH=/x" replaces "PATH=/bin" but leaves "PATHEXT=y" alone.
        const std::string name = set.substr(0, set.find('=') + 1);
        env.erase(std::remove_if(env.begin(), env.end(),
                                 [&](const std::string& e) { return e.compare(0, name.size(), name) == 0; }),
                  env.end());
        env.push_back(set);
    }
    return env;
}

// The pointers lead into the strings themselves, so the vector must stay alive and unchanged until
// exec. The closing null marks the end of the list for exec.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (std::string& s : strings) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

pid_t parentOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // pid (comm) state ppid ...; comm may hold blanks and parentheses.
    const std::size_t close = line.rfind(')');
    // A process that has gone gives an empty line; the 0 ends the walk in isSelfOrDescendant.
    if (close == std::string::npos) return 0;
    std::istringstream rest(line.substr(close + 1));
    char state = 0;
    pid_t ppid = 0;
    rest >> state >> ppid;
    return ppid;
}

}  // namespace

bool pollUntil(milliseconds timeout, const std::function<bool()>& done) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // Asked before the clock is looked at, so even a timeout of 0 gives one try.
        if (done()) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kPollInterval);
    }
}

bool isSelfOrDescendant(pid_t pid, pid_t ancestor) {
    // The walk up the parents ends at process 1 or after 64 steps.
    for (int depth = 0; pid > 1 && depth < 64; ++depth, pid = parentOf(pid))
        if (pid == ancestor) return true;
    return false;
}

Child::Child(const Launch& launch) {
    const std::string outPath = files_.path() / "stdout";
    const std::string errPath = files_.path() / "stderr";

    // Everything the child needs is built before fork.
    std::vector<std::string> argv = launch.wrapper;
    argv.push_back(launch.program);
    argv.insert(argv.end(), launch.args.begin(), launch.args.end());
    std::vector<std::string> env = childEnvironment(launch);
    std::vector<char*> argvp = pointers(argv);
    std::vector<char*> envp = pointers(env);
    const std::string workingDir = launch.workingDir.string();

    pid_ = fork();
    if (pid_ < 0) throw Error(std::string("fork: ") + std::strerror(errno));
    // A fork of a threaded process may copy a lock in its held state, so this branch allocates no
    // memory of its own.
    if (pid_ == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // The output files are already open, so a relative temporary folder was resolved against
        // our directory, not the child's.
        if (!workingDir.empty() && chdir(workingDir.c_str()) != 0) _exit(127);
        // Returns only on failure. The PATH searched is ours, not the one in envp.
        execvpe(argvp[0], argvp.data(), envp.data());
        const char message[] = "support::Child: exec failed\n";
        if (write(2, message, sizeof message - 1) < 0) {}
        // _exit skips the exit handlers and buffered output copied from the parent.
        _exit(127);
    }
}

Child::~Child() {
    try {
        if (running()) stop(SIGKILL);
    } catch (const Error&) {
        // A child that outlives SIGKILL is the kernel's affair; the files still go.
    }
}

bool Child::running() {
    // Once reaped, the pid may be given to another process, so it is not waited for again.
    if (status_) return false;
    int raw = 0;
    // With WNOHANG waitpid returns 0 at once while the child still runs.
    if (waitpid(pid_, &raw, WNOHANG) == pid_) status_ = decode(raw);
    return !status_;
}

std::optional<ExitStatus> Child::waitExit(milliseconds timeout) {
    pollUntil(timeout, [&] { return !running(); });
    return status_;
}

ExitStatus Child::stop(int sig, milliseconds timeout) {
    if (running()) kill(pid_, sig);
    if (!waitExit(timeout)) throw Error("child " + std::to_string(pid_) + " did not end after signal " + std::to_string(sig));
    return *status_;
}

Outcome runToEnd(const Launch& launch, milliseconds timeout) {
    Child child(launch);
    const std::optional<ExitStatus> status = child.waitExit(timeout);
    Outcome result;
    // A timeout or a death by signal leaves the status at -1.
    if (status && status->exited) result.status = status->code;
    result.out = child.out();
    result.err = child.err();
    return result;
}

std::string Child::out() const { return readFile(files_.path() / "stdout"); }
std::string Child::err() const { return readFile(files_.path() / "stderr"); }

}  // namespace support
