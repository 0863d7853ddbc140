// The recorder's output while it is being written: a hidden file in the
// output's folder, renamed into place only when complete, and removed when
// the run fails or is interrupted (SIGINT, SIGTERM, SIGHUP).
//
// One per process: the signal handlers need to know its name.
#pragma once

#include <string>

// Creates the hidden file next to `out` and sets up its removal at exit and
// on the signals. False, with the reason in `error`, when the folder cannot
// be written.
bool createPendingFile(const std::string& out, std::string& error);

// The hidden file's path (empty before createPendingFile).
const std::string& pendingPath();

// Flushes the file to disk and renames it to `out`. Without `overwrite` an
// existing `out` is kept and the call fails. False, with the reason in
// `error` (the hidden file is removed then).
bool commitPendingFile(const std::string& out, bool overwrite, std::string& error);

// Removes the hidden file, if there is one.
void discardPendingFile();
