// The constraint extraction: the statement walk, the arms of IF, EVALUATE and SEARCH, the
// end-of-file loops and the boundary-fed names.

#include "ferrowick/analysis/constraints.h"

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

std::string line_text(const CobolStatement& stmt) { return stmt.location ? std::to_string(stmt.location->line) : "None"; }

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

    void extract_if(const IfStatement& stmt, const std::string& paragraph) const {
        BranchConstraints branch = start(stmt, paragraph);
        const std::string then_origin = "IF@" + line_text(stmt);
        const std::string else_origin = then_origin + "/ELSE";
        dc::register_variants(branch, "THEN", dc::extract_expr(stmt.condition.get(), false, scope(then_origin, branch.unsupported)));
        dc::register_variants(branch, "ELSE", dc::extract_expr(stmt.condition.get(), true, scope(else_origin, branch.unsupported)));
        finish(std::move(branch));
    }

    void extract_evaluate(const EvaluateStatement& stmt, const std::string& paragraph) const {
        BranchConstraints branch = start(stmt, paragraph);
        if (stmt.subjects.size() != 1) {
            branch.unsupported.push_back("multi-subject EVALUATE (ALSO) not supported in v1");
            report.branches.push_back(std::move(branch));
            return;
        }
        const EvaluateSubject& subject = stmt.subjects.front();
        const auto* subject_text = std::get_if<std::string>(&subject);
        const bool true_form = subject_text && support::upper(support::strip_view(*subject_text)) == "TRUE";
        bool any_unsupported = false;
        for (std::size_t n = 0; n < stmt.when_clauses.size(); ++n) {
            const std::string origin = "EVALUATE@" + line_text(stmt) + "/WHEN#" + std::to_string(n + 1);
            const auto& clause = stmt.when_clauses[n];
            auto arm = clause ? selector(clause->selectors, subject_text, true_form, scope(origin, branch.unsupported))
                              : selector(nullptr, subject_text, true_form, scope(origin, branch.unsupported));
            if (!arm) {
                any_unsupported = true;
                continue;
            }
            branch.set_arm("WHEN_" + std::to_string(n + 1), std::move(*arm));
        }
        if (stmt.default_when) {
            if (any_unsupported) branch.unsupported.push_back("WHEN OTHER: not modeled because a prior WHEN arm was itself unsupported");
            branch.set_arm("WHEN_OTHER", {});
        }
        finish(std::move(branch));
    }

    // One WHEN clause's conjuncts, or nullopt with a reason. Literal and Range values lose one
    // pair of quotes, as relation texts do; a figurative literal becomes a figurative test.
    std::optional<std::vector<FieldConstraint>> selector(const SelectorList& selectors, const std::string* subject,
                                                         bool true_form, const dc::Scope& s) const {
        auto fail = [&](const std::string& message) -> std::optional<std::vector<FieldConstraint>> {
            s.unsupported.push_back(s.origin + ": " + message);
            return std::nullopt;
        };
        if (!selectors || selectors->empty()) return fail("WHEN clause has no selectors");
        const Json& first = selectors->front();
        if (!first.is_object()) return fail("malformed selector");
        const std::string type = first.contains("type") && first["type"].is_string() ? first["type"].get<std::string>() : "";
        if (type == "Any") return std::vector<FieldConstraint>{};
        if (true_form) {
            std::optional<FieldConstraint> c;
            if (type == "Literal") {
                c = dc::condition_name_value(json_text(first, "value"), false, s);
            } else if (type == "Condition" && !first.contains("operator")) {
                c = dc::parse_relational_text(json_text(first, "text"), s);
            } else {
                return fail("EVALUATE TRUE selector type " + type_text(first) + " not supported in v1");
            }
            if (!c) return std::nullopt;
            return std::vector<FieldConstraint>{std::move(*c)};
        }
        if (type == "Condition") return fail("compound WHEN condition text not structurally parseable in v1");
        if (!subject) return fail("EVALUATE subject is a computed expression, not a bare field reference");
        auto resolved = index.resolve(support::strip_view(*subject));
        if (!resolved) return fail("unresolvable EVALUATE subject: " + *subject);
        if (!dc::is_boundary_fed(*resolved, fed)) return fail("field not boundary-fed: " + resolved->spec.qualified_name);
        auto field = std::make_shared<const generators::data::ResolvedField>(std::move(*resolved));
        auto eq = [&](const std::string& value) {
            if (auto name = dc::figurative_name(value)) return FieldConstraint{field, "figurative", {*name}, s.origin};
            return FieldConstraint{field, "eq", {dc::strip_quotes(value)}, s.origin};
        };
        if (type == "Literal") return std::vector<FieldConstraint>{eq(json_text(first, "value"))};
        if (type == "Range") {
            return std::vector<FieldConstraint>{
                FieldConstraint{field, "ge", {dc::strip_quotes(json_text(first, "start"))}, s.origin},
                FieldConstraint{field, "le", {dc::strip_quotes(json_text(first, "end"))}, s.origin}};
        }
        return fail("unrecognized selector type: " + type_text(first));
    }

    void extract_search(const SearchStatement& stmt, const std::string& paragraph) const {
        BranchConstraints branch = start(stmt, paragraph);
        for (std::size_t n = 0; n < stmt.when_clauses.size(); ++n) {
            const std::string origin = "SEARCH@" + line_text(stmt) + "/WHEN#" + std::to_string(n + 1);
            if (auto c = dc::parse_relational_text(stmt.when_clauses[n].condition, scope(origin, branch.unsupported))) {
                branch.set_arm("WHEN_" + std::to_string(n + 1), {std::move(*c)});
            }
        }
        if (const NodeList* at_end = stmt.at_end_clause(); at_end && !at_end->empty()) branch.set_arm("AT_END", {});
        finish(std::move(branch));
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
                                         "pattern; not modeled as a sequence constraint in v1");
            return;
        }
        for (auto& reason : local) {
            if (reason.find("field not boundary-fed") == std::string::npos && reason.find("unresolvable operand") == std::string::npos) {
                report.unsupported.push_back(std::move(reason));
            }
        }
    }

    void visit(const CobolStatement& stmt, const std::string& paragraph) const {
        if (const auto* branch = models::node_cast<IfStatement>(&stmt)) {
            if (branch->condition) extract_if(*branch, paragraph);
        } else if (const auto* evaluate = models::node_cast<EvaluateStatement>(&stmt)) {
            extract_evaluate(*evaluate, paragraph);
        } else if (const auto* search = models::node_cast<SearchStatement>(&stmt)) {
            extract_search(*search, paragraph);
        } else if (const auto* perform = models::node_cast<PerformStatement>(&stmt)) {
            if (perform->perform_type == "UNTIL" && perform->until_condition) extract_perform_until(*perform);
        }
    }

    // Pre-order over a paragraph's statements and everything nested in them.
    void walk(const models::CobolParagraph& paragraph) const {
        std::vector<std::pair<const NodeList*, std::size_t>> stack{{&paragraph.statements, 0}};
        while (!stack.empty()) {
            auto& [list, next] = stack.back();
            if (next >= list->size()) {
                stack.pop_back();
                continue;
            }
            const models::NodePtr node = (*list)[next++];
            const auto* stmt = models::node_cast<CobolStatement>(node.get());
            if (!stmt) continue;
            visit(*stmt, paragraph.paragraph_name);
            auto lists = nested_lists(*stmt);
            for (auto it = lists.rbegin(); it != lists.rend(); ++it) stack.emplace_back(*it, 0);
        }
    }
};

}  // namespace

ConstraintReport ConstraintExtractor::extract(const models::CobolProgram& ast, StoragemapIndex& index,
                                              const BoundaryReport& boundary_report) const {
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
