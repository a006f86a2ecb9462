#include "ferrowick/analysis/reentryhazard.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "ferrowick/analysis/assignwatch.h"
#include "ferrowick/analysis/modelreads.h"
#include "ferrowick/analysis/routegraph.h"
#include "ferrowick/models/statements/call.h"
#include "ferrowick/support/json.h"
#include "ferrowick/support/profiler.h"
#include "ferrowick/support/text.h"

namespace ferrowick::analysis {

namespace {

using routegraph::FlowEdge;
using routegraph::FlowNode;
using routegraph::RoutegraphReport;

constexpr std::string_view PERFORM_CYCLE_SENTENCE =
    " forms an out-of-line PERFORM cycle -- each paragraph PERFORMs the next, back to the first. Standard COBOL "
    "does not support re-entering a paragraph while an earlier PERFORM of it is still active; this typically "
    "corrupts the return address and manifests as an infinite loop (or abend) at runtime, regardless of any "
    "UNTIL/TIMES/VARYING clause on the individual PERFORMs.";
constexpr std::string_view ESCAPING_LOOP_SENTENCE =
    " cycle, but at least one paragraph in the loop also has another way out (a branch to a paragraph outside "
    "the cycle, or a program-terminating statement) -- confirm that path is actually reachable before ruling out "
    "an infinite loop.";
constexpr std::string_view CLOSED_LOOP_SENTENCE =
    " cycle with no paragraph in the loop able to branch elsewhere or terminate the program -- this is an "
    "unconditional infinite loop.";
constexpr std::string_view SELF_CALL_SENTENCE =
    "', the program's own PROGRAM-ID. COBOL programs are non-reentrant by default -- calling yourself, directly "
    "or via a dynamic value that can resolve to your own name, either abends on re-entry or recurses without a "
    "runtime-enforced bound.";

bool terminates_program(const FlowNode& node) {
    return node.has_stop_run || node.has_goback || node.has_exit_program || node.has_return;
}

// What the escape test reads of one report, indexed once: the node of each name (the later of
// two nodes of one name) and the distinct targets of each procedure's internal edges. A loop
// holds at most as many names as it has procedures, so scanning one procedure's distinct
// targets stops within one step past that count: a hub with thousands of exits costs a loop
// of two names three look-ups, not a scan of every edge.
class EscapeIndex {
public:
    explicit EscapeIndex(const RoutegraphReport& report) {
        for (const FlowNode& node : report.nodes) nodes_[node.name] = &node;
        for (const FlowEdge& edge : report.edges) {
            if (routegraph::INTERNAL_EDGE_TYPES.contains(edge.edge_type)) exits_[edge.source].push_back(edge.target);
        }
        for (auto& [source, targets] : exits_) {
            std::sort(targets.begin(), targets.end());
            targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
        }
    }

    bool has_escape(const std::vector<std::string>& cycle) const {
        for (const std::string& name : cycle) {
            auto node = nodes_.find(name);
            if (node != nodes_.end() && terminates_program(*node->second)) return true;
        }
        const std::unordered_set<std::string_view> members(cycle.begin(), cycle.end());
        for (std::string_view name : members) {
            auto exits = exits_.find(name);
            if (exits == exits_.end()) continue;
            for (std::string_view target : exits->second) {
                if (!members.contains(target)) return true;
            }
        }
        return false;
    }

private:
    std::unordered_map<std::string_view, const FlowNode*> nodes_;
    std::unordered_map<std::string_view, std::vector<std::string_view>> exits_;
};

struct Loop {
    std::string kind;
    std::vector<std::string> nodes;
};

// The kind and names of one `cycle_details` entry, or nullopt when it gives no hazard: not a
// map, no loop kind, no names, or names that are not all texts.
std::optional<Loop> loop_of(const Json& entry) {
    if (!entry.is_object()) return std::nullopt;
    auto kind = entry.find("kind");
    if (kind == entry.end() || !kind->is_string()) return std::nullopt;
    const auto& kinds = detail::LOOP_CYCLE_KINDS;
    if (std::find(std::begin(kinds), std::end(kinds), kind->get_ref<const std::string&>()) == std::end(kinds)) {
        return std::nullopt;
    }
    auto nodes = entry.find("nodes");
    if (nodes == entry.end() || !nodes->is_array() || nodes->empty()) return std::nullopt;
    Loop loop{kind->get<std::string>(), {}};
    loop.nodes.reserve(nodes->size());
    for (const Json& name : *nodes) {
        if (!name.is_string()) return std::nullopt;
        loop.nodes.push_back(name.get<std::string>());
    }
    return loop;
}

// "A -> B -> C -> A": the loop's names and the first again.
std::string path_text(const std::vector<std::string>& names) { return support::join(names, " -> ") + " -> " + names.front(); }

}  // namespace

Json Reentryhazard::to_dict() const {
    Json out = Json::object();
    out["mechanism"] = mechanism;
    out["severity"] = severity;
    out["explanation"] = explanation;
    if (!procedures.empty()) out["procedures"] = procedures;
    if (program) {
        out["program"] = *program;
        out["is_dynamic"] = is_dynamic;
    }
    if (mechanism != "CALL") out["has_escape"] = has_escape;
    return out;
}

Json ReentryhazardReport::to_dict() const {
    Json items = Json::array();
    std::int64_t high = 0;
    for (const Reentryhazard& risk : risks) {
        items.push_back(risk.to_dict());
        high += risk.severity == "HIGH" ? 1 : 0;
    }
    Json summary = Json::object();
    summary["risk_count"] = risk_count();
    summary["high_severity_count"] = high;
    Json out = Json::object();
    out["risks"] = std::move(items);
    out["summary"] = std::move(summary);
    return out;
}

ReentryhazardReport ReentryhazardAnalyzer::analyze(models::CobolProgram& ast,
                                                   const RoutegraphReport* flow_report) const {
    FERROWICK_PROFILE_FUNCTION();
    std::optional<RoutegraphReport> built;
    if (flow_report == nullptr) flow_report = &built.emplace(routegraph::RoutegraphAnalyzer().analyze(ast));
    ReentryhazardReport report;
    report.risks = _perform_goto_risks(*flow_report);
    for (Reentryhazard& risk : _call_reentryhazards(ast)) report.risks.push_back(std::move(risk));
    return report;
}

std::vector<Reentryhazard> ReentryhazardAnalyzer::_perform_goto_risks(const RoutegraphReport& flow_report) {
    std::vector<Reentryhazard> risks;
    std::optional<EscapeIndex> escapes;  // built at the first loop that needs it
    for (const Json& entry : flow_report.cycle_details) {
        std::optional<Loop> loop = loop_of(entry);
        if (!loop) continue;
        std::string explanation = path_text(loop->nodes);
        if (loop->kind == "PERFORM_RECURSION") {
            explanation += PERFORM_CYCLE_SENTENCE;
            risks.push_back({.mechanism = "PERFORM", .severity = "HIGH", .explanation = std::move(explanation),
                             .procedures = std::move(loop->nodes)});
            continue;
        }
        const bool goto_loop = loop->kind == "GOTO_LOOP";
        if (!escapes) escapes.emplace(flow_report);
        const bool has_escape = escapes->has_escape(loop->nodes);
        explanation += " forms a ";
        explanation += goto_loop ? "GO TO" : "PERFORM/GO TO";
        explanation += has_escape ? ESCAPING_LOOP_SENTENCE : CLOSED_LOOP_SENTENCE;
        risks.push_back({.mechanism = goto_loop ? "GOTO" : "MIXED",
                         .severity = has_escape ? "MEDIUM" : "HIGH",
                         .explanation = std::move(explanation),
                         .procedures = std::move(loop->nodes),
                         .has_escape = has_escape});
    }
    return risks;
}

bool ReentryhazardAnalyzer::_has_escape(const std::vector<std::string>& cycle, const RoutegraphReport& flow_report) {
    return EscapeIndex(flow_report).has_escape(cycle);
}

std::vector<Reentryhazard> ReentryhazardAnalyzer::_call_reentryhazards(models::CobolProgram& ast) {
    const std::string program_name = support::upper(support::strip_view(ast.program_name));
    if (program_name.empty()) return {};
    DynamicCallAnalyzer().analyze(ast);
    std::vector<Reentryhazard> risks;
    // CALL nodes are found by their class name, contained programs' CALLs included.
    for (const models::NodePtr& node : ast.find_all_by_type("CallStatement")) {
        const auto* call = dynamic_cast<const models::statements::CallStatement*>(node.get());
        if (call == nullptr) continue;
        bool targets_self = false;
        if (call->is_dynamic) {
            targets_self = std::any_of(call->possible_values.begin(), call->possible_values.end(),
                                       [&](const std::string& value) { return called_name(value) == program_name; });
        } else if (is_set(call->called_program)) {
            targets_self = called_name(*call->called_program) == program_name;
        }
        if (!targets_self) continue;
        std::string explanation = "This CALL ";
        if (call->is_dynamic) explanation += "dynamically ";
        explanation += "targets '" + program_name;
        explanation += SELF_CALL_SENTENCE;
        risks.push_back({.mechanism = "CALL",
                         .severity = "HIGH",
                         .explanation = std::move(explanation),
                         .program = program_name,
                         .is_dynamic = call->is_dynamic,
                         .location = call->location});
    }
    return risks;
}

}  // namespace ferrowick::analysis
