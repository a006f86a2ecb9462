#pragma once
// Loops of the procedure-level control-flow graph: `detect_cycles` finds one loop per edge
// that closes back onto the current depth-first search path (roots in procedure order, a
// loop over a node set already reported dropped), and `classify_cycles` labels each loop by
// the edge kinds that close every hop. Only edges of INTERNAL_EDGE_TYPES take part.
//
// The search keeps its own frame stack, so paths as long as the paragraph count never
// deepen the call stack; it runs in time linear in nodes plus edges plus the cycles found.

#include <cstddef>
#include <string>
#include <vector>

#include "ferrowick/analysis/routegraph/edges.h"
#include "ferrowick/analysis/routegraph/models.h"
#include "ferrowick/support/jsonfwd.h"

namespace ferrowick::analysis::routegraph {

using Cycle = std::vector<std::string>;

// At most this many loops are written out for one strongly connected component: a web of GO
// TOs closes a loop on almost every transfer, and writing each out grows with the square of
// the procedures.
inline constexpr std::size_t MAX_CYCLES_PER_COMPONENT = 5;

// One strongly connected component of the searched graph that holds a loop: its names in
// procedure order, the loops written out for it (at most MAX_CYCLES_PER_COMPONENT) and the
// number of transfers that close a loop in it.
struct CycleComponent {
    std::vector<std::string> nodes;
    std::vector<Cycle> cycles;
    std::size_t closing_edges = 0;

    // {"nodes", "size", "cycles_shown", "closing_edges"}
    Json to_dict() const;
};

// What one search finds: the components with a loop, in the order their first closing
// transfer is met, and the loops written out, in the order of `detect_cycles`.
struct CycleSearch {
    std::vector<CycleComponent> components;
    std::vector<Cycle> cycles;
};
CycleSearch search_cycles(const FlowNodeMap& nodes, const std::vector<FlowEdge>& edges,
                          const std::vector<std::string>& ordered_procedures);

// The loops, each a new list of node names in path order: from the node the closing edge
// re-enters to the node it leaves; of each component only its sample. Only the keys of `nodes` are read; a name of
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
