// The real tolvaren-record, started by a test in a folder of its own.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "process.h"

namespace recording {

// The recorder with these arguments, in `dir`.
support::Launch recorder(const std::filesystem::path& dir, const std::vector<std::string>& args);

// Runs it to its end (only a hang takes a minute).
support::Outcome record(const std::filesystem::path& dir, const std::vector<std::string>& args);

// The sample captions as dir/captions.txt.
void copySample(const std::filesystem::path& dir);

// The launch with the fault shim preloaded and these settings for it
// (tests/support/fault_shim.cpp).
support::Launch withFaults(support::Launch launch, const std::vector<std::string>& settings);

// The launch under a terminal of its own (script(1)): what it shows there
// comes back as its standard output.
support::Launch onATerminal(support::Launch launch);

}  // namespace recording
