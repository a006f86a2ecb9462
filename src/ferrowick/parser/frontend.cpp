// The whole-program parse: lexing through the lexer pipeline, the compiler-directing text that
// the division parsers never see, the division loop over every program of a source (nested
// programs included), and the host parser that records errors and warnings.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <sstream>
#include <system_error>
#include <unordered_map>

#include "ferrowick/core/registry.h"
#include "ferrowick/models/division.h"
#include "ferrowick/models/program.h"
#include "ferrowick/parser.h"
#include "ferrowick/parsers/divisions/data.h"
#include "ferrowick/parsers/divisions/environment.h"
#include "ferrowick/parsers/divisions/identification.h"
#include "ferrowick/parsers/divisions/machineclauses.h"
#include "ferrowick/parsers/divisions/procedure.h"
#include "ferrowick/parsers/statements/_utils.h"
#include "ferrowick/preprocess.h"
#include "ferrowick/support/json.h"
#include "ferrowick/support/profiler.h"
#include "ferrowick/support/text.h"

namespace ferrowick {

namespace {

using parsers::divisions::at_division_boundary;
using parsers::divisions::at_end_program;
using parsers::statements::division_of_token;
using parsers::statements::token_value_upper;
using parsers::statements::Letters;
using parsers::statements::may_begin_with;
using parsers::statements::word_is;
using models::Division;

constexpr Letters DIVISION_LEAD("d");

// The division that the header at `tokens[i]` opens (none when it opens none).
std::optional<Division> header_at(const std::vector<Token>& tokens, std::size_t i) {
    const Token& token = tokens[i];
    const bool division_follows = i + 1 < tokens.size() && may_begin_with(tokens[i + 1], DIVISION_LEAD) &&
                                  parsers::divisions::keyword_is(tokens[i + 1], "DIVISION");
    if (!is_division_header(token.type) && !division_follows) return std::nullopt;
    return division_of_token(token);
}

// Where the stream stands: which division header, if any.
std::optional<Division> header_here(const core::ITokenStream& stream) {
    if (!at_division_boundary(stream)) return std::nullopt;
    for (std::int64_t offset = 0; offset < 64; ++offset) {
        const Token* token = stream.peek(offset);
        if (token == nullptr) return std::nullopt;
        if (is_layout(token->type)) continue;
        switch (token->type) {
            case TokenType::IDENTIFICATION_DIVISION: return Division::IDENTIFICATION;
            case TokenType::ENVIRONMENT_DIVISION: return Division::ENVIRONMENT;
            case TokenType::DATA_DIVISION: return Division::DATA;
            case TokenType::PROCEDURE_DIVISION: return Division::PROCEDURE;
            default: return division_of_token(*token);
        }
    }
    return std::nullopt;
}

// A range of lines between DECLARATIVES and END DECLARATIVES.
struct LineRange {
    std::int64_t first;
    std::int64_t last;
};

// What the filter took out of the token list.
struct Filtered {
    std::vector<Token> tokens;
    std::vector<LineRange> declaratives;
    // COPY and REPLACE statements taken out, with the COPY member named.
    struct Directive {
        std::string verb;
        std::string member;
        models::SourceLocation location;
    };
    std::vector<Directive> skipped_directives;
    // Upper-cased program names after END PROGRAM, with their counts.
    std::unordered_map<std::string, std::int64_t> end_program_names;
};

// Two '=' next to each other: a pseudo-text delimiter.
bool pseudo_text_delimiter(const std::vector<Token>& tokens, std::size_t i) {
    return i + 1 < tokens.size() && tokens[i].value == "=" && tokens[i + 1].value == "=" &&
           tokens[i].location.line == tokens[i + 1].location.line &&
           tokens[i].location.column + 1 == tokens[i + 1].location.column;
}

// The index of the last token of the COPY or REPLACE statement at `i`: its period (periods in
// pseudo-text do not end it), or the token before a division header or the end.
std::size_t directive_end(const std::vector<Token>& tokens, std::size_t i) {
    bool in_pseudo_text = false;
    std::size_t j = i + 1;
    while (j < tokens.size() && tokens[j].type != TokenType::EOF_) {
        if (pseudo_text_delimiter(tokens, j)) {
            in_pseudo_text = !in_pseudo_text;
            j += 2;
            continue;
        }
        if (!in_pseudo_text && (tokens[j].type == TokenType::PERIOD)) return j;
        if (!in_pseudo_text && header_at(tokens, j)) break;
        ++j;
    }
    return j - 1;
}

// Whether the token at `i` begins its line and the next line opens an IDENTIFICATION
// DIVISION: a CBL or PROCESS line between programs that have no END PROGRAM.
bool options_line_before_program(const std::vector<Token>& tokens, std::size_t i) {
    const std::int64_t line = tokens[i].location.line;
    if (i > 0 && tokens[i - 1].location.line == line) return false;
    std::size_t j = i + 1;
    while (j < tokens.size() && tokens[j].location.line == line) ++j;
    return j < tokens.size() && header_at(tokens, j) == Division::IDENTIFICATION;
}

// The words the filter acts on, and the words it looks for after them.
enum class FilterWord { END, PROGRAM, COPY, REPLACE, CBL, PROCESS, SKIP, TITLE, DECLARATIVES, DIVISION };
constexpr parsers::statements::WordTable<FilterWord, 13> FILTER_WORDS(std::array<parsers::statements::WordKind<FilterWord>, 13>{{
    {"END", FilterWord::END},
    {"PROGRAM", FilterWord::PROGRAM},
    {"COPY", FilterWord::COPY},
    {"REPLACE", FilterWord::REPLACE},
    {"CBL", FilterWord::CBL},
    {"PROCESS", FilterWord::PROCESS},
    {"SKIP1", FilterWord::SKIP},  // SKIP1-3 and EJECT: page directives
    {"SKIP2", FilterWord::SKIP},
    {"SKIP3", FilterWord::SKIP},
    {"EJECT", FilterWord::SKIP},
    {"TITLE", FilterWord::TITLE},
    {"DECLARATIVES", FilterWord::DECLARATIVES},
    {"DIVISION", FilterWord::DIVISION},
}});
// The letters that the filter words begin with.
constexpr Letters FILTER_WORD_LEADS("cdeprst");

// Removes the compiler-directing text that no division parser reads: CBL and PROCESS lines
// before a program, SKIP1/2/3, EJECT and TITLE outside the PROCEDURE DIVISION, COPY statements
// (with their member noted), and the DECLARATIVES markers (their line range noted). One pass
// over the tokens, which hold no layout tokens (the lexer makes none for the parse).
Filtered filter_tokens(std::vector<Token> tokens) {
    Filtered out;
    // The tokens kept move down in place: slot `kept` never passes `i`, so every token still to
    // be read stands where it was, and the one look behind (options_line_before_program) reads
    // only the location of the token before `i`, which no write reaches and a move leaves as is.
    std::size_t kept = 0;
    const auto keep = [&](std::size_t i) {
        if (kept != i) tokens[kept] = std::move(tokens[i]);
        ++kept;
    };
    bool in_procedure = false;
    bool between_programs = true;
    std::int64_t declaratives_start = -1;  // line of the open DECLARATIVES, -1: none
    const std::size_t n = tokens.size();
    auto period_at = [&](std::size_t i) { return i < n && tokens[i].type == TokenType::PERIOD; };

    // The word of each token is looked up once: the look-ahead at i + 1 is kept for the step
    // that reads it next. A move (keep) only writes below the token read, so it stays valid.
    std::size_t looked_up_at = n;
    std::optional<FilterWord> looked_up;
    const auto word_at = [&](std::size_t j) -> std::optional<FilterWord> {
        if (j >= n) return std::nullopt;
        if (j != looked_up_at) {
            // A literal is never one of these words, whatever its text.
            looked_up = !is_literal(tokens[j].type) && may_begin_with(tokens[j], FILTER_WORD_LEADS)
                            ? parsers::statements::word_kind(tokens[j], FILTER_WORDS)
                            : std::nullopt;
            looked_up_at = j;
        }
        return looked_up;
    };

    for (std::size_t i = 0; i < n; ++i) {
        Token& token = tokens[i];
        if (token.type == TokenType::EOF_) {
            keep(i);
            continue;
        }
        const std::optional<FilterWord> word = word_at(i);
        const std::optional<FilterWord> next = word_at(i + 1);
        if (is_division_header(token.type) || next == FilterWord::DIVISION) {
            if (const std::optional<Division> header = division_of_token(token)) {
                in_procedure = header == Division::PROCEDURE;
                between_programs = false;
                keep(i);
                continue;
            }
        }
        if (word == FilterWord::END && next == FilterWord::PROGRAM) {
            in_procedure = false;
            if (i + 2 < n && tokens[i + 2].type != TokenType::PERIOD && tokens[i + 2].type != TokenType::EOF_) {
                ++out.end_program_names[token_value_upper(tokens[i + 2])];
            }
            between_programs = true;
            keep(i);
            continue;
        }
        if (token.type == TokenType::COPY || word == FilterWord::COPY || word == FilterWord::REPLACE) {
            std::string member = i + 1 < n && tokens[i + 1].type != TokenType::PERIOD && tokens[i + 1].type != TokenType::EOF_
                                     ? tokens[i + 1].value
                                     : std::string();
            out.skipped_directives.push_back({word == FilterWord::REPLACE ? "REPLACE" : "COPY", member, token.location});
            i = directive_end(tokens, i);
            continue;
        }
        if ((word == FilterWord::CBL || word == FilterWord::PROCESS) &&
            (between_programs || options_line_before_program(tokens, i))) {
            const std::int64_t line = token.location.line;
            while (i + 1 < n && tokens[i + 1].location.line == line && tokens[i + 1].type != TokenType::EOF_) ++i;
            continue;
        }
        if (!in_procedure && word == FilterWord::SKIP) {
            if (period_at(i + 1)) ++i;
            continue;
        }
        if (!in_procedure && word == FilterWord::TITLE && i + 1 < n && tokens[i + 1].type == TokenType::STRING_LITERAL) {
            ++i;
            if (period_at(i + 1)) ++i;
            continue;
        }
        if (in_procedure && word == FilterWord::DECLARATIVES && period_at(i + 1)) {
            declaratives_start = token.location.line;
            ++i;
            continue;
        }
        if (in_procedure && word == FilterWord::END && next == FilterWord::DECLARATIVES) {
            out.declaratives.push_back({declaratives_start >= 0 ? declaratives_start : token.location.line, token.location.line});
            declaratives_start = -1;
            ++i;
            if (period_at(i + 1)) ++i;
            continue;
        }
        keep(i);
    }
    if (declaratives_start >= 0) out.declaratives.push_back({declaratives_start, std::numeric_limits<std::int64_t>::max()});
    tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(kept), tokens.end());
    out.tokens = std::move(tokens);
    return out;
}

// The lexer's warnings name their place in their text (" at line N, column C"), in the lines of
// the text it read: `message` with that place given as `line` and `column` of the file where
// the text stands instead.
void rename_lexer_place(std::string& message, std::int64_t text_line, std::int64_t text_column, std::int64_t line,
                        std::int64_t column) {
    const std::string named = " at line " + std::to_string(text_line) + ", column " + std::to_string(text_column);
    const std::size_t at = message.find(named);
    if (at == std::string::npos) return;
    message.replace(at, named.size(), " at line " + std::to_string(line) + ", column " + std::to_string(column));
}

}  // namespace

// ---------------------------------------------------------------- the division loop

struct Ferrowick::Impl {
    Ferrowick& self;
    TokenStream& stream;
    ParseResult& result;
    Filtered& filtered;
    parsers::divisions::ProcedureDivisionParser procedure_parser;

    Impl(Ferrowick& owner, ParseResult& parse_result, Filtered& filtered_tokens)
        : self(owner),
          stream(*owner.stream_),
          result(parse_result),
          filtered(filtered_tokens),
          procedure_parser(&owner) {}

    bool fail_fast() const { return self.options_.error_recovery == plugins::ErrorRecoveryMode::FAIL_FAST; }

    const Token* peek(std::int64_t offset = 0) const {
        const Token* token = stream.peek(offset);
        return token == nullptr || token->type == TokenType::EOF_ ? nullptr : token;
    }

    // Consumes tokens up to the next division header or END PROGRAM (at least one).
    void skip_to_division() {
        if (peek() != nullptr) stream.consume();
        while (peek() != nullptr && !at_division_boundary(stream) && !at_end_program(stream)) stream.consume();
    }

    void record_failure(const plugins::ParseError& error) {
        if (!error._already_recorded) self.add_error(error);
        if (fail_fast()) error.rethrow();
    }

    void record_unexpected(const std::exception& exc, const std::string& division) {
        const Token* at = peek();
        plugins::ParseError wrapped("Unexpected error parsing the " + division + " DIVISION: " + exc.what());
        if (at != nullptr) {
            wrapped.line_number = at->location.line;
            wrapped.column = at->location.column;
            wrapped.location = at->location;
        }
        wrapped.cause = std::current_exception();
        self.record_error(wrapped, DiagnosticKind::UNEXPECTED_ERROR, division);
        if (fail_fast()) throw wrapped;
    }

    // Runs one division parser; on failure the division is skipped up to the next header.
    template <class Parser>
    std::shared_ptr<models::CobolDivision> run_division(Parser& parser, Division kind) {
        const std::string name(models::name(kind));
        self.current_division_ = name;
        self.current_section_.reset();
        const std::size_t before = stream.position();
        std::shared_ptr<models::CobolDivision> division;
        bool failed = false;
        try {
            division = std::dynamic_pointer_cast<models::CobolDivision>(parser.parse(stream));
        } catch (const plugins::ParseError& error) {
            failed = true;
            record_failure(error);
        } catch (const std::exception& exc) {
            failed = true;
            record_unexpected(exc, name);
        }
        if (failed || stream.position() == before) {
            if (!at_division_boundary(stream) || stream.position() == before) skip_to_division();
        }
        self.current_division_.reset();
        self.current_section_.reset();
        self.in_procedure_ = false;
        return division;
    }

    // The names of the PROCEDURE DIVISION header's USING phrase, read ahead of the header
    // parser (which passes over them); none when there is no USING phrase.
    std::optional<std::vector<std::string>> using_parameters() const {
        std::optional<std::vector<std::string>> names;
        for (std::int64_t offset = 1; offset < 100000; ++offset) {
            const Token* token = peek(offset);
            if (token == nullptr || token->type == TokenType::PERIOD) break;
            const std::string word = token_value_upper(*token);
            if (word == "DIVISION") continue;
            if (word == "USING") {
                names.emplace();
                continue;
            }
            if (word == "RETURNING" || parsers::statements::is_statement_boundary(*token)) break;
            if (!names) continue;
            if (word == "BY" || word == "REFERENCE" || word == "VALUE" || word == "CONTENT" || word == "ADDRESS" ||
                word == "OF" || token->type == TokenType::COMMA) {
                continue;
            }
            names->push_back(token->value);
        }
        return names;
    }

    void mark_declaratives(models::CobolDivision& division) const {
        if (filtered.declaratives.empty()) return;
        for (const auto& [name, section] : division.section_table()) {
            if (!section || !section->location) continue;
            const std::int64_t line = section->location->line;
            for (const LineRange& range : filtered.declaratives) {
                if (line >= range.first && line <= range.last) {
                    section->set_metadata("declaratives", true);
                    break;
                }
            }
        }
    }

    std::shared_ptr<models::CobolProgram> parse_program(std::size_t depth, std::vector<std::string>& ancestors) {
        const Token* first = peek();
        auto program = std::make_shared<models::CobolProgram>("", first != nullptr ? first->location.source() : models::SourceLocation());
        self.program_stack_.push_back(program.get());
        struct Pop {
            std::vector<models::CobolProgram*>& stack;
            ~Pop() { stack.pop_back(); }
        } pop{self.program_stack_};

        if (header_here(stream) == Division::IDENTIFICATION) {
            parsers::divisions::IdentificationDivisionParser identification(&self);
            if (auto division = run_division(identification, Division::IDENTIFICATION)) {
                const Json program_id = division->get_metadata("program_id");
                if (program_id.is_string()) program->program_name = program_id.get<std::string>();
                program->add_division(std::move(division));
            }
        } else if (first != nullptr) {
            self.warn_at(*first, DiagnosticKind::MISSING_IDENTIFICATION, first->value,
                         "Program has no IDENTIFICATION DIVISION");
        }
        const std::string own_name = support::upper(program->program_name);

        while (const Token* token = peek()) {
            const std::optional<Division> header = header_here(stream);
            if (header == Division::ENVIRONMENT) {
                parsers::divisions::EnvironmentDivisionParser parser(
                    &self, [this](const std::optional<std::string>& section) { self.current_section_ = section; });
                if (auto division = run_division(parser, Division::ENVIRONMENT)) program->add_division(std::move(division));
            } else if (header == Division::DATA) {
                parsers::divisions::DataDivisionParser parser(
                    &self, parsers::divisions::SourceText(&self.source_lines_),
                    [this](const std::optional<std::string>& section) { self.current_section_ = section; });
                // Attached before the PROCEDURE DIVISION is read: its parser reads the names.
                if (auto division = run_division(parser, Division::DATA)) program->add_division(std::move(division));
            } else if (header == Division::PROCEDURE) {
                std::optional<std::vector<std::string>> parameters = using_parameters();
                self.in_procedure_ = true;
                self.section_scan_start_ = self.section_scan_position_ = stream.position();
                self.section_scan_answer_.reset();
                if (auto division = run_division(procedure_parser, Division::PROCEDURE)) {
                    division->set_metadata("using_parameters", parameters ? Json(*parameters) : Json(nullptr));
                    mark_declaratives(*division);
                    program->add_division(std::move(division));
                }
            } else if (header == Division::IDENTIFICATION) {
                // A program that an END PROGRAM closes further on contains the programs that
                // begin before it; otherwise the next program is a sibling.
                const auto closing = filtered.end_program_names.find(own_name);
                if (own_name.empty() || closing == filtered.end_program_names.end() || closing->second <= 0 ||
                    depth + 1 >= self.options_.max_program_depth) {
                    break;
                }
                ancestors.push_back(own_name);
                auto nested = parse_program(depth + 1, ancestors);
                ancestors.pop_back();
                program->add_contained_program(std::move(nested));
            } else if (at_end_program(stream)) {
                end_program(*token, own_name, ancestors);
                break;
            } else {
                self.warn_at(*token, DiagnosticKind::TEXT_OUTSIDE_PROGRAM, token->value,
                             "Unexpected '" + token->value + "' outside any division skipped");
                skip_to_division();
            }
        }
        return program;
    }

    // At END PROGRAM: consumes it when it closes this program (or names no open program).
    void end_program(const Token& end, const std::string& own_name, const std::vector<std::string>& ancestors) {
        const Token* name_token = peek(2);
        std::string name;
        if (name_token != nullptr && name_token->type != TokenType::PERIOD) name = support::upper(name_token->value);
        const bool names_ancestor = !name.empty() && name != own_name &&
                                    std::find(ancestors.begin(), ancestors.end(), name) != ancestors.end();
        if (names_ancestor) {
            self.warn_at(end, DiagnosticKind::END_PROGRAM_MISMATCH, name,
                         "Program " + own_name + " has no END PROGRAM; END PROGRAM " + name + " ends it");
            return;
        }
        if (!name.empty() && name != own_name) {
            self.warn_at(end, DiagnosticKind::END_PROGRAM_MISMATCH, name,
                         "END PROGRAM " + name + " does not name the program " + own_name);
        }
        stream.consume();  // END
        stream.consume();  // PROGRAM
        if (!name.empty()) {
            stream.consume();
            if (auto it = filtered.end_program_names.find(name); it != filtered.end_program_names.end()) --it->second;
        }
        if (const Token* period = peek(); period != nullptr && period->type == TokenType::PERIOD) stream.consume();
    }

    void run() {
        for (const Filtered::Directive& directive : filtered.skipped_directives) {
            const bool copy = directive.verb == "COPY";
            self.record({Diagnostic::Severity::WARNING,
                         copy ? "COPY " + (directive.member.empty() ? std::string("statement") : directive.member) +
                                    " skipped: copybook expansion is not available, so the member's text is missing"
                              : "REPLACE skipped: REPLACE is not applied to the source text",
                         directive.location.line, directive.location.column,
                         copy ? DiagnosticKind::COPY_SKIPPED : DiagnosticKind::REPLACE_SKIPPED,
                         copy ? directive.member : std::string()});
        }
        std::vector<std::string> ancestors;
        while (const Token* token = peek()) {
            if (token->type == TokenType::PERIOD) {
                stream.consume();
                continue;
            }
            if (header_here(stream)) {
                result.programs.push_back(parse_program(0, ancestors));
                continue;
            }
            if (at_end_program(stream)) {
                self.warn_at(*token, DiagnosticKind::END_PROGRAM_MISMATCH, {}, "END PROGRAM closes no program");
                stream.consume();
                continue;
            }
            self.warn_at(*token, DiagnosticKind::TEXT_OUTSIDE_PROGRAM, token->value,
                         "Unexpected '" + token->value + "' outside any program skipped");
            skip_to_division();
        }
        if (!result.programs.empty()) result.ast = result.programs.front();
    }
};

// ---------------------------------------------------------------- the host

Ferrowick::Ferrowick(ParseOptions options) : options_(std::move(options)) {}

Ferrowick::~Ferrowick() = default;

models::CobolProgram* Ferrowick::current_program() const {
    return program_stack_.empty() ? nullptr : program_stack_.back();
}

std::optional<std::string> Ferrowick::current_section() const {
    if (!in_procedure_ || !stream_) return current_section_;
    // The PROCEDURE DIVISION parser keeps its section to itself: find the last section header
    // before the stream's position (scanning on from the last answer, so linear overall).
    const std::size_t position = std::min(stream_->position(), stream_->size());
    if (position < section_scan_position_) {
        section_scan_position_ = section_scan_start_;
        section_scan_answer_.reset();
    }
    const std::vector<Token>& tokens = stream_->tokens();
    for (std::size_t i = section_scan_position_; i + 1 < position; ++i) {
        if (parsers::divisions::keyword_is(tokens[i + 1], "SECTION") && tokens[i].type != TokenType::PERIOD &&
            !is_literal(tokens[i].type)) {
            section_scan_answer_ = token_value_upper(tokens[i]);
        }
    }
    section_scan_position_ = std::max(section_scan_position_, position > 0 ? position - 1 : 0);
    return section_scan_answer_;
}

void Ferrowick::record(Diagnostic diagnostic) {
    if (result_ == nullptr) return;
    diagnostic.message = support::escape_control_characters(diagnostic.message);
    // A diagnostic without a known place keeps line 0: it stands nowhere in particular.
    if (diagnostic.line <= 0) {
        diagnostic.line = 0;
        diagnostic.column = 0;
    } else {
        diagnostic.column = std::max<std::int64_t>(diagnostic.column, 1);
    }
    if (diagnostic.severity == Diagnostic::Severity::ERROR) {
        result_->errors.push_back(diagnostic.message);
    } else {
        result_->warnings.push_back(diagnostic.message);
    }
    result_->diagnostics.push_back(std::move(diagnostic));
}

void Ferrowick::add_error(const plugins::ParseError& error) { record_error(error, DiagnosticKind::PARSE_ERROR, {}); }

void Ferrowick::record_error(const plugins::ParseError& error, DiagnosticKind kind, const std::string& subject) {
    if (!error.line_number && stream_) {
        // An error raised without a place (a missing PROGRAM-ID) stands where the stream does.
        const Token* at = stream_->peek(0);
        if (at == nullptr || at->type == TokenType::EOF_) at = stream_->peek(-1);
        if (at != nullptr) {
            std::unique_ptr<plugins::ParseError> placed = error.clone();
            placed->line_number = at->location.line;
            placed->column = at->location.column;
            placed->location = at->location;
            return record_error(*placed, kind, subject);
        }
    }
    // The place goes with the diagnostic, not into its text.
    std::string text = support::escape_control_characters(error.what());
    const std::int64_t line = std::max<std::int64_t>(error.line_number.value_or(0), 0);
    const std::int64_t column = line > 0 ? std::max<std::int64_t>(error.column.value_or(0), 1) : 0;
    // A fail-fast parser records an error and throws it again: keep it once.
    if (result_ != nullptr && !result_->diagnostics.empty()) {
        const Diagnostic& last = result_->diagnostics.back();
        if (last.severity == Diagnostic::Severity::ERROR && last.message == text && last.line == line &&
            last.column == column) {
            return;
        }
    }
    record({Diagnostic::Severity::ERROR, std::move(text), line, column, kind, subject});
}

void Ferrowick::add_warning(const std::string& message) { add_warning_of(DiagnosticKind::OTHER, {}, message); }

void Ferrowick::warn_at(const Token& token, DiagnosticKind kind, const std::string& subject, const std::string& message) {
    add_warning_at(token.location, kind, subject, message);
}

void Ferrowick::add_warning_at(const models::SourceLocation& location, DiagnosticKind kind, const std::string& subject,
                               const std::string& message) {
    record({Diagnostic::Severity::WARNING, message, location.line, location.column, kind, subject});
}

void Ferrowick::add_warning_of(DiagnosticKind kind, const std::string& subject, const std::string& message) {
    // The CONFIGURATION reader warns that decimal-comma numbers will misparse; this front end
    // lexed them with the comma as decimal point, so the warning does not apply.
    if (decimal_point_is_comma_ &&
        message == parsers::divisions::ConfigurationSectionParser::DECIMAL_POINT_WARNING) {
        return;
    }
    std::int64_t line = 0;
    std::int64_t column = 0;
    if (stream_) {
        const Token* at = stream_->peek(0);
        if (at == nullptr || at->type == TokenType::EOF_) at = stream_->peek(-1);
        if (at != nullptr) {
            line = at->location.line;
            column = at->location.column;
        }
    }
    record({Diagnostic::Severity::WARNING, message, line, column, kind, subject});
}

plugins::ParseError Ferrowick::create_error(const std::string& message, const models::SourceLocation* location) {
    if (location == nullptr) return plugins::ParseError(message);
    return plugins::ParseError(message, *location);
}

models::NodePtr Ferrowick::parse_statement() {
    if (!stream_) return nullptr;
    core::StatementParserRegistry* registry = parsers::divisions::ProcedureDivisionParser::_SHARED_REGISTRY();
    if (registry == nullptr) return nullptr;
    parsers::statements::skip_whitespace(*stream_);
    core::IStatementParser* parser = registry->find_parser(*stream_);
    if (parser == nullptr) return nullptr;
    core::ParseContext context(this, registry);
    return parser->parse(*stream_, &context);
}

std::string Ferrowick::source_slice(const models::SourceLocation& from, const models::SourceLocation& to) const {
    return parsers::divisions::SourceText(&source_lines_).slice(from, to);
}

ParseResult Ferrowick::parse(std::string_view source) {
    ParseResult result;
    result_ = &result;
    program_stack_.clear();
    current_division_.reset();
    current_section_.reset();
    in_procedure_ = false;
    struct Detach {
        Ferrowick& self;
        ~Detach() {
            self.result_ = nullptr;
            self.program_stack_.clear();
            self.in_procedure_ = false;
        }
    } detach{*this};

    decimal_point_is_comma_ = detail::declares_decimal_point_comma(source);
    detail::LexedSource lexed = detail::lex_source(
        source, {.filename = options_.filename,
                 .dialect = options_.dialect,
                 .fixed_format = options_.fixed_format,
                 .keep_text_past_column_72 = options_.keep_text_past_column_72,
                 .decimal_point_is_comma = decimal_point_is_comma_,
                 .keep_layout = false});
    result.line_count = static_cast<std::int64_t>(lexed.source_line_count);
    source_lines_ = std::move(lexed.lines);
    for (const LexerError& error : lexed.errors) {
        record_error(error, DiagnosticKind::LEXER_ERROR, error.token_value.value_or(std::string()));
        if (options_.error_recovery == plugins::ErrorRecoveryMode::FAIL_FAST) error.rethrow();
    }
    // Each warning stands where its text does; the place its text names again goes.
    for (std::size_t i = 0; i < lexed.warnings.size(); ++i) {
        const detail::LexedSource::WarningPlace place =
            i < lexed.warning_places.size() ? lexed.warning_places[i] : detail::LexedSource::WarningPlace{};
        record({Diagnostic::Severity::WARNING, lexed.warnings[i].substr(place.place_prefix), place.line, place.column,
                DiagnosticKind::LEXER_WARNING});
    }

    if (options_.source_map) {
        const std::uint32_t map = models::register_source_map(options_.source_map);
        for (Token& token : lexed.tokens) token.location.source_map = map;
    }
    Filtered filtered = filter_tokens(std::move(lexed.tokens));
    // The lexer made no layout tokens, and its EOF token stays last: then the stream
    // takes the list as it is, without the pass that looks for layout tokens.
    const bool ends_with_eof = !filtered.tokens.empty() && filtered.tokens.back().type == TokenType::EOF_;
    stream_ = std::make_unique<TokenStream>(
        ends_with_eof ? TokenStream(std::move(filtered.tokens), lexed.fixed_format)
                      : TokenStream::from_lexer_tokens(std::move(filtered.tokens), lexed.fixed_format));
    filtered.tokens.clear();
    Impl impl(*this, result, filtered);
    try {
        impl.run();
    } catch (const plugins::ParseError&) {
        throw;
    } catch (const std::exception& exc) {
        // A failure outside every division parser: keep what was built.
        if (options_.error_recovery == plugins::ErrorRecoveryMode::FAIL_FAST) throw;
        plugins::ParseError wrapped(std::string("Unexpected error: ") + exc.what());
        record_error(wrapped, DiagnosticKind::UNEXPECTED_ERROR, {});
        if (!result.programs.empty()) result.ast = result.programs.front();
    }
    place_in_files(result);
    return result;
}

void Ferrowick::place_in_files(ParseResult& result) const {
    const std::shared_ptr<const models::SourceMap>& map = options_.source_map;
    if (!map) return;
    for (const auto& program : result.programs) {
        if (program) program->source_map = map;
    }
    for (Diagnostic& diagnostic : result.diagnostics) {
        if (diagnostic.line <= 0 || !diagnostic.file.empty()) continue;
        const std::optional<models::SourceMap::Place> place = map->locate(diagnostic.line);
        if (!place) continue;
        const std::int64_t column = std::max<std::int64_t>(1, diagnostic.column + place->column_shift);
        if (diagnostic.kind == DiagnosticKind::LEXER_WARNING) {
            rename_lexer_place(diagnostic.message, diagnostic.line, diagnostic.column, place->line, column);
        }
        diagnostic.line = place->line;
        diagnostic.column = column;
        if (place->file != models::MAIN_TEXT) diagnostic.file = place->file;
    }
}

// ---------------------------------------------------------------- entry points

ParseResult parse_cobol(std::string_view source, const ParseOptions& options) {
    FERROWICK_PROFILE_FUNCTION();
    Ferrowick parser(options);
    return parser.parse(source);
}

ParseResult parse_cobol_file(const std::filesystem::path& path, ParseOptions options) {
    FERROWICK_PROFILE_FUNCTION();
    // The error code says why (no such file, a directory, no permission), so that a caller
    // can tell the user in plain words.
    std::error_code status_error;
    if (std::filesystem::is_directory(path, status_error)) {
        throw std::filesystem::filesystem_error("cannot read the source file", path,
                                                std::make_error_code(std::errc::is_a_directory));
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        throw std::filesystem::filesystem_error("cannot open the source file", path,
                                                std::error_code(errno, std::generic_category()));
    }
    std::string bytes;
    char buffer[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
    const int read_errno = std::ferror(file) ? errno : 0;
    std::fclose(file);
    if (read_errno != 0) {
        throw std::filesystem::filesystem_error("cannot read the source file", path,
                                                std::error_code(read_errno, std::generic_category()));
    }
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
    if (options.filename == ParseOptions{}.filename) options.filename = path.string();
    std::optional<std::string> decoding_warning;
    if (!support::is_valid_utf8(bytes)) {
        bytes = support::sanitize_utf8(bytes);
        decoding_warning = "File " + support::escape_control_characters(options.filename) +
                           " is not valid UTF-8: undecodable bytes were replaced by U+FFFD";
    }
    ParseResult result = parse_cobol(bytes, options);
    if (decoding_warning) {
        result.warnings.insert(result.warnings.begin(), *decoding_warning);
        result.diagnostics.insert(result.diagnostics.begin(), {Diagnostic::Severity::WARNING, *decoding_warning, 1, 1,
                                                               DiagnosticKind::INVALID_UTF8, options.filename});
    }
    return result;
}

}  // namespace ferrowick
