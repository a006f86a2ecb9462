/*
 * Recognises a division header at the head of a token stream, consumes it and passes the stream to
 * the body reader that a subclass supplies. The look-ahead tests work on a local offset through
 * `peek`, so a failed test leaves the stream where it stood; `parse` does the consuming. It relies
 * on `can_parse` first, reads the header sentence, stores the header column and calls `parse_body`
 * last. `record_entry_error` is the common route for the failure of a single entry, ending in a
 * throw, the host's error list or the log.
 */
#include "ferrowick/parsers/divisions/base.h"

#include <algorithm>

#include "ferrowick/models/program.h"
#include "ferrowick/parsers/divisions/paragraphedges.h"
#include "ferrowick/parsers/statements/_utils.h"
#include "ferrowick/plugins/core.h"
#include "ferrowick/support/logging.h"
#include "ferrowick/support/nodepool.h"
#include "ferrowick/support/text.h"

namespace ferrowick::parsers::divisions {

namespace {

// Division headers are looked for past at most this many layout tokens.
constexpr std::int64_t LAYOUT_WINDOW = 64;

// Any other name gives nullopt, and `header_word_matches` then has just the word's text to go by.
std::optional<TokenType> header_kind_of(const std::string& division_name) {
    if (division_name == "IDENTIFICATION") return TokenType::IDENTIFICATION_DIVISION;
    if (division_name == "ENVIRONMENT") return TokenType::ENVIRONMENT_DIVISION;
    if (division_name == "DATA") return TokenType::DATA_DIVISION;
    if (division_name == "PROCEDURE") return TokenType::PROCEDURE_DIVISION;
    return std::nullopt;
}

// The first token at or after `offset` that is no layout token; `offset` is moved onto it.
const Token* meaningful_at(const core::ITokenStream& stream, std::int64_t& offset) {
    // The limit counts from the starting offset: a search from offset 1 looks at offsets 1 to 64.
    // A longer run of layout gives null, the same answer as the end of the stream.
    for (const std::int64_t limit = offset + LAYOUT_WINDOW; offset < limit; ++offset) {
        const Token* token = stream.peek(offset);
        if (token == nullptr || !is_layout(token->type)) return token;
    }
    return nullptr;
}

// `offset` is a copy, so the caller's own offset stays on the word in front of DIVISION.
bool division_word_follows(const core::ITokenStream& stream, std::int64_t offset) {
    ++offset;
    const Token* next = meaningful_at(stream, offset);
    return next != nullptr && keyword_is(*next, "DIVISION");
}

}  // namespace

void record_entry_error(core::IHostParser* host, const std::string& message, const models::SourceLocation& at) {
    plugins::ParseError error = host != nullptr && host->has_create_error() ? host->create_error(message, &at)
                                                                              : plugins::ParseError(message, at);
    // Decided before the error is handed over, so under FAIL_FAST the error is thrown and not
    // added to the host here as well.
    if (host != nullptr && host->error_recovery() == plugins::ErrorRecoveryMode::FAIL_FAST) throw error;
    if (host != nullptr && host->has_add_error()) {
        host->add_error(error);
    } else {
        static const support::Logger logger = support::get_logger("ferrowick.parsers.divisions");
        logger.error(error.to_string());
    }
}

std::shared_ptr<models::CobolDivision> make_division_node(models::Division kind, const models::SourceLocation& location) {
    return support::make_pooled<models::CobolDivision>(std::string(models::name(kind)), location);
}

bool keyword_is(const Token& token, std::string_view word) {
    return !is_literal(token.type) && statements::word_is(token, word);
}

bool at_division_boundary(const core::ITokenStream& token_stream) {
    std::int64_t offset = 0;
    const Token* token = meaningful_at(token_stream, offset);
    if (token == nullptr) return false;
    // A token of a header kind is enough by itself; a plain word such as DATA needs DIVISION after
    // it, since it may be an ordinary word elsewhere.
    if (is_division_header(token->type)) return true;
    if (!statements::division_of_token(*token)) return false;
    return division_word_follows(token_stream, offset);
}

namespace detail::base {

bool DivisionParserCore::header_word_matches(const Token& token) const {
    const std::optional<std::string> name = division_name();
    if (!name) return false;
    if (const std::optional<TokenType> kind = header_kind_of(*name); kind && token.type == *kind) return true;
    const std::string word = statements::token_value_upper(token);
    if (word.empty()) return false;
    if (word == *name) return true;
    const std::vector<std::string> keywords = division_keywords();
    return std::find(keywords.begin(), keywords.end(), word) != keywords.end();
}

bool DivisionParserCore::can_parse(core::ITokenStream& token_stream) {
    std::int64_t offset = 0;
    const Token* token = meaningful_at(token_stream, offset);
    if (token == nullptr || !header_word_matches(*token)) return false;
    return is_division_header(token->type) || division_word_follows(token_stream, offset);
}

models::NodePtr DivisionParserCore::parse(core::ITokenStream& token_stream) {
    // `can_parse` looks past layout but `consume` below takes the very next token, so the layout
    // has to go first.
    statements::skip_whitespace(token_stream);
    const Token* next = token_stream.peek(0);
    if (next == nullptr || !can_parse(token_stream)) {
        const std::string expected = division_name().value_or("") + " DIVISION";
        if (next == nullptr) throw plugins::ParseError("Expected " + expected);
        throw plugins::ParseError("Expected " + expected + ", got '" + next->value + "'", next->location);
    }
    // The reference is used again after later tokens are consumed and is passed on to
    // `parse_body`, so consumed tokens must stay in place in the stream.
    const Token& header = token_stream.consume();
    statements::skip_whitespace(token_stream);
    if (statements::next_word_is(token_stream, "DIVISION")) token_stream.consume();

    // The rest of the header sentence (USING / RETURNING phrases) up to its period. A header
    // without its period ends before the first verb, section or division header.
    while (!token_stream.is_empty()) {
        const Token* token = token_stream.peek(0);
        if (token == nullptr || token->type == TokenType::EOF_) break;
        if (token->type == TokenType::PERIOD) {
            token_stream.consume();
            break;
        }
        if (statements::is_statement_boundary(*token) || is_section_marker(token_stream) ||
            at_division_boundary(token_stream)) {
            break;
        }
        token_stream.consume();
    }

    // Reset first, so that a parser used twice does not keep the column of an earlier header, and
    // set before `parse_body`, so that the body reader can use it.
    _division_header_column.reset();
    if (header.location.column > 0) _division_header_column = header.location.column;
    return parse_body(token_stream, &header, header.location);
}

}  // namespace detail::base

}  // namespace ferrowick::parsers::divisions
