#include "ferrowick/parsers/statements/fillscanverbs.h"

#include <memory>

#include "ferrowick/lexer.h"
#include "ferrowick/models/statements/data.h"
#include "ferrowick/parsers/statements/_utils.h"
#include "ferrowick/parsers/statements/plainverbs.h"
#include "ferrowick/parsers/statements/sumverbs.h"
#include "ferrowick/support/nodepool.h"

namespace ferrowick::parsers::statements {

namespace ms = models::statements;

namespace {

std::string _val(const Token* token) { return token_value_upper(token); }

// A figurative constant other than the phrase word ALL (which the lexer may list among them).
bool is_figurative_value(const Token& token) {
    return token.type == TokenType::FIGURATIVE_CONSTANT && !word_is(token, "ALL");
}

// Operands of TALLYING, REPLACING and BEFORE / AFTER: identifiers and literals, figurative
// constants and level-number tokens (small integers) among them.
bool is_inspect_operand(const Token* token) {
    if (token == nullptr) return false;
    switch (token->type) {
        case TokenType::IDENTIFIER:
        case TokenType::STRING_LITERAL:
        case TokenType::NUMERIC_LITERAL:
        case TokenType::LEVEL_NUMBER:
            return true;
        default:
            return is_figurative_value(*token);
    }
}

// Operands of CONVERTING: identifiers and alphanumeric literals, figurative constants included.
bool is_converting_operand(const Token* token) {
    if (token == nullptr) return false;
    return token->type == TokenType::IDENTIFIER || token->type == TokenType::STRING_LITERAL ||
           is_figurative_value(*token);
}

}  // namespace

namespace detail::fillscanverbs {
bool is_replacing_category(const std::string& word) {
    static const KeywordSet categories = {"ALPHABETIC",      "ALPHANUMERIC", "ALPHANUMERIC-EDITED",
                                       "NATIONAL",        "NATIONAL-EDITED", "NUMERIC",
                                       "NUMERIC-EDITED", "DBCS",         "EGCS"};
    return categories.count(word) != 0;
}
}  // namespace detail::fillscanverbs

// ---------------------------------------------------------------- INITIALIZE

bool InitializeStatementParser::matches(core::ITokenStream& token_stream) {
    return matches_keyword(token_stream, TokenType::INITIALIZE);
}

models::NodePtr InitializeStatementParser::parse(core::ITokenStream& token_stream, core::ParseContext* /*context*/) {
    auto node = support::make_pooled<ms::InitializeStatement>(token_location(token_stream.consume()));
    skip_whitespace(token_stream);
    while (!token_stream.is_empty()) {
        const Token* token = peek_live(token_stream);
        if (token == nullptr) break;
        const std::string word = _val(token);
        if (token->type == TokenType::PERIOD) {
            token_stream.consume();
            return node;
        }
        if (word == "REPLACING" || word == "WITH") break;
        if (token->type == TokenType::IDENTIFIER && is_statement_boundary(*token)) break;
        if (token->type == TokenType::COMMA) {
            token_stream.consume();
            skip_whitespace(token_stream);
            continue;
        }
        if (token->type != TokenType::IDENTIFIER && token->type != TokenType::STRING_LITERAL) break;
        node->add_target(detail::plainverbs::take_data_name(token_stream));
        skip_whitespace(token_stream);
    }
    if (skip_word(token_stream, "WITH") && next_word_is(token_stream, "FILLER")) {
        token_stream.consume();
        node->with_filler = true;
        skip_whitespace(token_stream);
    }
    if (skip_word(token_stream, "REPLACING")) _parse_replacing(token_stream, *node);
    consume_period(token_stream);
    return node;
}

void InitializeStatementParser::_parse_replacing(core::ITokenStream& ts, ms::InitializeStatement& stmt) {
    for (;;) {
        const Token* token = peek_live(ts);
        if (token == nullptr || token->type == TokenType::PERIOD) return;
        std::string category = _val(token);
        if (!detail::fillscanverbs::is_replacing_category(category)) return;
        ts.consume();
        skip_whitespace(ts);
        skip_word(ts, "DATA");
        skip_word(ts, "BY");
        if (peek_operand(ts) != nullptr) stmt.add_replacing_clause(std::move(category), detail::plainverbs::take_data_name(ts));
        skip_whitespace(ts);
    }
}

// ---------------------------------------------------------------- INSPECT

bool InspectStatementParser::matches(core::ITokenStream& token_stream) {
    return matches_keyword(token_stream, TokenType::INSPECT);
}

models::NodePtr InspectStatementParser::parse(core::ITokenStream& token_stream, core::ParseContext* /*context*/) {
    auto node = support::make_pooled<ms::InspectStatement>(token_location(token_stream.consume()));
    skip_whitespace(token_stream);
    if (peek_operand(token_stream) != nullptr) node->set_target(detail::plainverbs::take_data_name(token_stream));
    skip_whitespace(token_stream);
    const Token* keyword = peek_live(token_stream);
    if (keyword == nullptr) return node;

    const std::string type = _val(keyword);
    if (type == "TALLYING" || type == "REPLACING" || type == "CONVERTING") {
        node->set_inspect_type(type);
        token_stream.consume();
        skip_whitespace(token_stream);
        if (type == "TALLYING") {
            _parse_tallying(token_stream, *node);
        } else if (type == "REPLACING") {
            _parse_replacing(token_stream, *node);
        } else {
            _parse_converting(token_stream, *node);
        }
    }

    while (!token_stream.is_empty()) {
        const Token* token = peek_live(token_stream);
        if (token == nullptr) break;
        if (token->type == TokenType::PERIOD) {
            token_stream.consume();
            break;
        }
        if (word_is(token, "REPLACING") && node->inspect_type == "TALLYING") {
            node->set_inspect_type("TALLYING_REPLACING");
            token_stream.consume();
            skip_whitespace(token_stream);
            _parse_replacing(token_stream, *node);
            continue;
        }
        if (is_statement_boundary(*token)) break;
        if (token->type == TokenType::IDENTIFIER && looks_like_paragraph_boundary(token_stream)) {
            warn_paragraph_boundary_swallowed(token_stream);
            break;
        }
        token_stream.consume();
        skip_whitespace(token_stream);
    }
    return node;
}

void InspectStatementParser::_parse_tallying(core::ITokenStream& ts, ms::InspectStatement& stmt) {
    for (;;) {
        const Token* token = peek_live(ts);
        if (token == nullptr || token->type == TokenType::PERIOD || word_is(token, "REPLACING") ||
            token->type != TokenType::IDENTIFIER || is_statement_boundary(*token) ||
            looks_like_paragraph_boundary(ts)) {
            return;
        }
        std::string counter = detail::plainverbs::take_data_name(ts);
        skip_whitespace(ts);
        if (!next_word_is(ts, "FOR")) {
            stmt.add_tallying_clause(std::move(counter), "CHARACTERS");
            return;
        }
        ts.consume();
        skip_whitespace(ts);
        const Token* phrase = peek_live(ts);
        if (phrase == nullptr) return;
        std::string for_type = _val(phrase);
        if (for_type != "CHARACTERS" && for_type != "ALL" && for_type != "LEADING") return;
        ts.consume();
        skip_whitespace(ts);
        std::optional<std::string> value;
        if (for_type != "CHARACTERS" && is_inspect_operand(peek_live(ts))) {
            value = detail::plainverbs::take_data_name(ts);
            skip_whitespace(ts);
        }
        auto [before, after] = _parse_before_after(ts);
        stmt.add_tallying_clause(std::move(counter), std::move(for_type), std::move(value), std::move(before),
                                 std::move(after));
    }
}

void InspectStatementParser::_parse_replacing(core::ITokenStream& ts, ms::InspectStatement& stmt) {
    for (;;) {
        const Token* token = peek_live(ts);
        if (token == nullptr || token->type == TokenType::PERIOD) return;
        std::string replace_type = _val(token);
        if (replace_type != "CHARACTERS" && replace_type != "ALL" && replace_type != "LEADING" &&
            replace_type != "FIRST") {
            return;
        }
        ts.consume();
        skip_whitespace(ts);
        std::string from_value;
        if (replace_type == "CHARACTERS") {
            from_value = "CHARACTERS";
        } else if (is_inspect_operand(peek_live(ts))) {
            from_value = detail::plainverbs::take_data_name(ts);
            skip_whitespace(ts);
        }
        std::string to_value;
        if (skip_word(ts, "BY") && is_inspect_operand(peek_live(ts))) {
            to_value = detail::plainverbs::take_data_name(ts);
            skip_whitespace(ts);
        }
        auto [before, after] = _parse_before_after(ts);
        stmt.add_replacing_clause(std::move(replace_type), std::move(from_value), std::move(to_value),
                                  std::move(before), std::move(after));
    }
}

std::pair<std::optional<std::string>, std::optional<std::string>> InspectStatementParser::_parse_before_after(
    core::ITokenStream& ts) {
    std::optional<std::string> before;
    std::optional<std::string> after;
    for (;;) {
        const std::string qualifier = _val(peek_live(ts));
        const bool take_before = qualifier == "BEFORE" && !before;
        const bool take_after = qualifier == "AFTER" && !after;
        if (!take_before && !take_after) break;
        ts.consume();
        skip_whitespace(ts);
        skip_word(ts, "INITIAL");
        if (!is_inspect_operand(peek_live(ts))) break;
        (take_before ? before : after) = detail::plainverbs::take_data_name(ts);
        skip_whitespace(ts);
    }
    return {std::move(before), std::move(after)};
}

void InspectStatementParser::_parse_converting(core::ITokenStream& ts, ms::InspectStatement& stmt) {
    if (!is_converting_operand(peek_live(ts))) return;
    std::string from_value = detail::plainverbs::take_data_name(ts);
    skip_whitespace(ts);
    if (!skip_word(ts, "TO")) return;
    if (!is_converting_operand(peek_live(ts))) return;
    stmt.set_converting(std::move(from_value), detail::plainverbs::take_data_name(ts));
}

}  // namespace ferrowick::parsers::statements
