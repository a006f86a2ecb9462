#include "ferrowick/parsers/divisions/paragraphedges.h"

#include "ferrowick/lexer.h"
#include "ferrowick/parsers/divisions/base.h"
#include "ferrowick/parsers/statements/_utils.h"
#include "ferrowick/support/text.h"

namespace ferrowick::parsers::divisions {

namespace {

// Every scan stays below this offset.
constexpr std::int64_t LOOK_AHEAD_LIMIT = 10;

bool is_name_kind(TokenType type) noexcept {
    return type == TokenType::IDENTIFIER || type == TokenType::NUMERIC_LITERAL || type == TokenType::LEVEL_NUMBER;
}

// A word written right after another on the same line, with no period between them, is an
// operand of the statement there (ADD 1 TO 2.), never a procedure name.
bool continues_its_line(const core::ITokenStream& token_stream, const Token& name) {
    const Token* previous = nullptr;
    for (std::int64_t offset = -1; (previous = token_stream.peek(offset)) != nullptr; --offset) {
        if (!is_layout(previous->type)) break;
    }
    return previous != nullptr && previous->type != TokenType::PERIOD && previous->location.line > 0 &&
           previous->location.line == name.location.line;
}

// What may follow a procedure name: its period, or SECTION.
bool ends_procedure_header(const Token& token) {
    return token.value == "." || (!token.value.empty() && keyword_is(token, "SECTION"));
}

}  // namespace

namespace detail::paragraphedges {

bool _is_procedure_name_token(const Token* token) {
    if (token == nullptr || token->value.empty()) return false;
    const core::UpperWord word(token->value);
    // Verbs and scope terminators are reserved words: they never name a procedure.
    if (statements::is_statement_keyword_word(word) || statements::is_scope_terminator(word)) {
        return false;
    }
    if (token->type == TokenType::IDENTIFIER) return true;
    return is_name_kind(token->type) && support::is_digit_text(token->value);
}

}  // namespace detail::paragraphedges

bool is_paragraph_or_section_start(const core::ITokenStream& token_stream) {
    using detail::paragraphedges::_is_procedure_name_token;
    if (token_stream.is_empty()) return false;
    const Token* current = token_stream.peek(0);
    if (current == nullptr) return false;

    if (current->value != ".") {
        // The cheapest test first: nearly every statement's second token is no period or SECTION.
        const Token* next = token_stream.peek(1);
        if (next == nullptr || !ends_procedure_header(*next)) return false;
        return _is_procedure_name_token(current) && !continues_its_line(token_stream, *current);
    }

    // Standing on the period that ends the previous sentence: look for the name behind it.
    std::int64_t k = 1;
    const Token* name = nullptr;
    for (; k < LOOK_AHEAD_LIMIT; ++k) {
        const Token* token = token_stream.peek(k);
        if (token == nullptr) return false;
        if (token->type == TokenType::NEWLINE || token->type == TokenType::WHITESPACE ||
            token->type == TokenType::COMMENT) {
            continue;
        }
        name = token;
        break;
    }
    if (name == nullptr || !_is_procedure_name_token(name)) return false;
    for (std::int64_t j = k + 1; j < LOOK_AHEAD_LIMIT; ++j) {
        const Token* token = token_stream.peek(j);
        if (token == nullptr) return true;  // the name ends the input
        if (token->type == TokenType::NEWLINE || token->type == TokenType::WHITESPACE) continue;
        return ends_procedure_header(*token);
    }
    return false;
}

bool is_section_marker(const core::ITokenStream& token_stream) {
    if (token_stream.is_empty() || token_stream.peek(0) == nullptr) return false;
    for (std::int64_t offset = 1; offset <= 2; ++offset) {
        const Token* token = token_stream.peek(offset);
        if (token != nullptr && keyword_is(*token, "SECTION")) return true;
    }
    return false;
}

bool is_statement_keyword(std::string_view word) {
    return statements::is_statement_keyword_word(core::UpperWord(word));
}

}  // namespace ferrowick::parsers::divisions
