// The recorder's interruptions: SIGINT, SIGTERM and SIGHUP are blocked in
// every thread and taken by one thread of their own, so it does not matter
// which thread a signal meets.
#pragma once

#include <string>

// Called on the signal thread when a signal arrives: settles the output
// (removes what is not complete), keeps anything else from touching it
// for the rest of the process, and returns what to say.
using Settle = std::string (*)();

// Blocks the three signals in the calling thread, and so in every thread
// started after it, and starts the one thread that takes them: it calls
// `settle`, says what that returned on stderr (after a line end when
// `stderrIsTerminal`, for the progress bar's line) and ends the process by
// the same signal. Call it first in main, before any other thread.
void watchInterruptions(bool stderrIsTerminal, Settle settle);
