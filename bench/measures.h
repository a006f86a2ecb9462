// What the scaling benchmarks measure besides time: the process's peak resident size and the
// bytes a report writes.
#pragma once

#include <malloc.h>
#include <sys/resource.h>

#include <cstddef>
#include <fstream>
#include <streambuf>
#include <string>

namespace ferrowick::bench {

// Resets the process's peak resident size (Linux), with the freed heap handed back first, so
// that the next run reports its own peak.
inline void reset_peak() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The peak resident size in MiB since the last reset (Linux: VmHWM), else the process's peak.
inline double peak_mib() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// A stream buffer that only counts what it is handed.
class ByteCount : public std::streambuf {
public:
    std::size_t bytes = 0;

protected:
    std::streamsize xsputn(const char*, std::streamsize n) override {
        bytes += static_cast<std::size_t>(n);
        return n;
    }
    int_type overflow(int_type c) override {
        ++bytes;
        return c;
    }
};

}  // namespace ferrowick::bench
