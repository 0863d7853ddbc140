// The recorder's endings by a signal: SIGINT, SIGTERM, SIGHUP, SIGQUIT,
// SIGPIPE and SIGXFSZ all end a run the same way, whichever thread they
// meet, on one thread of their own. A signal the caller had ignored at
// start (nohup, a shell's background job) stays ignored.
#pragma once

#include <string>

// Called on the signal thread when a signal arrives: settles the output
// (removes what is not complete), keeps anything else from touching it
// for the rest of the process, and returns what to say.
using Settle = std::string (*)();

// Blocks the signals in the calling thread, and so in every thread started
// after it, and starts the one thread that takes them: it calls `settle`,
// says what that returned on stderr (after a line end when
// `stderrIsTerminal`, for the progress bar's line) and ends the process by
// the same signal, leaving no core file. SIGPIPE and SIGXFSZ, which the
// kernel also raises on the thread whose write met a closed pipe or the
// file size limit, are handed on to that thread by a handler, and the
// writing thread waits there for the end. Call it first in main, before
// any other thread.
void watchInterruptions(bool stderrIsTerminal, Settle settle);
