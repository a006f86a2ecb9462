#pragma once
// The control-flow report of one program: a node per paragraph and section (upper-cased
// names, procedure order), the PERFORM, GO TO, ALTER, SORT / MERGE procedure, CALL and
// fall-through edges between them, the IF and EVALUATE branch nodes with their arms and the
// classified loops. The flowcharts, the loop hazard analysis and the scenario planner read it.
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

    // A new report. Statements outside any named procedure (those before the first paragraph
    // of a division without sections) belong to no node and give no edges or branches.
    RoutegraphReport analyze(const models::CobolProgram& program) const;
};

}  // namespace ferrowick::analysis::routegraph

namespace ferrowick::analysis {
using routegraph::RoutegraphAnalyzer;
using routegraph::RoutegraphReport;
}  // namespace ferrowick::analysis
