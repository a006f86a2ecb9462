#include "commands/corpus.h"

#include <fmt/core.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <vector>

#include "ferrowick/support/text.h"

namespace ferrowick::cli {

namespace {

namespace fs = std::filesystem;

bool is_program_file(const fs::path& path) {
    const std::string extension = support::upper(path.extension().string());
    return extension == ".CBL" || extension == ".COB" || extension == ".COBOL";
}

// Diagnostics that name a verb no statement parser claimed.
bool is_unclaimed_verb(const Diagnostic& diagnostic) {
    return (diagnostic.kind == DiagnosticKind::UNSUPPORTED_STATEMENT ||
            diagnostic.kind == DiagnosticKind::UNPARSED_TOKENS) &&
           !diagnostic.subject.empty();
}

}  // namespace

void CorpusCommand::attach(CLI::App& app) {
    subcommand = app.add_subcommand("corpus", "Parse every program under a directory and report totals");
    subcommand->add_option("dir", directory, "Directory of COBOL programs (.cbl, .cob)")->required();
    subcommand->add_option("--top", top, "How many of the verbs without parser to list");
    copybooks.attach(*subcommand);
}

int CorpusCommand::run() const {
    std::error_code error;
    if (!fs::is_directory(directory, error)) {
        const bool exists = fs::exists(directory, error);
        print_failure("cannot read " + support::escape_control_characters(directory) + ": " +
                      std::make_error_code(exists ? std::errc::not_a_directory : std::errc::no_such_file_or_directory)
                          .message());
        return EXIT_CANNOT_READ;
    }
    std::vector<fs::path> files;
    for (fs::recursive_directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error) && is_program_file(it->path())) files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());

    std::int64_t lines = 0;
    std::size_t errors = 0, warnings = 0, files_with_errors = 0, failures = 0, programs = 0;
    std::map<std::string, std::size_t> verbs;
    const auto start = std::chrono::steady_clock::now();
    for (const fs::path& file : files) {
        try {
            const LoadedFile loaded = load_program_file(file, copybooks);
            if (!loaded.result) {
                ++failures;
                print_failure(loaded.read_error);
                continue;
            }
            if (!loaded.copybook_error.empty()) print_diagnostics(file.string(), loaded);
            const ParseResult& result = *loaded.result;
            lines += result.line_count;
            errors += result.errors.size();
            warnings += result.warnings.size();
            programs += result.programs.size();
            if (!result.errors.empty()) ++files_with_errors;
            for (const Diagnostic& diagnostic : result.diagnostics) {
                if (is_unclaimed_verb(diagnostic)) ++verbs[diagnostic.subject];
            }
        } catch (const std::exception& exc) {
            ++failures;
            print_failure(support::escape_control_characters(file.string()) + ": parse failed: " + exc.what());
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    fmt::print("files: {}\nprograms: {}\nlines: {}\nerrors: {} (in {} files)\nwarnings: {}\nfailures: {}\n",
               files.size(), programs, lines, errors, files_with_errors, warnings, failures);
    fmt::print("seconds: {:.3f}\nlines per second: {:.0f}\n", seconds,
               seconds > 0 ? static_cast<double>(lines) / seconds : 0.0);
    std::vector<std::pair<std::string, std::size_t>> ranked(verbs.begin(), verbs.end());
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    fmt::print("verbs without parser: {}\n", ranked.size());
    for (std::size_t i = 0; i < ranked.size() && i < top; ++i) fmt::print("  {:<20} {}\n", ranked[i].first, ranked[i].second);
    return failures == 0 ? EXIT_OK : EXIT_PARSE_ERRORS;
}

}  // namespace ferrowick::cli
