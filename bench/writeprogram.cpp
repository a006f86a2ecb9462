// Writes one of the benchmarks' generated programs to standard output, so that the command
// line can be measured on the same program: `ferrowick_write_program [LINES] [boundaries]`
// (50,000 lines by default): the batch program of benchkit.h, or with "boundaries" the
// many-boundary program of the test-data chain benchmarks (boundaryprogram.h).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "benchkit.h"
#include "boundaryprogram.h"

int main(int argc, char** argv) {
    const std::size_t lines = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 50000;
    const std::string_view shape = argc > 2 ? argv[2] : "";
    if (!shape.empty() && shape != "boundaries") {
        std::fprintf(stderr, "usage: ferrowick_write_program [LINES] [boundaries]\n");
        return 2;
    }
    const std::string text = shape.empty() ? ferrowick::bench::program(lines) : ferrowick::bench::boundary_program(lines);
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? EXIT_SUCCESS : EXIT_FAILURE;
}
