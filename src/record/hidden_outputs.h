// The hidden outputs of runs in progress, and of runs that were killed.
//
// What a run writes under a name before it is complete (a folder of
// pictures; a video where the file system cannot make a file without a
// name) is called ".NAME.tolvaren-record-XXXXXX", six letters or digits at
// the end, and holds an exclusive flock(2) for as long as the run lives. A
// later run in the same folder removes those nobody holds: a run killed
// with SIGKILL leaves its hidden output behind only until then.
#pragma once

#include <string>

#include "record/output_policy.h"

// What mkstemp and mkdtemp are given for `out`'s hidden output: it ends in XXXXXX.
std::string hiddenTemplate(const std::string& folder, const std::string& base);

// A name of that pattern with its six letters drawn at random, for a link.
std::string hiddenName(const std::string& folder, const std::string& base);

// Whether `name` (no folder) is of a hidden output's pattern.
bool isHiddenOutputName(const std::string& name);

// Makes the hidden file or folder from `path` (a hiddenTemplate, replaced
// by the name made) and takes its lock; returns an open descriptor of it,
// or -1 with errno set.
int makeHiddenOutput(std::string& path, OutputKind kind);

// Takes the lock of a hidden output the caller has just made; false when
// a sweeping run holds it (which removes it).
bool lockHiddenOutput(int fd);

// Removes from `folder` the hidden outputs that are the user's own and
// that no live run holds; leaves anything it cannot prove so alone.
void removeStaleHiddenOutputs(const std::string& folder);
