#pragma once
// Loops of the procedure-level control-flow graph: `detect_cycles` finds one loop per edge
// that closes back onto the current depth-first search path (roots in procedure order, a
// loop over a node set already reported dropped), and `classify_cycles` labels each loop by
// the edge kinds that close every hop. Only edges of INTERNAL_EDGE_TYPES take part.
//
// The search keeps its own frame stack, so paths as long as the paragraph count never
// deepen the call stack; it runs in time linear in nodes plus edges plus the cycles found.

#include <string>
#include <vector>

#include "ferrowick/analysis/routegraph/edges.h"
#include "ferrowick/analysis/routegraph/models.h"
#include "ferrowick/support/jsonfwd.h"

namespace ferrowick::analysis::routegraph {

using Cycle = std::vector<std::string>;

// The loops, each a new list of node names in path order: from the node the closing edge
// re-enters to the node it leaves. Only the keys of `nodes` are read; a name of
// `ordered_procedures` that is not one of them is skipped.
std::vector<Cycle> detect_cycles(const FlowNodeMap& nodes, const std::vector<FlowEdge>& edges,
                                 const std::vector<std::string>& ordered_procedures);

// One map per cycle, in order: {"nodes", "kind" ("PERFORM_RECURSION", "GOTO_LOOP",
// "FALL_THROUGH" or "MIXED"), "length", "self_recursive", "edge_types" (the sorted values of
// the internal kinds found on its hops)}.
std::vector<Json> classify_cycles(const std::vector<Cycle>& cycles, const std::vector<FlowEdge>& edges);

namespace detail {

// True when every hop set shares a kind with `category` (also for no hops).
bool _cycle_closes(const std::vector<EdgeTypeSet>& pair_sets, EdgeTypeSet category);

}  // namespace detail

}  // namespace ferrowick::analysis::routegraph
