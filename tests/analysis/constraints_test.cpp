// Branch constraints: the records and their maps, each builder's constraint and reason, the
// decomposition, the EVALUATE and SEARCH forms and the end-of-file loops, on small programs.

#include "ferrowick/analysis/constraints.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "analysis/analysiskit.h"
#include "ferrowick/analysis/constraints/internal.h"
#include "ferrowick/analysis/domains.h"
#include "ferrowick/analysis/edgeledger.h"
#include "ferrowick/generators/data/storagemap.h"
#include "ferrowick/models/program.h"
#include "ferrowick/parser.h"
#include "ferrowick/support/decimal.h"
#include "ferrowick/support/json.h"

namespace ferrowick::analysis {
namespace {

using generators::data::StoragemapIndex;
using Lines = std::vector<std::string>;

const Lines HEAD = {
    "IDENTIFICATION DIVISION.",
    "PROGRAM-ID. BRANCHES.",
    "ENVIRONMENT DIVISION.",
    "INPUT-OUTPUT SECTION.",
    "FILE-CONTROL.",
    "    SELECT IN-FILE ASSIGN TO INDD.",
    "DATA DIVISION.",
    "FILE SECTION.",
    "FD IN-FILE.",
    "01 IN-REC.",
    "   05 IN-CODE PIC X.",
    "      88 IN-OK  VALUE 'Y'.",
    "      88 IN-BAD VALUE 'N' 'X'.",
    "   05 IN-AMT  PIC S9(3)V99.",
    "   05 IN-NAME PIC X(5).",
    "   05 IN-TAB OCCURS 5 INDEXED BY IX.",
    "      10 IN-KEY PIC X(2).",
    "   05 IN-LVL  PIC 9.",
    "      88 IN-MID  VALUE 3 THRU 7.",
    "      88 IN-FIVE VALUE 5.",
    "   05 IN-FLAG PIC X.",
    "      88 IN-ON   VALUE 'Y'.",
    "      88 IN-FIG  VALUE SPACES HIGH-VALUES.",
    "   05 IN-STAT.",
    "      10 IN-STAT1 PIC X.",
    "      10 IN-STAT2 PIC X.",
    "WORKING-STORAGE SECTION.",
    "01 WS-EOF   PIC X.",
    "01 WS-COUNT PIC 9(3).",
    "PROCEDURE DIVISION.",
};
constexpr int FIRST_LINE = 31;  // the first procedure line

// The three inputs that ConstraintExtractor::extract takes, kept together because the index is
// built from this very program and the boundaries name records declared in it.
struct Parsed {
    // Shared with the parser's result, so the tree outlives the ParseResult that is local to
    // parse().
    std::shared_ptr<models::CobolProgram> program;
    StoragemapIndex index;
    // Stays empty when parse() is called without the READ boundary; then no field counts as fed.
    BoundaryReport boundaries;
};

// Builds HEAD plus the given procedure lines into one source text, parses it and indexes its
// storage. The boundary is written by hand instead of being collected from the program, so a test
// can have a READ statement without a matching entry in the inventory.
Parsed parse(const Lines& procedure, bool with_read_boundary = true) {
    std::string text;
    // Seven blanks fill columns 1 to 7 of fixed-format COBOL, so unindented text begins in column
    // 8 and text indented by four in column 12. The columns expected in the branch ids rest on
    // this.
    for (const auto& line : HEAD) text += "       " + line + "\n";
    for (const auto& line : procedure) text += "       " + line + "\n";
    ParseResult result = parse_cobol(text);
    // This has to be an EXPECT: the ASSERT macros return without a value and so can't be used in a
    // function that returns Parsed. A parse error is therefore reported with its first message,
    // and the test goes on with whatever tree came back.
    EXPECT_TRUE(result.errors.empty()) << (result.errors.empty() ? "" : result.errors.front());
    Parsed parsed{result.ast, StoragemapIndex::build(result.ast), {}};
    // The last list names the records the boundary fills. With IN-REC in it, its subordinate
    // fields such as IN-AMT or IN-TAB's IN-KEY can be constrained; the paragraph and line in the
    // reference are placeholders that need not match the procedure text.
    if (with_read_boundary) parsed.boundaries.boundaries.push_back({{"READ", "IN-FILE", "MAIN", 1}, "IN", {"IN-REC"}});
    return parsed;
}

// One line per arm ("THEN: IN-REC.IN-AMT gt [5]") then the reasons ("! ...").
Lines rendered(const BranchConstraints& branch) {
    // Flattens a branch to text so that a whole result compares as one list. Order matters in that
    // comparison, both among the arms and among the conjuncts of an arm.
    Lines out;
    // Arms print in stored order, which is why the expected lists have THEN before ELSE. An arm
    // without conjuncts prints as its bare id, such as "WHEN_1:", and means that nothing is
    // required to take it; an arm that is not modelled has no line here at all.
    for (const auto& [id, conjuncts] : branch.arms) {
        std::string line = id + ":";
        for (const auto& c : conjuncts) {
            // A negated operator gets a "!" suffix, as in "figurative! [SPACES]". Relations don't
            // use it in the expected results: their negation is the opposite operator, so the
            // reverse of gt is le.
            line += " " + c.field->spec.qualified_name + " " + c.op + (c.negated ? "!" : "") + " [";
            // Values are joined by commas without quoting, so an empty list and a list holding one
            // empty string both print as "[]".
            for (std::size_t i = 0; i < c.values.size(); ++i) line += (i ? "," : "") + c.values[i];
            // A comparison with another field puts that field behind an "@" inside the brackets,
            // so "gt [@IN-REC.IN-LVL]" can't be mistaken for a literal value.
            if (c.other) line += "@" + c.other->spec.qualified_name;
            line += "]";
            // Present when the field holds the outcome of an I/O, SQL or CICS statement; the tag
            // names that statement's category and key, for example "<READ:IN-FILE>".
            if (c.status_of) line += " <" + c.status_of->category + ":" + c.status_of->key + ">";
        }
        out.push_back(line);
    }
    // Reasons follow the arms whatever order they arose in, so a decision that loses its THEN
    // prints the ELSE line first and then the reason for the THEN.
    for (const auto& reason : branch.unsupported) out.push_back("! " + reason);
    return out;
}

// One row of the table tests: a few statements and the expected rendering of the first decision in
// them.
struct BranchCase {
    // Appears in gtest's parameter output and in the failure messages, so it should tell the rows
    // apart.
    const char* name;
    Lines statements;  // inside MAIN-PARA, the first on FIRST_LINE + 1
    Lines want;        // the first branch, rendered
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of BranchCase.
// Without it a failing row would be printed as the raw bytes of the struct instead of its name.
void PrintTo(const BranchCase& c, std::ostream* os) { *os << c.name; }

// Needs no state of its own; both instantiations below run the same test body over their rows.
class Branches : public ::testing::TestWithParam<BranchCase> {};

// Wraps the row's statements into a one-paragraph program, extracts the constraints and compares
// the first branch. Further decisions in the same row would go unchecked, because the comparison
// looks at the front of the list alone.
TEST_P(Branches, FirstDecisionRendered) {
    const BranchCase& c = GetParam();
    Lines procedure{"MAIN-PARA."};
    // The four blanks move the statements into area B, since area A is meant for paragraph names
    // such as MAIN-PARA.
    for (const auto& s : c.statements) procedure.push_back("    " + s);
    // The period here closes the single sentence that the row's statements form, so the rows
    // themselves carry no period.
    procedure.push_back("    STOP RUN.");
    auto parsed = parse(procedure);
    auto report = ConstraintExtractor().extract(*parsed.program, parsed.index, parsed.boundaries);
    // A fatal check, because front() on an empty list is undefined behaviour.
    ASSERT_FALSE(report.branches.empty()) << c.name;
    EXPECT_EQ(rendered(report.branches.front()), c.want) << c.name;
}

// Source line of a row's first statement as text, "32", for the reasons that quote their origin as
// IF@32 or EVALUATE@32.
const std::string L = std::to_string(FIRST_LINE + 1);

// The ELSE arm is the exact negation of the THEN. An AND with an unmodelled side loses the
// conjunction, since one conjunct alone wouldn't guarantee the arm, but its negation is an OR, and
// IN-AMT le 5 is enough by itself to reach ELSE; so that arm stays while a reason is still
// recorded. A level-88 range 3 THRU 7 is the pair ge 3, le 7, and its negation splits into two
// variants, lt 3 and gt 7, numbered ELSE#1 and ELSE#2.
INSTANTIATE_TEST_SUITE_P(
    IfConditions, Branches,
    ::testing::Values(
        BranchCase{"relational", {"IF IN-AMT > 5 CONTINUE END-IF"},
                   {"THEN: IN-REC.IN-AMT gt [5]", "ELSE: IN-REC.IN-AMT le [5]"}},
        BranchCase{"literal on the left flips", {"IF 5 < IN-AMT CONTINUE END-IF"},
                   {"THEN: IN-REC.IN-AMT gt [5]", "ELSE: IN-REC.IN-AMT le [5]"}},
        BranchCase{"quotes lose one pair", {"IF IN-CODE = 'Y' CONTINUE END-IF"},
                   {"THEN: IN-REC.IN-CODE eq [Y]", "ELSE: IN-REC.IN-CODE ne [Y]"}},
        BranchCase{"OR splits THEN, De Morgan joins ELSE", {"IF IN-AMT > 5 OR IN-CODE = 'N' CONTINUE END-IF"},
                   {"THEN#1: IN-REC.IN-AMT gt [5]", "THEN#2: IN-REC.IN-CODE eq [N]",
                    "ELSE: IN-REC.IN-AMT le [5] IN-REC.IN-CODE ne [N]"}},
        BranchCase{"AND with an unmodelled side drops the variant", {"IF IN-AMT > 5 AND WS-COUNT > 1 CONTINUE END-IF"},
                   {"ELSE: IN-REC.IN-AMT le [5]", "! IF@" + L + ": field not boundary-fed: WS-COUNT",
                    "! IF@" + L + "/ELSE: field not boundary-fed: WS-COUNT"}},
        BranchCase{"level-88 name", {"IF IN-BAD CONTINUE END-IF"},
                   {"THEN: IN-REC.IN-CODE in_set [N,X]", "ELSE: IN-REC.IN-CODE not_in_set [N,X]"}},
        BranchCase{"class test", {"IF IN-NAME IS NOT NUMERIC CONTINUE END-IF"},
                   {"THEN: IN-REC.IN-NAME class_numeric! [NUMERIC]", "ELSE: IN-REC.IN-NAME class_numeric [NUMERIC]"}},
        BranchCase{"sign test", {"IF IN-AMT IS NOT POSITIVE CONTINUE END-IF"},
                   {"THEN: IN-REC.IN-AMT le [0]", "ELSE: IN-REC.IN-AMT gt [0]"}},
        BranchCase{"figurative", {"IF IN-NAME NOT = SPACES CONTINUE END-IF"},
                   {"THEN: IN-REC.IN-NAME figurative! [SPACES]", "ELSE: IN-REC.IN-NAME figurative [SPACES]"}},
        BranchCase{"ordering against a figurative", {"IF IN-NAME > SPACES CONTINUE END-IF"},
                   {"! IF@" + L + ": unsupported relational comparison against figurative constant",
                    "! IF@" + L + "/ELSE: unsupported relational comparison against figurative constant"}},
        BranchCase{"two input fields are solved together", {"IF IN-AMT > IN-LVL CONTINUE END-IF"},
                   {"THEN: IN-REC.IN-AMT gt [@IN-REC.IN-LVL]", "ELSE: IN-REC.IN-AMT le [@IN-REC.IN-LVL]"}},
        BranchCase{"a field against an unfed field", {"IF IN-AMT = WS-COUNT CONTINUE END-IF"},
                   {"! IF@" + L + ": field not boundary-fed: WS-COUNT", "! IF@" + L + "/ELSE: field not boundary-fed: WS-COUNT"}},
        BranchCase{"NOT of a condition name", {"IF NOT IN-OK CONTINUE END-IF"},
                   {"THEN: IN-REC.IN-CODE not_in_set [Y]", "ELSE: IN-REC.IN-CODE in_set [Y]"}},
        BranchCase{"NOT of a conjunction", {"IF NOT (IN-AMT > 5 AND IN-CODE = 'A') CONTINUE END-IF"},
                   {"THEN#1: IN-REC.IN-AMT le [5]", "THEN#2: IN-REC.IN-CODE ne [A]",
                    "ELSE: IN-REC.IN-AMT gt [5] IN-REC.IN-CODE eq [A]"}},
        BranchCase{"NOT twice", {"IF NOT (NOT IN-OK) CONTINUE END-IF"},
                   {"THEN: IN-REC.IN-CODE in_set [Y]", "ELSE: IN-REC.IN-CODE not_in_set [Y]"}},
        BranchCase{"a signed literal is one number", {"IF IN-AMT < -99.5 CONTINUE END-IF"},
                   {"THEN: IN-REC.IN-AMT lt [-99.5]", "ELSE: IN-REC.IN-AMT ge [-99.5]"}},
        BranchCase{"88 with THRU is an interval", {"IF IN-MID CONTINUE END-IF"},
                   {"THEN: IN-REC.IN-LVL ge [3] IN-REC.IN-LVL le [7]", "ELSE#1: IN-REC.IN-LVL lt [3]",
                    "ELSE#2: IN-REC.IN-LVL gt [7]"}},
        BranchCase{"88 values read as cells, HIGH-VALUES left out", {"IF IN-FIG CONTINUE END-IF"},
                   {"THEN: IN-REC.IN-FLAG in_set []", "ELSE: IN-REC.IN-FLAG not_in_set []"}},
        BranchCase{"neither side resolves", {"IF NOPE = 'Z' CONTINUE END-IF"},
                   {"! IF@" + L + ": unresolvable operand(s) in comparison: 'NOPE' / '\"Z\"'",
                    "! IF@" + L + "/ELSE: unresolvable operand(s) in comparison: 'NOPE' / '\"Z\"'"}}));

// A WHEN is taken when the earlier ones fail, so its own conjuncts are followed by their
// negations: after WHEN 'A', the arm 'B' THRU 'D' also carries ne A. OTHER holds nothing but
// negations, and the negated range splits it into lt B and gt D. Once an earlier arm is
// unmodelled, its negation is unknown and the later arms give a reason instead. A group comparison
// is cut by member length: '0A' against IN-STAT becomes 0 for IN-STAT1 and A for IN-STAT2.
INSTANTIATE_TEST_SUITE_P(
    EvaluateAndSearch, Branches,
    ::testing::Values(
        BranchCase{"literal, range and OTHER",
                   {"EVALUATE IN-CODE", "WHEN 'A' CONTINUE", "WHEN 'B' THRU 'D' CONTINUE", "WHEN OTHER CONTINUE", "END-EVALUATE"},
                   {"WHEN_1: IN-REC.IN-CODE eq [A]", "WHEN_2: IN-REC.IN-CODE ge [B] IN-REC.IN-CODE le [D] IN-REC.IN-CODE ne [A]",
                    "WHEN_OTHER#1: IN-REC.IN-CODE ne [A] IN-REC.IN-CODE lt [B]",
                    "WHEN_OTHER#2: IN-REC.IN-CODE ne [A] IN-REC.IN-CODE gt [D]"}},
        BranchCase{"figurative selector", {"EVALUATE IN-NAME", "WHEN SPACES CONTINUE", "END-EVALUATE"},
                   {"WHEN_1: IN-REC.IN-NAME figurative [SPACES]"}},
        BranchCase{"TRUE form with a condition name and a relation",
                   {"EVALUATE TRUE", "WHEN IN-OK CONTINUE", "WHEN IN-AMT > 10 CONTINUE", "WHEN ANY CONTINUE", "END-EVALUATE"},
                   {"WHEN_1: IN-REC.IN-CODE in_set [Y]", "WHEN_2: IN-REC.IN-AMT gt [10] IN-REC.IN-CODE not_in_set [Y]",
                    "WHEN_3: IN-REC.IN-CODE not_in_set [Y] IN-REC.IN-AMT le [10]"}},
        BranchCase{"arms after ANY are never taken",
                   {"EVALUATE TRUE", "WHEN ANY CONTINUE", "WHEN IN-OK CONTINUE", "WHEN OTHER CONTINUE", "END-EVALUATE"},
                   {"WHEN_1:", "! EVALUATE@" + L + "/WHEN#2: never taken: a prior WHEN arm always holds",
                    "! EVALUATE@" + L + "/OTHER: never taken: a prior WHEN arm always holds"}},
        BranchCase{"ALSO", {"EVALUATE IN-CODE ALSO IN-AMT", "WHEN 'A' ALSO 1 CONTINUE", "END-EVALUATE"},
                   {"! multi-subject EVALUATE (ALSO) not supported"}},
        BranchCase{"unfed subject, then OTHER",
                   {"EVALUATE WS-COUNT", "WHEN 1 CONTINUE", "WHEN 2 CONTINUE", "WHEN OTHER CONTINUE", "END-EVALUATE"},
                   {"! EVALUATE@" + L + "/WHEN#1: field not boundary-fed: WS-COUNT",
                    "! EVALUATE@" + L + "/WHEN#2: field not boundary-fed: WS-COUNT",
                    "! EVALUATE@" + L + "/OTHER: not guaranteed: a prior WHEN arm is not modelled"}},
        BranchCase{"a fed WHEN after an unfed one",
                   {"EVALUATE TRUE", "WHEN WS-COUNT = 1 CONTINUE", "WHEN IN-AMT > 1 CONTINUE", "END-EVALUATE"},
                   {"! EVALUATE@" + L + "/WHEN#1: field not boundary-fed: WS-COUNT",
                    "! EVALUATE@" + L + "/WHEN#2: not guaranteed: a prior WHEN arm is not modelled"}},
        BranchCase{"SEARCH", {"SEARCH IN-TAB AT END CONTINUE", "WHEN IN-KEY (IX) = 'AB' CONTINUE", "END-SEARCH"},
                   {"WHEN_1: IN-REC.IN-TAB.IN-KEY eq [AB]", "AT_END:"}},
        BranchCase{"subscript and qualifier name the element field", {"IF IN-KEY OF IN-TAB (3) = 'CD' CONTINUE END-IF"},
                   {"THEN: IN-REC.IN-TAB.IN-KEY eq [CD]", "ELSE: IN-REC.IN-TAB.IN-KEY ne [CD]"}},
        BranchCase{"a group against a literal is its members against their slices", {"IF IN-STAT = '0A' CONTINUE END-IF"},
                   {"THEN: IN-REC.IN-STAT.IN-STAT1 eq [0] IN-REC.IN-STAT.IN-STAT2 eq [A]",
                    "ELSE#1: IN-REC.IN-STAT.IN-STAT1 ne [0]", "ELSE#2: IN-REC.IN-STAT.IN-STAT2 ne [A]"}},
        BranchCase{"a short literal leaves the last members blank", {"IF 'B' = IN-STAT CONTINUE END-IF"},
                   {"THEN: IN-REC.IN-STAT.IN-STAT1 eq [B] IN-REC.IN-STAT.IN-STAT2 eq []",
                    "ELSE#1: IN-REC.IN-STAT.IN-STAT1 ne [B]", "ELSE#2: IN-REC.IN-STAT.IN-STAT2 ne []"}},
        BranchCase{"a group with a table is not split", {"IF IN-REC = 'X' CONTINUE END-IF"},
                   {"! IF@" + L + ": unresolvable operand(s) in comparison: 'IN-REC' / '\"X\"'",
                    "! IF@" + L + "/ELSE: unresolvable operand(s) in comparison: 'IN-REC' / '\"X\"'"}},
        BranchCase{"reference modification is part of a field", {"IF IN-NAME (1:2) = 'AB' CONTINUE END-IF"},
                   {"! IF@" + L + ": unresolvable operand(s) in comparison: 'IN-NAME ( 1 : 2 )' / '\"AB\"'",
                    "! IF@" + L + "/ELSE: unresolvable operand(s) in comparison: 'IN-NAME ( 1 : 2 )' / '\"AB\"'"}}));

// Status fields hold the result of the I/O before the decision (in its paragraph, or in a
// paragraph it PERFORMs there); EIB fields and SQLCODE come from the translators' records.
constexpr std::string_view STATUS_PROGRAM = R"(IDENTIFICATION DIVISION.
PROGRAM-ID. STATFED.
ENVIRONMENT DIVISION.
INPUT-OUTPUT SECTION.
FILE-CONTROL.
    SELECT IN-FILE ASSIGN TO INDD FILE STATUS IS IN-STATUS.
DATA DIVISION.
FILE SECTION.
FD IN-FILE.
01 IN-REC.
   05 IN-AMT PIC 9(3).
   05 IN-LIM PIC 9(3).
   05 IN-KIND PIC X.
WORKING-STORAGE SECTION.
01 IN-STATUS.
   05 STAT1 PIC X.
   05 STAT2 PIC X.
01 WS-TOTAL PIC 9(5) VALUE 0.
01 WS-CAP   PIC 9(3) VALUE 500.
01 WS-MODE  PIC X VALUE 'B'.
PROCEDURE DIVISION.
    OPEN INPUT IN-FILE
    IF IN-STATUS NOT = '00'
        DISPLAY 'OPEN FAILED'
        STOP RUN
    END-IF
    PERFORM 1000-READ
    IF IN-STATUS = '10'
        DISPLAY 'EMPTY'
    END-IF
    IF IN-AMT > IN-LIM
        DISPLAY 'OVER'
    END-IF
    EXEC SQL SELECT AMT INTO :WS-TOTAL FROM T END-EXEC
    IF SQLCODE = 100
        DISPLAY 'NONE'
    END-IF
    IF WS-TOTAL > IN-AMT
        DISPLAY 'MORE'
    END-IF
    IF IN-AMT > WS-CAP
        DISPLAY 'CAPPED'
    END-IF
    MOVE 'A' TO WS-MODE
    IF IN-KIND = WS-MODE
        DISPLAY 'SAME'
    END-IF
    IF IN-AMT > 1
        IF SQLCODE = 100
            STOP RUN
        END-IF
    END-IF
    CLOSE IN-FILE
    STOP RUN.
1000-READ.
    READ IN-FILE
        AT END DISPLAY 'END'
    END-READ.
)";

// EIBCALEN and EIBAID are tested before any command has set a status, so they come out without a
// status tag. WS-RESP gets one because the READ names it in its RESP option. The two conditional
// RETURNs and the final one let the test tell which of them counts as a run end.
constexpr std::string_view CICS_PROGRAM = R"(IDENTIFICATION DIVISION.
PROGRAM-ID. CICSFED.
DATA DIVISION.
WORKING-STORAGE SECTION.
01 WS-RESP PIC S9(8) COMP.
01 WS-REC  PIC X(20).
PROCEDURE DIVISION.
0000-MAIN.
    IF EIBCALEN = 0
        EXEC CICS RETURN END-EXEC
    END-IF
    IF EIBAID = 'A'
        CONTINUE
    END-IF
    EXEC CICS READ FILE('CUST') INTO(WS-REC) RIDFLD(WS-REC)
              RESP(WS-RESP)
    END-EXEC
    IF WS-RESP = DFHRESP(NOTFND)
        EXEC CICS RETURN END-EXEC
    END-IF
    EXEC CICS RETURN END-EXEC.
)";

// Joins the renderings of the branches in report order. Branch ids are not printed, so a reader
// tells decisions apart by the THEN and ELSE pairs.
Lines rendered_all(const ConstraintReport& report) {
    Lines out;
    for (const auto& branch : report.branches) {
        // The lines belong to a temporary that lives until the inner loop ends, so they can be
        // moved out.
        for (auto& line : rendered(branch)) out.push_back(std::move(line));
    }
    return out;
}

// Runs two whole programs, one batch and one CICS, with boundaries taken from an inventory of the
// program instead of the hand-made READ of parse().
TEST(ConstraintStatus, StatusFieldsHoldTheResultOfTheIOBeforeThem) {
    auto batch = testing::analysis::inventoried(STATUS_PROGRAM);
    auto report = ConstraintExtractor().extract(*batch.program, batch.index, batch.report);
    // The number in IF@45 is a line of STATUS_PROGRAM counted from its first line, so inserting a
    // line above that IF changes the expected text. WS-CAP and WS-MODE both have a VALUE clause;
    // WS-CAP is replaced by its 500, whereas the MOVE to WS-MODE rules its VALUE out and leaves
    // the comparison unmodelled. WS-TOTAL is fed by the SELECT's INTO and so may stand beside a
    // field of the file.
    EXPECT_EQ(rendered_all(report),
              (Lines{
                  // A status group is one field of its members' bytes, so it gets one whole status.
                  "THEN: IN-STATUS ne [00] <OPEN:IN-FILE>",
                  "ELSE: IN-STATUS eq [00] <OPEN:IN-FILE>",
                  // The READ of the paragraph performed before the decision sets the status.
                  "THEN: IN-STATUS eq [10] <READ:IN-FILE>",
                  "ELSE: IN-STATUS ne [10] <READ:IN-FILE>",
                  "THEN: IN-REC.IN-AMT gt [@IN-REC.IN-LIM]",
                  "ELSE: IN-REC.IN-AMT le [@IN-REC.IN-LIM]",
                  "THEN: SQLCA.SQLCODE eq [100] <SQL:SELECT>",
                  "ELSE: SQLCA.SQLCODE ne [100] <SQL:SELECT>",
                  "THEN: WS-TOTAL gt [@IN-REC.IN-AMT]",
                  "ELSE: WS-TOTAL le [@IN-REC.IN-AMT]",
                  // No statement changes WS-CAP: it is its VALUE; WS-MODE is moved to.
                  "THEN: IN-REC.IN-AMT gt [500]",
                  "ELSE: IN-REC.IN-AMT le [500]",
                  "! IF@45: field not boundary-fed: WS-MODE",
                  "! IF@45/ELSE: field not boundary-fed: WS-MODE",
                  "THEN: IN-REC.IN-AMT gt [1]",
                  "ELSE: IN-REC.IN-AMT le [1]",
                  "THEN: IN-REC.IN-AMT gt [1] SQLCA.SQLCODE eq [100] <SQL:SELECT>",
                  "ELSE: IN-REC.IN-AMT gt [1] SQLCA.SQLCODE ne [100] <SQL:SELECT>",
              }));
    // The failed OPEN's arm stops the run: only the OPEN has been called by then. The STOP RUN
    // under IN-AMT > 1 is no end that SQLCODE 100 alone brings.
    ASSERT_EQ(report.run_ends.size(), 1u);
    // The boundary is the one whose outcome ends the run; reached lists the calls made up to that
    // end, and here the failing OPEN is both.
    EXPECT_EQ(report.run_ends[0].boundary->category + ":" + report.run_ends[0].boundary->key, "OPEN:IN-FILE");
    EXPECT_EQ(report.run_ends[0].reached, (std::vector<std::string>{"OPEN:IN-FILE"}));

    auto cics = testing::analysis::inventoried(CICS_PROGRAM);
    // The report of the batch program is replaced here, so the checks that follow concern the CICS
    // program.
    report = ConstraintExtractor().extract(*cics.program, cics.index, cics.report);
    EXPECT_EQ(rendered_all(report), (Lines{
                                        "THEN: DFHEIBLK.EIBCALEN eq [0]",
                                        "ELSE: DFHEIBLK.EIBCALEN ne [0]",
                                        "THEN: DFHEIBLK.EIBAID eq [A]",
                                        "ELSE: DFHEIBLK.EIBAID ne [A]",
                                        "THEN: WS-RESP eq [13] <CICS:READ>",
                                        "ELSE: WS-RESP ne [13] <CICS:READ>",
                                    }));
    // Of the three RETURNs one counts: the one under WS-RESP, whose condition is the outcome of
    // the READ. The RETURN under EIBCALEN depends on no command's status, and the last one depends
    // on no condition.
    ASSERT_EQ(report.run_ends.size(), 1u);
    // The RETURN of the first IF ends its own arm only; the arm that ends the run calls its own.
    EXPECT_EQ(report.run_ends[0].reached, (std::vector<std::string>{"CICS:DFHEIBLK", "CICS:READ", "CICS:RETURN"}));
}

// A loop that runs until a flag set at end of file becomes a sequence constraint on the file's
// READ boundary. Results differ by what the condition touches: a recognized flag gives a
// constraint, a fed field that is no flag gives a reason, and an unfed field that is no flag gives
// neither.
TEST(ConstraintLoops, EndOfFileFlagGivesASequenceConstraint) {
    // The procedure must keep its loop on the line that the expected origin computes: with
    // MAIN-PARA. on 31 and the READ on 32, the PERFORM is on 33, that is FIRST_LINE + 2. In the
    // first row the MOVE writes ws-eof and the loop tests WS-EOF, so the match must ignore case,
    // and the extra OR on WS-COUNT must not hide the flag.
    struct Case {
        const char* name;
        Lines procedure;
        // Passed on to parse(). When false, the AT END still sets the flag, but there is no READ
        // boundary for a sequence constraint to refer to.
        bool boundary;
        std::vector<std::string> sequence_origins;
        // Reasons held by the report itself and not by a branch, since a loop condition registers
        // no branch here.
        Lines unsupported;
    } cases[] = {
        {"flag set by the AT END",
         {"MAIN-PARA.", "    READ IN-FILE AT END MOVE 'Y' TO ws-eof END-READ", "    PERFORM UNTIL WS-EOF = 'Y' OR WS-COUNT > 10",
          "        CONTINUE", "    END-PERFORM", "    STOP RUN."},
         true, {"PERFORM-UNTIL@" + std::to_string(FIRST_LINE + 2)}, {}},
        {"no READ boundary in the inventory",
         {"MAIN-PARA.", "    READ IN-FILE AT END MOVE 'Y' TO WS-EOF END-READ", "    PERFORM UNTIL WS-EOF = 'Y'", "        CONTINUE",
          "    END-PERFORM", "    STOP RUN."},
         false, {}, {}},
        {"a fed field that is no flag",
         {"MAIN-PARA.", "    PERFORM UNTIL IN-AMT > 5", "        CONTINUE", "    END-PERFORM", "    STOP RUN."},
         true, {},
         {"PERFORM-UNTIL@" + std::to_string(FIRST_LINE + 1) +
          ": condition touches a boundary-fed field but matches no recognized EOF/loop-flag pattern; not modeled as a "
          "sequence constraint"}},
        {"a SET in the AT END marks nothing",
         {"MAIN-PARA.", "    READ IN-FILE AT END SET IN-OK TO TRUE END-READ", "    PERFORM UNTIL WS-EOF = 'Y'", "        CONTINUE",
          "    END-PERFORM", "    STOP RUN."},
         true, {}, {}},
    };
    for (const auto& c : cases) {
        auto parsed = parse(c.procedure, c.boundary);
        auto report = ConstraintExtractor().extract(*parsed.program, parsed.index, parsed.boundaries);
        std::vector<std::string> origins;
        for (const auto& s : report.sequence_constraints) {
            // Origins are gathered and compared as a list after the loop, so a missing, surplus or
            // reordered constraint fails too, which the per-item checks alone would not show.
            origins.push_back(s.origin);
            EXPECT_EQ(s.boundary->key, "IN-FILE") << c.name;
            // The constraint ties the loop to the file without fixing how many records are read,
            // so length is left unset.
            EXPECT_FALSE(s.length) << c.name;
        }
        EXPECT_EQ(origins, c.sequence_origins) << c.name;
        EXPECT_EQ(report.unsupported, c.unsupported) << c.name;
    }
}

// Branches are listed in source order, an outer decision before the ones nested in it and one
// paragraph before the next.
TEST(ConstraintWalk, NestedDecisionsInWalkOrderAndInternalFieldsLeftOut) {
    // Offsets from FIRST_LINE: the outer IF is entry 1, the nested ones entries 2 and 4, and the
    // IF of SECOND-PARA entry 7.
    auto parsed = parse({"MAIN-PARA.", "    IF IN-AMT > 1", "        IF IN-CODE = 'A' CONTINUE END-IF",
                         "    ELSE", "        IF WS-COUNT = 1 CONTINUE END-IF", "    END-IF.", "SECOND-PARA.",
                         "    IF IN-AMT = 2 CONTINUE END-IF.", "    STOP RUN."});
    auto report = ConstraintExtractor().extract(*parsed.program, parsed.index, parsed.boundaries);
    std::vector<std::string> ids;
    for (const auto& b : report.branches) ids.push_back(b.branch_id);
    // Builds the "line:column" part of a branch id. Columns count from 1 with the seven blanks of
    // parse() included, so an IF indented by four is in column 12 and one indented by eight in
    // column 16.
    const auto at = [](int offset, int column) { return std::to_string(FIRST_LINE + offset) + ":" + std::to_string(column); };
    EXPECT_EQ(ids, (std::vector<std::string>{"MAIN-PARA@" + at(1, 12), "MAIN-PARA@" + at(2, 16), "MAIN-PARA@" + at(4, 16),
                                             "SECOND-PARA@" + at(7, 12)}));
    // The decision on WS-COUNT is still listed with its id, but has no arms, just one reason for
    // the THEN and one for the ELSE.
    EXPECT_TRUE(report.branches[2].arms.empty());
    EXPECT_EQ(report.branches[2].unsupported.size(), 2u);
}

// A decision inside an arm carries that arm's conjuncts; inside an arm that is not modelled it
// registers nothing, since no data can be shown to reach it.
TEST(ConstraintWalk, NestedDecisionsCarryTheirEnclosingArms) {
    // The resulting order is the outer IF, its two nested ones, the IF on WS-COUNT and the one
    // inside that, which gives indexes 0 to 4 below.
    auto parsed = parse({"MAIN-PARA.", "    IF IN-AMT > 1", "        IF IN-CODE = 'A' CONTINUE END-IF", "    ELSE",
                         "        IF IN-CODE = 'B' CONTINUE END-IF", "    END-IF", "    IF WS-COUNT = 1",
                         "        IF IN-CODE = 'C' CONTINUE END-IF", "    END-IF", "    STOP RUN."});
    auto report = ConstraintExtractor().extract(*parsed.program, parsed.index, parsed.boundaries);
    ASSERT_EQ(report.branches.size(), 5u);
    // Conjuncts of the enclosing arm come first and the decision's own last, and both arms of the
    // inner IF carry them. This is the reverse of an EVALUATE, where the negations of earlier
    // WHENs follow the arm's own test.
    EXPECT_EQ(rendered(report.branches[1]),
              (Lines{"THEN: IN-REC.IN-AMT gt [1] IN-REC.IN-CODE eq [A]", "ELSE: IN-REC.IN-AMT gt [1] IN-REC.IN-CODE ne [A]"}));
    // This IF sits in the ELSE, so it carries the negation of the outer condition: IN-AMT le 1 in
    // place of gt 1.
    EXPECT_EQ(rendered(report.branches[2]),
              (Lines{"THEN: IN-REC.IN-AMT le [1] IN-REC.IN-CODE eq [B]", "ELSE: IN-REC.IN-AMT le [1] IN-REC.IN-CODE ne [B]"}));
    // Entries 6 and 7 of the procedure list: the IF on the unfed WS-COUNT and the IF on IN-CODE
    // inside it.
    const std::string outer = "IF@" + std::to_string(FIRST_LINE + 6);
    const std::string inner = "IF@" + std::to_string(FIRST_LINE + 7);
    // IN-CODE is fed and could be modelled alone, yet the inner arms are dropped, because nothing
    // shows how to make the outer arm hold. The reason names both decisions.
    EXPECT_EQ(rendered(report.branches[4]),
              (Lines{"! " + inner + ": not guaranteed: the enclosing arm " + outer + " is not modelled",
                     "! " + inner + "/ELSE: not guaranteed: the enclosing arm " + outer + " is not modelled"}));
}

// A paragraph that only PERFORMs run is reached where one of them is: its decisions carry the
// arms around those PERFORMs (through every level of callers). One entered any other way is
// taken as reached, as is one PERFORMed in a cycle.
TEST(ConstraintWalk, PerformedParagraphsCarryTheArmsAroundTheirPerforms) {
    // The same decision closes paragraph P in every row, so the rows differ just in how P is
    // reached. It ends with a period and so closes P's sentence.
    const std::string decision = "    IF IN-CODE = 'Y' CONTINUE END-IF.";
    // Expected when P counts as reached without conditions: the decision's own conjuncts and
    // nothing added from a caller.
    const Lines plain{"THEN: IN-REC.IN-CODE eq [Y]", "ELSE: IN-REC.IN-CODE ne [Y]"};
    // Several ways into P act as alternatives, so they multiply the variants: two conditional
    // PERFORMs give THEN#1 and THEN#2, and likewise for ELSE. One unconditional way in, be it a
    // plain PERFORM, a GO TO or the main line falling through, makes the conditions around the
    // others irrelevant. Arms along a chain of callers are joined instead, outermost first.
    struct Case {
        const char* name;
        Lines procedure;  // ends with paragraph P, whose last decision is rendered
        Lines want;
    } cases[] = {
        {"performed inside a THEN",
         {"MAIN-PARA.", "    IF IN-AMT > 5 PERFORM P END-IF", "    STOP RUN.", "P.", decision},
         {"THEN: IN-REC.IN-AMT gt [5] IN-REC.IN-CODE eq [Y]", "ELSE: IN-REC.IN-AMT gt [5] IN-REC.IN-CODE ne [Y]"}},
        {"performed from two arms: either way in",
         {"MAIN-PARA.", "    IF IN-AMT > 5 PERFORM P END-IF", "    IF IN-LVL = 1 CONTINUE ELSE PERFORM P END-IF",
          "    STOP RUN.", "P.", decision},
         {"THEN#1: IN-REC.IN-AMT gt [5] IN-REC.IN-CODE eq [Y]", "THEN#2: IN-REC.IN-LVL ne [1] IN-REC.IN-CODE eq [Y]",
          "ELSE#1: IN-REC.IN-AMT gt [5] IN-REC.IN-CODE ne [Y]", "ELSE#2: IN-REC.IN-LVL ne [1] IN-REC.IN-CODE ne [Y]"}},
        {"through two levels of callers",
         {"MAIN-PARA.", "    IF IN-AMT > 5 PERFORM Q END-IF", "    STOP RUN.", "Q.", "    IF IN-LVL = 1 PERFORM P END-IF.",
          "P.", decision},
         {"THEN: IN-REC.IN-AMT gt [5] IN-REC.IN-LVL eq [1] IN-REC.IN-CODE eq [Y]",
          "ELSE: IN-REC.IN-AMT gt [5] IN-REC.IN-LVL eq [1] IN-REC.IN-CODE ne [Y]"}},
        {"a THRU range carries its PERFORM into every paragraph",
         {"MAIN-PARA.", "    IF IN-AMT > 5 PERFORM Q THRU P END-IF", "    STOP RUN.", "Q.", "    CONTINUE.", "P.", decision},
         {"THEN: IN-REC.IN-AMT gt [5] IN-REC.IN-CODE eq [Y]", "ELSE: IN-REC.IN-AMT gt [5] IN-REC.IN-CODE ne [Y]"}},
        {"also performed unconditionally", {"MAIN-PARA.", "    IF IN-AMT > 5 PERFORM P END-IF", "    PERFORM P", "    STOP RUN.", "P.", decision},
         plain},
        {"the main line runs into it", {"MAIN-PARA.", "    IF IN-AMT > 5 PERFORM P END-IF.", "P.", decision, "    STOP RUN."}, plain},
        {"a GO TO target", {"MAIN-PARA.", "    IF IN-AMT > 5 PERFORM P END-IF", "    GO TO P.", "P.", decision}, plain},
        {"a cycle of PERFORMs",
         {"MAIN-PARA.", "    IF IN-AMT > 5 PERFORM Q END-IF", "    STOP RUN.", "Q.", "    PERFORM P.", "P.",
          "    IF IN-LVL = 1 PERFORM Q END-IF", decision},
         plain},
        {"performed under an arm that is not modelled",
         {"MAIN-PARA.", "    IF WS-COUNT > 5 PERFORM P END-IF", "    STOP RUN.", "P.", decision},
         {"! IF@" + std::to_string(FIRST_LINE + 4) + ": not guaranteed: the way into P is not modelled",
          "! IF@" + std::to_string(FIRST_LINE + 4) + "/ELSE: not guaranteed: the way into P is not modelled"}},
    };
    for (const auto& c : cases) {
        auto parsed = parse(c.procedure);
        auto report = ConstraintExtractor().extract(*parsed.program, parsed.index, parsed.boundaries);
        const BranchConstraints* last = nullptr;
        // Takes the last decision registered for P and not the first, since in the row with the
        // cycle P also holds an IF on IN-LVL before the shared decision. The pointer stays valid
        // because the report isn't changed afterwards.
        for (const auto& branch : report.branches) {
            if (branch.parent_proc == "P") last = &branch;
        }
        // Fatal, because the next line dereferences the pointer.
        ASSERT_TRUE(last) << c.name;
        EXPECT_EQ(rendered(*last), c.want) << c.name;
    }
}

// Deep nesting stays bounded: single conditions pile up one conjunct per level; alternatives
// that multiply past the cap leave the arms below them unmodelled instead.
TEST(ConstraintWalk, DeepNestingIsBounded) {
    // The first pass nests plain conditions, the second conditions with an OR. Each OR doubles the
    // ways into the level below, so nine levels would already give 512 combinations and 150 levels
    // 2^150.
    for (const bool alternatives : {false, true}) {
        constexpr int DEPTH = 150;
        Lines procedure{"MAIN-PARA."};
        for (int i = 0; i < DEPTH; ++i) procedure.push_back(alternatives ? "IF IN-AMT > 1 OR IN-CODE = 'A'" : "IF IN-AMT > 1");
        procedure.push_back("CONTINUE");
        // One END-IF for each opened IF; the lone period after STOP RUN ends the sentence.
        for (int i = 0; i < DEPTH; ++i) procedure.push_back("END-IF");
        procedure.push_back("STOP RUN.");
        auto parsed = parse(procedure);
        auto report = ConstraintExtractor().extract(*parsed.program, parsed.index, parsed.boundaries);
        // Decisions below the cap are still listed, with reasons in place of arms, so the count is
        // DEPTH in both passes.
        ASSERT_EQ(report.branches.size(), static_cast<std::size_t>(DEPTH)) << alternatives;
        // An outer decision is listed before the ones inside it, so the last branch is the
        // deepest.
        const BranchConstraints& innermost = report.branches.back();
        if (alternatives) {
            EXPECT_TRUE(innermost.arms.empty());
            EXPECT_NE(innermost.unsupported.front().find("not guaranteed"), std::string::npos);
        } else {
            ASSERT_TRUE(innermost.arm("THEN"));
            // The conjunct IN-AMT gt 1 is the same on every level and is kept 150 times: repeated
            // conjuncts are not merged.
            EXPECT_EQ(innermost.arm("THEN")->size(), static_cast<std::size_t>(DEPTH));
        }
    }
}

// Each arm's witness makes the program take that arm: earlier WHENs fail, the ELSE of a THRU
// range and of a level-88 list gets a value outside them, NOT NUMERIC gets no number.
TEST(ConstraintSolving, WitnessesReachTheirArms) {
    // Witnesses are compared as decimals and not as text, since a witness may be written in more
    // than one way for the same number.
    auto number = [](const std::string& w) { return support::Decimal::from_text(w).value(); };
    auto dec = [](const char* t) { return support::Decimal::from_text(t).value(); };
    // Each row names one arm of the first decision and a predicate its witness must satisfy. For
    // the second WHEN, "above 100 but not above 500" is written with less-than alone: 101 passes,
    // while 501 would be caught by the first WHEN and fails.
    struct Case {
        const char* name;
        Lines statements;
        const char* arm;
        // A predicate instead of a fixed value, so solve() is free to choose any value that takes
        // the arm. The lambdas that capture do so by reference, from locals that outlive the
        // table.
        std::function<bool(const std::string&)> holds;
    } cases[] = {
        {"second WHEN below the first", {"EVALUATE TRUE", "WHEN IN-AMT > 500 CONTINUE", "WHEN IN-AMT > 100 CONTINUE", "WHEN OTHER CONTINUE", "END-EVALUATE"},
         "WHEN_2", [&](const std::string& w) { return dec("100") < number(w) && !(dec("500") < number(w)); }},
        {"OTHER below both", {"EVALUATE TRUE", "WHEN IN-AMT > 500 CONTINUE", "WHEN IN-AMT > 100 CONTINUE", "WHEN OTHER CONTINUE", "END-EVALUATE"},
         "WHEN_OTHER", [&](const std::string& w) { return !(dec("100") < number(w)); }},
        {"below a THRU range", {"IF IN-MID CONTINUE ELSE CONTINUE END-IF"}, "ELSE#1", [&](const std::string& w) { return number(w) < dec("3"); }},
        {"above a THRU range", {"IF IN-MID CONTINUE ELSE CONTINUE END-IF"}, "ELSE#2", [&](const std::string& w) { return dec("7") < number(w); }},
        {"outside a single 88 value", {"IF IN-FIVE CONTINUE ELSE CONTINUE END-IF"}, "ELSE", [](const std::string& w) { return w != "5"; }},
        {"the only 88 value of a text field", {"IF IN-ON CONTINUE ELSE CONTINUE END-IF"}, "ELSE", [](const std::string& w) { return w != "Y"; }},
        {"NOT NUMERIC", {"IF IN-NAME IS NOT NUMERIC CONTINUE END-IF"}, "THEN",
         [](const std::string& w) { return w.find_first_not_of("0123456789") != std::string::npos; }},
    };
    for (const auto& c : cases) {
        Lines procedure{"MAIN-PARA."};
        for (const auto& line : c.statements) procedure.push_back("    " + line);
        procedure.push_back("    STOP RUN.");
        auto parsed = parse(procedure);
        auto report = ConstraintExtractor().extract(*parsed.program, parsed.index, parsed.boundaries);
        ASSERT_FALSE(report.branches.empty()) << c.name;
        // Arms are looked up by the numbered id, so "ELSE#1" and "ELSE#2" are separate entries
        // when a negated range splits.
        const auto* arm = report.branches.front().arm(c.arm);
        ASSERT_TRUE(arm) << c.name;
        // solve() works on one field, so the conjuncts on the arm's first field are picked out and
        // the others left aside. The comparison is by qualified name, so it doesn't depend on two
        // conjuncts sharing one field object.
        std::vector<FieldConstraint> own;
        for (const auto& conjunct : *arm) {
            if (conjunct.field->spec.qualified_name == arm->front().field->spec.qualified_name) own.push_back(conjunct);
        }
        auto result = solve(arm->front().field->spec, own);
        const auto* witness = std::get_if<Witness>(&result);
        // The streamed message is evaluated on failure alone. That matters here, because
        // std::get<Unsatisfiable> throws when the result holds a Witness.
        ASSERT_TRUE(witness) << c.name << ": " << std::get<Unsatisfiable>(result).reason;
        EXPECT_TRUE(c.holds(witness->value)) << c.name << ": " << witness->value;
    }
}

using namespace models::statements;

// Builds a comparison node directly, without the parser, so the decomposition can be tested on
// shapes of any size. The operator is the word form, such as EQUAL, and a text literal must bring
// its own quotes, as in "'A'".
ExpressionPtr relation(const char* field, const char* op, const char* value) {
    auto c = std::make_shared<ConditionalExpression>(op, std::nullopt);
    c->set_left_operand(std::string(field));
    c->set_right_operand(std::string(value));
    return c;
}

// Joins two conditions with any operator name, including ones such as XOR that the extractor does
// not support. Operands are shared pointers, so one leaf can appear in several trees.
ExpressionPtr logical(const char* op, ExpressionPtr left, ExpressionPtr right) {
    auto join = std::make_shared<LogicalExpression>(op, std::nullopt);
    join->set_left_condition(std::move(left));
    join->set_right_condition(std::move(right));
    return join;
}

// Registers the variants as a THEN arm to reuse rendered(). One variant prints as "THEN", several
// as "THEN#1", "THEN#2" and so on, and no variants give an empty list.
Lines rendered_variants(const detail::constraints::Variants& variants) {
    BranchConstraints branch;
    detail::constraints::register_variants(branch, "THEN", variants);
    return rendered(branch);
}

// Calls extract_expr directly. Its second argument asks for the negation of the condition, and its
// result is a list of alternatives, each of them a list of conjuncts that must hold together.
TEST(ConstraintDecomposition, DeMorganCrossProductAndTheCap) {
    auto parsed = parse({"MAIN-PARA.", "    STOP RUN."});
    std::unordered_set<std::string> fed{"IN-REC"};
    std::vector<std::string> unsupported;
    const std::string origin = "IF@1";
    // The scope refers to the vector declared above, so reasons from every call pile up there.
    // That is why it is cleared between the groups of checks.
    const detail::constraints::Scope scope{parsed.index, fed, origin, unsupported};
    auto a = relation("IN-AMT", "EQUAL", "1");
    auto b = relation("IN-AMT", "EQUAL", "2");
    auto c = relation("IN-CODE", "EQUAL", "'A'");
    auto d = relation("IN-CODE", "EQUAL", "'B'");
    // (a OR b) AND (c OR d) has 2 x 2 = 4 variants. The left side varies slowest: 1 with A, 1 with
    // B, 2 with A, 2 with B.
    auto product = logical("AND", logical("OR", a, b), logical("OR", c, d));
    EXPECT_EQ(rendered_variants(detail::constraints::extract_expr(product.get(), false, scope)),
              (Lines{"THEN#1: IN-REC.IN-AMT eq [1] IN-REC.IN-CODE eq [A]", "THEN#2: IN-REC.IN-AMT eq [1] IN-REC.IN-CODE eq [B]",
                     "THEN#3: IN-REC.IN-AMT eq [2] IN-REC.IN-CODE eq [A]", "THEN#4: IN-REC.IN-AMT eq [2] IN-REC.IN-CODE eq [B]"}));
    // NOT (a AND b) becomes two single-conjunct alternatives, ne 1 or ne 2.
    EXPECT_EQ(rendered_variants(detail::constraints::extract_expr(logical("AND", a, b).get(), true, scope)),
              (Lines{"THEN#1: IN-REC.IN-AMT ne [1]", "THEN#2: IN-REC.IN-AMT ne [2]"}));
    // An unknown operator yields no variant and one reason, so the caller drops the arm instead of
    // getting a partial condition.
    EXPECT_EQ(rendered_variants(detail::constraints::extract_expr(logical("XOR", a, b).get(), false, scope)), Lines{});
    EXPECT_EQ(unsupported, (Lines{"IF@1: unsupported logical operator: XOR"}));
    unsupported.clear();

    // Nine ANDed pairs of alternatives: 2^9 = 512 variants, past the cap; the negation is one
    // OR of nine conjunctions.
    ExpressionPtr many = logical("OR", a, c);
    for (int i = 0; i < 8; ++i) many = logical("AND", many, logical("OR", b, d));
    // Eight pairs give 2^8 = 256 variants, which the limit still admits; the ninth doubles that to
    // 512. The result is then empty and not cut short, and the reason is recorded once.
    EXPECT_TRUE(detail::constraints::extract_expr(many.get(), false, scope).empty());
    EXPECT_EQ(unsupported, (Lines{"IF@1: condition has more than 256 alternatives; not modelled"}));
    // The same tree negated adds alternatives instead of multiplying them: each negated pair is
    // one conjunction of two, so nine pairs give nine variants.
    EXPECT_EQ(detail::constraints::extract_expr(many.get(), true, scope).size(), 9u);
    unsupported.clear();

    // A chain of 100,000 ANDs decomposes without recursion into one variant.
    ExpressionPtr chain = a;
    for (int i = 0; i < 100'000; ++i) chain = logical("AND", chain, b);
    auto variants = detail::constraints::extract_expr(chain.get(), false, scope);
    ASSERT_EQ(variants.size(), 1u);
    // The first leaf plus 100,000 copies of b. The leaves demand both eq 1 and eq 2 of IN-AMT, yet
    // the variant is kept: decomposition neither merges repeats nor decides whether a variant can
    // be met.
    EXPECT_EQ(variants.front().size(), 100'001u);
    EXPECT_TRUE(unsupported.empty());
}

// One condition text and the short form of the outcome that check_relations compares.
struct RelationCase {
    const char* text;
    const char* want;  // "op value", "op @other" or the reason after the origin
};

// Each relation text on IN-REC's fields as its first conjunct or its reason.
void check_relations(StoragemapIndex& index, const std::vector<RelationCase>& cases,
                     detail::constraints::ResolvedFields* resolved = nullptr) {
    // The fed set names the record, not its fields, so a field counts as fed when it belongs to
    // IN-REC.
    const std::unordered_set<std::string> fed{"IN-REC"};
    const std::string origin = "SEARCH@9/WHEN#1";
    for (const auto& c : cases) {
        std::vector<std::string> unsupported;
        // Positional initialisation: the two null pointers skip optional members so that the last
        // one can take the shared table of resolved fields, which may itself be null. A new member
        // in Scope before that one would shift it.
        const detail::constraints::Scope scope{index, fed, origin, unsupported, nullptr, nullptr, resolved};
        auto got = detail::constraints::parse_relational_text(std::string(c.text), scope);
        // Null both for no variants and for a first variant without conjuncts, so the lines below
        // can test one pointer.
        const FieldConstraint* first = got.empty() || got.front().empty() ? nullptr : &got.front().front();
        // Drops the origin and the ": " after it: "SEARCH@9/WHEN#1" has 15 characters, so the
        // reason starts at 17. A "?" means that neither a conjunct nor a reason came back.
        std::string text = unsupported.empty() ? "?" : unsupported.front().substr(origin.size() + 2);
        if (first) {
            // A conjunct takes precedence over a reason. Just the first value is shown, so a row
            // with a longer list would not check the rest, and an empty list looks the same as one
            // empty string.
            text = first->op + " " +
                   (first->other ? "@" + first->other->spec.qualified_name : first->values.empty() ? "" : first->values.front());
        }
        EXPECT_EQ(text, c.want) << c.text;
    }
}

// The text form reads a single relation or a bare condition name: NOT before the operator, any
// case and any spacing are accepted, while a text with OR is refused whole. Quotes lose the outer
// pair and nothing more, so 'IT''S' keeps its doubled quote, and ALL SPACES remains a plain value
// under eq.
TEST(ConstraintBuilders, RelationTextsAndQuotes) {
    auto parsed = parse({"MAIN-PARA.", "    STOP RUN."});
    const std::vector<RelationCase> cases = {
        {"IN-AMT NOT = 5", "ne 5"},
        {"in-amt not   =5", "ne 5"},
        {"IN-AMT>=10", "ge 10"},
        {"IN-NAME = 'IT''S'", "eq IT''S"},
        {"IN-NAME = ''", "eq "},
        {"IN-OK", "in_set Y"},
        {"IN-AMT", "bare condition name resolves to a non-condition field: IN-REC.IN-AMT"},
        {"IN-OK OR IN-BAD", "SEARCH WHEN condition text not structurally parseable: IN-OK OR IN-BAD"},
        {"= 5", "SEARCH WHEN condition text not structurally parseable: = 5"},
        {"  ", "SEARCH WHEN has no condition text"},
        {"IN-NAME = ALL SPACES", "eq ALL SPACES"},
    };
    check_relations(parsed.index, cases);
    // Blanks around the literal go as well, but a quote is removed only when both ends match, so
    // 'A" on the next line comes back unchanged.
    EXPECT_EQ(detail::constraints::strip_quotes(" 'A' "), "A");
    EXPECT_EQ(detail::constraints::strip_quotes("'A\""), "'A\"");
    // A missing paragraph name or location is written as question marks, so an id keeps the form
    // name@line:column. The paragraph name keeps its case.
    EXPECT_EQ(detail::constraints::branch_id("", models::SourceLocation(5, 8)), "?@5:8");
    EXPECT_EQ(detail::constraints::branch_id("lower-para", std::nullopt), "lower-para@?:?");
}

// A literal ('A.B OF C', -1.5) is no data name, while a name may begin with digits (1ST-AMT);
// the fields one extraction resolves are shared by the conjuncts that name them.
TEST(ConstraintBuilders, LiteralsAndNamesThatBeginWithDigits) {
    // Brings its own program because HEAD has no name that begins with a digit. It has one such
    // field in the fed record and one in working storage.
    const std::string source =
        "       IDENTIFICATION DIVISION.\n       PROGRAM-ID. DIGITS.\n       ENVIRONMENT DIVISION.\n"
        "       INPUT-OUTPUT SECTION.\n       FILE-CONTROL.\n           SELECT IN-FILE ASSIGN TO INDD.\n"
        "       DATA DIVISION.\n"
        "       FILE SECTION.\n       FD IN-FILE.\n       01 IN-REC.\n           05 IN-AMT  PIC 9(3).\n"
        "           05 1ST-AMT PIC 9(3).\n           05 IN-NAME PIC X(9).\n"
        "       WORKING-STORAGE SECTION.\n       01 2ND-CAP PIC 9(3).\n"
        "       PROCEDURE DIVISION.\n       MAIN-PARA.\n           STOP RUN.\n";
    ParseResult result = parse_cobol(source);
    // Fatal, unlike the check on the errors below it, because the index is built from this tree.
    ASSERT_NE(result.ast, nullptr);
    EXPECT_TRUE(result.errors.empty()) << (result.errors.empty() ? "" : result.errors.front());
    auto index = StoragemapIndex::build(result.ast);
    // Declared outside the scopes that use it, so fields resolved by one call are still there for
    // the next.
    detail::constraints::ResolvedFields resolved;
    // 1ST-AMT must resolve as a field and -1.5 stay a number, though both begin like something
    // else. The dot and the OF inside 'A.B OF C' must not be read as a decimal point or a
    // qualifier. In the last row the unfed field stands on the left, and the reason names it.
    check_relations(index,
                    {{"IN-AMT > 1ST-AMT", "gt @IN-REC.1ST-AMT"},
                     {"1ST-AMT < -1.5", "lt -1.5"},
                     {"IN-NAME = 'A.B OF C'", "eq A.B OF C"},
                     {"2ND-CAP < IN-AMT", "field not boundary-fed: 2ND-CAP"}},
                    &resolved);
    const std::unordered_set<std::string> fed{"IN-REC"};
    const std::string origin = "SEARCH@9/WHEN#1";
    std::vector<std::string> unsupported;
    const detail::constraints::Scope scope{index, fed, origin, unsupported, nullptr, nullptr, &resolved};
    auto once = detail::constraints::parse_relational_text(std::string("IN-AMT > 1ST-AMT"), scope);
    auto again = detail::constraints::parse_relational_text(std::string("IN-AMT < 1ST-AMT"), scope);
    ASSERT_EQ(once.size(), 1u);
    ASSERT_EQ(again.size(), 1u);
    // Compares addresses, not contents: two separate relations that name IN-AMT must point to one
    // resolved object, and the next line asks the same of the field on the other side.
    EXPECT_EQ(once.front().front().field.get(), again.front().front().field.get());
    EXPECT_EQ(once.front().front().other.get(), again.front().front().other.get());
}

// Pins the exact text of the dictionaries, so the key order counts along with the names and
// values.
TEST(ConstraintRecords, MapsAndEquality) {
    auto parsed = parse({"MAIN-PARA.", "    STOP RUN."});
    auto field = std::make_shared<const generators::data::ResolvedField>(*parsed.index.resolve("IN-AMT"));
    // The members left out take their defaults: not negated, no other field and no status
    // boundary.
    FieldConstraint a{field, "class_numeric", {}, "IF@3"};
    FieldConstraint b{field, "class_numeric", {}, "IF@3"};
    EXPECT_EQ(a, b);
    // Equal constraints must hash alike, or a hashed container could hold the same constraint
    // twice.
    EXPECT_EQ(FieldConstraintHash{}(a), FieldConstraintHash{}(b));
    // The field is written by its qualified name, and an unset other field or status adds no key.
    EXPECT_EQ(support::dumps(a.to_dict()), R"({"field": "IN-REC.IN-AMT", "op": "class_numeric", "values": [], "origin": "IF@3", "negated": false})");
    SequenceConstraint s{std::make_shared<const BoundaryRef>(BoundaryRef{"READ", "IN-FILE", "P", 3}), std::nullopt, "PERFORM-UNTIL@4"};
    EXPECT_EQ(support::dumps(s.to_dict()), R"({"boundary": {"category": "READ", "key": "IN-FILE"}, "length": null, "origin": "PERFORM-UNTIL@4"})");
    BranchConstraints branch{"?@?:?", std::nullopt, std::nullopt};
    // Setting an arm a second time replaces its conjuncts but keeps its place: THEN ends up empty
    // and still comes before ELSE.
    branch.set_arm("THEN", {a});
    branch.set_arm("ELSE", {});
    branch.set_arm("THEN", {});
    EXPECT_EQ(support::dumps(branch.to_dict()),
              R"({"branch_id": "?@?:?", "parent_proc": null, "line": null, "column": null, "arms": {"THEN": [], "ELSE": []}, "unsupported": []})");
    // An empty report writes its three lists as empty arrays and does not leave them out. The
    // run_ends that a report also carries are not part of this form.
    EXPECT_EQ(support::dumps(ConstraintReport{}.to_dict()), R"({"branches": [], "sequence_constraints": [], "unsupported": []})");
}

// Follows a quoted WHEN literal from source text to witness. IN-CODE is one character long, so the
// value must be A and not the three characters 'A' with its quotes.
TEST(ConstraintSolving, EvaluateLiteralWitnessHasNoQuotes) {
    auto parsed = parse({"MAIN-PARA.", "    EVALUATE IN-CODE", "    WHEN 'A' CONTINUE", "    END-EVALUATE", "    STOP RUN."});
    auto report = ConstraintExtractor().extract(*parsed.program, parsed.index, parsed.boundaries);
    const auto* arm = report.branches.at(0).arm("WHEN_1");
    ASSERT_TRUE(arm);
    // The arm is passed whole, since its one conjunct is on the field being solved.
    EXPECT_EQ(solve(arm->front().field->spec, *arm), SolveResult(Witness{"A"}));
}

}  // namespace
}  // namespace ferrowick::analysis
