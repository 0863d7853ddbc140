// A child process of a test or benchmark: started in a folder of your
// choice, optionally behind a wrapper command (valgrind, wine), its stdout
// and stderr captured in files, its end awaited with a timeout. No X here.
//
//   support::Launch launch;
//   launch.program = "/usr/bin/true";
//   launch.workingDir = dir;
//   support::Child child(launch);
//   std::optional<support::ExitStatus> s = child.waitExit(20s);  // s->exited, s->code
//
// A wrapper may start the program as a child of its own: whoever looks for
// the program's windows must allow for the launched process's descendants.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/types.h>

#include "scratch_dir.h"

namespace support {

using std::chrono::milliseconds;

struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Launch {
    std::string program;                 // path of the executable
    std::vector<std::string> args;       // its arguments, argv[1..]
    std::vector<std::string> wrapper;    // command put in front, e.g. {"valgrind", "-q"}; searched in PATH
    std::filesystem::path workingDir;    // the child's working directory; empty: ours
    std::vector<std::string> env;        // "NAME=value" set in the child's environment (after any inherited)
    bool inheritEnv = true;              // start from our environment (DISPLAY among it); false: from env alone
};

struct ExitStatus {
    bool exited = false;  // ended through exit or a return from main
    int code = -1;        // exit status when exited
    int signal = 0;       // the signal that ended it, when not exited
};

// A started child process. The destructor kills a child that is still
// running (SIGKILL, this child only) and removes the captured output.
class Child {
public:
    explicit Child(const Launch& launch);  // throws Error when fork fails; exec failure is exit code 127
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }

    // True until the child has ended (reaps it when it has).
    bool running();

    // Waits until the child ends or the timeout passes (nullopt then; the
    // child goes on running).
    std::optional<ExitStatus> waitExit(milliseconds timeout);

    // Sends `sig` to the child and waits for its end.
    ExitStatus stop(int sig, milliseconds timeout = milliseconds(20000));

    std::string out() const;  // all it wrote to stdout so far
    std::string err() const;  // all it wrote to stderr so far

private:
    pid_t pid_ = -1;
    std::optional<ExitStatus> status_;
    ScratchDir files_;  // holds the stdout and stderr files
};

// What a child that ran to its end left: its status and all it wrote.
struct Outcome {
    int status = -1;  // exit status, or -1 when not a normal exit (or it hung)
    std::string out;
    std::string err;
};

// Starts `launch` and waits up to `timeout` for its end (a child still
// running then is killed, and its status is -1).
Outcome runToEnd(const Launch& launch, milliseconds timeout);

// Polls `done` every few milliseconds until it holds or `timeout` has
// passed; true when it held.
bool pollUntil(milliseconds timeout, const std::function<bool()>& done);

// Whether process `pid` is `ancestor` or one of its descendants.
bool isSelfOrDescendant(pid_t pid, pid_t ancestor);

}  // namespace support
