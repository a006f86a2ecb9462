/*
 * Loads COBOL files for the commands and turns what went wrong into text and exit statuses.
 * load_program_file folds exceptions from reading and copybook expansion into a LoadedFile, and
 * the other functions read the outcome from its fields: no result means unreadable, a
 * copybook_error comes with a result that holds just that error. Lines are built as strings first,
 * so a command can collect them and print them when the file is done. Paths and messages pass
 * through escape_control_characters on their way into these lines, so a file name cannot send
 * control codes to the terminal. A separate helper writes an output file by way of a temporary
 * one.
 */
#include "commands/command.h"

#include <fmt/core.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "ferrowick/support/text.h"

namespace ferrowick::cli {

namespace {

// Whether the start of `path` holds a NUL byte outside a UTF-16 text (with its byte-order
// mark): binary data, not source text.
bool holds_binary_data(const std::filesystem::path& path) {
    // A file that cannot be opened gives zero bytes and so counts as not binary.
    std::ifstream in(path, std::ios::binary);
    std::string head(65536, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // The buffer starts out full of NUL bytes. Without cutting it to what was read, any file
    // shorter than 65536 bytes would look binary.
    head.resize(static_cast<std::size_t>(in.gcount()));
    const bool utf16 = head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF");
    return !utf16 && head.find('\0') != std::string::npos;
}

}  // namespace

// Adds to the subcommand, which must have been created by attach before this is called.
void Command::attach_shared_options() {
    subcommand->add_option("--max-errors", max_diagnostics, "Diagnostics printed per file at most (default 100; 0: all)")
        ->check(CLI::NonNegativeNumber);
}

LoadedFile load_program_file(const std::filesystem::path& path, const CopybookOptions& copybooks) {
    LoadedFile loaded;
    const std::string name = support::escape_control_characters(path.string());
    try {
        CopybookOptions::Parsed parsed = copybooks.parse(path);
        loaded.result = std::move(parsed.result);
        loaded.source_map = std::move(parsed.source_map);
    } catch (const std::filesystem::filesystem_error& error) {
        // This handler has to stand ahead of the one for std::runtime_error, from which
        // filesystem_error derives; otherwise the plain message of the error code would not be
        // used.
        loaded.read_error = "cannot read " + name + ": " + error.code().message();
        return loaded;
    } catch (const preprocess::CopybookError& error) {
        loaded.copybook_error = support::escape_control_characters(error.what());
        // An empty result is made on purpose: status_of then reports a parse error, not an
        // unreadable file. Returning from here also skips the "no COBOL program" message below,
        // which would only hide the cause.
        loaded.result.emplace();
        loaded.result->errors.push_back(loaded.copybook_error);
        loaded.result->diagnostics.push_back(
            {Diagnostic::Severity::ERROR, loaded.copybook_error, error.line, error.column, DiagnosticKind::COPYBOOK_ERROR,
             path.string(), error.file});
        return loaded;
    } catch (const std::runtime_error& error) {
        // Over the total expansion limit, or undecodable with a strict encoding.
        loaded.read_error = "cannot read " + name + ": " + error.what();
        return loaded;
    }
    ParseResult& result = *loaded.result;
    if (result.programs.empty()) {
        // First, so that it stands above whatever the parse made of the text.
        std::string message = "no COBOL program in " + name;
        // The file is opened a second time only in this case, to explain why nothing was found.
        if (holds_binary_data(path)) message += ": the file holds binary data, not source text";
        // Both lists need the message: the exit status is taken from errors, the printed lines
        // from diagnostics. The line and column of 0 make it print without a place.
        result.errors.insert(result.errors.begin(), message);
        result.diagnostics.insert(result.diagnostics.begin(), {Diagnostic::Severity::ERROR, std::move(message), 0, 0,
                                                               DiagnosticKind::NO_PROGRAM, path.string()});
    }
    return loaded;
}

LoadedFile load_reporting(const std::string& file, const CopybookOptions& copybooks, std::string& err,
                          std::size_t max_diagnostics) {
    LoadedFile loaded = load_program_file(file, copybooks);
    err += loaded.result ? diagnostic_lines(file, loaded, max_diagnostics) : failure_line(loaded.read_error);
    return loaded;
}

// Only errors count; a file whose diagnostics are all warnings gives EXIT_OK.
int status_of(const LoadedFile& loaded) {
    if (!loaded.result) return EXIT_CANNOT_READ;
    return loaded.result->errors.empty() ? EXIT_OK : EXIT_PARSE_ERRORS;
}

std::string failure_line(const std::string& message) { return fmt::format("ferrowick: {}\n", message); }

// The text is passed as an argument and not as the format, so braces in a file name or message are
// printed as they are.
void print_failure(const std::string& message) { fmt::print(stderr, "{}", failure_line(message)); }

std::string_view severity_name(Diagnostic::Severity severity) noexcept {
    return severity == Diagnostic::Severity::ERROR ? "error" : "warning";
}

namespace {

// `file:line:column: severity: message`, the file being the copybook where the text stands in
// one; `file: severity: message` for a diagnostic without a place.
std::string diagnostic_line(const std::string& name, const Diagnostic& diagnostic) {
    const std::string message = support::escape_control_characters(diagnostic.message);
    if (diagnostic.line <= 0) return fmt::format("{}: {}: {}\n", name, severity_name(diagnostic.severity), message);
    return fmt::format("{}:{}: {}: {}\n", CopybookOptions::place(name, diagnostic.file, diagnostic.line),
                       diagnostic.column, severity_name(diagnostic.severity), message);
}

}  // namespace

std::string diagnostic_lines(const std::string& file, const LoadedFile& loaded, std::size_t max_diagnostics) {
    const std::string name = support::escape_control_characters(file);
    // A copybook failure leaves exactly one diagnostic, which is printed whatever the limit is.
    if (!loaded.copybook_error.empty()) return diagnostic_line(name, loaded.result->diagnostics.front());
    std::string out;
    if (!loaded.result) return out;
    const std::vector<Diagnostic>& diagnostics = loaded.result->diagnostics;
    // A limit of 0 means no limit. With 250 diagnostics and a limit of 100, 100 lines are printed
    // and the closing line says 150 more.
    const std::size_t shown = max_diagnostics == 0 ? diagnostics.size() : std::min(max_diagnostics, diagnostics.size());
    for (std::size_t i = 0; i < shown; ++i) out += diagnostic_line(name, diagnostics[i]);
    if (shown < diagnostics.size()) {
        out += fmt::format("{}: {} more diagnostics not shown (--max-errors N shows N, 0 all)\n", name,
                           diagnostics.size() - shown);
    }
    return out;
}

// Gives only the diagnostics about copybooks that were not found, or the one error that stopped
// the expansion. No limit applies here.
std::string copybook_lines(const std::string& file, const LoadedFile& loaded) {
    const std::string name = support::escape_control_characters(file);
    if (!loaded.copybook_error.empty()) return diagnostic_line(name, loaded.result->diagnostics.front());
    std::string out;
    if (!loaded.result) return out;
    for (const Diagnostic& diagnostic : loaded.result->diagnostics) {
        if (diagnostic.kind == DiagnosticKind::COPYBOOK_NOT_FOUND) out += diagnostic_line(name, diagnostic);
    }
    return out;
}

void print_diagnostics(const std::string& file, const LoadedFile& loaded, std::size_t max_diagnostics) {
    fmt::print(stderr, "{}", diagnostic_lines(file, loaded, max_diagnostics));
}

std::string out_of_memory_line(const std::string& file) {
    return failure_line(support::escape_control_characters(file) + ": out of memory; the file is left out");
}

// Returns nothing on success and the message to show on failure. The text goes to a temporary file
// that is then renamed, so a reader of the path does not meet a half-written file.
std::optional<std::string> write_file_whole(const std::string& path, const std::string& text) {
    const std::string shown = support::escape_control_characters(path);
    const std::filesystem::path target(path);
    // Placed in the target's own directory because a rename does not work across file systems. The
    // process id keeps two processes writing the same target from sharing a temporary file.
    const std::filesystem::path temporary =
        target.parent_path() / ("." + target.filename().string() + ".tmp-" + std::to_string(::getpid()));
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (out == nullptr) return "cannot write " + shown + ": " + std::strerror(errno);
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    const int write_error = errno;
    // The result of closing counts too, since buffered bytes may reach the file only now and a
    // full disk can show up here first.
    const bool closed = std::fclose(out) == 0;
    std::error_code ignored;
    if (!written || !closed) {
        std::filesystem::remove(temporary, ignored);
        return "cannot write " + shown + ": " + std::strerror(written ? errno : write_error);
    }
    std::error_code renamed;
    // Replaces an existing target in one step. If it fails, the old target is left as it was and
    // the temporary file is removed.
    std::filesystem::rename(temporary, target, renamed);
    if (renamed) {
        std::filesystem::remove(temporary, ignored);
        return "cannot write " + shown + ": " + renamed.message();
    }
    return std::nullopt;
}

}  // namespace ferrowick::cli
