#include "ferrowick/analysis/routegraph.h"

#include <algorithm>
#include <cstddef>
#include <unordered_set>
#include <utility>

#include "ferrowick/analysis/modelreads.h"
#include "ferrowick/analysis/unreachables.h"
#include "ferrowick/models/statements/call.h"
#include "ferrowick/models/statements/control.h"
#include "ferrowick/models/statements/misc.h"
#include "ferrowick/support/json.h"
#include "ferrowick/support/profiler.h"
#include "ferrowick/support/text.h"

namespace ferrowick::analysis::routegraph {

namespace {

using namespace models::statements;
using models::ASTNode;
using models::NodeList;

constexpr std::size_t NONE = static_cast<std::size_t>(-1);

models::SourceLocation location_of(const ASTNode& node) { return node.location.value_or(models::SourceLocation(0, 0)); }

// The display text of one WHEN selector record.
std::string selector_text(const Json& selector) {
    if (!selector.is_object()) return selector.is_string() ? selector.get<std::string>() : support::dumps(selector);
    auto text_at = [&](const char* key) {
        auto it = selector.find(key);
        if (it == selector.end() || it->is_null()) return std::string();
        return it->is_string() ? it->get<std::string>() : support::dumps(*it);
    };
    const std::string type = text_at("type");
    if (type == "Range") return text_at("start") + " THRU " + text_at("end");
    if (type == "Condition") return text_at("text");
    if (type == "Any") return "ANY";
    if (type == "Not") return "NOT " + text_at("value");
    return text_at("value");
}

std::string selectors_text(const WhenClause& clause) {
    std::vector<std::string> parts;
    if (clause.selectors) {
        for (const Json& selector : *clause.selectors) parts.push_back(selector_text(selector));
    }
    return support::join(parts, " ALSO ");
}

std::string subjects_text(const EvaluateStatement& evaluate) {
    std::vector<std::string> parts;
    for (const EvaluateSubject& subject : evaluate.subjects) {
        if (const auto* text = std::get_if<std::string>(&subject)) {
            parts.push_back(*text);
        } else {
            parts.push_back(render_guardphrase(std::get<ExpressionPtr>(subject).get()));
        }
    }
    return detail::_join(parts);
}

// The targets of a CALL's edges: the program name, or a dynamic CALL's candidate values (when
// a tracker run left some), else its data name; upper case, without surrounding quotes.
std::vector<std::string> call_targets(const CallStatement& call) {
    std::vector<std::string> targets;
    if (call.is_dynamic && !call.possible_values.empty()) {
        for (const std::string& value : call.possible_values) {
            std::string target = called_name(value);
            if (!target.empty() && std::find(targets.begin(), targets.end(), target) == targets.end()) {
                targets.push_back(std::move(target));
            }
        }
    } else if (is_set(call.called_program)) {
        targets.push_back(support::upper(*call.called_program));
    }
    return targets;
}

bool is_loop_perform(const PerformStatement& perform) {
    return perform.perform_type == "TIMES" || perform.perform_type == "UNTIL" || perform.perform_type == "VARYING";
}

// The terminating kind of a statement, or nullptr.
const char* exit_kind(const ASTNode& node) {
    if (const auto* stop = models::node_cast<StopStatement>(&node)) return stop->stop_type == "RUN" ? "STOP RUN" : nullptr;
    if (models::node_cast<GobackStatement>(&node)) return "GOBACK";
    if (const auto* exit = models::node_cast<ExitStatement>(&node)) {
        return exit->exit_type == "PROGRAM" ? "EXIT PROGRAM" : nullptr;
    }
    if (const auto* statement = models::node_cast<CobolStatement>(&node); statement && statement->statement_type == "EXEC-CICS") {
        const std::string command = support::upper(node.field_text("cics_command").value_or(""));
        if (command == "RETURN" || command == "XCTL") return "EXEC CICS RETURN";
    }
    return nullptr;
}

// One run of the analyzer over one program.
class Builder {
public:
    explicit Builder(const models::CobolProgram& program) : program_(program) {}

    RoutegraphReport build() {
        report_.program_name = program_.program_name;
        UnreachablesAnalyzer unreachables;
        for (const UnreachablesItem& item : unreachables.analyze(program_).dead_items) {
            report_.unreachable_nodes.push_back(item.name);
        }
        const auto proc_division = program_.procedure_division();
        if (!proc_division) return std::move(report_);
        order_ = std::make_shared<const std::vector<std::string>>(unreachables.ordered_procedures());
        for (const std::string& name : *order_) {
            const UnreachablesAnalyzer::ProcedureInfo& info = *unreachables.procedure_names().find(name);
            FlowNode node;
            node.name = name;
            node.procedure_type = info.procedure_type;
            node.line = info.location.line;
            report_.nodes.push_back(std::move(node));
        }
        positions_ = &unreachables;
        if (!report_.nodes.empty()) report_.nodes.front().is_entry_point = true;
        walk_division(*proc_division);
        add_fall_through(unreachables);
        for (FlowNode& node : report_.nodes) {
            node.is_exit_point = node.has_stop_run || node.has_goback || node.has_exit_program || node.has_return;
        }
        FlowNodeMap node_map;
        for (const FlowNode& node : report_.nodes) node_map.set(node.name, node);
        report_.cycle_details = classify_cycles(detect_cycles(node_map, report_.edges, *order_), report_.edges);
        return std::move(report_);
    }

private:
    struct ArmRef {
        std::size_t branch;
        std::size_t arm;
        std::size_t parent;  // enclosing arm, or NONE
        std::unordered_set<std::string> call_targets;
    };
    struct Work {
        const ASTNode* node;
        std::size_t arm;  // enclosing arm, or NONE
    };

    std::size_t node_index(const std::string& name) const {
        const std::optional<std::size_t> position = positions_->position_of(name);
        return position ? *position : NONE;
    }

    // Sections and top-level paragraphs in line order, as the procedure order has them.
    void walk_division(const models::CobolDivision& division) {
        for (const models::NodePtr& item : UnreachablesAnalyzer::_items_in_line_order(division)) {
            if (auto section = models::node_cast<models::CobolSection>(item)) {
                const std::string section_name = support::upper(section->section_name().value_or(""));
                const std::size_t section_index = section_name.empty() ? NONE : node_index(section_name);
                for (const auto& paragraph : section->paragraphs) {
                    if (!paragraph) continue;
                    std::size_t holder = section_index;
                    if (UnreachablesAnalyzer::_is_valid_procedure_name(paragraph->paragraph_name)) {
                        holder = node_index(support::upper(paragraph->paragraph_name));
                    }
                    walk_paragraph(*paragraph, holder, section_index);
                }
            } else if (auto paragraph = models::node_cast<models::CobolParagraph>(item)) {
                if (!UnreachablesAnalyzer::_is_valid_procedure_name(paragraph->paragraph_name)) continue;
                walk_paragraph(*paragraph, node_index(support::upper(paragraph->paragraph_name)), NONE);
            }
        }
    }

    void walk_paragraph(const models::CobolParagraph& paragraph, std::size_t holder, std::size_t section) {
        if (holder == NONE) return;
        holder_ = holder;
        std::vector<Work> stack;
        push_all(stack, paragraph.statements, NONE);
        while (!stack.empty()) {
            const Work work = stack.back();
            stack.pop_back();
            if (work.node == nullptr) continue;
            const auto* statement = models::node_cast<CobolStatement>(work.node);
            if (statement == nullptr) {
                push_all(stack, work.node->children, work.arm);
                continue;
            }
            ++report_.nodes[holder].statement_count;
            if (section != NONE && section != holder) ++report_.nodes[section].statement_count;
            visit(*statement, work.arm, stack);
        }
    }

    static void push_all(std::vector<Work>& stack, const NodeList& nodes, std::size_t arm) {
        for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) stack.push_back({it->get(), arm});
    }

    const std::string& holder_name() const { return report_.nodes[holder_].name; }

    void add_edge(std::string source, std::string target, FlowEdgeType type, std::string condition = {},
                  bool is_loop = false) {
        FlowEdge edge;
        edge.source = std::move(source);
        edge.target = std::move(target);
        edge.edge_type = type;
        edge.condition = std::move(condition);
        edge.is_loop = is_loop;
        report_.edges.push_back(std::move(edge));
    }

    // An edge to `first` (with its THRU range when `thru` is set) and one to `thru`.
    void add_procedure_edges(const std::optional<std::string>& first, const std::optional<std::string>& thru,
                             FlowEdgeType type, FlowEdgeType thru_type, const std::string& condition = {},
                             bool is_loop = false) {
        if (!is_set(first)) return;
        const std::string target = support::upper(*first);
        add_edge(holder_name(), target, type, condition, is_loop);
        if (!is_set(thru)) return;
        const std::string thru_target = support::upper(*thru);
        FlowEdge& edge = report_.edges.back();
        edge.thru_target = thru_target;
        const std::size_t from = node_index(target);
        const std::size_t to = node_index(thru_target);
        if (from != NONE && to != NONE && from <= to) edge.range_members = ProcedureRange(order_, from, to);
        add_edge(holder_name(), thru_target, thru_type, condition, is_loop);
    }

    void visit(const CobolStatement& statement, std::size_t arm, std::vector<Work>& stack) {
        FlowNode& node = report_.nodes[holder_];
        if (const char* kind = exit_kind(statement)) {
            const std::string_view text = kind;
            if (text == "STOP RUN") node.has_stop_run = true;
            if (text == "GOBACK") node.has_goback = true;
            if (text == "EXIT PROGRAM") node.has_exit_program = true;
            if (text == "EXEC CICS RETURN") node.has_return = true;
            if (!node.exit_statement_kind) {
                node.exit_statement_kind = std::string(text);
                node.exit_statement_location = location_of(statement);
            }
        }
        if (const auto* branch = models::node_cast<IfStatement>(&statement)) {
            visit_if(*branch, arm, stack);
            return;
        }
        if (const auto* evaluate = models::node_cast<EvaluateStatement>(&statement)) {
            visit_evaluate(*evaluate, arm, stack);
            return;
        }
        if (const auto* perform = models::node_cast<PerformStatement>(&statement)) {
            const std::string condition = perform->until_condition ? render_guardphrase(perform->until_condition) : "";
            add_procedure_edges(perform->target_paragraph, perform->thru_paragraph, FlowEdgeType::PERFORM,
                                FlowEdgeType::PERFORM_THRU, condition, is_loop_perform(*perform));
        } else if (const auto* go = models::node_cast<GoStatement>(&statement)) {
            std::vector<std::string> targets = go->target_paragraphs;
            if (targets.empty() && is_set(go->target_paragraph)) targets.push_back(*go->target_paragraph);
            const FlowEdgeType type = is_set(go->depending_on_variable) ? FlowEdgeType::GOTO_DEPENDING : FlowEdgeType::GOTO;
            for (const std::string& target : targets) {
                if (!target.empty()) add_edge(holder_name(), support::upper(target), type);
            }
        } else if (const auto* alter = models::node_cast<AlterStatement>(&statement)) {
            for (const Alteration& alteration : alter->alterations) {
                if (alteration.from_paragraph.empty() || alteration.to_paragraph.empty()) continue;
                add_edge(support::upper(alteration.from_paragraph), support::upper(alteration.to_paragraph),
                         FlowEdgeType::ALTER);
            }
        } else if (const auto* sort = models::node_cast<SortStatement>(&statement)) {
            add_procedure_edges(sort->input_procedure, sort->input_procedure_thru, FlowEdgeType::SORT_INPUT_PROCEDURE,
                                FlowEdgeType::SORT_INPUT_PROCEDURE_THRU);
            add_procedure_edges(sort->output_procedure, sort->output_procedure_thru, FlowEdgeType::SORT_OUTPUT_PROCEDURE,
                                FlowEdgeType::SORT_OUTPUT_PROCEDURE_THRU);
        } else if (const auto* merge = models::node_cast<MergeStatement>(&statement)) {
            add_procedure_edges(merge->output_procedure, merge->output_procedure_thru,
                                FlowEdgeType::MERGE_OUTPUT_PROCEDURE, FlowEdgeType::MERGE_OUTPUT_PROCEDURE_THRU);
        } else if (const auto* call = models::node_cast<CallStatement>(&statement)) {
            visit_call(*call, arm);
        } else if (const auto* entry = models::node_cast<EntryStatement>(&statement)) {
            if (is_set(entry->entry_name) && !support::strip_view(support::strip_view(*entry->entry_name, "'\"")).empty()) {
                node.is_entry_point = true;
            }
        }
        push_all(stack, statement.children, arm);
    }

    void visit_call(const CallStatement& call, std::size_t arm) {
        Json external = Json::object();
        external["program"] = call.called_program.value_or("");
        external["is_dynamic"] = call.is_dynamic;
        external["line"] = call.location ? Json(call.location->line) : Json(nullptr);
        external["source"] = holder_name();
        report_.external_calls.push_back(std::move(external));
        const std::vector<std::string> targets = call_targets(call);
        const FlowEdgeType type = call.is_dynamic ? FlowEdgeType::CALL_DYNAMIC : FlowEdgeType::CALL;
        for (const std::string& target : targets) add_edge(holder_name(), target, type);
        for (std::size_t at = arm; at != NONE; at = arms_[at].parent) {
            ArmRef& ref = arms_[at];
            std::vector<std::string>& listed = report_.branch_nodes[ref.branch].arms[ref.arm].nested_call_targets;
            for (const std::string& target : targets) {
                if (ref.call_targets.insert(target).second) listed.push_back(target);
            }
        }
    }

    // A new branch node for `statement`, with the edge from the procedure or enclosing arm.
    BranchNode& open_branch(const CobolStatement& statement, const char* type, std::string guard, std::size_t arm,
                            FlowEdgeType edge_type) {
        BranchNode branch;
        branch.node_id = "B" + std::to_string(report_.branch_nodes.size() + 1);
        branch.branch_type = type;
        branch.guardphrase = std::move(guard);
        branch.location = location_of(statement);
        branch.procedure = holder_name();
        const std::string source = arm == NONE ? holder_name() : arm_id(arm);
        add_edge(source, branch.node_id, edge_type);
        report_.branch_nodes.push_back(std::move(branch));
        return report_.branch_nodes.back();
    }

    const std::string& arm_id(std::size_t arm) const {
        return report_.branch_nodes[arms_[arm].branch].arms[arms_[arm].arm].arm_id;
    }

    // Appends an arm to the newest branch node and returns its reference.
    std::size_t add_arm(std::size_t parent, std::string suffix, std::string label, const char* arm_type,
                        const NodeList& statements, FlowEdgeType edge_type, std::string condition = {}) {
        const std::size_t branch_index = report_.branch_nodes.size() - 1;
        BranchNode& branch = report_.branch_nodes[branch_index];
        BranchArm arm;
        arm.arm_id = branch.node_id + "-" + suffix;
        arm.label = std::move(label);
        arm.arm_type = arm_type;
        arm.summary = summarize_arm(statements);
        arm.statement_count = static_cast<std::int64_t>(statements.size());
        add_edge(branch.node_id, arm.arm_id, edge_type, std::move(condition));
        branch.arms.push_back(std::move(arm));
        arms_.push_back(ArmRef{branch_index, branch.arms.size() - 1, parent, {}});
        return arms_.size() - 1;
    }

    void visit_if(const IfStatement& branch, std::size_t arm, std::vector<Work>& stack) {
        open_branch(branch, "IF", render_guardphrase(branch.condition), arm, FlowEdgeType::IF_BRANCH);
        const std::size_t then_arm = add_arm(arm, "THEN", "THEN", "THEN", branch.then_statements, FlowEdgeType::IF_THEN);
        const std::size_t else_arm = add_arm(arm, "ELSE", "ELSE", "ELSE", branch.else_statements, FlowEdgeType::IF_ELSE);
        push_all(stack, branch.else_statements, else_arm);
        push_all(stack, branch.then_statements, then_arm);
    }

    void visit_evaluate(const EvaluateStatement& evaluate, std::size_t arm, std::vector<Work>& stack) {
        open_branch(evaluate, "EVALUATE", subjects_text(evaluate), arm, FlowEdgeType::EVALUATE_BRANCH);
        std::vector<std::pair<const NodeList*, std::size_t>> bodies;
        std::size_t number = 0;
        for (const WhenClausePtr& clause : evaluate.when_clauses) {
            if (!clause) continue;
            const std::string selectors = selectors_text(*clause);
            bodies.emplace_back(&clause->statements,
                                add_arm(arm, "WHEN-" + std::to_string(++number), "WHEN " + selectors, "WHEN",
                                        clause->statements, FlowEdgeType::EVALUATE_WHEN, selectors));
        }
        if (evaluate.default_when) {
            bodies.emplace_back(&evaluate.default_when->statements,
                                add_arm(arm, "OTHER", "WHEN OTHER", "WHEN_OTHER", evaluate.default_when->statements,
                                        FlowEdgeType::EVALUATE_WHEN_OTHER));
        }
        for (auto it = bodies.rbegin(); it != bodies.rend(); ++it) push_all(stack, *it->first, it->second);
    }

    void add_fall_through(const UnreachablesAnalyzer& unreachables) {
        const std::vector<std::string>& order = *order_;
        for (std::size_t i = 0; i + 1 < order.size(); ++i) {
            if (!unreachables._terminates(order[i])) add_edge(order[i], order[i + 1], FlowEdgeType::FALL_THROUGH);
        }
    }

    const models::CobolProgram& program_;
    RoutegraphReport report_;
    ProcedureRange::Order order_;
    const UnreachablesAnalyzer* positions_ = nullptr;
    std::size_t holder_ = NONE;
    std::vector<ArmRef> arms_;
};

}  // namespace

RoutegraphReport RoutegraphAnalyzer::analyze(const models::CobolProgram& program) const {
    FERROWICK_PROFILE_FUNCTION();
    return Builder(program).build();
}

}  // namespace ferrowick::analysis::routegraph
