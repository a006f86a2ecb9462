#include "ferrowick/parsers/statements/joinsplitverbs.h"

#include <optional>
#include <string>
#include <vector>

#include "ferrowick/lexer.h"
#include "ferrowick/models/statements/data.h"
#include "ferrowick/parsers/statements/_utils.h"
#include "ferrowick/support/nodepool.h"
#include "ferrowick/support/text.h"

namespace ferrowick::parsers::statements {

namespace {

// The stop words of the ON OVERFLOW and NOT ON OVERFLOW bodies of both parsers.
const KeywordSet& OVERFLOW_CLAUSE_STOP() {
    static const KeywordSet words{"END-STRING", "END-UNSTRING"};
    return words;
}

// A token that a phrase takes by position: anything but the period and the end of input.
bool takes_position(const Token* token) {
    return token != nullptr && token->type != TokenType::PERIOD && token->type != TokenType::EOF_;
}

// Consumes one reference and returns its text: a literal's operand text, or an identifier
// with the subscript group that directly follows it ("TAB ( I )"); qualifiers and further
// groups (a reference modification after the subscript) are consumed, not recorded.
std::string take_reference(core::ITokenStream& token_stream) {
    const Token& first = token_stream.consume();
    if (first.type != TokenType::IDENTIFIER) return literal_operand_text(first);
    std::vector<std::string> parts{first.value};
    consume_optional_subscript(token_stream, parts);
    for (;;) {
        const Token* next = token_stream.peek(0);
        if (next == nullptr) break;
        if (next->type == TokenType::LEFT_PAREN) {
            std::vector<std::string> dropped;
            consume_optional_subscript(token_stream, dropped);
            continue;
        }
        if (next->type != TokenType::OF && next->type != TokenType::IN) break;
        const Token* qualifier = token_stream.peek(1);
        if (qualifier == nullptr || qualifier->type != TokenType::IDENTIFIER || qualifier->value.empty()) break;
        token_stream.consume();
        token_stream.consume();
    }
    std::erase(parts, std::string());  // pieces without text are left out
    return support::join(parts, " ");
}

// Consumes the phrase word at the head of the stream and the layout after it, then `second`
// and its layout when it follows; true when `second` was there.
bool consume_phrase_word(core::ITokenStream& token_stream, std::string_view second) {
    token_stream.consume();
    skip_whitespace(token_stream);
    if (!word_is(token_stream.peek(0), second)) return false;
    token_stream.consume();
    skip_whitespace(token_stream);
    return true;
}

// OVERFLOW and its body, when OVERFLOW is next; an empty body is not handed on. True when the
// body's last statement consumed the period that ends the sentence, and so the statement.
template <class Setter>
bool read_overflow_body(core::ITokenStream& token_stream, Setter&& set_clause) {
    if (!word_is(token_stream.peek(0), "OVERFLOW")) return false;
    token_stream.consume();
    skip_whitespace(token_stream);
    std::vector<models::NodePtr> body = collect_clause_stmts(token_stream, OVERFLOW_CLAUSE_STOP());
    if (body.empty()) return false;
    set_clause(std::move(body));
    return period_consumed_last(token_stream);
}

// The ends both statements share. True when the statement ends at the token.
bool ends_statement(core::ITokenStream& token_stream, const Token& token, std::string_view terminator) {
    if (token.type == TokenType::PERIOD) {
        token_stream.consume();
        return true;
    }
    if (word_is(token, terminator)) {
        token_stream.consume();
        skip_whitespace(token_stream);
        consume_period(token_stream);
        return true;
    }
    if (is_statement_boundary(token)) return true;
    if (token.type == TokenType::IDENTIFIER && looks_like_paragraph_boundary(token_stream)) {
        warn_paragraph_boundary_swallowed(token_stream);
        return true;
    }
    return false;
}

// What a phrase reader made of the token at hand.
enum class Phrase {
    NOT_MINE,       // no phrase of this parser: the token is dropped
    READ,           // the phrase was read
    ENDS_SENTENCE,  // an overflow body consumed the sentence's period: the statement ends
};

Phrase overflow_result(bool ended) { return ended ? Phrase::ENDS_SENTENCE : Phrase::READ; }

// The phrase loop of both parsers: the statement's ends, then WITH POINTER, ON OVERFLOW and
// NOT [ON] OVERFLOW, then `read_phrase(token, word)` for the parser's own phrases.
template <class Statement, class ReadPhrase>
void read_phrases(core::ITokenStream& token_stream, Statement& stmt, std::string_view terminator,
                  ReadPhrase&& read_phrase) {
    while (!token_stream.is_empty()) {
        const Token* token = token_stream.peek(0);
        if (token == nullptr || ends_statement(token_stream, *token, terminator)) break;
        const std::string word = token_value_upper(*token);
        Phrase result = Phrase::READ;
        if (word == "WITH") {
            if (consume_phrase_word(token_stream, "POINTER") && takes_position(token_stream.peek(0))) {
                stmt.set_pointer_variable(take_reference(token_stream));
            }
        } else if (word == "ON") {
            token_stream.consume();
            skip_whitespace(token_stream);
            result = overflow_result(
                read_overflow_body(token_stream, [&](auto body) { stmt.set_on_overflow_clause(std::move(body)); }));
        } else if (word == "NOT") {
            consume_phrase_word(token_stream, "ON");
            result = overflow_result(read_overflow_body(
                token_stream, [&](auto body) { stmt.set_not_on_overflow_clause(std::move(body)); }));
        } else {
            result = read_phrase(*token, word);
        }
        if (result == Phrase::ENDS_SENTENCE) break;
        if (result == Phrase::NOT_MINE) token_stream.consume();
        skip_whitespace(token_stream);
    }
}

bool is_string_operand_kind(TokenType type) {
    return type == TokenType::IDENTIFIER || type == TokenType::STRING_LITERAL ||
           type == TokenType::NUMERIC_LITERAL || type == TokenType::FIGURATIVE_CONSTANT ||
           type == TokenType::LEVEL_NUMBER;
}

}  // namespace

// ---------------------------------------------------------------- STRING

bool StringStatementParser::matches(core::ITokenStream& token_stream) {
    return matches_keyword(token_stream, TokenType::STRING);
}

models::NodePtr StringStatementParser::parse(core::ITokenStream& token_stream, core::ParseContext* /*context*/) {
    const Token& verb = token_stream.consume();
    auto stmt = support::make_pooled<models::statements::StringStatement>(token_location(verb));
    skip_whitespace(token_stream);

    read_phrases(token_stream, *stmt, "END-STRING", [&](const Token& token, const std::string& word) {
        if (word == "DELIMITED") {
            if (consume_phrase_word(token_stream, "BY") && takes_position(token_stream.peek(0))) {
                stmt->add_delimiter(take_reference(token_stream));
            }
        } else if (word == "INTO") {
            token_stream.consume();
            skip_whitespace(token_stream);
            if (takes_position(token_stream.peek(0))) stmt->set_into_target(take_reference(token_stream));
        } else if (word == "OVERFLOW") {
            return overflow_result(
                read_overflow_body(token_stream, [&](auto body) { stmt->set_on_overflow_clause(std::move(body)); }));
        } else if (is_string_operand_kind(token.type)) {
            stmt->add_operand(take_reference(token_stream));
        } else {
            return Phrase::NOT_MINE;
        }
        return Phrase::READ;
    });
    return stmt;
}

// ---------------------------------------------------------------- UNSTRING

bool UnstringStatementParser::matches(core::ITokenStream& token_stream) {
    return matches_keyword(token_stream, TokenType::UNSTRING);
}

models::NodePtr UnstringStatementParser::parse(core::ITokenStream& token_stream, core::ParseContext* /*context*/) {
    const Token& verb = token_stream.consume();
    auto stmt = support::make_pooled<models::statements::UnstringStatement>(token_location(verb));
    skip_whitespace(token_stream);

    if (takes_position(token_stream.peek(0))) stmt->set_source(take_reference(token_stream));
    skip_whitespace(token_stream);

    read_phrases(token_stream, *stmt, "END-UNSTRING", [&](const Token&, const std::string& word) {
        if (word == "DELIMITED") {
            if (!consume_phrase_word(token_stream, "BY")) return Phrase::READ;
            for (;;) {
                if (word_is(token_stream.peek(0), "ALL")) {
                    token_stream.consume();
                    skip_whitespace(token_stream);
                }
                if (!takes_position(token_stream.peek(0))) break;
                stmt->add_delimiter(take_reference(token_stream));
                skip_whitespace(token_stream);
                if (!word_is(token_stream.peek(0), "OR")) break;
                token_stream.consume();
                skip_whitespace(token_stream);
            }
        } else if (word == "INTO") {
            token_stream.consume();
            skip_whitespace(token_stream);
            _parse_into_targets(token_stream, *stmt);
        } else if (word == "TALLYING") {
            if (consume_phrase_word(token_stream, "IN") && takes_position(token_stream.peek(0))) {
                stmt->set_tallying_variable(take_reference(token_stream));
            }
        } else {
            return Phrase::NOT_MINE;
        }
        return Phrase::READ;
    });
    return stmt;
}

void UnstringStatementParser::_parse_into_targets(core::ITokenStream& token_stream,
                                                  models::statements::UnstringStatement& stmt) {
    std::optional<std::string> target;
    std::optional<std::string> delimiter_in;
    std::optional<std::string> count_in;

    // DELIMITER [IN] field / COUNT [IN] field.
    auto read_field = [&](std::optional<std::string>& field) {
        consume_phrase_word(token_stream, "IN");
        if (takes_position(token_stream.peek(0))) field = take_reference(token_stream);
    };

    while (!token_stream.is_empty()) {
        const Token* token = token_stream.peek(0);
        if (token == nullptr) break;
        const std::string word = token_value_upper(*token);
        if (token->type == TokenType::PERIOD || word == "WITH" || word == "TALLYING" || word == "ON" ||
            word == "NOT" || word == "END-UNSTRING") {
            break;
        }
        if (word == "DELIMITER") {
            read_field(delimiter_in);
        } else if (word == "COUNT") {
            read_field(count_in);
        } else if (token->type == TokenType::IDENTIFIER &&
                   (is_statement_boundary(*token) || looks_like_paragraph_boundary(token_stream))) {
            break;
        } else if (token->type == TokenType::IDENTIFIER || token->type == TokenType::STRING_LITERAL) {
            if (target) {
                stmt.add_into_target(*target, delimiter_in, count_in);
                delimiter_in.reset();
                count_in.reset();
            }
            target = take_reference(token_stream);
        } else if (token->type == TokenType::COMMA) {
            token_stream.consume();
        } else {
            break;
        }
        skip_whitespace(token_stream);
    }
    if (target) stmt.add_into_target(*target, delimiter_in, count_in);
}

}  // namespace ferrowick::parsers::statements
