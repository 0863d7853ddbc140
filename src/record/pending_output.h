// The recorder's output while it is being written, and its interruptions.
//
// The output (a video file, or a folder of an image sequence) is written
// under a hidden name beside it and renamed into place only when complete;
// it is removed when the run fails or is interrupted (SIGINT, SIGTERM,
// SIGHUP). Those signals are blocked in every thread and taken by one
// thread of their own, so it does not matter which thread a signal meets.
//
// One per process.
#pragma once

#include <functional>
#include <string>

enum class OutputKind { file, folder };

// For a folder: whether a file in it is one that may be replaced with it.
using Replaceable = std::function<bool(const std::string& name)>;

// Blocks SIGINT, SIGTERM and SIGHUP in the calling thread, and so in every
// thread started after it, and starts the one thread that takes them:
// it removes the hidden output and ends the process by the same signal,
// saying so on stderr (after a line end when `stderrIsTerminal`, for the
// progress bar's line). Call it first in main, before any other thread.
void watchInterruptions(bool stderrIsTerminal);

// Refuses an `out` that may not be written or replaced, with the reason in
// `error`: an existing one without `overwrite`, and anything that is not a
// regular file (for a folder: anything but a folder holding nothing but
// files `replaceable` accepts).
bool outputMayBeWritten(const std::string& out, OutputKind kind, bool overwrite,
                        const Replaceable& replaceable, std::string& error);

// Creates the hidden file or folder next to `out` and sets up its removal
// at exit. False, with the reason in `error`, when the folder cannot be
// written.
bool createPendingOutput(const std::string& out, OutputKind kind, std::string& error);

// The hidden file's or folder's path (empty before createPendingOutput).
const std::string& pendingPath();

// Flushes the output to disk and renames it to `out`. Without `overwrite`
// an existing `out` is kept and the call fails; with it, only what
// outputMayBeWritten accepts is replaced. False, with the reason in
// `error` (the hidden output is removed then).
bool commitPendingOutput(const std::string& out, bool overwrite, const Replaceable& replaceable,
                         std::string& error);

// Removes the hidden output, if there is one.
void discardPendingOutput();
