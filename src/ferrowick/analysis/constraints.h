#pragma once
// Branch constraints of the test-data chain: for each IF, EVALUATE and SEARCH that tests a
// boundary-fed field, what each arm requires of that field, and the PERFORM UNTIL loops that
// end on an end-of-file flag set by a READ.
//
//     auto report = ConstraintExtractor().extract(program, index, boundaries);
//     for (const auto& branch : report.branches) for (const auto& [arm, conjuncts] : branch.arms) ...
//
// Only conditions on fields that an input boundary feeds become constraints; every shape that
// cannot be modelled is one reason text in an `unsupported` list (origin, ": ", message).
// Nothing is raised for program text. A condition with more than 256 conjunct variants is not
// decomposed. Constraint records share the resolved fields and boundary references they name.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ferrowick/support/json.h"

namespace ferrowick::models {
class CobolProgram;
}
namespace ferrowick::generators::data {
struct ResolvedField;
class StoragemapIndex;
}  // namespace ferrowick::generators::data

namespace ferrowick::analysis {

struct BoundaryRef;
struct BoundaryReport;

// One conjunct: the field must satisfy `op` against `values`. `op` is one of "eq", "ne",
// "lt", "le", "gt", "ge", "in_set", "not_in_set", "class_numeric", "class_alphabetic",
// "figurative"; `negated` inverts only the class and figurative tests. With `other` set the
// relation is against that field's value (no `values`); `status_of` names the touchpoint
// whose status the field holds (its FILE STATUS, SQLCODE or RESP), so the value is that
// touchpoint's result (its slice from `status_at` for a member of a status group).
struct FieldConstraint {
    std::shared_ptr<const generators::data::ResolvedField> field;
    std::string op;
    std::vector<std::string> values;
    std::string origin;
    bool negated = false;
    std::shared_ptr<const generators::data::ResolvedField> other;
    std::shared_ptr<const BoundaryRef> status_of;
    // For a lone member of a status group: where its bytes start in that status.
    std::optional<std::int64_t> status_at;

    // Equal when every member is equal, the field compared by value.
    bool operator==(const FieldConstraint& other) const;
    // "field" (the qualified name), "op", "values", "origin", "negated", then "other" (a
    // qualified name) and "status_of" ("CATEGORY:KEY") when set.
    Json to_dict() const;
    // The text of `to_dict()` written where `json` stands, without building it.
    void write_json(support::JsonTextWriter& json) const;
};

struct FieldConstraintHash {
    std::size_t operator()(const FieldConstraint& c) const noexcept;
};

// The end-of-file loop idiom: the READ boundary's record count decides the loop.
struct SequenceConstraint {
    std::shared_ptr<const BoundaryRef> boundary;
    std::optional<std::int64_t> length;
    std::string origin;

    // "boundary" ({"category", "key"}), "length" (null when absent), "origin".
    Json to_dict() const;
    void write_json(support::JsonTextWriter& json) const;
};

// Every arm's constraints for one decision point. `arms` keeps registration order; each entry
// is one independently satisfiable conjunction.
struct BranchConstraints {
    std::string branch_id;
    std::optional<std::string> parent_proc;
    std::optional<std::int64_t> line;
    std::optional<std::int64_t> column;
    // The line where the decision's text stands, as labels show it ("52", "CUSTPROC.cpy:2");
    // `line` is the line of the parsed text, which a copybook moves. Empty without a location.
    std::string line_label;
    std::vector<std::pair<std::string, std::vector<FieldConstraint>>> arms;
    std::vector<std::string> unsupported;

    // The arm's conjuncts, or nullptr.
    const std::vector<FieldConstraint>* arm(std::string_view id) const;
    // Replaces an arm of that id in place, or appends it.
    void set_arm(std::string id, std::vector<FieldConstraint> conjuncts);
    Json to_dict() const;
};

// An arm on a touchpoint's status that ends the run (STOP RUN, GOBACK, an abend, ...): when
// the touchpoint's status meets `conjuncts`, only the touchpoints in `reached` ("CATEGORY:KEY",
// those run on the way to the decision from the program's entry) are called.
struct RunEnd {
    std::shared_ptr<const BoundaryRef> boundary;
    std::vector<FieldConstraint> conjuncts;
    std::vector<std::string> reached;
};

struct ConstraintReport {
    std::vector<BranchConstraints> branches;
    std::vector<SequenceConstraint> sequence_constraints;
    std::vector<std::string> unsupported;
    std::vector<RunEnd> run_ends;

    Json to_dict() const;
};

class ConstraintExtractor {
public:
    // Walks every statement of the PROCEDURE DIVISION once; reads the program, the index
    // (whose `ambiguities` a lookup may extend) and the inventory, and keeps nothing.
    ConstraintReport extract(const models::CobolProgram& ast, generators::data::StoragemapIndex& index,
                             const BoundaryReport& boundary_report) const;
};

}  // namespace ferrowick::analysis
