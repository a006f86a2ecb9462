#include "ferrowick/parsers/statements/positionverb.h"

#include <string>
#include <vector>

#include "ferrowick/lexer.h"
#include "ferrowick/models/statements/io.h"
#include "ferrowick/parsers/statements/eraseverb.h"
#include "ferrowick/parsers/statements/_utils.h"
#include "ferrowick/parsers/statements/plainverbs.h"
#include "ferrowick/support/text.h"

namespace ferrowick::parsers::statements {

namespace {

// The relational words that may open a key condition.
bool is_comparison_op(const std::string& word) {
    return word == "EQUAL" || word == "EQUALS" || word == "GREATER" || word == "LESS";
}

// Reads the relational words after KEY [IS]; the parts in upper case.
std::vector<std::string> read_key_relation(core::ITokenStream& token_stream) {
    std::vector<std::string> parts;
    auto take = [&](std::string part) {
        parts.push_back(std::move(part));
        token_stream.consume();
        skip_whitespace(token_stream);
    };

    const Token* token = token_stream.peek(0);
    if (token != nullptr && token->type == TokenType::NOT) take("NOT");

    // A relational symbol (=, >, <, >=, <=; the lexer gives ">=" as two tokens) is the
    // relation written as symbols, kept as written.
    std::string word = peek_value_upper(token_stream);
    if (word == "=" || word == ">" || word == "<") {
        token_stream.consume();
        skip_whitespace(token_stream);
        if (word != "=" && next_word_is(token_stream, "=")) {
            word += "=";
            token_stream.consume();
            skip_whitespace(token_stream);
        }
        parts.push_back(std::move(word));
        return parts;
    }

    if (!is_comparison_op(word) && word != "THAN" && word != "TO") return parts;
    const bool ordering = word == "GREATER" || word == "LESS";
    take(word);

    word = peek_value_upper(token_stream);
    if (word == "THAN" || word == "TO") {
        take(word);
    } else if (!ordering || word != "OR") {
        // THAN is optional before OR EQUAL: GREATER OR EQUAL TO K1.
        return parts;
    }

    if (!next_word_is(token_stream, "OR")) return parts;
    token_stream.consume();
    skip_whitespace(token_stream);
    if (!next_word_is(token_stream, "EQUAL") && !next_word_is(token_stream, "EQUALS")) return parts;
    take("OR EQUAL");

    if (next_word_is(token_stream, "TO")) take("TO");
    return parts;
}

}  // namespace

bool StartStatementParser::matches(core::ITokenStream& token_stream) {
    return matches_keyword(token_stream, TokenType::START);
}

models::NodePtr StartStatementParser::parse(core::ITokenStream& token_stream, core::ParseContext* /*context*/) {
    auto stmt = create_statement<models::statements::IOStartStatement>(token_stream).node;
    skip_whitespace(token_stream);

    if (!detail::eraseverb::read_file_name(token_stream, *stmt)) return stmt;

    if (consume_key_is(token_stream)) {
        std::vector<std::string> parts = read_key_relation(token_stream);
        if (!parts.empty()) stmt->set_key_condition(support::join(parts, " "));
        const Token* token = token_stream.peek(0);
        if (token != nullptr && token->type == TokenType::IDENTIFIER && !token->value.empty() &&
            SCOPE_TERMINATORS().count(token_value_upper(*token)) == 0) {
            // The key's qualifiers (K1 OF REC) and subscripts are read with it; the name alone is kept.
            stmt->set_key_name(detail::plainverbs::take_data_name(token_stream));
            skip_whitespace(token_stream);
        }
    }
    parse_invalid_key_clauses(token_stream, *stmt, "END-START");
    consume_end_keyword_and_period(token_stream, "END-START");
    return stmt;
}

}  // namespace ferrowick::parsers::statements
