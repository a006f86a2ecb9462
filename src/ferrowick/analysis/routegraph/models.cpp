/*
 * Turns the control-flow report into JSON from the top down: the report asks its nodes, edges and
 * branches for their maps, and a branch asks its arms. Small helpers settle how absent values and
 * record lists are written, so a key stays in the map even when it has no value. The comparison of
 * THRU ranges is here too.
 */
#include "ferrowick/analysis/routegraph/models.h"

#include <algorithm>

#include "ferrowick/support/json.h"

namespace ferrowick::analysis::routegraph {

namespace {

// An absent text becomes null while an empty one stays "", so a reader of the map can tell them
// apart.
Json optional_text(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// Flow nodes and branch arms share this, so both use the same two keys; without an exit the keys
// are still written, as null.
void add_exit(Json& out, const std::optional<std::string>& kind, const std::optional<SourceLocation>& location) {
    out["exit_statement_kind"] = optional_text(kind);
    out["exit_statement_location"] = location ? location->to_dict() : Json(nullptr);
}

template <class Records>
Json dicts(const Records& records) {
    Json out = Json::array();
    for (const auto& record : records) out.push_back(record.to_dict());
    return out;
}

}  // namespace

bool ProcedureRange::operator==(const ProcedureRange& other) const {
    // Compares the names, not the positions or the shared order, so slices of two different
    // reports can be equal. A default range has no order and equals any other empty range.
    return std::equal(begin(), end(), other.begin(), other.end());
}

Json FlowNode::to_dict() const {
    Json out = Json::object();
    out["name"] = name;
    out["procedure_type"] = procedure_type;
    out["line"] = line;
    out["section"] = section;
    out["statement_count"] = statement_count;
    out["is_entry_point"] = is_entry_point;
    out["is_handler"] = is_handler;
    out["is_exit_point"] = is_exit_point;
    out["has_stop_run"] = has_stop_run;
    out["has_goback"] = has_goback;
    out["has_exit_program"] = has_exit_program;
    out["has_return"] = has_return;
    out["has_abend"] = has_abend;
    add_exit(out, exit_statement_kind, exit_statement_location);
    return out;
}

Json FlowEdge::to_dict() const {
    Json out = Json::object();
    out["source"] = source;
    out["target"] = target;
    out["edge_type"] = std::string(edge_type.value());
    out["condition"] = condition;
    out["is_loop"] = is_loop;
    out["thru_target"] = optional_text(thru_target);
    // Copies the names out of the shared order: first 2 and last 4 give three names, and an edge
    // without a range gives [].
    out["range_members"] = Json(range_members.to_vector());
    return out;
}

Json BranchArm::to_dict() const {
    Json out = Json::object();
    out["arm_id"] = arm_id;
    out["label"] = label;
    out["arm_type"] = arm_type;
    out["summary"] = optional_text(summary);
    out["statement_count"] = statement_count;
    out["nested_call_targets"] = Json(nested_call_targets);
    add_exit(out, exit_statement_kind, exit_statement_location);
    return out;
}

Json BranchNode::to_dict() const {
    Json out = Json::object();
    out["node_id"] = node_id;
    out["branch_type"] = branch_type;
    out["guardphrase"] = guardphrase;
    out["location"] = location.to_dict();
    out["procedure"] = procedure;
    out["arms"] = dicts(arms);
    return out;
}

Json RoutegraphReport::to_dict() const {
    Json out = Json::object();
    out["program_name"] = program_name;
    out["nodes"] = dicts(nodes);
    out["edges"] = dicts(edges);
    out["branch_nodes"] = dicts(branch_nodes);
    out["unreachable_nodes"] = Json(unreachable_nodes);
    out["missing_procedures"] = Json(missing_procedures);
    out["external_calls"] = Json(external_calls);
    out["cycle_details"] = Json(cycle_details);
    out["cycle_components"] = Json(cycle_components);
    return out;
}

}  // namespace ferrowick::analysis::routegraph
