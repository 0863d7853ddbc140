// The recorder's output while it is being written.
//
// The output is put in place only when complete and on disk. A video is
// written as a file with no name in its folder (O_TMPFILE), which is
// linked under its name then; a folder of pictures, and a video where the
// file system makes no file without a name, are written under a hidden
// name beside it (hidden_outputs.h) and renamed. What is not complete is
// removed when the run fails or is interrupted. One per process.
#pragma once

#include <string>

#include "record/output_policy.h"

// Refuses an `out` that may not be written or replaced, with the reason in
// `error` (see output_policy.h).
bool outputMayBeWritten(const std::string& out, OutputKind kind, bool overwrite,
                        const Replaceable& replaceable, std::string& error);

// Removes the hidden outputs of killed runs from `out`'s folder, creates
// the file with no name or the hidden file or folder there, and sets up
// its removal at exit. False, with the reason in `error`, when the folder
// cannot be written.
bool createPendingOutput(const std::string& out, OutputKind kind, std::string& error);

// Where the encoder writes: /proc/self/fd/N for the file with no name, or
// the hidden file's or folder's path (empty before createPendingOutput).
const std::string& pendingPath();

// Flushes the output to disk, puts it in place as `out` and flushes its
// folder. Without `overwrite` nothing that is there by then is replaced,
// not even what appeared a moment before; with it, only what
// outputMayBeWritten accepts. False, with the reason in `error` (the
// output is removed then, also from its place when its folder could not be
// flushed).
bool commitPendingOutput(const std::string& out, bool overwrite, const Replaceable& replaceable,
                         std::string& error);

// Removes the hidden output, if there is one.
void discardPendingOutput();

// For the signal thread (interruptions.h): removes the hidden output unless
// it is in place already, keeps it from being put in place for the rest of
// the process, and says which it was.
std::string settlePendingOutput();
