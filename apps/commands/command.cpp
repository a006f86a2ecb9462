#include "commands/command.h"

#include <fmt/core.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "ferrowick/support/text.h"

namespace ferrowick::cli {

LoadedFile load_program_file(const std::filesystem::path& path, const CopybookOptions& copybooks) {
    LoadedFile loaded;
    const std::string name = support::escape_control_characters(path.string());
    try {
        CopybookOptions::Parsed parsed = copybooks.parse(path);
        loaded.result = std::move(parsed.result);
        loaded.source_map = std::move(parsed.source_map);
    } catch (const std::filesystem::filesystem_error& error) {
        loaded.read_error = "cannot read " + name + ": " + error.code().message();
        return loaded;
    } catch (const preprocess::CopybookError& error) {
        loaded.copybook_error = support::escape_control_characters(error.what());
        loaded.result.emplace();
        loaded.result->errors.push_back(loaded.copybook_error);
        loaded.result->diagnostics.push_back(
            {Diagnostic::Severity::ERROR, loaded.copybook_error, 1, 1, DiagnosticKind::COPYBOOK_ERROR, path.string()});
        return loaded;
    } catch (const std::runtime_error& error) {
        // Over the total expansion limit, or undecodable with a strict encoding.
        loaded.read_error = "cannot read " + name + ": " + error.what();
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

std::string failure_line(const std::string& message) { return fmt::format("ferrowick: {}\n", message); }

void print_failure(const std::string& message) { std::fputs(failure_line(message).c_str(), stderr); }

std::string_view severity_name(Diagnostic::Severity severity) noexcept {
    return severity == Diagnostic::Severity::ERROR ? "error" : "warning";
}

std::string diagnostic_lines(const std::string& file, const LoadedFile& loaded) {
    const std::string name = support::escape_control_characters(file);
    if (!loaded.copybook_error.empty()) return fmt::format("{}: error: {}\n", name, loaded.copybook_error);
    std::string out;
    if (!loaded.result) return out;
    for (const Diagnostic& diagnostic : loaded.result->diagnostics) {
        if (diagnostic.line <= 0) {
            out += fmt::format("{}: {}: {}\n", name, severity_name(diagnostic.severity), diagnostic.message);
            continue;
        }
        out += fmt::format("{}:{}: {}: {}\n", CopybookOptions::place(name, diagnostic.file, diagnostic.line),
                           diagnostic.column, severity_name(diagnostic.severity), diagnostic.message);
    }
    return out;
}

void print_diagnostics(const std::string& file, const LoadedFile& loaded) {
    fmt::print(stderr, "{}", diagnostic_lines(file, loaded));
}

std::optional<std::string> write_file_whole(const std::string& path, const std::string& text) {
    const std::string shown = support::escape_control_characters(path);
    const std::filesystem::path target(path);
    const std::filesystem::path temporary =
        target.parent_path() / ("." + target.filename().string() + ".tmp-" + std::to_string(::getpid()));
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (out == nullptr) return "cannot write " + shown + ": " + std::strerror(errno);
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    const int write_error = errno;
    const bool closed = std::fclose(out) == 0;
    std::error_code ignored;
    if (!written || !closed) {
        std::filesystem::remove(temporary, ignored);
        return "cannot write " + shown + ": " + std::strerror(written ? errno : write_error);
    }
    std::error_code renamed;
    std::filesystem::rename(temporary, target, renamed);
    if (renamed) {
        std::filesystem::remove(temporary, ignored);
        return "cannot write " + shown + ": " + renamed.message();
    }
    return std::nullopt;
}

}  // namespace ferrowick::cli
