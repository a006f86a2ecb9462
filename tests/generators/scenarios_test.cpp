// Scenario planning on a small program run through the real analyses: arm outcomes, names,
// the text sort order, the greedy merge and its intents, the families; the arm-naming helpers
// as tables.
#include "ferrowick/generators/scenarios.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/analysiskit.h"
#include "ferrowick/analysis/routegraph.h"
#include "ferrowick/generators/data/storagemap.h"
#include "ferrowick/models/program.h"
#include "ferrowick/parser.h"
#include "ferrowick/preprocess/splicework.h"
#include "ferrowick/support/decimal.h"
#include "ferrowick/support/json.h"
#include "ferrowick/support/text.h"

namespace ferrowick::generators::scenarios {
namespace {

using namespace detail::scenarios;
using Lines = std::vector<std::string>;

constexpr std::string_view PLANS = R"(IDENTIFICATION DIVISION.
PROGRAM-ID. PLANS.
ENVIRONMENT DIVISION.
INPUT-OUTPUT SECTION.
FILE-CONTROL.
    SELECT IN-FILE ASSIGN TO INDD FILE STATUS IS WS-FS.
DATA DIVISION.
FILE SECTION.
FD IN-FILE.
01 IN-REC.
   05 IN-CODE PIC X.
   05 IN-AMT  PIC S9(3)V99.
   05 IN-QTY  PIC 9(2).
WORKING-STORAGE SECTION.
01 WS-FS  PIC XX.
01 WS-EOF PIC X VALUE 'N'.
PROCEDURE DIVISION.
MAIN-PARA.
    OPEN INPUT IN-FILE
    READ IN-FILE AT END MOVE 'Y' TO WS-EOF END-READ
    IF IN-AMT > 100
        DISPLAY 'BIG'
    ELSE
        DISPLAY 'SMALL'
    END-IF
    EVALUATE IN-CODE
      WHEN 'A' DISPLAY 'A'
      WHEN OTHER DISPLAY 'O'
    END-EVALUATE
    IF IN-QTY > 99
        DISPLAY 'NEVER'
    END-IF
    CLOSE IN-FILE
    STOP RUN.
)";

// Holds the three inputs of ScenarioPlanner::plan for one program. Tests that need a state no
// source text gives, such as an arm without constraints, take a non-const copy and edit it before
// planning.
struct Reports {
    analysis::ConstraintReport constraints;
    RoutegraphReport flow;
    BoundaryReport boundaries;
};

// The boundaries have to be computed before the constraints, because the extractor takes them as
// an argument. Both use the same storage index, while the route graph is built from the program
// alone.
Reports analyse(std::shared_ptr<models::CobolProgram> program) {
    auto index = data::StoragemapIndex::build(program);
    Reports out;
    out.boundaries = analysis::EdgeledgerAnalyzer().analyze(*program, index);
    out.constraints = analysis::ConstraintExtractor().extract(*program, index, out.boundaries);
    out.flow = analysis::RoutegraphAnalyzer().analyze(*program);
    return out;
}

// Parses the text and hands the tree to the overload above, so tests on inline programs and tests
// on files go through the same analyses.
Reports analyse(std::string_view text) { return analyse(testing::analysis::parse_fixture(text)); }

// "name | intent | witnesses" per scenario, then "arm_key status merged_into/reason" per outcome.
Lines rendered(const ScenarioPlan& plan) {
    // Flattens a plan to text so that one vector comparison covers content and order. The scenario
    // lines come first and the outcome lines follow, which ModeAllAppendsTheFamiliesInTheirOrder
    // relies on when it cuts out a slice.
    Lines out;
    for (const auto& s : plan.scenarios) {
        std::string line = s.name + " | " + s.intent + " |";
        for (const auto& [field, value] : s.witnesses) line += " " + field + "=" + value;
        for (const auto& [key, value] : s.status_overrides) line += " " + key + "->" + value;
        // A sequence without a length prints as -1, which keeps it apart from length 0, a boundary
        // that is empty on its first read.
        for (const auto& seq : s.sequence_constraints)
            line += " " + seq.boundary->key + "#" + std::to_string(seq.length.value_or(-1));
        out.push_back(line);
    }
    // The merge target wins over the reason. A targeted arm has neither, so its line ends in a
    // space, as in "MAIN-PARA@21:12/ELSE targeted ".
    for (const auto& d : plan.coverage.details)
        out.push_back(d.arm_key + " " + d.status + " " + d.merged_into.value_or(d.reason.value_or("")));
    return out;
}

TEST(ScenarioPlanner, PlansMergesAndAccountsForEveryArm) {
    const auto reports = analyse(PLANS);
    const auto plan = ScenarioPlanner().plan(reports.constraints, reports.flow, reports.boundaries);
    // ELSE sorts before THEN; THEN shares IN-AMT with ELSE and opens its own scenario; WHEN_1 and
    // the second IF's ELSE merge into the first; WHEN OTHER (IN-CODE not 'A') merges into the
    // second; IN-QTY > 99 cannot hold for PIC 9(2).
    const Lines expected = {
        "MAIN-PARA: ELSE | targets 3 branch arms: MAIN-PARA@21:12/ELSE, MAIN-PARA@26:12/WHEN_1, MAIN-PARA@30:12/ELSE |"
        " IN-REC.IN-AMT=-450.00 IN-REC.IN-CODE=A IN-REC.IN-QTY=49",
        "MAIN-PARA: THEN | targets 2 branch arms: MAIN-PARA@21:12/THEN, MAIN-PARA@26:12/WHEN_OTHER |"
        " IN-REC.IN-AMT=550.00 IN-REC.IN-CODE=X",
        "MAIN-PARA@30:12/THEN missed unsatisfiable: IN-REC.IN-QTY: empty domain after applying gt from IF@30",
        "MAIN-PARA@21:12/ELSE targeted ",
        "MAIN-PARA@21:12/THEN targeted ",
        "MAIN-PARA@26:12/WHEN_1 merged MAIN-PARA: ELSE",
        "MAIN-PARA@26:12/WHEN_OTHER merged MAIN-PARA: THEN",
        "MAIN-PARA@30:12/ELSE merged MAIN-PARA: ELSE",
    };
    // The witnesses are the middle of what each condition leaves. IN-AMT > 100 in S9(3)V99 leaves
    // 100.01 to 999.99, whose middle is 550.00; its ELSE leaves -999.99 to 100, giving -450.00.
    // IN-QTY keeps 0 to 99 and gets 49. The unsatisfiable arm leads the outcomes, ahead of the
    // arms that went through the merge.
    EXPECT_EQ(rendered(plan), expected);
    // Three decisions with two arms apiece: the IF at 21, the EVALUATE at 26 and the IF at 30.
    EXPECT_EQ(plan.coverage.total_arms, 6);
    // Targeted, merged and missed must partition the arms; an arm dropped or counted twice breaks
    // this sum.
    EXPECT_EQ(plan.coverage.targeted + plan.coverage.merged + plan.coverage.missed, plan.coverage.total_arms);
    EXPECT_EQ(plan.coverage.missed, 1);
}

// An inner decision's arms carry the outer arm's conjuncts, so the inner ELSE is never merged
// into the scenario of the outer ELSE; inside an arm that is not modelled the inner arms are
// missed as not guaranteed.
TEST(ScenarioPlanner, NestedArmsKeepTheirEnclosingConditions) {
    std::string text(PLANS.substr(0, PLANS.find("PROCEDURE DIVISION.")));
    text += R"(PROCEDURE DIVISION.
MAIN-PARA.
    OPEN INPUT IN-FILE
    READ IN-FILE AT END MOVE 'Y' TO WS-EOF END-READ
    IF IN-AMT > 100
        IF IN-QTY > 5 DISPLAY 'A' ELSE DISPLAY 'B' END-IF
    ELSE
        DISPLAY 'C'
    END-IF
    IF WS-EOF = 'Y'
        IF IN-CODE = 'Z' DISPLAY 'D' END-IF
    END-IF
    CLOSE IN-FILE
    STOP RUN.
)";
    const auto reports = analyse(text);
    const auto plan = ScenarioPlanner().plan(reports.constraints, reports.flow, reports.boundaries);
    // Keyed by arm, because this test is about the outcome of single arms and not about their
    // order.
    std::map<std::string, std::string> outcomes;  // arm key -> "status merged_into/reason"
    for (const auto& d : plan.coverage.details)
        outcomes[d.arm_key] = d.status + " " + d.merged_into.value_or(d.reason.value_or(""));
    EXPECT_EQ(outcomes.at("MAIN-PARA@21:12/ELSE"), "targeted ");
    EXPECT_EQ(outcomes.at("MAIN-PARA@21:12/THEN"), "targeted ");
    EXPECT_EQ(outcomes.at("MAIN-PARA@22:16/ELSE"), "targeted ");  // IN-AMT > 100: not the outer ELSE
    EXPECT_EQ(outcomes.at("MAIN-PARA@22:16/THEN"), "targeted ");
    EXPECT_EQ(outcomes.at("MAIN-PARA@27:16/THEN"), "missed IF@27: not guaranteed: the enclosing arm IF@26 is not modelled");
    // The inner ELSE must carry both conditions: IN-AMT > 100 from the outer THEN gives 550.00,
    // and IN-QTY <= 5 leaves 0 to 5, whose middle 2.5 becomes 2. Had the outer condition been
    // lost, IN-AMT would have no reason to lie above 100.
    for (const auto& s : plan.scenarios) {
        if (std::find(s.arm_keys.begin(), s.arm_keys.end(), "MAIN-PARA@22:16/ELSE") == s.arm_keys.end()) continue;
        EXPECT_EQ(s.witnesses.at("IN-REC.IN-AMT"), "550.00");
        EXPECT_EQ(s.witnesses.at("IN-REC.IN-QTY"), "2");
    }
}

// A program of tests/programs/data, parsed (the test fails on parse errors) and analysed.
Reports analyse_file(const std::string& name) {
    // The path is built from the source directory macro, so the test finds its data whatever
    // directory it is run from.
    std::ifstream in(std::string(FERROWICK_SOURCE_DIR) + "/tests/programs/data/" + name);
    std::stringstream source;
    source << in.rdbuf();
    ParseResult parsed = parse_cobol(source.str());
    // A fatal ASSERT can't be used in a function that returns a value, so a parse error is
    // recorded with the file name and the analyses still run on the tree that came back.
    EXPECT_TRUE(parsed.errors.empty()) << name;
    return analyse(parsed.ast);
}

// tests/programs/data/ARMS.cbl: overlapping WHENs, an IF under NOT with a signed literal, a
// THRU range and NOT (A AND B); every arm is targeted or merged with data that takes it.
TEST(ScenarioPlanner, EveryArmOfTheArmsProgramIsPlanned) {
    const auto reports = analyse_file("ARMS.cbl");
    const auto plan = ScenarioPlanner().plan(reports.constraints, reports.flow, reports.boundaries);
    // 6 targeted and 7 merged make up the 13 arms, so nothing is left for missed.
    EXPECT_EQ(plan.coverage.total_arms, 13);
    EXPECT_EQ(plan.coverage.targeted, 6);
    EXPECT_EQ(plan.coverage.merged, 7);
    EXPECT_EQ(plan.coverage.missed, 0);
    for (const auto& s : plan.scenarios) {
        // The arm that opens a scenario is the first of its keys and merged arms are appended, so
        // front() finds the scenario opened for WHEN_2. The empty check has to come first, since
        // front() on an empty vector is undefined.
        if (s.arm_keys.empty() || s.arm_keys.front() != "2000-ORDER@37:12/WHEN_2") continue;
        const std::string qty = s.witnesses.at("ORDER-REC.ORD-QTY");
        // The accepted quantities are 101 to 500: 100 fails the first test, 500 passes the second.
        EXPECT_TRUE(std::stoi(qty) > 100 && std::stoi(qty) <= 500) << qty;
    }
}

// tests/programs/data/REACH.cbl: a status group tested after the OPEN of the main line, a
// level-88 status after a READ, two input fields compared, a COMP-2 rate.
TEST(ScenarioPlanner, StatusArmsTakeTheirTouchpointsResultAndTwoFieldsAreSolvedTogether) {
    const auto reports = analyse_file("REACH.cbl");
    // With "all" the loop below also meets the family scenarios, which have no arm keys. That is
    // why some checks go by the scenario's name.
    const auto plan = ScenarioPlanner().plan(reports.constraints, reports.flow, reports.boundaries, "all");
    EXPECT_EQ(plan.coverage.total_arms, 10);
    EXPECT_EQ(plan.coverage.missed, 0);
    const Lines after_open = {"CLOSE:ACCT-FILE", "CLOSE:LIMIT-FILE", "READ:ACCT-FILE", "READ:LIMIT-FILE"};
    // Witnesses are compared as numbers, because as text "9" would sort after "10".
    auto decimal = [](const std::string& text) { return support::Decimal::from_text(text).value(); };
    for (const auto& s : plan.scenarios) {
        SCOPED_TRACE(s.name);
        // Looks for the whole key. A key that begins with "?" has no paragraph name before the @.
        const auto has = [&s](const char* key) { return std::find(s.arm_keys.begin(), s.arm_keys.end(), key) != s.arm_keys.end(); };
        // Two scenarios make this OPEN fail, the one for the arm that tests the status and the one
        // from the error families. Both must give the same status and leave the same calls
        // unreached.
        if (has("?@40:12/THEN") || s.name == "error status: OPEN ACCT-FILE not found") {
            // The OPEN fails with a status an OPEN gives; the run stops, so nothing merges in.
            EXPECT_EQ(s.status_overrides.at("OPEN:ACCT-FILE"), "35");
            EXPECT_EQ(s.unreached, after_open);
            // The arm's own scenario holds one key and the family's holds none, so the limit is
            // one rather than exactly one.
            EXPECT_LE(s.arm_keys.size(), 1u);
        } else {
            EXPECT_TRUE(s.unreached.empty());
        }
        if (has("?@40:12/ELSE")) {
            EXPECT_EQ(s.status_overrides.at("OPEN:ACCT-FILE"), "00");
        }
        if (has("2000-ACCOUNT@65:12/THEN")) {
            EXPECT_EQ(s.status_overrides.at("READ:LIMIT-FILE"), "23");
        }
        // find gives a null pointer for a field without a witness. The pointers are read only
        // under an arm whose condition compares those very fields.
        const std::string* bal = s.witnesses.find("ACCT-REC.ACCT-BAL");
        const std::string* limit = s.witnesses.find("ACCT-REC.ACCT-LIMIT");
        const std::string* max = s.witnesses.find("LIMIT-REC.LIM-MAX");
        // The balance is above the limit in THEN, written as limit < balance. ELSE checks the
        // negation, so equal values belong to ELSE.
        if (has("2000-ACCOUNT@55:12/THEN")) {
            EXPECT_TRUE(decimal(*limit) < decimal(*bal)) << *bal << " > " << *limit;
        }
        if (has("2000-ACCOUNT@55:12/ELSE")) {
            EXPECT_FALSE(decimal(*limit) < decimal(*bal)) << *bal << " <= " << *limit;
        }
        // This decision tests for a difference: its THEN needs two unequal values, and its ELSE
        // needs the second field solved to exactly the value of the first.
        if (has("2000-ACCOUNT@68:16/THEN")) {
            EXPECT_NE(decimal(*bal), decimal(*max));
        }
        if (has("2000-ACCOUNT@68:16/ELSE")) {
            EXPECT_EQ(decimal(*bal), decimal(*max));
        }
        // The boundary-value scenarios are left out here because they put the rate at the end of
        // its range, far outside the limits checked below.
        if (const std::string* rate = s.witnesses.find("ACCT-REC.ACCT-RATE"); rate && !s.name.starts_with("boundary values")) {
            // A float's witness is a value of a few digits, not the middle of its range.
            const auto value = decimal(*rate);
            EXPECT_TRUE(value < decimal("10000") && decimal("-10000") < value) << *rate;
            // The condition is strict: a rate of exactly 0.05 takes the ELSE.
            if (has("2000-ACCOUNT@58:12/THEN")) {
                EXPECT_TRUE(decimal("0.05") < value) << *rate;
            }
            if (has("2000-ACCOUNT@58:12/ELSE")) {
                EXPECT_FALSE(decimal("0.05") < value) << *rate;
            }
        }
        if (s.name == "boundary values: maximum") {
            // The float's own range, and the second field of a relation is a tested field too.
            EXPECT_EQ(s.witnesses.at("ACCT-REC.ACCT-RATE"), "7.237005577332262E+75");
            EXPECT_EQ(s.witnesses.at("LIMIT-REC.LIM-MAX"), "9999999");
        }
    }
}

// The main line's EVALUATE on a status ends the run in the arm that stops (never merged into, no
// calls after it); a status group with a REDEFINES is no one status field and breaks nothing; a
// lone member of a status group is fed with its byte of the status.
constexpr std::string_view STATUS_ARMS = R"(IDENTIFICATION DIVISION.
PROGRAM-ID. STATARMS.
ENVIRONMENT DIVISION.
INPUT-OUTPUT SECTION.
FILE-CONTROL.
    SELECT IN-FILE ASSIGN TO INDD FILE STATUS IS WS-STAT.
    SELECT OUT-FILE ASSIGN TO OUTDD FILE STATUS IS WS-OSTAT.
    SELECT CTL-FILE ASSIGN TO CTLDD FILE STATUS IS WS-CSTAT.
DATA DIVISION.
FILE SECTION.
FD IN-FILE.
01 IN-REC PIC X(10).
FD OUT-FILE.
01 OUT-REC PIC X(10).
FD CTL-FILE.
01 CTL-REC PIC X(10).
WORKING-STORAGE SECTION.
01 WS-STAT PIC XX.
01 WS-CSTAT.
   05 CSTAT1 PIC X.
   05 CSTAT2 PIC X.
01 WS-OSTAT.
   05 OSTAT1 PIC X.
   05 OSTAT2 PIC X.
   05 OSTAT-N REDEFINES OSTAT2 PIC 9.
PROCEDURE DIVISION.
    OPEN INPUT IN-FILE
    EVALUATE WS-STAT
      WHEN '00' CONTINUE
      WHEN OTHER DISPLAY 'OPEN FAILED' STOP RUN
    END-EVALUATE
    OPEN OUTPUT OUT-FILE
    IF WS-OSTAT = '00'
        DISPLAY 'OUT OPEN'
    END-IF
    READ IN-FILE AT END CONTINUE END-READ
    OPEN INPUT CTL-FILE
    IF CSTAT2 = '7'
        DISPLAY 'CTL FAILED'
        STOP RUN
    END-IF
    CLOSE IN-FILE OUT-FILE
    STOP RUN.
1000-UNUSED.
    DISPLAY 'X'.
)";

TEST(ScenarioPlanner, EvaluateArmThatStopsEndsTheRunForItsStatus) {
    const auto reports = analyse(STATUS_ARMS);
    // The two ends are the WHEN OTHER arm and the IF on CSTAT2, the arms that hold a STOP RUN. The
    // STOP RUN that closes the main line is not counted among them.
    ASSERT_EQ(reports.constraints.run_ends.size(), 2u);
    const auto plan = ScenarioPlanner().plan(reports.constraints, reports.flow, reports.boundaries);
    int stopped = 0;
    for (const auto& s : plan.scenarios) {
        SCOPED_TRACE(s.name);
        const std::string* status = s.status_overrides.find("OPEN:IN-FILE");
        // No override, or "00", means the first OPEN succeeds and the run goes past the EVALUATE.
        // Only the second stop, after the OPEN of CTL-FILE, can still cut it short.
        if (!status || *status == "00") {
            // The member's arm that stops ends the run when the OPEN gives x7.
            const std::string* ctl = s.status_overrides.find("OPEN:CTL-FILE");
            const Lines after_ctl = {"CLOSE:IN-FILE", "CLOSE:OUT-FILE"};
            // Nothing but the CLOSE statement follows the second stop. It names two files and so
            // counts as two boundaries, while a status such as "00" leaves the list empty.
            EXPECT_EQ(s.unreached, ctl && ctl->ends_with("7") ? after_ctl : Lines{});
            continue;
        }
        ++stopped;
        // These are the calls after the EVALUATE in program order. The order matters, since the
        // vectors are compared element by element.
        EXPECT_EQ(s.unreached, (Lines{"OPEN:OUT-FILE", "READ:IN-FILE", "OPEN:CTL-FILE", "CLOSE:IN-FILE", "CLOSE:OUT-FILE"}));
        EXPECT_LE(s.arm_keys.size(), 1u);
    }
    // Without at least one scenario whose first OPEN fails, the checks on the stopped run would
    // never have been made.
    EXPECT_GE(stopped, 1);
    // The group over a REDEFINES is not fed as one status.
    bool redefined = false;
    // Arms are picked by line: 33 is the IF on WS-OSTAT, the group with the REDEFINES, and 38 is
    // the IF on CSTAT2.
    for (const auto& d : plan.coverage.details) {
        if (d.arm_key.find("@33:") != std::string::npos) {
            redefined = true;
            EXPECT_EQ(d.status, "missed") << d.arm_key;
        }
        if (d.arm_key.find("@38:") != std::string::npos) {
            EXPECT_NE(d.status, "missed") << d.arm_key << ": " << d.reason.value_or("");
        }
    }
    EXPECT_TRUE(redefined);
    // A lone member of a status group gets its bytes of the status the scenario gives.
    int member_arms = 0;
    for (const auto& s : plan.scenarios) {
        for (const auto& key : s.arm_keys) {
            if (key.find("@38:") == std::string::npos) continue;
            ++member_arms;
            const std::string& status = s.status_overrides.at("OPEN:CTL-FILE");
            // CSTAT2 is the second byte of the two-byte group, so substr(1, 1) is what the program
            // compares. A status ending in 7 must go with THEN, and "00", whose second byte is 0,
            // with ELSE. Comparing the two booleans checks both directions at once.
            EXPECT_EQ(status.substr(1, 1) == "7", key.ends_with("/THEN")) << key << ": " << status;
        }
    }
    // THEN and ELSE must turn up once each over all scenarios, whether they opened a scenario or
    // were merged into one.
    EXPECT_EQ(member_arms, 2);
}

// A signed amount against an unsigned quantity: solving the amount first gives 0, which no
// quantity is below, so the quantity is solved first.
TEST(ScenarioPlanner, TwoFieldsAreSolvedInAnOrderThatMeetsTheRelation) {
    std::string program(PLANS);
    const std::string decision = "    IF IN-AMT > 100";
    // Only the condition changes and no line is added, so the decision keeps its key @21:12. If
    // the searched text were no longer in PLANS, find would return npos and replace would throw.
    program.replace(program.find(decision), decision.size(), "    IF IN-AMT > IN-QTY");
    const auto reports = analyse(program);
    const auto plan = ScenarioPlanner().plan(reports.constraints, reports.flow, reports.boundaries);
    auto decimal = [](const std::string& text) { return support::Decimal::from_text(text).value(); };
    int seen = 0;
    for (const auto& s : plan.scenarios) {
        for (const auto& key : s.arm_keys) {
            if (key.find("@21:12/") == std::string::npos) continue;
            ++seen;
            const auto amt = decimal(s.witnesses.at("IN-REC.IN-AMT"));
            const auto qty = decimal(s.witnesses.at("IN-REC.IN-QTY"));
            // THEN holds exactly when the quantity is below the amount, so equal values must
            // appear under ELSE only.
            EXPECT_EQ(qty < amt, key.ends_with("/THEN")) << key << ": " << amt.to_plain_string() << " vs " << qty.to_plain_string();
        }
    }
    // Both arms have to be seen in a scenario, or the relation above was checked for one side at
    // most.
    EXPECT_EQ(seen, 2);
    // Repeats the point on the coverage side, so that a failure prints the reason the planner gave
    // for the missed arm.
    for (const auto& d : plan.coverage.details) {
        if (d.arm_key.find("@21:12/") != std::string::npos) {
            EXPECT_NE(d.status, "missed") << d.arm_key << ": " << d.reason.value_or("");
        }
    }
}

// However many threads solve the arms, the plan is the one the calling thread alone makes:
// the branches are solved in runs and joined in their order, so merges, names and every
// outcome (unsatisfiable arms too) come out the same.
TEST(ScenarioPlanner, ThePlanIsTheSameWhateverTheThreads) {
    std::string text = R"(IDENTIFICATION DIVISION.
PROGRAM-ID. MANYIFS.
ENVIRONMENT DIVISION.
INPUT-OUTPUT SECTION.
FILE-CONTROL.
    SELECT IN-FILE ASSIGN TO INDD FILE STATUS IS IN-STATUS.
DATA DIVISION.
FILE SECTION.
FD IN-FILE.
01 IN-REC.
   05 IN-AMT PIC S9(5)V99.
   05 IN-QTY PIC 9(2).
   05 IN-CODE PIC X.
      88 IN-GOOD VALUE 'A' THRU 'F'.
WORKING-STORAGE SECTION.
01 IN-STATUS PIC XX.
PROCEDURE DIVISION.
MAIN-PARA.
    OPEN INPUT IN-FILE
    READ IN-FILE
)";
    // Each of the four shapes comes up 100 times. The amount thresholds run from -5000 to 9652 and
    // fit S9(5)V99, so those arms can be solved. The quantity thresholds i % 120 go up to 117 and
    // a PIC 9(2) field stops at 99, so the THEN arms for 101, 105, 109, 113 and 117 can't hold.
    // That supplies the unsatisfiable arms the comparison needs.
    for (int i = 0; i < 400; ++i) {
        switch (i % 4) {
        case 0: text += fmt::format("    IF IN-AMT > {} DISPLAY 'A' ELSE DISPLAY 'B' END-IF\n", i * 37 - 5000); break;
        case 1: text += fmt::format("    IF IN-QTY > {} DISPLAY 'Q' END-IF\n", i % 120); break;
        case 2: text += "    IF NOT IN-GOOD AND IN-QTY < 5 DISPLAY 'N' END-IF\n"; break;
        default:
            // i % 100 stays within two digits, so the equality can be met by IN-QTY.
            text += fmt::format("    EVALUATE TRUE WHEN IN-QTY = {} DISPLAY 'E'\n", i % 100);
            text += "        WHEN OTHER DISPLAY 'O' END-EVALUATE\n";
        }
    }
    text += "    CLOSE IN-FILE\n    STOP RUN.\n";
    const auto reports = analyse(text);
    // One branch per generated decision at the least; with fewer there would be little work to
    // spread over the threads.
    ASSERT_GE(reports.constraints.branches.size(), 400u);
    for (const char* mode : {"branches", "all"}) {
        SCOPED_TRACE(mode);
        const auto alone = ScenarioPlanner{.threads = 1}.plan(reports.constraints, reports.flow, reports.boundaries, mode);
        // The whole plan is compared as indented text, so order, names, witnesses and reasons all
        // count, and a difference shows up on its own line.
        const std::string expected = support::dumps(alone.to_dict(), {.indent = 1});
        // The reference plan must contain missed and merged arms, because their place in the
        // result is what depends on joining the runs in order.
        ASSERT_GT(alone.coverage.missed, 0);
        ASSERT_GT(alone.coverage.merged, 0);
        for (std::size_t threads : {2, 3, 4, 0}) {
            SCOPED_TRACE(threads);
            const auto plan = ScenarioPlanner{.threads = threads}.plan(reports.constraints, reports.flow, reports.boundaries, mode);
            EXPECT_EQ(support::dumps(plan.to_dict(), {.indent = 1}), expected);
        }
    }
}

TEST(ScenarioPlanner, ModeAllAppendsTheFamiliesInTheirOrder) {
    const auto reports = analyse(PLANS);
    const auto branches = ScenarioPlanner().plan(reports.constraints, reports.flow, reports.boundaries);
    const auto all = ScenarioPlanner().plan(reports.constraints, reports.flow, reports.boundaries, "all");
    // The four are the empty input, the one error status and the two boundary-value scenarios.
    ASSERT_EQ(all.scenarios.size(), branches.scenarios.size() + 4);
    Lines families = rendered(all);
    // Cuts out the family lines. PLANS gives two branch scenarios, so rendered() returns 6
    // scenario lines and 6 outcome lines; erasing the first 2 leaves 10, and resize(4) drops the
    // outcomes.
    families.erase(families.begin(), families.begin() + static_cast<long>(branches.scenarios.size()));
    families.resize(4);
    // IN-CODE is tested as well but is PIC X, so it has no numeric limit and is absent from both
    // boundary lines. The unsigned IN-QTY has its minimum at 0, the signed IN-AMT at -999.99.
    const Lines expected = {
        "empty input | every IN boundary is empty on its first read (EOF / SQLCODE 100) | IN-FILE#0",
        "error status: OPEN IN-FILE not found | OPEN IN-FILE fails with FILE STATUS 35 | OPEN:IN-FILE->35",
        "boundary values: minimum | every constrained numeric field at its picture's minimum |"
        " IN-REC.IN-AMT=-999.99 IN-REC.IN-QTY=0",
        "boundary values: maximum | every constrained numeric field at its picture's maximum |"
        " IN-REC.IN-AMT=999.99 IN-REC.IN-QTY=99",
    };
    EXPECT_EQ(families, expected);
    // The families claim no arms, so coverage must be the same with or without them.
    EXPECT_EQ(all.coverage.to_dict(), branches.coverage.to_dict());
    // The mode "happy" must add nothing to the plan of the default mode.
    EXPECT_EQ(ScenarioPlanner().plan(reports.constraints, reports.flow, reports.boundaries, "happy").to_dict(),
              branches.to_dict());
}

TEST(ScenarioPlanner, UnreachableParagraphMissesEveryArmAndEmptyReportsPlanNothing) {
    auto reports = analyse(PLANS);
    // Written in lower case on purpose: the paragraph is MAIN-PARA in the source, so the match
    // must ignore case.
    reports.flow.unreachable_nodes = {"main-para"};
    const auto plan = ScenarioPlanner().plan(reports.constraints, reports.flow, reports.boundaries);
    EXPECT_TRUE(plan.scenarios.empty());
    // Even the arm that is unsatisfiable in PLANS gets the reason "unreachable" here, so that
    // check takes precedence over solving.
    EXPECT_EQ(plan.coverage.missed, plan.coverage.total_arms);
    for (const auto& d : plan.coverage.details) EXPECT_EQ(d.reason, "unreachable") << d.arm_key;

    // Default-constructed reports must give a complete record with zero counts and empty lists
    // rather than absent members.
    const auto empty = ScenarioPlanner().plan({}, {}, {});
    EXPECT_EQ(support::dumps(empty.to_dict()),
              R"({"scenarios": [], "coverage": {"total_arms": 0, "targeted": 0, "merged": 0, "missed": 0, "details": []}})");
}

TEST(ScenarioPlanner, ArmWithoutConstraintsIsMissedWithTheMarkedReason) {
    auto reports = analyse(PLANS);
    auto& branch = reports.constraints.branches.front();
    branch.arms.erase(branch.arms.begin() + 1);  // drop ELSE
    // The mark for THEN comes first to show that the reason is chosen by arm key and not by
    // position in the list. The route graph still has the ELSE arm, so it must be accounted for as
    // missed.
    branch.unsupported = {"MAIN-PARA@21:12/THEN: first", "MAIN-PARA@21:12/ELSE: why"};
    const auto plan = ScenarioPlanner().plan(reports.constraints, reports.flow, reports.boundaries);
    // Fatal, because front() on the next line is undefined for an empty vector.
    ASSERT_FALSE(plan.coverage.details.empty());
    EXPECT_EQ(plan.coverage.details.front().to_dict(),
              Json::parse(R"({"arm_key": "MAIN-PARA@21:12/ELSE", "parent_proc": "MAIN-PARA", "status": "missed",
                              "merged_into": null, "reason": "MAIN-PARA@21:12/ELSE: why"})"));
}

// A scenario named by its condition's line names the line where the condition stands: in
// its copybook, or in the main file below copybooks that brought more lines than their COPY.
TEST(ScenarioPlanner, ConditionLinesInNamesAreWhereTheConditionStands) {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's directory.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("ferrowick-scenario-lines-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The stream is a temporary, destroyed at the end of the statement, so the file is flushed and
    // closed before the parser reads it. This copybook puts three lines in the place of one COPY,
    // so lines of the expanded text no longer match those of the main file.
    std::ofstream(dir / "INREC.cpy") << testing::analysis::fixed_format("05 IN-AMT PIC 9(3).\n05 IN-QTY PIC 9(2).\n"
                                                                        "05 IN-PAD PIC X.\n");
    std::ofstream(dir / "DECIDE.cpy") << testing::analysis::fixed_format("IF IN-AMT > 100\n    DISPLAY 'BIG'\nEND-IF\n");
    const ParseResult parsed = preprocess::parse_cobol_with_expansion(
        testing::analysis::fixed_format(R"(IDENTIFICATION DIVISION.
PROGRAM-ID. NAMED.
ENVIRONMENT DIVISION.
INPUT-OUTPUT SECTION.
FILE-CONTROL.
    SELECT IN-FILE ASSIGN TO INDD.
DATA DIVISION.
FILE SECTION.
FD IN-FILE.
01 IN-REC.
    COPY INREC.
WORKING-STORAGE SECTION.
PROCEDURE DIVISION.
MAIN-PARA.
    OPEN INPUT IN-FILE
    READ IN-FILE END-READ
    COPY DECIDE.
    IF IN-QTY > 5
        DISPLAY 'MANY'
    END-IF
    CLOSE IN-FILE
    STOP RUN.
)"),
        "NAMED.cbl", {dir.string()});
    // The copybooks have been read by now. Removing them before the ASSERT means a failed parse
    // leaves no directory behind, as a fatal failure returns at once.
    std::filesystem::remove_all(dir);
    ASSERT_NE(parsed.ast, nullptr);
    auto reports = analyse(parsed.ast);
    reports.flow.branch_nodes.clear();  // no arm label to match: the names give the condition's line
    std::set<std::string> names;
    // The loop runs over a member of the returned plan, which keeps the whole temporary plan alive
    // until the loop ends.
    for (const auto& scenario : ScenarioPlanner().plan(reports.constraints, reports.flow, reports.boundaries).scenarios) {
        names.insert(scenario.name);
    }
    // There are two names only, because the arms on IN-QTY share no field with those on IN-AMT and
    // are merged into their scenarios.
    EXPECT_EQ(names, (std::set<std::string>{"MAIN-PARA: condition at line DECIDE.cpy:1 is false",
                                            "MAIN-PARA: condition at line DECIDE.cpy:1 is true"}));
    // The branch ids in the plan's arm keys too.
    std::vector<std::string> ids;
    for (const auto& branch : reports.constraints.branches) ids.push_back(branch.branch_id);
    EXPECT_EQ(ids, (std::vector<std::string>{"MAIN-PARA@DECIDE.cpy:1:8", "MAIN-PARA@18:12"}));
}

TEST(ScenarioFamilies, EmptyInputAndErrorStatusesFromTheBoundaries) {
    // Builds a boundary from the members the families look at. The status field may be absent or
    // an empty string, and the cases use both to show that neither counts as a status field.
    auto boundary = [](std::string category, std::string key, std::string direction, Lines handlers = {},
                       std::optional<std::string> status = std::nullopt) {
        return analysis::Boundary{.ref = {std::move(category), std::move(key)},
                                  .direction = std::move(direction),
                                  .status_field = std::move(status),
                                  .handlers = std::move(handlers)};
    };
    struct Case {
        const char* name;
        std::vector<analysis::Boundary> boundaries;
        Lines scenarios;  // as rendered()
    };
    // An empty READ becomes a sequence of length 0 and an SQL input a status of 100. The two
    // SELECT boundaries share one key and so yield one override. The INVALID KEY status depends on
    // the verb, 22 for WRITE and 23 for READ.
    const Case cases[] = {
        {"no READ or SQL input: the families start with the error statuses",
         {boundary("ACCEPT", "X", "IN"), boundary("READ", "F", "BIDIRECTIONAL"), boundary("OPEN", "F", "STATUS_ONLY")},
         {}},
        {"READs empty, SQL inputs answer 100 once per status key",
         {boundary("READ", "F", "IN"), boundary("SQL", "SELECT", "IN"), boundary("SQL", "SELECT", "IN"),
          boundary("SQL", "UPDATE", "OUT")},
         {"empty input | every IN boundary is empty on its first read (EOF / SQLCODE 100) | SQL:SELECT->100 F#0"}},
        {"INVALID KEY whatever the direction; CALL but not DYNCALL; OPEN only with a status field",
         {boundary("WRITE", "R", "OUT", {"INVALID_KEY"}), boundary("CALL", "SUB", "", {"ON_EXCEPTION"}),
          boundary("DYNCALL", "WS-P", "", {"ON_EXCEPTION"}), boundary("OPEN", "A", "STATUS_ONLY", {}, "FS-A"),
          boundary("OPEN", "B", "STATUS_ONLY", {}, ""), boundary("OPEN", "C", "STATUS_ONLY")},
         {"error status: WRITE R INVALID KEY | WRITE R fails with an INVALID KEY status the program declares a "
          "handler for | WRITE:R->22",
          "error status: CALL SUB ON EXCEPTION | CALL SUB returns a non-zero RETURN-CODE | CALL:SUB->12",
          "error status: OPEN A not found | OPEN A fails with FILE STATUS 35 | OPEN:A->35"}},
        {"two equal boundaries give two scenarios of one name",
         {boundary("READ", "F", "STATUS_ONLY", {"INVALID_KEY"}), boundary("READ", "F", "STATUS_ONLY", {"INVALID_KEY"})},
         {"error status: READ F INVALID KEY | READ F fails with an INVALID KEY status the program declares a handler "
          "for | READ:F->23",
          "error status: READ F INVALID KEY | READ F fails with an INVALID KEY status the program declares a handler "
          "for | READ:F->23"}},
    };
    for (const auto& c : cases) {
        BoundaryReport report;
        report.boundaries = c.boundaries;
        ScenarioPlan plan;
        // Empty constraints mean no numeric field is constrained, so the two boundary-value
        // scenarios are left out and only the families drawn from boundaries remain.
        plan.scenarios = _fixed_families({}, report);
        // The plan's coverage was never filled in, so rendered() gives the scenario lines alone.
        EXPECT_EQ(rendered(plan), c.scenarios) << c.name;
        for (const auto& s : plan.scenarios) EXPECT_TRUE(s.arm_keys.empty() && s.field_constraints.empty()) << c.name;
    }
}

TEST(ScenarioMerge, FirstCompatibleOpenScenarioTakesTheCandidate) {
    // The field is filled in while still mutable and then handed out as a pointer to const, the
    // type a constraint holds.
    auto field = [](std::string name) {
        auto resolved = std::make_shared<data::ResolvedField>();
        resolved->spec.qualified_name = std::move(name);
        return std::shared_ptr<const data::ResolvedField>(resolved);
    };
    // Every conjunct is the same "eq 1", so no two candidates contradict each other. A refused
    // merge therefore shows that sharing a field name is enough to keep two candidates apart, even
    // when their conditions agree.
    auto candidate = [&](std::string key, Lines fields) {
        PlannedScenario s{.name = "S-" + key, .intent = "targets branch arm " + key};
        for (const auto& f : fields) s.field_constraints[f].push_back({field(f), "eq", {"1"}, "IF@1"});
        s.arm_keys.push_back(key);
        return std::pair<std::string, PlannedScenario>(key, std::move(s));
    };
    std::vector<std::pair<std::string, PlannedScenario>> candidates;
    candidates.push_back(candidate("P@1:1/A", {"X"}));
    candidates.push_back(candidate("P@1:1/B", {"X"}));       // shares X: opens
    candidates.push_back(candidate("P@1:1/C", {"Y"}));       // into A, the first compatible
    candidates.push_back(candidate("?@2:1/D", {}));          // no conjuncts: alone
    candidates.push_back(candidate("P@3:1/E", {"X", "Y"}));  // A holds both, B holds X: opens
    candidates.push_back(candidate("P@4:1/F", {"Z"}));       // into A again
    // A has X, Y and Z by now, having taken C and F, so Z rules it out. B has only X and is tried
    // next.
    candidates.push_back(candidate("P@4:1/G", {"Z", "W"}));  // A holds Z: into B
    // D has no fields and so nothing in common with X, yet H still opens its own scenario: one
    // without conjuncts takes in no other arm.
    candidates.push_back(candidate("P@5:1/H", {"X"}));       // A, B and E hold X: opens
    const auto merged = _merge_candidates(std::move(candidates));
    Lines opened, outcomes;
    for (const auto& s : merged.scenarios) opened.push_back(s.name + " | " + s.intent);
    // The outcomes follow the order of the candidates, not the scenarios they ended in, so a
    // merged arm stands between the arms that opened.
    for (const auto& o : merged.outcomes)
        outcomes.push_back(o.arm_key + " " + o.parent_proc.value_or("-") + " " + o.status + " " + o.merged_into.value_or(""));
    // A merge also rewrites the intent: one arm reads "targets branch arm", and from two on the
    // text gives the count and lists the keys in the order they joined.
    EXPECT_EQ(opened, (Lines{"S-P@1:1/A | targets 3 branch arms: P@1:1/A, P@1:1/C, P@4:1/F",
                             "S-P@1:1/B | targets 2 branch arms: P@1:1/B, P@4:1/G",
                             "S-?@2:1/D | targets branch arm ?@2:1/D", "S-P@3:1/E | targets branch arm P@3:1/E",
                             "S-P@5:1/H | targets branch arm P@5:1/H"}));
    EXPECT_EQ(outcomes, (Lines{"P@1:1/A P targeted ", "P@1:1/B P targeted ", "P@1:1/C P merged S-P@1:1/A",
                               "?@2:1/D ? targeted ", "P@3:1/E P targeted ", "P@4:1/F P merged S-P@1:1/A",
                               "P@4:1/G P merged S-P@1:1/B", "P@5:1/H P targeted "}));
}

TEST(ScenarioHelpers, BaseArmIdAndSortKey) {
    // The id is cut at its first #, so "A#1#2" becomes "A" and an id without one is returned
    // whole.
    EXPECT_EQ(_base_arm_id("THEN"), "THEN");
    EXPECT_EQ(_base_arm_id("WHEN_12#3"), "WHEN_12");
    EXPECT_EQ(_base_arm_id("A#1#2"), "A");
    analysis::BranchConstraints located{.branch_id = "P@5:7", .line = 5, .column = 7};
    EXPECT_EQ(_sort_key(located, "WHEN_10"), "0000000005:0000000007:WHEN_10");
    EXPECT_LT(_sort_key(located, "WHEN_10"), _sort_key(located, "WHEN_2"));
    // A branch without a position gets zeros and therefore sorts ahead of the located ones.
    EXPECT_EQ(_sort_key(analysis::BranchConstraints{}, "THEN"), "0000000000:0000000000:THEN");
}

TEST(ScenarioHelpers, ArmTypeMapNumbersWhenArmsByPosition) {
    struct Case {
        Lines types;
        Lines keys;
    };
    // WHEN arms are numbered by their place among the WHENs. In the third case AT_END is left out
    // and uses up no number, so the arm after it is WHEN_2 and not WHEN_3.
    const Case cases[] = {
        {{"THEN", "ELSE"}, {"THEN", "ELSE"}},
        {{"WHEN", "WHEN", "WHEN_OTHER"}, {"WHEN_1", "WHEN_2", "WHEN_OTHER"}},
        {{"WHEN", "AT_END", "WHEN"}, {"WHEN_1", "WHEN_2"}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        BranchNode node;
        for (const auto& t : c.types) node.arms.push_back({.label = t + " label", .arm_type = t});
        Lines keys;
        for (const auto& [key, arm] : _arm_type_map(node)) keys.push_back(key);
        EXPECT_EQ(keys, c.keys) << support::join(c.types, ",");
    }
}

TEST(ScenarioHelpers, PictureCeilingIsExactDecimalText) {
    struct Case {
        std::int64_t digits, decimals;
        std::string ceiling;
    };
    // Without integer digits the text still has its leading zero, and without any digits it is
    // "0". Eighteen nines are more than a double can hold exactly and would round to 10 to the
    // 18th, so the result has to be built as text.
    const Case cases[] = {{3, 2, "999.99"}, {0, 2, "0.99"}, {1, 0, "9"}, {0, 0, "0"}, {18, 0, std::string(18, '9')}};
    for (const auto& c : cases) {
        data::FieldSpec spec;
        spec.integer_digits = c.digits;
        spec.decimal_digits = c.decimals;
        EXPECT_EQ(_picture_ceiling(spec), c.ceiling);
    }
}

// A scenario written where a writer stands gives the text of its to_dict, on plans whose
// constraints use every optional member (a second field, a status, a status slice, a length).
TEST(ScenarioRecords, WrittenTextIsTheTextOfTheRecord) {
    // Collects the member names met while comparing, so that the end of the test can show the
    // optional ones were really written.
    std::set<std::string> members;
    for (const auto& reports : {analyse_file("REACH.cbl"), analyse(STATUS_ARMS), analyse(PLANS)}) {
        const auto plan = ScenarioPlanner().plan(reports.constraints, reports.flow, reports.boundaries, "all");
        std::string text;
        support::JsonTextWriter json(text);
        json.open('[');
        Json expected = Json::array();
        // Each scenario is written by write_json and converted by to_dict in the same pass, so
        // both lists have the same elements in the same order.
        for (const auto& scenario : plan.scenarios) {
            json.item();
            scenario.write_json(json);
            const Json dict = scenario.to_dict();
            for (const auto& [field, list] : dict["field_constraints"].items())
                for (const auto& c : list)
                    for (const auto& [key, value] : c.items()) members.insert(key);
            // A length is present even when it is null, so its value is looked at instead of its
            // key. The unreached member is left out of some records, so its presence is tested.
            for (const auto& c : dict["sequence_constraints"]) members.insert(c["length"].is_null() ? "no length" : "length");
            if (dict.contains("unreached")) members.insert("unreached");
            expected.push_back(dict);
        }
        json.close(']');
        // The writer's layout must equal that of dumps with an indent of 2, including line breaks
        // and separators, so an empty or nested container written differently fails too.
        EXPECT_EQ(text, support::dumps(expected, {.indent = 2}));
    }
    // Guards the sample programs: if a change to them removed the last use of one of these
    // members, the text comparison would still pass without covering it.
    for (const char* member : {"other", "status_of", "status_at", "length", "unreached"}) {
        EXPECT_TRUE(members.contains(member)) << member;
    }
}

TEST(ScenarioRecords, ContainersAreOwnedAndMapsAreSnapshots) {
    PlannedScenario a{.name = "a", .intent = "i"};
    PlannedScenario b{.name = "b", .intent = "i"};
    // Taken before the change to a, so the last check can tell a copy of the map from a view into
    // it.
    const Json before = a.to_dict();
    a.witnesses["X"] = "1";
    EXPECT_TRUE(b.witnesses.empty());
    EXPECT_TRUE(before["witnesses"].empty());
}

}  // namespace
}  // namespace ferrowick::generators::scenarios
