/*
 * Turns an edge kind's text back into its member by comparing it, case included, with each listed
 * kind.
 */
#include "ferrowick/analysis/routegraph/edges.h"

namespace ferrowick::analysis::routegraph {

std::optional<FlowEdgeType> FlowEdgeType::from_value(std::string_view value) noexcept {
#define FERROWICK_X(member, text) \
    if (value == text) return FlowEdgeType::member;
    FERROWICK_FLOW_EDGE_TYPES(FERROWICK_X)
#undef FERROWICK_X
    return std::nullopt;
}

}  // namespace ferrowick::analysis::routegraph
