// residentKiB and peakResidentKiB: fields of /proc/PID/status.
#include "process_state.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace support {

namespace {

// Looks up a field of a process's status text by the start of its line. strtol skips the blanks
// and stops at the unit, so "VmRSS:  1234 kB" gives 1234.
long statusField(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0) return std::strtol(line.c_str() + field.size(), nullptr, 10);
    return 0;
}

}  // namespace

long residentKiB(pid_t pid) { return statusField(pid, "VmRSS:"); }
long peakResidentKiB(pid_t pid) { return statusField(pid, "VmHWM:"); }

}  // namespace support
