/*
 * Parses small COBOL programs with cobol_program, runs RoutegraphAnalyzer over them and checks the
 * resulting report: nodes, edges, branches with their arms, calls, unreachable procedures, missing
 * targets and loops. The first test compares one program in full through expect_nodes and
 * expect_edges. Later ones take a single rule each, such as which paragraphs fall through, and use
 * edges_of and cycle_texts to pick out the part they need. Others set the reduced report from
 * branches against the full one, and the last ones feed odd, large and deeply nested programs.
 */
#include "ferrowick/analysis/routegraph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "analysis/cobolkit.h"
#include "ferrowick/generators/flowchart.h"
#include "ferrowick/models/statements.h"
#include "ferrowick/support/json.h"

namespace ferrowick::analysis::routegraph {
namespace {

using testing::analysis::cobol_program;
using testing::analysis::Lines;
using Names = std::vector<std::string>;

// WS-PGM has an initial value, yet the first test expects its dynamic call to lead to the name
// WS-PGM: the VALUE clause alone does not resolve a call.
const Lines STORAGE{"01  WS-I     PIC 9(3).", "01  WS-CODE  PIC X.", "01  WS-PGM   PIC X(8) VALUE 'SUBA'."};

// Line numbers below count from the PROCEDURE DIVISION header at line 8.
const Lines FLOW_PROGRAM{
    "MAIN-PARA.",                                  // 9
    "    PERFORM INIT-PARA THRU INIT-EXIT.",       // 10
    "    PERFORM WORK-PARA UNTIL WS-I > 10.",      // 11
    "    IF WS-CODE = 'A'",                        // 12
    "        CALL 'SUBA'",                         // 13
    "        IF WS-I = 1",                         // 14
    "            CALL WS-PGM",                     // 15
    "        END-IF",                              // 16
    "    ELSE",                                    // 17
    "        DISPLAY 'NO'",                        // 18
    "    END-IF.",                                 // 19
    "    EVALUATE WS-CODE",                        // 20
    "        WHEN 'X' MOVE 1 TO WS-I",             // 21
    "        WHEN 'Y' THRU 'Z' CONTINUE",          // 22
    "        WHEN OTHER GO TO END-PARA",           // 23
    "    END-EVALUATE.",                           // 24
    "    GO TO DISPATCH-PARA.",                    // 25
    "INIT-PARA.",                                  // 26
    "    MOVE 0 TO WS-I.",                         // 27
    "INIT-MID.",                                   // 28
    "    CONTINUE.",                               // 29
    "INIT-EXIT.",                                  // 30
    "    EXIT.",                                   // 31
    "WORK-PARA.",                                  // 32
    "    PERFORM 3 TIMES ADD 1 TO WS-I END-PERFORM.",  // 33
    "DISPATCH-PARA.",                              // 34
    "    GO TO INIT-PARA WORK-PARA DEPENDING ON WS-I.",  // 35
    "    ALTER END-PARA TO PROCEED TO MAIN-PARA.",  // 36
    "END-PARA.",                                   // 37
    "    STOP RUN.",                               // 38
    "ORPHAN-PARA.",                                // 39
    "    GOBACK.",                                 // 40
};

struct NodeRow {
    std::string name;
    std::string type;
    std::int64_t line;
    std::int64_t statements;
    bool entry;
    // One optional stands for two facts: expect_nodes also derives the expected is_exit_point from
    // whether a kind is given.
    std::optional<std::string> exit_kind;
    std::optional<std::int64_t> exit_line;
};

// Rows are matched by position, so the order of the nodes in the report is checked too.
void expect_nodes(const RoutegraphReport& report, const std::vector<NodeRow>& rows) {
    // Leaves this helper before the loop could index past the shorter list. The calling test
    // itself goes on after the return.
    ASSERT_EQ(report.nodes.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const FlowNode& node = report.nodes[i];
        const NodeRow& row = rows[i];
        EXPECT_EQ(node.name, row.name);
        EXPECT_EQ(node.procedure_type, row.type) << row.name;
        EXPECT_EQ(node.line, row.line) << row.name;
        EXPECT_EQ(node.statement_count, row.statements) << row.name;
        EXPECT_EQ(node.is_entry_point, row.entry) << row.name;
        EXPECT_EQ(node.exit_statement_kind, row.exit_kind) << row.name;
        EXPECT_EQ(node.is_exit_point, row.exit_kind.has_value()) << row.name;
        // Turns an optional location into an optional line, so that a missing location can be
        // compared with a row that expects none.
        std::optional<std::int64_t> exit_line;
        if (node.exit_statement_location) exit_line = node.exit_statement_location->line;
        EXPECT_EQ(exit_line, row.exit_line) << row.name;
    }
}

// source, target, edge type, condition, is_loop, thru target, range members
struct EdgeRow {
    std::string source;
    std::string target;
    std::string type;
    // The fields from here on have defaults, so a row for a plain edge names just its two ends and
    // its type.
    std::string condition = {};
    bool loop = false;
    std::optional<std::string> thru = std::nullopt;
    Names range = {};
};

// The order of the edges is checked as well: those from statements come in the order of the walk
// through the source, and the fall-through edges follow at the end.
void expect_edges(const RoutegraphReport& report, const std::vector<EdgeRow>& rows) {
    ASSERT_EQ(report.edges.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const FlowEdge& edge = report.edges[i];
        const EdgeRow& row = rows[i];
        // Two edges may share both ends, as the SORT and MERGE edges from M1 to O1 do, so the
        // index is part of the message.
        const std::string where = "edge " + std::to_string(i) + " " + row.source + " -> " + row.target;
        EXPECT_EQ(edge.source, row.source) << where;
        EXPECT_EQ(edge.target, row.target) << where;
        EXPECT_EQ(edge.edge_type.value(), row.type) << where;
        EXPECT_EQ(edge.condition, row.condition) << where;
        EXPECT_EQ(edge.is_loop, row.loop) << where;
        EXPECT_EQ(edge.thru_target, row.thru) << where;
        // The members are copied out into a plain vector so that they can be compared with the
        // row.
        EXPECT_EQ(edge.range_members.to_vector(), row.range) << where;
    }
}

TEST(RoutegraphAnalyzer, NodesEdgesAndBranchesOfASmallProgram) {
    auto program = cobol_program(FLOW_PROGRAM, STORAGE, "FLOW1");
    const RoutegraphReport report = RoutegraphAnalyzer().analyze(*program);
    EXPECT_EQ(report.program_name, "FLOW1");
    // A node's statement count includes nested statements. MAIN-PARA has 12: two PERFORMs, two
    // IFs, two CALLs, DISPLAY, EVALUATE, MOVE, CONTINUE and two GO TOs. An EXIT on its own, as in
    // INIT-EXIT, does not make an exit point.
    expect_nodes(report, {
                             {"MAIN-PARA", "PARAGRAPH", 9, 12, true, std::nullopt, std::nullopt},
                             {"INIT-PARA", "PARAGRAPH", 26, 1, false, std::nullopt, std::nullopt},
                             {"INIT-MID", "PARAGRAPH", 28, 1, false, std::nullopt, std::nullopt},
                             {"INIT-EXIT", "PARAGRAPH", 30, 1, false, std::nullopt, std::nullopt},
                             {"WORK-PARA", "PARAGRAPH", 32, 2, false, std::nullopt, std::nullopt},
                             {"DISPATCH-PARA", "PARAGRAPH", 34, 2, false, std::nullopt, std::nullopt},
                             {"END-PARA", "PARAGRAPH", 37, 1, false, "STOP RUN", 38},
                             {"ORPHAN-PARA", "PARAGRAPH", 39, 1, false, "GOBACK", 40},
                         });
    // A PERFORM with THRU gives two edges, and the first of them carries the range. A nested
    // branch hangs from the arm it stands in, so B2 comes from B1-THEN, while calls and jumps
    // leave from the procedure itself. The ALTER edge starts at END-PARA, the paragraph it
    // changes, and not at DISPATCH-PARA, where it is written. MAIN-PARA has no fall-through
    // because it ends in a plain GO TO; DISPATCH-PARA has one because a GO TO DEPENDING can pass
    // on to what follows.
    expect_edges(report, {
                             {"MAIN-PARA", "INIT-PARA", "PERFORM", "", false, "INIT-EXIT",
                              {"INIT-PARA", "INIT-MID", "INIT-EXIT"}},
                             {"MAIN-PARA", "INIT-EXIT", "PERFORM_THRU"},
                             {"MAIN-PARA", "WORK-PARA", "PERFORM", "WS-I > 10", true},
                             {"MAIN-PARA", "B1", "IF_BRANCH"},
                             {"B1", "B1-THEN", "IF_THEN"},
                             {"B1", "B1-ELSE", "IF_ELSE"},
                             {"MAIN-PARA", "SUBA", "CALL"},
                             {"B1-THEN", "B2", "IF_BRANCH"},
                             {"B2", "B2-THEN", "IF_THEN"},
                             {"B2", "B2-ELSE", "IF_ELSE"},
                             {"MAIN-PARA", "WS-PGM", "CALL_DYNAMIC"},
                             {"MAIN-PARA", "B3", "EVALUATE_BRANCH"},
                             {"B3", "B3-WHEN-1", "EVALUATE_WHEN", "\"X\""},
                             {"B3", "B3-WHEN-2", "EVALUATE_WHEN", "\"Y\" THRU \"Z\""},
                             {"B3", "B3-OTHER", "EVALUATE_WHEN_OTHER"},
                             {"MAIN-PARA", "END-PARA", "GOTO"},
                             {"MAIN-PARA", "DISPATCH-PARA", "GOTO"},
                             {"DISPATCH-PARA", "INIT-PARA", "GOTO_DEPENDING"},
                             {"DISPATCH-PARA", "WORK-PARA", "GOTO_DEPENDING"},
                             {"END-PARA", "MAIN-PARA", "ALTER"},
                             {"INIT-PARA", "INIT-MID", "FALL_THROUGH"},
                             {"INIT-MID", "INIT-EXIT", "FALL_THROUGH"},
                             {"INIT-EXIT", "WORK-PARA", "FALL_THROUGH"},
                             {"WORK-PARA", "DISPATCH-PARA", "FALL_THROUGH"},
                             {"DISPATCH-PARA", "END-PARA", "FALL_THROUGH"},
                         });
    ASSERT_EQ(report.branch_nodes.size(), 3u);
    // An arm's count takes just its direct statements, unlike a node's: B1-THEN has 2, the CALL
    // and the inner IF. Its call targets are gathered at any depth, so WS-PGM from the inner IF is
    // there too. Literals are shown in double quotes though the source has single ones.
    EXPECT_EQ(support::dumps(report.branch_nodes[0].to_dict()),
              R"({"node_id": "B1", "branch_type": "IF", "guardphrase": "WS-CODE = \"A\"", "location": {"line": 12, "column": 12}, )"
              R"("procedure": "MAIN-PARA", "arms": [{"arm_id": "B1-THEN", "label": "THEN", "arm_type": "THEN", )"
              R"("summary": "CALL SUBA", "statement_count": 2, "nested_call_targets": ["SUBA", "WS-PGM"], )"
              R"("exit_statement_kind": null, "exit_statement_location": null}, )"
              R"({"arm_id": "B1-ELSE", "label": "ELSE", "arm_type": "ELSE", "summary": "DISPLAY \"NO\"", )"
              R"("statement_count": 1, "nested_call_targets": [], "exit_statement_kind": null, "exit_statement_location": null}]})");
    const BranchNode& inner = report.branch_nodes[1];
    // The inner IF has its own branch record, numbered after the one that encloses it.
    EXPECT_EQ(inner.guardphrase, "WS-I = 1");
    ASSERT_EQ(inner.arms.size(), 2u);
    EXPECT_EQ(inner.arms[0].nested_call_targets, Names{"WS-PGM"});
    EXPECT_EQ(inner.arms[1].summary, std::nullopt);  // an IF always has an ELSE arm
    EXPECT_EQ(inner.arms[1].statement_count, 0);
    const BranchNode& evaluate = report.branch_nodes[2];
    EXPECT_EQ(evaluate.branch_type, "EVALUATE");
    // An EVALUATE has its subject as the guardphrase; the tests of the WHENs are in the arm
    // labels.
    EXPECT_EQ(evaluate.guardphrase, "WS-CODE");
    // Four lists filled in step, so that one comparison covers a field across the arms, their
    // order included.
    Names labels, ids, types, summaries;
    for (const BranchArm& arm : evaluate.arms) {
        labels.push_back(arm.label);
        ids.push_back(arm.arm_id);
        types.push_back(arm.arm_type);
        // An arm without a summary would show up as a dash in the list.
        summaries.push_back(arm.summary.value_or("-"));
    }
    EXPECT_EQ(labels, (Names{"WHEN \"X\"", "WHEN \"Y\" THRU \"Z\"", "WHEN OTHER"}));
    EXPECT_EQ(ids, (Names{"B3-WHEN-1", "B3-WHEN-2", "B3-OTHER"}));
    EXPECT_EQ(types, (Names{"WHEN", "WHEN", "WHEN_OTHER"}));
    EXPECT_EQ(summaries, (Names{"MOVE 1 TO WS-I", "CONTINUE", "GO TO END-PARA"}));
    // No statement names ORPHAN-PARA, and END-PARA just before it ends in STOP RUN, so nothing
    // falls into it either.
    EXPECT_EQ(report.unreachable_nodes, Names{"ORPHAN-PARA"});
    // A dynamic call is listed under the name of its data item, with the line of the CALL and the
    // procedure that holds it.
    EXPECT_EQ(support::dumps(Json(report.external_calls)),
              R"([{"program": "SUBA", "is_dynamic": false, "line": 13, "source": "MAIN-PARA"}, )"
              R"({"program": "WS-PGM", "is_dynamic": true, "line": 15, "source": "MAIN-PARA"}])");
    Names kinds;
    for (const Json& cycle : report.cycle_details) kinds.push_back(cycle["kind"].get<std::string>() + ":" + support::dumps(cycle["nodes"]));
    // The loops are in the order they close. DISPATCH-PARA closes the first two with its GO TO
    // DEPENDING, back to INIT-PARA and then to WORK-PARA; the ALTER edge from END-PARA to
    // MAIN-PARA closes the third. Fall-through hops among the others make all three MIXED.
    EXPECT_EQ(kinds, (Names{R"(MIXED:["INIT-PARA", "INIT-MID", "INIT-EXIT", "WORK-PARA", "DISPATCH-PARA"])",
                            R"(MIXED:["WORK-PARA", "DISPATCH-PARA"])",
                            R"(MIXED:["MAIN-PARA", "INIT-PARA", "INIT-MID", "INIT-EXIT", "WORK-PARA", "DISPATCH-PARA", "END-PARA"])"}));
    // Every THRU range of the report shares the one procedure order.
    EXPECT_EQ(report.edges[0].range_members[2], "INIT-EXIT");
}

// Names of the report's edges of the given kinds, as "SOURCE>TARGET".
Names edges_of(const RoutegraphReport& report, std::initializer_list<FlowEdgeType> types) {
    Names out;
    // Keeps the report's order and repeats a pair that has several edges of the wanted kinds, so
    // expected lists must do the same.
    for (const FlowEdge& edge : report.edges) {
        if (std::find(types.begin(), types.end(), edge.edge_type) != types.end()) out.push_back(edge.source + ">" + edge.target);
    }
    return out;
}

// Gives a loop as its kind, a colon and its nodes in the spacing of the default JSON dump, which
// the expected raw strings must copy.
Names cycle_texts(const RoutegraphReport& report) {
    Names out;
    for (const Json& cycle : report.cycle_details) out.push_back(cycle["kind"].get<std::string>() + ":" + support::dumps(cycle["nodes"]));
    return out;
}

// EMP-OK is a condition name on WS-OK; the test of conditions as written relies on it for NOT
// EMP-OK.
const Lines MAIN_LINE_STORAGE{"01  WS-X     PIC 9.", "01  WS-OK    PIC X.", "    88 EMP-OK VALUE 'Y'."};

// The statements before the first paragraph are the program's entry.
TEST(RoutegraphAnalyzer, TheMainLineIsTheEntry) {
    auto program = cobol_program({
        "    READ F1.",                            // 10
        "    PERFORM INIT-P.",                     // 11
        "    IF WS-X = 1 PERFORM WORK-P END-IF.",  // 12
        "    STOP RUN.",                           // 13
        "INIT-P.",                                 // 14
        "    MOVE 0 TO WS-X.",
        "WORK-P.",
        "    DISPLAY 'W'.",
        "UNUSED-P.",
        "    DISPLAY 'U'.",
    }, MAIN_LINE_STORAGE);
    const RoutegraphReport report = RoutegraphAnalyzer().analyze(*program);
    // Three paragraphs are written, and the fourth node holds the statements that stand before
    // them.
    ASSERT_EQ(report.nodes.size(), 4u);
    const FlowNode& main = report.nodes[0];
    EXPECT_EQ(main.name, "(main)");
    EXPECT_TRUE(main.is_entry_point);
    EXPECT_FALSE(report.nodes[1].is_entry_point);
    // Counts READ, the two PERFORMs, the IF and STOP RUN, the second PERFORM being inside the IF.
    EXPECT_EQ(main.statement_count, 5);
    EXPECT_EQ(main.exit_statement_kind, "STOP RUN");
    EXPECT_TRUE(main.is_exit_point);
    // The PERFORM inside the IF still leaves from (main); an arm is the source of nested branches,
    // not of transfers.
    EXPECT_EQ(edges_of(report, {FlowEdgeType::PERFORM, FlowEdgeType::IF_BRANCH}),
              (Names{"(main)>INIT-P", "(main)>B1", "(main)>WORK-P"}));
    ASSERT_EQ(report.branch_nodes.size(), 1u);
    EXPECT_EQ(report.branch_nodes[0].procedure, "(main)");
    // INIT-P and WORK-P are only performed: they return and pass nothing on.
    EXPECT_EQ(edges_of(report, {FlowEdgeType::FALL_THROUGH}), Names{});
    // WORK-P stands just before UNUSED-P but returns to its PERFORM, so control does not run on
    // into it.
    EXPECT_EQ(report.unreachable_nodes, Names{"UNUSED-P"});
    EXPECT_TRUE(report.cycle_details.empty());
}

// A terminating statement ends the arm it stands in; the procedure goes on.
TEST(RoutegraphAnalyzer, ATerminalInABranchEndsThatArmOnly) {
    auto program = cobol_program({
        "MAIN-P.",                                  // 9
        "    IF WS-X = 1",                          // 10
        "        DISPLAY 'OPEN FAILED'",            // 11
        "        STOP RUN",                         // 12
        "    ELSE",
        "        EVALUATE WS-X",                    // 14
        "            WHEN 2 EXEC CICS XCTL PROGRAM('NEXT') END-EXEC",  // 15
        "            WHEN 3 CALL 'CEE3ABD'",        // 16
        "        END-EVALUATE",
        "    END-IF.",
        "    PERFORM NEXT-P.",
        "NEXT-P.",                                  // 20
        "    GOBACK.",                              // 21
    }, MAIN_LINE_STORAGE);
    const RoutegraphReport report = RoutegraphAnalyzer().analyze(*program);
    const FlowNode& main = report.nodes[0];
    // STOP RUN, XCTL and the abending CALL stand inside arms, and the PERFORM after END-IF can
    // still be reached, so the paragraph as a whole is no exit point.
    EXPECT_FALSE(main.is_exit_point);
    EXPECT_EQ(main.exit_statement_kind, std::nullopt);
    EXPECT_TRUE(main.has_stop_run && main.has_return && main.has_abend);  // ways out of a loop
    ASSERT_EQ(report.branch_nodes.size(), 2u);
    const auto& arms = report.branch_nodes[0].arms;
    EXPECT_EQ(arms[0].exit_statement_kind, "STOP RUN");
    EXPECT_EQ(arms[0].exit_statement_location->line, 12);
    // The ELSE arm holds an EVALUATE whose two WHENs both end the run, but it has no WHEN OTHER,
    // so control can pass through and the arm has no exit of its own.
    EXPECT_EQ(arms[1].exit_statement_kind, std::nullopt);
    const auto& whens = report.branch_nodes[1].arms;
    EXPECT_EQ(whens[0].exit_statement_kind, "EXEC CICS XCTL");
    EXPECT_EQ(whens[1].exit_statement_kind, "CALL CEE3ABD");
    // Follows from the paragraph not being an exit point: after the PERFORM, control runs on into
    // NEXT-P.
    EXPECT_EQ(edges_of(report, {FlowEdgeType::FALL_THROUGH}), Names{"MAIN-P>NEXT-P"});
    EXPECT_EQ(report.nodes[1].exit_statement_kind, "GOBACK");
    EXPECT_TRUE(report.unreachable_nodes.empty());
}

// Declarative sections run when their USE condition arises: reached, but neither the entry
// nor a way into the main procedures.
TEST(RoutegraphAnalyzer, DeclarativesAreHandlers) {
    auto program = cobol_program({
        "DECLARATIVES.",
        "IN-ERROR SECTION.",
        "    USE AFTER ERROR PROCEDURE ON F1.",
        "IN-ERROR-P.",
        "    DISPLAY 'ERROR'.",
        "IN-ERROR-EXIT.",
        "    EXIT.",
        "END DECLARATIVES.",
        "MAIN SECTION.",
        "MAIN-P.",
        "    PERFORM WORK-P.",
        "    STOP RUN.",
        "WORK-P.",
        "    DISPLAY 'W'.",
    });
    const RoutegraphReport report = RoutegraphAnalyzer().analyze(*program);
    Names names, handlers, entries;
    for (const FlowNode& node : report.nodes) {
        names.push_back(node.name);
        if (node.is_handler) handlers.push_back(node.name);
        if (node.is_entry_point) entries.push_back(node.name);
    }
    EXPECT_EQ(names, (Names{"IN-ERROR", "IN-ERROR-P", "IN-ERROR-EXIT", "MAIN", "MAIN-P", "WORK-P"}));
    EXPECT_EQ(handlers, (Names{"IN-ERROR", "IN-ERROR-P", "IN-ERROR-EXIT"}));
    // The first section in the source is a handler; the entry is the first procedure after END
    // DECLARATIVES.
    EXPECT_EQ(entries, Names{"MAIN"});
    // Handlers fall through among themselves, but IN-ERROR-EXIT does not lead on into MAIN. MAIN-P
    // stops and WORK-P returns, so they add nothing.
    EXPECT_EQ(edges_of(report, {FlowEdgeType::FALL_THROUGH}),
              (Names{"IN-ERROR>IN-ERROR-P", "IN-ERROR-P>IN-ERROR-EXIT", "MAIN>MAIN-P"}));
    // No PERFORM or GO TO names the handlers; they count as reached for being handlers.
    EXPECT_TRUE(report.unreachable_nodes.empty());
}

// A paragraph reached only by PERFORM returns at its end: no loop runs through its
// fall-through, while one entered by GO TO does fall into the next.
TEST(RoutegraphAnalyzer, OnlyLoopsARunCanTake) {
    auto program = cobol_program({
        "MAIN-P.",
        "    PERFORM SEND-SCREEN.",
        "    GO TO LOOP-A.",
        "SEND-SCREEN.",
        "    PERFORM POPULATE-HEADER.",
        "POPULATE-HEADER.",
        "    PERFORM READ-USER.",
        "READ-USER.",
        "    DISPLAY 'R'.",
        "LOOP-A.",
        "    IF WS-X = 1 STOP RUN END-IF.",
        "LOOP-B.",
        "    GO TO LOOP-A.",
    }, MAIN_LINE_STORAGE);
    const RoutegraphReport report = RoutegraphAnalyzer().analyze(*program);
    // SEND-SCREEN, POPULATE-HEADER and READ-USER follow one another in the source, but each is
    // entered by PERFORM alone, so none falls into the next. LOOP-A is entered by GO TO, and its
    // STOP RUN depends on a condition.
    EXPECT_EQ(edges_of(report, {FlowEdgeType::FALL_THROUGH}), (Names{"LOOP-A>LOOP-B"}));
    EXPECT_EQ(cycle_texts(report), (Names{R"(MIXED:["LOOP-A", "LOOP-B"])"}));
    ASSERT_EQ(report.cycle_components.size(), 1u);
    // The component has one closing edge, the GO TO from LOOP-B back to LOOP-A, and so shows one
    // loop.
    EXPECT_EQ(support::dumps(report.cycle_components[0]),
              R"({"nodes": ["LOOP-A", "LOOP-B"], "size": 2, "cycles_shown": 1, "closing_edges": 1})");
}

// A paragraph is known by its section: an unqualified GO TO X means the referring section's X.
TEST(RoutegraphAnalyzer, ParagraphsAreKeyedByTheirSection) {
    auto program = cobol_program({
        "S1 SECTION.",
        "A1.",
        "    GO TO X.",
        "X.",
        "    GO TO A2.",
        "A2.",
        "    STOP RUN.",
        "S2 SECTION.",
        "B1.",
        "    GO TO X.",
        "X.",
        "    GO TO A1.",
        "S3 SECTION.",
        "C1.",
        "    PERFORM X OF S2.",
        "    ALTER G OF S3 TO PROCEED TO X OF S2.",
        "    GO TO X IN S1.",
        "G.",
        "    GO TO.",
    });
    const RoutegraphReport report = RoutegraphAnalyzer().analyze(*program);
    Names names;
    // A name found in one section stays bare, while X, found in two, gets its section added to
    // tell the nodes apart. Section nodes have an empty section of their own, hence the bare
    // slash.
    for (const FlowNode& node : report.nodes) names.push_back(node.name + "/" + node.section);
    EXPECT_EQ(names,
              (Names{"S1/", "A1/S1", "X OF S1/S1", "A2/S1", "S2/", "B1/S2", "X OF S2/S2", "S3/", "C1/S3", "G/S3"}));
    // A qualified name means the paragraph of the section it names, an ALTER's as well.
    EXPECT_EQ(edges_of(report, {FlowEdgeType::GOTO, FlowEdgeType::PERFORM, FlowEdgeType::ALTER}),
              (Names{"A1>X OF S1", "X OF S1>A2", "B1>X OF S2", "X OF S2>A1", "C1>X OF S2", "G>X OF S2", "C1>X OF S1"}));
    EXPECT_TRUE(report.missing_procedures.empty());
    // A1 leads to X OF S1 and on to A2, which stops. Were the two paragraphs named X merged into
    // one, its GO TO A1 would close a loop that no run takes.
    EXPECT_TRUE(report.cycle_details.empty());
    // Being the target of an edge is not enough: X OF S2 has three edges leading to it, but they
    // come from B1, C1 and G, which are not reached themselves.
    EXPECT_EQ(report.unreachable_nodes, (Names{"S2", "B1", "X OF S2", "S3", "C1", "G"}));
    // The chart draws the ALTER to the paragraph of the section it names.
    const std::string chart = generators::MermaidFlowchartGenerator().generate(report);
    // The chart's node ids have underscores for the blanks of the qualified name.
    EXPECT_NE(chart.find(R"(G ==>|"ALTER"| X_OF_S2)"), std::string::npos) << chart;
    // Index 2 is X OF S1. One statement shows that it did not take in the GO TO of the other X.
    EXPECT_EQ(report.nodes[2].statement_count, 1);
}

// Conditions read as written; a reference to no procedure is listed with where it stands.
TEST(RoutegraphAnalyzer, ConditionsAndMissingProcedures) {
    auto program = cobol_program({
        "MAIN-P.",                                         // 9
        "    IF NOT EMP-OK DISPLAY 'A' END-IF.",           // 10
        "    IF NOT (WS-X = 1 OR WS-X = 2) DISPLAY 'B' END-IF.",
        "    PERFORM GHOST-P.",                            // 12
        "    STOP RUN.",
    }, MAIN_LINE_STORAGE);
    const RoutegraphReport report = RoutegraphAnalyzer().analyze(*program);
    ASSERT_EQ(report.branch_nodes.size(), 2u);
    EXPECT_EQ(report.branch_nodes[0].guardphrase, "NOT EMP-OK");
    // The parentheses around the OR are kept, since without them NOT would apply to the first
    // comparison alone.
    EXPECT_EQ(report.branch_nodes[1].guardphrase, "NOT (WS-X = 1 OR WS-X = 2)");
    // The kind of reference is recorded along with its line, which is that of the PERFORM and not
    // of the paragraph around it.
    EXPECT_EQ(support::dumps(Json(report.missing_procedures)),
              R"([{"name": "GHOST-P", "source": "MAIN-P", "edge_type": "PERFORM", "line": 12}])");
}

// The planner's part of the report equals the whole report's in the members it keeps (branch
// nodes, unreachable procedures, calls, missing procedures) and leaves nodes, edges and loops
// out: a main line with branches, calls and a GO TO DEPENDING, handlers, a PERFORM of a
// missing paragraph and a loop no run takes.
TEST(RoutegraphAnalyzer, ThePlannersPartKeepsTheBranchesAndTheUnreachedProcedures) {
    const std::vector<std::shared_ptr<models::CobolProgram>> programs{
        cobol_program(FLOW_PROGRAM, STORAGE, "FLOW1"),
        cobol_program({"DECLARATIVES.", "IN-ERROR SECTION.", "    USE AFTER ERROR PROCEDURE ON F1.", "IN-ERROR-P.",
                       "    DISPLAY 'ERROR'.", "END DECLARATIVES.", "MAIN SECTION.", "MAIN-P.",
                       "    IF WS-X = 1 PERFORM GHOST-P ELSE PERFORM WORK-P END-IF.", "    STOP RUN.", "WORK-P.",
                       "    DISPLAY 'W'.", "SPARE SECTION.", "LOOP-A.", "    EVALUATE WS-X WHEN 1 GO TO LOOP-B END-EVALUATE.", "LOOP-B.",
                       "    GO TO LOOP-A."},
                      MAIN_LINE_STORAGE),
    };
    // Summed over both programs and checked at the end: an empty cycle_details in the reduced
    // report proves something just when the full report has loops to leave out.
    std::size_t loops = 0;
    for (const auto& program : programs) {
        // Names the program in the failure messages of this round.
        SCOPED_TRACE(program->program_name);
        const RoutegraphReport whole = RoutegraphAnalyzer().analyze(*program);
        const RoutegraphReport part = RoutegraphAnalyzer().branches(*program);
        // These two guards keep the comparisons below from passing on two empty lists.
        ASSERT_FALSE(whole.branch_nodes.empty());
        ASSERT_FALSE(whole.unreachable_nodes.empty());
        EXPECT_EQ(part.program_name, whole.program_name);
        EXPECT_EQ(part.branch_nodes, whole.branch_nodes);
        EXPECT_EQ(part.unreachable_nodes, whole.unreachable_nodes);
        EXPECT_EQ(part.missing_procedures, whole.missing_procedures);
        EXPECT_EQ(part.external_calls, whole.external_calls);
        EXPECT_TRUE(part.nodes.empty());
        EXPECT_TRUE(part.edges.empty());
        EXPECT_TRUE(part.cycle_details.empty());
        EXPECT_TRUE(part.cycle_components.empty());
        loops += whole.cycle_details.size();
    }
    EXPECT_GT(loops, 0u);
}

// Each paragraph of a web of GO TOs jumps to three others: the loops are reported as one
// component with a bounded sample, not one loop per transfer.
TEST(RoutegraphAnalyzer, AWebOfGoTosGivesOneComponent) {
    // The first target of P0 to P2999 is the next paragraph, wrapping at the end, and this ring
    // alone joins them into one component. The other two targets add shortcuts: P0 goes to P1, P3
    // and P5, and P1 to P2, P10 and P18.
    const int n = 3000;
    Lines lines;
    for (int i = 0; i < n; ++i) {
        lines.push_back("P" + std::to_string(i) + ".");
        lines.push_back("    GO TO P" + std::to_string((i + 1) % n) + " P" + std::to_string((i * 7 + 3) % n) + " P" +
                        std::to_string((i * 13 + 5) % n) + " DEPENDING ON WS-X.");
    }
    const RoutegraphReport report = RoutegraphAnalyzer().analyze(*cobol_program(lines, MAIN_LINE_STORAGE));
    ASSERT_EQ(report.cycle_components.size(), 1u);
    EXPECT_EQ(report.cycle_components[0]["size"], n);
    // The sample is capped, while the next check makes sure that there are more closing edges than
    // the cap, so that the cap is really put to use.
    EXPECT_LE(report.cycle_details.size(), MAX_CYCLES_PER_COMPONENT);
    EXPECT_GT(report.cycle_components[0]["closing_edges"].get<std::size_t>(), MAX_CYCLES_PER_COMPONENT);
}

TEST(RoutegraphAnalyzer, DynamicCallsFollowTheValuesATrackerRunLeft) {
    auto program = cobol_program(FLOW_PROGRAM, STORAGE, "FLOW1");
    // CALL nodes are found by their class name (the self-CALL search relies on it).
    ASSERT_EQ(program->find_all_by_type("CallStatement").size(), 2u);
    // The values must be put on the nodes before analyze runs, as it reads them from the tree. The
    // cast holds because the search selects by that class name.
    for (const auto& node : program->find_all_by_type("CallStatement")) {
        auto call = std::static_pointer_cast<models::statements::CallStatement>(node);
        // One value is quoted and in lower case; the edges below show it without quotes and in
        // capitals.
        if (call->is_dynamic) call->set_possible_values({"'subb'", "SUBC"});
    }
    const RoutegraphReport report = RoutegraphAnalyzer().analyze(*program);
    Names dynamic;
    for (const FlowEdge& edge : report.edges) {
        if (edge.edge_type == FlowEdgeType::CALL_DYNAMIC) dynamic.push_back(edge.source + ">" + edge.target);
    }
    // One edge for each possible value takes the place of the single edge to WS-PGM.
    EXPECT_EQ(dynamic, (Names{"MAIN-PARA>SUBB", "MAIN-PARA>SUBC"}));
    EXPECT_EQ(report.branch_nodes[0].arms[0].nested_call_targets, (Names{"SUBA", "SUBB", "SUBC"}));
    // The list of calls still names the data item, as it has one entry per CALL and not one per
    // value.
    EXPECT_EQ(report.external_calls[1]["program"], "WS-PGM");
}

TEST(RoutegraphAnalyzer, SectionsSortProceduresAndExits) {
    auto program = cobol_program({
        "MAIN SECTION.",                                      // 9
        "M1.",                                                // 10
        "    SORT SF ON ASCENDING KEY K",                      // 11
        "        INPUT PROCEDURE S1 THRU S2",                  // 12
        "        OUTPUT PROCEDURE O1.",                        // 13
        "    MERGE MF ON ASCENDING KEY K USING F1 F2",         // 14
        "        OUTPUT PROCEDURE O1 THRU O1.",                // 15
        "    IF WS-I = 0 EXIT PROGRAM END-IF.",                // 16
        "    EXEC CICS RETURN END-EXEC.",                      // 17
        "WORK SECTION.",                                      // 18
        "S1.",                                                // 19
        "    DISPLAY 'S1'.",                                  // 20
        "S2.",                                                // 21
        "    EXEC CICS XCTL PROGRAM('NEXT') END-EXEC.",        // 22
        "O1.",                                                // 23
        "    GOBACK.",                                        // 24
    }, STORAGE);
    const RoutegraphReport report = RoutegraphAnalyzer().analyze(*program);
    // A section counts the statements of its paragraphs, so WORK has 3 from S1, S2 and O1. It does
    // not take over their exits: MAIN is no exit point although M1 ends in EXEC CICS RETURN.
    expect_nodes(report, {
                             {"MAIN", "SECTION", 9, 5, true, std::nullopt, std::nullopt},
                             {"M1", "PARAGRAPH", 10, 5, false, "EXEC CICS RETURN", 17},
                             {"WORK", "SECTION", 18, 3, false, std::nullopt, std::nullopt},
                             {"S1", "PARAGRAPH", 19, 1, false, std::nullopt, std::nullopt},
                             {"S2", "PARAGRAPH", 21, 1, false, "EXEC CICS XCTL", 22},
                             {"O1", "PARAGRAPH", 23, 1, false, "GOBACK", 24},
                         });
    const FlowNode& m1 = report.nodes[1];
    // The EXIT PROGRAM stands inside an IF: it sets this flag, while the exit kind of M1 comes
    // from the RETURN at its end.
    EXPECT_TRUE(m1.has_exit_program);
    EXPECT_TRUE(m1.has_return);
    EXPECT_FALSE(m1.has_stop_run || m1.has_goback);
    // A THRU that names the same paragraph twice still gives both edges, and its range has one
    // member. The plain OUTPUT PROCEDURE of the SORT gives one edge and no range.
    expect_edges(report, {
                             {"M1", "S1", "SORT_INPUT_PROCEDURE", "", false, "S2", {"S1", "S2"}},
                             {"M1", "S2", "SORT_INPUT_PROCEDURE_THRU"},
                             {"M1", "O1", "SORT_OUTPUT_PROCEDURE"},
                             {"M1", "O1", "MERGE_OUTPUT_PROCEDURE", "", false, "O1", {"O1"}},
                             {"M1", "O1", "MERGE_OUTPUT_PROCEDURE_THRU"},
                             {"M1", "B1", "IF_BRANCH"},
                             {"B1", "B1-THEN", "IF_THEN"},
                             {"B1", "B1-ELSE", "IF_ELSE"},
                             // The entry section falls into its first paragraph; M1 and S2 end
                             // with EXEC CICS RETURN and XCTL; S1 falls into S2 inside the SORT's
                             // THRU range, while WORK itself is never entered in sequence.
                             {"MAIN", "M1", "FALL_THROUGH"},
                             {"S1", "S2", "FALL_THROUGH"},
                         });
}

TEST(RoutegraphAnalyzer, BadInputGivesAReportWithoutCrashing) {
    struct Case {
        const char* name;
        Lines procedure;
        std::size_t nodes;
        std::size_t edges;
    };
    // Targets that do not exist still give edges but no nodes. The first row has 6: PERFORM, its
    // THRU, GO TO, ALTER and the two SORT procedures. An inverted THRU also gives its two edges.
    // Procedures that share one name, two paragraphs or a section and a paragraph, end up as one
    // node.
    const Case cases[] = {
        {"perform, go to, alter and sort of no procedure",
         {"P1.", "    PERFORM GHOST THRU P1.", "    GO TO NOWHERE.", "    ALTER GHOST TO PROCEED TO NOWHERE.",
          "    SORT SF ON ASCENDING KEY K", "        INPUT PROCEDURE NONE-1 OUTPUT PROCEDURE NONE-2."},
         1, 6},
        {"inverted THRU range", {"A.", "    PERFORM B THRU A.", "    STOP RUN.", "B.", "    GOBACK."}, 2, 2},
        {"GO TO without target", {"A.", "    GO TO.", "B.", "    GOBACK."}, 2, 1},
        {"duplicate paragraph names", {"A.", "    DISPLAY 1.", "A.", "    GO TO A."}, 1, 1},
        {"paragraph named like a section", {"S SECTION.", "S.", "    GO TO S."}, 1, 1},
        {"only a section header", {"S SECTION."}, 1, 0},
        {"only the main line", {"    DISPLAY 'X'.", "    STOP RUN."}, 1, 0},
    };
    for (const Case& c : cases) {
        auto program = cobol_program(c.procedure);
        // Stops the test before a null program would be dereferenced below.
        ASSERT_TRUE(program) << c.name;
        const RoutegraphReport report = RoutegraphAnalyzer().analyze(*program);
        EXPECT_EQ(report.nodes.size(), c.nodes) << c.name;
        EXPECT_EQ(report.edges.size(), c.edges) << c.name;
    }
    // No PROCEDURE DIVISION at all.
    auto empty = std::make_shared<models::CobolProgram>("EMPTY", models::SourceLocation(1, 8));
    const RoutegraphReport report = RoutegraphAnalyzer().analyze(*empty);
    EXPECT_TRUE(report.nodes.empty() && report.edges.empty() && report.cycle_details.empty());
    EXPECT_EQ(report.to_dict()["program_name"], "EMPTY");
}

// Ten thousand paragraphs chained by PERFORM with a GO TO loop through all of them.
TEST(RoutegraphAnalyzer, LongChainsAndDeepNesting) {
    Lines lines;
    const int n = 10000;
    for (int i = 0; i < n; ++i) {
        lines.push_back("P" + std::to_string(i) + ".");
        // The modulo sends the last paragraph back to P0, for the PERFORM here and for the GO TO
        // on the next line.
        lines.push_back("    PERFORM P" + std::to_string((i + 1) % n) + ".");
        lines.push_back("    GO TO P" + std::to_string((i + 1) % n) + ".");
    }
    const RoutegraphReport report = RoutegraphAnalyzer().analyze(*cobol_program(lines));
    EXPECT_EQ(report.nodes.size(), static_cast<std::size_t>(n));
    // Neighbours are joined by two parallel edges, yet the ring is reported once, by its nodes.
    ASSERT_EQ(report.cycle_details.size(), 1u);
    EXPECT_EQ(report.cycle_details[0]["length"], n);
    // PERFORM covers every hop, the wrap to P0 included, so it decides the kind although GO TO
    // covers every hop as well.
    EXPECT_EQ(report.cycle_details[0]["kind"], "PERFORM_RECURSION");

    // IFs nested far deeper than the front end builds them.
    using namespace models;
    // The tree is put together by hand here: program, division, paragraph and then the chain of
    // IFs, linked from the inside out once the chain is complete.
    auto program = std::make_shared<CobolProgram>("DEEP", SourceLocation(1, 8));
    auto division = std::make_shared<CobolDivision>("PROCEDURE", SourceLocation(2, 8));
    auto paragraph = std::make_shared<CobolParagraph>("P", SourceLocation(3, 8));
    auto outer = std::make_shared<statements::IfStatement>(SourceLocation(4, 12));
    auto current = outer;
    for (int i = 0; i < 20000; ++i) {
        auto next = std::make_shared<statements::IfStatement>(SourceLocation(5 + i, 12));
        // Each new IF becomes the one statement in the THEN arm of the IF before it, so the depth
        // grows by one per round.
        current->add_then_statement(next);
        current = next;
    }
    auto call = std::make_shared<statements::CallStatement>(SourceLocation(30000, 12));
    call->set_called_program("'DEEPSUB'", true);
    current->add_then_statement(call);
    paragraph->add_statement(outer);
    division->add_paragraph(paragraph);
    program->add_division(division);
    const RoutegraphReport deep = RoutegraphAnalyzer().analyze(*program);
    // The outer IF plus the 20000 added in the loop, with one branch record for each.
    EXPECT_EQ(deep.branch_nodes.size(), 20001u);
    // The call stands in the innermost IF, so its name has to be carried up through all the levels
    // to the outermost arm.
    EXPECT_EQ(deep.branch_nodes.front().arms[0].nested_call_targets, Names{"DEEPSUB"});
    // The 20001 IFs and the one CALL.
    EXPECT_EQ(deep.nodes[0].statement_count, 20002);
}

}  // namespace
}  // namespace ferrowick::analysis::routegraph
