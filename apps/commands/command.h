// What every command of the command line shares: the exit statuses, the form of a command (a
// small struct with its options as fields), reading a program file with plain-worded errors,
// and printing diagnostics as `file:line:column: severity: message`.
#pragma once

#include <CLI/CLI.hpp>

#include <filesystem>
#include <optional>
#include <string>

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
    /// "cannot read FILE: No such file or directory" and the like; empty when read.
    std::string read_error;
};

/// Reads and parses `path`. A file that cannot be read gives a `read_error` in plain words
/// (the system's reason, no library text); a readable file without any program gets a
/// NO_PROGRAM error naming the file.
LoadedFile load_program_file(const std::filesystem::path& path);

/// `ferrowick: MESSAGE` on the standard error.
void print_failure(const std::string& message);

/// Each diagnostic as `file:line:column: severity: message` on the standard error.
void print_diagnostics(const std::string& file, const ParseResult& result);
/// The same lines as one text, for commands that print them later.
std::string diagnostic_text(const std::string& file, const ParseResult& result);

/// "error" or "warning".
std::string_view severity_name(Diagnostic::Severity severity) noexcept;

}  // namespace ferrowick::cli
