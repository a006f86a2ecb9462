/*
 * Builds a one-line text for a statement by trying a table of row functions in order, each of
 * which knows one kind of statement, or two for ADD and SUBTRACT. A row answers nullopt when the
 * node is of another kind or, in many rows, lacks the fields its text needs; the first answer
 * wins. When no row answers, a generic text is made from the statement type and raw operands.
 * Shortening happens once, at the end, and only for texts that ask for it. Conditions and
 * expression trees are rendered by guardphrase.h.
 */
#include "ferrowick/analysis/routegraph/verbphrase.h"

#include <algorithm>

#include "ferrowick/analysis/routegraph/guardphrase.h"
#include "ferrowick/models/statements/arithmetic.h"
#include "ferrowick/models/statements/call.h"
#include "ferrowick/models/statements/control.h"
#include "ferrowick/models/statements/data.h"
#include "ferrowick/models/statements/misc.h"
#include "ferrowick/support/text.h"

namespace ferrowick::analysis::routegraph {

namespace {

using namespace models::statements;

// An empty text counts as absent, so the rows never build a phrase around a missing name.
bool is_set(const std::optional<std::string>& text) { return text && !text->empty(); }

template <class Kind>
const Kind* as(const models::ASTNode& node) {
    return models::node_cast<Kind>(&node);
}

// The summary rows; each answers nullopt when its statement goes on to the later rows. The
// bool of a result says whether the text is shortened.
struct Summary {
    std::string text;
    // Rows clear this for bare verbs and for EXIT with its type, which then come out at whatever
    // length they have.
    bool limited = true;
};
using Row = std::optional<Summary>;

Row move_row(const models::ASTNode& node) {
    const auto* move = as<MoveStatement>(node);
    if (!move || !is_set(move->source) || move->targets.empty()) return std::nullopt;
    return Summary{"MOVE " + *move->source + " TO " + detail::_join(move->targets)};
}

// Answers for every PERFORM, so none reaches the generic text. A named target comes first; the
// inline body is looked at only without one.
Row perform_row(const models::ASTNode& node) {
    const auto* perform = as<PerformStatement>(node);
    if (!perform) return std::nullopt;
    if (is_set(perform->target_paragraph)) {
        std::string text = "PERFORM " + *perform->target_paragraph;
        if (is_set(perform->thru_paragraph)) text += " THRU " + *perform->thru_paragraph;
        return Summary{std::move(text)};
    }
    return Summary{perform->inline_statements.empty() ? "PERFORM" : "PERFORM (inline)", false};
}

Row goto_row(const models::ASTNode& node) {
    const auto* go = as<GoStatement>(node);
    if (!go) return std::nullopt;
    std::vector<std::string> targets = go->target_paragraphs;
    if (targets.empty() && is_set(go->target_paragraph)) targets.push_back(*go->target_paragraph);
    if (targets.empty()) return Summary{"GO TO", false};
    std::string text = "GO TO " + detail::_join(targets);
    if (is_set(go->depending_on_variable)) text += " DEPENDING ON " + *go->depending_on_variable;
    return Summary{std::move(text)};
}

Row call_row(const models::ASTNode& node) {
    const auto* call = as<CallStatement>(node);
    if (!call || !is_set(call->called_program)) return std::nullopt;
    return Summary{"CALL " + *call->called_program};
}

Row set_row(const models::ASTNode& node) {
    const auto* set = as<SetStatement>(node);
    if (!set || set->targets.empty()) return std::nullopt;
    const std::string head = "SET " + detail::_join(set->targets);
    // Tested before the value, so a SET ... TO TRUE reads the same whether or not a value is
    // stored with it.
    if (set->set_type == "TRUE") return Summary{head + " TO TRUE"};
    if (!set->value) return Summary{head};
    return Summary{head + " TO " + *set->value};
}

// Names the first target only. The expression is either plain text, used as it is, or a tree to
// render.
Row compute_row(const models::ASTNode& node) {
    const auto* compute = as<ComputeStatement>(node);
    if (!compute || compute->targets.empty()) return std::nullopt;
    std::string expression;
    if (compute->expression) {
        if (const std::string* text = operand_text(*compute->expression)) {
            expression = *text;
        } else {
            expression = render_guardphrase(operand_node(*compute->expression));
        }
    }
    // Reached with no expression, an empty text, or a node that renders as the empty text; the "="
    // is then left out.
    if (expression.empty()) return Summary{"COMPUTE " + compute->targets.front()};
    return Summary{"COMPUTE " + compute->targets.front() + " = " + expression};
}

Row add_subtract_row(const models::ASTNode& node) {
    const bool is_add = as<AddStatement>(node) != nullptr;
    if (!is_add && !as<SubtractStatement>(node)) return std::nullopt;
    // Both kinds derive from ArithmeticStatement, so the cast is not tested again.
    const auto& arithmetic = *as<ArithmeticStatement>(node);
    if (arithmetic.targets.empty()) return std::nullopt;
    // The model enters every target among the operands too; the sources are the rest.
    std::vector<std::string> sources;
    for (const std::string& operand : arithmetic.operands) {
        // Matches by exact text. For ADD 5 TO WS-T the operands are 5 and WS-T and the target is
        // WS-T, which leaves 5 and gives "ADD 5 TO WS-T".
        if (std::find(arithmetic.targets.begin(), arithmetic.targets.end(), operand) == arithmetic.targets.end()) {
            sources.push_back(operand);
        }
    }
    // When every operand is also a target there is nothing to put before TO or FROM, so the
    // generic text is used.
    if (sources.empty()) return std::nullopt;
    const std::string verb = is_add ? "ADD " : "SUBTRACT ";
    const std::string preposition = is_add ? " TO " : " FROM ";
    return Summary{verb + detail::_join(sources) + preposition + detail::_join(arithmetic.targets)};
}

Row multiply_row(const models::ASTNode& node) {
    const auto* multiply = as<MultiplyStatement>(node);
    if (!multiply || multiply->operands.empty() || !is_set(multiply->target)) return std::nullopt;
    return Summary{"MULTIPLY " + multiply->operands.front() + " BY " + *multiply->target};
}

Row divide_row(const models::ASTNode& node) {
    const auto* divide = as<DivideStatement>(node);
    if (!divide || divide->operands.empty() || !is_set(divide->target)) return std::nullopt;
    // A divide without a mode reads as INTO: first operand 2 and target WS-X give "DIVIDE 2 INTO
    // WS-X".
    const std::string mode = is_set(divide->division_mode) ? *divide->division_mode : "INTO";
    return Summary{"DIVIDE " + divide->operands.front() + " " + mode + " " + *divide->target};
}

Row display_row(const models::ASTNode& node) {
    const auto* display = as<DisplayStatement>(node);
    if (!display || display->display_items.empty()) return std::nullopt;
    // Items are joined by blanks, as DISPLAY is written, not by the commas used for targets.
    return Summary{"DISPLAY " + support::join(display->display_items, " ")};
}

Row if_row(const models::ASTNode& node) {
    const auto* branch = as<IfStatement>(node);
    if (!branch) return std::nullopt;
    if (!branch->condition) return Summary{"IF", false};
    // The whole condition is rendered first and cut afterwards, so a long one costs its full
    // rendering.
    return Summary{"IF " + render_guardphrase(branch->condition)};
}

Row evaluate_row(const models::ASTNode& node) {
    const auto* evaluate = as<EvaluateStatement>(node);
    if (!evaluate) return std::nullopt;
    std::vector<std::string> subjects;
    for (const EvaluateSubject& subject : evaluate->subjects) {
        // A subject is either plain text or an expression; std::get below would throw on any other
        // alternative.
        if (const auto* text = std::get_if<std::string>(&subject)) {
            subjects.push_back(*text);
        } else {
            subjects.push_back(render_guardphrase(std::get<ExpressionPtr>(subject).get()));
        }
    }
    std::string joined = detail::_join(subjects);
    if (joined.empty()) return Summary{"EVALUATE", false};
    return Summary{"EVALUATE " + joined};
}

Row stop_row(const models::ASTNode& node) {
    const auto* stop = as<StopStatement>(node);
    if (!stop) return std::nullopt;
    // Any stop type but "RUN" shows the bare verb.
    return Summary{stop->stop_type == "RUN" ? "STOP RUN" : "STOP", false};
}

Row goback_row(const models::ASTNode& node) {
    if (!as<GobackStatement>(node)) return std::nullopt;
    return Summary{"GOBACK", false};
}

Row exit_row(const models::ASTNode& node) {
    const auto* exit = as<ExitStatement>(node);
    if (!exit) return std::nullopt;
    return Summary{is_set(exit->exit_type) ? "EXIT " + *exit->exit_type : "EXIT", false};
}

// The statement type (or the class name) and the raw operands.
Summary generic_row(const models::ASTNode& node) {
    // Null for a node that is no statement; such a node has no operands to show and gives its
    // class name alone.
    const auto* statement = as<CobolStatement>(node);
    std::string type = statement && !statement->statement_type.empty() ? statement->statement_type : node.class_name();
    if (!statement || statement->operands.empty()) return Summary{std::move(type)};
    return Summary{type + " " + support::join(statement->operands, " ")};
}

using RowFn = Row (*)(const models::ASTNode&);
// Tried from front to back until one answers. A new row has to be entered here to be used, and its
// place matters if an earlier row can answer for the same node.
constexpr RowFn ROWS[] = {move_row,     perform_row, goto_row,    call_row,   set_row,
                          compute_row,  add_subtract_row, multiply_row, divide_row, display_row,
                          if_row,       evaluate_row, stop_row,   goback_row, exit_row};

}  // namespace

namespace detail {

// Counts code points, not bytes, so a multi-byte character is never split. A text of 48 is
// returned whole; one of 49 keeps 45 and gains "...", which makes 48 again, or fewer when blanks
// are stripped before the dots.
std::string _truncate(std::string_view text) {
    if (support::code_point_count(text) <= MAX_SUMMARY_LEN) return std::string(text);
    const std::string_view cut = text.substr(0, support::code_point_offset(text, MAX_SUMMARY_LEN - 3));
    return std::string(support::rstrip_view(cut)) + "...";
}

std::string _join(const std::vector<std::string>& items) { return support::join(items, ", "); }

}  // namespace detail

std::string summarize_statement(const models::ASTNode& stmt) {
    Summary summary;
    bool found = false;
    for (RowFn row : ROWS) {
        if (Row result = row(stmt)) {
            summary = std::move(*result);
            found = true;
            break;
        }
    }
    // The generic text keeps the default `limited`, so a long operand list is shortened as well.
    if (!found) summary = generic_row(stmt);
    return summary.limited ? detail::_truncate(summary.text) : std::move(summary.text);
}

std::optional<std::string> summarize_arm(const models::NodeList* statements) {
    if (statements == nullptr || statements->empty()) return std::nullopt;
    const models::NodePtr& first = statements->front();
    // A null first entry gives an empty text rather than nullopt, which keeps an arm that has
    // entries apart from an empty one.
    if (!first) return std::string();
    return summarize_statement(*first);
}

}  // namespace ferrowick::analysis::routegraph
