#pragma once
// The control-flow report of one program: a node per paragraph and section (upper-cased
// names, procedure order) with the main line, the statements before the first procedure, as
// the entry node "(main)"; the PERFORM, GO TO, ALTER, SORT / MERGE procedure, CALL and
// fall-through edges between them, the IF and EVALUATE branch nodes with their arms, the
// procedures no run reaches and the classified loops. The flowcharts, the unreachable-code
// and loop hazard analyses and the scenario planner all read it.
//
// A paragraph is known by its section and name: a name written in a section means that
// section's paragraph first. Declarative sections are handlers: entered when their USE
// condition arises, never by falling into or out of them. A procedure reached only by PERFORM
// returns at its end, so only a procedure that control can enter in sequence falls through.
//
//     RoutegraphReport report = RoutegraphAnalyzer().analyze(program);
//
// The analyzer only reads the model: the dynamic CALL targets it shows are those that an
// earlier tracker run left in `possible_values`. Walks keep their own stacks.

#include "ferrowick/analysis/routegraph/cycles.h"
#include "ferrowick/analysis/routegraph/edges.h"
#include "ferrowick/analysis/routegraph/guardphrase.h"
#include "ferrowick/analysis/routegraph/models.h"
#include "ferrowick/analysis/routegraph/verbphrase.h"
#include "ferrowick/models/program.h"

namespace ferrowick::analysis::routegraph {

class RoutegraphAnalyzer {
public:
    RoutegraphAnalyzer() = default;

    // A new report.
    RoutegraphReport analyze(const models::CobolProgram& program) const;
    // The part of a new report that the scenario planner reads: the branch nodes and the
    // procedures no run reaches (and the calls and missing procedures met on the way); the
    // nodes and edges walked for them are dropped and no loops are searched.
    RoutegraphReport branches(const models::CobolProgram& program) const;
};

}  // namespace ferrowick::analysis::routegraph

namespace ferrowick::analysis {
using routegraph::RoutegraphAnalyzer;
using routegraph::RoutegraphReport;
}  // namespace ferrowick::analysis
