/*
 * Turns the cycle entries of a control-flow report and the CALL statements of a program into one
 * list of hazards, each with a severity and a finished sentence. `loop_of` checks and copies a
 * cycle entry; a PERFORM recursion is then reported at once, while the other kinds go to an
 * `EscapeIndex`, which decides between MEDIUM and HIGH. One index serves the loops of a whole run
 * and holds views of the report's names, so the report must outlive it. The CALL hazards use no
 * flow report, but read candidate values that the dynamic CALL tracker must have left in the
 * model.
 */
#include "ferrowick/analysis/reentryhazard.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_map>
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

// The loop sentences start with a space because they are appended straight after the path text or
// the words "GO TO" and "PERFORM/GO TO".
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
// Starts with the quote that closes the one opened before the program name, so the two pieces must
// be changed together.
constexpr std::string_view SELF_CALL_SENTENCE =
    "', the program's own PROGRAM-ID. COBOL programs are non-reentrant by default -- calling yourself, directly "
    "or via a dynamic value that can resolve to your own name, either abends on re-entry or recurses without a "
    "runtime-enforced bound.";

// An abend counts as a way out of the loop just as an orderly end of the program does.
bool terminates_program(const FlowNode& node) {
    return node.has_stop_run || node.has_goback || node.has_exit_program || node.has_return || node.has_abend;
}

// What the escape test reads of one report, indexed once: a number for every name that a node
// or an internal edge carries, whether the node of a name (the later of two nodes of one
// name) holds a terminating statement, and the distinct targets of each name's internal
// edges. A loop marks its names with a stamp of its own instead of building a set. Scanning
// one procedure's distinct targets stops within one step past the loop's length, so a hub
// with thousands of exits costs a loop of two names three steps, not a scan of every edge.
class EscapeIndex {
public:
    explicit EscapeIndex(const RoutegraphReport& report) {
        // `id` grows `terminates_` for a new name before the element is indexed, so the slot
        // exists by the time it is written.
        for (const FlowNode& node : report.nodes) terminates_[id(node.name)] = terminates_program(node);
        for (const FlowEdge& edge : report.edges) {
            if (!routegraph::INTERNAL_EDGE_TYPES.contains(edge.edge_type)) continue;
            // Both numbers are taken before `exits_` is indexed: `id` may append to `exits_`,
            // which would invalidate a reference to one of its elements.
            const std::uint32_t source = id(edge.source);
            const std::uint32_t target = id(edge.target);
            exits_[source].push_back(target);
        }
        for (std::vector<std::uint32_t>& targets : exits_) {
            std::sort(targets.begin(), targets.end());
            // `unique` drops only neighbouring repeats, hence the sort: targets 3, 1, 3 become 1,
            // 3.
            targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
        }
        // Sized once every name has its number. `has_escape` only looks names up and adds none, so
        // the stamps never need to grow.
        stamps_.assign(ids_.size(), 0);
    }

    bool has_escape(const std::vector<std::string>& cycle) {
        // Raised before use, so the first loop gets 1 and the initial stamp 0 means "in no loop
        // yet". Marks of earlier loops, also of one that returned early, go stale without being
        // cleared.
        ++epoch_;
        members_.clear();
        for (const std::string& name : cycle) {
            auto it = ids_.find(name);
            if (it == ids_.end()) continue;  // no node and no edge: nothing to find
            if (terminates_[it->second]) return true;
            stamps_[it->second] = epoch_;
            members_.push_back(it->second);
        }
        // Runs only after the whole loop is stamped; otherwise an edge to a later member would
        // look like an exit. With A, B and C numbered 0, 1, 2 and the loop A, B in epoch 1, the
        // edges A to B and B to A meet stamp 1, while an edge B to C meets 0 and is an escape.
        for (std::uint32_t member : members_) {
            for (std::uint32_t target : exits_[member]) {
                if (stamps_[target] != epoch_) return true;
            }
        }
        return false;
    }

private:
    std::uint32_t id(std::string_view name) {
        // The size is read before the insertion, so numbers run 0, 1, 2 and match the positions
        // appended below to `terminates_` and `exits_`. A known name keeps its number, and a name
        // seen only on edges stays non-terminating.
        auto [it, added] = ids_.emplace(name, static_cast<std::uint32_t>(ids_.size()));
        if (added) {
            terminates_.push_back(false);
            exits_.emplace_back();
        }
        return it->second;
    }

    // The keys do not own their text; they point into the report given to the constructor.
    std::unordered_map<std::string_view, std::uint32_t> ids_;
    std::vector<bool> terminates_;
    std::vector<std::vector<std::uint32_t>> exits_;
    std::vector<std::uint32_t> stamps_;
    std::vector<std::uint32_t> members_;
    std::uint32_t epoch_ = 0;
};

// Owns copies of the names, so they can be moved into a hazard while the report stays unchanged.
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
    // Refusing an empty list here is what lets `path_text` take the first name without a check.
    if (nodes == entry.end() || !nodes->is_array() || nodes->empty()) return std::nullopt;
    Loop loop{kind->get<std::string>(), {}};
    loop.nodes.reserve(nodes->size());
    for (const Json& name : *nodes) {
        // One bad name rejects the whole entry. Merely skipping it would shorten the loop, and
        // edges to the skipped procedure could then count as exits.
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
    // A PERFORM hazard also gets this key, with the default false, since no escape test is made
    // for it.
    if (mechanism != "CALL") out["has_escape"] = has_escape;
    return out;
}

Json ReentryhazardReport::to_dict() const {
    Json items = Json::array();
    std::int64_t high = 0;
    for (const Reentryhazard& risk : risks) {
        items.push_back(risk.to_dict());
        // Two HIGH risks and one MEDIUM give a `risk_count` of 3 and a high count of 2.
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

ReentryhazardReport ReentryhazardAnalyzer::analyze(models::CobolProgram& ast, const RoutegraphReport* flow_report,
                                                   bool calls_tracked) const {
    FERROWICK_PROFILE_FUNCTION();
    // Declared outside the `if` so that a report built here lives as long as `flow_report` points
    // to it.
    std::optional<RoutegraphReport> built;
    if (flow_report == nullptr) flow_report = &built.emplace(routegraph::RoutegraphAnalyzer().analyze(ast));
    ReentryhazardReport report;
    report.risks = _perform_goto_risks(*flow_report);
    for (Reentryhazard& risk : _call_reentryhazards(ast, calls_tracked)) report.risks.push_back(std::move(risk));
    return report;
}

std::vector<Reentryhazard> ReentryhazardAnalyzer::_perform_goto_risks(const RoutegraphReport& flow_report) {
    std::vector<Reentryhazard> risks;
    std::optional<EscapeIndex> escapes;  // built at the first loop that needs it
    for (const Json& entry : flow_report.cycle_details) {
        std::optional<Loop> loop = loop_of(entry);
        if (!loop) continue;
        // The names are read here and by the escape test before they are moved into the hazard;
        // keep that order.
        std::string explanation = path_text(loop->nodes);
        if (loop->kind == "PERFORM_RECURSION") {
            explanation += PERFORM_CYCLE_SENTENCE;
            risks.push_back({.mechanism = "PERFORM", .severity = "HIGH", .explanation = std::move(explanation),
                             .procedures = std::move(loop->nodes)});
            continue;
        }
        // `loop_of` lets three kinds through and PERFORM_RECURSION is handled above, so anything
        // else here is MIXED.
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
    // Indexes the entire report for a single question; for several loops of one report, keep one
    // `EscapeIndex` instead.
    return EscapeIndex(flow_report).has_escape(cycle);
}

std::vector<Reentryhazard> ReentryhazardAnalyzer::_call_reentryhazards(models::CobolProgram& ast, bool calls_tracked) {
    const std::string program_name = support::upper(support::strip_view(ast.program_name));
    // Returns before the tracker runs, so the model of an unnamed program is not touched here.
    if (program_name.empty()) return {};
    // Has to come before the loop, which reads the `possible_values` of dynamic CALLs.
    if (!calls_tracked) DynamicCallAnalyzer().analyze(ast);
    std::vector<Reentryhazard> risks;
    // CALL nodes are found by their class name, contained programs' CALLs included.
    for (const models::NodePtr& node : ast.find_all_by_type("CallStatement")) {
        const auto* call = models::node_cast<models::statements::CallStatement>(node.get());
        if (call == nullptr) continue;
        bool targets_self = false;
        if (call->is_dynamic) {
            // One matching candidate is enough, and several still give one hazard for the CALL.
            // With no candidates `any_of` is false, so an unresolved dynamic CALL is not reported.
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
