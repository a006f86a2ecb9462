/*
 * Feeds small hand-written flow graphs to detect_cycles and classify_cycles and pins which loops
 * come out, in what order and under what kind. The first function returns each loop as a list of
 * node names. The second takes those lists together with the same edges, looks at the hops between
 * neighbours, the last node back to the first included, and gives one JSON record per loop.
 * Further tests call the classifier on lists no search produced, run a very long chain, and fix
 * the edge type sets that decide which edges may close a loop.
 */
#include "ferrowick/analysis/routegraph/cycles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ferrowick/support/json.h"

namespace ferrowick::analysis::routegraph {
namespace {

using Names = std::vector<std::string>;

// Sets the two ends and the type; the other FlowEdge fields keep their defaults, so a row's result
// rests on these three values alone.
FlowEdge edge(const std::string& source, const std::string& target, FlowEdgeType type) {
    FlowEdge out;
    out.source = source;
    out.target = target;
    out.edge_type = type;
    return out;
}

// The map key and the node's own name are the same string, which edges use to refer to a node.
FlowNodeMap node_map(const Names& names) {
    FlowNodeMap nodes;
    for (const std::string& name : names) nodes.set(name, FlowNode{.name = name});
    return nodes;
}

const FlowEdgeType P = FlowEdgeType::PERFORM;
const FlowEdgeType G = FlowEdgeType::GOTO;
const FlowEdgeType F = FlowEdgeType::FALL_THROUGH;

// The order is separate from the nodes because it gives the starting points of the search: a row
// may start from a name that is no node, such as X, or leave nodes out.
struct Case {
    const char* name;
    Names nodes;
    std::vector<FlowEdge> edges;
    Names order;
    // Each cycle as its nodes and kind, then "length", "self_recursive" and "edge_types".
    std::string expected;
};

TEST(DetectAndClassifyCycles, Cases) {
    // A kind needs a fitting edge on every hop, not on every edge. With A to B by both PERFORM and
    // GOTO and B to A by PERFORM, both hops have a PERFORM, so the kind is PERFORM_RECURSION
    // although edge_types lists GOTO too. Swap the way back for a fall-through and no single kind
    // covers both hops, which gives MIXED. The edge_types lists are in alphabetical order.
    const Case cases[] = {
        {"empty nodes", {}, {}, {"A"}, "[]"},
        {"empty order", {"A"}, {edge("A", "A", P)}, {}, "[]"},
        {"self perform", {"A"}, {edge("A", "A", P)}, {"A"},
         R"([{"nodes":["A"],"kind":"PERFORM_RECURSION","length":1,"self_recursive":true,"edge_types":["PERFORM"]}])"},
        {"self goto", {"A"}, {edge("A", "A", G)}, {"A"},
         R"([{"nodes":["A"],"kind":"GOTO_LOOP","length":1,"self_recursive":false,"edge_types":["GOTO"]}])"},
        {"perform pair", {"A", "B"}, {edge("A", "B", P), edge("B", "A", P)}, {"A", "B"},
         R"([{"nodes":["A","B"],"kind":"PERFORM_RECURSION","length":2,"self_recursive":false,"edge_types":["PERFORM"]}])"},
        {"perform pair, other order", {"A", "B"}, {edge("A", "B", P), edge("B", "A", P)}, {"B", "A"},
         R"([{"nodes":["B","A"],"kind":"PERFORM_RECURSION","length":2,"self_recursive":false,"edge_types":["PERFORM"]}])"},
        {"perform and fall-through", {"A", "B"}, {edge("A", "B", P), edge("B", "A", F)}, {"A", "B"},
         R"([{"nodes":["A","B"],"kind":"MIXED","length":2,"self_recursive":false,"edge_types":["FALL_THROUGH","PERFORM"]}])"},
        {"parallel perform and goto", {"A", "B"}, {edge("A", "B", P), edge("A", "B", G), edge("B", "A", P)}, {"A", "B"},
         R"([{"nodes":["A","B"],"kind":"PERFORM_RECURSION","length":2,"self_recursive":false,"edge_types":["GOTO","PERFORM"]}])"},
        {"chord to a finished node", {"A", "B", "C"},
         {edge("A", "B", G), edge("B", "C", G), edge("C", "A", G), edge("A", "C", G)}, {"A", "B", "C"},
         R"([{"nodes":["A","B","C"],"kind":"GOTO_LOOP","length":3,"self_recursive":false,"edge_types":["GOTO"]}])"},
        {"loop closed twice", {"A", "B"}, {edge("A", "B", F), edge("B", "A", F), edge("B", "A", F)}, {"A", "B"},
         R"([{"nodes":["A","B"],"kind":"FALL_THROUGH","length":2,"self_recursive":false,"edge_types":["FALL_THROUGH"]}])"},
        {"unreached loop", {"A", "B", "C"}, {edge("B", "C", G), edge("C", "B", G)}, {"A", "X"}, "[]"},
        {"calls and unknown targets never close", {"A", "B"},
         {edge("A", "B", FlowEdgeType::CALL), edge("B", "A", G), edge("A", "Z", G), edge("Z", "A", G)}, {"A", "B"}, "[]"},
        {"alter and goto depending", {"A", "B"}, {edge("A", "B", FlowEdgeType::ALTER), edge("B", "A", FlowEdgeType::GOTO_DEPENDING)},
         {"A"},
         R"([{"nodes":["A","B"],"kind":"GOTO_LOOP","length":2,"self_recursive":false,"edge_types":["ALTER","GOTO_DEPENDING"]}])"},
        {"sort procedure loop", {"A"}, {edge("A", "A", FlowEdgeType::SORT_INPUT_PROCEDURE)}, {"A"},
         R"([{"nodes":["A"],"kind":"PERFORM_RECURSION","length":1,"self_recursive":true,"edge_types":["SORT_INPUT_PROCEDURE"]}])"},
        {"two loops in closing order", {"A", "B", "C"},
         {edge("A", "B", F), edge("B", "B", G), edge("B", "C", F), edge("C", "A", G)}, {"A"},
         R"([{"nodes":["B"],"kind":"GOTO_LOOP","length":1,"self_recursive":false,"edge_types":["GOTO"]},)"
         R"({"nodes":["A","B","C"],"kind":"MIXED","length":3,"self_recursive":false,"edge_types":["FALL_THROUGH","GOTO"]}])"},
    };
    for (const Case& c : cases) {
        const std::vector<Cycle> cycles = detect_cycles(node_map(c.nodes), c.edges, c.order);
        // Compact separators let the expected strings go without blanks; the row name is printed
        // on a mismatch.
        EXPECT_EQ(support::dumps(Json(classify_cycles(cycles, c.edges)), {.item_separator = ",", .key_separator = ":"}),
                  c.expected)
            << c.name;
    }
}

TEST(ClassifyCycles, HandBuiltCycles) {
    const std::vector<FlowEdge> edges{edge("A", "B", P)};
    // The second list has the hops A to B and, wrapping round, B to A, but just the first has an
    // edge.
    const std::vector<Json> out = classify_cycles({{}, {"A", "B"}}, edges);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0]["kind"], "PERFORM_RECURSION");  // every test over no hops holds
    EXPECT_EQ(out[0]["length"], 0);
    EXPECT_EQ(out[0]["self_recursive"], false);
    EXPECT_EQ(out[0]["edge_types"], Json::array());
    EXPECT_EQ(out[1]["kind"], "MIXED");  // the hop B to A has no edge
    EXPECT_TRUE(classify_cycles({}, edges).empty());
    EXPECT_TRUE(detail::_cycle_closes({}, GOTO_EDGE_TYPES));
}

// A chain of a hundred thousand paragraphs: the search path grows as long as the chain.
TEST(DetectCycles, LongChainsDoNotExhaustTheStack) {
    Names names;
    std::vector<FlowEdge> edges;
    for (int i = 0; i < 100000; ++i) names.push_back("P" + std::to_string(i));
    // Stops one short so that i + 1 stays a valid index: the last edge made here is P99998 to
    // P99999.
    for (int i = 0; i + 1 < 100000; ++i) edges.push_back(edge(names[i], names[i + 1], P));
    // The closing hop has a GOTO and no PERFORM, so this one edge among a hundred thousand turns
    // the kind into MIXED.
    edges.push_back(edge(names.back(), names.front(), G));
    const std::vector<Cycle> cycles = detect_cycles(node_map(names), edges, names);
    ASSERT_EQ(cycles.size(), 1u);
    EXPECT_EQ(cycles[0].size(), 100000u);
    EXPECT_EQ(classify_cycles(cycles, edges)[0]["kind"], "MIXED");
}

TEST(EdgeTypes, SetsAndValues) {
    EXPECT_TRUE(INTERNAL_EDGE_TYPES.contains(FlowEdgeType::FALL_THROUGH));
    EXPECT_TRUE(INTERNAL_EDGE_TYPES.contains(FlowEdgeType::MERGE_OUTPUT_PROCEDURE_THRU));
    EXPECT_FALSE(INTERNAL_EDGE_TYPES.contains(FlowEdgeType::CALL));
    EXPECT_FALSE(INTERNAL_EDGE_TYPES.contains(FlowEdgeType::IF_BRANCH));
    EXPECT_FALSE(PERFORM_EDGE_TYPES.contains(FlowEdgeType::GOTO));
    // This membership is why an ALTER answered by a GOTO_DEPENDING counts as a GOTO_LOOP in the
    // table above.
    EXPECT_TRUE(GOTO_EDGE_TYPES.contains(FlowEdgeType::ALTER));
    std::vector<std::string> values;
    for (FlowEdgeType type : all_flow_edge_types()) {
        values.emplace_back(type.value());
        EXPECT_EQ(FlowEdgeType::from_value(type.value()), type);
    }
    // Adding an edge type changes this count, and adding it at the end changes the next check as
    // well.
    EXPECT_EQ(values.size(), 20u);
    EXPECT_EQ(values.back(), "EVALUATE_WHEN_OTHER");
    // The lookup is case-sensitive and answers an unknown text with an empty optional.
    EXPECT_EQ(FlowEdgeType::from_value("perform"), std::nullopt);
}

}  // namespace
}  // namespace ferrowick::analysis::routegraph
