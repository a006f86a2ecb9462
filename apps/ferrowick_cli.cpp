// The ferrowick command line:
//   ferrowick parse [-I DIR]... FILE... [--json]   one summary line per program (or its JSON form)
//   ferrowick corpus DIR [-I DIR]... [--top N]     parses every program under DIR and reports totals
// With -I, COPY statements expand from the directories given.
#include <CLI/CLI.hpp>
#include <fmt/core.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ferrowick/models/fielddefs.h"
#include "ferrowick/models/program.h"
#include "ferrowick/parser.h"
#include "ferrowick/support/json.h"
#include "ferrowick/support/text.h"
#include "ferrowick/version.h"
#include "copybook_options.h"

namespace {

namespace fs = std::filesystem;
using ferrowick::Diagnostic;
using ferrowick::ParseResult;
using ferrowick::models::CobolProgram;

constexpr int EXIT_PARSE_ERRORS = 1;
constexpr int EXIT_USAGE = 2;

struct ProgramCounts {
    std::size_t divisions = 0;
    std::size_t paragraphs = 0;
    std::size_t statements = 0;
    std::size_t data_items = 0;
};

ProgramCounts count(const CobolProgram& program) {
    ProgramCounts counts;
    counts.divisions = program.division_table().size();
    if (auto procedure = program.procedure_division()) {
        counts.paragraphs = procedure->find_all_by_type("CobolParagraph").size();
        counts.statements = procedure->find_all_by_type("Statement").size();
    }
    if (auto data = program.data_division()) counts.data_items = data->find_all_by_type("CobolDataItem").size();
    return counts;
}

// The outermost program each diagnostic belongs to: the last one starting at or before its
// line (diagnostics without a line go to the first).
std::vector<std::pair<std::size_t, std::size_t>> per_program_counts(const ParseResult& result) {
    std::vector<std::pair<std::size_t, std::size_t>> counts(result.programs.size());
    if (counts.empty()) return counts;
    for (const Diagnostic& diagnostic : result.diagnostics) {
        std::size_t owner = 0;
        for (std::size_t i = 0; i < result.programs.size(); ++i) {
            const auto& location = result.programs[i]->location;
            if (location && location->line <= diagnostic.line) owner = i;
        }
        if (diagnostic.severity == Diagnostic::Severity::ERROR) {
            ++counts[owner].first;
        } else {
            ++counts[owner].second;
        }
    }
    return counts;
}

void print_summary(const CobolProgram& program, std::size_t depth, std::size_t errors, std::size_t warnings) {
    const ProgramCounts counts = count(program);
    fmt::print("{}{}: divisions {}, paragraphs {}, statements {}, data items {}, errors {}, warnings {}\n",
               std::string(depth * 2, ' '), program.program_name.empty() ? "<unnamed>" : program.program_name,
               counts.divisions, counts.paragraphs, counts.statements, counts.data_items, errors, warnings);
    for (const auto& nested : program.contained_programs) {
        if (nested && depth < 64) print_summary(*nested, depth + 1, 0, 0);
    }
}

void print_diagnostics(const std::string& file, const ParseResult& result,
                       const std::optional<ferrowick::preprocess::SourceMap>& map) {
    for (const Diagnostic& diagnostic : result.diagnostics) {
        fmt::print(stderr, "{}:{}: {}: {}\n", ferrowick::cli::CopybookOptions::place(file, map, diagnostic.line),
                   diagnostic.column,
                   diagnostic.severity == Diagnostic::Severity::ERROR ? "error" : "warning", diagnostic.message);
    }
}

int run_parse(const std::vector<std::string>& files, bool json, const ferrowick::cli::CopybookOptions& copybooks) {
    int status = 0;
    for (const std::string& file : files) {
        ferrowick::cli::CopybookOptions::Parsed parsed;
        try {
            parsed = copybooks.parse(file);
        } catch (const ferrowick::preprocess::CopybookError& exc) {
            fmt::print(stderr, "{}: error: {}\n", file, exc.what());
            if (status == 0) status = EXIT_PARSE_ERRORS;
            continue;
        } catch (const std::exception& exc) {
            fmt::print(stderr, "{}: cannot read: {}\n", file, exc.what());
            status = EXIT_USAGE;
            continue;
        }
        const ParseResult& result = parsed.result;
        print_diagnostics(file, result, parsed.source_map);
        if (json) {
            for (const auto& program : result.programs) {
                fmt::print("{}\n", ferrowick::support::dumps(program->to_dict(), {.indent = 2}));
            }
        } else {
            if (result.programs.empty()) fmt::print("{}: no program\n", file);
            const auto counts = per_program_counts(result);
            for (std::size_t i = 0; i < result.programs.size(); ++i) {
                print_summary(*result.programs[i], 0, counts[i].first, counts[i].second);
            }
        }
        if (!result.errors.empty() && status == 0) status = EXIT_PARSE_ERRORS;
    }
    return status;
}

bool is_program_file(const fs::path& path) {
    const std::string extension = ferrowick::support::upper(path.extension().string());
    return extension == ".CBL" || extension == ".COB" || extension == ".COBOL";
}

// The verb of a warning about words that no statement parser claimed, or empty.
std::string unclaimed_verb(const std::string& warning) {
    for (std::string_view prefix : {"Unsupported statement '", "Unparsed tokens starting at '"}) {
        if (warning.starts_with(prefix)) {
            const std::size_t end = warning.find('\'', prefix.size());
            if (end != std::string::npos) return warning.substr(prefix.size(), end - prefix.size());
        }
    }
    return {};
}

int run_corpus(const std::string& directory, std::size_t top, const ferrowick::cli::CopybookOptions& copybooks) {
    std::error_code error;
    if (!fs::is_directory(directory, error)) {
        fmt::print(stderr, "{}: not a directory\n", directory);
        return EXIT_USAGE;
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
            const ParseResult result = copybooks.parse(file).result;
            lines += result.line_count;
            errors += result.errors.size();
            warnings += result.warnings.size();
            programs += result.programs.size();
            if (!result.errors.empty()) ++files_with_errors;
            for (const std::string& warning : result.warnings) {
                if (std::string verb = unclaimed_verb(warning); !verb.empty()) ++verbs[verb];
            }
        } catch (const std::exception& exc) {
            ++failures;
            fmt::print(stderr, "{}: parse failed: {}\n", file.string(), exc.what());
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    fmt::print("files: {}\nprograms: {}\nlines: {}\nerrors: {} (in {} files)\nwarnings: {}\nfailures: {}\n",
               files.size(), programs, lines, errors, files_with_errors, warnings, failures);
    fmt::print("seconds: {:.3f}\nlines per second: {:.0f}\n", seconds, seconds > 0 ? static_cast<double>(lines) / seconds : 0.0);
    std::vector<std::pair<std::string, std::size_t>> ranked(verbs.begin(), verbs.end());
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    fmt::print("verbs without parser: {}\n", ranked.size());
    for (std::size_t i = 0; i < ranked.size() && i < top; ++i) fmt::print("  {:<20} {}\n", ranked[i].first, ranked[i].second);
    return failures == 0 ? 0 : EXIT_PARSE_ERRORS;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"ferrowick: static analysis of IBM Enterprise COBOL programs"};
    app.set_version_flag("--version", ferrowick::version());
    app.require_subcommand(0, 1);

    std::vector<std::string> files;
    bool json = false;
    CLI::App* parse = app.add_subcommand("parse", "Parse COBOL programs and print a summary of each");
    parse->add_option("files", files, "COBOL source files")->required();
    parse->add_flag("--json", json, "Print each program's model as JSON instead of the summary");
    ferrowick::cli::CopybookOptions copybooks;
    copybooks.attach(*parse);

    std::string directory;
    std::size_t top = 20;
    CLI::App* corpus = app.add_subcommand("corpus", "Parse every program under a directory and report totals");
    corpus->add_option("dir", directory, "Directory of COBOL programs (.cbl, .cob)")->required();
    corpus->add_option("--top", top, "How many of the verbs without parser to list");
    copybooks.attach(*corpus);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int status = app.exit(error);
        return status == 0 ? 0 : EXIT_USAGE;
    }
    if (parse->parsed()) return run_parse(files, json, copybooks);
    if (corpus->parsed()) return run_corpus(directory, top, copybooks);
    fmt::print("ferrowick {}\n", ferrowick::version());
    return 0;
}
