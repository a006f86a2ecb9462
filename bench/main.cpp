// The benchmarks' entry point: Google Benchmark's own, except that without the shared corpus a
// benchmark that stopped for want of its program is reported in one line as skipped, not as an
// error. The corpus is looked for where the build was told it is.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

class CorpusAwareReporter : public benchmark::ConsoleReporter {
public:
    using benchmark::ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> rest;
        for (const Run& run : runs) {
            if (run.error_occurred) {
                GetOutputStream() << run.benchmark_name() << ": skipped, the shared corpus (" << FERROWICK_CORPUS_DIR
                                  << "/nist) is not present\n";
            } else {
                rest.push_back(run);
            }
        }
        if (!rest.empty()) benchmark::ConsoleReporter::ReportRuns(rest);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (std::filesystem::is_directory(std::filesystem::path(FERROWICK_CORPUS_DIR) / "nist")) {
        benchmark::RunSpecifiedBenchmarks();
    } else {
        CorpusAwareReporter reporter(::isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Color
                                                             : benchmark::ConsoleReporter::OO_None);
        benchmark::RunSpecifiedBenchmarks(&reporter);
    }
    benchmark::Shutdown();
    return 0;
}
