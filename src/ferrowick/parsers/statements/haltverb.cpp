/*
 * Builds one pooled StopStatement node from the token stream: the verb, then RUN or a literal if
 * one stands next, then a RETURNING or GIVING operand. Each part is peeked at before it is
 * consumed, so a token that fits no part stays in the stream for the code that reads on.
 */
#include "ferrowick/parsers/statements/haltverb.h"

#include "ferrowick/models/statements/control.h"
#include "ferrowick/parsers/statements/_utils.h"
#include "ferrowick/support/nodepool.h"

namespace ferrowick::parsers::statements {

namespace {

// A number written with one or two digits lexes as a level number (STOP 7): a literal all the same.
bool is_number_token(const Token& token) noexcept {
    return token.type == TokenType::NUMERIC_LITERAL || token.type == TokenType::LEVEL_NUMBER;
}

}  // namespace

bool StopStatementParser::matches(core::ITokenStream& token_stream) {
    return matches_keyword(token_stream, TokenType::STOP);
}

models::NodePtr StopStatementParser::parse(core::ITokenStream& token_stream, core::ParseContext* context) {
    (void)context;
    // The verb is consumed without a look at its type, so the stream must already stand on STOP,
    // as matches checks.
    const Token& verb = token_stream.consume();
    auto node = support::make_pooled<models::statements::StopStatement>(token_location(verb));

    if (!token_stream.is_empty()) {
        const Token* kind = token_stream.peek(0);
        if (kind != nullptr && !kind->value.empty()) {
            if (word_is(*kind, "RUN")) {
                node->stop_type = "RUN";
                token_stream.consume();
            } else if (kind->type == TokenType::STRING_LITERAL || is_number_token(*kind) ||
                       kind->type == TokenType::FIGURATIVE_CONSTANT) {
                // STOP literal: a figurative constant (STOP ZERO, STOP QUOTE) is a literal too.
                node->stop_type = kind->value;
                token_stream.consume();
            }
        }
    }
    if (!token_stream.is_empty()) {
        const Token* keyword = token_stream.peek(0);
        if (keyword != nullptr && !keyword->value.empty()) {
            const std::string word = token_value_upper(*keyword);
            if (word == "RETURNING" || word == "GIVING") {
                // The phrase word is consumed before its operand is known to fit; a token of
                // another type stays in the stream and returning is left unset. STOP RUN RETURNING
                // 8 gives stop_type RUN and returning 8, the one-digit number passing through
                // is_number_token.
                token_stream.consume();
                const Token* operand = token_stream.is_empty() ? nullptr : token_stream.peek(0);
                if (operand != nullptr && !operand->value.empty() &&
                    (operand->type == TokenType::IDENTIFIER || is_number_token(*operand))) {
                    node->returning = operand->value;
                    token_stream.consume();
                }
            }
        }
    }
    consume_period(token_stream);
    return node;
}

}  // namespace ferrowick::parsers::statements
