// What every command of the command line shares: the exit statuses, the form of a command (a
// small struct with its options as fields), reading a program file with plain-worded errors,
// and printing diagnostics as `file:line:column: severity: message`.
#pragma once

#include <CLI/CLI.hpp>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "commands/copybooks.h"
#include "ferrowick/parser.h"

namespace ferrowick::cli {

inline constexpr int EXIT_OK = 0;
/// A program has errors (or a file holds no program).
inline constexpr int EXIT_PARSE_ERRORS = 1;
/// Bad usage: unknown option, missing argument, no command.
inline constexpr int EXIT_USAGE = 2;
/// A file or directory cannot be read (or memory ran out on the way).
inline constexpr int EXIT_CANNOT_READ = 2;

/// How many diagnostics of one file are printed unless `--max-errors N` says otherwise; the
/// rest are counted in one line.
inline constexpr std::size_t DEFAULT_MAX_DIAGNOSTICS = 100;

/// A command: `attach` declares its subcommand and options on the application (the options
/// land in the command's fields), `run` does the work once the command line is parsed.
struct Command {
    virtual ~Command() = default;
    /// The subcommand's name on the command line.
    virtual const char* name() const = 0;
    virtual void attach(CLI::App& app) = 0;
    virtual int run() const = 0;
    /// Whether the command line chose this command.
    bool chosen() const { return subcommand != nullptr && subcommand->parsed(); }
    /// Declares the options every command shares (`--max-errors N`); after `attach`.
    void attach_shared_options();

    /// At most this many diagnostics per file are printed (0: all).
    std::size_t max_diagnostics = DEFAULT_MAX_DIAGNOSTICS;

protected:
    CLI::App* subcommand = nullptr;
};

/// A parsed file, or why it could not be read.
struct LoadedFile {
    std::optional<ParseResult> result;
    /// Where each line of the parsed text stands, when copybooks were spliced in.
    std::shared_ptr<const preprocess::SourceMap> source_map;
    /// "cannot read FILE: No such file or directory" and the like; empty when read.
    std::string read_error;
    /// A copybook error that ended this file (nesting, a cycle, a limit, a path outside the
    /// directories); empty otherwise. `result` then holds no program. A member that is not
    /// found ends nothing: it is an error of kind COPYBOOK_NOT_FOUND at its COPY in `result`.
    std::string copybook_error;
};

/// Reads and parses `path`, expanding COPY statements from `copybooks`' directories when it
/// has any. A file that cannot be read gives a `read_error` in plain words (the system's
/// reason, no library text); a copybook error ends the file with a `copybook_error` (and an
/// error in `result`); a readable file without any program gets a NO_PROGRAM error naming it.
LoadedFile load_program_file(const std::filesystem::path& path, const CopybookOptions& copybooks = {});

/// `load_program_file`, with why the file could not be read, or its diagnostics (at most
/// `max_diagnostics`), appended to `err` as `print_failure` and `print_diagnostics` print them.
LoadedFile load_reporting(const std::string& file, const CopybookOptions& copybooks, std::string& err,
                          std::size_t max_diagnostics);

/// A loaded file's status: EXIT_CANNOT_READ when unreadable, EXIT_PARSE_ERRORS with errors.
int status_of(const LoadedFile& loaded);

/// `ferrowick: MESSAGE` on the standard error.
void print_failure(const std::string& message);
/// The line `print_failure` prints, with its line end.
std::string failure_line(const std::string& message);

/// Each diagnostic as `file:line:column: severity: message` on the standard error, `file` being
/// the copybook where its text stands in one; a diagnostic without a place, and a copybook
/// error, is the one line `file: severity: message`. Past `max_diagnostics` (0: no bound) one
/// line counts the diagnostics left out.
void print_diagnostics(const std::string& file, const LoadedFile& loaded,
                       std::size_t max_diagnostics = DEFAULT_MAX_DIAGNOSTICS);

/// The lines `print_diagnostics` prints, as one text.
std::string diagnostic_lines(const std::string& file, const LoadedFile& loaded,
                             std::size_t max_diagnostics = DEFAULT_MAX_DIAGNOSTICS);

/// The line for a file whose work ran out of memory; the command goes on with the next file.
std::string out_of_memory_line(const std::string& file);

/// The lines of the copybook errors alone: the one that ended the file, or each member not
/// found.
std::string copybook_lines(const std::string& file, const LoadedFile& loaded);

/// Writes `text` to `path` through a temporary file in the same directory, renamed over
/// `path` once written whole. Returns an error text in plain words, or nothing on success; on
/// failure `path` is left as it was.
std::optional<std::string> write_file_whole(const std::string& path, const std::string& text);

/// Runs `work()`, which does one file's work and gives its status. When memory runs out on the
/// way, the out-of-memory line goes to `err` and the status is EXIT_CANNOT_READ, so that the
/// command can go on with the next file.
template <class Work>
int for_file(const std::string& file, std::string& err, Work&& work) {
    try {
        return work();
    } catch (const std::bad_alloc&) {
        err += out_of_memory_line(file);
        return EXIT_CANNOT_READ;
    }
}

/// "error" or "warning".
std::string_view severity_name(Diagnostic::Severity severity) noexcept;

}  // namespace ferrowick::cli
