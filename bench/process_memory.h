#pragma once
// The process's own resident memory as the kernel reports it.

#include <string_view>

namespace updater::bench {

// A "kB" field of /proc/self/status, such as "VmRSS" (resident now) or
// "VmHWM" (the peak); -1 when it cannot be read.
long ProcessStatusKb(std::string_view field);

}  // namespace updater::bench
