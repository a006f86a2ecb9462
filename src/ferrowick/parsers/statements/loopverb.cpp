/*
 * Turns the tokens of one PERFORM into a PerformStatement. parse() takes the verb and lets the
 * next meaningful token choose the form: VARYING, a TEST phrase, UNTIL or a count before TIMES
 * opens an inline loop, while a procedure name opens an out-of-line call with its phrases. Inline
 * forms end in _parse_inline_statements, which takes the terminator itself, so they return at
 * once; the out-of-line form runs on to the tail of parse(), which takes the period. The helpers
 * share the stream position and the node, so each must leave the stream on the token that the next
 * one tests. A part that fails is left out, and what was recorded before it stays on the node.
 */
#include "ferrowick/parsers/statements/loopverb.h"

#include <typeinfo>

#include "ferrowick/core/exceptions.h"
#include "ferrowick/core/nodeforge.h"
#include "ferrowick/models/statements/control.h"
#include "ferrowick/parsers/statements/_conditions.h"
#include "ferrowick/parsers/statements/_utils.h"
#include "ferrowick/parsers/statements/jumpverb.h"
#include "ferrowick/support/integers.h"
#include "ferrowick/support/logging.h"
#include "ferrowick/support/nodepool.h"
#include "ferrowick/support/text.h"

namespace ferrowick::parsers::statements {

namespace {

using models::statements::PerformStatement;

// A function-local static is built on the first call, so the logger does not depend on the order
// in which static objects of different source files are initialised.
const support::Logger& log() {
    static const support::Logger logger = support::get_logger("ferrowick.parsers.statements.loopverb");
    return logger;
}

// "<format> ErrorClass('message')", written only when debug lines are on.
// Records at debug level that a part of the PERFORM failed and was left out. The nesting limit
// is no failure of a part: it goes on to the division, as it does out of IF and EVALUATE.
void log_suppressed(const char* what, const std::exception& error) {
    // Tested before the log level, so the limit travels on even when debug lines are off. The
    // helpers here call this from inside their catch blocks, so the new throw leaves that block
    // and reaches the next enclosing handler, which passes it on in the same way.
    if (const auto* too_deep = dynamic_cast<const NestingLimitError*>(&error)) throw *too_deep;
    // Returns before the message is put together, so a suppressed error costs no string building
    // in normal runs.
    if (!log().is_enabled_for(support::LogLevel::DEBUG)) return;
    log().debug(std::string(what) + " parse suppressed " + core::detail::demangled_short_name(typeid(error)) + "(" +
                support::repr(error.what()) + ")");
}

// Both kinds count because a number such as 02 can arrive as a level number. The text itself is
// not examined here; a caller that needs digits alone checks that separately.
bool is_numeric_token(const Token* token) {
    return token != nullptr && (token->type == TokenType::NUMERIC_LITERAL || token->type == TokenType::LEVEL_NUMBER);
}

// For words that arrive as plain identifiers and not under a token type of their own. A null token
// simply does not match, so the result of a peek can be passed straight in.
bool is_identifier_word(const Token* token, const char* word) {
    return token != nullptr && token->type == TokenType::IDENTIFIER && word_is(*token, word);
}

// TIMES is accepted as its own token type or as an identifier, and the singular TIME is accepted
// as an identifier too.
bool is_times_word(const Token* token) {
    if (token == nullptr) return false;
    if (token->type == TokenType::TIMES) return true;
    return is_identifier_word(token, "TIMES") || is_identifier_word(token, "TIME");
}

bool is_end_perform(const Token* token) {
    return token != nullptr && (token->type == TokenType::END_PERFORM || is_identifier_word(token, "END-PERFORM"));
}

// The next token's text; an identifier takes its subscript into the text ("TAB ( I )"), and
// its qualifiers and a reference modification are consumed with it, not recorded.
std::string read_data_item(core::ITokenStream& stream) {
    // Without an operand text from the helper, exactly one token is taken whatever its kind, so a
    // literal or a lone sign also comes back as text. The caller must have made sure that a token
    // is there.
    const Token* token = stream.peek(0);
    if (token != nullptr && token->type == TokenType::IDENTIFIER) {
        if (std::optional<std::string> text = consume_operand_text(stream, false)) return *text;
    }
    return stream.consume().value;
}

// An identifier (the next token), then at least one qualifier (OF / IN name) or balanced
// parenthesised group after it, then a TIMES word: TAB-N (I) TIMES, CNT OF GRP TIMES.
bool subscripted_count_follows(const core::ITokenStream& stream) {
    // Only peeks, so a false answer leaves the stream untouched for the other readings. Offset 0
    // is the identifier itself. For CNT OF GRP TIMES, OF at 1 and GRP at 2 move the offset to 3,
    // where TIMES is found. For TAB-N (I) TIMES, the group covers 1 to 3 and the offset ends at 4.
    std::int64_t offset = 1;
    for (;;) {
        const Token* token = stream.peek(offset);
        if (token == nullptr) return false;
        if (token->type == TokenType::OF || token->type == TokenType::IN) {
            const Token* qualifier = stream.peek(offset + 1);
            if (qualifier == nullptr || qualifier->type != TokenType::IDENTIFIER) return false;
            offset += 2;
            continue;
        }
        if (token->type != TokenType::LEFT_PAREN) break;
        // Counts nested parentheses, so the group ends at the bracket matching the first one: in (
        // I ( J ) ) the depth runs 1, 2, 1, 0. A period or the end of the input before that means
        // the group is unbalanced and this is no count.
        for (std::int64_t depth = 0;; ++offset) {
            token = stream.peek(offset);
            if (token == nullptr || token->type == TokenType::PERIOD || token->type == TokenType::EOF_) return false;
            if (token->type == TokenType::LEFT_PAREN) ++depth;
            if (token->type == TokenType::RIGHT_PAREN && --depth == 0) break;
        }
        // The inner loop stops on the closing parenthesis; this steps past it so that a further
        // qualifier or group can follow.
        ++offset;
    }
    // An offset still at 1 means that neither a qualifier nor a group was found. The plain CNT
    // TIMES is left to the callers, which test it before they ask here.
    return offset > 1 && is_times_word(detail::loopverb::_peek_next_meaningful(stream, offset));
}

// "OF section" / "IN section" after a procedure name: consumed, and noted on the node; the
// name stays unqualified.
void take_section_qualifier(core::ITokenStream& stream, models::ASTNode& node, const std::string& name) {
    // Layout is skipped even when no qualifier follows, and parse() relies on that: its next peek
    // must already see THRU, a count or a phrase word.
    skip_whitespace(stream);
    const Token* word = stream.peek(0);
    if (word == nullptr || (word->type != TokenType::OF && word->type != TokenType::IN)) return;
    std::int64_t offset = 1;
    const Token* section = stream.peek(offset);
    while (section != nullptr && is_layout(section->type)) section = stream.peek(++offset);
    // Nothing but layout has been consumed so far, so an OF or IN without a procedure name after
    // it stays in the stream.
    if (!detail::loopverb::_is_procedure_name_token(section)) return;
    detail::jumpverb::note_section_qualifier(node, name, section->value);
    // The offset is that of the section name and counts from the OF or IN at 0, hence the
    // inclusive bound: with one layout token between them the name stands at 2 and three tokens
    // are taken.
    for (std::int64_t i = 0; i <= offset; ++i) stream.consume();
    skip_whitespace(stream);
}

// " at line N" with the line where the text stands (in its copybook when it comes from one).
std::string location_part(const models::SourceLocation& at) {
    return at.line != 0 ? " at line " + std::to_string(at.origin().line) : std::string();
}

models::SourceLocation node_location(const PerformStatement& stmt) {
    return stmt.location.value_or(models::SourceLocation(0, 0));
}

}  // namespace

// ---------------------------------------------------------------- module functions

namespace detail::loopverb {

// A number must consist of digits alone: 100 and 02 pass, 1.5 does not. This cannot tell a numeric
// name from a repeat count, so parse() looks for a following TIMES before it takes the token as a
// target.
bool _is_procedure_name_token(const Token* token) {
    if (token == nullptr || token->value.empty()) return false;
    if (token->type == TokenType::IDENTIFIER) return true;
    if (is_numeric_token(token)) return support::is_digit_text(token->value);
    return false;
}

// Looks ahead without consuming, so a caller can settle on a form before it takes any token. The
// search has no fixed limit and ends at the first token that is not layout, or at null when the
// stream has no more.
const Token* _peek_next_meaningful(const core::ITokenStream& stream, std::int64_t start_offset) {
    for (std::int64_t offset = start_offset;; ++offset) {
        const Token* token = stream.peek(offset);
        if (token == nullptr || !is_layout(token->type)) return token;
    }
}

// The words A, = and 1 become the single operand "A = 1". The text is stored before a tree is
// tried, so the node is usable by its text alone, and the result is never null, even for a
// condition that the tree builder rejects.
models::statements::ExpressionPtr _make_until_condition_expression(const std::vector<std::string>& condition_tokens) {
    std::string text;
    for (std::size_t i = 0; i < condition_tokens.size(); ++i) {
        if (i > 0) text += ' ';
        text += condition_tokens[i];
    }
    auto node = support::make_pooled<models::statements::CobolExpression>("CONDITION", models::SourceLocation(0, 0));
    node->operands = {support::strip(text)};
    models::statements::ExpressionPtr tree;
    // Whatever the tree builder throws stops here, so a failed tree does not cost the caller the
    // whole UNTIL phrase.
    try {
        tree = build_condition_expression(condition_tokens, models::SourceLocation(0, 0));
    } catch (...) {
        tree = nullptr;  // a condition without a tree is still a condition
    }
    if (tree) node->set_condition_tree(std::move(tree));
    return node;
}

// Call this before the token is consumed, since its text and place go into the message. A null or
// empty token gives no warning, as there would be nothing to quote.
void _warn_stray_trailing_token(const core::ITokenStream& stream, const Token* token) {
    const std::string value = token == nullptr ? std::string() : token->value;
    if (value.empty()) return;
    const std::string message = "PERFORM statement: unexpected token '" + value + "'" +
                                location_part(token->location) +
                                " after the target paragraph skipped: not a valid TIMES clause; token discarded";
    report_warning(get_parse_context(stream), message, token->location);
}

// Called when the header has been read and varying_clause is still unset. The node's own location,
// where it has one, goes both into the text and to the reporting call.
void _warn_incomplete_varying_clause(const core::ITokenStream& stream, const PerformStatement& stmt) {
    const std::string message =
        "PERFORM VARYING clause" + location_part(node_location(stmt)) +
        ": FROM/BY/UNTIL not fully recognized -- varying_clause left unset (perform_type is still recorded as "
        "'VARYING', not the default 'SIMPLE')";
    if (stmt.location) {
        report_warning(get_parse_context(stream), message, *stmt.location);
    } else {
        report_warning(get_parse_context(stream), message);
    }
}

}  // namespace detail::loopverb

using namespace detail::loopverb;

// ---------------------------------------------------------------- entry and form decision

bool PerformStatementParser::matches(core::ITokenStream& token_stream) {
    return matches_keyword(token_stream, TokenType::PERFORM);
}

// The timing is set only by the full phrase. A WITH that no TEST follows, or a TEST without BEFORE
// or AFTER, is still consumed and leaves the timing as it was. The two stream errors are dropped,
// so a phrase cut short does not stop the rest of the PERFORM.
void PerformStatementParser::test_phrase(core::ITokenStream& stream, PerformStatement& stmt) {
    try {
        // WITH is optional before TEST.
        if (const Token* with = stream.peek(0); with != nullptr && with->type == TokenType::WITH) stream.consume();
        const Token* token = stream.peek(0);
        if (token != nullptr && token->type == TokenType::TEST) {
            stream.consume();
            token = stream.peek(0);
            if (token != nullptr && (token->type == TokenType::BEFORE || token->type == TokenType::AFTER)) {
                stmt.set_test_timing(name(token->type));
                stream.consume();
            }
        }
    } catch (const core::TokenMismatch&) {
    } catch (const core::UnexpectedEndOfInput&) {
    }
}

models::NodePtr PerformStatementParser::parse(core::ITokenStream& token_stream, core::ParseContext* context) {
    (void)context;
    const Token& verb = token_stream.consume();
    const models::SourceLocation location = token_location(verb);
    // Created before anything is checked, so every return below hands back a node, even when an
    // error has been reported.
    std::shared_ptr<PerformStatement> node = core::get_factory()->create<PerformStatement>(location);
    // Errors are reported to the context that belongs to the stream; the parameter is not used.
    core::ParseContext* ctx = get_parse_context(token_stream);
    skip_whitespace(token_stream);

    const Token* token = token_stream.peek(0);
    // The end-of-input token counts as no token.
    if (token == nullptr || token->type == TokenType::PERIOD || token->type == TokenType::EOF_) {
        report_parse_error(ctx, "PERFORM statement requires a target paragraph or inline clause", location);
        // The period is taken as part of the failed statement, while an end-of-input token is left
        // in place.
        if (token != nullptr && token->type == TokenType::PERIOD) token_stream.consume();
        return node;
    }
    // No tail is needed after an inline form: its body loop has already taken END-PERFORM or the
    // period, and a second period would belong to something else.
    if (token->type == TokenType::VARYING) {
        _parse_varying_clause(token_stream, *node);
        return node;
    }
    // The phrase may precede UNTIL or VARYING, as in PERFORM WITH TEST AFTER UNTIL X = 1. The
    // token is read again afterwards because the checks below must see what follows the phrase.
    if (token->type == TokenType::WITH || token->type == TokenType::TEST) {
        test_phrase(token_stream, *node);
        skip_whitespace(token_stream);
        token = token_stream.peek(0);
    }
    if (token != nullptr && token->type == TokenType::UNTIL) {
        _parse_until_clause(token_stream, *node);
        return node;
    }
    // WITH TEST AFTER VARYING ...: the test phrase written before an inline VARYING.
    if (token != nullptr && token->type == TokenType::VARYING) {
        _parse_varying_clause(token_stream, *node);
        return node;
    }

    // Inline count: n TIMES with a body.
    if (token != nullptr && (is_numeric_token(token) || (token->type == TokenType::IDENTIFIER && !token->value.empty() &&
                                                         support::is_digit_text(token->value)))) {
        // This look-ahead separates a count from a numeric procedure name: in PERFORM 100 TIMES
        // the 100 is a count, in PERFORM 100 before a period it is the target. Nothing is consumed
        // until the answer is known.
        if (is_times_word(_peek_next_meaningful(token_stream, 1))) {
            if (const std::optional<std::int64_t> count = support::parse_int(token->value)) {
                try {
                    token_stream.consume();
                    skip_whitespace(token_stream);
                    token_stream.consume();  // TIMES
                    node->set_times_clause(*count);
                    _parse_inline_statements(token_stream, *node);
                    return node;
                } catch (const core::TokenMismatch&) {
                } catch (const core::UnexpectedEndOfInput&) {
                }
            }
        }
        skip_whitespace(token_stream);
        token = token_stream.peek(0);
    }
    // Inline count held in a data item: PERFORM CNT TIMES or PERFORM TAB-N (I) TIMES with a
    // body (a procedure name is never directly followed by TIMES).
    if (token != nullptr && token->type == TokenType::IDENTIFIER && !token->value.empty() &&
        (is_times_word(_peek_next_meaningful(token_stream, 1)) || subscripted_count_follows(token_stream))) {
        std::string count = read_data_item(token_stream);
        skip_whitespace(token_stream);
        token_stream.consume();  // TIMES
        // The count stays text here because it names a data item, whereas the branch above stores
        // an integer; the times clause takes either.
        node->set_times_clause(std::move(count));
        _parse_inline_statements(token_stream, *node);
        return node;
    }

    // Out-of-line: the target procedure and its phrases.
    if (_is_procedure_name_token(token)) {
        // Copied before the token is consumed, because the name is needed again when a section
        // qualifier is noted.
        const std::string target = token->value;
        node->set_target_paragraph(target);
        try {
            token_stream.consume();
        } catch (const core::TokenMismatch&) {
        } catch (const core::UnexpectedEndOfInput&) {
        }
        // The qualifier has to be read before THRU is tested, otherwise the OF in PERFORM A OF S1
        // THRU B would hide the THRU.
        take_section_qualifier(token_stream, *node, target);
        token = token_stream.peek(0);

        if (is_identifier_word(token, "THRU") || is_identifier_word(token, "THROUGH")) {
            try {
                token_stream.consume();
                skip_whitespace(token_stream);
                token = token_stream.peek(0);
                if (_is_procedure_name_token(token)) {
                    const std::string thru = token->value;
                    node->set_thru_paragraph(thru);
                    token_stream.consume();
                    take_section_qualifier(token_stream, *node, thru);
                } else {
                    // The token that is no name stays in the stream, so in PERFORM A THRU followed
                    // by a period the tail still finds the period.
                    report_parse_error(ctx, "PERFORM THRU requires an ending paragraph name", location);
                }
            } catch (const core::TokenMismatch&) {
            } catch (const core::UnexpectedEndOfInput&) {
            }
            skip_whitespace(token_stream);
            token = token_stream.peek(0);
        }

        // The order of the three tests matters. A count is recognised first, plain and then
        // qualified or subscripted. Only a word that is neither can be stray, and even then one
        // that starts another statement is left for that statement: PERFORM P FOO loses FOO with a
        // warning, while a following verb is kept.
        if (token != nullptr && token->type == TokenType::IDENTIFIER) {
            if (is_times_word(_peek_next_meaningful(token_stream, 1))) {
                const std::string value = token->value;
                token_stream.consume();
                skip_whitespace(token_stream);
                models::statements::TimesCount count = value;
                // Digits that arrive as an identifier become an integer; any other text stays as
                // the name of the data item that holds the count.
                if (const std::optional<std::int64_t> number = support::parse_int(value)) count = *number;
                token_stream.consume();  // TIMES
                node->set_times_clause(std::move(count));
            } else if (subscripted_count_follows(token_stream)) {
                // A subscripted or qualified count: TAB-N (I) TIMES, CNT OF GRP TIMES.
                std::string count = read_data_item(token_stream);
                skip_whitespace(token_stream);
                token_stream.consume();  // TIMES
                node->set_times_clause(std::move(count));
            } else if (!is_statement_boundary(*token)) {
                _warn_stray_trailing_token(token_stream, token);
                token_stream.consume();
            }
            token = token_stream.peek(0);
        } else if (is_numeric_token(token)) {
            if (is_times_word(_peek_next_meaningful(token_stream, 1))) {
                if (const std::optional<std::int64_t> number = support::parse_int(token->value)) {
                    token_stream.consume();
                    skip_whitespace(token_stream);
                    token_stream.consume();  // TIMES
                    node->set_times_clause(*number);
                }
            } else {
                // Warned about first and consumed after, since the warning quotes the token.
                _warn_stray_trailing_token(token_stream, token);
                token_stream.consume();
            }
            token = token_stream.peek(0);
        }

        skip_whitespace(token_stream);
        token = token_stream.peek(0);
        // The phrase is read before the loop kind is chosen, because it may stand before either
        // VARYING or UNTIL. Both readers collect a condition but no body, as the statements to
        // repeat are in the target procedure.
        if (token != nullptr && (token->type == TokenType::WITH || token->type == TokenType::TEST)) {
            test_phrase(token_stream, *node);
            skip_whitespace(token_stream);
            token = token_stream.peek(0);
        }
        if (token != nullptr && token->type == TokenType::VARYING) {
            _parse_out_of_line_varying_clause(token_stream, *node);
        } else if (token != nullptr && token->type == TokenType::UNTIL) {
            try {
                _parse_until_condition_only(token_stream, *node);
            } catch (const plugins::ParseError& error) {
                log_suppressed("PERFORM UNTIL condition", error);
            }
        }
    }

    // Tail: the period, or END-PERFORM written as a word.
    token = token_stream.peek(0);
    if (token != nullptr && (token->type == TokenType::PERIOD || is_identifier_word(token, "END-PERFORM"))) {
        token_stream.consume();
    }
    return node;
}

// ---------------------------------------------------------------- inline bodies

void PerformStatementParser::_parse_inline_statements(core::ITokenStream& stream, PerformStatement& stmt) {
    try {
        skip_whitespace(stream);
        // Each turn adds a statement, drops a token or leaves the loop. The body ends at
        // END-PERFORM, at a period, after a statement that took the period itself, or when the
        // stream runs out, so a missing END-PERFORM is not reported here.
        while (!stream.is_empty()) {
            skip_whitespace(stream);
            const Token* token = stream.peek(0);
            if (token == nullptr) break;
            if (is_end_perform(token)) {
                stream.consume();
                // In "END-PERFORM." the period goes with the terminator, so an enclosing inline
                // body can see that the sentence has ended too.
                _try_consume_period(stream);
                break;
            }
            if (token->type == TokenType::PERIOD) {
                stream.consume();
                break;
            }
            if (models::NodePtr statement = try_parse_nested_statement(stream)) {
                stmt.add_inline_statement(std::move(statement));
                // A statement that took the sentence's period (GO TO P.) ends the body: the
                // sentences after it are no part of the PERFORM.
                if (period_consumed_last(stream)) break;
            } else if (!stream.is_empty()) {
                stream.consume();  // no statement starts here: drop the token
            }
        }
    } catch (const plugins::ParseError& error) {
        // Statements added before the error stay on the node; only the rest of the body is given
        // up.
        log_suppressed("PERFORM inline statement body", error);
    }
}

void PerformStatementParser::_try_consume_period(core::ITokenStream& stream) {
    try {
        const Token* token = stream.peek(0);
        if (token != nullptr && token->type == TokenType::PERIOD) stream.consume();
    } catch (const core::TokenMismatch&) {
    } catch (const core::UnexpectedEndOfInput&) {
    }
}

// ---------------------------------------------------------------- VARYING and AFTER

namespace {

// One operand of a VARYING or AFTER phrase: a sign joined to the number after it ("-1"), an
// identifier with its subscript ("TAB ( I )"), or any other single token. The identifier of
// the phrase must be an identifier.
std::optional<std::string> read_phrase_operand(core::ITokenStream& stream, bool identifier_only) {
    // When this yields nothing, nothing has been consumed, so the caller can still inspect the
    // token that did not fit.
    const Token* token = stream.peek(0);
    if (token == nullptr || token->value.empty()) return std::nullopt;
    if (identifier_only && token->type != TokenType::IDENTIFIER) return std::nullopt;
    std::string text;
    if (token->type == TokenType::PLUS || token->type == TokenType::MINUS) {
        const Token* number = stream.peek(1);
        // A sign is joined only to a number in the very next token: - and 1 give "-1" and both are
        // taken. Otherwise the sign falls through to read_data_item and becomes the operand by
        // itself.
        if (is_numeric_token(number) && !number->value.empty()) {
            text = token->value + number->value;
            stream.consume();
            stream.consume();
            skip_whitespace(stream);
            return text;
        }
    }
    text = read_data_item(stream);
    // Layout after the operand is skipped here because read_dimension tests the very next token
    // for FROM or BY.
    skip_whitespace(stream);
    return text;
}

// identifier FROM operand BY operand, as far as it goes.
struct Dimension {
    // Filled strictly from left to right: a BY value implies a FROM value, and that implies a
    // variable. Callers check by_value alone and then dereference all three, so keep this order.
    std::optional<std::string> variable;
    std::optional<std::string> from_value;
    std::optional<std::string> by_value;
};

Dimension read_dimension(core::ITokenStream& stream) {
    Dimension dimension;
    dimension.variable = read_phrase_operand(stream, true);
    if (!dimension.variable || !word_is(stream.peek(0), "FROM")) return dimension;
    stream.consume();
    skip_whitespace(stream);
    dimension.from_value = read_phrase_operand(stream, false);
    if (!dimension.from_value || !word_is(stream.peek(0), "BY")) return dimension;
    stream.consume();
    skip_whitespace(stream);
    dimension.by_value = read_phrase_operand(stream, false);
    return dimension;
}

}  // namespace

void PerformStatementParser::_parse_varying_header(core::ITokenStream& stream, PerformStatement& stmt) {
    stream.consume();  // VARYING
    // Marked before the operands are read, so the node counts as VARYING even when the rest of the
    // phrase fails.
    stmt.mark_varying();
    skip_whitespace(stream);
    const Dimension dimension = read_dimension(stream);
    // Leaves varying_clause unset, which is how both callers learn that they have to warn. AFTER
    // phrases are not looked for in this case.
    if (!dimension.by_value) return;

    const Token* token = stream.peek(0);
    // A second place for the TEST phrase, between the BY operand and UNTIL.
    if (token != nullptr && (token->type == TokenType::WITH || token->type == TokenType::TEST)) {
        test_phrase(stream, stmt);
        skip_whitespace(stream);
    }
    token = stream.peek(0);
    if (token != nullptr && token->type == TokenType::UNTIL) {
        // Without a condition the clause stays unset although the three operands were read, so the
        // callers warn about that as well.
        if (models::statements::ExpressionPtr condition = _collect_until_expression(stream)) {
            stmt.set_varying_clause(*dimension.variable, *dimension.from_value, *dimension.by_value,
                                    std::move(condition));
        }
    }
    _parse_after_clauses(stream, stmt);
}

// Reads one further dimension per turn, as in AFTER J FROM 1 BY 1 UNTIL J > 5, and returns at the
// first token that is not AFTER, leaving it in place.
void PerformStatementParser::_parse_after_clauses(core::ITokenStream& stream, PerformStatement& stmt) {
    for (;;) {
        skip_whitespace(stream);
        const Token* token = stream.peek(0);
        if (token == nullptr) return;
        if (token->type != TokenType::AFTER && !is_identifier_word(token, "AFTER")) return;
        stream.consume();
        skip_whitespace(stream);
        const Dimension dimension = read_dimension(stream);
        if (!dimension.variable) return;  // the AFTER word is gone, nothing recorded
        // An incomplete dimension is recorded with what was found and empty strings for the rest,
        // and ends the loop, because the stream no longer stands where another AFTER could be
        // expected.
        if (!dimension.by_value) {
            stmt.add_after_clause(*dimension.variable, dimension.from_value.value_or(""), "");
            return;
        }
        models::statements::ExpressionPtr condition;
        token = stream.peek(0);
        if (token != nullptr && token->type == TokenType::UNTIL) condition = _collect_until_expression(stream);
        // The dimension is recorded even when no UNTIL follows; its condition is then null.
        stmt.add_after_clause(*dimension.variable, *dimension.from_value, *dimension.by_value, std::move(condition));
    }
}

void PerformStatementParser::_parse_varying_clause(core::ITokenStream& stream, PerformStatement& stmt) {
    try {
        _parse_varying_header(stream, stmt);
        // The body is read whether or not the clause is complete. Tokens that a broken header left
        // behind are then dropped by the body loop where no statement starts.
        if (!stmt.varying_clause) _warn_incomplete_varying_clause(stream, stmt);
        _parse_inline_statements(stream, stmt);
    } catch (const plugins::ParseError& error) {
        log_suppressed("PERFORM VARYING clause", error);
    }
}

// Reads the header alone and leaves the period to the tail of parse().
void PerformStatementParser::_parse_out_of_line_varying_clause(core::ITokenStream& stream, PerformStatement& stmt) {
    try {
        _parse_varying_header(stream, stmt);
        if (!stmt.varying_clause) _warn_incomplete_varying_clause(stream, stmt);
    } catch (const plugins::ParseError& error) {
        log_suppressed("PERFORM VARYING clause (out-of-line)", error);
    }
}

// ---------------------------------------------------------------- UNTIL

std::vector<std::string> PerformStatementParser::_collect_until_condition_tokens(core::ITokenStream& stream,
                                                                                 bool for_varying) {
    std::vector<std::string> words;
    // Only reserves capacity; a longer condition still grows the vector.
    words.reserve(SHORT_PHRASE_WORDS);
    for (;;) {
        const Token* token = stream.peek(0);
        // The end-of-input token is never part of a condition.
        if (token == nullptr || token->type == TokenType::PERIOD || token->type == TokenType::END_PERFORM ||
            token->type == TokenType::EOF_) {
            break;
        }
        // Inside VARYING an AFTER opens the next dimension, so in UNTIL I > 3 AFTER J the
        // condition ends with 3. The stopping token is left in the stream for _parse_after_clauses
        // or the body loop.
        if (for_varying && (token->type == TokenType::AFTER || word_is(token, "AFTER"))) break;
        if (is_statement_token_type(token->type)) break;
        // A verb may also arrive as a plain identifier. Only the VARYING readers stop at one here;
        // the inline UNTIL goes by the token type alone.
        if (for_varying && token->type == TokenType::IDENTIFIER && is_statement_keyword_word(UpperWord(token->value))) {
            break;
        }
        words.push_back(condition_token_text(*token));
        stream.consume();
    }
    return words;
}

void PerformStatementParser::_parse_until_clause(core::ITokenStream& stream, PerformStatement& stmt) {
    try {
        stream.consume();  // UNTIL
        skip_whitespace(stream);
        const std::vector<std::string> words = _collect_until_condition_tokens(stream);
        // Without any condition word the until clause stays unset, but the body is still read, so
        // its statements are not lost.
        if (!words.empty()) stmt.set_until_clause(_make_until_condition_expression(words));
        _parse_inline_statements(stream, stmt);
    } catch (const plugins::ParseError& error) {
        log_suppressed("PERFORM UNTIL inline clause", error);
    }
}

// Null means either that no word followed UNTIL or that the reading failed; callers treat both as
// a missing condition.
models::statements::ExpressionPtr PerformStatementParser::_collect_until_expression(core::ITokenStream& stream) {
    try {
        stream.consume();  // UNTIL
        skip_whitespace(stream);
        const std::vector<std::string> words = _collect_until_condition_tokens(stream, true);
        if (words.empty()) return nullptr;
        return _make_until_condition_expression(words);
    } catch (const plugins::ParseError& error) {
        log_suppressed("PERFORM VARYING ... AFTER UNTIL expression", error);
        return nullptr;
    }
}

// Unlike _collect_until_condition_tokens, this takes the closing period or END-PERFORM along with
// the condition. The clause is set only after the loop, so a stream error on the way records none
// of the words; other parse errors go on to the handler in parse().
void PerformStatementParser::_parse_until_condition_only(core::ITokenStream& stream, PerformStatement& stmt) {
    try {
        if (word_is(stream.peek(0), "UNTIL")) stream.consume();
        skip_whitespace(stream);
        std::vector<std::string> words;
        words.reserve(SHORT_PHRASE_WORDS);
        for (;;) {
            const Token* token = stream.peek(0);
            if (token == nullptr || token->type == TokenType::EOF_) break;
            if (token->type == TokenType::PERIOD || is_identifier_word(token, "END-PERFORM")) {
                stream.consume();
                break;
            }
            if (is_statement_token_type(token->type)) break;
            // An out-of-line PERFORM has no body, so a verb after the condition starts the next
            // statement and must stay in the stream, even when it arrives as an identifier.
            if (token->type == TokenType::IDENTIFIER && is_statement_keyword_word(UpperWord(token->value))) {
                break;
            }
            words.push_back(condition_token_text(*token));
            stream.consume();
        }
        if (!words.empty()) stmt.set_until_clause(_make_until_condition_expression(words));
    } catch (const core::TokenMismatch&) {
    } catch (const core::UnexpectedEndOfInput&) {
    }
}

}  // namespace ferrowick::parsers::statements
