// The constraint extraction: the statement walk, the arms of IF, EVALUATE and SEARCH, the
// end-of-file loops and the boundary-fed names.

#include "ferrowick/analysis/constraints.h"

#include <deque>
#include <unordered_map>
#include <unordered_set>

#include "ferrowick/analysis/constraints/internal.h"
#include "ferrowick/analysis/edgeledger.h"
#include "ferrowick/analysis/programreads.h"
#include "ferrowick/generators/data/storagemap.h"
#include "ferrowick/models/program.h"
#include "ferrowick/models/statements/control.h"
#include "ferrowick/models/statements/data.h"
#include "ferrowick/models/statements/io.h"
#include "ferrowick/support/text.h"
#include "ferrowick/support/profiler.h"

namespace ferrowick::analysis {

using generators::data::StoragemapIndex;
using models::NodeList;
using namespace models::statements;
namespace dc = detail::constraints;

namespace {

// The nested lists of a statement in walk order.
constexpr ClauseName NESTED_CLAUSES[] = {
    ClauseName::THEN_STATEMENTS,  ClauseName::ELSE_STATEMENTS,   ClauseName::INLINE_STATEMENTS,
    ClauseName::AT_END_CLAUSE,    ClauseName::NOT_AT_END_CLAUSE, ClauseName::INVALID_KEY_CLAUSE,
    ClauseName::NOT_INVALID_KEY_CLAUSE, ClauseName::AT_EOP_CLAUSE, ClauseName::NOT_AT_EOP_CLAUSE,
    ClauseName::ON_EXCEPTION,     ClauseName::NOT_ON_EXCEPTION,  ClauseName::ON_OVERFLOW,
    ClauseName::NOT_ON_OVERFLOW,  ClauseName::ON_SIZE_ERROR,     ClauseName::NOT_ON_SIZE_ERROR,
};

std::vector<const NodeList*> nested_lists(const CobolStatement& stmt) {
    std::vector<const NodeList*> lists;
    for (ClauseName clause : NESTED_CLAUSES) {
        if (const NodeList* list = stmt.clause(clause); list && !list->empty()) lists.push_back(list);
    }
    if (const auto* evaluate = models::node_cast<EvaluateStatement>(&stmt)) {
        for (const auto& when : evaluate->when_clauses) {
            if (when && !when->statements.empty()) lists.push_back(&when->statements);
        }
        if (evaluate->default_when && !evaluate->default_when->statements.empty()) lists.push_back(&evaluate->default_when->statements);
    } else if (const auto* search = models::node_cast<SearchStatement>(&stmt)) {
        for (const auto& when : search->when_clauses) {
            if (!when.statements.empty()) lists.push_back(&when.statements);
        }
    }
    return lists;
}

std::string line_text(const CobolStatement& stmt) { return stmt.location ? stmt.location->line_label() : "None"; }

// A selector value as text: strings as they are, other JSON values in their text form.
std::string json_text(const Json& map, const char* key) {
    if (!map.is_object() || !map.contains(key)) return "";
    const Json& value = map[key];
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return "None";
    return value.dump();
}

std::string type_text(const Json& selector) {
    if (!selector.contains("type") || selector["type"].is_null()) return "None";
    const Json& type = selector["type"];
    return type.is_string() ? support::repr(type.get<std::string>()) : type.dump();
}

std::unordered_set<std::string> boundary_fed_names(const BoundaryReport& report) {
    std::unordered_set<std::string> names;
    auto feeds = [](const std::string& direction) { return direction == "IN" || direction == "BIDIRECTIONAL"; };
    for (const auto& boundary : report.boundaries) {
        if (feeds(boundary.direction)) {
            for (const auto& record : boundary.record_names) names.insert(support::upper(record));
        }
        for (const auto& arg : boundary.call_args) {
            if (feeds(arg.direction)) names.insert(support::upper(arg.name));
        }
    }
    return names;
}

using EofFlags = std::unordered_map<std::string, std::vector<std::optional<std::string>>>;

EofFlags collect_eof_flags(const models::CobolProgram& ast) {
    EofFlags flags;
    for (const auto& node : detail::statements_of(ast)) {
        const auto* read = models::node_cast<IOReadStatement>(node.get());
        const NodeList* at_end = read ? read->at_end_clause() : nullptr;
        if (!at_end) continue;
        for (const auto& inner : *at_end) {
            if (const auto* move = models::node_cast<MoveStatement>(inner.get())) {
                for (const auto& target : move->targets) flags[support::upper(target)].push_back(read->file_name);
            }
        }
    }
    return flags;
}

std::shared_ptr<const BoundaryRef> read_boundary_ref(const BoundaryReport& report, const std::optional<std::string>& file_name) {
    if (!file_name || file_name->empty()) return nullptr;
    const std::string key = support::upper(*file_name);
    for (const auto& boundary : report.boundaries) {
        if (boundary.ref.category == "READ" && boundary.ref.key == key) return std::make_shared<const BoundaryRef>(boundary.ref);
    }
    return nullptr;
}

// What holds on the way into a list of statements: the alternatives of the conjuncts of the
// arms that enclose it, or the origin of an enclosing arm that is not modelled (then nothing
// inside can be shown to be reached by the data).
struct Reach {
    dc::Variants prefix{{}};
    std::optional<std::string> unmodelled;
};

// The statement lists that are arms of a decision, with what holds inside each.
using ArmReaches = std::vector<std::pair<const NodeList*, Reach>>;

struct Extraction {
    StoragemapIndex& index;
    const std::unordered_set<std::string>& fed;
    const EofFlags& eof_flags;
    const BoundaryReport& boundaries;
    ConstraintReport& report;

    dc::Scope scope(const std::string& origin, std::vector<std::string>& unsupported) const {
        return {index, fed, origin, unsupported};
    }

    BranchConstraints start(const CobolStatement& stmt, const std::string& paragraph) const {
        BranchConstraints branch;
        branch.branch_id = dc::branch_id(paragraph, stmt.location);
        branch.parent_proc = paragraph;
        if (stmt.location) {
            branch.line = stmt.location->line;
            branch.column = stmt.location->column;
        }
        return branch;
    }

    void finish(BranchConstraints branch) const {
        if (branch.arms.empty() && branch.unsupported.empty()) return;
        report.branches.push_back(std::move(branch));
    }

    // Registers arm `id` as its own variants joined with those of the enclosing arms, and gives
    // what holds inside it. An arm whose own condition or whose way in is not modelled is not
    // registered: no data can be shown to reach it.
    Reach arm(BranchConstraints& branch, const std::string& id, const std::string& origin, const dc::Variants& own,
              const Reach& outer) const {
        if (outer.unmodelled) {
            if (!own.empty()) {
                branch.unsupported.push_back(origin + ": not guaranteed: the enclosing arm " + *outer.unmodelled +
                                             " is not modelled");
            }
            return {{}, outer.unmodelled};
        }
        if (own.empty()) return {{}, origin};
        auto joined = dc::conjoin(outer.prefix, own);
        if (!joined) {
            branch.unsupported.push_back(origin + ": condition has more than 256 alternatives; not modelled");
            return {{}, origin};
        }
        dc::register_variants(branch, id, *joined);
        return {std::move(*joined), std::nullopt};
    }

    ArmReaches extract_if(const IfStatement& stmt, const std::string& paragraph, const Reach& outer) const {
        BranchConstraints branch = start(stmt, paragraph);
        const std::string then_origin = "IF@" + line_text(stmt);
        const std::string else_origin = then_origin + "/ELSE";
        auto then_arm = dc::extract_expr(stmt.condition.get(), false, scope(then_origin, branch.unsupported));
        auto else_arm = dc::extract_expr(stmt.condition.get(), true, scope(else_origin, branch.unsupported));
        ArmReaches reaches;
        reaches.emplace_back(&stmt.then_statements, arm(branch, "THEN", then_origin, then_arm, outer));
        reaches.emplace_back(&stmt.else_statements, arm(branch, "ELSE", else_origin, else_arm, outer));
        finish(std::move(branch));
        return reaches;
    }

    // WHEN n is taken when its selector holds and no earlier one did; WHEN OTHER when none did.
    ArmReaches extract_evaluate(const EvaluateStatement& stmt, const std::string& paragraph, const Reach& outer) const {
        BranchConstraints branch = start(stmt, paragraph);
        ArmReaches reaches;
        if (stmt.subjects.size() != 1) {
            branch.unsupported.push_back("multi-subject EVALUATE (ALSO) not supported");
            report.branches.push_back(std::move(branch));
            return reaches;
        }
        const EvaluateSubject& subject = stmt.subjects.front();
        const auto* subject_text = std::get_if<std::string>(&subject);
        const bool true_form = subject_text && support::upper(support::strip_view(*subject_text)) == "TRUE";
        const std::string head = "EVALUATE@" + line_text(stmt);
        std::optional<dc::Variants> none_before = dc::Variants{{}};  // nullopt once an earlier WHEN is not modelled
        auto not_taken = [&](const std::string& origin) -> Reach {
            branch.unsupported.push_back(origin + ": not guaranteed: a prior WHEN arm is not modelled");
            return {{}, origin};
        };
        for (std::size_t n = 0; n < stmt.when_clauses.size(); ++n) {
            const std::string origin = head + "/WHEN#" + std::to_string(n + 1);
            const auto& clause = stmt.when_clauses[n];
            auto own = selector(clause ? clause->selectors : nullptr, subject_text, true_form, scope(origin, branch.unsupported));
            Reach inside;
            if (!none_before) {
                inside = own.empty() ? Reach{{}, origin} : not_taken(origin);
            } else if (none_before->empty()) {
                branch.unsupported.push_back(origin + ": never taken: a prior WHEN arm always holds");
                inside = {{}, origin};
            } else if (own.empty()) {
                inside = {{}, origin};
                none_before.reset();
            } else {
                auto taken = dc::conjoin(own, *none_before);
                auto not_this = dc::negation(own);
                auto still_none = not_this ? dc::conjoin(*none_before, *not_this) : std::nullopt;
                inside = arm(branch, "WHEN_" + std::to_string(n + 1), origin, taken.value_or(dc::Variants{}), outer);
                if (!taken) branch.unsupported.push_back(origin + ": condition has more than 256 alternatives; not modelled");
                none_before = std::move(still_none);
                if (!none_before) branch.unsupported.push_back(origin + ": later arms have more than 256 alternatives; not modelled");
            }
            if (clause) reaches.emplace_back(&clause->statements, std::move(inside));
        }
        if (stmt.default_when) {
            const std::string origin = head + "/OTHER";
            Reach inside;
            if (!none_before) {
                inside = not_taken(origin);
            } else if (none_before->empty()) {
                branch.unsupported.push_back(origin + ": never taken: a prior WHEN arm always holds");
                inside = {{}, origin};
            } else {
                inside = arm(branch, "WHEN_OTHER", origin, *none_before, outer);
            }
            reaches.emplace_back(&stmt.default_when->statements, std::move(inside));
        }
        finish(std::move(branch));
        return reaches;
    }

    // One WHEN clause's variants, or none with a reason. Literal and Range values lose one pair
    // of quotes, as relation texts do; a figurative literal becomes a figurative test; ANY is
    // one variant without conjuncts.
    dc::Variants selector(const SelectorList& selectors, const std::string* subject, bool true_form, const dc::Scope& s) const {
        auto fail = [&](const std::string& message) {
            s.unsupported.push_back(s.origin + ": " + message);
            return dc::Variants{};
        };
        if (!selectors || selectors->empty()) return fail("WHEN clause has no selectors");
        const Json& first = selectors->front();
        if (!first.is_object()) return fail("malformed selector");
        const std::string type = first.contains("type") && first["type"].is_string() ? first["type"].get<std::string>() : "";
        if (type == "Any") return {{}};
        if (true_form) {
            if (type == "Literal") return dc::condition_name_value(json_text(first, "value"), false, s);
            if (type == "Condition" && !first.contains("operator")) return dc::parse_relational_text(json_text(first, "text"), s);
            return fail("EVALUATE TRUE selector type " + type_text(first) + " not supported");
        }
        if (type == "Condition") return fail("compound WHEN condition text not structurally parseable");
        if (!subject) return fail("EVALUATE subject is a computed expression, not a bare field reference");
        auto resolved = index.resolve(support::strip_view(*subject));
        if (!resolved) return fail("unresolvable EVALUATE subject: " + *subject);
        if (!dc::is_boundary_fed(*resolved, fed)) return fail("field not boundary-fed: " + resolved->spec.qualified_name);
        const std::string qualified = resolved->spec.qualified_name;
        auto field = std::make_shared<const generators::data::ResolvedField>(std::move(*resolved));
        if (type == "Literal") {
            // A selector literal is a relation against the subject, read as IF subject = literal is.
            return dc::build_relational(qualified, "eq", support::strip(json_text(first, "value")), s);
        }
        if (type == "Range") {
            return {{FieldConstraint{field, "ge", {dc::strip_quotes(json_text(first, "start"))}, s.origin},
                     FieldConstraint{field, "le", {dc::strip_quotes(json_text(first, "end"))}, s.origin}}};
        }
        return fail("unrecognized selector type: " + type_text(first));
    }

    ArmReaches extract_search(const SearchStatement& stmt, const std::string& paragraph, const Reach& outer) const {
        BranchConstraints branch = start(stmt, paragraph);
        ArmReaches reaches;
        for (std::size_t n = 0; n < stmt.when_clauses.size(); ++n) {
            const std::string origin = "SEARCH@" + line_text(stmt) + "/WHEN#" + std::to_string(n + 1);
            auto own = dc::parse_relational_text(stmt.when_clauses[n].condition, scope(origin, branch.unsupported));
            reaches.emplace_back(&stmt.when_clauses[n].statements, arm(branch, "WHEN_" + std::to_string(n + 1), origin, own, outer));
        }
        if (const NodeList* at_end = stmt.at_end_clause(); at_end && !at_end->empty()) {
            reaches.emplace_back(at_end, arm(branch, "AT_END", "SEARCH@" + line_text(stmt) + "/AT-END", {{}}, outer));
        }
        finish(std::move(branch));
        return reaches;
    }

    void extract_perform_until(const PerformStatement& stmt) const {
        const std::string origin = "PERFORM-UNTIL@" + line_text(stmt);
        const CobolExpression* tree = stmt.until_condition ? stmt.until_condition->condition_tree.get() : nullptr;
        for (const auto& name : dc::condition_field_names(tree)) {
            auto it = eof_flags.find(support::upper(name));
            if (it == eof_flags.end() || it->second.empty()) continue;
            if (auto ref = read_boundary_ref(boundaries, it->second.front())) {
                report.sequence_constraints.push_back({std::move(ref), std::nullopt, origin});
                return;
            }
        }
        if (!tree) {
            if (stmt.until_condition && !stmt.until_condition->operands.empty()) {
                report.unsupported.push_back(origin + ": condition has no structural decomposition available");
            }
            return;
        }
        std::vector<std::string> local;
        if (!dc::extract_expr(tree, false, scope(origin, local)).empty()) {
            report.unsupported.push_back(origin +
                                         ": condition touches a boundary-fed field but matches no recognized EOF/loop-flag "
                                         "pattern; not modeled as a sequence constraint");
            return;
        }
        for (auto& reason : local) {
            if (reason.find("field not boundary-fed") == std::string::npos && reason.find("unresolvable operand") == std::string::npos) {
                report.unsupported.push_back(std::move(reason));
            }
        }
    }

    ArmReaches visit(const CobolStatement& stmt, const std::string& paragraph, const Reach& outer) const {
        if (const auto* branch = models::node_cast<IfStatement>(&stmt)) {
            if (branch->condition) return extract_if(*branch, paragraph, outer);
        } else if (const auto* evaluate = models::node_cast<EvaluateStatement>(&stmt)) {
            return extract_evaluate(*evaluate, paragraph, outer);
        } else if (const auto* search = models::node_cast<SearchStatement>(&stmt)) {
            return extract_search(*search, paragraph, outer);
        } else if (const auto* perform = models::node_cast<PerformStatement>(&stmt)) {
            if (perform->perform_type == "UNTIL" && perform->until_condition) extract_perform_until(*perform);
        }
        return {};
    }

    // Pre-order over a paragraph's statements and everything nested in them; a list that is an
    // arm of a decision is walked with what holds inside that arm, any other with what holds
    // around its statement.
    void walk(const models::CobolParagraph& paragraph) const {
        std::deque<Reach> reaches(1);
        struct Entry {
            const NodeList* list;
            std::size_t next;
            const Reach* reach;
        };
        std::vector<Entry> stack{{&paragraph.statements, 0, &reaches.front()}};
        while (!stack.empty()) {
            Entry& top = stack.back();
            if (top.next >= top.list->size()) {
                stack.pop_back();
                continue;
            }
            const models::NodePtr node = (*top.list)[top.next++];
            const Reach* around = top.reach;
            const auto* stmt = models::node_cast<CobolStatement>(node.get());
            if (!stmt) continue;
            ArmReaches arms = visit(*stmt, paragraph.paragraph_name, *around);
            auto lists = nested_lists(*stmt);
            for (auto it = lists.rbegin(); it != lists.rend(); ++it) {
                const Reach* inside = around;
                for (auto& [list, reach] : arms) {
                    if (list == *it) {
                        inside = &reaches.emplace_back(std::move(reach));
                        break;
                    }
                }
                stack.push_back({*it, 0, inside});
            }
        }
    }
};

}  // namespace

ConstraintReport ConstraintExtractor::extract(const models::CobolProgram& ast, StoragemapIndex& index,
                                              const BoundaryReport& boundary_report) const {
    FERROWICK_PROFILE_FUNCTION();
    ConstraintReport report;
    const auto division = ast.get_division("PROCEDURE");
    if (!division) return report;
    const auto fed = boundary_fed_names(boundary_report);
    const auto eof_flags = collect_eof_flags(ast);
    const Extraction extraction{index, fed, eof_flags, boundary_report, report};
    for (const auto& paragraph : division->paragraphs) {
        if (paragraph) extraction.walk(*paragraph);
    }
    for (const auto& [name, section] : division->section_table()) {
        if (!section) continue;
        for (const auto& paragraph : section->paragraphs) {
            if (paragraph) extraction.walk(*paragraph);
        }
    }
    return report;
}

}  // namespace ferrowick::analysis
