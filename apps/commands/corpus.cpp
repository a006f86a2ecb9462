/*
 * Parses the program files found under one directory in parallel and prints totals for them. `run`
 * lists and sorts the files, then its threads draw indexes from one shared atomic counter, and
 * each stores what `examine` returns in the outcome slot of that index. Once the threads have
 * joined, one thread adds up the slots and prints, so the totals need no lock. `examine` turns
 * exceptions into failed outcomes, because one that escaped a thread's function would end the
 * process.
 */
#include "commands/corpus.h"

#include <fmt/core.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "ferrowick/support/text.h"

namespace ferrowick::cli {

namespace {

namespace fs = std::filesystem;

// The extension is upper-cased before the comparison, so `pay.cbl` and `PAY.CBL` both count.
bool is_program_file(const fs::path& path) {
    const std::string extension = support::upper(path.extension().string());
    return extension == ".CBL" || extension == ".COB" || extension == ".COBOL";
}

// Diagnostics that name a verb no statement parser claimed.
bool is_unclaimed_verb(const Diagnostic& diagnostic) {
    // A diagnostic with an empty subject is left out, as it would become a nameless row in the
    // verb table.
    return (diagnostic.kind == DiagnosticKind::UNSUPPORTED_STATEMENT ||
            diagnostic.kind == DiagnosticKind::UNPARSED_TOKENS) &&
           !diagnostic.subject.empty();
}

// What one file gave: its figures, the verbs no parser claimed, and the lines it has for the
// standard error.
struct FileOutcome {
    // When set, `run` prints `messages` and counts one failure, but adds none of the figures
    // below.
    bool failed = false;
    std::int64_t lines = 0;
    std::size_t errors = 0;
    std::size_t warnings = 0;
    std::size_t programs = 0;
    // One entry per diagnostic, duplicates kept, because `run` counts occurrences from them.
    std::vector<std::string> unclaimed_verbs;
    std::string messages;
};

FileOutcome examine(const fs::path& file, const CopybookOptions& copybooks) {
    FileOutcome outcome;
    try {
        const LoadedFile loaded = load_program_file(file, copybooks);
        if (!loaded.result) {
            outcome.failed = true;
            outcome.messages = failure_line(loaded.read_error);
            return outcome;
        }
        // Only copybook errors are shown line by line here; the other diagnostics reach the report
        // as counts.
        outcome.messages = copybook_lines(file.string(), loaded);
        const ParseResult& result = *loaded.result;
        outcome.lines = result.line_count;
        outcome.errors = result.errors.size();
        outcome.warnings = result.warnings.size();
        outcome.programs = result.programs.size();
        for (const Diagnostic& diagnostic : result.diagnostics) {
            if (is_unclaimed_verb(diagnostic)) outcome.unclaimed_verbs.push_back(diagnostic.subject);
        }
    } catch (const std::bad_alloc&) {
        // A fresh outcome drops the figures stored before the exception. This handler must stay
        // ahead of the next one, since std::bad_alloc is itself a std::exception.
        outcome = FileOutcome{.failed = true};
        outcome.messages = out_of_memory_line(file.string());
    } catch (const std::exception& exc) {
        outcome = FileOutcome{.failed = true};
        outcome.messages =
            failure_line(support::escape_control_characters(file.string()) + ": parse failed: " + exc.what());
    }
    return outcome;
}

}  // namespace

void CorpusCommand::attach(CLI::App& app) {
    subcommand = app.add_subcommand(name(), "Parse every program under a directory and report totals");
    subcommand->add_option("dir", directory, "Directory of COBOL programs (.cbl, .cob)")->required();
    subcommand->add_option("--top", top, "How many of the verbs without parser to list");
    subcommand->add_option("--jobs", jobs, "Threads that parse at most (default: one per hardware thread)")
        ->check(CLI::PositiveNumber);
    copybooks.attach(*subcommand);
}

int CorpusCommand::run() const {
    std::error_code error;
    // With an error code the check gives false instead of throwing; the second check only picks
    // the wording of the message.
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
    // Directory iteration has no specified order, so sorting is what makes the report repeatable.
    std::sort(files.begin(), files.end());

    // Programs are parsed on `jobs` threads (every hardware thread by default), each file on its
    // own; the figures and the messages are gathered in file order afterwards, so the report
    // does not depend on which thread took which file.
    std::vector<FileOutcome> outcomes(files.size());
    const auto start = std::chrono::steady_clock::now();
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        // `next++` hands out each index once, so no two threads write the same slot. With 3 files
        // and 2 threads, indexes 0 to 2 are worked on, and the draws of 3 and 4 end the loops.
        for (std::size_t i = next++; i < files.size(); i = next++) outcomes[i] = examine(files[i], copybooks);
    };
    const std::size_t wanted = jobs > 0 ? jobs : std::thread::hardware_concurrency();
    // hardware_concurrency may return 0, which becomes 1 here. 8 wanted threads for 3 files become
    // 3; without files the upper bound is still 1, as clamp needs bounds in order.
    const std::size_t threads = std::clamp<std::size_t>(wanted, 1, std::max<std::size_t>(files.size(), 1));
    {
        // The calling thread works too, so the loop starts at 1. Leaving this block joins the
        // threads, which must happen before `outcomes` is read.
        std::vector<std::jthread> workers;
        for (std::size_t t = 1; t < threads; ++t) workers.emplace_back(work);
        work();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::int64_t lines = 0;
    std::size_t errors = 0, warnings = 0, files_with_errors = 0, failures = 0, programs = 0;
    std::map<std::string, std::size_t> verbs;
    std::string with_errors;
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        const FileOutcome& outcome = outcomes[i];
        // Printed before the failure check, since a file that was read may have messages too.
        fmt::print(stderr, "{}", outcome.messages);
        if (outcome.failed) {
            ++failures;
            continue;
        }
        lines += outcome.lines;
        errors += outcome.errors;
        warnings += outcome.warnings;
        programs += outcome.programs;
        if (outcome.errors > 0) {
            ++files_with_errors;
            with_errors += fmt::format("  {}: {} errors\n", support::escape_control_characters(files[i].string()),
                                       outcome.errors);
        }
        for (const std::string& verb : outcome.unclaimed_verbs) ++verbs[verb];
    }
    fmt::print("files: {}\nprograms: {}\nlines: {}\nerrors: {} (in {} files)\n{}warnings: {}\nfailures: {}\n",
               files.size(), programs, lines, errors, files_with_errors, with_errors, warnings, failures);
    fmt::print("seconds: {:.3f}\nlines per second: {:.0f}\n", seconds,
               seconds > 0 ? static_cast<double>(lines) / seconds : 0.0);
    std::vector<std::pair<std::string, std::size_t>> ranked(verbs.begin(), verbs.end());
    // The map delivers verbs in name order and the stable sort keeps it among equal counts: A 2, B
    // 5, C 2 is listed as B, A, C.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    fmt::print("verbs without parser: {}\n", ranked.size());
    for (std::size_t i = 0; i < ranked.size() && i < top; ++i) fmt::print("  {:<20} {}\n", ranked[i].first, ranked[i].second);
    // An unreadable file outweighs parse errors in the exit status.
    if (failures > 0) return EXIT_CANNOT_READ;
    return files_with_errors == 0 ? EXIT_OK : EXIT_PARSE_ERRORS;
}

}  // namespace ferrowick::cli
