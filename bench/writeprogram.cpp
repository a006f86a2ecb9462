// Writes one of the benchmarks' generated programs to standard output, so that the command
// line can be measured on the same program: `ferrowick_write_program [LINES] [boundaries]`
// (50,000 lines by default): the batch program of benchkit.h, or with "boundaries" the
// many-boundary program of the test-data chain benchmarks (boundaryprogram.h); or
// `ferrowick_write_program PARAGRAPHS SHAPE`: a shape of the scaling benchmarks
// (scalingshapes.h: cycle, goto_web, chain, diamond, clones, files or branches).
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "benchkit.h"
#include "boundaryprogram.h"
#include "scalingshapes.h"

int main(int argc, char** argv) {
    using namespace ferrowick::bench;
    const std::size_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 50000;
    const std::string_view shape = argc > 2 ? argv[2] : "";
    const std::optional<Shape> scaling = shape_named(shape);
    if (!shape.empty() && shape != "boundaries" && !scaling) {
        std::fprintf(stderr,
                     "usage: ferrowick_write_program [LINES] [boundaries]\n"
                     "       ferrowick_write_program PARAGRAPHS cycle|goto_web|chain|diamond|clones|files|branches\n");
        return 2;
    }
    const std::string text = scaling          ? shape_program(*scaling, count)
                             : shape.empty() ? program(count)
                                             : boundary_program(count);
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? EXIT_SUCCESS : EXIT_FAILURE;
}
