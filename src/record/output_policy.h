// What the recorder may write over: a new name, a regular file given -y,
// or with -y a folder that holds nothing but pictures of the same sequence.
// Never a link, pipe, socket, device, or a folder of anything else.
#pragma once

#include <functional>
#include <string>

#include <sys/types.h>

enum class OutputKind { file, folder };

// For a folder: whether a file in it is one that may be replaced with it.
using Replaceable = std::function<bool(const std::string& name)>;

// Why an output may not be written, if it may not.
enum class Refusal {
    none,          // nothing there, or what is there may be replaced
    exists,        // the same kind is there, and -y was not given
    otherKind,     // something that is never replaced (`found` says what)
    foreignFiles,  // a folder with more than pictures of the same sequence
};

struct OutputCheck {
    Refusal refusal = Refusal::none;
    mode_t found = 0;  // the mode of what is there, when something is
};

// Looks at what `out` is now.
OutputCheck checkOutput(const std::string& out, OutputKind kind, bool overwrite, const Replaceable& replaceable);

// The refusal in words, for `out` as it was at the start or, with `now`,
// as it has become since then.
std::string refusalText(const std::string& out, OutputKind kind, const OutputCheck& check, bool now);
