// Branch constraints: the records and their maps, each builder's constraint and reason, the
// decomposition, the EVALUATE and SEARCH forms and the end-of-file loops, on small programs.

#include "ferrowick/analysis/constraints.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ferrowick/analysis/constraints/internal.h"
#include "ferrowick/analysis/domains.h"
#include "ferrowick/analysis/edgeledger.h"
#include "ferrowick/generators/data/storagemap.h"
#include "ferrowick/models/program.h"
#include "ferrowick/parser.h"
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
    "WORKING-STORAGE SECTION.",
    "01 WS-EOF   PIC X.",
    "01 WS-COUNT PIC 9(3).",
    "PROCEDURE DIVISION.",
};
constexpr int FIRST_LINE = 22;  // the first procedure line

struct Parsed {
    std::shared_ptr<models::CobolProgram> program;
    StoragemapIndex index;
    BoundaryReport boundaries;
};

Parsed parse(const Lines& procedure, bool with_read_boundary = true) {
    std::string text;
    for (const auto& line : HEAD) text += "       " + line + "\n";
    for (const auto& line : procedure) text += "       " + line + "\n";
    ParseResult result = parse_cobol(text);
    EXPECT_TRUE(result.errors.empty()) << (result.errors.empty() ? "" : result.errors.front());
    Parsed parsed{result.ast, StoragemapIndex::build(result.ast), {}};
    if (with_read_boundary) parsed.boundaries.boundaries.push_back({{"READ", "IN-FILE", "MAIN", 1}, "IN", {"IN-REC"}});
    return parsed;
}

// One line per arm ("THEN: IN-REC.IN-AMT gt [5]") then the reasons ("! ...").
Lines rendered(const BranchConstraints& branch) {
    Lines out;
    for (const auto& [id, conjuncts] : branch.arms) {
        std::string line = id + ":";
        for (const auto& c : conjuncts) {
            line += " " + c.field->spec.qualified_name + " " + c.op + (c.negated ? "!" : "") + " [";
            for (std::size_t i = 0; i < c.values.size(); ++i) line += (i ? "," : "") + c.values[i];
            line += "]";
        }
        out.push_back(line);
    }
    for (const auto& reason : branch.unsupported) out.push_back("! " + reason);
    return out;
}

struct BranchCase {
    const char* name;
    Lines statements;  // inside MAIN-PARA, the first on FIRST_LINE + 1
    Lines want;        // the first branch, rendered
};

void PrintTo(const BranchCase& c, std::ostream* os) { *os << c.name; }

class Branches : public ::testing::TestWithParam<BranchCase> {};

TEST_P(Branches, FirstDecisionRendered) {
    const BranchCase& c = GetParam();
    Lines procedure{"MAIN-PARA."};
    for (const auto& s : c.statements) procedure.push_back("    " + s);
    procedure.push_back("    STOP RUN.");
    auto parsed = parse(procedure);
    auto report = ConstraintExtractor().extract(*parsed.program, parsed.index, parsed.boundaries);
    ASSERT_FALSE(report.branches.empty()) << c.name;
    EXPECT_EQ(rendered(report.branches.front()), c.want) << c.name;
}

const std::string L = std::to_string(FIRST_LINE + 1);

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
        BranchCase{"two fields", {"IF IN-AMT = IN-CODE CONTINUE END-IF"},
                   {"! IF@" + L + ": comparison between two resolved fields not supported in v1: IN-REC.IN-AMT vs IN-REC.IN-CODE",
                    "! IF@" + L + "/ELSE: comparison between two resolved fields not supported in v1: IN-REC.IN-AMT vs IN-REC.IN-CODE"}},
        BranchCase{"neither side resolves", {"IF NOPE = 'Z' CONTINUE END-IF"},
                   {"! IF@" + L + ": unresolvable operand(s) in comparison: 'NOPE' / '\"Z\"'",
                    "! IF@" + L + "/ELSE: unresolvable operand(s) in comparison: 'NOPE' / '\"Z\"'"}}));

INSTANTIATE_TEST_SUITE_P(
    EvaluateAndSearch, Branches,
    ::testing::Values(
        BranchCase{"literal, range and OTHER",
                   {"EVALUATE IN-CODE", "WHEN 'A' CONTINUE", "WHEN 'B' THRU 'D' CONTINUE", "WHEN OTHER CONTINUE", "END-EVALUATE"},
                   {"WHEN_1: IN-REC.IN-CODE eq [A]", "WHEN_2: IN-REC.IN-CODE ge [B] IN-REC.IN-CODE le [D]", "WHEN_OTHER:"}},
        BranchCase{"figurative selector", {"EVALUATE IN-NAME", "WHEN SPACES CONTINUE", "END-EVALUATE"},
                   {"WHEN_1: IN-REC.IN-NAME figurative [SPACES]"}},
        BranchCase{"TRUE form with a condition name and a relation",
                   {"EVALUATE TRUE", "WHEN IN-OK CONTINUE", "WHEN IN-AMT > 10 CONTINUE", "WHEN ANY CONTINUE", "END-EVALUATE"},
                   {"WHEN_1: IN-REC.IN-CODE in_set [Y]", "WHEN_2: IN-REC.IN-AMT gt [10]", "WHEN_3:"}},
        BranchCase{"ALSO", {"EVALUATE IN-CODE ALSO IN-AMT", "WHEN 'A' ALSO 1 CONTINUE", "END-EVALUATE"},
                   {"! multi-subject EVALUATE (ALSO) not supported in v1"}},
        BranchCase{"unfed subject, then OTHER",
                   {"EVALUATE WS-COUNT", "WHEN 1 CONTINUE", "WHEN 2 CONTINUE", "WHEN OTHER CONTINUE", "END-EVALUATE"},
                   {"WHEN_OTHER:", "! EVALUATE@" + L + "/WHEN#1: field not boundary-fed: WS-COUNT",
                    "! EVALUATE@" + L + "/WHEN#2: field not boundary-fed: WS-COUNT",
                    "! WHEN OTHER: not modeled because a prior WHEN arm was itself unsupported"}},
        BranchCase{"SEARCH", {"SEARCH IN-TAB AT END CONTINUE", "WHEN IN-KEY (IX) = 'AB' CONTINUE", "END-SEARCH"},
                   {"AT_END:", "! SEARCH@" + L + "/WHEN#1: unresolvable operand(s) in comparison: 'IN-KEY ( IX )' / '\"AB\"'"}}));

TEST(ConstraintLoops, EndOfFileFlagGivesASequenceConstraint) {
    struct Case {
        const char* name;
        Lines procedure;
        bool boundary;
        std::vector<std::string> sequence_origins;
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
          "sequence constraint in v1"}},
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
            origins.push_back(s.origin);
            EXPECT_EQ(s.boundary->key, "IN-FILE") << c.name;
            EXPECT_FALSE(s.length) << c.name;
        }
        EXPECT_EQ(origins, c.sequence_origins) << c.name;
        EXPECT_EQ(report.unsupported, c.unsupported) << c.name;
    }
}

TEST(ConstraintWalk, NestedDecisionsInWalkOrderAndInternalFieldsLeftOut) {
    auto parsed = parse({"MAIN-PARA.", "    IF IN-AMT > 1", "        IF IN-CODE = 'A' CONTINUE END-IF",
                         "    ELSE", "        IF WS-COUNT = 1 CONTINUE END-IF", "    END-IF.", "SECOND-PARA.",
                         "    IF IN-AMT = 2 CONTINUE END-IF.", "    STOP RUN."});
    auto report = ConstraintExtractor().extract(*parsed.program, parsed.index, parsed.boundaries);
    std::vector<std::string> ids;
    for (const auto& b : report.branches) ids.push_back(b.branch_id);
    const auto at = [](int offset, int column) { return std::to_string(FIRST_LINE + offset) + ":" + std::to_string(column); };
    EXPECT_EQ(ids, (std::vector<std::string>{"MAIN-PARA@" + at(1, 12), "MAIN-PARA@" + at(2, 16), "MAIN-PARA@" + at(4, 16),
                                             "SECOND-PARA@" + at(7, 12)}));
    EXPECT_TRUE(report.branches[2].arms.empty());
    EXPECT_EQ(report.branches[2].unsupported.size(), 2u);
}

using namespace models::statements;

ExpressionPtr relation(const char* field, const char* op, const char* value) {
    auto c = std::make_shared<ConditionalExpression>(op, std::nullopt);
    c->set_left_operand(std::string(field));
    c->set_right_operand(std::string(value));
    return c;
}

ExpressionPtr logical(const char* op, ExpressionPtr left, ExpressionPtr right) {
    auto join = std::make_shared<LogicalExpression>(op, std::nullopt);
    join->set_left_condition(std::move(left));
    join->set_right_condition(std::move(right));
    return join;
}

Lines rendered_variants(const detail::constraints::Variants& variants) {
    BranchConstraints branch;
    detail::constraints::register_variants(branch, "THEN", variants);
    return rendered(branch);
}

TEST(ConstraintDecomposition, DeMorganCrossProductAndTheCap) {
    auto parsed = parse({"MAIN-PARA.", "    STOP RUN."});
    std::unordered_set<std::string> fed{"IN-REC"};
    std::vector<std::string> unsupported;
    const std::string origin = "IF@1";
    const detail::constraints::Scope scope{parsed.index, fed, origin, unsupported};
    auto a = relation("IN-AMT", "EQUAL", "1");
    auto b = relation("IN-AMT", "EQUAL", "2");
    auto c = relation("IN-CODE", "EQUAL", "'A'");
    auto d = relation("IN-CODE", "EQUAL", "'B'");
    auto product = logical("AND", logical("OR", a, b), logical("OR", c, d));
    EXPECT_EQ(rendered_variants(detail::constraints::extract_expr(product.get(), false, scope)),
              (Lines{"THEN#1: IN-REC.IN-AMT eq [1] IN-REC.IN-CODE eq [A]", "THEN#2: IN-REC.IN-AMT eq [1] IN-REC.IN-CODE eq [B]",
                     "THEN#3: IN-REC.IN-AMT eq [2] IN-REC.IN-CODE eq [A]", "THEN#4: IN-REC.IN-AMT eq [2] IN-REC.IN-CODE eq [B]"}));
    EXPECT_EQ(rendered_variants(detail::constraints::extract_expr(logical("AND", a, b).get(), true, scope)),
              (Lines{"THEN#1: IN-REC.IN-AMT ne [1]", "THEN#2: IN-REC.IN-AMT ne [2]"}));
    EXPECT_EQ(rendered_variants(detail::constraints::extract_expr(logical("XOR", a, b).get(), false, scope)), Lines{});
    EXPECT_EQ(unsupported, (Lines{"IF@1: unsupported logical operator: XOR"}));
    unsupported.clear();

    // Nine ANDed pairs of alternatives: 2^9 = 512 variants, past the cap; the negation is one
    // OR of nine conjunctions.
    ExpressionPtr many = logical("OR", a, c);
    for (int i = 0; i < 8; ++i) many = logical("AND", many, logical("OR", b, d));
    EXPECT_TRUE(detail::constraints::extract_expr(many.get(), false, scope).empty());
    EXPECT_EQ(unsupported, (Lines{"IF@1: condition has more than 256 alternatives; not modelled"}));
    EXPECT_EQ(detail::constraints::extract_expr(many.get(), true, scope).size(), 9u);
    unsupported.clear();

    // A chain of 100,000 ANDs decomposes without recursion into one variant.
    ExpressionPtr chain = a;
    for (int i = 0; i < 100'000; ++i) chain = logical("AND", chain, b);
    auto variants = detail::constraints::extract_expr(chain.get(), false, scope);
    ASSERT_EQ(variants.size(), 1u);
    EXPECT_EQ(variants.front().size(), 100'001u);
    EXPECT_TRUE(unsupported.empty());
}

TEST(ConstraintBuilders, RelationTextsAndQuotes) {
    auto parsed = parse({"MAIN-PARA.", "    STOP RUN."});
    std::unordered_set<std::string> fed{"IN-REC"};
    const std::string origin = "SEARCH@9/WHEN#1";
    struct Case {
        const char* text;
        const char* want;  // "op value" or the reason after the origin
    } cases[] = {
        {"IN-AMT NOT = 5", "ne 5"},
        {"in-amt not   =5", "ne 5"},
        {"IN-AMT>=10", "ge 10"},
        {"IN-NAME = 'IT''S'", "eq IT''S"},
        {"IN-NAME = ''", "eq "},
        {"IN-OK", "in_set Y"},
        {"IN-AMT", "bare condition name resolves to a non-condition field: IN-REC.IN-AMT"},
        {"IN-OK OR IN-BAD", "SEARCH WHEN condition text not structurally parseable in v1: IN-OK OR IN-BAD"},
        {"= 5", "SEARCH WHEN condition text not structurally parseable in v1: = 5"},
        {"  ", "SEARCH WHEN has no condition text"},
        {"IN-NAME = ALL SPACES", "eq ALL SPACES"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> unsupported;
        auto got = detail::constraints::parse_relational_text(std::string(c.text), {parsed.index, fed, origin, unsupported});
        const std::string text = got ? got->op + " " + (got->values.empty() ? "" : got->values.front())
                                     : (unsupported.empty() ? "?" : unsupported.front().substr(origin.size() + 2));
        EXPECT_EQ(text, c.want) << c.text;
    }
    EXPECT_EQ(detail::constraints::strip_quotes(" 'A' "), "A");
    EXPECT_EQ(detail::constraints::strip_quotes("'A\""), "'A\"");
    EXPECT_EQ(detail::constraints::branch_id("", models::SourceLocation(5, 8)), "?@5:8");
    EXPECT_EQ(detail::constraints::branch_id("lower-para", std::nullopt), "lower-para@?:?");
}

TEST(ConstraintRecords, MapsAndEquality) {
    auto parsed = parse({"MAIN-PARA.", "    STOP RUN."});
    auto field = std::make_shared<const generators::data::ResolvedField>(*parsed.index.resolve("IN-AMT"));
    FieldConstraint a{field, "class_numeric", {}, "IF@3"};
    FieldConstraint b{field, "class_numeric", {}, "IF@3"};
    EXPECT_EQ(a, b);
    EXPECT_EQ(FieldConstraintHash{}(a), FieldConstraintHash{}(b));
    EXPECT_EQ(support::dumps(a.to_dict()), R"({"field": "IN-REC.IN-AMT", "op": "class_numeric", "values": [], "origin": "IF@3", "negated": false})");
    SequenceConstraint s{std::make_shared<const BoundaryRef>(BoundaryRef{"READ", "IN-FILE", "P", 3}), std::nullopt, "PERFORM-UNTIL@4"};
    EXPECT_EQ(support::dumps(s.to_dict()), R"({"boundary": {"category": "READ", "key": "IN-FILE"}, "length": null, "origin": "PERFORM-UNTIL@4"})");
    BranchConstraints branch{"?@?:?", std::nullopt, std::nullopt};
    branch.set_arm("THEN", {a});
    branch.set_arm("ELSE", {});
    branch.set_arm("THEN", {});
    EXPECT_EQ(support::dumps(branch.to_dict()),
              R"({"branch_id": "?@?:?", "parent_proc": null, "line": null, "column": null, "arms": {"THEN": [], "ELSE": []}, "unsupported": []})");
    EXPECT_EQ(support::dumps(ConstraintReport{}.to_dict()), R"({"branches": [], "sequence_constraints": [], "unsupported": []})");
}

TEST(ConstraintSolving, EvaluateLiteralWitnessHasNoQuotes) {
    auto parsed = parse({"MAIN-PARA.", "    EVALUATE IN-CODE", "    WHEN 'A' CONTINUE", "    END-EVALUATE", "    STOP RUN."});
    auto report = ConstraintExtractor().extract(*parsed.program, parsed.index, parsed.boundaries);
    const auto* arm = report.branches.at(0).arm("WHEN_1");
    ASSERT_TRUE(arm);
    EXPECT_EQ(solve(arm->front().field->spec, *arm), SolveResult(Witness{"A"}));
}

}  // namespace
}  // namespace ferrowick::analysis
