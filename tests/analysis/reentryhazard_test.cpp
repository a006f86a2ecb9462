/*
 * Checks which control-flow loops and self-CALLs of a COBOL program are reported as hazards, and
 * with what wording and severity. The loop tests hand the analyzer a route graph report built in
 * memory, so that malformed or inconsistent graphs can be tried as well. The program tests parse
 * COBOL text and run the whole path: route graph, loop hazards, then the search for CALLs whose
 * target is the program's own name. Loop hazards come before CALL hazards in a report. Expected
 * sentences are assembled from shared constants, so a change of wording in the analyzer has to be
 * repeated here.
 */
#include "ferrowick/analysis/reentryhazard.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/cobolkit.h"
#include "ferrowick/analysis/routegraph.h"
#include "ferrowick/models/statements/call.h"
#include "ferrowick/support/json.h"

namespace ferrowick::analysis {
namespace {

using routegraph::FlowEdge;
using routegraph::FlowEdgeType;
using routegraph::FlowNode;
using routegraph::RoutegraphReport;
using testing::analysis::cobol_program;
using testing::analysis::Lines;
using Names = std::vector<std::string>;

// The sentences as the user reads them.
const std::string PERFORM_SENTENCE =
    " forms an out-of-line PERFORM cycle -- each paragraph PERFORMs the next, back to the first. Standard COBOL does "
    "not support re-entering a paragraph while an earlier PERFORM of it is still active; this typically corrupts the "
    "return address and manifests as an infinite loop (or abend) at runtime, regardless of any UNTIL/TIMES/VARYING "
    "clause on the individual PERFORMs.";
// This and the next sentence follow a prefix such as "P1 -> P1 forms a GO TO", hence the leading
// blank and the missing subject.
const std::string ESCAPE_SENTENCE =
    " cycle, but at least one paragraph in the loop also has another way out (a branch to a paragraph outside the "
    "cycle, or a program-terminating statement) -- confirm that path is actually reachable before ruling out an "
    "infinite loop.";
const std::string CLOSED_SENTENCE =
    " cycle with no paragraph in the loop able to branch elsewhere or terminate the program -- this is an "
    "unconditional infinite loop.";
// Starts with the quote that closes the program name, so the text before it must end right after
// that name.
const std::string CALL_SENTENCE =
    "', the program's own PROGRAM-ID. COBOL programs are non-reentrant by default -- calling yourself, directly or "
    "via a dynamic value that can resolve to your own name, either abends on re-entry or recurses without a "
    "runtime-enforced bound.";

// The designated initialisers must follow the order in which FlowEdge declares its fields; fields
// left out take their defaults.
FlowEdge edge(const std::string& source, const std::string& target, FlowEdgeType type) {
    return {.source = source, .target = target, .edge_type = type};
}

// A node; `marks` names its terminating statements: 'S' STOP RUN, 'G' GOBACK, 'E' EXIT
// PROGRAM, 'R' CICS RETURN.
FlowNode node(const std::string& name, std::string_view marks = "") {
    // Letters can be combined in any order, and an empty string leaves all four flags false.
    FlowNode out{.name = name};
    out.has_stop_run = marks.find('S') != std::string_view::npos;
    out.has_goback = marks.find('G') != std::string_view::npos;
    out.has_exit_program = marks.find('E') != std::string_view::npos;
    out.has_return = marks.find('R') != std::string_view::npos;
    return out;
}

// These constants are edge types, not the mark letters of node(): the string "G" marks a GOBACK,
// while the constant G is a GO TO edge.
const FlowEdgeType P = FlowEdgeType::PERFORM;
const FlowEdgeType G = FlowEdgeType::GOTO;
const FlowEdgeType F = FlowEdgeType::FALL_THROUGH;
const FlowEdgeType C = FlowEdgeType::CALL;

// Holds the fields that loop and CALL hazards are both compared on. Program, location and
// is_dynamic are checked separately in the program tests.
struct Risk {
    std::string mechanism;
    std::string severity;
    bool has_escape;
    Names procedures;
    std::string explanation;
};

// Compares by position, so the order of the hazards is part of the expectation.
void expect_risks(const std::vector<Reentryhazard>& risks, const std::vector<Risk>& expected) {
    // A failed assertion leaves only this helper, which keeps the indexing below in range; the
    // calling test goes on.
    ASSERT_EQ(risks.size(), expected.size());
    for (std::size_t i = 0; i < risks.size(); ++i) {
        SCOPED_TRACE("risk " + std::to_string(i));
        EXPECT_EQ(risks[i].mechanism, expected[i].mechanism);
        EXPECT_EQ(risks[i].severity, expected[i].severity);
        EXPECT_EQ(risks[i].has_escape, expected[i].has_escape);
        EXPECT_EQ(risks[i].procedures, expected[i].procedures);
        EXPECT_EQ(risks[i].explanation, expected[i].explanation);
    }
}

// The cycles are given as JSON text so that a case can hold entries of the wrong shape, such as
// null, a number or a nodes value that is not a list.
struct LoopCase {
    const char* name;
    const char* cycle_details;  // JSON text
    std::vector<FlowNode> nodes;
    std::vector<FlowEdge> edges;
    std::vector<Risk> risks;
};

// A PERFORM cycle is HIGH without an escape even if a member has a STOP RUN or performs a
// paragraph outside. A GO TO loop drops to MEDIUM when a member can end the program or has an edge
// to a name outside the loop. CALL edges do not count as such, nor do edges leading into the loop.
// Fall-through cycles, unknown kinds and malformed entries give no hazard.
TEST(ReentryhazardLoops, HazardsOfHandBuiltReports) {
    // The path repeats the first name at its end, so a loop of one paragraph shows that name
    // twice.
    const std::string goto_p1 = "P1 -> P1 forms a GO TO";
    const LoopCase cases[] = {
        {"no cycles", "[]", {node("A")}, {}, {}},
        {"fall-through loop", R"([{"kind":"FALL_THROUGH","nodes":["A","B"]}])", {node("A"), node("B")}, {}, {}},
        {"empty nodes", R"([{"kind":"PERFORM_RECURSION","nodes":[]}])", {}, {}, {}},
        {"no kind", R"([{"nodes":["A"]}])", {node("A")}, {}, {}},
        {"no nodes", R"([{"kind":"GOTO_LOOP"}])", {node("A")}, {}, {}},
        {"unknown kind", R"([{"kind":"RECURSION","nodes":["A"]}])", {node("A")}, {}, {}},
        {"malformed entries",
         R"([null, 3, {"kind":7,"nodes":["A"]}, {"kind":null,"nodes":["A"]}, {"kind":"GOTO_LOOP","nodes":"A"},
             {"kind":"GOTO_LOOP","nodes":["A",1]}])",
         {node("A")}, {}, {}},
        {"perform cycle", R"([{"kind":"PERFORM_RECURSION","nodes":["A","B"]}])", {node("A", "S"), node("B")},
         {edge("A", "B", P), edge("B", "A", P), edge("B", "X", P)},
         {{"PERFORM", "HIGH", false, {"A", "B"}, "A -> B -> A" + PERFORM_SENTENCE}}},
        {"goto loop with STOP RUN", R"([{"kind":"GOTO_LOOP","nodes":["P1"]}])", {node("P1", "S")},
         {edge("P1", "P1", G)}, {{"GOTO", "MEDIUM", true, {"P1"}, goto_p1 + ESCAPE_SENTENCE}}},
        {"goto loop with GOBACK", R"([{"kind":"GOTO_LOOP","nodes":["P1"]}])", {node("P1", "G")},
         {edge("P1", "P1", G)}, {{"GOTO", "MEDIUM", true, {"P1"}, goto_p1 + ESCAPE_SENTENCE}}},
        {"goto loop with EXIT PROGRAM", R"([{"kind":"GOTO_LOOP","nodes":["P1"]}])", {node("P1", "E")},
         {edge("P1", "P1", G)}, {{"GOTO", "MEDIUM", true, {"P1"}, goto_p1 + ESCAPE_SENTENCE}}},
        {"goto loop with CICS RETURN", R"([{"kind":"GOTO_LOOP","nodes":["P1"]}])", {node("P1", "R")},
         {edge("P1", "P1", G)}, {{"GOTO", "MEDIUM", true, {"P1"}, goto_p1 + ESCAPE_SENTENCE}}},
        {"closed goto loop", R"([{"kind":"GOTO_LOOP","nodes":["P1"]}])", {node("P1"), node("P2", "S")},
         {edge("P1", "P1", G), edge("P1", "P1", G), edge("P2", "P1", G)},
         {{"GOTO", "HIGH", false, {"P1"}, goto_p1 + CLOSED_SENTENCE}}},
        {"a PERFORM out of the loop is a way out", R"([{"kind":"GOTO_LOOP","nodes":["A","B"]}])",
         {node("A"), node("B"), node("X")}, {edge("A", "B", G), edge("B", "A", G), edge("B", "X", P)},
         {{"GOTO", "MEDIUM", true, {"A", "B"}, "A -> B -> A forms a GO TO" + ESCAPE_SENTENCE}}},
        {"a fall-through out of the loop is a way out", R"([{"kind":"GOTO_LOOP","nodes":["A"]}])",
         {node("A"), node("X")}, {edge("A", "A", G), edge("A", "X", F)},
         {{"GOTO", "MEDIUM", true, {"A"}, "A -> A forms a GO TO" + ESCAPE_SENTENCE}}},
        {"a CALL of another program is no way out", R"([{"kind":"GOTO_LOOP","nodes":["A"]}])", {node("A")},
         {edge("A", "A", G), edge("A", "SUBPROG", C)}, {{"GOTO", "HIGH", false, {"A"}, "A -> A forms a GO TO" + CLOSED_SENTENCE}}},
        {"mixed loop", R"([{"kind":"MIXED","nodes":["A","B"]}])", {node("A"), node("B")},
         {edge("A", "B", P), edge("B", "A", G)},
         {{"MIXED", "HIGH", false, {"A", "B"}, "A -> B -> A forms a PERFORM/GO TO" + CLOSED_SENTENCE}}},
        {"a loop name without a node still has edges", R"([{"kind":"GOTO_LOOP","nodes":["A","GHOST"]}])",
         {node("A")}, {edge("A", "GHOST", G), edge("GHOST", "A", G), edge("GHOST", "Z", G)},
         {{"GOTO", "MEDIUM", true, {"A", "GHOST"}, "A -> GHOST -> A forms a GO TO" + ESCAPE_SENTENCE}}},
        {"of two nodes of one name the later counts", R"([{"kind":"GOTO_LOOP","nodes":["A"]}])",
         {node("A", "S"), node("A")}, {edge("A", "A", G)},
         {{"GOTO", "HIGH", false, {"A"}, "A -> A forms a GO TO" + CLOSED_SENTENCE}}},
        {"a hub whose many exits stay inside, then one leaves",
         R"([{"kind":"GOTO_LOOP","nodes":["HUB","B","C"]}])", {node("HUB"), node("B"), node("C")},
         {edge("HUB", "B", G), edge("HUB", "B", G), edge("HUB", "C", G), edge("HUB", "HUB", G), edge("B", "C", G),
          edge("C", "HUB", G), edge("C", "B", F), edge("HUB", "OUT", G)},
         {{"GOTO", "MEDIUM", true, {"HUB", "B", "C"}, "HUB -> B -> C -> HUB forms a GO TO" + ESCAPE_SENTENCE}}},
        {"loops in order, the hazards of each kind",
         R"([{"kind":"GOTO_LOOP","nodes":["B"]}, {"kind":"FALL_THROUGH","nodes":["A"]},
             {"kind":"PERFORM_RECURSION","nodes":["A"]}])",
         {node("A"), node("B")}, {edge("B", "B", G), edge("A", "A", P)},
         {{"GOTO", "HIGH", false, {"B"}, "B -> B forms a GO TO" + CLOSED_SENTENCE},
          {"PERFORM", "HIGH", false, {"A"}, "A -> A" + PERFORM_SENTENCE}}},
    };
    // In the hub case the members are HUB, B and C. Seven edges, one of them doubled and one a
    // self-loop, stay inside; the last one, to OUT, makes the result MEDIUM. A check that gave up
    // after the first inner targets would report HIGH.
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(c.name);
        RoutegraphReport report;
        report.nodes = c.nodes;
        report.edges = c.edges;
        // Entries are copied one by one without checking, so the malformed ones reach the analyzer
        // as they are.
        for (const Json& entry : support::loads(c.cycle_details)) report.cycle_details.push_back(entry);
        expect_risks(ReentryhazardAnalyzer::_perform_goto_risks(report), c.risks);
    }
}

TEST(ReentryhazardLoops, HasEscapeAsked) {
    RoutegraphReport report;
    report.nodes = {node("A"), node("B"), node("C", "G")};
    report.edges = {edge("A", "B", G), edge("B", "A", G), edge("B", "C", F), edge("C", "A", G)};
    // A and B point at each other, which is no way out, but B also falls through to C, outside the
    // list.
    EXPECT_TRUE(ReentryhazardAnalyzer::_has_escape({"A", "B"}, report));
    EXPECT_TRUE(ReentryhazardAnalyzer::_has_escape({"C"}, report));
    // A repeated name acts like a single one: the members are just A, and its GO TO B leaves them.
    EXPECT_TRUE(ReentryhazardAnalyzer::_has_escape({"A", "A"}, report));
    // B and D have no node and no edges of their own. That is not taken as a way out, and the edge
    // from A to B stays inside.
    EXPECT_FALSE(ReentryhazardAnalyzer::_has_escape({"A", "B", "D"}, RoutegraphReport{.nodes = {node("A")},
                                                                                    .edges = {edge("A", "B", G)}}));
    // With no members there is nothing to leave from, although the report holds edges and a
    // GOBACK.
    EXPECT_FALSE(ReentryhazardAnalyzer::_has_escape({}, report));
}

// One program: its name, WORKING-STORAGE, PROCEDURE DIVISION and the hazards it gives.
struct ProgramCase {
    const char* name;
    // Set on the model after parsing, apart from the PROGRAM-ID in the source, so that blank,
    // padded and lower-case names can be tried.
    std::string program_name;
    Lines storage;
    Lines procedure;
    std::vector<Risk> risks;
    std::vector<std::int64_t> call_lines;  // of the CALL hazards, in order
};

// GoogleTest finds this overload through the namespace of the type and prints the case name on a
// failure, where it would otherwise dump the bytes of the struct.
void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.name; }

class ReentryhazardPrograms : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ReentryhazardPrograms, GiveTheirHazards) {
    const ProgramCase& c = GetParam();
    auto program = cobol_program(c.procedure, c.storage, "PROG1");
    ASSERT_NE(program, nullptr);
    // The source is parsed as PROG1 and renamed here. Blanks around the program name are ignored,
    // so "  prog1 " still matches, whereas a CALL value with a leading blank, ' PROG1', does not.
    // A name of blanks only gives no CALL hazard at all.
    program->program_name = c.program_name;
    const ReentryhazardReport report = ReentryhazardAnalyzer().analyze(*program);
    expect_risks(report.risks, c.risks);
    std::vector<std::int64_t> call_lines;
    for (const Reentryhazard& risk : report.risks) {
        if (risk.mechanism != "CALL") continue;
        // The hazard carries the trimmed, upper-case name, even where the case sets "  prog1 ".
        EXPECT_EQ(risk.program, "PROG1");
        // Ties the flag to the wording: the sentence says "dynamically" exactly when is_dynamic is
        // set.
        EXPECT_EQ(risk.is_dynamic, risk.explanation.starts_with("This CALL dynamically "));
        // Must hold before the location is read on the next line, since reading an empty optional
        // is undefined.
        ASSERT_TRUE(risk.location.has_value());
        call_lines.push_back(risk.location->line);
    }
    EXPECT_EQ(call_lines, c.call_lines);
}

// Built from CALL_SENTENCE, which has to stay defined above: within one source file such constants
// are initialised from top to bottom.
const std::string STATIC_CALL = "This CALL targets 'PROG1" + CALL_SENTENCE;
const std::string DYNAMIC_CALL = "This CALL dynamically targets 'PROG1" + CALL_SENTENCE;
const Lines PGM_ITEM{"01  WS-PGM  PIC X(8) VALUE 'prog1'.", "01  WS-X    PIC 9."};

// CALL lines: the PROCEDURE DIVISION header is line 5 plus the number of storage entries.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReentryhazardPrograms,
    ::testing::Values(
        ProgramCase{"no loops and no self-CALL", "PROG1", {},
                    {"MAIN-PARA.", "    PERFORM WORK-PARA.", "    CALL 'OTHER'.", "    STOP RUN.", "WORK-PARA.",
                     "    DISPLAY 1."},
                    {}, {}},
        ProgramCase{"PERFORM recursion", "PROG1", {},
                    {"A.", "    PERFORM B.", "    STOP RUN.", "B.", "    PERFORM C.", "C.", "    PERFORM B."},
                    {{"PERFORM", "HIGH", false, {"B", "C"}, "B -> C -> B" + PERFORM_SENTENCE}}, {}},
        ProgramCase{"GO TO loop with a STOP RUN inside an IF", "PROG1", {"01  WS-X  PIC 9."},
                    {"A.", "    GO TO B.", "B.", "    IF WS-X = 1", "        STOP RUN", "    END-IF.", "    GO TO B."},
                    {{"GOTO", "MEDIUM", true, {"B"}, "B -> B forms a GO TO" + ESCAPE_SENTENCE}}, {}},
        ProgramCase{"closed GO TO loop", "PROG1", {},
                    {"A.", "    GO TO B.", "B.", "    GO TO C.", "C.", "    GO TO B."},
                    {{"GOTO", "HIGH", false, {"B", "C"}, "B -> C -> B forms a GO TO" + CLOSED_SENTENCE}}, {}},
        ProgramCase{"PERFORM, fall-through and GO TO", "PROG1", {},
                    {"A.", "    PERFORM B.", "B.", "    GO TO A."},
                    {{"MIXED", "HIGH", false, {"A", "B"}, "A -> B -> A forms a PERFORM/GO TO" + CLOSED_SENTENCE}}, {}},
        ProgramCase{"static self-CALL", "PROG1", {}, {"MAIN-PARA.", "    CALL 'PROG1'.", "    GOBACK."},
                    {{"CALL", "HIGH", false, {}, STATIC_CALL}}, {7}},
        ProgramCase{"self-CALLs nested in IF, ON EXCEPTION and inline PERFORM", "PROG1", {"01  WS-X  PIC 9."},
                    {"MAIN-PARA.", "    IF WS-X = 1", "        CALL 'OTHER'", "            ON EXCEPTION",
                     "                CALL 'prog1'", "        END-CALL", "    END-IF.",
                     "    PERFORM 2 TIMES", "        CALL \"PROG1\"", "    END-PERFORM.", "    GOBACK."},
                    {{"CALL", "HIGH", false, {}, STATIC_CALL}, {"CALL", "HIGH", false, {}, STATIC_CALL}}, {11, 15}},
        ProgramCase{"dynamic self-CALL through a VALUE", "PROG1", PGM_ITEM,
                    {"MAIN-PARA.", "    CALL WS-PGM.", "    GOBACK."},
                    {{"CALL", "HIGH", false, {}, DYNAMIC_CALL}}, {9}},
        ProgramCase{"program name with blanks around it, lower case", "  prog1 ", PGM_ITEM,
                    {"MAIN-PARA.", "    CALL WS-PGM.", "    GOBACK."},
                    {{"CALL", "HIGH", false, {}, DYNAMIC_CALL}}, {9}},
        ProgramCase{"two matching values give one hazard", "PROG1", PGM_ITEM,
                    {"MAIN-PARA.", "    MOVE 'PROG1' TO WS-PGM.", "    MOVE \"Prog1\" TO WS-PGM.", "    CALL WS-PGM.",
                     "    GOBACK."},
                    {{"CALL", "HIGH", false, {}, DYNAMIC_CALL}}, {11}},
        ProgramCase{"a value with a blank before the name", "PROG1", {"01  WS-PGM  PIC X(8) VALUE ' PROG1'."},
                    {"MAIN-PARA.", "    CALL WS-PGM.", "    GOBACK."}, {}, {}},
        ProgramCase{"a dynamic CALL without values, its item named like the program", "PROG1",
                    {"01  PROG1  PIC X(8)."}, {"MAIN-PARA.", "    CALL PROG1.", "    GOBACK."}, {}, {}},
        ProgramCase{"unnamed program", "   ", PGM_ITEM,
                    {"MAIN-PARA.", "    CALL 'PROG1'.", "    CALL WS-PGM.", "    GOBACK."}, {}, {}},
        ProgramCase{"a contained program's CALL of the outer one", "PROG1", {},
                    {"MAIN-PARA.", "    GOBACK.", "IDENTIFICATION DIVISION.", "PROGRAM-ID. INNER.",
                     "PROCEDURE DIVISION.", "INNER-PARA.", "    CALL 'PROG1'.", "    GOBACK.", "END PROGRAM INNER.",
                     "END PROGRAM PROG1."},
                    {{"CALL", "HIGH", false, {}, STATIC_CALL}}, {12}}));

// Odd programs give the hazards of what their model holds, and no crash.
TEST(ReentryhazardAnalyzer, BadInputGivesAReport) {
    // Reduces a hazard to words such as "GOTO HIGH", since these cases are about which loops are
    // found and not about their text.
    struct Case {
        const char* name;
        Lines procedure;
        Names risks;  // mechanism and severity
    };
    // Of two paragraphs named A, the GO TO in the second one still gives a loop on A. A paragraph
    // sharing its section's name is likewise reported once. Source without paragraphs, or with
    // just a section header, gives an empty list.
    const Case cases[] = {
        {"duplicate paragraph names", {"A.", "    DISPLAY 1.", "A.", "    GO TO A."}, {"GOTO HIGH"}},
        {"paragraph named like a section", {"S SECTION.", "S.", "    GO TO S."}, {"GOTO HIGH"}},
        {"GO TO without target", {"A.", "    GO TO.", "B.", "    GOBACK."}, {}},
        // An edge to a name that is no procedure still leads out of the loop.
        {"PERFORM of no procedure", {"A.", "    PERFORM NOWHERE.", "    GO TO A."}, {"GOTO MEDIUM"}},
        {"only a section header", {"S SECTION."}, {}},
        {"no procedure at all", {"    DISPLAY 'X'.", "    STOP RUN."}, {}},
        // B and C are never reached: a run cannot take their loops.
        {"loops everywhere", {"A.", "    GO TO A.", "B.", "    GO TO B.", "C.", "    PERFORM C."}, {"GOTO HIGH"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto program = cobol_program(c.procedure);
        ASSERT_NE(program, nullptr);
        Names risks;
        // The loop runs over a data member of the returned temporary, which keeps the whole report
        // alive until the loop ends. Going through a function that returns a reference would not
        // give that guarantee in C++20.
        for (const Reentryhazard& risk : ReentryhazardAnalyzer().analyze(*program).risks) {
            risks.push_back(risk.mechanism + " " + risk.severity);
        }
        EXPECT_EQ(risks, c.risks);
    }
    // A model built without any division goes through the same analysis and must equal a default
    // report, with no hazards in it.
    models::CobolProgram empty("EMPTY", models::SourceLocation(1, 8));
    EXPECT_EQ(ReentryhazardAnalyzer().analyze(empty), ReentryhazardReport{});
}

// The search for CALLs goes by the node class: without it no self-CALL would ever be found.
TEST(ReentryhazardCalls, CallNodesAreFoundByTheirClassAtAnyDepth) {
    auto program = cobol_program({"MAIN-PARA.", "    IF WS-X = 1", "        PERFORM 2 TIMES", "            CALL 'PROG1'",
                                  "        END-PERFORM", "    END-IF.", "    CALL 'PROG1'.", "    GOBACK."},
                                 {"01  WS-X  PIC 9."}, "PROG1");
    // One CALL sits in an inline PERFORM inside an IF, the other directly in the paragraph.
    ASSERT_EQ(program->find_all_by_type("CallStatement").size(), 2U);
    // Called directly, without analyze() and its tracking of dynamic targets; literal targets are
    // matched all the same.
    EXPECT_EQ(ReentryhazardAnalyzer::_call_reentryhazards(*program).size(), 2U);
}

// The analyzer writes to the program it is given: tracking replaces possible_values in the CALL
// nodes. A program analysed twice must therefore not keep targets from the first run.
TEST(ReentryhazardCalls, EveryRunTracksTheTargetsAfresh) {
    auto program = cobol_program({"MAIN-PARA.", "    CALL WS-PGM.", "    GOBACK."}, {"01  WS-PGM  PIC X(8) VALUE 'OTHER'."},
                                 "PROG1");
    // The cast is unchecked and relies on the search by class name; index 0 relies on the source
    // holding a CALL.
    auto call = std::static_pointer_cast<models::statements::CallStatement>(program->find_all_by_type("CallStatement")[0]);
    // Kept as it is, this value would make the CALL look like a dynamic self-CALL and yield a
    // hazard.
    call->set_possible_values({"'PROG1'"});  // left by an earlier run on another model state
    EXPECT_TRUE(ReentryhazardAnalyzer().analyze(*program).risks.empty());
    // The tracker has put the item's VALUE in place of the planted one, and stores it without
    // quotes.
    EXPECT_EQ(call->possible_values, Names{"OTHER"});

    // Without a name the tracker does not run: the values stay as they were.
    call->set_possible_values({"'PROG1'"});
    // An empty name also leaves nothing for a target to match, so the planted 'PROG1' gives no
    // hazard.
    program->program_name = "";
    EXPECT_TRUE(ReentryhazardAnalyzer().analyze(*program).risks.empty());
    EXPECT_EQ(call->possible_values, Names{"'PROG1'"});
}

// A report passed in replaces the route graph only; the search for self-CALLs still goes through
// the program itself. Each run below therefore gives two hazards, a loop first and then the CALL.
TEST(ReentryhazardAnalyzer, AGivenReportIsUsedAsItIs) {
    auto program = cobol_program({"A.", "    PERFORM A.", "    CALL 'PROG1'."}, {}, "PROG1");
    RoutegraphReport other;
    // Neither this foreign program name nor the paragraph X, which the program does not have,
    // keeps the report from being used.
    other.program_name = "ELSEWHERE";
    other.nodes = {node("X")};
    other.edges = {edge("X", "X", G)};
    other.cycle_details = {support::loads(R"({"kind":"GOTO_LOOP","nodes":["X"]})")};
    // The loop on X is reported, while the program's own PERFORM of A is not, because no graph is
    // built when one is given.
    const ReentryhazardReport report = ReentryhazardAnalyzer().analyze(*program, &other);
    ASSERT_EQ(report.risk_count(), 2U);
    EXPECT_EQ(report.risks[0].procedures, Names{"X"});
    EXPECT_EQ(report.risks[1].mechanism, "CALL");

    // Built from the program when none is given: its own PERFORM loop comes first.
    const ReentryhazardReport own = ReentryhazardAnalyzer().analyze(*program);
    ASSERT_EQ(own.risk_count(), 2U);
    EXPECT_EQ(own.risks[0].mechanism, "PERFORM");
    EXPECT_EQ(own.risks[0].procedures, Names{"A"});
}

// The keys written depend on the mechanism. CALL entries have program and is_dynamic, the others
// has_escape, and procedures is left out when the list is empty, as for MIXED. A CALL with an
// empty program name still writes that key.
TEST(ReentryhazardReport, MapsKeepTheirKeysAndCountHighSeverity) {
    EXPECT_EQ(support::dumps(ReentryhazardReport{}.to_dict()),
              R"({"risks": [], "summary": {"risk_count": 0, "high_severity_count": 0}})");
    // Fields must be named in their declaration order, and those not named keep their defaults,
    // such as has_escape being false for the first entry.
    const ReentryhazardReport report{{
        {.mechanism = "PERFORM", .severity = "HIGH", .explanation = "p", .procedures = {"A", "B"}},
        {.mechanism = "GOTO", .severity = "MEDIUM", .explanation = "g", .procedures = {"C"}, .has_escape = true},
        {.mechanism = "CALL", .severity = "HIGH", .explanation = "c", .program = "PROG1", .is_dynamic = true},
        {.mechanism = "CALL", .severity = "HIGH", .explanation = "e", .program = ""},
        {.mechanism = "MIXED", .severity = "HIGH", .explanation = "m"},
    }};
    // Comparing the whole text also fixes the order of the keys. Of the five risks only the GOTO
    // one is MEDIUM, which gives a high_severity_count of 4.
    EXPECT_EQ(support::dumps(report.to_dict()),
              R"({"risks": [{"mechanism": "PERFORM", "severity": "HIGH", "explanation": "p", "procedures": ["A", "B"], )"
              R"("has_escape": false}, {"mechanism": "GOTO", "severity": "MEDIUM", "explanation": "g", "procedures": )"
              R"(["C"], "has_escape": true}, {"mechanism": "CALL", "severity": "HIGH", "explanation": "c", "program": )"
              R"("PROG1", "is_dynamic": true}, {"mechanism": "CALL", "severity": "HIGH", "explanation": "e", )"
              R"("program": "", "is_dynamic": false}, {"mechanism": "MIXED", "severity": "HIGH", "explanation": "m", )"
              R"("has_escape": false}], "summary": {"risk_count": 5, "high_severity_count": 4}})");
}

}  // namespace
}  // namespace ferrowick::analysis
