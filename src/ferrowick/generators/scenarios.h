#pragma once
// Scenario planning: one named scenario per reachable, satisfiable branch arm, scenarios on
// disjoint fields merged greedily, and in mode "all" the fixed families (empty input, declared
// error statuses, numeric boundary values). Every arm ends with one outcome ("targeted",
// "merged" or "missed" with a reason). No randomness: every order is fixed.
//
//     auto plan = ScenarioPlanner().plan(constraints, flow, boundaries, "all");
//
// An arm key is the branch id, "/" and the arm id (THEN, ELSE, WHEN_n, WHEN_OTHER, AT_END,
// optionally "#" and the alternative's number). A status key is a boundary's category, ":"
// and its key.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ferrowick/analysis/constraints.h"
#include "ferrowick/analysis/edgeledger.h"
#include "ferrowick/analysis/routegraph/models.h"
#include "ferrowick/support/jsonfwd.h"
#include "ferrowick/support/orderedmap.h"

namespace ferrowick::generators::scenarios {

using analysis::BoundaryReport;
using analysis::ConstraintReport;
using analysis::FieldConstraint;
using analysis::SequenceConstraint;
using analysis::routegraph::BranchArm;
using analysis::routegraph::BranchNode;
using analysis::routegraph::RoutegraphReport;

struct ArmOutcome {
    std::string arm_key;
    std::optional<std::string> parent_proc;
    std::string status;
    std::optional<std::string> merged_into;
    std::optional<std::string> reason;

    bool operator==(const ArmOutcome&) const = default;
    // {"arm_key", "parent_proc", "status", "merged_into", "reason"}, absent values as null.
    Json to_dict() const;
};

struct ScenarioCoverage {
    std::int64_t total_arms = 0;
    std::int64_t targeted = 0;
    std::int64_t merged = 0;
    std::int64_t missed = 0;
    std::vector<ArmOutcome> details;

    // {"total_arms", "targeted", "merged", "missed", "details"}
    Json to_dict() const;
};

struct PlannedScenario {
    std::string name;
    std::string intent;
    support::OrderedMap<std::vector<FieldConstraint>> field_constraints;
    support::OrderedMap<std::string> witnesses;
    std::vector<SequenceConstraint> sequence_constraints;
    support::OrderedMap<std::string> status_overrides;
    std::vector<std::string> arm_keys;
    // Status keys of the touchpoints the program never calls in this scenario: a status it
    // overrides takes an arm that ends the run before them.
    std::vector<std::string> unreached;

    // {"name", "intent", "field_constraints", "witnesses", "sequence_constraints",
    //  "status_overrides", "arm_keys"}, then "unreached" when not empty
    Json to_dict() const;
    // The text of `to_dict()` written where `json` stands, without building it.
    void write_json(support::JsonTextWriter& json) const;
};

struct ScenarioPlan {
    std::vector<PlannedScenario> scenarios;
    ScenarioCoverage coverage;

    // {"scenarios", "coverage"}
    Json to_dict() const;
};

class ScenarioPlanner {
public:
    // The threads that solve the branches' arms, at most four and each with a run of 64
    // branches or more: 0 lets the planner choose, 1 keeps every solve on the calling thread.
    // The plan is the same whatever the number.
    std::size_t threads = 0;

    // Any mode but "all" plans branch arms only; the mode is not validated here.
    ScenarioPlan plan(const ConstraintReport& constraint_report, const RoutegraphReport& flow_report,
                      const BoundaryReport& boundary_report, std::string_view mode = "branches") const;
};

namespace detail::scenarios {

// The arm id before its first "#".
std::string _base_arm_id(std::string_view arm_id);
// The node's arms by base arm id: THEN, ELSE, WHEN_n (n-th WHEN arm), WHEN_OTHER; they point
// into the node.
support::OrderedMap<const BranchArm*> _arm_type_map(const BranchNode& branch_node);
// "<line:10>:<column:10>:<arm id>", absent or zero parts as 0.
std::string _sort_key(const analysis::BranchConstraints& branch, std::string_view arm_id);
// Largest value of the field's PICTURE as exact decimal text; a COMP-1 or COMP-2 field's
// largest value to the digits it keeps, with an exponent.
std::string _picture_ceiling(const data::FieldSpec& spec);
bool _compatible(const PlannedScenario& existing, const PlannedScenario& candidate);
struct MergeResult {
    std::vector<PlannedScenario> scenarios;
    std::vector<ArmOutcome> outcomes;
};
// The open scenarios in opening order and one outcome per candidate, in candidate order.
MergeResult _merge_candidates(std::vector<std::pair<std::string, PlannedScenario>>&& candidates);
std::vector<PlannedScenario> _fixed_families(const ConstraintReport& constraint_report,
                                             const BoundaryReport& boundary_report);

}  // namespace detail::scenarios

}  // namespace ferrowick::generators::scenarios
