#pragma once
// Look-ahead predicates of the PROCEDURE DIVISION: does a new paragraph or section begin at
// the stream's position, does a section header stand there, is a word a statement verb.
// None consumes a token; no scan looks further than nine tokens past the current one.

#include <string_view>

#include "ferrowick/core/interfaces.h"

namespace ferrowick {
struct Token;
}

namespace ferrowick::parsers::divisions {

/// True when a new paragraph or section begins at the current position: a procedure name
/// followed directly by a period or by SECTION, or a period followed (after NEWLINE,
/// WHITESPACE and COMMENT tokens) by such a name. A name standing on the line of the token
/// before it, with no period between them, is an operand there and begins nothing.
bool is_paragraph_or_section_start(const core::ITokenStream& token_stream);
/// True when the word SECTION stands one or two tokens behind the current token.
bool is_section_marker(const core::ITokenStream& token_stream);
/// True when the upper-cased `word` is a statement keyword (any letter case matches).
bool is_statement_keyword(std::string_view word);

namespace detail::paragraphedges {
/// Whether a token can name a paragraph or section: an identifier, or an all-digit number
/// (NUMERIC_LITERAL or LEVEL_NUMBER); never a statement keyword, a scope terminator or an
/// empty value.
bool _is_procedure_name_token(const Token* token);
}  // namespace detail::paragraphedges

}  // namespace ferrowick::parsers::divisions
