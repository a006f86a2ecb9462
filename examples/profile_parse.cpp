// Profiles the parse of one COBOL source file and prints the result as JSON:
//   profile_parse [FILE.cbl] [DUMP.json]
// With a second argument the profiler's raw stats are written there as well.
#include <iostream>
#include <optional>
#include <string>

#include "ferrowick/parser.h"
#include "ferrowick/profiling.h"

int main(int argc, char** argv) {
    const std::string source = argc > 1 ? argv[1] : "examples/PAYROLL.cbl";
    const std::optional<std::string> dump = argc > 2 ? std::optional<std::string>(argv[2]) : std::nullopt;
    try {
        ferrowick::ProfilerContext context(10, dump);
        const ferrowick::ParseResult parsed = context.run([&] { return ferrowick::parse_cobol_file(source); });
        std::cout << context.result->to_json() << "\n";
        return parsed.errors.empty() ? 0 : 1;
    } catch (const std::exception& error) {
        std::cerr << source << ": " << error.what() << "\n";
        return 2;
    }
}
