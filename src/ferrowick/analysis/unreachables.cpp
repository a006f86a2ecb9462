/*
 * Turns a control-flow report into a list of procedures that no run reaches, with totals, and
 * renders the result as JSON. The analyzer does no graph walk of its own: it takes the report's
 * nodes and its unreachable names and sorts one against the other. The entry point on the program
 * model runs the same analysis without a ready report, so the flow report is built during that
 * call.
 */
#include "ferrowick/analysis/unreachables.h"

#include <optional>
#include <string>
#include <unordered_set>

#include "ferrowick/analysis/routegraph.h"
#include "ferrowick/support/json.h"
#include "ferrowick/support/profiler.h"

namespace ferrowick::analysis {

Json UnreachablesItem::to_dict() const {
    Json out = Json::object();
    out["name"] = name;
    out["type"] = procedure_type;
    out["location"] = location.to_dict();
    return out;
}

Json UnreachablesReport::to_dict() const {
    Json items = Json::array();
    for (const UnreachablesItem& item : dead_items) items.push_back(item.to_dict());
    Json summary = Json::object();
    summary["total_procedures"] = total_procedures;
    summary["referenced_procedures"] = referenced_procedures;
    // Taken from the list itself, so this figure always equals the length of "unreachables".
    summary["dead_procedures"] = dead_count();
    Json out = Json::object();
    out["unreachables"] = std::move(items);
    out["summary"] = std::move(summary);
    return out;
}

UnreachablesReport UnreachablesAnalyzer::analyze(const models::CobolProgram& ast,
                                                 const RoutegraphReport* flow_report) const {
    FERROWICK_PROFILE_FUNCTION();
    std::optional<RoutegraphReport> built;
    // `built` owns the report made here and must outlive `flow`, which only refers to it.
    if (flow_report == nullptr) flow_report = &built.emplace(RoutegraphAnalyzer().analyze(ast));
    const RoutegraphReport& flow = *flow_report;
    const std::unordered_set<std::string> dead(flow.unreachable_nodes.begin(), flow.unreachable_nodes.end());
    UnreachablesReport report;
    for (const routegraph::FlowNode& node : flow.nodes) {
        // Skipped before counting, so the total stays the sum of both groups: four procedures with
        // one dead give total 4, referenced 3.
        if (node.name == routegraph::MAIN_LINE_NAME) continue;
        ++report.total_procedures;
        if (!dead.contains(node.name)) {
            ++report.referenced_procedures;
        } else {
            report.dead_items.push_back({node.name, node.procedure_type, models::SourceLocation(node.line, node.column)});
        }
    }
    return report;
}

}  // namespace ferrowick::analysis

namespace ferrowick::models {

analysis::UnreachablesReport CobolProgram::find_unreachables() const {
    return analysis::UnreachablesAnalyzer().analyze(*this);
}

}  // namespace ferrowick::models
