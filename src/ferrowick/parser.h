// The front end's parsing services: the whole-program parse (`parse_cobol`, the host parser
// `Ferrowick`; in parser/*.cpp) over the token stream of tokenstream.h, which this header
// re-exports with the lexer's fixed-format detection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ferrowick/core/diagnostic.h"
#include "ferrowick/core/interfaces.h"
#include "ferrowick/lexer.h"
#include "ferrowick/models/sourcemap.h"
#include "ferrowick/models/statements/hostcommands.h"
#include "ferrowick/plugins/core.h"
#include "ferrowick/tokenstream.h"

namespace ferrowick {

// ---------------------------------------------------------------- fixed-format detection

// `_detect_fixed_format(source)`, the detector the parse uses, is the lexer's (lexer.h,
// included above); callers of the front end reach it through this header too.

// ---------------------------------------------------------------- whole-program parse

/// How `parse_cobol` reads a source.
struct ParseOptions {
    /// Names the source in messages.
    std::string filename = "<string>";
    /// Format override: true fixed, false free; absent: detected.
    std::optional<bool> fixed_format;
    /// FAIL_FAST: the first error reaches the caller. COLLECT_ALL: errors are recorded and the
    /// parse goes on.
    plugins::ErrorRecoveryMode error_recovery = plugins::ErrorRecoveryMode::COLLECT_ALL;
    plugins::DialectType dialect = plugins::DialectType::MAINFRAMEDIALECT;
    /// Programs nest at most this deep (nested programs inside nested programs).
    std::size_t max_program_depth = 64;
    /// Fixed format whose lines were prepared already (comment lines emptied, continuation
    /// lines joined, columns 73 on dropped), as COPY expansion hands them over: text past
    /// column 72 is program text and is not cut.
    bool keep_text_past_column_72 = false;
    /// The line map of a source put together from several files (COPY expansion): every
    /// location of the model names it, each program holds it, and the diagnostics stand in the
    /// file, line and column where their text stands.
    std::shared_ptr<const models::SourceMap> source_map;
};

using core::DiagnosticKind;

/// One recorded error or warning with its place, its kind and its subject (the verb, the
/// member, the token; empty when the kind has none). The place is a line and column of `file`
/// (empty: the source parsed, else a copybook's path); line 0: the diagnostic has no place.
struct Diagnostic {
    enum class Severity { ERROR, WARNING };
    Severity severity = Severity::ERROR;
    std::string message;
    std::int64_t line = 0;
    std::int64_t column = 0;
    DiagnosticKind kind = DiagnosticKind::OTHER;
    std::string subject;
    std::string file;
    bool operator==(const Diagnostic&) const = default;
};

/// What `parse_cobol` returns. `errors` and `warnings` are texts the caller may extend; their
/// places are those of `diagnostics`.
struct ParseResult {
    /// The first program of the source, or null when none was produced.
    std::shared_ptr<models::CobolProgram> ast;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
    /// Every outermost program of the source in order (`ast` is the first); nested programs
    /// are contained programs of their parent.
    std::vector<std::shared_ptr<models::CobolProgram>> programs;
    /// The errors and warnings in the order recorded, with line and column.
    std::vector<Diagnostic> diagnostics;
    /// Source lines the parse read (lines of the text handed in, ended by LF, CR LF or CR).
    std::int64_t line_count = 0;
};

/// The host parser: drives the lexer pipeline and the division parsers over one source and
/// records errors and warnings. One object parses one source; `parse` may be called again
/// for another source and starts afresh. It hands the EXEC parsers the source lines.
class Ferrowick : public core::IHostParser, public core::ISourceTextHost {
public:
    explicit Ferrowick(ParseOptions options = {});
    ~Ferrowick() override;
    Ferrowick(const Ferrowick&) = delete;
    Ferrowick& operator=(const Ferrowick&) = delete;

    /// Parses `source` (a text, never taken for a path). Under FAIL_FAST the first error is
    /// thrown (a ParseError or LexerError); otherwise every error is recorded in the result.
    ParseResult parse(std::string_view source);

    const ParseOptions& options() const noexcept { return options_; }

    // --- the host contract ---
    models::CobolProgram* current_program() const override;
    std::optional<plugins::ErrorRecoveryMode> error_recovery() const override { return options_.error_recovery; }
    std::optional<std::string> current_section() const override;
    std::optional<std::string> current_division() const override { return current_division_; }
    bool has_add_error() const override { return true; }
    void add_error(const plugins::ParseError& error) override;
    bool has_add_warning() const override { return true; }
    void add_warning(const std::string& message) override;
    void add_warning_of(DiagnosticKind kind, const std::string& subject, const std::string& message) override;
    void add_warning_at(const models::SourceLocation& location, DiagnosticKind kind, const std::string& subject,
                        const std::string& message) override;
    bool has_create_error() const override { return true; }
    plugins::ParseError create_error(const std::string& message, const models::SourceLocation* location) override;
    bool has_parse_statement() const override { return true; }
    /// Parses the statement at the host stream's position through the statement registry;
    /// nullptr when no parser claims it (nothing consumed then) or outside a parse.
    models::NodePtr parse_statement() override;

    /// The division parsers report the section they are reading here (absent: none).
    void set_current_section(std::optional<std::string> section) { current_section_ = std::move(section); }

    /// The text the lexer read (fixed format: normalized, so columns are those of the file),
    /// split into lines (those of the last parse).
    const support::SourceLines* source_lines() const override { return &source_lines_; }
    /// The source text from `from` (inclusive) to `to` (exclusive), line breaks kept as line
    /// feeds; locations past the text are clamped.
    std::string source_slice(const models::SourceLocation& from, const models::SourceLocation& to) const;
    /// The stream being parsed, or nullptr outside a parse.
    TokenStream* token_stream() const noexcept { return stream_.get(); }

private:
    struct Impl;
    friend struct Impl;

    ParseOptions options_;
    std::unique_ptr<TokenStream> stream_;
    support::SourceLines source_lines_;
    std::vector<models::CobolProgram*> program_stack_;
    std::optional<std::string> current_division_;
    std::optional<std::string> current_section_;
    bool in_procedure_ = false;
    // The source declares DECIMAL-POINT IS COMMA, and the lexer read its numbers so.
    bool decimal_point_is_comma_ = false;
    ParseResult* result_ = nullptr;
    // Procedure section lookup cache: stream position scanned up to and the section found.
    mutable std::size_t section_scan_position_ = 0;
    mutable std::size_t section_scan_start_ = 0;
    mutable std::optional<std::string> section_scan_answer_;

    void record(Diagnostic diagnostic);
    // A warning of the front end's own at `token`.
    void warn_at(const Token& token, DiagnosticKind kind, const std::string& subject, const std::string& message);
    // The diagnostics moved to the files and lines where their text stands, and the programs
    // given the line map their locations name.
    void place_in_files(ParseResult& result) const;
    void record_error(const plugins::ParseError& error, DiagnosticKind kind, const std::string& subject);
};

/// Parses one COBOL source text (never taken for a path).
ParseResult parse_cobol(std::string_view source, const ParseOptions& options = {});

/// Reads `path` and parses its text; the file name in messages is the path unless the options
/// name one. Bytes that are no UTF-8 become U+FFFD, with a warning. Throws
/// std::filesystem::filesystem_error when the file cannot be read; its code says why
/// (no such file or directory, is a directory, permission denied, ...).
ParseResult parse_cobol_file(const std::filesystem::path& path, ParseOptions options = {});

}  // namespace ferrowick
