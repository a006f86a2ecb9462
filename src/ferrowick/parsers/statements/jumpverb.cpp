/*
 * Parses GO TO in its plain, its target-less and its DEPENDING ON form into one pooled node. The
 * first target is consumed at once; further names are first scanned without consuming and are
 * taken only if DEPENDING turns up behind them. Section qualifiers do not become part of the
 * target names but are noted in the node's metadata. A missing target is reported to the parse
 * context and the node is still returned, so parsing can go on.
 */
#include "ferrowick/parsers/statements/jumpverb.h"

#include <algorithm>
#include <vector>

#include "ferrowick/models/statements/control.h"
#include "ferrowick/parsers/statements/_utils.h"
#include "ferrowick/support/json.h"
#include "ferrowick/support/nodepool.h"
#include "ferrowick/support/text.h"

namespace ferrowick::parsers::statements {

namespace {

constexpr const char* MISSING_TARGET = "GO statement requires a target paragraph";

bool is_qualifier_word(const Token* token) {
    return token != nullptr && (token->type == TokenType::OF || token->type == TokenType::IN);
}

}  // namespace

namespace detail::jumpverb {

// COBOL allows paragraph names made of digits alone, which arrive as numeric literals or level
// numbers. So 100 is accepted, while 1.5 is refused because of its point.
bool is_procedure_name(const Token* token) {
    if (token == nullptr || token->value.empty()) return false;
    if (token->type == TokenType::IDENTIFIER) return true;
    if (token->type != TokenType::NUMERIC_LITERAL && token->type != TokenType::LEVEL_NUMBER) return false;
    return std::all_of(token->value.begin(), token->value.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Both tokens are checked before either is consumed, so a lone OF or IN stays in the stream and
// the result is empty.
std::optional<std::string> skip_section_qualifier(core::ITokenStream& stream) {
    if (!is_qualifier_word(stream.peek(0)) || !is_procedure_name(stream.peek(1))) return std::nullopt;
    stream.consume();
    // Copied before the token is consumed.
    std::string section = stream.peek(0)->value;
    stream.consume();
    return section;
}

// Adds to the map already on the node, so several qualified targets of one GO share it. Both sides
// are stored in capitals: init OF main gives INIT -> MAIN. A name that occurs twice keeps the
// section noted last.
void note_section_qualifier(models::ASTNode& node, const std::string& name, const std::optional<std::string>& section) {
    if (!section) return;
    Json sections = node.get_metadata("procedure_sections");
    // The first qualifier of a node finds no object there and starts an empty one.
    if (!sections.is_object()) sections = Json::object();
    sections[support::upper(name)] = support::upper(*section);
    node.set_metadata("procedure_sections", std::move(sections));
}

}  // namespace detail::jumpverb

using detail::jumpverb::is_procedure_name;
using detail::jumpverb::note_section_qualifier;
using detail::jumpverb::skip_section_qualifier;

// Does nothing beyond skipping layout when DEPENDING is not next, which lets the parser call it
// for every GO that has a target.
void GoStatementParser::_parse_depending_on_clause(core::ITokenStream& stream, models::statements::GoStatement& stmt) {
    skip_line_layout(stream);
    if (stream.is_empty() || !word_is(stream.peek(0), "DEPENDING")) return;
    stream.consume();
    skip_line_layout(stream);
    if (stream.is_empty()) return;
    if (word_is(stream.peek(0), "ON")) {  // ON may be left out
        stream.consume();
        skip_line_layout(stream);
    }
    if (stream.is_empty()) return;
    const Token* identifier = stream.peek(0);
    if (identifier == nullptr || identifier->value.empty() || identifier->value == ".") return;
    // A subscripted or qualified identifier keeps its subscript and qualifiers.
    if (identifier->type == TokenType::IDENTIFIER) {
        // When no operand text comes back, control falls through to the single-token path below,
        // which stores the value of the identifier alone.
        if (std::optional<std::string> text = consume_operand_text(stream)) {
            stmt.set_depending_on_variable(std::move(*text));
            return;
        }
    }
    stmt.set_depending_on_variable(identifier->value);
    stream.consume();
}

bool GoStatementParser::matches(core::ITokenStream& token_stream) {
    return matches_keyword(token_stream, TokenType::GO);
}

models::NodePtr GoStatementParser::parse(core::ITokenStream& token_stream, core::ParseContext* context) {
    (void)context;
    const Token& verb = token_stream.consume();
    // The context comes from the stream; the parameter is not used.
    core::ParseContext* ctx = get_parse_context(token_stream);
    auto node = support::make_pooled<models::statements::GoStatement>(token_location(verb));
    // Shared exit for each way the target can be missing: it reports at the verb's location and
    // gives back the node without a target.
    auto missing = [&]() {
        report_parse_error(ctx, MISSING_TARGET, node->location.value_or(models::SourceLocation(0, 0)));
        return node;
    };

    if (token_stream.is_empty()) return missing();
    const Token* token = token_stream.peek(0);
    if (token == nullptr || token->value.empty()) return missing();
    // TO is optional, so GO PARA-A is read like GO TO PARA-A.
    if (word_is(*token, "TO")) token_stream.consume();

    if (token_stream.is_empty()) return missing();
    // Commas before the target are separators.
    for (token = token_stream.peek(0); token != nullptr && token->type == TokenType::COMMA; token = token_stream.peek(0)) {
        token_stream.consume();
    }
    if (token == nullptr || token->value.empty()) return missing();
    // GO TO. : the target is supplied by an ALTER statement; the period ends the statement.
    if (token->type == TokenType::PERIOD) return node;

    const std::string target = token->value;
    node->set_target_paragraph(target);
    token_stream.consume();
    note_section_qualifier(*node, target, skip_section_qualifier(token_stream));

    // Further targets (each with an optional section qualifier) count only when DEPENDING
    // follows them.
    std::vector<std::string> extra_targets;
    bool depending = false;
    // Pure look-ahead: without DEPENDING the names seen here may belong to what follows and must
    // stay in the stream. For GO TO A B OF S C DEPENDING ON X, A is already consumed, B is
    // collected, OF S is stepped over, C is collected and DEPENDING ends the scan with two extra
    // targets.
    for (std::int64_t idx = 0;; ++idx) {
        const Token* look = token_stream.peek(idx);
        if (look == nullptr) break;
        if (is_line_layout_token(*look) || look->type == TokenType::COMMA) continue;
        const std::string look_upper = token_value_upper(*look);
        if (look_upper == "DEPENDING") {
            depending = true;
            break;
        }
        // Applies only after an extra target, since the qualifier of the first target was handled
        // before the scan. The additional increment steps over the section name, which would
        // otherwise be collected as a target.
        if (!extra_targets.empty() && is_qualifier_word(look) && is_procedure_name(token_stream.peek(idx + 1))) {
            ++idx;
            continue;
        }
        // A statement keyword ends the scan, so the verb of a following statement is not mistaken
        // for a target.
        if (look_upper == "." || STATEMENT_KEYWORDS().count(look_upper) != 0 || !is_procedure_name(look)) break;
        extra_targets.push_back(look->value);
    }
    if (depending) {
        std::size_t taken = 0;
        // Second walk over the same tokens, this time consuming them. Only targets are counted,
        // not commas or qualifiers, so it ends after as many names as the scan collected.
        while (taken < extra_targets.size()) {
            const Token* next = token_stream.peek(0);
            if (next == nullptr) break;
            if (is_line_layout_token(*next) || next->type == TokenType::COMMA) {
                token_stream.consume();
                continue;
            }
            const std::string extra = next->value;
            node->add_target_paragraph(extra);
            token_stream.consume();
            note_section_qualifier(*node, extra, skip_section_qualifier(token_stream));
            ++taken;
        }
        // Clears separators between the last target and DEPENDING, because the clause reader
        // expects that word next. This also serves a single target, where the loop above does not
        // run.
        while (!token_stream.is_empty()) {
            const Token* next = token_stream.peek(0);
            if (next == nullptr || !(is_line_layout_token(*next) || next->type == TokenType::COMMA)) break;
            token_stream.consume();
        }
    }
    _parse_depending_on_clause(token_stream, *node);

    if (!token_stream.is_empty()) {
        const Token* period = token_stream.peek(0);
        // A GO with a target takes its period here, whereas GO TO. has already returned with the
        // period still in the stream.
        if (period != nullptr && period->value == ".") token_stream.consume();
    }
    return node;
}

}  // namespace ferrowick::parsers::statements
