/*
 * Pins down the MOVE type checker from its parts up to a whole program. Two tables fix how picture
 * strings and literals are sorted into categories. A parsed program then shows those categories at
 * work: data entries fill a catalog, the two sides of a MOVE are looked up or classified, and a
 * pair becomes a violation, an unresolved count or nothing. The remaining tests cover extreme
 * nesting, a checker that has not run yet, duplicate names and a blank target.
 */
#include "ferrowick/analysis/assignfit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/cobolkit.h"
#include "ferrowick/models/statements.h"
#include "ferrowick/support/json.h"

namespace ferrowick::analysis {
namespace {

using testing::analysis::cobol_program;
using Names = std::vector<std::string>;

// The rows sit on the borders between categories. One insertion character is enough to leave the
// plain ones: 9990 is edited because of its 0, and AB is alphanumeric edited because B inserts a
// blank into an alphabetic picture. X(3)DB comes out numeric edited, so the DB suffix outweighs
// the X before it. Lower case and surrounding blanks make no difference, while an empty picture
// gives UNKNOWN.
TEST(Assignfit, PictureCategories) {
    struct Row {
        const char* picture;
        DataCategory expected;
    };
    const Row rows[] = {
        {"X(10)", DataCategory::ALPHANUMERIC},       {"X", DataCategory::ALPHANUMERIC},
        {"XX", DataCategory::ALPHANUMERIC},          {"X(5)X(3)", DataCategory::ALPHANUMERIC},
        {"x(5)", DataCategory::ALPHANUMERIC},        {"X(5)B(3)", DataCategory::ALPHANUMERIC_EDITED},
        {"XBX", DataCategory::ALPHANUMERIC_EDITED},  {"9(10)", DataCategory::NUMERIC},
        {"9990", DataCategory::NUMERIC_EDITED},      {"S9(5)V99", DataCategory::NUMERIC},
        {"PPP99", DataCategory::NUMERIC},            {"V99", DataCategory::NUMERIC},
        {"ZZZ", DataCategory::NUMERIC_EDITED},       {"$$$.99", DataCategory::NUMERIC_EDITED},
        {"-9", DataCategory::NUMERIC_EDITED},        {"Z(5)9", DataCategory::NUMERIC_EDITED},
        {"9(3)CR", DataCategory::NUMERIC_EDITED},    {"X(3)DB", DataCategory::NUMERIC_EDITED},
        {"A(3)A", DataCategory::ALPHABETIC},         {"AB", DataCategory::ALPHANUMERIC_EDITED},
        {"N(10)", DataCategory::UNKNOWN},            {"G(5)", DataCategory::UNKNOWN},
        {"", DataCategory::UNKNOWN},                 {" 9(3) ", DataCategory::NUMERIC},
    };
    // The enums are compared through their names, so a failure prints readable categories next to
    // the picture that caused it.
    for (const Row& row : rows) {
        EXPECT_EQ(name(detail::_classify_picture(models::PictureClause(row.picture, models::SourceLocation(1, 1)))),
                  name(row.expected))
            << row.picture;
    }
}

// A number here is an optional sign, digits and at most one point, with at least one digit: "-.5"
// and "5." pass, "+" and "1.2.3" do not. A leading quote is enough for ALPHANUMERIC, even when it
// stands alone, but X'FF' starts with a letter and stays UNKNOWN.
TEST(Assignfit, LiteralCategories) {
    struct Row {
        const char* literal;
        DataCategory expected;
    };
    const Row rows[] = {
        {"ZERO", DataCategory::FIGURATIVE},     {"high-values", DataCategory::FIGURATIVE},
        {"'ABC'", DataCategory::ALPHANUMERIC},  {"\"ABC\"", DataCategory::ALPHANUMERIC},
        {"'", DataCategory::ALPHANUMERIC},      {"+12.50", DataCategory::NUMERIC},
        {"-.5", DataCategory::NUMERIC},         {"7", DataCategory::NUMERIC},
        {"5.", DataCategory::NUMERIC},          {"1.2.3", DataCategory::UNKNOWN},
        {"1,5", DataCategory::UNKNOWN},         {"+", DataCategory::UNKNOWN},
        {"X'FF'", DataCategory::UNKNOWN},       {"ALL SPACES", DataCategory::UNKNOWN},
        {"1E5", DataCategory::UNKNOWN},
    };
    for (const Row& row : rows) EXPECT_EQ(name(detail::_classify_literal(row.literal)), name(row.expected)) << row.literal;
}

TEST(Assignfit, MovePairsOfAProgram) {
    auto program = cobol_program(
        {
            "MAIN.",
            "    MOVE WS-AMT TO WS-NAME.",                    // NUMERIC to ALPHABETIC
            "    MOVE WS-NAME TO WS-AMT WS-GRP WS-EDIT.",     // error, unknown, error
            "    MOVE WS-TEXT TO WS-AMT WS-EDIT WS-TEXT.",    // two warnings
            "    MOVE WS-EDIT TO WS-AMT.",                    // warning
            "    MOVE ZERO TO WS-NAME.",                      // figurative source: counted
            "    MOVE 'ABC' TO WS-AMT.",                      // warning with the quotes
            "    MOVE 5 TO ws-name.",                         // error, other case
            "    MOVE CORRESPONDING WS-GRP TO WS-GRP.",
            "    MOVE WS-TAB (1) TO WS-AMT.",                 // subscripted source: counted
            "    MOVE WS-AMT TO WS-TEXT WS-AEDIT.",           // to ALPHANUMERIC: fine
            "    IF WS-AMT = 1 MOVE WS-NAME TO WS-EDIT END-IF.",  // nested error
            "    STOP RUN.",
        },
        {
            "01  WS-AMT    PIC 9(5).",
            "01  WS-NAME   PIC A(10).",
            "01  WS-TEXT   PIC X(10).",
            "01  WS-EDIT   PIC ZZ9.99.",
            "01  WS-AEDIT  PIC X(3)BX.",
            "01  WS-GRP.",
            "    05  WS-TAB PIC X OCCURS 3.",
        });
    // A named checker is needed because its catalog is read again after the run.
    Assignfit checker;
    const MoveTypeReport report = checker.check(*program);
    Names found;
    for (const MoveTypeViolation& v : report.violations) {
        found.push_back(std::string(name(v.kind)) + " " + std::to_string(v.location ? v.location->line : 0) + " " +
                        v.source_name + ">" + v.target_name);
    }
    // The order is that of the statements and, within one statement, of its targets. The literal
    // written 'ABC' is reported in double quotes, while ws-name keeps its own spelling although it
    // matched the WS-NAME entry.
    EXPECT_EQ(found, (Names{
                         "ERROR 14 WS-AMT>WS-NAME",
                         "ERROR 15 WS-NAME>WS-AMT",
                         "ERROR 15 WS-NAME>WS-EDIT",
                         "WARNING 16 WS-TEXT>WS-AMT",
                         "WARNING 16 WS-TEXT>WS-EDIT",
                         "WARNING 17 WS-EDIT>WS-AMT",
                         "WARNING 19 \"ABC\">WS-AMT",
                         "ERROR 20 5>ws-name",
                         "ERROR 24 WS-NAME>WS-EDIT",
                     }));
    // The CORRESPONDING move adds nothing here, though both of its sides are WS-GRP. WS-TAB (1)
    // counts as unresolved even though WS-TAB itself is in the catalog.
    EXPECT_EQ(report.unresolved_count, 3);  // WS-GRP target, ZERO source, WS-TAB (1) source
    EXPECT_EQ(report.errors().size(), 5u);
    EXPECT_EQ(report.warnings().size(), 4u);
    EXPECT_TRUE(report.has_errors());
    EXPECT_EQ(report.violations[0].message, "Illegal MOVE: cannot move NUMERIC item 'WS-AMT' to ALPHABETIC item 'WS-NAME'");
    EXPECT_EQ(report.violations[3].message,
              "Suspicious MOVE: moving ALPHANUMERIC item 'WS-TEXT' to NUMERIC item 'WS-AMT' may lose data or cause runtime error");
    // Comparing the dumped text fixes the key order as well as the values. Column 12 is the MOVE
    // indented four blanks from column 8.
    EXPECT_EQ(support::dumps(report.violations[0].to_dict()),
              R"({"kind": "ERROR", "source": "WS-AMT", "target": "WS-NAME", "source_category": "NUMERIC", )"
              R"("target_category": "ALPHABETIC", "location": {"line": 14, "column": 12}, "message": "Illegal MOVE: )"
              R"(cannot move NUMERIC item 'WS-AMT' to ALPHABETIC item 'WS-NAME'"})");
    // The catalog keeps declaration order. WS-GRP is absent because a group has no picture, which
    // is why it was unresolved as a target above; its child WS-TAB is listed.
    const NameMap<std::string> catalog = checker.get_catalog();
    Names keys;
    for (const auto& [key, category] : catalog) keys.push_back(key + "=" + category);
    EXPECT_EQ(keys, (Names{"WS-AMT=NUMERIC", "WS-NAME=ALPHABETIC", "WS-TEXT=ALPHANUMERIC", "WS-EDIT=NUMERIC_EDITED",
                           "WS-AEDIT=ALPHANUMERIC_EDITED", "WS-TAB=ALPHANUMERIC"}));
}

// The walks keep their own stack: a MOVE under 100,000 nested IFs is still checked.
TEST(Assignfit, DeepTreesWithoutRecursion) {
    using namespace models;
    auto program = cobol_program({"MAIN.", "    STOP RUN."}, {"01  WS-AMT  PIC 9(5).", "01  WS-NAME PIC A(3)."});
    auto outer = std::make_shared<statements::IfStatement>(SourceLocation(9, 12));
    auto current = outer;
    // The chain is built by hand, so the parser's own handling of depth plays no part. Each turn
    // hangs a new IF in the THEN branch of the last one, and outer keeps hold of the top.
    for (int i = 0; i < 100000; ++i) {
        auto next = std::make_shared<statements::IfStatement>(SourceLocation(10, 12));
        current->add_then_statement(next);
        current = next;
    }
    auto move = std::make_shared<statements::MoveStatement>(SourceLocation(11, 16));
    move->set_source("WS-AMT");
    move->add_target("WS-NAME");
    current->add_then_statement(move);
    program->procedure_division()->paragraphs.front()->add_statement(outer);
    const MoveTypeReport report = Assignfit().check(*program);
    // ASSERT ends the test here when the count is wrong, so the index below cannot run past an
    // empty list.
    ASSERT_EQ(report.violations.size(), 1u);
    EXPECT_EQ(report.violations[0].kind, MoveViolationKind::ERROR);
}

TEST(Assignfit, EmptyAndReusedCheckers) {
    Assignfit checker;
    EXPECT_TRUE(checker.get_catalog().empty());
    auto program = cobol_program({"MAIN.", "    STOP RUN."}, {"01 A PIC 9.", "01 A PIC X."});
    const MoveTypeReport report = checker.check(*program);
    EXPECT_EQ(support::dumps(report.to_dict()), R"({"error_count": 0, "warning_count": 0, "unresolved_count": 0, "violations": []})");
    // The first A would be NUMERIC and the second replaces it. The result of find is dereferenced
    // directly, so the name must be present.
    EXPECT_EQ(*checker.get_catalog().find("A"), "ALPHANUMERIC");  // the later entry wins
    // This statement has no location and goes straight to the validation step, bypassing the walk.
    // Its source is a valid literal, so the blank target alone decides that nothing is added to
    // the list.
    models::statements::MoveStatement bare(std::nullopt);
    bare.set_source("'X'");
    bare.add_target("  ");
    std::vector<MoveTypeViolation> violations;
    checker._validate_move(bare, violations);
    EXPECT_TRUE(violations.empty());
}

}  // namespace
}  // namespace ferrowick::analysis
