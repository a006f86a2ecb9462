#include "commands/command.h"

#include <fmt/core.h>

#include <cstdio>

#include "ferrowick/support/text.h"

namespace ferrowick::cli {

LoadedFile load_program_file(const std::filesystem::path& path) {
    LoadedFile loaded;
    const std::string name = support::escape_control_characters(path.string());
    try {
        loaded.result = parse_cobol_file(path);
    } catch (const std::filesystem::filesystem_error& error) {
        loaded.read_error = "cannot read " + name + ": " + error.code().message();
        return loaded;
    }
    ParseResult& result = *loaded.result;
    if (result.programs.empty()) {
        std::string message = "no COBOL program in " + name;
        result.errors.push_back(message);
        result.diagnostics.push_back(
            {Diagnostic::Severity::ERROR, std::move(message), 1, 1, DiagnosticKind::NO_PROGRAM, path.string()});
    }
    return loaded;
}

void print_failure(const std::string& message) { fmt::print(stderr, "ferrowick: {}\n", message); }

std::string_view severity_name(Diagnostic::Severity severity) noexcept {
    return severity == Diagnostic::Severity::ERROR ? "error" : "warning";
}

std::string diagnostic_text(const std::string& file, const ParseResult& result) {
    const std::string name = support::escape_control_characters(file);
    std::string out;
    for (const Diagnostic& diagnostic : result.diagnostics) {
        out += fmt::format("{}:{}:{}: {}: {}\n", name, diagnostic.line, diagnostic.column,
                           severity_name(diagnostic.severity), diagnostic.message);
    }
    return out;
}

void print_diagnostics(const std::string& file, const ParseResult& result) {
    fmt::print(stderr, "{}", diagnostic_text(file, result));
}

}  // namespace ferrowick::cli
