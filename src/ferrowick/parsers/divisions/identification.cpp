/*
 * Turns the tokens of an IDENTIFICATION DIVISION body into a map of seven entries, and that map
 * into a division node's metadata. parse_division walks the stream word by word and hands
 * PROGRAM-ID and the comment-entry words to readers that consume their own paragraph. Between
 * words it remembers whether a comment entry is open; with the division header's column, this
 * decides whether a division header in the text ends the division or is prose. A missing period
 * goes to the host when there is one, while a missing program name is thrown.
 */
#include "ferrowick/parsers/divisions/identification.h"

#include <array>
#include <exception>
#include <string_view>

#include "ferrowick/core/exceptions.h"
#include "ferrowick/lexer.h"
#include "ferrowick/models/program.h"
#include "ferrowick/parsers/divisions/fieldphrases.h"
#include "ferrowick/support/json.h"
#include "ferrowick/support/text.h"

namespace ferrowick::parsers::divisions {

namespace {

using detail::peek_before_end;

// The seven keys of the identification map, in their order.
constexpr std::array<std::string_view, 7> IDENTIFICATION_KEYS{
    "program_id", "author", "installation", "date_written", "date_compiled", "remarks", "security"};

// The comment-entry paragraph words.
constexpr std::array<std::string_view, 6> COMMENT_ENTRY_CLAUSES{
    "AUTHOR", "INSTALLATION", "DATE-WRITTEN", "DATE-COMPILED", "REMARKS", "SECURITY"};

// Words that may stand between the program name and the period of PROGRAM-ID:
// [IS] [COMMON] [INITIAL] [RECURSIVE] [PROGRAM], in any order.
constexpr std::array<std::string_view, 5> PROGRAM_ID_OPTIONS{"IS", "COMMON", "INITIAL", "RECURSIVE", "PROGRAM"};

template <std::size_t N>
bool member(const std::array<std::string_view, N>& words, std::string_view word) {
    for (std::string_view w : words) {
        if (w == word) return true;
    }
    return false;
}

// Lines and columns of 0 or less are placeholders of tokens made without a place.
bool known(std::int64_t position) { return position > 0; }

// The line of the next token, or 1 when the stream has none left.
std::int64_t next_line_or_one(const core::ITokenStream& token_stream) {
    // Both tests count: a stream holding just the end-of-input token is not empty, yet the peek
    // gives null.
    const Token* token = token_stream.is_empty() ? nullptr : peek_before_end(token_stream);
    return token != nullptr ? token->location.line : 1;
}

// Call it from inside a catch handler: elsewhere std::current_exception() is null and the error
// would carry no cause.
[[noreturn]] void raise_with_cause(const std::string& message, std::optional<std::int64_t> line_number) {
    plugins::ParseError error(message, line_number);
    error.cause = std::current_exception();
    throw error;
}

// "DATE-WRITTEN" -> "date_written".
std::string entry_key(std::string_view word) {
    std::string key = support::ascii_lower(word);
    for (char& c : key) {
        if (c == '-') c = '_';
    }
    return key;
}

}  // namespace

// When either column is unknown there is nothing to compare and the answer is true, so input
// without positions ends entries early rather than swallowing the paragraphs behind them. With the
// header at column 8, words at columns 7 and 8 are in Area A and one at 12 is not.
bool IdentificationDivisionParser::_token_in_area_a(const Token* token) const {
    if (!_division_header_column) return true;
    if (token == nullptr || !known(token->location.column)) return true;
    return token->location.column <= *_division_header_column;
}

bool IdentificationDivisionParser::_at_comment_entry_aware_boundary(const core::ITokenStream& token_stream,
                                                                    bool in_comment_entry) const {
    if (!at_division_boundary(token_stream)) return false;
    if (!in_comment_entry) return true;
    // The header's first word decides (layout tokens before it say nothing about columns).
    const Token* token = nullptr;
    for (std::int64_t offset = 0; (token = token_stream.peek(offset)) != nullptr; ++offset) {
        if (!is_layout(token->type)) break;
    }
    return _token_in_area_a(token);
}

Json IdentificationDivisionParser::parse_division(core::ITokenStream& token_stream) {
    Json result = Json::object();
    // Presetting null keeps all seven keys in the map when paragraphs are absent.
    for (std::string_view key : IDENTIFICATION_KEYS) result[std::string(key)] = nullptr;
    bool in_comment_entry = false;

    while (!token_stream.is_empty()) {
        const Token* token = peek_before_end(token_stream);
        if (token == nullptr) break;
        std::string word = support::upper(token->value);
        // Tested before the word is looked at, since the last branch would otherwise consume the
        // header that belongs to the next division.
        if (_at_comment_entry_aware_boundary(token_stream, in_comment_entry)) break;
        if (word == "PROGRAM-ID") {
            in_comment_entry = false;
            result["program_id"] = _parse_program_id(token_stream);
        } else if (member(COMMENT_ENTRY_CLAUSES, word)) {
            // A paragraph word indented deeper than the header opens no column-aware entry: its
            // value then runs to a period or to any division boundary.
            in_comment_entry = _token_in_area_a(token);
            result[entry_key(word)] = _parse_clause_value(token_stream, in_comment_entry);
        } else {
            // The flag outlives the value's period, so later sentences of the same entry are
            // dropped here while an indented header among them still does not end the division.
            // The first word in Area A closes the entry.
            if (in_comment_entry && _token_in_area_a(token)) in_comment_entry = false;
            token_stream.consume();
        }
    }

    const Json& program_id = result["program_id"];
    if (!program_id.is_string() || program_id.get<std::string>().empty()) {
        throw plugins::ParseError("PROGRAM-ID is mandatory in IDENTIFICATION DIVISION");
    }
    return result;
}

void IdentificationDivisionParser::expect_period(core::ITokenStream& token_stream, const std::string& message,
                                                 std::int64_t line) {
    try {
        token_stream.expect(".");
    } catch (const core::TokenMismatch&) {
        if (host_ == nullptr) raise_with_cause(message, line);
        // One paragraph's slip: the division, and the program's name, stay.
        const Token* at = token_stream.is_empty() ? nullptr : peek_before_end(token_stream);
        // The error stands at the next token when that token is on the reported line, otherwise at
        // column 1 of that line.
        record_entry_error(host_, message,
                           at != nullptr && at->location.line == line ? at->location.source() : models::SourceLocation(line, 1));
    }
}

std::string IdentificationDivisionParser::_parse_program_id(core::ITokenStream& token_stream) {
    token_stream.consume();
    expect_period(token_stream, "Expected '.' after PROGRAM-ID keyword", next_line_or_one(token_stream));

    token_stream.skip_whitespace_and_comments();
    const Token* name = token_stream.is_empty() ? nullptr : peek_before_end(token_stream);
    // A period is no program name: "PROGRAM-ID. ." lacks its name.
    if (name == nullptr || name->value == ".") {
        throw plugins::ParseError("Expected program name after PROGRAM-ID.");
    }
    const Token& name_token = token_stream.consume();
    std::string program_name = name_token.value;
    token_stream.skip_whitespace_and_comments();

    // For "PROGRAM-ID. PAY01 IS INITIAL PROGRAM." the name is PAY01 and three words are skipped
    // here; the period is no option word, so it stops the loop and is left for expect_period.
    while (!token_stream.is_empty()) {
        const Token* token = peek_before_end(token_stream);
        if (token == nullptr || token->value.empty() || !member(PROGRAM_ID_OPTIONS, support::upper(token->value))) {
            break;
        }
        token_stream.consume();
        token_stream.skip_whitespace_and_comments();
    }

    // The line given is the name's, not the next token's, which may stand several lines further
    // down.
    expect_period(token_stream, "Expected '.' after program name '" + program_name + "'", name_token.location.line);
    return program_name;
}

std::string IdentificationDivisionParser::_parse_clause_value(core::ITokenStream& token_stream,
                                                              bool in_comment_entry) {
    const Token& keyword_token = token_stream.consume();
    // Starting from the keyword's line keeps text on that same line from counting as the start of
    // a new one.
    std::int64_t last_line = keyword_token.location.line;
    expect_period(token_stream, "Expected '.' after clause keyword", next_line_or_one(token_stream));

    std::vector<std::string> values;
    while (!token_stream.is_empty()) {
        const Token* token = peek_before_end(token_stream);
        if (token == nullptr) break;
        if (token->value == ".") {
            token_stream.consume();
            break;
        }
        if (in_comment_entry) {
            const std::int64_t line = token->location.line;
            const bool starts_line = known(line) && known(last_line) && line != last_line;
            if (starts_line && _token_in_area_a(token)) break;
        }
        if (_at_comment_entry_aware_boundary(token_stream, in_comment_entry)) break;
        values.push_back(token->value);
        token_stream.consume();
        // Placeholder lines are not stored: a last_line of 0 would hide the next real line start
        // from the test above.
        if (known(token->location.line)) last_line = token->location.line;
    }
    return support::join(values, " ");
}

models::NodePtr IdentificationDivisionParser::_create_ast_node(const Token* /*division_token*/,
                                                               const Json& division_content,
                                                               const models::SourceLocation& start_location) {
    auto division = make_division_node(models::Division::IDENTIFICATION, start_location);
    for (std::string_view key : IDENTIFICATION_KEYS) {
        // A content that is no object, or lacks the key, still yields a null metadata entry.
        Json value = nullptr;
        if (division_content.is_object()) {
            if (auto it = division_content.find(key); it != division_content.end()) value = *it;
        }
        division->set_metadata(std::string(key), std::move(value));
    }
    return division;
}

}  // namespace ferrowick::parsers::divisions
