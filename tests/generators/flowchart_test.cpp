/*
 * Checks the Mermaid and DOT flowchart writers and their helper functions against exact expected
 * text. Small builders assemble reports by hand, so that a test controls each node, edge and arm,
 * while the later tests parse COBOL source and run the route graph analysis before drawing. One
 * report goes through both writers, and the results are compared line by line, by lookup of whole
 * lines, or through regular expressions that collect the ids and layout links. The writers are
 * expected to be pure in their input: a test may generate from one report repeatedly with
 * different options. Line positions, link numbers and attribute order are part of what is pinned,
 * so a change to the output layout touches several tests at once.
 */
#include "ferrowick/generators/flowchart.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/cobolkit.h"
#include "ferrowick/support/text.h"

namespace ferrowick::generators {
namespace {

using analysis::routegraph::BranchNode;
using analysis::routegraph::FlowEdgeType;
using analysis::routegraph::ProcedureRange;
using namespace detail::flowchart;
using Strings = std::vector<std::string>;

// Builds a paragraph by default. Sections and exit statements are set on the node afterwards,
// because few tests need them. The entry and exit flags only choose the role; a terminal node
// appears in the charts when the exit statement's kind and location are filled in too.
FlowNode node(std::string name, std::int64_t statements, bool entry = false, bool exit = false) {
    FlowNode n;
    n.name = std::move(name);
    n.procedure_type = "PARAGRAPH";
    n.statement_count = statements;
    n.is_entry_point = entry;
    n.is_exit_point = exit;
    return n;
}

// Loop flags and THRU ranges are not parameters; a test that needs them sets them on the returned
// edge. An empty condition means that the label falls back to the wording of the edge type, if it
// has one.
FlowEdge edge(FlowEdgeType type, std::string source, std::string target, std::string condition = "") {
    FlowEdge e;
    e.edge_type = type;
    e.source = std::move(source);
    e.target = std::move(target);
    e.condition = std::move(condition);
    return e;
}

// The summary is optional because an absent summary and an empty one are separate inputs, both of
// which must fall back to the label. The statement count covers the whole arm, including the
// statement that the summary already quotes.
BranchArm arm(std::string id, std::string label, std::optional<std::string> summary, std::int64_t statements) {
    BranchArm a;
    a.arm_id = std::move(id);
    a.label = std::move(label);
    a.summary = std::move(summary);
    a.statement_count = statements;
    return a;
}

// The report of both worked examples.
RoutegraphReport payroll() {
    // Each element here exercises one rule, and both worked examples depend on the order: nodes,
    // calls, branches and edges come out in the order in which the report lists them.
    RoutegraphReport report;
    report.program_name = "PAYROLL";
    report.nodes = {node("1000-MAIN", 3, true), node("2000-CHECK", 2), node("8000-OLD", 1),
                    node("9000-END", 1, false, true)};
    // The kind and the line of the location make the text of the terminal node, here "GOBACK @
    // 57". The column, 12, does not show up in either chart.
    report.nodes[3].exit_statement_kind = "GOBACK";
    report.nodes[3].exit_statement_location = models::SourceLocation(57, 12);
    report.unreachable_nodes = {"8000-OLD"};
    // Two spellings of one program must give one node: both are put in upper case, so the charts
    // hold a single EXT_DATECHK.
    report.external_calls = {Json::parse(R"~({"program": "datechk"})~"), Json::parse(R"~({"program": "DATECHK"})~")};
    BranchNode branch;
    branch.node_id = "B1";
    branch.branch_type = "IF";
    branch.guardphrase = "WS-AMT > 0";
    // The THEN arm has 3 statements and its summary quotes one, which gives "+2 more". The ELSE
    // arm has no summary, statements or nested calls, so neither it nor the IF_ELSE edge that
    // leads to it is drawn.
    branch.arms = {arm("B1-THEN", "THEN", "MOVE 1 TO WS-FLAG", 3), arm("B1-ELSE", "ELSE", std::nullopt, 0)};
    report.branch_nodes = {branch};
    // Of these five edges, only the PERFORM and the GOTO become visible links in the expected
    // charts. The fall-through is off by default, yet leaves an invisible ordering link in Mermaid
    // and nothing in DOT. The PERFORM THRU edge has no range members here and appears in neither
    // text.
    report.edges = {edge(FlowEdgeType::PERFORM, "1000-MAIN", "2000-CHECK"),
                    edge(FlowEdgeType::FALL_THROUGH, "1000-MAIN", "2000-CHECK"),
                    edge(FlowEdgeType::IF_ELSE, "B1", "B1-ELSE"),
                    edge(FlowEdgeType::GOTO, "2000-CHECK", "9000-END"),
                    edge(FlowEdgeType::PERFORM_THRU, "1000-MAIN", "9000-END")};
    return report;
}

// Splits at each newline and keeps what follows the last one, even when it is empty. A document
// that ends in a newline therefore gives one extra empty string and fails a comparison with the
// expected lines, and an empty text gives one empty line, not none.
Strings lines_of(const std::string& text) {
    Strings out;
    std::size_t start = 0;
    // The search runs in the loop condition, so `start` already stands behind the last newline
    // when the loop ends and the remainder can be taken from there.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        out.push_back(text.substr(start, end - start));
    }
    out.push_back(text.substr(start));
    return out;
}

// These seven lines follow the two header lines of a Mermaid chart, so the first node stands at
// index 9. The handler class, which the parsed declaratives use, is not among them: a chart
// without such procedures must match this list exactly.
const Strings CLASS_DEFINITIONS = {
    "    classDef entry fill:#2d6a4f,stroke:#1b4332,color:#fff",
    "    classDef exit fill:#c1121f,stroke:#780000,color:#fff",
    "    classDef unreachable fill:#adb5bd,stroke:#6c757d,color:#333",
    "    classDef external fill:#6a0dad,stroke:#3d007a,color:#fff",
    "    classDef branch fill:#ffd60a,stroke:#e9c46a,color:#333",
    "    classDef arm fill:#caf0f8,stroke:#0096c7,color:#333",
    "    classDef terminal fill:#1b1b1b,stroke:#c1121f,color:#fff",
};

// The head is taken by value, so the shared list of class definitions stays untouched and the
// caller gets a new list in the order head, classes, tail.
Strings with_classes(Strings head, const Strings& tail) {
    head.insert(head.end(), CLASS_DEFINITIONS.begin(), CLASS_DEFINITIONS.end());
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Mermaid refers to links by their position, counted from 0 over the whole chart. Here 0 is the
// link to the terminal node, 1 the PERFORM, 2 the invisible `~~~` link and 3 the GO TO, hence
// `linkStyle 3`. Leaving out the invisible link when counting would colour the wrong line.
TEST(MermaidFlowchart, WorkedExample) {
    const Strings want = with_classes({"%% Program: PAYROLL", "flowchart TD"},
                                      {
                                          R"~(    N_1000_MAIN["1000-MAIN\n(3 stmts)"])~",
                                          "    class N_1000_MAIN entry",
                                          R"~(    N_2000_CHECK["2000-CHECK\n(2 stmts)"])~",
                                          R"~(    N_8000_OLD["8000-OLD\n(1 stmts)"])~",
                                          "    class N_8000_OLD unreachable",
                                          R"~(    N_9000_END["9000-END\n(1 stmts)"])~",
                                          "    class N_9000_END exit",
                                          R"~(    N_9000_END_EXIT((("GOBACK @ 57"))))~",
                                          "    N_9000_END --> N_9000_END_EXIT",
                                          "    class N_9000_END_EXIT terminal",
                                          R"~(    EXT_DATECHK(["DATECHK"]))~",
                                          "    class EXT_DATECHK external",
                                          R"~(    B1{"[IF] WS-AMT #gt; 0"})~",
                                          "    class B1 branch",
                                          R"~(    B1_THEN["MOVE 1 TO WS-FLAG\n+2 more"])~",
                                          "    class B1_THEN arm",
                                          "    N_1000_MAIN --> N_2000_CHECK",
                                          // the fall-through, not drawn, still orders the layout
                                          "    N_1000_MAIN ~~~ N_2000_CHECK",
                                          R"~(    N_2000_CHECK ==>|"GO TO"| N_9000_END)~",
                                          "    linkStyle 3 stroke:#d6336c,stroke-width:2px,stroke-dasharray:3 3",
                                      });
    const std::string text = MermaidFlowchartGenerator().generate(payroll());
    EXPECT_EQ(lines_of(text), want);
    // 2 header lines, 7 class definitions and 20 lines of nodes and links. The number guards the
    // expected list itself, since the erase below relies on fixed positions in it.
    EXPECT_EQ(want.size(), 29U);
    // The document ends without a newline; whoever writes it to a file or joins several has to add
    // one.
    EXPECT_NE(text.back(), '\n');

    // Without unreachable procedures only lines 13 and 14 go.
    Strings hidden = want;
    // The range is counted from 0 and excludes its end, so it removes indices 12 and 13: the
    // declaration of 8000-OLD and its class line. No link touches that procedure, so the
    // `linkStyle` number stays 3.
    hidden.erase(hidden.begin() + 12, hidden.begin() + 14);
    EXPECT_EQ(lines_of(MermaidFlowchartGenerator().generate(payroll(), FlowchartOptions{.show_unreachable = false})),
              hidden);
}

TEST(DotFlowchart, WorkedExample) {
    // DOT carries the colours on each node, so there are no class lines. The count of further
    // statements stands in parentheses on the same line, where Mermaid starts a new one, and `>`
    // needs no escape inside a quoted DOT string.
    const Strings want = {
        R"~(digraph "PAYROLL" {)~",
        "    rankdir=TB;",
        R"~(    node [fontname="Courier New", fontsize=10, style=filled];)~",
        R"~(    edge [fontname="Courier New", fontsize=9];)~",
        "",
        R"~(    N_1000_MAIN [label="1000-MAIN\n(3 stmts)", shape=box, fillcolor="#2d6a4f", fontcolor="white"];)~",
        R"~(    N_2000_CHECK [label="2000-CHECK\n(2 stmts)", shape=box, fillcolor="#e9ecef", fontcolor="#212529"];)~",
        R"~(    N_8000_OLD [label="8000-OLD\n(1 stmts)", shape=box, fillcolor="#adb5bd", fontcolor="#333333"];)~",
        R"~(    N_9000_END [label="9000-END\n(1 stmts)", shape=box, fillcolor="#c1121f", fontcolor="white"];)~",
        R"~(    N_9000_END_EXIT [label="GOBACK @ 57", shape=doublecircle, fillcolor="#1b1b1b", fontcolor="#c1121f"];)~",
        "    N_9000_END -> N_9000_END_EXIT;",
        R"~(    EXT_DATECHK [label="DATECHK", shape=ellipse, fillcolor="#6a0dad", fontcolor="white"];)~",
        R"~(    B1 [label="[IF] WS-AMT > 0", shape=diamond, fillcolor="#ffd60a", fontcolor="#333333"];)~",
        R"~(    B1_THEN [label="MOVE 1 TO WS-FLAG (+2 more)", shape=box, fillcolor="#caf0f8", fontcolor="#333333"];)~",
        "",
        "    N_1000_MAIN -> N_2000_CHECK;",
        R"~(    N_2000_CHECK -> N_9000_END [penwidth="2", label="GO TO", color="#d6336c", style="dashed"];)~",
        "}",
    };
    EXPECT_EQ(lines_of(DotFlowchartGenerator().generate(payroll())), want);
    EXPECT_EQ(want.size(), 18U);

    Strings hidden = want;
    // Index 7 is the declaration of 8000-OLD. One line is enough here, because its colours are
    // attributes of that same line and not a separate class statement as in Mermaid.
    hidden.erase(hidden.begin() + 7);
    EXPECT_EQ(lines_of(DotFlowchartGenerator().generate(payroll(), FlowchartOptions{.show_unreachable = false})), hidden);
    const Strings bare = lines_of(DotFlowchartGenerator().generate(payroll(), FlowchartOptions{.show_statement_counts = false}));
    // Index 5 is the first node, after four header lines and the blank line. Switching off the
    // counts must also take away the line break in front of them, not just the number.
    EXPECT_EQ(bare[5], R"~(    N_1000_MAIN [label="1000-MAIN", shape=box, fillcolor="#2d6a4f", fontcolor="white"];)~");
}

TEST(Flowcharts, EmptyReportsAndProgramNames) {
    // A report without a name is drawn as PROGRAM, and one without anything to draw gets a
    // placeholder node, so that both renderers receive a valid chart with something in it.
    RoutegraphReport empty;
    EXPECT_EQ(lines_of(MermaidFlowchartGenerator().generate(empty)),
              with_classes({"%% Program: PROGRAM", "flowchart TD"}, {"    EMPTY[No procedures found]"}));
    // The whole text is compared, not just its lines: the closing brace follows the placeholder
    // directly, without the blank line that otherwise separates nodes from edges.
    EXPECT_EQ(DotFlowchartGenerator().generate(empty),
              "digraph \"PROGRAM\" {\n    rankdir=TB;\n    node [fontname=\"Courier New\", fontsize=10, style=filled];\n"
              "    edge [fontname=\"Courier New\", fontsize=9];\n\n    EMPTY [label=\"No procedures found\"];\n}");
    // External calls alone make a document that is not empty.
    empty.program_name = "Q\"T";
    // This call gives its name under "target" instead of "program", and in lower case; the node
    // must still be EXT_X1 with the label X1.
    empty.external_calls = {Json::parse(R"~({"target": "x1"})~")};
    const std::string mermaid = MermaidFlowchartGenerator().generate(empty);
    EXPECT_EQ(mermaid.find("EMPTY"), std::string::npos);
    EXPECT_NE(mermaid.find(R"~(    EXT_X1(["X1"]))~"), std::string::npos);
    // Whether a chart counts as empty depends on what the report holds, not on what the options
    // leave visible. With the only external call hidden, the text has neither its node nor the
    // placeholder.
    const std::string dot = DotFlowchartGenerator().generate(empty, FlowchartOptions{.show_external_calls = false});
    EXPECT_EQ(lines_of(dot).front(), R"~(digraph "Q\"T" {)~");
    EXPECT_EQ(dot.find("EMPTY"), std::string::npos);
    EXPECT_EQ(dot.find("EXT_"), std::string::npos);
}

// Calls the helpers directly, because the complete charts reach only a few of their edge cases.
TEST(FlowchartHelpers, IdentifiersLabelsAndSets) {
    struct Case {
        const char* name;
        const char* id;
    };
    // Each character outside letters, digits and underscore becomes one underscore, so "A B..C"
    // gives A_B__C. A leading digit gets the prefix N_, an empty name gives N_UNKNOWN, and "_9"
    // passes unchanged. The last name has an accented letter of two bytes on each side of the T:
    // each must become one underscore, not two.
    for (const Case& c : {Case{"9000-TERM-EXIT", "N_9000_TERM_EXIT"}, Case{"MAIN-PARA", "MAIN_PARA"},
                          Case{"A B..C", "A_B__C"}, Case{"", "N_UNKNOWN"}, Case{"-", "_"}, Case{"_9", "_9"},
                          Case{"\xc3\x89T\xc3\x89", "_T_"}}) {
        EXPECT_EQ(_sanitize_id(c.name), c.id) << c.name;
    }
    // The id of a terminal node is the procedure's id with a suffix, which can clash with a real
    // procedure: 9000-TERM-EXIT already has the id that the terminal of 9000-TERM would take. The
    // suffixes are tried in the order _EXIT, _FLOWEXIT, _FLOWEXIT_2, _FLOWEXIT_3. The test enters
    // each result in the set before it asks again.
    std::unordered_set<std::string> ids;
    EXPECT_EQ(_unique_exit_id("N_9000_TERM", ids), "N_9000_TERM_EXIT");
    ids.insert("N_9000_TERM_EXIT");
    EXPECT_EQ(_unique_exit_id("N_9000_TERM", ids), "N_9000_TERM_FLOWEXIT");
    ids.insert("N_9000_TERM_FLOWEXIT");
    EXPECT_EQ(_unique_exit_id("N_9000_TERM", ids), "N_9000_TERM_FLOWEXIT_2");
    ids.insert("N_9000_TERM_FLOWEXIT_2");
    EXPECT_EQ(_unique_exit_id("N_9000_TERM", ids), "N_9000_TERM_FLOWEXIT_3");

    // "program" goes first, but an empty value counts as missing and lets "target" step in. With
    // neither key the result is an empty string rather than an error.
    EXPECT_EQ(_external_call_target(Json::parse(R"~({"program": "subprog"})~")), "SUBPROG");
    EXPECT_EQ(_external_call_target(Json::parse(R"~({"program": "", "target": "x1"})~")), "X1");
    EXPECT_EQ(_external_call_target(Json::object()), "");

    // Mermaid labels stand in double quotes, so a double quote becomes a single one, and angle
    // brackets become `#lt;` and `#gt;`. The `#` itself is left alone: a text that already holds
    // `#lt;` comes out unchanged and is not escaped twice.
    EXPECT_EQ(_escape_mermaid_label("say \"hi\""), "say 'hi'");
    EXPECT_EQ(_escape_mermaid_label("A >= B"), "A #gt;= B");
    EXPECT_EQ(_escape_mermaid_label("X<Y>"), "X#lt;Y#gt;");
    EXPECT_EQ(_escape_mermaid_label("#lt; & | \\ {}"), "#lt; & | \\ {}");

    EXPECT_EQ(_arm_summary_label(arm("B-THEN", "THEN", "MOVE 8 TO RETURN-CODE", 1)), "MOVE 8 TO RETURN-CODE");
    EXPECT_EQ(_arm_summary_label(arm("B-THEN", "THEN", "", 1)), "THEN");
    EXPECT_EQ(_arm_summary_label(arm("B-THEN", "THEN", std::nullopt, 1)), "THEN");
    // An arm is left out only when three things hold together: the branch is an IF, the arm has no
    // statements, and it names no nested calls. Each check below changes one of them. An EVALUATE
    // arm stays even when it is empty.
    BranchArm with_call = arm("B-ELSE", "ELSE", std::nullopt, 0);
    EXPECT_TRUE(_is_empty_if_arm("IF", with_call));
    EXPECT_FALSE(_is_empty_if_arm("EVALUATE", with_call));
    EXPECT_FALSE(_is_empty_if_arm("IF", arm("B-ELSE", "ELSE", std::nullopt, 1)));
    with_call.nested_call_targets = {"SUB"};
    EXPECT_FALSE(_is_empty_if_arm("IF", with_call));

    RoutegraphReport cycles;
    // A recursion of A, B and C gives the pairs A-B, B-C and the closing C-A, and a procedure that
    // performs itself pairs with itself. An empty node list must not lead to access to a first
    // element. Cycles of another kind, or with no kind, add nothing.
    cycles.cycle_details = {Json::parse(R"~({"kind": "PERFORM_RECURSION", "nodes": ["A", "B", "C"]})~"),
                            Json::parse(R"~({"kind": "GOTO_LOOP", "nodes": ["D", "E"]})~"),
                            Json::parse(R"~({"kind": "PERFORM_RECURSION", "nodes": ["A"]})~"),
                            Json::parse(R"~({"kind": "PERFORM_RECURSION", "nodes": []})~"),
                            Json::parse(R"~({"nodes": ["X", "Y"]})~")};
    EXPECT_EQ(_recursion_pairs(cycles),
              (std::set<std::pair<std::string, std::string>>{{"A", "B"}, {"B", "C"}, {"C", "A"}, {"A", "A"}}));

    // The totals run over the complete list of edge types, so a newly added type that falls in one
    // of these groups changes a number here and calls for a decision on how it is drawn.
    std::size_t verbose = 0, perform = 0, go = 0;
    for (const FlowEdgeType type : analysis::routegraph::all_flow_edge_types()) {
        // A type without its own wording comes back under its raw name, as SOMETHING_NEW does
        // below, so the result is never empty for a known type.
        EXPECT_NE(_short_edge_label(type.value()), "") << type.value();
        verbose += is_verbose_edge_type(type.value()) ? 1 : 0;
        perform += is_perform_edge_type(type.value()) ? 1 : 0;
        go += is_goto_edge_type(type.value()) ? 1 : 0;
    }
    EXPECT_EQ(verbose, 15U);
    EXPECT_EQ(perform, 8U);
    EXPECT_EQ(go, 3U);
    EXPECT_EQ(_short_edge_label("EVALUATE_WHEN_OTHER"), "WHEN OTHER");
    EXPECT_EQ(_short_edge_label("GOTO_DEPENDING"), "GO TO ... DEPENDING");
    EXPECT_EQ(_short_edge_label("SOMETHING_NEW"), "SOMETHING_NEW");
    // These defaults matter to the other tests: they use designated initialisers that name only
    // the options that differ, and rely on the rest.
    const FlowchartOptions defaults;
    EXPECT_TRUE(defaults.show_statement_counts && defaults.show_edge_labels && defaults.show_unreachable &&
                defaults.show_external_calls && !defaults.show_fall_through);
}

// Edge presentation, one case per row: the Mermaid arrow and parts, and the DOT attributes.
struct EdgeCase {
    // Becomes part of the test's name, so it has to be unique in the table and made of letters,
    // digits and underscores, as GoogleTest requires.
    const char* name;
    FlowEdgeType type;
    const char* condition;
    bool loop;
    std::size_t range;  // THRU range members (with a THRU target when > 0)
    bool labels;
    const char* arrow;
    // The label in pieces, before escaping and joining. The DOT label holds the same pieces joined
    // by single spaces.
    Strings parts;
    // A list of pairs and not a map, because the order of the attributes in the output is compared
    // too.
    std::vector<std::pair<std::string, std::string>> attrs;
};

// GoogleTest finds this overload through the argument's namespace and prints the case name in a
// failure instead of the raw bytes of the struct.
void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

class FlowchartEdges : public ::testing::TestWithParam<EdgeCase> {};

// Checks the styling of single edges before a whole chart adds its emphasis: the colour and dashes
// that a GO TO carries in a finished DOT document are absent from the attributes expected here.
TEST_P(FlowchartEdges, ArrowPartsAndAttributes) {
    const EdgeCase& c = GetParam();
    FlowEdge e = edge(c.type, "A", "B", c.condition);
    e.is_loop = c.loop;
    if (c.range > 0) {
        // The names in the range may all be the same, because only their number reaches the label.
        // The last index is inclusive: 3 members run from 0 to 2 and give "[THRU 3]". The guard
        // above keeps a range of 0 out, where `range - 1` would wrap round to a huge index.
        auto order = std::make_shared<const std::vector<std::string>>(c.range, "P");
        e.thru_target = "B-EXIT";
        e.range_members = ProcedureRange(order, 0, c.range - 1);
    }
    const FlowchartOptions options{.show_edge_labels = c.labels};
    // The pieces are still raw at this point, so `WS-X > 0` keeps its `>`. The Mermaid escape
    // belongs to the step that writes the line; applying it earlier would put `#gt;` into these
    // values.
    const auto style = MermaidFlowchartGenerator::_edge_style(e.edge_type.value(), e, options);
    EXPECT_EQ(style.arrow, c.arrow);
    EXPECT_EQ(style.parts, c.parts);
    EXPECT_EQ(DotFlowchartGenerator()._edge_attrs(e.edge_type.value(), e, options).items, c.attrs);
}

// The rows pin how labels are chosen. A condition replaces the type's wording, as OTHER replaces
// WHEN OTHER, while a looping PERFORM puts PERFORM UNTIL in front of it. Turning labels off
// removes GO TO but not "(loop)" on a fall-through. IF_BRANCH gets no label even with a condition
// and labels on, and a plain PERFORM THRU shows only its range.
const EdgeCase EDGE_CASES[] = {
    {"goto_labels_off", FlowEdgeType::GOTO, "", false, 0, false, "==>", {}, {{"penwidth", "2"}}},
    {"goto_labels_on", FlowEdgeType::GOTO, "", false, 0, true, "==>", {"GO TO"}, {{"penwidth", "2"}, {"label", "GO TO"}}},
    {"if_then_condition_unescaped", FlowEdgeType::IF_THEN, "WS-X > 0", false, 0, true, "-->", {"WS-X > 0"},
     {{"label", "WS-X > 0"}}},
    {"if_then_without_condition", FlowEdgeType::IF_THEN, "", false, 0, true, "-->", {"THEN"}, {{"label", "THEN"}}},
    {"perform_until_loop_thru", FlowEdgeType::PERFORM, "WS-EOF", true, 3, true, "-->",
     {"PERFORM UNTIL WS-EOF", "(loop)", "[THRU 3]"},
     {{"color", "darkorange"}, {"label", "PERFORM UNTIL WS-EOF (loop) [THRU 3]"}}},
    {"perform_loop_thru_without_condition", FlowEdgeType::PERFORM, "", true, 3, true, "-->", {"(loop)", "[THRU 3]"},
     {{"color", "darkorange"}, {"label", "(loop) [THRU 3]"}}},
    {"fall_through_loop_labels_off", FlowEdgeType::FALL_THROUGH, "", true, 0, false, "-.->", {"(loop)"},
     {{"style", "dashed"}, {"color", "darkorange"}, {"label", "(loop)"}}},
    {"fall_through_loop_labels_on", FlowEdgeType::FALL_THROUGH, "", true, 0, true, "-.->", {"(loop)"},
     {{"style", "dashed"}, {"color", "darkorange"}, {"label", "(loop)"}}},
    {"perform_thru_two_members", FlowEdgeType::PERFORM_THRU, "", false, 2, true, "-->", {"[THRU 2]"},
     {{"label", "[THRU 2]"}}},
    {"alter_labels_off", FlowEdgeType::ALTER, "", false, 0, false, "==>", {}, {{"penwidth", "2"}}},
    {"call_dynamic", FlowEdgeType::CALL_DYNAMIC, "", false, 0, true, "-->", {"CALL (dynamic)"},
     {{"label", "CALL (dynamic)"}}},
    {"when_other_with_condition", FlowEdgeType::EVALUATE_WHEN_OTHER, "OTHER", false, 0, true, "-->", {"OTHER"},
     {{"label", "OTHER"}}},
    {"if_branch_has_no_label", FlowEdgeType::IF_BRANCH, "X", false, 0, true, "-->", {}, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, FlowchartEdges, ::testing::ValuesIn(EDGE_CASES),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(FlowchartNodes, LabelsRolesAndQuoting) {
    FlowchartOptions counts;
    FlowchartOptions no_counts{.show_statement_counts = false};
    // In these raw strings `\n` is a backslash and an n, which the renderers turn into a line
    // break; it is not a newline character. A count of 0 is left out altogether, just as when
    // counts are switched off.
    EXPECT_EQ(MermaidFlowchartGenerator::_node_label(node("MAIN-PARA", 12), counts), R"~("MAIN-PARA\n(12 stmts)")~");
    EXPECT_EQ(MermaidFlowchartGenerator::_node_label(node("P", 0), counts), R"~("P")~");
    EXPECT_EQ(MermaidFlowchartGenerator::_node_label(node("P", 4), no_counts), R"~("P")~");
    const DotFlowchartGenerator dot;
    EXPECT_EQ(dot._node_label_dot(node("P1", 3), counts), R"~("P1\n(3 stmts)")~");
    EXPECT_EQ(dot._node_label_dot(node("A\"B", 0), counts), R"~("A\"B")~");
    // A backslash is doubled and a quote escaped, while a real newline passes through. The label's
    // own `\n` therefore has to be added after the name has been escaped, or its backslash would
    // be doubled and show up as text.
    EXPECT_EQ(DotFlowchartGenerator::_dot_str("a\\b\"c"), R"~("a\\b\"c")~");
    EXPECT_EQ(DotFlowchartGenerator::_dot_str("line\nbreak"), "\"line\nbreak\"");
    // E is entry, exit and unreachable at once, and the entry role has to win, so the order of the
    // checks in the role function matters.
    const std::unordered_set<std::string> unreachable = {"U", "E"};
    EXPECT_EQ(DotFlowchartGenerator::_node_role(node("E", 1, true, true), unreachable), "entry");
    EXPECT_EQ(DotFlowchartGenerator::_node_role(node("X", 1, false, true), unreachable), "exit");
    EXPECT_EQ(DotFlowchartGenerator::_node_role(node("U", 1), unreachable), "unreachable");
    EXPECT_EQ(DotFlowchartGenerator::_node_role(node("D", 1), unreachable), "default");
}

TEST(Flowcharts, DocumentFiltersAndEmphasis) {
    RoutegraphReport report;
    report.program_name = "T";
    // The second name is chosen to clash: its id is the one that the terminal of 9000-END would
    // normally take, so that terminal becomes N_9000_END_FLOWEXIT in both formats.
    report.nodes = {node("9000-END", 1, true), node("9000-END-EXIT", 1), node("S1", 2)};
    report.nodes[0].exit_statement_kind = "STOP RUN";
    report.nodes[0].exit_statement_location = models::SourceLocation(9, 12);
    // A section is drawn differently from a paragraph: with rounded corners in Mermaid, as an
    // ellipse in DOT.
    report.nodes[2].procedure_type = "SECTION";
    report.nodes[2].exit_statement_kind = "GO\"BACK\\";
    report.nodes[2].exit_statement_location = models::SourceLocation(4, 1);
    report.unreachable_nodes = {"9000-END-EXIT"};
    // The recursion covers the pairs S1 to 9000-END and back. The PERFORM between them gets the
    // recursion colour, but the GO TO in the opposite direction keeps the colour of a jump
    // although its ends form a recursive pair too.
    report.cycle_details = {Json::parse(R"~({"kind": "PERFORM_RECURSION", "nodes": ["S1", "9000-END"]})~")};
    // A CALL edge whose program the report's external calls do not list (a dynamic CALL's
    // target) still gets its node.
    report.edges = {edge(FlowEdgeType::PERFORM, "S1", "9000-END"), edge(FlowEdgeType::GOTO, "9000-END", "S1"),
                    edge(FlowEdgeType::PERFORM, "9000-END-EXIT", "S1"),
                    edge(FlowEdgeType::PERFORM, "S1", "9000-END-EXIT"),
                    edge(FlowEdgeType::CALL, "S1", "SUBPGM"), edge(FlowEdgeType::FALL_THROUGH, "S1", "9000-END")};
    // This edge is both a loop and part of a recursion. In DOT the recursion colour `#e0a800`
    // takes the place of the dark orange that a loop alone would get, in the same position before
    // the label, and the dashes are appended after it.
    report.edges[0].is_loop = true;
    const Strings mermaid = lines_of(MermaidFlowchartGenerator().generate(report));
    // Skips the 2 header lines and the 7 class definitions, which the worked example already pins.
    // In the rest, links 0 and 1 lead to the two terminals, so the emphasis lands on links 2 and
    // 3.
    const Strings tail(mermaid.begin() + 9, mermaid.end());
    EXPECT_EQ(tail, (Strings{
                        R"~(    N_9000_END["9000-END\n(1 stmts)"])~",
                        "    class N_9000_END entry",
                        R"~(    N_9000_END_EXIT["9000-END-EXIT\n(1 stmts)"])~",
                        "    class N_9000_END_EXIT unreachable",
                        R"~(    S1("S1\n(2 stmts)"))~",
                        R"~(    N_9000_END_FLOWEXIT((("STOP RUN @ 9"))))~",
                        "    N_9000_END --> N_9000_END_FLOWEXIT",
                        "    class N_9000_END_FLOWEXIT terminal",
                        R"~(    S1_EXIT((("GO"BACK\ @ 4"))))~",
                        "    S1 --> S1_EXIT",
                        "    class S1_EXIT terminal",
                        R"~(    EXT_SUBPGM(["SUBPGM"]))~",
                        "    class EXT_SUBPGM external",
                        R"~(    S1 -->|"(loop)"| N_9000_END)~",
                        R"~(    N_9000_END ==>|"GO TO"| S1)~",
                        "    N_9000_END_EXIT --> S1",
                        "    S1 --> N_9000_END_EXIT",
                        R"~(    S1 -->|"CALL"| EXT_SUBPGM)~",
                        "    S1 ~~~ N_9000_END",
                        "    linkStyle 2 stroke:#e0a800,stroke-width:2px,stroke-dasharray:5 5",
                        "    linkStyle 3 stroke:#d6336c,stroke-width:2px,stroke-dasharray:3 3",
                    }));
    const Strings dot = lines_of(DotFlowchartGenerator().generate(
        report, FlowchartOptions{.show_fall_through = true, .show_unreachable = false}));
    // Skips the four header lines and the blank line. With fall-throughs switched on, the last
    // edge becomes a real dashed line here, where Mermaid above has only its invisible link.
    const Strings dot_tail(dot.begin() + 5, dot.end());
    EXPECT_EQ(dot_tail,
              (Strings{
                  R"~(    N_9000_END [label="9000-END\n(1 stmts)", shape=box, fillcolor="#2d6a4f", fontcolor="white"];)~",
                  R"~(    S1 [label="S1\n(2 stmts)", shape=ellipse, fillcolor="#e9ecef", fontcolor="#212529"];)~",
                  R"~(    N_9000_END_FLOWEXIT [label="STOP RUN @ 9", shape=doublecircle, fillcolor="#1b1b1b", fontcolor="#c1121f"];)~",
                  "    N_9000_END -> N_9000_END_FLOWEXIT;",
                  R"~(    S1_EXIT [label="GO\"BACK\\ @ 4", shape=doublecircle, fillcolor="#1b1b1b", fontcolor="#c1121f"];)~",
                  "    S1 -> S1_EXIT;",
                  R"~(    EXT_SUBPGM [label="SUBPGM", shape=ellipse, fillcolor="#6a0dad", fontcolor="white"];)~",
                  "",
                  R"~(    S1 -> N_9000_END [color="#e0a800", label="(loop)", style="dashed"];)~",
                  R"~(    N_9000_END -> S1 [penwidth="2", label="GO TO", color="#d6336c", style="dashed"];)~",
                  "    N_9000_END_EXIT -> S1;",
                  R"~(    S1 -> EXT_SUBPGM [label="CALL"];)~",
                  R"~(    S1 -> N_9000_END [style="dashed"];)~",
                  "}",
              }));
}

// Procedure names the renderers read as keywords get ids they accept; every other id stays.
TEST(Flowcharts, KeywordNamesGetIdsTheRenderersAccept) {
    RoutegraphReport report;
    report.program_name = "K";
    // The names come in mixed case because both languages recognise at least some of their
    // keywords regardless of case. ENDING only begins with a keyword and has to keep its plain id.
    for (const char* name : {"END", "Graph", "NODE", "edge", "STRICT", "CLASSDEF", "DIRECTION", "ENDING"}) {
        report.nodes.push_back(node(name, 1));
    }
    // The terminal's id is built from the id that was finally chosen: N_END_EXIT in Mermaid, but
    // END_EXIT in DOT, where END is no keyword.
    report.nodes[0].exit_statement_kind = "GOBACK";
    report.nodes[0].exit_statement_location = models::SourceLocation(3, 1);
    report.edges = {edge(FlowEdgeType::PERFORM, "END", "NODE"), edge(FlowEdgeType::PERFORM, "ENDING", "STRICT")};
    const std::string mermaid = MermaidFlowchartGenerator().generate(report);
    // Mermaid avoids a keyword by the prefix N_, and only for its own keywords: NODE and STRICT
    // mean nothing to it and stay. The same rename must reach the edges, or they would point at a
    // node that does not exist.
    for (const char* line : {R"~(    N_END["END\n(1 stmts)"])~", R"~(    N_Graph["Graph\n(1 stmts)"])~",
                             R"~(    NODE["NODE\n(1 stmts)"])~", R"~(    N_CLASSDEF["CLASSDEF\n(1 stmts)"])~",
                             R"~(    N_DIRECTION["DIRECTION\n(1 stmts)"])~", R"~(    ENDING["ENDING\n(1 stmts)"])~",
                             "    N_END --> N_END_EXIT", "    N_END --> NODE", "    ENDING --> STRICT"}) {
        const Strings lines = lines_of(mermaid);
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\n" << mermaid;
    }
    // DOT quotes a keyword instead of renaming it, in declarations and edges alike. These are
    // searches for a part of the text, so that the checks do not repeat the shape and colours.
    const std::string dot = DotFlowchartGenerator().generate(report);
    for (const char* line : {R"~(    END [label=)~", R"~(    "Graph" [label=)~", R"~(    "NODE" [label=)~",
                             R"~(    "edge" [label=)~", R"~(    "STRICT" [label=)~", R"~(    ENDING [label=)~",
                             "    END -> END_EXIT;", R"~(    END -> "NODE";)~", R"~(    ENDING -> "STRICT";)~"}) {
        EXPECT_NE(dot.find(line), std::string::npos) << line << "\n" << dot;
    }
}

// The ids a document declares and the ids its edges name, in both formats.
struct DocumentIds {
    std::set<std::string> declared;
    std::set<std::string> linked;
};

// Reads the charts by pattern, relying on the four-space indent the writers use. DOT's default
// lines for nodes and edges are not taken for ids, as their brackets do not open with `label=`.
// Quotes stay part of a DOT id, so a keyword must be quoted the same way in both places to match.
// Mermaid's `~~~` links are not collected here.
DocumentIds ids_of(const std::string& document, bool dot) {
    static const std::regex mermaid_node(R"(^    ([A-Za-z0-9_]+)[\[\(\{])");
    static const std::regex mermaid_edge(R"(^    ([A-Za-z0-9_]+) (-->|==>|-\.->)(\|"[^"]*"\|)? ([A-Za-z0-9_]+)$)");
    static const std::regex dot_node(R"(^    ("?[A-Za-z0-9_]+"?) \[label=)");
    static const std::regex dot_edge(R"(^    ("?[A-Za-z0-9_]+"?) -> ("?[A-Za-z0-9_]+"?)[ ;])");
    DocumentIds ids;
    std::istringstream lines(document);
    std::string line;
    std::smatch match;
    while (std::getline(lines, line)) {
        if (std::regex_search(line, match, dot ? dot_edge : mermaid_edge)) {
            ids.linked.insert(match[1]);
            // The target is the second group in DOT, but the fourth in Mermaid, where the arrow
            // and the optional label take groups 2 and 3.
            ids.linked.insert(match[dot ? 2 : 4]);
        } else if (std::regex_search(line, match, dot ? dot_node : mermaid_node)) {
            ids.declared.insert(match[1]);
        }
    }
    return ids;
}

// The added newlines on both sides make the match cover a whole line, including the first and the
// last, so `A -> B;` is not found inside a longer line.
bool has_line(const std::string& document, const std::string& line) {
    return ("\n" + document + "\n").find("\n" + line + "\n") != std::string::npos;
}

// Parsed programs: the main line as the entry, a STOP RUN in an arm, declaratives, paragraphs
// of one name in two sections, a procedure that does not exist and called programs with
// characters that Mermaid reads as markup. Every edge of either document ends at a declared id.
TEST(Flowcharts, ParsedProgramsDrawAsTheyRun) {
    using testing::analysis::cobol_program;
    // The expected lines are only a selection from each chart; the edge check at the end of the
    // loop covers the rest of the document.
    struct Case {
        const char* name;
        testing::analysis::Lines procedure;
        Strings mermaid_lines;
        Strings dot_lines;
    };
    // The 9 statements of "(main)" include those inside the IF: READ, PERFORM, IF, PERFORM, STOP
    // RUN, two CALLs, PERFORM, STOP RUN. Line numbers count from the start of the generated
    // program, which puts six lines before the procedure text: the STOP RUN in the arm is the
    // fifth line given and shows as 11, the last one is the tenth and shows as 16. A change to the
    // program template shifts them.
    const Case cases[] = {
        {"main line",
         {"    READ F1.", "    PERFORM INIT-P.", "    IF WS-X = 1", "        PERFORM WORK-P", "        STOP RUN",
          "    END-IF.", "    CALL 'SUB\"1'.", "    CALL \"S|B<x>\".", "    PERFORM GHOST-P.", "    STOP RUN.",
          "INIT-P.", "    MOVE 0 TO WS-X.", "WORK-P.", "    DISPLAY 'W'.", "UNUSED-P.", "    DISPLAY 'U'."},
         {"    _main_[\"(main)\\n(9 stmts)\"]", "    class _main_ entry", "    _main_ --> INIT_P", "    _main_ --> WORK_P",
          "    class UNUSED_P unreachable", "    _main__EXIT(((\"STOP RUN @ 16\")))", "    B1_THEN --> B1_THEN_EXIT",
          "    B1_THEN_EXIT(((\"STOP RUN @ 11\")))", "    EXT_SUB_1([\"SUB'1\"])", "    EXT_S_B_X_([\"S|B#lt;X#gt;\"])",
          "    MISSING_GHOST_P[/\"missing procedure\\nGHOST-P\"/]", "    _main_ --> MISSING_GHOST_P"},
         {"    _main_ -> INIT_P;", "    B1_THEN -> B1_THEN_EXIT;", "    _main_ -> MISSING_GHOST_P;",
          "    EXT_SUB_1 [label=\"SUB\\\"1\", shape=ellipse, fillcolor=\"#6a0dad\", fontcolor=\"white\"];"}},
        {"declaratives and sections",
         {"DECLARATIVES.", "IO-ERR SECTION.", "    USE AFTER ERROR PROCEDURE ON F1.", "IO-ERR-P.",
          "    DISPLAY 'IO ERROR'.", "END DECLARATIVES.", "S1 SECTION.", "A1.", "    GO TO X.", "X.", "    GO TO A2.",
          "A2.", "    STOP RUN.", "S2 SECTION.", "B1.", "    GO TO X.", "X.", "    GO TO A1."},
         {"    class IO_ERR handler", "    class IO_ERR_P handler", "    class S1 entry", "    A1 ==>|\"GO TO\"| X_OF_S1",
          "    X_OF_S2 ==>|\"GO TO\"| A1", "    class X_OF_S2 unreachable"},
         {"    IO_ERR [label=\"IO-ERR\\n(2 stmts)\", shape=ellipse, fillcolor=\"#fde2e4\", fontcolor=\"#333333\"];"}},
        {"procedures named like branches and arms",
         {"B1.", "    IF WS-X = 1 PERFORM B1-THEN END-IF.", "    STOP RUN.", "B1-THEN.", "    DISPLAY 'T'."},
         {"    B1_2[\"B1\\n(3 stmts)\"]", "    B1_THEN_2[\"B1-THEN\\n(1 stmts)\"]", "    B1_2 --> B1",
          "    B1 -->|\"THEN\"| B1_THEN", "    B1_2 --> B1_THEN_2"},
         {"    B1_2 -> B1;", "    B1_2 -> B1_THEN_2;"}},
    };
    // The second case shows that a GO TO to a repeated name stays within its own section: A1 jumps
    // to X_OF_S1, not to X_OF_S2. In the third, the branch keeps the ids B1 and B1_THEN, and the
    // procedures of the same name get the suffix _2, in their edges as well.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto program = cobol_program(c.procedure, {"01  WS-X  PIC 9."});
        ASSERT_TRUE(program);
        const RoutegraphReport report = analysis::RoutegraphAnalyzer().analyze(*program);
        const std::string mermaid = MermaidFlowchartGenerator().generate(report);
        const std::string dot = DotFlowchartGenerator().generate(report);
        for (const std::string& line : c.mermaid_lines) EXPECT_TRUE(has_line(mermaid, line)) << line << "\n" << mermaid;
        for (const std::string& line : c.dot_lines) EXPECT_TRUE(has_line(dot, line)) << line << "\n" << dot;
        for (const auto& [document, is_dot] : {std::pair{&mermaid, false}, std::pair{&dot, true}}) {
            const DocumentIds ids = ids_of(*document, is_dot);
            // Both renderers silently create a bare node for an id that they meet only in an edge,
            // so a wrong id would give no error, just a stray box. Only this direction is checked:
            // a declared procedure may have no edges.
            for (const std::string& id : ids.linked) EXPECT_TRUE(ids.declared.contains(id)) << id << "\n" << *document;
        }
    }
}

// The invisible links of a DOT document, from above to below.
std::vector<std::pair<std::string, std::string>> invisible_links(const std::string& dot) {
    // The pattern demands that invisibility is the link's only attribute and that the line ends
    // there, so visible edges between the same two ids are not counted.
    static const std::regex link(R"(^    ("?[A-Za-z0-9_]+"?) -> ("?[A-Za-z0-9_]+"?) \[style="invis"\];$)");
    std::vector<std::pair<std::string, std::string>> links;
    std::istringstream lines(dot);
    std::string line;
    std::smatch match;
    while (std::getline(lines, line)) {
        if (std::regex_match(line, match, link)) links.emplace_back(match[1], match[2]);
    }
    return links;
}

// The most procedures that one chain of invisible links stacks.
std::size_t longest_stack(const std::vector<std::pair<std::string, std::string>>& links) {
    // Holds, for each id, the number of procedures in the longest chain that ends at it. An id
    // first met as the upper end is created with 0 and counts as 1 in the sum.
    std::map<std::string, std::size_t> depth;
    // Repeats until no value grows, since the links can come in any order. For B to C followed by
    // A to B, the first pass gives C and B 2, the second raises C to 3, and the third changes
    // nothing.
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [above, below] : links) {
            const std::size_t wanted = std::max<std::size_t>(depth[above], 1) + 1;
            // A chain without repeats over n links holds at most n + 1 procedures. This limit ends
            // the loop even if the links form a circle, which would otherwise grow for ever.
            if (depth[below] < wanted && wanted <= links.size() + 1) {
                depth[below] = wanted;
                grew = true;
            }
        }
    }
    std::size_t longest = links.empty() ? 0 : 1;
    for (const auto& [id, d] : depth) longest = std::max(longest, d);
    return longest;
}

// A large DOT chart of a parsed program stacks top-down: invisible links put the procedures
// that one paragraph PERFORMs in short rows and the procedures run in sequence in short columns
// in program order, so that no rank holds them all and no edge has to cross many ranks (Graphviz
// takes minutes on long edges). A small chart keeps the plain document.
TEST(Flowcharts, LargeDotChartsStackTopDown) {
    using testing::analysis::cobol_program;
    using testing::analysis::Lines;
    // Pads the number to two digits, so that the generated names line up with the ids in the
    // expected lines: STEP- and 1 give STEP-01, whose id is STEP_01.
    auto numbered = [](const char* prefix, int n) {
        char name[16];
        std::snprintf(name, sizeof name, "%s%02d", prefix, n);
        return std::string(name);
    };
    // The main line PERFORMs 15 paragraphs, each of which PERFORMs a shared check.
    Lines fan;
    for (int i = 1; i <= 15; ++i) fan.push_back("    PERFORM " + numbered("STEP-", i) + ".");
    fan.push_back("    STOP RUN.");
    for (int i = 1; i <= 15; ++i) {
        fan.insert(fan.end(), {numbered("STEP-", i) + ".", "    PERFORM CHECK-P."});
    }
    fan.insert(fan.end(), {"CHECK-P.", "    DISPLAY WS-X."});
    // The main line decides 16 times whether to PERFORM a paragraph: the decisions go in rows
    // with the paragraphs.
    Lines decisions;
    // WS-X is declared with a single digit, so the compared value is taken modulo 10: test 10
    // compares with 0 and test 16 with 6.
    for (int i = 1; i <= 16; ++i) {
        decisions.push_back("    IF WS-X = " + std::to_string(i % 10) + " PERFORM " + numbered("STEP-", i) + " END-IF");
    }
    decisions.push_back("    STOP RUN.");
    for (int i = 1; i <= 16; ++i) decisions.insert(decisions.end(), {numbered("STEP-", i) + ".", "    DISPLAY WS-X."});
    // Tests run in sequence, NIST style: each PERFORMs the shared check and jumps to its report
    // paragraph, which falls through into the next test; one paragraph is never reached.
    Lines run{"    PERFORM CHECK-P.", "    GO TO T-01."};
    for (int i = 1; i <= 8; ++i) {
        run.insert(run.end(), {numbered("T-", i) + ".", "    PERFORM CHECK-P.", "    GO TO " + numbered("W-", i) + ".",
                               numbered("W-", i) + ".", "    DISPLAY 'W'."});
    }
    // The STOP RUN has no paragraph name in front and so belongs to W-08, the end of the sequence.
    // UNUSED-P jumps into the sequence but nothing leads to it, which makes it the one procedure
    // to hide when unreachable ones are switched off.
    run.insert(run.end(), {"    STOP RUN.", "UNUSED-P.", "    GO TO W-01.", "CHECK-P.", "    DISPLAY WS-X."});
    // As many tests as the quicker placement starts at.
    Lines many{"    GO TO T-001."};
    // Needs its own format with three digits, because the numbers go up to 150. Together with the
    // main line and CHECK-P this makes 152 procedures.
    for (int i = 1; i <= 150; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "T-%03d", i);
        many.insert(many.end(), {std::string(name) + ".", "    PERFORM CHECK-P."});
    }
    many.insert(many.end(), {"    STOP RUN.", "CHECK-P.", "    DISPLAY WS-X."});
    const Lines small{"    PERFORM A-P.", "    PERFORM B-P.", "    GO TO C-P.", "A-P.", "    DISPLAY 'A'.",
                      "B-P.", "    DISPLAY 'B'.", "C-P.", "    STOP RUN."};
    // The procedure is held as a pointer to one of the programs above: the case of the small chart
    // is recognised further down by comparing that address.
    struct Case {
        const char* name;
        const Lines* procedure;
        bool show_unreachable;
        Strings present;  // lines the document holds
        Strings absent;   // texts no line of the document holds
        Strings mermaid_present = {};  // lines the Mermaid chart holds
    };
    // The expected links pin the row width. STEP_01 over STEP_05 and STEP_11 over STEP_15 mean
    // rows of four for 15 paragraphs; B1 over B4 means rows of three for 16 decisions. The first
    // row has nothing stacked above it, so no invisible link may end at STEP_01 or STEP_04.
    // CHECK-P, shared by many callers, is not stacked either. `nslimit` and `mclimit` cap
    // Graphviz's layout effort and may appear only in the largest chart.
    const Case cases[] = {
        {"a main line that PERFORMs many paragraphs",
         &fan,
         true,
         {R"(    STEP_01 -> STEP_05 [style="invis"];)", R"(    STEP_11 -> STEP_15 [style="invis"];)",
          "    { rank=min; _main_; }"},
         {R"(-> STEP_01 [style="invis"])", R"(-> STEP_04 [style="invis"])", R"(-> CHECK_P [style="invis"])",
          "nslimit"}},
        {"decisions on the main line",
         &decisions,
         true,
         {R"(    B1 -> B4 [style="invis"];)", R"(    STEP_01 -> STEP_04 [style="invis"];)"},
         {R"(-> B1 [style="invis"])", R"(-> STEP_01 [style="invis"])", "nslimit"},
         {"    B1 ~~~ B4", "    STEP_01 ~~~ STEP_04"}},
        {"paragraphs run in sequence",
         &run,
         true,
         {R"(    _main_ -> T_01 [style="invis"];)", R"(    T_01 -> W_01 [style="invis"];)",
          // a jump would chain the tests into one long column; its text stands beside it
          R"(    T_01 -> W_01 [penwidth="2", xlabel="GO TO", color="#d6336c", style="dashed", constraint="false"];)"},
         {R"(-> CHECK_P [style="invis"])", "nslimit"}},
        // No invisible link names the hidden paragraph: every link joins declared ids.
        {"paragraphs run in sequence, unreachable ones hidden", &run, false, {}, {"    UNUSED_P [label="}},
        {"a chart as large as the quicker placement",
         &many,
         true,
         {"    nslimit=0.01;", "    mclimit=0.1;",
          R"(    _main_ -> T_001 [penwidth="2", xlabel="GO TO", color="#d6336c", style="dashed", constraint="false"];)"},
         {R"(-> CHECK_P [style="invis"])"}},
        {"a small chart", &small, true, {}, {"invis", "constraint", "nslimit", "rank="}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto program = cobol_program(*c.procedure, {"01  WS-X  PIC 9."});
        ASSERT_TRUE(program);
        const RoutegraphReport report = analysis::RoutegraphAnalyzer().analyze(*program);
        const std::string dot =
            DotFlowchartGenerator().generate(report, FlowchartOptions{.show_unreachable = c.show_unreachable});
        for (const std::string& line : c.present) EXPECT_TRUE(has_line(dot, line)) << line << "\n" << dot;
        for (const std::string& text : c.absent) EXPECT_EQ(dot.find(text), std::string::npos) << text << "\n" << dot;
        const DocumentIds ids = ids_of(dot, true);
        const auto links = invisible_links(dot);
        // Works in both directions: the small program must have no invisible links, and each of
        // the others must have at least one.
        EXPECT_EQ(links.empty(), c.procedure == &small) << dot;
        std::set<std::string> stacked;
        for (const auto& [above, below] : links) {
            // Matters most when unreachable procedures are hidden: a layout link to a hidden one
            // would bring it back as a bare node.
            EXPECT_TRUE(ids.declared.contains(above)) << above;
            EXPECT_TRUE(ids.declared.contains(below)) << below;
            // `insert` reports false for an id that is already present. One link from above per
            // procedure keeps the columns separate; two would tie them together and pull the
            // procedure below the lower of them.
            EXPECT_TRUE(stacked.insert(below).second) << below << " is stacked twice";
        }
        // Keeps the columns short whatever the size of the program. Chaining the 150 tests one
        // below the other would give a stack far above 10 and fail here.
        EXPECT_LE(longest_stack(links), 10U) << dot;
        // Mermaid stacks what a paragraph leads to in the same rows, by links of its own.
        const std::string mermaid =
            MermaidFlowchartGenerator().generate(report, FlowchartOptions{.show_unreachable = c.show_unreachable});
        for (const std::string& line : c.mermaid_present) EXPECT_TRUE(has_line(mermaid, line)) << line << "\n" << mermaid;
        const DocumentIds mermaid_ids = ids_of(mermaid, false);
        static const std::regex layout_link(R"(^    ([A-Za-z0-9_]+) ~~~ ([A-Za-z0-9_]+)$)");
        std::istringstream mermaid_lines(mermaid);
        std::smatch match;
        for (std::string line; std::getline(mermaid_lines, line);) {
            // The edge pattern in `ids_of` passes over `~~~` links, so their ends are checked here
            // separately. Mermaid would also draw an undeclared id as a box of its own, even
            // though the link itself is invisible.
            if (!std::regex_search(line, match, layout_link)) continue;
            EXPECT_TRUE(mermaid_ids.declared.contains(match[1])) << line;
            EXPECT_TRUE(mermaid_ids.declared.contains(match[2])) << line;
        }
    }
}

}  // namespace
}  // namespace ferrowick::generators
