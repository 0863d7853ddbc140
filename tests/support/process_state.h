// What a running process holds, from /proc: resident memory now and at its peak.
#pragma once

#include <sys/types.h>

namespace support {

long residentKiB(pid_t pid);      // resident memory now (VmRSS), KiB; 0 when it has gone
long peakResidentKiB(pid_t pid);  // the most it has held resident (VmHWM), KiB; 0 when it has gone

}  // namespace support
