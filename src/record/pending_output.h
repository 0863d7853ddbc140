// The recorder's output while it is being written.
//
// The output (a video file, or a folder of an image sequence) is written
// under a hidden name beside it and put in place only when complete; it is
// removed when the run fails or is interrupted. One per process.
#pragma once

#include <string>

#include "record/output_policy.h"

// Refuses an `out` that may not be written or replaced, with the reason in
// `error` (see output_policy.h).
bool outputMayBeWritten(const std::string& out, OutputKind kind, bool overwrite,
                        const Replaceable& replaceable, std::string& error);

// Creates the hidden file or folder next to `out` and sets up its removal
// at exit. False, with the reason in `error`, when the folder cannot be
// written.
bool createPendingOutput(const std::string& out, OutputKind kind, std::string& error);

// The hidden file's or folder's path (empty before createPendingOutput).
const std::string& pendingPath();

// Flushes the output to disk and puts it in place as `out`. Without
// `overwrite` nothing that is there by then is replaced, not even what
// appeared a moment before; with it, only what outputMayBeWritten accepts.
// False, with the reason in `error` (the hidden output is removed then).
bool commitPendingOutput(const std::string& out, bool overwrite, const Replaceable& replaceable,
                         std::string& error);

// Removes the hidden output, if there is one.
void discardPendingOutput();

// For the signal thread (interruptions.h): removes the hidden output unless
// it is in place already, keeps it from being put in place for the rest of
// the process, and says which it was.
std::string settlePendingOutput();
