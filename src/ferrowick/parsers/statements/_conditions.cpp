#include "ferrowick/parsers/statements/_conditions.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "ferrowick/parsers/statements/_utils.h"
#include "ferrowick/support/json.h"
#include "ferrowick/support/nodepool.h"
#include "ferrowick/support/text.h"

namespace ferrowick::parsers::statements {

namespace {

using models::statements::ConditionalExpression;
using models::statements::ExpressionPtr;
using models::statements::LogicalExpression;

// Nesting (parentheses and NOT) deeper than this is refused rather than recursed into.
constexpr int MAX_DEPTH = 200;

bool is_class_or_sign_word(std::string_view word) {
    return word == "NUMERIC" || word == "ALPHABETIC" || word == "ALPHABETIC-LOWER" || word == "ALPHABETIC-UPPER" ||
           word == "DBCS" || word == "KANJI" || word == "POSITIVE" || word == "NEGATIVE" || word == "ZERO" ||
           word == "ZEROS" || word == "ZEROES";
}

bool is_arithmetic_operator(std::string_view word) {
    return word == "+" || word == "-" || word == "*" || word == "/" || word == "**";
}

std::string negated(const std::string& op) {
    if (op == "EQUAL") return "NOT_EQUAL";
    if (op == "NOT_EQUAL") return "EQUAL";
    if (op == "GREATER") return "LESS_OR_EQUAL";
    if (op == "LESS") return "GREATER_OR_EQUAL";
    if (op == "GREATER_OR_EQUAL") return "LESS";
    return "GREATER";  // LESS_OR_EQUAL
}

// The relation symbol of an operator name.
const char* symbol_of(const std::string& op) {
    if (op == "EQUAL") return "=";
    if (op == "NOT_EQUAL") return "<>";
    if (op == "GREATER") return ">";
    if (op == "LESS") return "<";
    if (op == "GREATER_OR_EQUAL") return ">=";
    return "<=";
}

// One relation whose subject and operator an abbreviated relation may take over.
struct LastRelation {
    std::string subject;
    std::string op;
};

// Recursive-descent reader over the texts; every reader restores the position when it fails.
class ConditionReader {
public:
    ConditionReader(const std::vector<std::string_view>& texts, const models::SourceLocation& location)
        : texts_(texts), location_(location) {
        // A text that upper-cases to itself (nearly every word of a condition) is its own word;
        // the others are held in `upper_`, reserved first so that its elements never move.
        words_.reserve(texts.size());
        upper_.reserve(static_cast<std::size_t>(
            std::count_if(texts.begin(), texts.end(), [](std::string_view text) { return !is_upper_ascii(text); })));
        for (const std::string_view text : texts) {
            if (is_upper_ascii(text)) {
                words_.push_back(text);
            } else {
                words_.push_back(upper_.emplace_back(support::upper(text)));
            }
        }
    }

    ExpressionPtr read_all() {
        ExpressionPtr tree = read_or();
        if (!tree || pos_ != texts_.size() || failed_) return nullptr;
        return tree;
    }

private:
    const std::vector<std::string_view>& texts_;  // views of the caller's texts
    std::vector<std::string_view> words_;         // the texts upper-cased
    std::vector<std::string> upper_;              // the upper-cased texts that differ from theirs
    models::SourceLocation location_;
    std::size_t pos_ = 0;
    int depth_ = 0;
    bool failed_ = false;  // the depth limit was hit: the whole build fails
    std::optional<LastRelation> last_;
    // Positions where "( condition )" was tried and failed: never tried twice, which keeps
    // the backtracking linear per position. Sized on the first group (most conditions have none).
    std::vector<bool> group_failed_;

    bool at_end() const { return pos_ >= texts_.size(); }
    // Views, so that comparing with a keyword is a length test first and never a strlen.
    std::string_view word(std::size_t at) const { return at < words_.size() ? words_[at] : std::string_view(); }

    static bool is_upper_ascii(std::string_view text) {
        for (const char c : text) {
            if (static_cast<unsigned char>(c) >= 0x80 || (c >= 'a' && c <= 'z')) return false;
        }
        return true;
    }
    std::string_view current() const { return word(pos_); }

    ExpressionPtr logical(const char* op, ExpressionPtr left, ExpressionPtr right) const {
        auto node = support::make_pooled<LogicalExpression>(op, location_);
        node->set_left_condition(std::move(left));
        if (right) node->set_right_condition(std::move(right));
        return node;
    }

    // The texts are copied, not moved: a copy holds just its characters, while the joined
    // texts carry the room they grew into.
    ExpressionPtr leaf(const std::string& op, const std::string& left, const std::optional<std::string>& right,
                       const std::string& raw) const {
        auto node = support::make_pooled<ConditionalExpression>(op, location_);
        node->set_left_operand(left);
        if (right) node->set_right_operand(*right);
        node->set_metadata("raw_condition", raw);
        return node;
    }

    std::string join(std::size_t from, std::size_t to) const {
        std::string text;
        for (std::size_t i = from; i < to && i < texts_.size(); ++i) {
            if (texts_[i].empty()) continue;
            if (!text.empty()) text += ' ';
            text += texts_[i];
        }
        return text;
    }

    // or := and { OR and }
    ExpressionPtr read_or() {
        ExpressionPtr left = read_and(false);
        while (left && current() == "OR") {
            const std::size_t save = pos_;
            ++pos_;
            ExpressionPtr right = read_and(true);
            if (!right) {
                pos_ = save;
                return nullptr;
            }
            left = logical("OR", std::move(left), std::move(right));
        }
        return left;
    }

    // and := not { AND not }; after a connective its first condition may be abbreviated.
    ExpressionPtr read_and(bool after_connective) {
        ExpressionPtr left = after_connective ? read_connected() : read_not();
        while (left && current() == "AND") {
            const std::size_t save = pos_;
            ++pos_;
            ExpressionPtr right = read_connected();
            if (!right) {
                pos_ = save;
                return nullptr;
            }
            left = logical("AND", std::move(left), std::move(right));
        }
        return left;
    }

    // The condition after AND / OR: an abbreviated relation when the previous condition was
    // a relation and what follows is no complete condition of its own.
    ExpressionPtr read_connected() {
        if (last_) {
            const std::size_t save = pos_;
            if (ExpressionPtr abbreviated = read_abbreviated()) return abbreviated;
            pos_ = save;
        }
        return read_not();
    }

    ExpressionPtr read_abbreviated() {
        const std::size_t start = pos_;
        bool negate = false;
        std::size_t after_not = pos_;
        if (current() == "NOT") {
            negate = true;
            after_not = pos_ + 1;
        }
        // [NOT] relop operand
        pos_ = after_not;
        if (std::optional<std::string> op = read_relop(); op) {
            std::optional<std::string> right = read_operand();
            if (!right) return nullptr;
            if (negate) op = negated(*op);
            last_ = LastRelation{last_->subject, *op};
            return leaf(*op, last_->subject, right, last_->subject + " " + join(start, pos_));
        }
        // [NOT] operand with no relation of its own: subject and operator carried over, also
        // for a bare name (A = B OR C means A = B OR A = C).
        pos_ = after_not;
        const std::size_t operand_start = pos_;
        std::optional<std::string> object = read_operand();
        if (!object) return nullptr;
        if (is_relation_start(pos_) || is_class_test_start(pos_)) return nullptr;
        std::string op = negate ? negated(last_->op) : last_->op;
        return leaf(op, last_->subject, object, last_->subject + " " + symbol_of(op) + " " + join(operand_start, pos_));
    }

    // not := NOT not | primary
    ExpressionPtr read_not() {
        if (++depth_ > MAX_DEPTH) {
            failed_ = true;
            --depth_;
            return nullptr;
        }
        ExpressionPtr result;
        if (current() == "NOT") {
            const std::size_t save = pos_;
            ++pos_;
            result = read_not();
            if (!result) {
                pos_ = save;
            } else if (auto* relation = dynamic_cast<ConditionalExpression*>(result.get());
                       relation != nullptr && relation->operator_ != "CONDITION_NAME") {
                // NOT folds into a relation or a class / sign test.
                if (relation->operator_.rfind("IS NOT ", 0) == 0) {
                    relation->operator_ = "IS " + relation->operator_.substr(7);
                } else if (relation->operator_.rfind("IS ", 0) == 0) {
                    relation->operator_ = "IS NOT " + relation->operator_.substr(3);
                } else {
                    relation->operator_ = negated(relation->operator_);
                }
                relation->set_metadata("raw_condition", join(save, pos_));
                if (last_) last_->op = relation->operator_;
            } else {
                result = logical("NOT", std::move(result), nullptr);
                last_.reset();
            }
        } else {
            result = read_primary();
        }
        --depth_;
        return result;
    }

    // primary := "(" or ")" | simple condition
    ExpressionPtr read_primary() {
        if (current() == "(") {
            if (group_failed_.empty()) group_failed_.assign(texts_.size(), false);
            if (!group_failed_[pos_]) {
                const std::size_t save = pos_;
                ++pos_;
                ExpressionPtr inner = read_or();
                if (inner && current() == ")") {
                    ++pos_;
                    // "(A + B) > C": the group was an arithmetic operand, not a condition.
                    if (!is_relation_start(pos_) && !is_arithmetic_operator(current()) && !is_class_test_start(pos_)) {
                        return inner;
                    }
                }
                if (failed_) return nullptr;
                pos_ = save;
                group_failed_[save] = true;
            }
        }
        return read_simple();
    }

    // relation, class / sign test, or condition name
    ExpressionPtr read_simple() {
        const std::size_t start = pos_;
        std::optional<std::string> left = read_operand();
        if (!left) return nullptr;
        const std::size_t operand_end = pos_;
        if (std::optional<std::string> op = read_relop(); op) {
            std::optional<std::string> right = read_operand();
            if (!right) {
                pos_ = start;
                return nullptr;
            }
            last_ = LastRelation{*left, *op};
            return leaf(*op, *left, right, join(start, pos_));
        }
        if (std::optional<std::string> test = read_class_test(); test) {
            last_.reset();
            return leaf(*test, *left, std::nullopt, join(start, pos_));
        }
        if (std::optional<std::string> test = read_user_class_test(); test) {
            last_.reset();
            return leaf(*test, *left, std::nullopt, join(start, pos_));
        }
        if (operand_end == start + 1 && is_name_word(start)) {
            last_.reset();
            return leaf("CONDITION_NAME", *left, std::nullopt, join(start, pos_));
        }
        if (operand_end > start + 1 && subscripted_name(start, operand_end)) {
            last_.reset();
            return leaf("CONDITION_NAME", *left, std::nullopt, join(start, pos_));
        }
        pos_ = start;
        return nullptr;
    }

    // A name with a subscript and / or qualifiers: COND-88 ( IDX ), FLAG OF REC.
    bool subscripted_name(std::size_t from, std::size_t to) const {
        if (!is_name_word(from)) return false;
        for (std::size_t i = from + 1; i < to; ++i) {
            if (is_arithmetic_operator(word(i)) && word(i - 1) != "(" && word(i - 1) != ",") {
                // An operator inside a subscript is allowed ("TAB ( I + 1 )"), outside it is not.
                int depth = 0;
                for (std::size_t j = from; j < i; ++j) depth += word(j) == "(" ? 1 : word(j) == ")" ? -1 : 0;
                if (depth == 0) return false;
            }
        }
        return true;
    }

    bool is_name_word(std::size_t at) const {
        const std::string_view w = word(at);
        if (w.empty() || !is_operand_word(at)) return false;
        const char first = texts_[at].front();
        if (first == '"' || first == '\'') return false;
        // A number is no name; a name has a letter somewhere.
        for (char c : w) {
            if ((c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80) return true;
        }
        return false;
    }

    // A word that can stand in an operand.
    bool is_operand_word(std::size_t at) const {
        const std::string_view w = word(at);
        if (w.empty() && at >= words_.size()) return false;
        return !(w == "AND" || w == "OR" || w == "NOT" || w == "IS" || w == "(" || w == ")" || w == "=" || w == ">" ||
                 w == "<" || w == ">=" || w == "<=" || w == "<>" || w == "EQUAL" || w == "EQUALS" || w == "GREATER" ||
                 w == "LESS" || w == "THAN" || w == "," || is_arithmetic_operator(w) || is_class_or_sign_word(w) ||
                 w == "THEN");
    }

    bool is_relation_start(std::size_t at) {
        const std::size_t save = pos_;
        pos_ = at;
        const bool found = read_relop().has_value();
        pos_ = save;
        return found;
    }

    bool is_class_test_start(std::size_t at) const {
        std::size_t i = at;
        if (word(i) == "IS") ++i;
        if (word(i) == "NOT") ++i;
        return i < words_.size() && is_class_or_sign_word(word(i));
    }

    // Steps over an optional IS and an optional NOT; true when NOT was there.
    bool skip_is_not() {
        if (current() == "IS") ++pos_;
        if (current() != "NOT") return false;
        ++pos_;
        return true;
    }

    // [IS] [NOT] relation; the operator name, or nullopt with the position restored.
    std::optional<std::string> read_relop() {
        const std::size_t save = pos_;
        const bool negate = skip_is_not();
        std::optional<std::string> op;
        const std::string_view w = current();
        if (w == "=" || w == "EQUAL" || w == "EQUALS") {
            ++pos_;
            if (w == "EQUAL" && current() == "TO") ++pos_;
            op = "EQUAL";
        } else if (w == ">=" || w == "<=" || w == "<>") {
            ++pos_;
            op = w == ">=" ? "GREATER_OR_EQUAL" : w == "<=" ? "LESS_OR_EQUAL" : "NOT_EQUAL";
        } else if (w == ">" || w == "<") {
            ++pos_;
            if (current() == "=") {
                ++pos_;
                op = w == ">" ? "GREATER_OR_EQUAL" : "LESS_OR_EQUAL";
            } else if (w == "<" && current() == ">") {
                ++pos_;
                op = "NOT_EQUAL";
            } else {
                op = w == ">" ? "GREATER" : "LESS";
            }
        } else if (w == "GREATER" || w == "LESS") {
            ++pos_;
            if (current() == "THAN") ++pos_;
            op = std::string(w);
            if (current() == "OR" && word(pos_ + 1) == "EQUAL") {
                pos_ += 2;
                if (current() == "TO") ++pos_;
                op = w == "GREATER" ? "GREATER_OR_EQUAL" : "LESS_OR_EQUAL";
            }
        }
        if (!op) {
            pos_ = save;
            return std::nullopt;
        }
        return negate ? negated(*op) : *op;
    }

    // [IS] [NOT] class-or-sign word; "IS [NOT ]WORD", or nullopt with the position restored.
    std::optional<std::string> read_class_test() {
        const std::size_t save = pos_;
        const bool negate = skip_is_not();
        std::string w(current());
        if (!is_class_or_sign_word(w)) {
            pos_ = save;
            return std::nullopt;
        }
        ++pos_;
        if (w == "ZEROS" || w == "ZEROES") w = "ZERO";
        return std::string(negate ? "IS NOT " : "IS ") + w;
    }

    // [IS] [NOT] class-name for a class of SPECIAL-NAMES: a bare name that ends the simple
    // condition (the end, AND, OR or a closing parenthesis follows it).
    std::optional<std::string> read_user_class_test() {
        const std::size_t save = pos_;
        const bool negate = skip_is_not();
        const std::size_t name_at = pos_;
        const std::string_view after = word(name_at + 1);
        if (is_name_word(name_at) && word(name_at) != "ALL" && word(name_at) != "FUNCTION" &&
            (name_at + 1 >= words_.size() || after == "AND" || after == "OR" || after == ")")) {
            pos_ = name_at + 1;
            std::string test(negate ? "IS NOT " : "IS ");
            test += words_[name_at];
            return test;
        }
        pos_ = save;
        return std::nullopt;
    }

    // operand := term { arithmetic-operator term }; its text joined by blanks.
    std::optional<std::string> read_operand() {
        const std::size_t start = pos_;
        if (!read_term()) {
            pos_ = start;
            return std::nullopt;
        }
        while (is_arithmetic_operator(current())) {
            const std::size_t save = pos_;
            ++pos_;
            if (word(save) == "*" && current() == "*") ++pos_;  // ** written as two tokens
            if (!read_term()) {
                pos_ = save;
                break;
            }
        }
        return join(start, pos_);
    }

    // term := [+|-] ( "(" operand ")" | FUNCTION name [group] | word {group} {OF|IN word} )
    bool read_term() {
        if (current() == "+" || current() == "-") ++pos_;
        if (at_end()) return false;
        if (current() == "(") {
            if (depth_ >= MAX_DEPTH) {
                failed_ = true;
                return false;
            }
            const std::size_t save = pos_;
            ++pos_;
            ++depth_;
            const bool inner = read_operand().has_value() && current() == ")";
            --depth_;
            if (inner) {
                ++pos_;
                return true;
            }
            pos_ = save;
            return false;
        }
        if (!is_operand_word(pos_)) {
            // ZERO is a sign word after an operand but a value where an operand is due.
            if (current() != "ZERO" && current() != "ZEROS" && current() != "ZEROES") return false;
        }
        // ALL literal / ALL figurative constant: one operand.
        if (current() == "ALL" && pos_ + 1 < texts_.size() &&
            (is_operand_word(pos_ + 1) || word(pos_ + 1).rfind("ZERO", 0) == 0)) {
            pos_ += 2;
            return true;
        }
        const bool function = current() == "FUNCTION";
        ++pos_;
        if (function) {
            if (at_end() || !is_operand_word(pos_)) return false;
            ++pos_;
        }
        while (current() == "(") {
            if (!skip_group()) return false;
        }
        while ((current() == "OF" || current() == "IN") && pos_ + 1 < texts_.size() && is_operand_word(pos_ + 1)) {
            pos_ += 2;
            while (current() == "(") {
                if (!skip_group()) return false;
            }
        }
        return true;
    }

    // A balanced parenthesised group (subscript, reference modification, arguments).
    bool skip_group() {
        int depth = 0;
        do {
            if (at_end()) return false;
            if (current() == "(") ++depth;
            if (current() == ")") --depth;
            ++pos_;
        } while (depth > 0);
        return true;
    }
};

}  // namespace

std::string condition_token_text(const Token& token) { return literal_operand_text(token); }

models::statements::ExpressionPtr build_condition_expression(const std::vector<std::string>& texts,
                                                             const models::SourceLocation& location) {
    // Commas and semicolons outside parentheses are separators, not words.
    std::vector<std::string_view> words;
    words.reserve(texts.size());
    int depth = 0;
    for (const std::string& text : texts) {
        if (text == "(") ++depth;
        if (text == ")") --depth;
        if (depth <= 0 && (text == "," || text == ";")) continue;
        words.push_back(text);
    }
    if (words.empty()) return nullptr;
    ConditionReader reader(words, location);
    return reader.read_all();
}

std::vector<std::string> strip_enclosing_parens(const std::vector<std::string>& tokens) {
    std::size_t from = 0;
    std::size_t to = tokens.size();
    while (to - from >= 2 && tokens[from] == "(" && tokens[to - 1] == ")") {
        // The first parenthesis must close at the last one.
        int depth = 0;
        std::size_t close = from;
        for (std::size_t i = from; i < to; ++i) {
            if (tokens[i] == "(") ++depth;
            if (tokens[i] == ")" && --depth == 0) {
                close = i;
                break;
            }
        }
        if (close != to - 1) break;
        ++from;
        --to;
    }
    return std::vector<std::string>(tokens.begin() + static_cast<std::ptrdiff_t>(from),
                                    tokens.begin() + static_cast<std::ptrdiff_t>(to));
}

std::optional<std::size_t> find_top_level_operator(const std::vector<std::string>& tokens, std::string_view op) {
    const std::string wanted = support::upper(op);
    int depth = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i] == "(") ++depth;
        else if (tokens[i] == ")") --depth;
        else if (depth == 0 && support::upper(tokens[i]) == wanted) return i;
    }
    return std::nullopt;
}

const std::vector<std::pair<std::string_view, std::string_view>>& COMPARISON_OPS() {
    static const std::vector<std::pair<std::string_view, std::string_view>> ops = {
        {"=", "EQUAL"},           {">", "GREATER"},       {"<", "LESS"},
        {">=", "GREATER_OR_EQUAL"}, {"<=", "LESS_OR_EQUAL"}, {"<>", "NOT_EQUAL"},
    };
    return ops;
}

}  // namespace ferrowick::parsers::statements
