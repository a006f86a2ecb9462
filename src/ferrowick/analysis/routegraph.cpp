#include "ferrowick/analysis/routegraph.h"

#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "ferrowick/analysis/modelreads.h"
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

// A GO TO with one target and no DEPENDING ON: control never comes back past it.
bool is_unconditional_goto(const ASTNode& node) {
    const auto* go = models::node_cast<GoStatement>(&node);
    return go != nullptr && is_set(go->target_paragraph) && !is_set(go->depending_on_variable);
}

// Not empty and not "." (the names of the parser's unnamed paragraphs).
bool is_procedure_name(std::string_view name) { return !name.empty() && name != "."; }

// The division's sections (in table order) and its top-level paragraphs, stably sorted by line.
std::vector<models::NodePtr> items_in_line_order(const models::CobolDivision& division) {
    std::vector<models::NodePtr> items;
    for (const auto& [key, section] : division.section_table()) items.push_back(section);
    items.insert(items.end(), division.paragraphs.begin(), division.paragraphs.end());
    std::stable_sort(items.begin(), items.end(), [](const models::NodePtr& a, const models::NodePtr& b) {
        return location_of(*a).line < location_of(*b).line;
    });
    return items;
}

bool is_declarative(const models::CobolSection& section) {
    return section.has_metadata("declaratives") && section.get_metadata("declaratives") == true;
}

// What the builder keeps of one node beside its FlowNode.
struct Procedure {
    std::size_t section = NONE;               // the node of the section that holds a paragraph
    std::vector<const NodeList*> bodies;      // its statement lists, in source order
    bool ends = false;                        // a terminator or a plain GO TO at its top level
    bool entered_in_sequence = false;         // entry point, GO TO or ALTER target, ENTRY
    bool performed = false;                   // a PERFORM, SORT or MERGE target
};

// One run of the analyzer over one program.
class Builder {
public:
    explicit Builder(const models::CobolProgram& program) : program_(program) {}

    // With `whole` false, the report without its nodes, edges and loops.
    RoutegraphReport build(bool whole) {
        report_.program_name = program_.program_name;
        const auto proc_division = program_.procedure_division();
        if (!proc_division) return std::move(report_);
        collect_procedures(*proc_division);
        auto order = std::make_shared<std::vector<std::string>>();
        for (const FlowNode& node : report_.nodes) order->push_back(node.name);
        order_ = std::move(order);
        for (std::size_t i = 0; i < procedures_.size(); ++i) walk_procedure(i);
        add_fall_through();
        const std::vector<bool> reached = reachable();
        std::vector<std::string> searched;
        for (std::size_t i = 0; i < report_.nodes.size(); ++i) {
            (reached[i] ? searched : report_.unreachable_nodes).push_back(report_.nodes[i].name);
        }
        if (!whole) {
            report_.nodes = std::vector<FlowNode>();  // `= {}` would keep the room
            report_.edges = std::vector<FlowEdge>();
            return std::move(report_);
        }
        FlowNodeMap node_map;
        for (const FlowNode& node : report_.nodes) node_map.set(node.name, node);
        CycleSearch loops = search_cycles(node_map, report_.edges, searched);
        report_.cycle_details = classify_cycles(loops.cycles, report_.edges);
        for (const CycleComponent& component : loops.components) report_.cycle_components.push_back(component.to_dict());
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
        bool top;         // a statement of the procedure's own list
    };
    struct Range {
        std::size_t holder;
        std::size_t first;
        std::size_t last;
    };

    std::size_t add_node(std::string name, const char* type, const ASTNode& header, std::size_t section) {
        FlowNode node;
        node.name = name;
        node.procedure_type = type;
        const models::SourceLocation location = location_of(header);
        node.line = location.line;
        node.column = location.column;
        if (section != NONE) {
            node.section = report_.nodes[section].name;
            node.is_handler = report_.nodes[section].is_handler;
        }
        by_name_.emplace(std::move(name), report_.nodes.size());
        report_.nodes.push_back(std::move(node));
        procedures_.push_back(Procedure{section, {}, false, false, false});
        return report_.nodes.size() - 1;
    }

    // The nodes in procedure order: the main line, then the sections and top-level paragraphs
    // by line, each named section before its paragraphs. The first procedure of a name keeps
    // it; later ones of that name add their statements to it. A paragraph whose name other
    // sections repeat is named "X OF S".
    void collect_procedures(const models::CobolDivision& division) {
        const std::vector<models::NodePtr> items = items_in_line_order(division);
        // Paragraph name -> the first section that holds one of that name, and whether another
        // does too ("" for the division itself).
        struct Holders {
            std::string first;
            bool several = false;
        };
        std::unordered_map<std::string, Holders> holders;
        auto hold = [&](std::string name, const std::string& section) {
            auto [it, added] = holders.try_emplace(std::move(name), Holders{section});
            if (!added && it->second.first != section) it->second.several = true;
        };
        for (const auto& [key, section] : division.section_table()) {
            const std::string section_name = support::upper(section->section_name().value_or(""));
            for (const auto& paragraph : section->paragraphs) {
                if (paragraph && is_procedure_name(paragraph->paragraph_name)) {
                    hold(support::upper(paragraph->paragraph_name), section_name);
                }
            }
        }
        for (const auto& paragraph : division.paragraphs) {
            if (paragraph) hold(support::upper(paragraph->paragraph_name), "");
        }
        auto add_paragraph = [&](const models::CobolParagraph& paragraph, std::size_t section) {
            const std::string name = support::upper(paragraph.paragraph_name);
            const std::string section_name = section == NONE ? "" : report_.nodes[section].name;
            std::size_t index = NONE;
            if (auto it = in_section_.find(section_key(section_name, name)); it != in_section_.end()) {
                index = it->second;
            } else {
                const bool repeated = holders[name].several && !section_name.empty();
                std::string key = repeated ? name + " OF " + section_name : name;
                auto known = by_name_.find(key);
                index = known != by_name_.end() ? known->second : add_node(std::move(key), "PARAGRAPH", paragraph, section);
                in_section_.emplace(section_key(section_name, name), index);
                first_of_name_.emplace(name, index);
            }
            procedures_[index].bodies.push_back(&paragraph.statements);
        };
        bool named_seen = false;
        for (const models::NodePtr& item : items) {
            if (auto section = models::node_cast<models::CobolSection>(item)) {
                const std::string name = support::upper(section->section_name().value_or(""));
                std::size_t index = NONE;
                if (!name.empty()) {
                    named_seen = true;
                    auto known = by_name_.find(name);
                    index = known != by_name_.end() ? known->second : add_node(name, "SECTION", *section, NONE);
                    if (is_declarative(*section)) report_.nodes[index].is_handler = true;
                }
                for (const auto& paragraph : section->paragraphs) {
                    if (!paragraph) continue;
                    if (is_procedure_name(paragraph->paragraph_name)) {
                        add_paragraph(*paragraph, index);
                    } else if (index != NONE) {
                        procedures_[index].bodies.push_back(&paragraph->statements);
                    }
                }
            } else if (auto paragraph = models::node_cast<models::CobolParagraph>(item)) {
                if (is_procedure_name(paragraph->paragraph_name)) {
                    named_seen = true;
                    add_paragraph(*paragraph, NONE);
                } else if (!named_seen && !paragraph->statements.empty()) {
                    if (main_ == NONE) main_ = add_node(std::string(MAIN_LINE_NAME), "PARAGRAPH", *paragraph, NONE);
                    procedures_[main_].bodies.push_back(&paragraph->statements);
                }
            }
        }
        for (std::size_t i = 0; i < report_.nodes.size() && entry_ == NONE; ++i) {
            if (!report_.nodes[i].is_handler) entry_ = i;
        }
        if (entry_ != NONE) {
            report_.nodes[entry_].is_entry_point = true;
            procedures_[entry_].entered_in_sequence = true;
        }
    }

    static std::string section_key(const std::string& section, const std::string& name) { return section + '\n' + name; }

    // The node a procedure name written in the node `from` stands for: "X OF S" (or IN) the
    // paragraph of S, a bare name the paragraph of `from`'s own section first, then the
    // procedure of that name, then the first paragraph of that name. NONE when none exists.
    std::size_t resolve(const std::string& written, std::size_t from) const {
        std::string name = support::upper(support::strip_view(written));
        for (const char* word : {" OF ", " IN "}) {
            if (const std::size_t at = name.find(word); at != std::string::npos) {
                auto it = in_section_.find(section_key(support::strip(name.substr(at + 4)), support::strip(name.substr(0, at))));
                if (it != in_section_.end()) return it->second;
                name = support::strip(name.substr(0, at));
                break;
            }
        }
        if (from != NONE) {
            const std::size_t section = procedures_[from].section == NONE && report_.nodes[from].procedure_type == "SECTION"
                                            ? from
                                            : procedures_[from].section;
            if (section != NONE) {
                auto it = in_section_.find(section_key(report_.nodes[section].name, name));
                if (it != in_section_.end()) return it->second;
            }
        }
        if (auto it = by_name_.find(name); it != by_name_.end()) return it->second;
        if (auto it = first_of_name_.find(name); it != first_of_name_.end()) return it->second;
        return NONE;
    }

    // The name of the node `written` stands for; a name that no procedure bears stays as
    // written (upper case) and is listed among the missing procedures.
    std::string target_name(const std::string& written, FlowEdgeType type, const ASTNode& statement) {
        // "X OF S" as the parser noted it.
        const Json sections = statement.get_metadata("procedure_sections");
        std::string qualified = written;
        if (sections.is_object()) {
            auto it = sections.find(support::upper(support::strip_view(written)));
            if (it != sections.end() && it->is_string()) qualified += " OF " + it->get<std::string>();
        }
        const std::size_t index = resolve(qualified, holder_);
        if (index != NONE) return report_.nodes[index].name;
        const std::string name = support::upper(support::strip_view(written));
        Json missing = Json::object();
        missing["name"] = name;
        missing["source"] = holder_name();
        missing["edge_type"] = std::string(type.value());
        missing["line"] = statement.location ? Json(statement.location->line) : Json(nullptr);
        report_.missing_procedures.push_back(std::move(missing));
        return name;
    }

    void walk_procedure(std::size_t index) {
        holder_ = index;
        const std::size_t section = procedures_[index].section;
        std::vector<Work> stack;
        for (const NodeList* body : procedures_[index].bodies) {
            push_all(stack, *body, NONE, true);
            while (!stack.empty()) {
                const Work work = stack.back();
                stack.pop_back();
                if (work.node == nullptr) continue;
                const auto* statement = models::node_cast<CobolStatement>(work.node);
                if (statement == nullptr) {
                    push_all(stack, work.node->children, work.arm, false);
                    continue;
                }
                ++report_.nodes[index].statement_count;
                if (section != NONE) ++report_.nodes[section].statement_count;
                visit(*statement, work, stack);
            }
        }
    }

    static void push_all(std::vector<Work>& stack, const NodeList& nodes, std::size_t arm, bool top) {
        for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) stack.push_back({it->get(), arm, top});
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

    void mark_performed(const std::string& name) {
        if (auto it = by_name_.find(name); it != by_name_.end()) procedures_[it->second].performed = true;
    }

    // A GO TO or ALTER target, entered in sequence unless the jump stays inside the range it
    // is made in (decided once every range is known).
    void mark_jump(std::size_t from, const std::string& name) {
        if (auto it = by_name_.find(name); it != by_name_.end()) jumps_.emplace_back(from, it->second);
    }

    // Whether a jump from `from` to `to` stays inside a PERFORM ... THRU range that holds
    // both (`range_end[i]`: the furthest end of the ranges that start at or before i and reach
    // i). Control then returns at the range's end instead of running on past it.
    static bool stays_in_range(std::size_t from, std::size_t to, const std::vector<std::size_t>& range_end) {
        const std::size_t low = std::min(from, to);
        return range_end[low] != NONE && range_end[low] >= std::max(from, to);
    }

    // An edge to `first` (with its THRU range when `thru` is set) and one to `thru`.
    void add_procedure_edges(const ASTNode& statement, const std::optional<std::string>& first,
                             const std::optional<std::string>& thru, FlowEdgeType type, FlowEdgeType thru_type,
                             const std::string& condition = {}, bool is_loop = false) {
        if (!is_set(first)) return;
        const std::string target = target_name(*first, type, statement);
        mark_performed(target);
        add_edge(holder_name(), target, type, condition, is_loop);
        if (!is_set(thru)) return;
        const std::string thru_target = target_name(*thru, thru_type, statement);
        FlowEdge& edge = report_.edges.back();
        edge.thru_target = thru_target;
        const auto from = by_name_.find(target);
        const auto to = by_name_.find(thru_target);
        if (from != by_name_.end() && to != by_name_.end() && from->second <= to->second) {
            edge.range_members = ProcedureRange(order_, from->second, to->second);
            ranges_.push_back(Range{holder_, from->second, to->second});
        }
        add_edge(holder_name(), thru_target, thru_type, condition, is_loop);
    }

    void record_exit(const CobolStatement& statement, const Work& work) {
        const std::optional<std::string> kind = path_end_kind(statement);
        if (work.top && (kind || is_unconditional_goto(statement))) procedures_[holder_].ends = true;
        if (!kind) return;
        FlowNode& node = report_.nodes[holder_];
        if (*kind == "STOP RUN") node.has_stop_run = true;
        if (*kind == "GOBACK") node.has_goback = true;
        if (*kind == "EXIT PROGRAM") node.has_exit_program = true;
        if (kind->starts_with("EXEC CICS")) node.has_return = true;
        if (kind->starts_with("CALL")) node.has_abend = true;
        if (work.top) node.is_exit_point = true;
        std::optional<std::string>& held = work.arm == NONE ? node.exit_statement_kind : arm_of(work.arm).exit_statement_kind;
        if (held) return;
        held = *kind;
        (work.arm == NONE ? node.exit_statement_location : arm_of(work.arm).exit_statement_location) = location_of(statement);
    }

    void visit(const CobolStatement& statement, const Work& work, std::vector<Work>& stack) {
        const std::size_t arm = work.arm;
        record_exit(statement, work);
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
            add_procedure_edges(statement, perform->target_paragraph, perform->thru_paragraph, FlowEdgeType::PERFORM,
                                FlowEdgeType::PERFORM_THRU, condition, is_loop_perform(*perform));
        } else if (const auto* go = models::node_cast<GoStatement>(&statement)) {
            std::vector<std::string> targets = go->target_paragraphs;
            if (targets.empty() && is_set(go->target_paragraph)) targets.push_back(*go->target_paragraph);
            const FlowEdgeType type = is_set(go->depending_on_variable) ? FlowEdgeType::GOTO_DEPENDING : FlowEdgeType::GOTO;
            for (const std::string& target : targets) {
                if (target.empty()) continue;
                std::string name = target_name(target, type, statement);
                mark_jump(holder_, name);
                add_edge(holder_name(), std::move(name), type);
            }
        } else if (const auto* alter = models::node_cast<AlterStatement>(&statement)) {
            for (const Alteration& alteration : alter->alterations) {
                if (alteration.from_paragraph.empty() || alteration.to_paragraph.empty()) continue;
                std::string from = target_name(alteration.from_paragraph, FlowEdgeType::ALTER, statement);
                std::string to = target_name(alteration.to_paragraph, FlowEdgeType::ALTER, statement);
                mark_jump(holder_, to);
                alterations_.emplace_back(holder_, to);
                add_edge(std::move(from), std::move(to), FlowEdgeType::ALTER);
            }
        } else if (const auto* sort = models::node_cast<SortStatement>(&statement)) {
            add_procedure_edges(statement, sort->input_procedure, sort->input_procedure_thru,
                                FlowEdgeType::SORT_INPUT_PROCEDURE, FlowEdgeType::SORT_INPUT_PROCEDURE_THRU);
            add_procedure_edges(statement, sort->output_procedure, sort->output_procedure_thru,
                                FlowEdgeType::SORT_OUTPUT_PROCEDURE, FlowEdgeType::SORT_OUTPUT_PROCEDURE_THRU);
        } else if (const auto* merge = models::node_cast<MergeStatement>(&statement)) {
            add_procedure_edges(statement, merge->output_procedure, merge->output_procedure_thru,
                                FlowEdgeType::MERGE_OUTPUT_PROCEDURE, FlowEdgeType::MERGE_OUTPUT_PROCEDURE_THRU);
        } else if (const auto* call = models::node_cast<CallStatement>(&statement)) {
            visit_call(*call, arm);
        } else if (statement.statement_type == "EXEC-CICS" &&
                   support::upper(statement.field_text("cics_command").value_or("")) == "HANDLE") {
            // HANDLE CONDITION, AID or ABEND LABEL: the named procedures run when CICS raises
            // the condition, as handlers do.
            for (std::size_t i = 1; i < statement.operands.size(); ++i) {
                if (const std::size_t target = resolve(statement.operands[i], holder_); target != NONE) {
                    handled_.push_back(target);
                }
            }
        } else if (const auto* entry = models::node_cast<EntryStatement>(&statement)) {
            if (is_set(entry->entry_name) && !support::strip_view(support::strip_view(*entry->entry_name, "'\"")).empty()) {
                report_.nodes[holder_].is_entry_point = true;
                procedures_[holder_].entered_in_sequence = true;
            }
        }
        push_all(stack, statement.children, arm, false);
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
        push_all(stack, branch.else_statements, else_arm, false);
        push_all(stack, branch.then_statements, then_arm, false);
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
        for (auto it = bodies.rbegin(); it != bodies.rend(); ++it) push_all(stack, *it->first, it->second, false);
    }

    BranchArm& arm_of(std::size_t arm) { return report_.branch_nodes[arms_[arm].branch].arms[arms_[arm].arm]; }

    bool same_section(std::size_t a, std::size_t b) const {
        return procedures_[b].section == a || (procedures_[a].section != NONE && procedures_[a].section == procedures_[b].section);
    }

    // Control passes from a procedure into the next only where it can arrive in sequence:
    // from the entry, a GO TO or ALTER target (unless the jump stays inside the PERFORM range
    // it is made in, which returns at its end) or ENTRY point on through procedures that do not
    // end control; through the paragraphs of a section that is performed or a handler, up to
    // the section's end; and through the inside of a PERFORM ... THRU range. A procedure
    // reached only by PERFORM returns at its end. Declaratives never pass into the main part.
    void add_fall_through() {
        const std::size_t n = report_.nodes.size();
        std::vector<int> in_range(n + 1, 0);
        for (const Range& range : ranges_) {
            ++in_range[range.first];
            --in_range[range.last];
        }
        std::vector<std::size_t> range_end(n, NONE);
        for (const Range& range : ranges_) {
            if (range_end[range.first] == NONE || range_end[range.first] < range.last) range_end[range.first] = range.last;
        }
        for (std::size_t i = 1; i < n; ++i) {
            if (range_end[i - 1] != NONE && range_end[i - 1] >= i && (range_end[i] == NONE || range_end[i] < range_end[i - 1])) {
                range_end[i] = range_end[i - 1];
            }
        }
        for (const auto& [from, to] : jumps_) {
            if (!stays_in_range(from, to, range_end)) procedures_[to].entered_in_sequence = true;
        }
        int ranges_open = 0;
        bool open = false;    // arrived in sequence, with no PERFORM to return to
        bool scoped = false;  // inside a section that runs to its end
        for (std::size_t i = 0; i + 1 < n; ++i) {
            ranges_open += in_range[i];
            const Procedure& procedure = procedures_[i];
            const FlowNode& node = report_.nodes[i];
            open = open || procedure.entered_in_sequence;
            const bool section_runs = node.procedure_type == "SECTION" && (procedure.performed || node.is_handler || open);
            scoped = (scoped || section_runs) && same_section(i, i + 1);
            const bool link = !procedure.ends && node.is_handler == report_.nodes[i + 1].is_handler &&
                              (open || scoped || ranges_open > 0);
            if (link) add_edge(node.name, report_.nodes[i + 1].name, FlowEdgeType::FALL_THROUGH);
            open = open && link;
            scoped = scoped && link;
        }
    }

    // Which nodes a run can reach: from the entry, the handlers (declaratives and the labels of
    // EXEC CICS HANDLE) and the ENTRY points along the
    // internal edges, THRU ranges whole, an ALTER's new target from the procedure that runs
    // the ALTER; a reached section reaches all its paragraphs, and a reached paragraph counts
    // its section as reached.
    std::vector<bool> reachable() const {
        const std::size_t n = report_.nodes.size();
        std::vector<std::vector<std::size_t>> next(n);
        for (const FlowEdge& edge : report_.edges) {
            if (!INTERNAL_EDGE_TYPES.contains(edge.edge_type) || edge.edge_type == FlowEdgeType::ALTER) continue;
            auto source = by_name_.find(edge.source);
            auto target = by_name_.find(edge.target);
            if (source != by_name_.end() && target != by_name_.end()) next[source->second].push_back(target->second);
        }
        for (const auto& [holder, target] : alterations_) {
            if (auto it = by_name_.find(target); it != by_name_.end()) next[holder].push_back(it->second);
        }
        std::vector<std::vector<std::size_t>> ranges_of(n);
        for (std::size_t r = 0; r < ranges_.size(); ++r) ranges_of[ranges_[r].holder].push_back(r);
        std::vector<std::vector<std::size_t>> paragraphs(n);
        for (std::size_t i = 0; i < n; ++i) {
            if (procedures_[i].section != NONE) paragraphs[procedures_[i].section].push_back(i);
        }
        // The first position at or after i not yet marked by a range, so that many ranges
        // over the same procedures mark each one once.
        std::vector<std::size_t> unmarked(n + 1);
        for (std::size_t i = 0; i <= n; ++i) unmarked[i] = i;
        auto skip = [&](std::size_t i) {
            std::size_t root = i;
            while (unmarked[root] != root) root = unmarked[root];
            while (unmarked[i] != root) i = std::exchange(unmarked[i], root);
            return root;
        };
        std::vector<bool> reached(n, false);
        std::vector<std::size_t> work;
        auto reach = [&](std::size_t i) {
            if (!reached[i]) {
                reached[i] = true;
                work.push_back(i);
            }
        };
        for (std::size_t i = 0; i < n; ++i) {
            const FlowNode& node = report_.nodes[i];
            if (node.is_entry_point || (node.is_handler && node.procedure_type == "SECTION")) reach(i);
        }
        for (std::size_t i : handled_) reach(i);
        while (!work.empty()) {
            const std::size_t i = work.back();
            work.pop_back();
            for (std::size_t target : next[i]) reach(target);
            for (std::size_t member : paragraphs[i]) reach(member);
            for (std::size_t r : ranges_of[i]) {
                for (std::size_t at = skip(ranges_[r].first); at <= ranges_[r].last; at = skip(at)) {
                    reach(at);
                    unmarked[at] = at + 1;
                }
            }
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (reached[i] && procedures_[i].section != NONE) reached[procedures_[i].section] = true;
        }
        return reached;
    }

    const models::CobolProgram& program_;
    RoutegraphReport report_;
    ProcedureRange::Order order_;
    std::vector<Procedure> procedures_;
    std::unordered_map<std::string, std::size_t> by_name_;        // node name -> node
    std::unordered_map<std::string, std::size_t> in_section_;     // section and bare name -> node
    std::unordered_map<std::string, std::size_t> first_of_name_;  // bare name -> its first paragraph
    std::vector<Range> ranges_;
    std::vector<std::pair<std::size_t, std::string>> alterations_;  // ALTER's procedure, new target
    std::vector<std::size_t> handled_;  // procedures named by EXEC CICS HANDLE
    std::vector<std::pair<std::size_t, std::size_t>> jumps_;  // GO TO and ALTER: procedure, target
    std::size_t main_ = NONE;
    std::size_t entry_ = NONE;
    std::size_t holder_ = NONE;
    std::vector<ArmRef> arms_;
};

}  // namespace

RoutegraphReport RoutegraphAnalyzer::analyze(const models::CobolProgram& program) const {
    FERROWICK_PROFILE_FUNCTION();
    return Builder(program).build(true);
}

RoutegraphReport RoutegraphAnalyzer::branches(const models::CobolProgram& program) const {
    FERROWICK_PROFILE_FUNCTION();
    return Builder(program).build(false);
}

}  // namespace ferrowick::analysis::routegraph
