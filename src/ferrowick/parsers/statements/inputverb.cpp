/*
 * Turns an ACCEPT statement into one node by reading its parts in a fixed order: target, message
 * count or FROM source, screen phrases, period. Each part is optional and is tested by looking
 * ahead, so a part that is absent leaves its tokens for the next step. Blanks are skipped after
 * each part because the following test looks only at the head of the stream. The phrase loop stops
 * at the first token it does not know and leaves it there.
 */
#include "ferrowick/parsers/statements/inputverb.h"

#include <string>
#include <vector>

#include "ferrowick/core/nodeforge.h"
#include "ferrowick/lexer.h"
#include "ferrowick/models/statements/io.h"
#include "ferrowick/parsers/statements/_utils.h"
#include "ferrowick/parsers/statements/plainverbs.h"
#include "ferrowick/parsers/statements/showverb.h"
#include "ferrowick/support/text.h"

namespace ferrowick::parsers::statements {

bool AcceptStatementParser::matches(core::ITokenStream& token_stream) {
    return matches_keyword(token_stream, TokenType::ACCEPT);
}

models::NodePtr AcceptStatementParser::parse(core::ITokenStream& token_stream, core::ParseContext* /*context*/) {
    using detail::showverb::read_digits;

    const Token& verb = token_stream.consume();
    auto stmt = core::get_factory()->create<models::statements::IOAcceptStatement>(token_location(verb));
    skip_whitespace(token_stream);

    // Target: one token; the qualifiers (X OF REC) and subscripts of a data name are read with
    // it, the name alone is kept.
    const Token* token = token_stream.peek(0);
    // With a period or a new statement next, the target stays unset, which also rules out the two
    // COUNT forms below.
    if (token != nullptr && token->type != TokenType::PERIOD && !is_statement_boundary(*token)) {
        stmt->set_target(detail::plainverbs::take_data_name(token_stream));
    }
    skip_whitespace(token_stream);

    // ACCEPT cd-name [MESSAGE] COUNT: the count of a communication queue is the source.
    if (stmt->target && next_word_is(token_stream, "MESSAGE") &&
        word_is(token_stream.peek(1), "COUNT")) {
        // The first word is copied in a statement of its own, so it is certain to be read before
        // COUNT. The source then becomes "MESSAGE COUNT", in the spelling of the program text.
        const std::string message = token_stream.consume().value;
        stmt->set_from(message + " " + token_stream.consume().value);
        skip_whitespace(token_stream);
    } else if (stmt->target && next_word_is(token_stream, "COUNT")) {
        stmt->set_from(token_stream.consume().value);
        skip_whitespace(token_stream);
    }

    // FROM source.
    token = token_stream.peek(0);
    if (token != nullptr && (token->type == TokenType::FROM || word_is(*token, "FROM"))) {
        token_stream.consume();
        skip_whitespace(token_stream);
        token = token_stream.peek(0);
        if (token != nullptr && token->type != TokenType::PERIOD && !is_statement_boundary(*token)) {
            // The first source word is taken whatever its token type, as long as it neither ends
            // nor starts a statement; the words after it must be identifiers.
            const Token& first = token_stream.consume();
            std::vector<std::string> words{first.value};
            skip_whitespace(token_stream);
            // The name after ENVIRONMENT goes into its own field and not into the source words, so
            // ENVIRONMENT "HOME" gives the source ENVIRONMENT and the environment name HOME.
            if (word_is(first, "ENVIRONMENT")) {
                const Token* name = token_stream.peek(0);
                if (name != nullptr && !name->value.empty() &&
                    (name->type == TokenType::STRING_LITERAL || name->type == TokenType::IDENTIFIER) &&
                    !is_statement_boundary(*name)) {
                    token_stream.consume();
                    // Here and in the loop below the token is read after it was consumed, which
                    // relies on the stream keeping consumed tokens alive.
                    stmt->set_environment_name(strip_quotes(name->value));
                    skip_whitespace(token_stream);
                }
            }
            // Collects multiword sources: DATE YYYYMMDD gives two words that are joined to "DATE
            // YYYYMMDD". A literal, a period or the start of another statement ends the list.
            for (token = token_stream.peek(0);
                 token != nullptr && token->type == TokenType::IDENTIFIER && !is_statement_boundary(*token);
                 token = token_stream.peek(0)) {
                token_stream.consume();
                words.push_back(token->value);
                skip_whitespace(token_stream);
            }
            std::vector<std::string> kept;
            for (auto& word : words) {
                // Empty words are dropped so that the join does not produce stray blanks.
                if (!word.empty()) kept.push_back(std::move(word));
            }
            stmt->set_from(support::join(kept, " "));
        }
    }
    skip_whitespace(token_stream);

    // Screen phrases.
    while (!token_stream.is_empty()) {
        // Every pass must consume a token or break, otherwise the loop would not end.
        token = token_stream.peek(0);
        if (token == nullptr || token->type == TokenType::PERIOD) break;
        // WITH carries no information of its own; the phrase after it is read on the next pass.
        if (token->type == TokenType::WITH) {
            token_stream.consume();
            skip_whitespace(token_stream);
            continue;
        }
        if (token->type == TokenType::AT) {
            token_stream.consume();
            skip_whitespace(token_stream);
            token = token_stream.peek(0);
            if (token != nullptr) {
                if (auto number = read_digits(token->value)) {
                    token_stream.consume();
                    // The last two digits are split off as the second number: AT 1205 gives 1205 /
                    // 100 = 12 and 1205 % 100 = 5. When no number can be read, the token stays and
                    // the next pass judges it.
                    stmt->set_position(*number / 100, *number % 100);
                }
            }
            skip_whitespace(token_stream);
            continue;
        }
        if (token->type != TokenType::IDENTIFIER || token->value.empty()) break;
        // A copy in capitals, since the word is tested again for TIMEOUT after its token was
        // consumed.
        const std::string word = token_value_upper(*token);
        if (word == "SECURE") {
            stmt->set_secure(true);
        } else if (word == "NO-ECHO") {
            stmt->set_no_echo(true);
        } else if (word == "AUTO-SKIP") {
            stmt->set_auto_skip(true);
        } else if (word == "UPPER") {
            stmt->set_upper(true);
        } else if (word != "TIMEOUT") {
            // TIMEOUT is let through this chain because its number has to be read after the word
            // is consumed; an unknown word leaves the loop unconsumed.
            break;
        }
        token_stream.consume();
        skip_whitespace(token_stream);
        if (word == "TIMEOUT") {
            token = token_stream.peek(0);
            if (token != nullptr) {
                // TIMEOUT 30 sets 30. Without a readable number the word is still consumed, but no
                // timeout is set.
                if (auto seconds = read_digits(token->value)) {
                    token_stream.consume();
                    stmt->set_timeout(*seconds);
                }
            }
            skip_whitespace(token_stream);
        }
    }

    if (!token_stream.is_empty()) consume_period(token_stream);
    return stmt;
}

}  // namespace ferrowick::parsers::statements
