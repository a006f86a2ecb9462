// Writes the benchmarks' generated batch program (benchkit.h) to standard output, so that the
// command line can be measured on the same program: `ferrowick_write_program [LINES]`
// (50,000 lines by default).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "benchkit.h"

int main(int argc, char** argv) {
    const std::size_t lines = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 50000;
    const std::string& text = ferrowick::bench::program(lines);
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? EXIT_SUCCESS : EXIT_FAILURE;
}
