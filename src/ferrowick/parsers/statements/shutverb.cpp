#include "ferrowick/parsers/statements/shutverb.h"

#include <string>

#include "ferrowick/lexer.h"
#include "ferrowick/models/statements/io.h"
#include "ferrowick/parsers/statements/_utils.h"

namespace ferrowick::parsers::statements {

namespace {

// The token has kind `kind`, or is an identifier spelled `word`.
bool is_phrase_word(const Token* token, TokenType kind, std::string_view word) {
    if (token == nullptr) return false;
    if (token->type == kind) return true;
    return token->type == TokenType::IDENTIFIER && !token->value.empty() && word_is(*token, word);
}

}  // namespace

bool CloseStatementParser::matches(core::ITokenStream& token_stream) {
    return matches_keyword(token_stream, TokenType::CLOSE);
}

models::NodePtr CloseStatementParser::parse(core::ITokenStream& token_stream, core::ParseContext* /*context*/) {
    auto stmt = create_statement<models::statements::IOCloseStatement>(token_stream).node;
    skip_whitespace(token_stream);

    while (!token_stream.is_empty()) {
        const Token* token = token_stream.peek(0);
        if (token == nullptr) break;
        if (token->type == TokenType::COMMA || token->type == TokenType::SEMICOLON) {
            token_stream.consume();
            skip_whitespace(token_stream);
            continue;
        }
        if (token->type != TokenType::IDENTIFIER || is_statement_boundary(*token)) break;
        if (looks_like_paragraph_boundary(token_stream)) {
            warn_paragraph_boundary_swallowed(token_stream);
            break;
        }

        std::string file_name = token->value;
        token_stream.consume();
        skip_whitespace(token_stream);
        models::statements::CloseFlags flags;
        for (;;) {
            token = token_stream.peek(0);
            if (token != nullptr && token->type == TokenType::REEL) {
                flags.reel = true;
            } else if (is_phrase_word(token, TokenType::UNIT, "UNIT")) {
                flags.unit = true;
            } else if (is_phrase_word(token, TokenType::WITH, "WITH")) {
                // WITH is optional before NO REWIND and LOCK.
                token_stream.consume();
                skip_whitespace(token_stream);
                continue;
            } else if (is_phrase_word(token, TokenType::NO, "NO")) {
                token_stream.consume();
                skip_whitespace(token_stream);
                if (is_phrase_word(token_stream.peek(0), TokenType::NO_REWIND, "REWIND")) {
                    token_stream.consume();
                    skip_whitespace(token_stream);
                }
                flags.no_rewind = true;
                continue;
            } else if (is_phrase_word(token, TokenType::LOCK, "LOCK")) {
                flags.with_lock = true;
            } else if (word_is(token, "FOR") && word_is(token_stream.peek(1), "REMOVAL")) {
                // REEL / UNIT FOR REMOVAL: the removal is no flag of its own.
                token_stream.consume();
            } else {
                break;
            }
            token_stream.consume();
            skip_whitespace(token_stream);
        }
        stmt->add_file(std::move(file_name), flags);
    }

    consume_period(token_stream);
    return stmt;
}

}  // namespace ferrowick::parsers::statements
