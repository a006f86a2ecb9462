#pragma once
// Recursion hazards: the ways a program can loop forever through re-entry instead of ending.
// Three mechanisms are reported: an out-of-line PERFORM cycle (always "HIGH": a paragraph is
// re-entered while an earlier PERFORM of it is still active), a loop closed by GO TO or by a
// mix of PERFORM, GO TO and fall-through transfers ("MEDIUM" when some procedure of the loop
// has another way out, else "HIGH"), and a CALL of the program's own PROGRAM-ID, as a literal
// or as one of a dynamic CALL's candidate values ("HIGH"). The loops are the classified
// cycles of the control-flow report.
//
//     ReentryhazardReport report = ReentryhazardAnalyzer().analyze(program);
//
// Not a read-only analysis: for a named program it runs the dynamic CALL tracker, whose
// `possible_values` stay in the model afterwards.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ferrowick/analysis/routegraph/models.h"
#include "ferrowick/models/nodeframe.h"
#include "ferrowick/models/program.h"
#include "ferrowick/support/jsonfwd.h"

namespace ferrowick::analysis {

// One hazard.
struct Reentryhazard {
    std::string mechanism;    // "PERFORM", "GOTO", "MIXED" or "CALL"
    std::string severity;     // "HIGH" or "MEDIUM"
    std::string explanation;  // the sentence shown to the user
    std::vector<std::string> procedures = {};  // the loop's procedures in cycle order
    std::optional<std::string> program = std::nullopt;  // the program a CALL targets
    bool is_dynamic = false;  // CALL hazards: whether the CALL is dynamic
    bool has_escape = false;  // loop hazards: whether the loop has a way out
    // CALL hazards: where the CALL stands (a terminal report names the line); not in the map.
    std::optional<models::SourceLocation> location = std::nullopt;

    bool operator==(const Reentryhazard&) const = default;
    // {"mechanism", "severity", "explanation", then "procedures" when not empty, "program" and
    // "is_dynamic" when `program` is present, "has_escape" unless the mechanism is "CALL"}
    Json to_dict() const;
};

struct ReentryhazardReport {
    std::vector<Reentryhazard> risks;  // loop hazards in cycle order, then CALL hazards

    std::size_t risk_count() const noexcept { return risks.size(); }

    bool operator==(const ReentryhazardReport&) const = default;
    // {"risks": [...], "summary": {"risk_count", "high_severity_count"}}
    Json to_dict() const;
};

namespace detail {

// The cycle kinds that can give a hazard; "FALL_THROUGH" cannot.
inline constexpr std::string_view LOOP_CYCLE_KINDS[] = {"PERFORM_RECURSION", "GOTO_LOOP", "MIXED"};

}  // namespace detail

class ReentryhazardAnalyzer {
public:
    ReentryhazardAnalyzer() = default;

    // A new report: the loop hazards of `flow_report` (built from `ast` when null; a given
    // report is used as it is, whichever program it belongs to), then the self-CALL hazards
    // of `ast`. Runs the dynamic CALL tracker on `ast` when the program has a name, unless
    // `calls_tracked` says a caller has run it on the program as it stands.
    ReentryhazardReport analyze(models::CobolProgram& ast, const routegraph::RoutegraphReport* flow_report = nullptr,
                                bool calls_tracked = false) const;

    // The loop hazards of the report's `cycle_details`, in order. Entries without a loop kind,
    // without nodes, or not shaped as the cycle maps are (a "kind" text, a "nodes" list of
    // texts), are passed over.
    static std::vector<Reentryhazard> _perform_goto_risks(const routegraph::RoutegraphReport& flow_report);
    // Whether a procedure of the loop holds STOP RUN, GOBACK, EXIT PROGRAM or a CICS RETURN,
    // or has an internal edge of any kind to a procedure outside the loop.
    static bool _has_escape(const std::vector<std::string>& cycle, const routegraph::RoutegraphReport& flow_report);
    // The CALLs whose target (a literal, or a dynamic CALL's candidate values after a fresh
    // tracker run, or the last one when `calls_tracked`) is the program's own trimmed,
    // upper-cased name; none for an unnamed program.
    static std::vector<Reentryhazard> _call_reentryhazards(models::CobolProgram& ast, bool calls_tracked = false);
};

}  // namespace ferrowick::analysis
