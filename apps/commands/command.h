// What every command of the command line shares: the exit statuses, the form of a command (a
// small struct with its options as fields), reading a program file with plain-worded errors,
// and printing diagnostics as `file:line:column: severity: message`.
#pragma once

#include <CLI/CLI.hpp>

#include <filesystem>
#include <memory>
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
/// A file or directory cannot be read.
inline constexpr int EXIT_CANNOT_READ = 2;

/// A command: `attach` declares its subcommand and options on the application (the options
/// land in the command's fields), `run` does the work once the command line is parsed.
struct Command {
    virtual ~Command() = default;
    virtual void attach(CLI::App& app) = 0;
    virtual int run() const = 0;
    /// Whether the command line chose this command.
    bool chosen() const { return subcommand != nullptr && subcommand->parsed(); }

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
    /// A copybook error that ended this file: one line naming the member, the directories
    /// searched and the close matches; empty otherwise. `result` then holds no program.
    std::string copybook_error;
};

/// Reads and parses `path`, expanding COPY statements from `copybooks`' directories when it
/// has any. A file that cannot be read gives a `read_error` in plain words (the system's
/// reason, no library text); a copybook error ends the file with a `copybook_error` (and an
/// error in `result`); a readable file without any program gets a NO_PROGRAM error naming it.
LoadedFile load_program_file(const std::filesystem::path& path, const CopybookOptions& copybooks = {});

/// `ferrowick: MESSAGE` on the standard error.
void print_failure(const std::string& message);
/// The line `print_failure` prints, with its line end.
std::string failure_line(const std::string& message);

/// Each diagnostic as `file:line:column: severity: message` on the standard error, `file` being
/// the copybook where its text stands in one; a diagnostic without a place, and a copybook
/// error, is the one line `file: severity: message`.
void print_diagnostics(const std::string& file, const LoadedFile& loaded);

/// The lines `print_diagnostics` prints, as one text.
std::string diagnostic_lines(const std::string& file, const LoadedFile& loaded);

/// Writes `text` to `path` through a temporary file in the same directory, renamed over
/// `path` once written whole. Returns an error text in plain words, or nothing on success; on
/// failure `path` is left as it was.
std::optional<std::string> write_file_whole(const std::string& path, const std::string& text);

/// "error" or "warning".
std::string_view severity_name(Diagnostic::Severity severity) noexcept;

}  // namespace ferrowick::cli
