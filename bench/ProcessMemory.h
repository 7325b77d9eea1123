#pragma once
// Resident-memory figures of this process, read from /proc, for the benchmarks' memory counters.

#include <fstream>
#include <string>

namespace vmbench {

// A "Key:  123 kB" line of /proc/self/status, in KiB; -1 when the key is absent.
inline long ProcStatusKB(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(std::string(key).size()));
    return -1;
}

// Lowers the kernel's peak-resident mark (VmHWM) to the current resident size, so a benchmark
// sees only its own peak.
inline void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace vmbench
