#include "ferrowick/parsers/statements/showverb.h"

#include <vector>

#include "ferrowick/core/nodeforge.h"
#include "ferrowick/models/statements/data.h"
#include "ferrowick/parsers/statements/_utils.h"
#include "ferrowick/support/integers.h"
#include "ferrowick/support/text.h"

namespace ferrowick::parsers::statements {

namespace detail::showverb {

std::optional<std::int64_t> read_digits(std::string_view text) {
    if (!support::is_decimal_text(text)) return std::nullopt;
    return support::parse_int_unicode(text);
}

std::optional<std::int64_t> read_signed_digits(std::string_view text) {
    std::string_view digits = text;
    while (!digits.empty() && digits.front() == '-') digits.remove_prefix(1);
    if (!support::is_decimal_text(digits) || text.size() - digits.size() > 1) return std::nullopt;
    return support::parse_int_unicode(text);
}

}  // namespace detail::showverb

namespace {

// The combined AT form: the two low-order digits are the column, the others the line.
void set_combined_position(models::statements::DisplayStatement& stmt, std::int64_t number) {
    stmt.set_position(number / 100, number % 100);
}

}  // namespace

bool DisplayStatementParser::matches(core::ITokenStream& token_stream) {
    return matches_keyword(token_stream, TokenType::DISPLAY);
}

bool DisplayStatementParser::_is_keyword(const Token* token, std::string_view keyword) {
    return token != nullptr && token->type == TokenType::IDENTIFIER && !token->value.empty() &&
           word_is(*token, support::upper(keyword));
}

models::NodePtr DisplayStatementParser::parse(core::ITokenStream& token_stream, core::ParseContext* /*context*/) {
    models::SourceLocation location(0, 0);
    if (!token_stream.is_empty()) location = token_stream.consume().location;
    auto stmt = core::get_factory()->create<models::statements::DisplayStatement>(location);
    skip_whitespace(token_stream);

    while (!token_stream.is_empty()) {
        const Token* token = token_stream.peek(0);
        if (token == nullptr) break;
        if (token->type == TokenType::PERIOD) {
            token_stream.consume();
            break;
        }
        if (_is_keyword(token, "END-DISPLAY")) {
            token_stream.consume();
            break;
        }
        if (_is_keyword(token, "UPON")) {
            token_stream.consume();
            skip_whitespace(token_stream);
            // A period ends the statement and names no device (DISPLAY X UPON.): it is left
            // for the loop to consume.
            const Token* device = token_stream.peek(0);
            if (device != nullptr && device->type != TokenType::EOF_ && device->type != TokenType::PERIOD) {
                token_stream.consume();
                stmt->set_output_device(device->value);
            }
            skip_whitespace(token_stream);
            continue;
        }
        if (token->type == TokenType::AT) {
            _parse_at_clause(token_stream, *stmt);
            skip_whitespace(token_stream);
            continue;
        }
        if (token->type == TokenType::WITH || token->type == TokenType::NO) {
            if (token->type == TokenType::WITH) {
                token_stream.consume();
                skip_whitespace(token_stream);
                token = token_stream.peek(0);
                if (token == nullptr) break;
            }
            if (token->type != TokenType::NO) break;
            token_stream.consume();
            skip_whitespace(token_stream);
            token = token_stream.peek(0);
            if (token == nullptr || token->type != TokenType::ADVANCING) break;
            token_stream.consume();
            stmt->set_no_advancing(true);
            skip_whitespace(token_stream);
            continue;
        }
        if (token->type == TokenType::IDENTIFIER && is_statement_boundary(*token)) break;
        if (token->type == TokenType::IDENTIFIER && looks_like_paragraph_boundary(token_stream)) {
            warn_paragraph_boundary_swallowed(token_stream);
            break;
        }
        if (token->type == TokenType::COMMA) {
            token_stream.consume();
            skip_whitespace(token_stream);
            continue;
        }
        if (token->type == TokenType::STRING_LITERAL || token->type == TokenType::IDENTIFIER ||
            token->type == TokenType::NUMERIC_LITERAL || token->type == TokenType::LEVEL_NUMBER ||
            token->type == TokenType::FIGURATIVE_CONSTANT) {
            const Token& item = token_stream.consume();
            std::string text = literal_operand_text(item);
            if (item.type == TokenType::IDENTIFIER) {
                text += _consume_subscript(token_stream);
                // Qualifiers (ELEM OF GRP IN REC) belong to the item, each with its own
                // subscript group (ELEM OF TAB(I)).
                for (;;) {
                    skip_whitespace(token_stream);
                    const Token* of = token_stream.peek(0);
                    const Token* qualifier = token_stream.peek(1);
                    if (of == nullptr || (of->type != TokenType::OF && of->type != TokenType::IN)) break;
                    if (qualifier == nullptr || qualifier->type != TokenType::IDENTIFIER || qualifier->value.empty()) {
                        break;
                    }
                    text += ' ' + of->value + ' ' + qualifier->value;
                    token_stream.consume();
                    token_stream.consume();
                    text += _consume_subscript(token_stream);
                }
            }
            stmt->add_display_item(std::move(text));
            skip_whitespace(token_stream);
            continue;
        }
        break;
    }
    return stmt;
}

void DisplayStatementParser::_parse_at_clause(core::ITokenStream& token_stream,
                                              models::statements::DisplayStatement& stmt) {
    token_stream.consume();
    skip_whitespace(token_stream);
    const Token* token = token_stream.peek(0);
    if (token == nullptr) return;
    if (token->type == TokenType::NUMERIC_LITERAL || token->type == TokenType::LEVEL_NUMBER) {
        if (auto number = detail::showverb::read_digits(token->value)) {
            token_stream.consume();
            set_combined_position(stmt, *number);
            return;
        }
    }

    std::optional<std::int64_t> line;
    std::optional<std::int64_t> column;
    for (int pass = 0; pass < 2; ++pass) {
        token = token_stream.peek(0);
        std::optional<std::int64_t>* part = nullptr;
        if (token != nullptr && token->type == TokenType::LINE) {
            part = &line;
        } else if (_is_keyword(token, "COLUMN")) {
            part = &column;
        } else {
            break;
        }
        token_stream.consume();
        skip_whitespace(token_stream);
        const Token* number_token = token_stream.peek(0);
        if (number_token != nullptr) {
            if (auto number = detail::showverb::read_signed_digits(number_token->value)) {
                token_stream.consume();
                *part = *number;
            }
        }
        skip_whitespace(token_stream);
    }
    if (line || column) stmt.set_position(line, column);
}

std::string DisplayStatementParser::_consume_subscript(core::ITokenStream& token_stream) {
    const Token* token = token_stream.peek(0);
    if (token == nullptr || token->type != TokenType::LEFT_PAREN) return std::string();

    std::vector<std::string> parts;
    std::int64_t depth = 0;
    while (!token_stream.is_empty()) {
        token = token_stream.peek(0);
        // A group left open ends before the period (or the end of input), so that a missing
        // parenthesis never takes the following statements into the item.
        if (token == nullptr || token->type == TokenType::EOF_ || token->type == TokenType::PERIOD) break;
        if (is_layout(token->type)) {
            token_stream.consume();
        } else if (token->type == TokenType::LEFT_PAREN) {
            ++depth;
            parts.emplace_back("(");
            token_stream.consume();
        } else if (token->type == TokenType::RIGHT_PAREN) {
            --depth;
            parts.emplace_back(")");
            token_stream.consume();
            if (depth == 0) break;
        } else if (token->type == TokenType::STRING_LITERAL) {
            Token plain = *token;
            plain.raw_value.reset();
            parts.push_back(literal_operand_text(plain));
            token_stream.consume();
        } else {
            parts.push_back(token->value);
            token_stream.consume();
        }
    }

    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const bool space = i > 0 && parts[i] != "(" && parts[i] != ")" && parts[i - 1] != "(";
        if (space) text += ' ';
        text += parts[i];
    }
    return text;
}

}  // namespace ferrowick::parsers::statements
