/*
 * Reads ADD, SUBTRACT, MULTIPLY, DIVIDE and COMPUTE from a token stream and builds one statement
 * node for each. A parse method consumes its verb, collects operands and receivers through shared
 * scanners that return plain text, and ends in finish_arithmetic, which takes the size-error
 * phrases and the END word. The scanners look at a token before they consume it, so a refused
 * token stays in the stream for the next attempt. COMPUTE keeps its expression as text and also
 * tries to build a tree from it by recursive descent; if that fails, the tree is null and the text
 * remains. A missing clause goes to report_or_raise, and when that returns, parsing carries on
 * with a partly filled node.
 */
#include "ferrowick/parsers/statements/sumverbs.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <utility>
#include <variant>

#include "ferrowick/core/nodeforge.h"
#include "ferrowick/lexer.h"
#include "ferrowick/models/statements/arithmetic.h"
#include "ferrowick/parsers/statements/_utils.h"
#include "ferrowick/support/nodepool.h"
#include "ferrowick/support/text.h"

namespace ferrowick::parsers::statements {

using models::SourceLocation;
using models::statements::AddStatement;
using models::statements::ArithmeticExpression;
using models::statements::ArithmeticStatement;
using models::statements::CobolExpression;
using models::statements::ComputeStatement;
using models::statements::DivideStatement;
using models::statements::ExpressionPtr;
using models::statements::FunctionCall;
using models::statements::MultiplyStatement;
using models::statements::Operand;
using models::statements::SubtractStatement;

namespace {


// A sign is a token of its own, so a signed number such as -5 takes two tokens.
bool is_sign(const Token& token) noexcept { return token.type == TokenType::MINUS || token.type == TokenType::PLUS; }

// A number can also arrive typed as LEVEL_NUMBER, so both types count. Null is accepted so that a
// lookahead past the end can be passed in directly.
bool is_number(const Token* token) noexcept {
    return token != nullptr && !token->value.empty() &&
           (token->type == TokenType::NUMERIC_LITERAL || token->type == TokenType::LEVEL_NUMBER);
}

// Consumes one balanced parenthesised group (the next token is its "("), appending the text
// of each token to `text` when given (`append_piece`). An unclosed group ends with the tokens.
void consume_group(core::ITokenStream& stream, std::string* text) {
    // The opening parenthesis raises the depth to 1 and the test after each consume ends the loop
    // once it is back at 0. For ( I ( 1 ) ) the depth after each token is 1, 1, 2, 2, 1, 0.
    std::int64_t depth = 0;
    while (!stream.is_empty()) {
        const Token* token = peek_live(stream);
        if (token == nullptr) break;
        if (token->type == TokenType::LEFT_PAREN) {
            ++depth;
            if (text != nullptr) append_piece(*text, "(");
        } else if (token->type == TokenType::RIGHT_PAREN) {
            --depth;
            if (text != nullptr) append_piece(*text, ")");
        } else if (text != nullptr) {
            append_piece(*text, token->value);
        }
        stream.consume();
        // If the group did not start at a "(", an ordinary first token would leave the depth at 0
        // and the loop would end after eating that one token, so callers check for the parenthesis
        // first.
        if (depth == 0) break;
    }
}

// Further groups (reference modification, a subscript after the qualifiers) and OF / IN
// qualifiers after an identifier: consumed, not recorded.
void consume_qualifiers_and_groups(core::ITokenStream& stream) {
    // Groups and qualifiers are taken in whatever order they come. After T in T OF G (I), one
    // round takes OF and G, the next takes (I), and the first token that is neither ends the loop.
    while (!stream.is_empty()) {
        const Token* next = next_live(stream);
        if (next == nullptr) return;
        if (next->type == TokenType::LEFT_PAREN) {
            consume_group(stream, nullptr);
            continue;
        }
        if (next->type != TokenType::OF && next->type != TokenType::IN) return;
        stream.consume();
        const Token* qualifier = next_live(stream);
        if (qualifier == nullptr || qualifier->type != TokenType::IDENTIFIER || qualifier->value.empty()) return;
        stream.consume();
    }
}

// Joins the caller's own words with the shared statement, control-flow and scope-terminator words,
// so that a list without a closing period still stops where the next statement begins.
KeywordSet united_with_statement_words(std::initializer_list<const char*> own) {
    KeywordSet words;
    for (const char* word : own) words.emplace(word);
    for (const KeywordSet* set : {&STATEMENT_KEYWORDS(), &CONTROL_FLOW_BOUNDARIES(), &SCOPE_TERMINATORS()}) {
        words.insert(set->begin(), set->end());
    }
    return words;
}

// Words that end a further-target list, and a further-GIVING list. SIZE begins SIZE ERROR
// written without its ON.
const KeywordSet& additional_target_stop_keywords() {
    // Built on the first call and shared afterwards. GIVING belongs here because it opens a clause
    // that the caller reads itself once the target list has ended.
    static const KeywordSet words = united_with_statement_words({"GIVING", "REMAINDER", "SIZE"});
    return words;
}
// GIVING is absent because the caller has already consumed it before this list starts.
const KeywordSet& additional_giving_stop_keywords() {
    static const KeywordSet words = united_with_statement_words({"REMAINDER", "SIZE"});
    return words;
}

// Reads the receivers after the first one, which the caller has already stored, and hands each to
// `set` in source order. With ", B C ROUNDED" left in the stream it sets B, then C, then the
// rounded flag.
template <class Setter>
void consume_further_targets(core::ITokenStream& stream, ArithmeticStatement& stmt, const KeywordSet& stops,
                             Setter set) {
    for (;;) {
        _skip_newlines(stream);
        // The comma is optional, so "A, B" and "A B" give the same list.
        if (next_word_is(stream, ",")) {
            stream.consume();
            _skip_newlines(stream);
        }
        // This test has to come before the target is read: _consume_arithmetic_target judges by
        // token type alone and would take a stop word typed as an identifier for one more
        // receiver.
        if (const Token* next = stream.peek(0); next != nullptr && contains_word(stops, UpperWord(next->value))) return;
        // A paragraph name is an identifier as well, and without this test it would be read as a
        // further target.
        if (looks_like_paragraph_boundary(stream)) {
            warn_paragraph_boundary_swallowed(stream);
            return;
        }
        std::optional<std::string> target = detail::sumverbs::_consume_arithmetic_target(stream);
        if (!target) return;
        set(stmt, std::move(*target));
        // The flag is set on the statement as a whole; which receiver the word followed is not
        // kept.
        if (detail::sumverbs::_consume_optional_rounded(stream)) stmt.set_rounded(true);
    }
}

}  // namespace

// ---------------------------------------------------------------- operand and target scanning

namespace detail::sumverbs {

// Returns the text of one operand, or nullopt with the refused token left in place. Three shapes
// are accepted: a sign with a number, a single token of an operand type, and an identifier with
// its groups and qualifiers. For T (I) OF G the text holds T and its first group, while OF G is
// consumed and dropped.
std::optional<std::string> _consume_arithmetic_operand(core::ITokenStream& stream) {
    const Token* token = next_live(stream);
    if (token == nullptr) return std::nullopt;
    if (is_sign(*token)) {
        const Token* number = peek_live(stream, 1);
        // A sign is joined only to a number: "-" and "5" become "-5". The text is put together
        // before the two consumes because both tokens are merely borrowed from the stream.
        if (is_number(number)) {
            std::string text = token->value + number->value;
            stream.consume();
            stream.consume();
            return text;
        }
    }
    if (token->value.empty() || !is_arithmetic_operand_token_type(token->type)) return std::nullopt;
    const Token& operand = stream.consume();
    if (operand.type != TokenType::IDENTIFIER) return operand.value;

    // Copied before the stream is used again, since `operand` is a reference to a token the stream
    // handed out.
    std::string text = operand.value;
    const Token* next = peek_live(stream);
    if (next != nullptr && next->type == TokenType::LEFT_PAREN) consume_group(stream, &text);
    consume_qualifiers_and_groups(stream);
    return text;
}

// Accepts identifiers only, so a literal gives nullopt and stays in the stream. Callers rely on
// that both to end a list and to try another reading of the same token.
std::optional<std::string> _consume_arithmetic_target(core::ITokenStream& stream) {
    const Token* token = next_live(stream);
    if (token == nullptr || token->type != TokenType::IDENTIFIER || token->value.empty()) return std::nullopt;
    std::string text = stream.consume().value;
    consume_optional_subscript_into(stream, text);
    // A qualified target (CNT OF REC, T OF G (I)) is read whole, as the operands are.
    consume_qualifiers_and_groups(stream);
    return text;
}

// Newlines before the word are skipped even when ROUNDED is not there, so the caller's next check
// may start past them.
bool _consume_optional_rounded(core::ITokenStream& stream) {
    _skip_newlines(stream);
    if (!next_word_is(stream, "ROUNDED")) return false;
    stream.consume();
    return true;
}

// Call this after the first target has been stored; each further name goes through set_target
// again.
void _consume_additional_arithmetic_targets(core::ITokenStream& stream, ArithmeticStatement& stmt) {
    consume_further_targets(stream, stmt, additional_target_stop_keywords(),
                            [](ArithmeticStatement& node, std::string text) { node.set_target(std::move(text)); });
}

// The counterpart for names after the first GIVING receiver; they go through set_giving and use
// the stop set without GIVING.
void _consume_additional_giving_targets(core::ITokenStream& stream, ArithmeticStatement& stmt) {
    consume_further_targets(stream, stmt, additional_giving_stop_keywords(),
                            [](ArithmeticStatement& node, std::string text) { node.set_giving(std::move(text)); });
}

}  // namespace detail::sumverbs

using namespace detail::sumverbs;

// ---------------------------------------------------------------- COMPUTE expression tree

namespace {

// A text the tree cannot be read from. Caught inside this unit.
class ExpressionSyntaxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// Nesting or tree depth beyond the limits: ends the whole build, also inside an argument.
class ExpressionTooDeep : public std::runtime_error {
public:
    // A sibling of ExpressionSyntaxError, not a subclass. The catch in parse_function_call
    // therefore lets it pass, and it travels up to build_compute_expression_tree.
    ExpressionTooDeep() : std::runtime_error("expression nested too deeply") {}
};

bool is_binary_op(std::string_view text) {
    return std::find(std::begin(EXPR_BINARY_OPS), std::end(EXPR_BINARY_OPS), text) != std::end(EXPR_BINARY_OPS);
}

// Tells a name, which may carry a subscript, from a number, which may not. It looks at the first
// code point rather than the first byte.
bool starts_with_letter(const std::string& text) {
    if (text.empty()) return false;
    std::size_t pos = 0;
    return support::is_letter(support::next_code_point(text, pos));
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// One operand or sub-tree and the depth of its nodes (0 for a leaf text).
struct Built {
    // Holds either a text or a node; parse() tells the two apart by the variant's alternative.
    Operand value;
    std::size_t depth = 0;
};

// The index of the ")" that closes each "(" (NO_MATCH for an unclosed one and for every other
// text), found in one pass so that groups are skipped in constant time: nested function calls
// then cost linear time instead of one scan of the rest per level.
constexpr std::size_t NO_MATCH = static_cast<std::size_t>(-1);
// Pairs parentheses with a stack of open indices. For A * ( B + F ( C ) ) the "(" at 2 gets 9 and
// the one at 6 gets 8. A ")" with nothing open is passed over and an unclosed "(" keeps NO_MATCH.
std::vector<std::size_t> closing_parentheses(const std::vector<std::string>& tokens) {
    std::vector<std::size_t> closing(tokens.size(), NO_MATCH);
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i] == "(") {
            open.push_back(i);
        } else if (tokens[i] == ")" && !open.empty()) {
            closing[open.back()] = i;
            open.pop_back();
        }
    }
    return closing;
}

// A half-open range of token indices.
struct Span {
    std::size_t begin;
    std::size_t end;
    bool empty() const noexcept { return begin == end; }
};

// Recursive descent over the texts of one expression (or of one function argument: a span of
// the same texts), loosest level first: expression (+ -), term (* /), unary (prefix + -),
// power (**, right to left), primary.
class ExpressionTreeParser {
public:
    // Both vectors are held by reference and must outlive the parser. Positions are indices into
    // the whole token list, not into the span, which lets a sub-parser for an argument share the
    // same closing table. `nesting` carries the levels already used by the outer parser.
    ExpressionTreeParser(const std::vector<std::string>& tokens, const std::vector<std::size_t>& closing, Span span,
                         const SourceLocation& location, std::size_t nesting = 0)
        : tokens_(tokens), closing_(closing), pos_(span.begin), end_(span.end), location_(location),
          nesting_(nesting) {}

    // The result must be a node, but a lone operand comes back as text. The expression B alone is
    // therefore wrapped in an OPERAND node, while A + B is already a node and is returned as it
    // is.
    ExpressionPtr parse() {
        Built result = parse_full();
        if (const auto* node = std::get_if<models::NodePtr>(&result.value)) {
            return std::dynamic_pointer_cast<CobolExpression>(*node);
        }
        auto wrapper = support::make_pooled<CobolExpression>("OPERAND", location_);
        wrapper->operands = {std::get<std::string>(result.value)};
        return wrapper;
    }

    // The whole span has to be used up. In "A B" parse_expression stops after A, and the leftover
    // B makes this throw.
    Built parse_full() {
        Built result = parse_expression();
        if (const std::string* rest = peek()) throw ExpressionSyntaxError("trailing token " + quoted(*rest));
        return result;
    }

private:
    const std::vector<std::string>& tokens_;
    const std::vector<std::size_t>& closing_;
    std::size_t pos_;
    std::size_t end_;
    SourceLocation location_;
    std::size_t nesting_;

    // Counts one level of nesting for the lifetime of a recursive call.
    class NestingGuard {
    public:
        // If this throws, the destructor does not run and the count stays raised. That has no
        // effect, since ExpressionTooDeep ends the build and the parser is not used again.
        explicit NestingGuard(std::size_t& nesting) : nesting_(nesting) {
            if (++nesting_ > MAX_EXPRESSION_NESTING) throw ExpressionTooDeep();
        }
        ~NestingGuard() { --nesting_; }
        NestingGuard(const NestingGuard&) = delete;
        NestingGuard& operator=(const NestingGuard&) = delete;

    private:
        std::size_t& nesting_;
    };

    // Bounded by the span's end, not by the size of the list, so the end of an argument looks like
    // the end of input to its sub-parser.
    const std::string* peek() const { return pos_ < end_ ? &tokens_[pos_] : nullptr; }
    const std::string& advance() {
        // Callers peek before they advance, so reaching this is a programming error. It is a
        // logic_error and is not mistaken for a malformed argument by the catch in
        // parse_function_call.
        if (pos_ >= end_) throw std::logic_error("expression tree: read past the end");
        return tokens_[pos_++];
    }
    bool next_is(std::string_view text) const {
        const std::string* next = peek();
        return next != nullptr && *next == text;
    }
    std::string joined(Span span) const {
        std::string text;
        for (std::size_t i = span.begin; i < span.end; ++i) {
            if (i != span.begin) text += ' ';
            text += tokens_[i];
        }
        return text;
    }

    // Gives the depth of a node above a child of this depth. The limit is separate from the
    // nesting guard because a long chain grows the tree without deeper recursion: A + B has depth
    // 1, A + B + C has depth 2, and so on.
    static std::size_t deeper(std::size_t depth) {
        if (depth + 1 > MAX_EXPRESSION_TREE_DEPTH) throw ExpressionTooDeep();
        return depth + 1;
    }

    Built binary(const std::string& op, Built left, Built right) {
        const std::size_t depth = deeper(std::max(left.depth, right.depth));
        auto node = support::make_pooled<ArithmeticExpression>(op, location_);
        node->set_left_operand(std::move(left.value));
        node->set_right_operand(std::move(right.value));
        return {models::NodePtr(std::move(node)), depth};
    }

    // Each round makes the result so far the left operand of the new node, so A - B - C becomes (A
    // - B) - C.
    Built parse_expression() {
        Built result = parse_term();
        while (next_is("+") || next_is("-")) {
            const std::string op = advance();
            result = binary(op, std::move(result), parse_term());
        }
        return result;
    }

    // Works as parse_expression does, one level tighter. Its operands come from parse_unary, so a
    // sign may follow the operator, as in A * - B.
    Built parse_term() {
        Built result = parse_unary();
        while (next_is("*") || next_is("/")) {
            const std::string op = advance();
            result = binary(op, std::move(result), parse_unary());
        }
        return result;
    }

    // The nesting guard sits here because each recursive path comes through this method:
    // parentheses, chains of signs, the right side of "**" and function arguments. One counter
    // thus bounds them all.
    Built parse_unary() {
        NestingGuard guard(nesting_);
        // A prefix plus leaves no node behind, so + + A yields the leaf A, though each sign still
        // counts as a nesting level.
        if (next_is("+")) {
            advance();
            return parse_unary();
        }
        if (next_is("-")) {
            advance();
            // The operand of NEGATE is stored on the right and the left one is not set here. For -
            // 5 the node has depth 1 above the leaf "5".
            auto node = support::make_pooled<ArithmeticExpression>("NEGATE", location_);
            Built operand = parse_unary();
            const std::size_t depth = deeper(operand.depth);
            node->set_right_operand(std::move(operand.value));
            return {models::NodePtr(std::move(node)), depth};
        }
        return parse_power();
    }

    // The right side is read by parse_unary and not by parse_primary, so a signed exponent such as
    // A ** - 2 is accepted and counts toward the nesting limit.
    Built parse_power() {
        Built base = parse_primary();
        if (!next_is("**")) return base;
        advance();
        return binary("**", std::move(base), parse_unary());
    }

    // Reads one operand. Parentheses only steer the grouping and get no node: ( A ) comes back as
    // the leaf A with depth 0.
    Built parse_primary() {
        const std::string* next = peek();
        if (next == nullptr) throw ExpressionSyntaxError("unexpected end of expression");
        if (*next == "(") {
            advance();
            Built inner = parse_expression();
            // parse_expression stops at the first text it cannot continue with, so this also
            // catches ( A B ), where B stands in the place of the parenthesis.
            if (!next_is(")")) throw ExpressionSyntaxError("missing closing parenthesis");
            advance();
            return inner;
        }
        if (support::upper_equals(*next, "FUNCTION")) return parse_function_call();
        // None of these can begin an operand; A + * B fails here at the "*".
        if (is_binary_op(*next) || *next == ")" || *next == ",") {
            throw ExpressionSyntaxError("unexpected token " + quoted(*next));
        }
        const std::size_t operand = pos_;
        advance();
        // A name with a group after it is kept as one leaf text, so T ( I + 1 ) is not parsed
        // inside. A number gets no such group: in 2 ( A ) the "(" is left over and ends as a
        // syntax error.
        if (starts_with_letter(tokens_[operand]) && next_is("(")) {
            const Span group = consume_balanced_group();
            return {joined({operand, group.end}), 0};
        }
        return {tokens_[operand], 0};
    }

    // Expects FUNCTION as the next text. The argument list is optional; without it the call has no
    // arguments and depth 1.
    Built parse_function_call() {
        advance();  // FUNCTION
        const std::string* name = peek();
        if (name == nullptr || is_binary_op(*name) || *name == "(" || *name == ")" || *name == ",") {
            throw ExpressionSyntaxError("FUNCTION requires a function name");
        }
        auto call = support::make_pooled<FunctionCall>(advance(), location_);
        std::size_t depth = 1;
        if (next_is("(")) {
            const Span group = consume_balanced_group();
            // The range is trimmed by one at both ends to drop the outer parentheses. An empty
            // list ( ) still gives one empty part, which the loop skips.
            for (const Span part : split_arguments({group.begin + 1, group.end - 1})) {
                if (part.empty()) continue;
                Built argument;
                try {
                    // The current nesting count is passed on, so levels add up across calls inside
                    // calls instead of starting at zero in each argument.
                    ExpressionTreeParser sub(tokens_, closing_, part, location_, nesting_);
                    argument = sub.parse_full();
                } catch (const ExpressionSyntaxError&) {
                    // An argument that does not read as one expression is kept as its joined text,
                    // so the rest of the tree survives. For the argument A B that text is "A B".
                    argument = {joined(part), 0};
                }
                // An argument such as A + B has depth 1, which puts the call at 2. The deepest
                // argument decides.
                depth = std::max(depth, deeper(argument.depth));
                call->add_argument(std::move(argument.value));
            }
        }
        return {models::NodePtr(std::move(call)), depth};
    }

    // The group that starts at the next "(", both outer parentheses included; the position
    // moves past it.
    Span consume_balanced_group() {
        // Expects the next text to be "("; callers test for it first.
        const std::size_t open = pos_;
        const std::size_t close = closing_[open];
        // The closing table covers the whole expression, so a match that lies beyond this span has
        // to count as no match.
        if (close == NO_MATCH || close >= end_) throw ExpressionSyntaxError("unbalanced parentheses");
        pos_ = close + 1;
        return {open, close + 1};
    }

    // The parts of a balanced span between the commas outside its inner groups (the commas
    // dropped): always at least one part, empty parts kept.
    std::vector<Span> split_arguments(Span inner) const {
        // Jumping to the closing index keeps the commas of inner calls out of the split. A , F ( B
        // , C ) , D, counted from 0, gives the ranges [0,1), [2,8) and [9,10).
        std::vector<Span> parts;
        std::size_t part_begin = inner.begin;
        for (std::size_t i = inner.begin; i < inner.end;) {
            if (tokens_[i] == "(" && closing_[i] != NO_MATCH) {
                i = closing_[i] + 1;
            } else if (tokens_[i] == ",") {
                parts.push_back({part_begin, i});
                part_begin = ++i;
            } else {
                ++i;
            }
        }
        parts.push_back({part_begin, inner.end});
        return parts;
    }
};

}  // namespace

// Returns null for an empty list and for any failure, so callers have to allow for a missing tree.
// The parser works on a cleaned copy, and the given tokens stay unchanged.
ExpressionPtr build_compute_expression_tree(const std::vector<std::string>& tokens, const SourceLocation& location) {
    try {
        std::vector<std::string> cleaned;
        cleaned.reserve(tokens.size());
        for (const std::string& text : tokens) {
            if (text.empty() || support::is_space_text(text)) continue;
            // Two neighbouring "*" texts form one power operator. After the join the last text is
            // "**", so a third "*" is not merged into it and stays separate.
            if (text == "*" && !cleaned.empty() && cleaned.back() == "*") {
                cleaned.back() = "**";
            } else {
                cleaned.push_back(text);
            }
        }
        if (cleaned.empty()) return nullptr;
        // Has to be computed from the cleaned list: dropping blanks and joining stars shifts the
        // indices, and the parser uses the same index for both vectors.
        const std::vector<std::size_t> closing = closing_parentheses(cleaned);
        ExpressionTreeParser parser(cleaned, closing, {0, cleaned.size()}, location);
        return parser.parse();
    } catch (...) {
        // Best effort: any failure, the depth limits included, means no tree.
        return nullptr;
    }
}

// ---------------------------------------------------------------- ADD and SUBTRACT

namespace {

// The size-error phrases, then the statement's own scope terminator (END-ADD, ...) and the
// period right after it. Left in the stream, the terminator would end an enclosing IF body
// or be read as a paragraph name.
void finish_arithmetic(core::ITokenStream& stream, models::statements::CobolStatement& node,
                       std::string_view end_word) {
    parse_size_error_clauses(stream, node);
    // Once a period has been taken the statement is over, and an END word after it does not belong
    // to this statement.
    if (period_consumed_last(stream)) return;
    _skip_newlines(stream);
    // Only the statement's own END word is taken; that of an enclosing statement stays in the
    // stream.
    if (next_word_is(stream, end_word)) consume_end_keyword_and_period(stream, end_word);
}

// A literal or figurative constant after TO: a sending operand, allowed only when GIVING
// follows (ADD 1 TO 2 GIVING R). Nothing is consumed otherwise.
std::optional<std::string> consume_literal_before_giving(core::ITokenStream& stream) {
    // `width` is the number of tokens the constant takes, so the lookahead lands just behind it: 1
    // for "2", 2 for "-" and "5". In ADD 1 TO 2 GIVING R the token at offset 1 is GIVING, and "2"
    // is returned.
    const Token* token = next_live(stream);
    if (token == nullptr) return std::nullopt;
    std::int64_t width = 1;
    if (is_sign(*token) && is_number(peek_live(stream, 1))) {
        width = 2;
    } else if (!is_number(token) && token->type != TokenType::FIGURATIVE_CONSTANT) {
        return std::nullopt;
    }
    const Token* after = peek_live(stream, width);
    if (after == nullptr || !word_is(*after, "GIVING")) return std::nullopt;
    return _consume_arithmetic_operand(stream);
}

// The words in which ADD and SUBTRACT differ.
struct AddLikeForm {
    std::string_view verb;       // "ADD"
    std::string_view receiving;  // "TO" (ADD) or "FROM" (SUBTRACT)

    // The words that end the sending operands: the receiving word and GIVING.
    const KeywordSet& operand_stops() const {
        static const KeywordSet to = {"TO", "GIVING"};
        static const KeywordSet from = {"FROM", "GIVING"};
        return receiving == "TO" ? to : from;
    }
};

// Shared by ADD and SUBTRACT. The word that ended the sending operands picks the branch: the
// receiving word, GIVING, or neither, which is reported. ADD A B TO C GIVING D stores A and B as
// operands, C as target and D as giving.
template <class Node>
std::shared_ptr<Node> parse_add_like(core::ITokenStream& stream, const AddLikeForm& form) {
    const SourceLocation location = token_location(stream.consume());
    auto node = core::create_node<Node>(location);
    // The context comes from the stream; the callers' own context parameter is not used.
    core::ParseContext* context = get_parse_context(stream);
    const std::string verb(form.verb);
    const std::string receiving(form.receiving);
    auto report = [&](const std::string& message) { report_or_raise(context, message, location); };

    skip_whitespace(stream);
    if (next_word_is(stream, "CORRESPONDING") || next_word_is(stream, "CORR")) {
        stream.consume();
        node->set_corresponding(true);
        skip_whitespace(stream);
    }
    ArithmeticOperands operands = parse_arithmetic_operands(stream, form.operand_stops());
    // This copy must be made before the loop below, which moves the strings out. The later empty()
    // test still holds, because moving the elements does not change the size of the vector.
    node->sending_operands = operands.operands;
    for (std::string& operand : operands.operands) node->add_operand(std::move(operand));
    if (operands.operands.empty()) report(verb + " statement requires at least one operand");

    // Expects the first receiver to have been read along with the word GIVING; it then takes that
    // receiver's ROUNDED and the names that follow.
    auto giving_list = [&](const std::string& first) {
        node->set_giving(first);
        if (_consume_optional_rounded(stream)) node->set_rounded(true);
        _consume_additional_giving_targets(stream, *node);
    };

    if (operands.stop_word == receiving) {
        bool has_target = false;
        if (verb == "SUBTRACT") {
            _skip_newlines(stream);
            if (next_word_is(stream, receiving)) stream.consume();
            // The first FROM target may be a literal, a signed number or a figurative constant.
            const Token* token = next_live(stream);
            // In SUBTRACT 1 FROM - 5 GIVING R the target becomes "-5". A sign with no number
            // behind it sets no target and ends in the report below.
            if (token != nullptr && is_sign(*token)) {
                if (const Token* number = peek_live(stream, 1); is_number(number)) {
                    std::string text = token->value + number->value;
                    stream.consume();
                    stream.consume();
                    node->set_target(std::move(text));
                    has_target = true;
                }
            } else if (token != nullptr && token->type == TokenType::IDENTIFIER && !token->value.empty()) {
                // Identifiers need the target scanner, as a subscript or qualifiers may follow;
                // the constants in the next branch are one token each.
                if (std::optional<std::string> target = _consume_arithmetic_target(stream)) {
                    node->set_target(std::move(*target));
                    has_target = true;
                }
            } else if (token != nullptr && !token->value.empty() &&
                       (token->type == TokenType::NUMERIC_LITERAL || token->type == TokenType::LEVEL_NUMBER ||
                        token->type == TokenType::FIGURATIVE_CONSTANT)) {
                node->set_target(stream.consume().value);
                has_target = true;
            }
        } else {
            stream.consume();  // the TO that ended the operands
            _skip_newlines(stream);
            // The identifier is tried first. When it is refused its token is still in the stream,
            // so the literal reading starts at the same place.
            if (std::optional<std::string> target = _consume_arithmetic_target(stream)) {
                node->set_target(std::move(*target));
                has_target = true;
            } else if (std::optional<std::string> literal = consume_literal_before_giving(stream)) {
                node->set_target(std::move(*literal));
                has_target = true;
            }
        }
        if (has_target) {
            if (_consume_optional_rounded(stream)) node->set_rounded(true);
            _consume_additional_arithmetic_targets(stream, *node);
        } else {
            report(verb + " ... " + receiving + " requires a target identifier");
        }
        // GIVING is optional after a target, so its absence is not reported here, unlike in the
        // next branch, where GIVING is the only receiver clause.
        if (std::optional<std::string> giving = consume_keyword_and_operand(stream, "GIVING");
            giving && !giving->empty()) {
            giving_list(*giving);
        }
    } else if (operands.stop_word == "GIVING") {
        std::optional<std::string> giving = consume_keyword_and_operand(stream, "GIVING");
        if (giving && !giving->empty()) {
            giving_list(*giving);
        } else {
            report(verb + " ... GIVING requires a target identifier");
        }
    } else {
        report(verb + " statement missing " + receiving + " or GIVING clause");
    }
    finish_arithmetic(stream, *node, "END-" + verb);
    return node;
}

// ---------------------------------------------------------------- MULTIPLY and DIVIDE

// What the shared MULTIPLY / DIVIDE reader calls on its node.
template <class T>
concept BinaryArithmeticNode = requires(T& node, std::string text) {
    node.add_operand(text);
    node.set_target(text);
    node.set_giving(text);
    node.set_rounded(true);
} && std::derived_from<T, ArithmeticStatement>;

// Shared by MULTIPLY and DIVIDE, which differ in their separator words and in the DIVIDE extras.
// DIVIDE A INTO B GIVING C REMAINDER D stores A and B as operands, INTO as mode, C as giving and D
// as remainder. MULTIPLY A BY B has no GIVING, so B is both second operand and target.
template <BinaryArithmeticNode ArithT>
std::shared_ptr<ArithT> _parse_binary_arithmetic(core::ITokenStream& token_stream, std::string_view verb_word,
                                                 std::initializer_list<std::string_view> separator) {
    const SourceLocation location = token_location(token_stream.consume());
    auto node = core::create_node<ArithT>(location);
    core::ParseContext* context = get_parse_context(token_stream);
    const std::string verb(verb_word);
    const std::vector<std::string> separators(separator.begin(), separator.end());
    const bool is_divide = verb == "DIVIDE";
    auto report = [&](const std::string& message) { report_or_raise(context, message, location); };

    if (std::optional<std::string> first = _consume_arithmetic_operand(token_stream)) {
        node->add_operand(std::move(*first));
    } else {
        report(verb + " statement requires an operand");
    }

    _skip_newlines(token_stream);
    // An upper-case copy, so it matches the separators in any letter case and can still be used
    // for the mode and the messages after the token is consumed.
    const std::string word = peek_value_upper(token_stream);
    std::optional<std::string> second;
    if (!word.empty() && std::find(separators.begin(), separators.end(), word) != separators.end()) {
        token_stream.consume();
        // Checked at compile time, so a node type without set_division_mode still compiles with
        // this template; the branch is then left out.
        if constexpr (requires { node->set_division_mode(word); }) {
            if (is_divide) node->set_division_mode(word);
        }
        second = _consume_arithmetic_operand(token_stream);
        if (second) {
            // Copied rather than moved, because `second` may also become the target further down.
            node->add_operand(*second);
        } else {
            report(verb + " " + word + " requires a second operand");
        }
    } else {
        // The message lists the accepted separators, for example BY/INTO for DIVIDE.
        report(verb + " statement missing " + support::join(separators, "/") + " clause");
    }

    // GIVING has to be looked for before a target is set, since its presence decides whether the
    // second operand is also a receiver.
    std::optional<std::string> giving = consume_keyword_and_operand(token_stream, "GIVING");
    const bool has_giving = giving && !giving->empty();
    if (has_giving) {
        node->set_giving(*giving);
    } else if (second) {
        node->set_target(*second);
    }
    // Belongs to the first receiver, whichever kind it is, and so has to be read before the lists
    // of further names.
    if (_consume_optional_rounded(token_stream)) node->set_rounded(true);
    if (has_giving) {
        _consume_additional_giving_targets(token_stream, *node);
    } else if (second) {
        _consume_additional_arithmetic_targets(token_stream, *node);
    }
    // REMAINDER is a stop word of both lists above, so it is still in the stream here. As with the
    // division mode, nodes without the setter skip this at compile time.
    if constexpr (requires { node->set_remainder(word); }) {
        if (is_divide) {
            if (std::optional<std::string> remainder = consume_keyword_and_operand(token_stream, "REMAINDER");
                remainder && !remainder->empty()) {
                node->set_remainder(std::move(*remainder));
            }
        }
    }
    finish_arithmetic(token_stream, *node, "END-" + verb);
    return node;
}

// Words that end the COMPUTE expression outside parentheses, besides the statement words.
bool ends_expression(std::string_view word) {
    // ON, NOT and SIZE can open a size-error phrase, which finish_arithmetic has to find unread.
    // The comparison is exact, so the word must be passed in upper case.
    return word == "ON" || word == "NOT" || word == "SIZE" || word == "END-COMPUTE" ||
           is_statement_keyword_word(word) || is_control_flow_boundary(word) || is_scope_terminator(word);
}

}  // namespace

bool AddStatementParser::matches(core::ITokenStream& token_stream) {
    return matches_keyword(token_stream, TokenType::ADD);
}
models::NodePtr AddStatementParser::parse(core::ITokenStream& token_stream, core::ParseContext* /*context*/) {
    return parse_add_like<AddStatement>(token_stream, {"ADD", "TO"});
}

bool SubtractStatementParser::matches(core::ITokenStream& token_stream) {
    return matches_keyword(token_stream, TokenType::SUBTRACT);
}
models::NodePtr SubtractStatementParser::parse(core::ITokenStream& token_stream, core::ParseContext* /*context*/) {
    return parse_add_like<SubtractStatement>(token_stream, {"SUBTRACT", "FROM"});
}

bool MultiplyStatementParser::matches(core::ITokenStream& token_stream) {
    return matches_keyword(token_stream, TokenType::MULTIPLY);
}
models::NodePtr MultiplyStatementParser::parse(core::ITokenStream& token_stream, core::ParseContext* /*context*/) {
    return _parse_binary_arithmetic<MultiplyStatement>(token_stream, "MULTIPLY", {"BY"});
}

bool DivideStatementParser::matches(core::ITokenStream& token_stream) {
    return matches_keyword(token_stream, TokenType::DIVIDE);
}
models::NodePtr DivideStatementParser::parse(core::ITokenStream& token_stream, core::ParseContext* /*context*/) {
    return _parse_binary_arithmetic<DivideStatement>(token_stream, "DIVIDE", {"BY", "INTO"});
}

// ---------------------------------------------------------------- COMPUTE

bool ComputeStatementParser::matches(core::ITokenStream& token_stream) {
    return matches_keyword(token_stream, TokenType::COMPUTE);
}

// Reads the targets, the "=", and then the texts up to the end of the expression, which are stored
// both as one string and as a tree. A failed tree is not reported; the node then has the string
// and a null tree.
models::NodePtr ComputeStatementParser::parse(core::ITokenStream& token_stream, core::ParseContext* /*context*/) {
    const SourceLocation location = token_location(token_stream.consume());
    auto node = core::create_node<ComputeStatement>(location);
    core::ParseContext* context = get_parse_context(token_stream);
    auto report = [&](const std::string& message) { report_or_raise(context, message, location); };

    // The first target is read outside the loop so that its absence can be reported; in the loop,
    // finding no target is the normal way out.
    if (std::optional<std::string> target = _consume_arithmetic_target(token_stream)) {
        node->add_target(std::move(*target));
    } else {
        report("COMPUTE statement requires a target identifier");
    }
    // Every identifier before the "=" is a target; ROUNDED and commas may stand between them.
    for (;;) {
        // Starting the round again allows ROUNDED after each name, as in A ROUNDED, B. The flag
        // itself is set once for the statement.
        if (_consume_optional_rounded(token_stream)) {
            node->set_rounded(true);
            continue;
        }
        if (next_word_is(token_stream, ",")) {
            token_stream.consume();
            _skip_newlines(token_stream);
            continue;
        }
        std::optional<std::string> target = _consume_arithmetic_target(token_stream);
        if (!target) break;
        node->add_target(std::move(*target));
    }

    if (const Token* equals = peek_live(token_stream); equals != nullptr && equals->value == "=") {
        token_stream.consume();
    } else {
        report("COMPUTE statement missing '=' operator");
    }

    std::vector<std::string> texts;
    texts.reserve(SHORT_PHRASE_WORDS);
    // Inside parentheses the period, keyword and paragraph tests are skipped, and the check after
    // them takes over.
    std::int64_t depth = 0;
    while (!token_stream.is_empty()) {
        const Token* token = peek_live(token_stream);
        if (token == nullptr) break;
        if (token->type == TokenType::LEFT_PAREN) {
            ++depth;
        } else if (token->type == TokenType::RIGHT_PAREN) {
            --depth;
        } else if (depth == 0) {
            if (token->type == TokenType::PERIOD) break;
            // Leaves a following size-error phrase, END word or statement in the stream for
            // whoever reads next.
            if (!token->value.empty() && ends_expression(UpperWord(token->value))) break;
            if (token->type == TokenType::IDENTIFIER && looks_like_paragraph_boundary(token_stream)) {
                warn_paragraph_boundary_swallowed(token_stream);
                break;
            }
        }
        // Without this an unclosed "(" would draw the following statements into the expression.
        // The depth stays above 0 after such a stop, which triggers the report below.
        if (depth != 0 && is_statement_boundary(*token)) break;
        texts.push_back(token->value);
        token_stream.consume();
    }

    if (texts.empty()) {
        report("COMPUTE statement missing expression");
    } else {
        std::vector<std::string> joined;
        joined.reserve(texts.size());
        for (std::string& text : texts) {
            // Joined here as well as in the tree builder, so that the stored string also reads A
            // ** 2 and not A * * 2.
            if (text == "*" && !joined.empty() && joined.back() == "*") {
                joined.back() = "**";
            } else {
                joined.push_back(std::move(text));
            }
        }
        node->set_expression(Operand(support::strip(support::join(joined, " "))));
        node->set_expression_tree(build_compute_expression_tree(joined, location));
    }
    // Covers both directions: a positive depth is an unclosed "(", a negative one a surplus ")".
    // The expression has been stored by then, so the node keeps it when the report returns.
    if (depth != 0) report("COMPUTE statement has unbalanced parentheses in expression");
    finish_arithmetic(token_stream, *node, "END-COMPUTE");
    return node;
}

}  // namespace ferrowick::parsers::statements
