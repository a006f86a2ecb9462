// Constant folding: each fold, each poisoning rule, the walk's PERFORM handling and its bounds,
// on small programs of our own.

#include "ferrowick/analysis/staticeval.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cobolkit.h"
#include "ferrowick/analysis/staticeval/numbers.h"
#include "ferrowick/generators/data/storagemap.h"
#include "ferrowick/models/statements/arithmetic.h"
#include "ferrowick/parser.h"

namespace ferrowick::analysis {
namespace {

using generators::data::StoragemapIndex;
using testing::analysis::cobol_program;
using testing::analysis::fixed_format;
using testing::analysis::Lines;
using Known = std::vector<std::pair<std::string, std::string>>;
using Seeds = std::vector<std::pair<std::string, std::string>>;

// The pictures decide the expected results, so changing one changes the cases below. WS-A holds at
// most 99, WS-U takes no sign, WS-E has one decimal place and WS-BIG has 31 digits. No field has a
// VALUE clause, so a field starts unknown unless a case seeds it. The fields sit under WS, which
// is why results are keyed like WS.WS-A.
const Lines STORAGE = {
    "01 WS.",
    "   05 WS-A   PIC 9(2).",
    "   05 WS-B   PIC X(3).",
    "   05 WS-X   PIC S9(3).",
    "   05 WS-Y   PIC S9(3).",
    "   05 WS-Z   PIC S9(3).",
    "   05 WS-U   PIC 9(3).",
    "   05 WS-D   PIC 9(2)V99.",
    "   05 WS-E   PIC 9(2)V9.",
    "   05 WS-ED  PIC ZZ9.",
    "   05 WS-BIG PIC 9(31).",
    "   05 WS-T OCCURS 3 INDEXED BY WS-IX.",
    "      10 WS-K PIC X.",
};

// One program and what must be known when it ends. A field whose value is lost is expected to be
// absent from want, so an empty want means that nothing displayed could be determined. In the
// braces want comes before seeds, so a case that expects nothing but has seeds needs an explicit
// {} first.
struct FoldCase {
    const char* name;
    Lines procedure;
    // Pairs of qualified field name and value text, compared as a vector, so their order matters
    // too.
    Known want;
    Seeds seeds = {};
};

// GoogleTest finds this by argument-dependent lookup and prints the case name on failure, where it
// would otherwise dump the raw bytes of the struct.
void PrintTo(const FoldCase& c, std::ostream* os) { *os << c.name; }

// Runs one program from source lines to known values. The storage index is built from the same
// program object that is folded, so names and layouts agree.
Known fold_of(const Lines& procedure, const Seeds& seeds, const Lines& storage = STORAGE) {
    auto program = cobol_program(procedure, storage);
    auto index = StoragemapIndex::build(program);
    FoldOptions options;
    // Without seeds the options keep their default, so those cases also cover a caller that sets
    // nothing.
    if (!seeds.empty()) options.seed_values = seeds;
    return ConstantFolder().fold(*program, index, options).known;
}

class Fold : public ::testing::TestWithParam<FoldCase> {};

TEST_P(Fold, KnownAtTheEnd) {
    const FoldCase& c = GetParam();
    // Exact equality catches a value reported for a field that should be unknown as well as a
    // missing one.
    EXPECT_EQ(fold_of(c.procedure, c.seeds), c.want) << c.name;
}

// Each program ends with a DISPLAY of what it checks, then STOP RUN.
Lines prog(Lines body, const std::string& shown) {
    // The body lines and the DISPLAY carry no period of their own, so with the closing STOP RUN
    // they form one sentence. The DISPLAY matters: a field that is used but not displayed is left
    // out of the result, as with WS-A in "field to field". STOP RUN keeps the entry paragraph from
    // falling through.
    Lines lines{"MAIN-PARA."};
    for (auto& line : body) lines.push_back("    " + line);
    lines.push_back("    DISPLAY " + shown);
    lines.push_back("    STOP RUN.");
    return lines;
}

// A MOVE gives a value only if the target can hold it exactly: 123 needs three digits and WS-A has
// two, so the field becomes unknown instead of 23. Text is cut but not padded. A numeric literal
// moved to the text field WS-B gives no value there. The value reported is the one at the end, not
// at the DISPLAY: WS-A is displayed as 1 and reported as 2. "observation order" lists WS-U before
// WS-A although storage declares them the other way round.
INSTANTIATE_TEST_SUITE_P(
    Moves, Fold,
    ::testing::Values(
        FoldCase{"numeric into numeric and text", prog({"MOVE 5 TO WS-A WS-B"}, "WS-A WS-B"), {{"WS.WS-A", "5"}}},
        FoldCase{"no truncation", prog({"MOVE 123 TO WS-A"}, "WS-A"), {}},
        FoldCase{"no sign change", prog({"MOVE -1 TO WS-U"}, "WS-U"), {}},
        FoldCase{"no rounding", prog({"MOVE 1.5 TO WS-A"}, "WS-A"), {}},
        FoldCase{"text cut to the field", prog({"MOVE \"ABCDEF\" TO WS-B"}, "WS-B"), {{"WS.WS-B", "ABC"}}},
        FoldCase{"short text not padded", prog({"MOVE 'AB' TO WS-B"}, "WS-B"), {{"WS.WS-B", "AB"}}},
        FoldCase{"figurative poisons", prog({"MOVE 5 TO WS-A", "MOVE ZERO TO WS-A"}, "WS-A"), {}},
        FoldCase{"field to field", prog({"MOVE 7 TO WS-A", "MOVE WS-A TO WS-U"}, "WS-U"), {{"WS.WS-U", "7"}}},
        FoldCase{"unknown source", prog({"MOVE WS-X TO WS-Y"}, "WS-Y"), {}},
        FoldCase{"scale kept", prog({"MOVE 1.50 TO WS-D"}, "WS-D"), {{"WS.WS-D", "1.50"}}},
        FoldCase{"into an edited field", prog({"MOVE 5 TO WS-ED"}, "WS-ED"), {}},
        FoldCase{"later value reported", prog({"MOVE 1 TO WS-A", "DISPLAY WS-A", "MOVE 2 TO WS-A"}, "'X'"),
                 {{"WS.WS-A", "2"}}},
        FoldCase{"observation order", prog({"MOVE 1 TO WS-U WS-A"}, "WS-U WS-A"), {{"WS.WS-U", "1"}, {"WS.WS-A", "1"}}}));

// Operands must be read before a target is stored. ADD WS-X, WS-Y TO WS-X with 1 and 2 gives 1 + 2
// + 1 = 4. With GIVING the TO operand is one more addend and keeps its value: 3 + 4 + 3 = 10 goes
// to WS-Y and WS-X stays 3. Targets are judged one by one, so the unknown WS-Y does not spoil
// WS-X, which becomes 2 + 3 + 1 = 6. ROUNDED gives up the value even where the sum would fit.
INSTANTIATE_TEST_SUITE_P(
    AddSubtract, Fold,
    ::testing::Values(
        FoldCase{"add to known", prog({"MOVE 5 TO WS-A", "ADD 1 TO WS-A"}, "WS-A"), {{"WS.WS-A", "6"}}},
        FoldCase{"overflow poisons", prog({"MOVE 99 TO WS-A", "ADD 1 TO WS-A"}, "WS-A"), {}},
        FoldCase{"addend that is also the target", prog({"MOVE 1 TO WS-X", "MOVE 2 TO WS-Y", "ADD WS-X, WS-Y TO WS-X"}, "WS-X"),
                 {{"WS.WS-X", "4"}}},
        FoldCase{"add X to X", prog({"MOVE 1 TO WS-X", "ADD WS-X TO WS-X"}, "WS-X"), {{"WS.WS-X", "2"}}},
        FoldCase{"giving with an overlapping addend",
                 prog({"MOVE 3 TO WS-X", "MOVE 4 TO WS-Z", "ADD WS-X, WS-Z TO WS-X GIVING WS-Y"}, "WS-Y WS-X"),
                 {{"WS.WS-Y", "10"}, {"WS.WS-X", "3"}}},
        FoldCase{"subtract X from X", prog({"MOVE 9 TO WS-X", "SUBTRACT WS-X FROM WS-X"}, "WS-X"), {{"WS.WS-X", "0"}}},
        FoldCase{"giving without TO", prog({"ADD 5 GIVING WS-Y"}, "WS-Y"), {{"WS.WS-Y", "5"}}},
        FoldCase{"subtract giving", prog({"SUBTRACT 2 FROM 10 GIVING WS-Y"}, "WS-Y"), {{"WS.WS-Y", "8"}}},
        FoldCase{"unsigned below zero", prog({"MOVE 5 TO WS-U", "SUBTRACT 7 FROM WS-U"}, "WS-U"), {}},
        FoldCase{"rounded poisons", prog({"MOVE 5 TO WS-A", "ADD 1 TO WS-A ROUNDED"}, "WS-A"), {}},
        FoldCase{"decimal addend keeps its scale", prog({"MOVE 1 TO WS-D", "ADD 1.50 TO WS-D"}, "WS-D"), {{"WS.WS-D", "2.50"}}},
        FoldCase{"one known, one unknown target",
                 prog({"MOVE 1 TO WS-X", "ADD 2 3 TO WS-X WS-Y"}, "WS-X WS-Y"), {{"WS.WS-X", "6"}}},
        FoldCase{"a 30-digit sum keeps every digit",
                 prog({"MOVE 999999999999999999999999999998 TO WS-BIG", "ADD 1 TO WS-BIG"}, "WS-BIG"),
                 {{"WS.WS-BIG", std::string(30, '9')}}}));

// Both the steps and the stored result must be exact. 10 / 4 = 2.5 fits WS-E but not WS-X, which
// has no decimal place. 2 / 3 * 3 is unknown because 2 / 3 has no finite decimal form, and no
// rounded 2 may appear in its place. 10 ** 2000 / 10 ** 1999 would be 10, yet the huge
// intermediate power already ends the computation. A REMAINDER field becomes unknown even when the
// division comes out even.
INSTANTIATE_TEST_SUITE_P(
    MultiplyDivideCompute, Fold,
    ::testing::Values(
        FoldCase{"multiply in place", prog({"MOVE 4 TO WS-X", "MULTIPLY 3 BY WS-X"}, "WS-X"), {{"WS.WS-X", "12"}}},
        FoldCase{"multiply giving", prog({"MOVE 4 TO WS-X", "MULTIPLY 3 BY WS-X GIVING WS-Y"}, "WS-Y WS-X"),
                 {{"WS.WS-Y", "12"}, {"WS.WS-X", "4"}}},
        FoldCase{"three factors poison", prog({"MOVE 1 TO WS-X WS-Y", "MULTIPLY 2 BY WS-X WS-Y"}, "WS-X WS-Y"), {}},
        FoldCase{"divide into with a decimal place", prog({"MOVE 10 TO WS-E", "DIVIDE 4 INTO WS-E"}, "WS-E"), {{"WS.WS-E", "2.5"}}},
        FoldCase{"divide into without one", prog({"MOVE 10 TO WS-X", "DIVIDE 4 INTO WS-X"}, "WS-X"), {}},
        FoldCase{"divide by giving", prog({"DIVIDE 10 BY 4 GIVING WS-E"}, "WS-E"), {{"WS.WS-E", "2.5"}}},
        FoldCase{"repeating quotient", prog({"DIVIDE 10 BY 3 GIVING WS-E"}, "WS-E"), {}},
        FoldCase{"remainder poisoned", prog({"MOVE 1 TO WS-U", "DIVIDE 10 BY 2 GIVING WS-X REMAINDER WS-U"}, "WS-X WS-U"),
                 {{"WS.WS-X", "5"}}},
        FoldCase{"zero divisor", prog({"MOVE 0 TO WS-Z", "DIVIDE WS-Z INTO 10 GIVING WS-X"}, "WS-X"), {}},
        FoldCase{"power", prog({"COMPUTE WS-X = 2 ** 3"}, "WS-X"), {{"WS.WS-X", "8"}}},
        FoldCase{"non-integral exponent", prog({"COMPUTE WS-X = 2 ** 0.5"}, "WS-X"), {}},
        FoldCase{"negative exponent", prog({"COMPUTE WS-E = 2 ** -1"}, "WS-E"), {{"WS.WS-E", "0.5"}}},
        FoldCase{"negation", prog({"MOVE 5 TO WS-Y", "COMPUTE WS-X = -WS-Y"}, "WS-X"), {{"WS.WS-X", "-5"}}},
        FoldCase{"function", prog({"COMPUTE WS-X = FUNCTION MAX(1, 2)"}, "WS-X"), {}},
        FoldCase{"divide by zero", prog({"COMPUTE WS-X = 1 / 0"}, "WS-X"), {}},
        FoldCase{"two thirds times three is not 2", prog({"COMPUTE WS-X = 2 / 3 * 3"}, "WS-X"), {}},
        FoldCase{"exact quotient", prog({"COMPUTE WS-E = 7 / 2"}, "WS-E"), {{"WS.WS-E", "3.5"}}},
        FoldCase{"power past 1000 digits", prog({"COMPUTE WS-X = 10 ** 2000 / 10 ** 1999"}, "WS-X"), {}}));

// Code that may or may not run is not evaluated; the fields it writes become unknown, even when
// both IF arms store the same 2. The ADD with a size error handler keeps its own result, 1 + 1 =
// 2, and only the handler's target WS-U is lost. Fields filled from outside by ACCEPT, CALL or SQL
// INTO return to their seed if they have one. Seeds may be keyed by WS-A or WS.WS-A. A text seed
// is not cut to its field as a MOVE would be, so TOOLONG stays whole in a three-character field.
INSTANTIATE_TEST_SUITE_P(
    Poisoning, Fold,
    ::testing::Values(
        FoldCase{"both IF arms", prog({"MOVE 1 TO WS-A", "IF WS-X = 1 MOVE 2 TO WS-A ELSE MOVE 2 TO WS-A END-IF"}, "WS-A"), {}},
        FoldCase{"EVALUATE arm", prog({"MOVE 1 TO WS-A", "EVALUATE WS-X WHEN 1 MOVE 2 TO WS-A END-EVALUATE"}, "WS-A"), {}},
        FoldCase{"loop body", prog({"MOVE 1 TO WS-A", "PERFORM 3 TIMES MOVE 2 TO WS-A END-PERFORM", "MOVE 1 TO WS-U"}, "WS-A WS-U"),
                 {{"WS.WS-U", "1"}}},
        FoldCase{"size error handler",
                 prog({"MOVE 1 TO WS-A WS-U", "ADD 1 TO WS-A ON SIZE ERROR MOVE 0 TO WS-U END-ADD"}, "WS-A WS-U"),
                 {{"WS.WS-A", "2"}}},
        FoldCase{"CALL targets", prog({"MOVE 1 TO WS-A WS-U", "CALL 'SUB' USING BY CONTENT WS-A WS-U"}, "WS-A WS-U"), {}},
        FoldCase{"CALL BY REFERENCE back to its seed", prog({"MOVE 2 TO WS-A", "CALL 'SUB' USING WS-A"}, "WS-A"),
                 {{"WS.WS-A", "7"}}, {{"WS.WS-A", "7"}}},
        FoldCase{"ACCEPT back to its seed", prog({"MOVE 2 TO WS-A", "ACCEPT WS-A"}, "WS-A"), {{"WS.WS-A", "7"}},
                 {{"WS-A", "7"}}},
        FoldCase{"ACCEPT without a seed", prog({"MOVE 2 TO WS-A", "ACCEPT WS-A"}, "WS-A"), {}},
        FoldCase{"SEARCH WHEN body", prog({"MOVE 1 TO WS-A", "SEARCH WS-T WHEN WS-K (WS-IX) = 'A' MOVE 2 TO WS-A END-SEARCH"}, "WS-A"),
                 {}},
        FoldCase{"EXEC SQL INTO back to its seed, host variables poisoned",
                 prog({"MOVE 1 TO WS-A WS-U", "EXEC SQL SELECT C1 INTO :WS-A FROM T1", "    WHERE C2 = :WS-U END-EXEC"}, "WS-A WS-U"),
                 {{"WS.WS-A", "9"}}, {{"WS-A", "9"}}},
        FoldCase{"stray period operand", prog({"MOVE 3 TO WS-A", "CONTINUE"}, "WS-A"), {{"WS.WS-A", "3"}}},
        FoldCase{"STOP before DISPLAY", {"MAIN-PARA.", "    MOVE 1 TO WS-A", "    STOP RUN", "    DISPLAY WS-A."}, {}},
        FoldCase{"seed typing", prog({}, "WS-D WS-B WS-ED"), {{"WS.WS-D", "12.50"}, {"WS.WS-B", "TOOLONG"}},
                 {{"WS-D", " 12.50 "}, {"WS-B", "TOOLONG"}, {"WS-ED", "5"}, {"NOPE", "1"}}},
        FoldCase{"seed that is no number", prog({}, "WS-A"), {}, {{"WS-A", "ABC"}}},
        FoldCase{"seed too long to compute with", prog({}, "WS-A"), {}, {{"WS-A", "1E999999999"}}}));

// A plain PERFORM is walked where it stands, so its writes are exact, while a looping or
// conditional one only makes its writes unknown, through nested PERFORMs as well (P1 performs P2,
// which writes WS-A). A paragraph already being walked is not entered again: from seed 7, P1 adds
// 1 once and gives 8. Falling off the end of the entry paragraph also makes the writes of the
// following paragraphs unknown, so that case reports neither 1 nor 2.
INSTANTIATE_TEST_SUITE_P(
    Performs, Fold,
    ::testing::Values(
        FoldCase{"simple PERFORM walked in place",
                 {"MAIN-PARA.", "    PERFORM SET-A", "    DISPLAY WS-A", "    STOP RUN.", "SET-A.", "    MOVE 4 TO WS-A."},
                 {{"WS.WS-A", "4"}}},
        FoldCase{"THRU range in source order",
                 {"MAIN-PARA.", "    PERFORM P1 THRU P3", "    DISPLAY WS-A", "    STOP RUN.", "P1.", "    MOVE 1 TO WS-A.",
                  "P2.", "    ADD 1 TO WS-A.", "P3.", "    ADD 1 TO WS-A."},
                 {{"WS.WS-A", "3"}}},
        FoldCase{"backward THRU walks nothing",
                 {"MAIN-PARA.", "    MOVE 1 TO WS-A", "    PERFORM P3 THRU P1", "    DISPLAY WS-A", "    STOP RUN.", "P1.",
                  "    ADD 1 TO WS-A.", "P3.", "    ADD 1 TO WS-A."},
                 {{"WS.WS-A", "1"}}},
        FoldCase{"unknown target walks nothing",
                 {"MAIN-PARA.", "    MOVE 1 TO WS-A", "    PERFORM NOWHERE", "    DISPLAY WS-A", "    STOP RUN."},
                 {{"WS.WS-A", "1"}}},
        FoldCase{"self PERFORM skipped",
                 {"MAIN-PARA.", "    PERFORM P1", "    DISPLAY WS-A", "    STOP RUN.", "P1.", "    ADD 1 TO WS-A",
                  "    PERFORM P1."},
                 {{"WS.WS-A", "8"}}, {{"WS-A", "7"}}},
        FoldCase{"loop PERFORM of a paragraph",
                 {"MAIN-PARA.", "    MOVE 1 TO WS-A", "    PERFORM P1 UNTIL WS-X > 3", "    DISPLAY WS-A", "    STOP RUN.",
                  "P1.", "    ADD 1 TO WS-A."},
                 {}},
        FoldCase{"PERFORM in an IF arm poisons what the chain writes",
                 {"MAIN-PARA.", "    MOVE 1 TO WS-A", "    IF WS-X = 1 PERFORM P1 END-IF", "    DISPLAY WS-A", "    STOP RUN.",
                  "P1.", "    PERFORM P2.", "P2.", "    MOVE 5 TO WS-A."},
                 {}},
        FoldCase{"fall-through poisons the paragraphs after the entry",
                 {"MAIN-PARA.", "    MOVE 1 TO WS-A", "    DISPLAY WS-A.", "NEXT-PARA.", "    MOVE 2 TO WS-A."}, {}},
        FoldCase{"GOBACK ends without fall-through",
                 {"MAIN-PARA.", "    MOVE 1 TO WS-A", "    DISPLAY WS-A", "    GOBACK.", "NEXT-PARA.", "    MOVE 2 TO WS-A."},
                 {{"WS.WS-A", "1"}}}));

// Storage shared by several names: groups, a REDEFINES and a RENAMES alias, a table.
const Lines SHARED_STORAGE = {
    "01 WS-SRC   PIC 9(4) VALUE 1234.",
    "01 WS-GRP.",
    "   05 WS-G1 PIC 99.",
    "   05 WS-G2 PIC 99.",
    "   05 WS-G3 PIC 9(3).",
    "   66 WS-G12 RENAMES WS-G1 THRU WS-G2.",
    "01 WS-OTHER REDEFINES WS-GRP.",
    "   05 WS-O1 PIC 9(3).",
    "   05 WS-O2 PIC 9(4).",
    "01 WS-FLAGS.",
    "   05 WS-F1 PIC X.",
    "   05 WS-F2 PIC X.",
    "01 WS-TAB.",
    "   05 WS-ROW OCCURS 3.",
    "      10 WS-CELL PIC 9.",
    "01 WS-AFTER PIC 9.",
};

// Overlap is decided by position in storage. WS-GRP has seven characters: WS-G1 takes 1-2, WS-G2
// 3-4 and WS-G3 5-7. WS-O1 covers 1-3 of the same area, so writing it forgets WS-G1 and WS-G2 but
// leaves WS-G3 at 5. WS-G12 covers 1-4 with the same effect. A group MOVE is not split into its
// parts: after WS-SRC is moved to WS-GRP, WS-G1 is unknown, and a later ADD must not work from the
// old 5.
TEST(FoldStorage, AWriteForgetsEveryFieldItsStorageOverlaps) {
    struct Case {
        const char* name;
        // Only the statements; prog adds the paragraph, the DISPLAY and the STOP RUN. Names in
        // want have no common WS prefix here, because the records are separate 01 levels.
        Lines body;
        const char* shown;
        Known want;
    } cases[] = {
        {"group MOVE", {"MOVE 5 TO WS-G1 WS-G3", "MOVE WS-SRC TO WS-GRP"}, "WS-G1 WS-G3", {}},
        {"MOVE into a record leaves other records alone", {"MOVE 5 TO WS-G1 WS-AFTER", "MOVE SPACES TO WS-FLAGS"},
         "WS-G1 WS-AFTER", {{"WS-GRP.WS-G1", "5"}, {"WS-AFTER", "5"}}},
        {"INITIALIZE a group", {"MOVE 5 TO WS-G2", "INITIALIZE WS-GRP"}, "WS-G2", {}},
        {"STRING into a group", {"MOVE 'A' TO WS-F1", "STRING 'XY' DELIMITED BY SIZE INTO WS-FLAGS"}, "WS-F1", {}},
        {"UNSTRING into a group", {"MOVE 'A' TO WS-F2", "UNSTRING 'X,Y' DELIMITED BY ',' INTO WS-F1 WS-FLAGS"}, "WS-F2", {}},
        {"MOVE CORRESPONDING", {"MOVE 5 TO WS-G1", "MOVE CORRESPONDING WS-OTHER TO WS-GRP"}, "WS-G1", {}},
        {"REDEFINES alias written", {"MOVE 5 TO WS-G1 WS-G3", "MOVE 123 TO WS-O1"}, "WS-G1 WS-G3 WS-O1",
         {{"WS-GRP.WS-G3", "5"}, {"WS-OTHER.WS-O1", "123"}}},
        {"the redefined field written", {"MOVE 123 TO WS-O1", "MOVE 7 TO WS-G2"}, "WS-O1 WS-G2", {{"WS-GRP.WS-G2", "7"}}},
        {"RENAMES alias written", {"MOVE 5 TO WS-G1 WS-G3", "MOVE '0102' TO WS-G12"}, "WS-G1 WS-G3",
         {{"WS-GRP.WS-G3", "5"}}},
        {"reference-modified target", {"MOVE 12 TO WS-G1", "MOVE '9' TO WS-G1(2:1)"}, "WS-G1", {}},
        {"reference-modified source gives no value", {"MOVE 12 TO WS-G1", "MOVE WS-G1(1:1) TO WS-G2"}, "WS-G2", {}},
        {"subscripted target", {"MOVE 5 TO WS-AFTER", "MOVE 1 TO WS-CELL(2)", "ADD 1 TO WS-CELL(3)"}, "WS-AFTER WS-CELL",
         {{"WS-AFTER", "5"}}},
        {"EXEC CICS INTO a group", {"MOVE 'A' TO WS-F1", "EXEC CICS RECEIVE INTO(WS-FLAGS) LENGTH(WS-AFTER) END-EXEC"},
         "WS-F1", {}},
        {"EXEC SQL INTO a group", {"MOVE 'A' TO WS-F1", "EXEC SQL SELECT A, B INTO :WS-FLAGS FROM T END-EXEC"}, "WS-F1", {}},
        {"arithmetic on a field its group overwrote",
         {"MOVE 5 TO WS-G1", "MOVE WS-SRC TO WS-GRP", "ADD 1 TO WS-G1"}, "WS-G1", {}},
    };
    for (const auto& c : cases) {
        // No seeds are given, so a value in the result can only come from the statements
        // themselves.
        EXPECT_EQ(fold_of(prog(c.body, c.shown), {}, SHARED_STORAGE), c.want) << c.name;
    }
}

// The jumps differ in where they land and whether they are certain. A certain jump forward inside
// a PERFORM range skips what lies between, so WS-A keeps 1. A conditional one makes the skipped
// writes unknown. A jump out of the walk ends it, and the writes at the landing place become
// unknown: GO TO FINISH loses WS-A, while WS-U keeps 1 because OTHER-PARA is passed over. If that
// jump is conditional, the statements after it lose their targets too, since either path may run.
TEST(FoldPaths, JumpsAndSectionsFollowTheRunThatHappens) {
    struct Case {
        const char* name;
        // The whole procedure division with its own paragraph names and periods, because these
        // cases depend on where paragraphs and sections begin and end.
        Lines procedure;
        Known want;
    } cases[] = {
        {"PERFORM of a SECTION walks its paragraphs",
         {"MAIN-PARA.", "    MOVE 1 TO WS-A", "    PERFORM WORK-SEC", "    DISPLAY WS-A WS-U", "    STOP RUN.",
          "WORK-SEC SECTION.", "W1.", "    MOVE 2 TO WS-A.", "W2.", "    MOVE 3 TO WS-U."},
         {{"WS.WS-A", "2"}, {"WS.WS-U", "3"}}},
        {"a looping PERFORM of a SECTION poisons its paragraphs",
         {"MAIN-PARA.", "    MOVE 1 TO WS-A", "    PERFORM WORK-SEC 2 TIMES", "    DISPLAY WS-A", "    STOP RUN.",
          "WORK-SEC SECTION.", "W1.", "    MOVE 2 TO WS-A."},
         {}},
        {"GO TO the exit of a THRU range skips what lies between",
         {"MAIN-PARA.", "    PERFORM P1 THRU P1-EXIT", "    DISPLAY WS-A WS-U", "    STOP RUN.", "P1.", "    MOVE 1 TO WS-A",
          "    GO TO P1-EXIT.", "P2.", "    MOVE 2 TO WS-A.", "P1-EXIT.", "    MOVE 3 TO WS-U."},
         {{"WS.WS-A", "1"}, {"WS.WS-U", "3"}}},
        {"a conditional GO TO in a THRU range makes the skipped part unknown",
         {"MAIN-PARA.", "    PERFORM P1 THRU P1-EXIT", "    DISPLAY WS-A WS-U", "    STOP RUN.", "P1.", "    MOVE 1 TO WS-A",
          "    IF WS-X = 1 GO TO P1-EXIT END-IF", "    MOVE 2 TO WS-A.", "P1-EXIT.", "    MOVE 3 TO WS-U."},
         {{"WS.WS-U", "3"}}},
        {"GO TO out of the walk poisons where it lands",
         {"MAIN-PARA.", "    MOVE 1 TO WS-A WS-U", "    DISPLAY WS-A WS-U", "    GO TO FINISH.", "OTHER-PARA.",
          "    MOVE 9 TO WS-U.", "FINISH.", "    MOVE 2 TO WS-A", "    STOP RUN."},
         {{"WS.WS-U", "1"}}},
        {"a conditional GO TO out of the walk ends it and poisons where it lands",
         {"MAIN-PARA.", "    MOVE 1 TO WS-A WS-U", "    DISPLAY WS-A WS-U", "    IF WS-X = 1 GO TO FINISH END-IF",
          "    MOVE 2 TO WS-U", "    STOP RUN.", "FINISH.", "    MOVE 5 TO WS-A", "    STOP RUN."},
         {}},
        {"a handler's GO TO ends the walk",
         {"MAIN-PARA.", "    MOVE 1 TO WS-A", "    DISPLAY WS-A", "    PERFORM P1", "    STOP RUN.", "P1.",
          "    ADD 1 TO WS-U ON SIZE ERROR GO TO FINISH END-ADD.", "FINISH.", "    MOVE 5 TO WS-A", "    STOP RUN."},
         {}},
        {"EXIT PARAGRAPH skips the rest of its paragraph",
         {"MAIN-PARA.", "    PERFORM P1 THRU P2", "    DISPLAY WS-A WS-U", "    STOP RUN.", "P1.", "    MOVE 1 TO WS-A",
          "    EXIT PARAGRAPH", "    MOVE 2 TO WS-A.", "P2.", "    MOVE 3 TO WS-U."},
         {{"WS.WS-A", "1"}, {"WS.WS-U", "3"}}},
        {"a conditional EXIT PARAGRAPH makes the rest of its paragraph unknown",
         {"MAIN-PARA.", "    PERFORM P1 THRU P2", "    DISPLAY WS-A WS-U", "    STOP RUN.", "P1.", "    MOVE 1 TO WS-A",
          "    IF WS-X = 1 EXIT PARAGRAPH END-IF", "    MOVE 2 TO WS-A.", "P2.", "    MOVE 3 TO WS-U."},
         {{"WS.WS-U", "3"}}},
        {"a GO TO out of a paragraph PERFORMed in an IF arm ends the walk",
         {"MAIN-PARA.", "    MOVE 1 TO WS-A", "    DISPLAY WS-A", "    IF WS-X = 1 PERFORM P1 END-IF", "    STOP RUN.",
          "P1.", "    GO TO FINISH.", "FINISH.", "    MOVE 7 TO WS-A", "    STOP RUN."},
         {}},
        {"EXIT PERFORM inside a loop body stays in the loop",
         {"MAIN-PARA.", "    MOVE 1 TO WS-U", "    PERFORM UNTIL WS-X > 3", "    IF WS-X = 2 EXIT PERFORM END-IF",
          "    ADD 1 TO WS-X", "    END-PERFORM", "    DISPLAY WS-U", "    STOP RUN."},
         {{"WS.WS-U", "1"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(fold_of(c.procedure, {}), c.want) << c.name;
}

// A complete source, needed because READ and SORT require a SELECT and an FD. It stops at the
// PROCEDURE DIVISION header so that a test can append its paragraphs. FoldSorts inserts lines at
// fixed positions, so adding or removing a line here means adjusting its offsets.
const Lines FILE_PROGRAM = {
    "IDENTIFICATION DIVISION.",
    "PROGRAM-ID. FILES.",
    "ENVIRONMENT DIVISION.",
    "INPUT-OUTPUT SECTION.",
    "FILE-CONTROL.",
    "    SELECT IN-FILE ASSIGN TO INDD.",
    "DATA DIVISION.",
    "FILE SECTION.",
    "FD IN-FILE.",
    "01 IN-REC.",
    "   05 IN-AMT PIC 9(3).",
    "WORKING-STORAGE SECTION.",
    "01 WS-REC.",
    "   05 WS-AMT PIC 9(3).",
    "01 WS-C PIC 9(3).",
    "PROCEDURE DIVISION.",
};

// Builds the parse tree, the index and the folder anew on each call, which lets FoldReuse use it
// as the reference answer.
Known fold_file_program(const Lines& procedure, const Seeds& seeds) {
    Lines lines = FILE_PROGRAM;
    lines.insert(lines.end(), procedure.begin(), procedure.end());
    ParseResult parsed = parse_cobol(fixed_format(lines));
    // EXPECT rather than ASSERT, because ASSERT needs a function returning void. A failed parse is
    // therefore reported and the fold still goes on.
    EXPECT_TRUE(parsed.errors.empty()) << (parsed.errors.empty() ? "" : parsed.errors.front());
    auto index = StoragemapIndex::build(parsed.ast);
    // The seed list is set even when it is empty, unlike in fold_of; an empty list must behave
    // like no seeds.
    return ConstantFolder().fold(*parsed.ast, index, {.seed_values = seeds}).known;
}

// A READ replaces what the program stored earlier. In the first case 5 is moved to both amounts,
// then the READ fills IN-AMT through the record and WS-AMT through INTO, so both return to their
// seed 42. WS-C is written only in the AT END handler and stays unknown. A READ inside an IF arm
// may not happen, so IN-AMT can be neither 5 nor 42 with certainty.
TEST(FoldReads, ReadSetsFilledFieldsBackToTheirSeeds) {
    struct Case {
        const char* name;
        Lines procedure;
        Known want;
    } cases[] = {
        {"READ INTO keeps the seed over an earlier MOVE",
         {"MAIN-PARA.", "    MOVE 5 TO WS-AMT IN-AMT", "    READ IN-FILE INTO WS-REC AT END MOVE 1 TO WS-C END-READ",
          "    DISPLAY WS-AMT IN-AMT WS-C", "    STOP RUN."},
         {{"WS-REC.WS-AMT", "42"}, {"IN-REC.IN-AMT", "42"}}},
        {"an unseeded filled field is poisoned",
         {"MAIN-PARA.", "    MOVE 5 TO WS-C", "    READ IN-FILE INTO WS-C", "    DISPLAY WS-C", "    STOP RUN."},
         {}},
        {"a READ in an IF arm poisons the record",
         {"MAIN-PARA.", "    MOVE 5 TO IN-AMT", "    IF WS-C = 1 READ IN-FILE END-IF", "    DISPLAY IN-AMT", "    STOP RUN."},
         {}},
    };
    for (const auto& c : cases) {
        // The same two seeds serve every case. WS-C has none, which is what the unseeded case
        // relies on.
        EXPECT_EQ(fold_file_program(c.procedure, {{"IN-AMT", "42"}, {"WS-AMT", "42"}}), c.want) << c.name;
    }
}

// The records of one FD share one storage area: a write to either forgets what the other held,
// and fields of other areas keep their values.
TEST(FoldStorage, RecordsOfOneFileShareTheirStorage) {
    // IN-REC and IN-ALT belong to one FD and share storage. OUT-REC, under another FD, and WS-C,
    // in working storage, are the controls that must keep their values. The two cases write the
    // shared records in opposite order, so the forgetting is checked in both directions.
    const Lines two_records = {
        "IDENTIFICATION DIVISION.", "PROGRAM-ID. SHARING.", "ENVIRONMENT DIVISION.", "INPUT-OUTPUT SECTION.",
        "FILE-CONTROL.", "    SELECT IN-FILE ASSIGN TO INDD.", "    SELECT OUT-FILE ASSIGN TO OUTDD.",
        "DATA DIVISION.", "FILE SECTION.", "FD IN-FILE.", "01 IN-REC.", "   05 IN-AMT PIC 9(3).",
        "01 IN-ALT PIC X(3).", "FD OUT-FILE.", "01 OUT-REC PIC X(3).", "WORKING-STORAGE SECTION.",
        "01 WS-C PIC 9(3).", "PROCEDURE DIVISION.",
    };
    struct Case {
        const char* name;
        Lines procedure;
        Known want;
    } cases[] = {
        {"the other record written",
         {"MAIN-PARA.", "    MOVE 5 TO IN-AMT WS-C", "    MOVE 'XYZ' TO OUT-REC", "    MOVE 'ABC' TO IN-ALT",
          "    DISPLAY IN-AMT WS-C OUT-REC", "    STOP RUN."},
         {{"WS-C", "5"}, {"OUT-REC", "XYZ"}}},
        {"a field of the first record written",
         {"MAIN-PARA.", "    MOVE 'ABC' TO IN-ALT OUT-REC", "    MOVE 5 TO IN-AMT", "    DISPLAY IN-ALT IN-AMT OUT-REC",
          "    STOP RUN."},
         {{"IN-REC.IN-AMT", "5"}, {"OUT-REC", "ABC"}}},
    };
    for (const auto& c : cases) {
        // A fresh copy per case, since the procedure lines are appended to it.
        Lines lines = two_records;
        lines.insert(lines.end(), c.procedure.begin(), c.procedure.end());
        ParseResult parsed = parse_cobol(fixed_format(lines));
        // The streamed message is evaluated only when the assertion fails, so errors.front() is
        // reached only with a nonempty list.
        ASSERT_TRUE(parsed.errors.empty()) << c.name << ": " << parsed.errors.front();
        auto index = StoragemapIndex::build(parsed.ast);
        EXPECT_EQ(ConstantFolder().fold(*parsed.ast, index).known, c.want) << c.name;
    }
}

// One ProgramFold folding many seed sets in turn answers each as a fresh fold does, whether or
// not an earlier fold consulted the same fields with the same seeds. The second program fills
// WS-AMT from its seed but never reads it, and reads IN-AMT only after a second READ.
TEST(FoldReuse, EverySeedSetGetsTheAnswerOfAFreshFold) {
    // With IN-AMT seeded to 5, both programs end with WS-C at 6. The first computes it before its
    // READ. The second stores 1, displays WS-C, and replaces the 1 only after the second READ has
    // set IN-AMT back to its seed.
    const Lines procedures[] = {
        {"MAIN-PARA.", "    COMPUTE WS-C = IN-AMT + 1", "    READ IN-FILE INTO WS-REC", "    DISPLAY WS-C WS-AMT",
         "    STOP RUN."},
        {"MAIN-PARA.", "    READ IN-FILE INTO WS-REC", "    MOVE 1 TO WS-C", "    DISPLAY WS-C", "    READ IN-FILE",
         "    COMPUTE WS-C = IN-AMT + 1", "    STOP RUN."},
    };
    // The order is part of the test. The empty set and the plain IN-AMT 5 come back at the end,
    // after sets with other values, so an answer carried over from an earlier fold would show up
    // as a mismatch.
    const Seeds seed_sets[] = {
        {},
        {{"IN-AMT", "5"}},
        {{"IN-AMT", "5"}, {"WS-C", "9"}},  // WS-C is written before it is read: its seed is never consulted
        {{"IN-AMT", "7"}},
        {{"IN-AMT", "7"}, {"WS-AMT", "3"}},  // the READ refills WS-AMT from its seed
        {{"IN-AMT", "7"}, {"WS-AMT", "4"}},
        {{"IN-AMT", "Q"}},                  // not a number: no seed
        {{"IN-AMT", "5"}, {"IN-AMT", "9"}},  // the later seed wins
        {{"IN-AMT", "5"}, {"IN-AMT", "Q"}},  // ... when the field can start from it
        {{"IN-AMT", "5"}},
        {},
    };
    for (const auto& procedure : procedures) {
        Lines lines = FILE_PROGRAM;
        lines.insert(lines.end(), procedure.begin(), procedure.end());
        ParseResult parsed = parse_cobol(fixed_format(lines));
        ASSERT_TRUE(parsed.errors.empty());
        auto index = StoragemapIndex::build(parsed.ast);
        // Created once per program and outside the seed loop, so that whatever it keeps between
        // folds is put to the test.
        ProgramFold fold(*parsed.ast, index);
        for (const auto& seeds : seed_sets) {
            const Known want = fold_file_program(procedure, seeds);
            EXPECT_EQ(fold.fold({.seed_values = seeds}).known, want)
                << procedure[1] << ": " << (seeds.empty() ? "none" : seeds.back().second);
        }
        // The comparison above would pass if both ways were wrong alike, so this pins the actual
        // value: 5 + 1 = 6.
        EXPECT_EQ(fold.fold({.seed_values = Seeds{{"IN-AMT", "5"}}}).known, (Known{{"WS-C", "6"}})) << procedure[1];
        // The later seed Q is no number and WS-AMT is not involved, so the field still starts from
        // 5 and the answer is again 6.
        EXPECT_EQ(fold.fold({.seed_values = Seeds{{"IN-AMT", "5"}, {"IN-AMT", "Q"}}}).known, (Known{{"WS-C", "6"}}))
            << procedure[1];
    }
}

TEST(FoldSorts, InputProcedureIsPoisonedAsALoop) {
    Lines lines = FILE_PROGRAM;
    // Position 6 is the DATA DIVISION line, so this SELECT becomes the last entry of FILE-CONTROL.
    lines.insert(lines.begin() + 6, "    SELECT SORT-FILE ASSIGN TO SORTWK.");
    // With the SELECT added, position 12 is the WORKING-STORAGE header. The SD and its record at
    // 13 therefore close the FILE SECTION. The three inserts must stay in this order, because the
    // later positions count the earlier lines.
    lines.insert(lines.begin() + 12, "SD SORT-FILE.");
    lines.insert(lines.begin() + 13, "01 SORT-REC PIC X(10).");
    for (const char* line : {"MAIN-PARA.", "    MOVE 1 TO WS-C", "    SORT SORT-FILE ON ASCENDING KEY SORT-REC",
                             "        INPUT PROCEDURE IS FEED GIVING IN-FILE", "    DISPLAY WS-C", "    STOP RUN.", "FEED.",
                             "    MOVE 2 TO WS-C."}) {
        lines.push_back(line);
    }
    ParseResult parsed = parse_cobol(fixed_format(lines));
    ASSERT_TRUE(parsed.errors.empty()) << parsed.errors.front();
    auto index = StoragemapIndex::build(parsed.ast);
    // FEED is not walked as a plain PERFORM, which would give 2, and the earlier 1 does not
    // survive either. WS-C is simply unknown.
    EXPECT_EQ(ConstantFolder().fold(*parsed.ast, index).known, Known{});
}

// Each paragraph performs the next, so the chain is 10,000 PERFORMs deep. A walk that used one
// native call level or more per PERFORM could exhaust the stack here.
TEST(FoldBounds, LongPerformChainFoldsWithoutDeepRecursion) {
    constexpr int N = 10'000;
    Lines lines{"MAIN-PARA.", "    MOVE 0 TO WS-U", "    PERFORM P0", "    DISPLAY WS-U", "    STOP RUN."};
    for (int i = 0; i < N; ++i) {
        lines.push_back("P" + std::to_string(i) + ".");
        // Every twentieth paragraph adds 1, starting with P0, which makes 10,000 / 20 = 500.
        // Adding in each paragraph would pass 999, the most WS-U can hold, and the value would be
        // lost for that reason instead.
        lines.push_back(i % 20 == 0 ? "    ADD 1 TO WS-U" : "    CONTINUE");
        // The last paragraph has no successor and ends the chain with CONTINUE. The period here
        // closes the sentence begun on the line before.
        lines.push_back(i + 1 < N ? "    PERFORM P" + std::to_string(i + 1) + "." : "    CONTINUE.");
    }
    EXPECT_EQ(fold_of(lines, {}), (Known{{"WS.WS-U", "500"}}));
}

TEST(FoldBounds, WalkBudgetReportsNothing) {
    // 2^21 statements through a binary tree of PERFORMs: past the budget nothing is known.
    Lines lines{"MAIN-PARA.", "    MOVE 1 TO WS-A", "    PERFORM Q0 THRU Q0", "    PERFORM Q0", "    DISPLAY WS-A", "    STOP RUN."};
    // Each of Q0 to Q19 performs its successor twice, so one walk of Q0 reaches Q20 2^20 times,
    // and the two PERFORMs in MAIN-PARA make that 2^21.
    for (int i = 0; i < 21; ++i) {
        lines.push_back("Q" + std::to_string(i) + ".");
        lines.push_back(i + 1 < 21 ? "    PERFORM Q" + std::to_string(i + 1) + " PERFORM Q" + std::to_string(i + 1) + "."
                                   : "    CONTINUE.");
    }
    // No Q paragraph writes WS-A, so a completed walk would report 1. The empty result shows that
    // running out of budget drops even values that were already known.
    EXPECT_EQ(fold_of(lines, {}), Known{});
}

// Builds programs by hand or alters them after parsing, to reach tree shapes that the source-based
// cases do not supply.
TEST(FoldResult, EmptyProgramsAndTheMap) {
    // This program has no divisions at all, so folding must cope without a PROCEDURE DIVISION and
    // still yield a map that serializes to an empty known object.
    auto program = std::make_shared<models::CobolProgram>("EMPTY", models::SourceLocation());
    auto index = StoragemapIndex::build(program);
    auto result = ConstantFolder().fold(*program, index);
    EXPECT_TRUE(result.known.empty());
    EXPECT_EQ(result.to_dict().dump(), R"({"known":{}})");

    // Paragraphs without a location sort as line 0; a PERFORM cycle and a stray "." operand end
    // in nothing worse than poisoning.
    auto built = cobol_program({"MAIN-PARA.", "    MOVE 1 TO WS-A", "    PERFORM LOOP-A", "    DISPLAY WS-A", "    STOP RUN.",
                                "LOOP-A.", "    PERFORM LOOP-B.", "LOOP-B.", "    PERFORM LOOP-A."},
                               STORAGE);
    auto procedure = built->get_division("PROCEDURE");
    // Without locations the paragraphs tie in any ordering by line, and the PERFORM targets must
    // still be found by name.
    for (auto& paragraph : procedure->paragraphs) paragraph->location.reset();
    auto stray = std::make_shared<models::statements::CobolStatement>("UNKNOWN", std::nullopt);
    stray->operands = {".", " . ", "WS-U"};
    // Placed first, so the walk meets the odd operands before the MOVE and has to carry on past
    // them.
    procedure->paragraphs.front()->statements.insert(procedure->paragraphs.front()->statements.begin(), stray);
    auto built_index = StoragemapIndex::build(built);
    // LOOP-A and LOOP-B perform each other but write nothing. The walk has to end despite the
    // cycle, and WS-A keeps its 1.
    EXPECT_EQ(ConstantFolder().fold(*built, built_index).known, (Known{{"WS.WS-A", "1"}}));

    ConstantFoldResult filled{{{"WS.WS-A", "1"}}};
    EXPECT_EQ(filled.to_dict().dump(), R"({"known":{"WS.WS-A":"1"}})");
    EXPECT_EQ(*filled.find("WS.WS-A"), "1");
}

// The parsed COMPUTE statements supply the targets; their expression trees are then replaced by
// nested negations far deeper than one would write by hand.
TEST(FoldBounds, DeepExpressionGivesNoValue) {
    using namespace models::statements;
    auto program = cobol_program({"MAIN-PARA.", "    COMPUTE WS-X = 1", "    COMPUTE WS-Y = 1", "    DISPLAY WS-X WS-Y",
                                  "    STOP RUN."},
                                 STORAGE);
    // Indexes 0 and 1 below are the two COMPUTE statements in source order. The static casts are
    // unchecked, so putting another statement in front of them would break the test.
    auto& statements = program->get_division("PROCEDURE")->paragraphs.front()->statements;
    // Wraps 1 in the given number of negations, from the inside out in a loop, so building the
    // tree needs no recursion. The innermost node counts as the first level, which is why the loop
    // starts at 1.
    auto deep = [](int levels) {
        ExpressionPtr tree = std::make_shared<ArithmeticExpression>("NEGATE", std::nullopt);
        std::static_pointer_cast<ArithmeticExpression>(tree)->set_right_operand(std::string("1"));
        for (int i = 1; i < levels; ++i) {
            auto outer = std::make_shared<ArithmeticExpression>("NEGATE", std::nullopt);
            outer->set_right_operand(models::NodePtr(tree));
            tree = outer;
        }
        return tree;
    };
    std::static_pointer_cast<ComputeStatement>(statements[0])->expression_tree = deep(100'000);
    std::static_pointer_cast<ComputeStatement>(statements[1])->expression_tree = deep(200);
    auto index = StoragemapIndex::build(program);
    // 200 negations are an even number, so WS-Y comes out as 1. WS-X would be 1 as well by the
    // same arithmetic; it is missing because its tree is too deep to evaluate.
    EXPECT_EQ(ConstantFolder().fold(*program, index).known, (Known{{"WS.WS-Y", "1"}}));
}

// Tests the number helpers directly, without a program around them. An empty result means that
// there is no exact answer.
TEST(FoldNumbers, ExactOperations) {
    namespace n = detail::staticeval;
    auto d = [](const char* t) { return support::Decimal::from_text(t).value(); };
    // Two integer and two decimal digits. Despite the name no sign is set here, which is why -1
    // does not fit below.
    generators::data::FieldSpec s9v99;
    s9v99.category = generators::data::FieldCategory::NUMERIC;
    s9v99.integer_digits = 2;
    s9v99.decimal_digits = 2;
    EXPECT_TRUE(n::fits_exactly(d("12.5"), s9v99));
    EXPECT_FALSE(n::fits_exactly(d("0.125"), s9v99));
    // Fit goes by value, not by digits written: 0.120 equals 0.12 and needs two places, while
    // 0.125 needs three.
    EXPECT_TRUE(n::fits_exactly(d("0.120"), s9v99));
    EXPECT_FALSE(n::fits_exactly(d("100"), s9v99));
    EXPECT_FALSE(n::fits_exactly(d("-1"), s9v99));
    // Negative zero is still zero, so it fits an unsigned field, and rendering drops its sign.
    EXPECT_TRUE(n::fits_exactly(d("-0"), s9v99));
    EXPECT_EQ(n::render_numeric(d("12.5"), s9v99), "12.50");
    // Rendering does not check the fit. It pads to the field's two decimal places and keeps the
    // minus sign even for this unsigned field, so callers have to test the fit separately.
    EXPECT_EQ(n::render_numeric(d("-0.5"), s9v99), "-0.50");
    EXPECT_EQ(n::render_numeric(d("-0"), s9v99), "0.00");
    // The same spec without decimal places, so the next value must be written out in full, with
    // neither an exponent nor a decimal point.
    s9v99.decimal_digits = 0;
    EXPECT_EQ(n::render_numeric(d("1.2E+2"), s9v99), "120");
    EXPECT_EQ(n::exact_divide(d("1"), d("8"))->to_plain_string(), "0.125");
    EXPECT_EQ(n::exact_divide(d("-6"), d("0.03"))->to_plain_string(), "-200");
    // 1/3 never terminates, so there is no exact quotient, whereas 1/8 above ends at 0.125.
    EXPECT_FALSE(n::exact_divide(d("1"), d("3")));
    EXPECT_FALSE(n::exact_divide(d("1"), d("0.00")));
    // The exponent is odd and too large for a 64-bit integer. The answer must come without
    // multiplying that many times.
    EXPECT_EQ(n::integral_power(d("-1"), d("1000000000000000000001"))->to_plain_string(), "-1");
    // 2 to the power 4000 has 1205 digits, which is too long to compute with, although the inputs
    // are small.
    EXPECT_FALSE(n::integral_power(d("2"), d("4000")));
    EXPECT_FALSE(n::integral_power(d("0"), d("0")));
    // A negative exponent works when the reciprocal is exact: 1 / 16 = 0.0625.
    EXPECT_EQ(n::integral_power(d("4"), d("-2"))->to_plain_string(), "0.0625");
    // Literals are read more strictly than Decimal text: digits are required on both sides of the
    // point and an exponent is refused, although from_text accepted 1.2E+2 above. A plus sign and
    // leading zeros are allowed and vanish from the value.
    EXPECT_FALSE(n::numeric_literal(".5"));
    EXPECT_FALSE(n::numeric_literal("5."));
    EXPECT_FALSE(n::numeric_literal("1E3"));
    EXPECT_EQ(n::numeric_literal("+007")->to_plain_string(), "7");
}

}  // namespace
}  // namespace ferrowick::analysis
