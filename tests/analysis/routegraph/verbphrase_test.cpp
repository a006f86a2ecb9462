/*
 * Builds single statement nodes by hand and checks the short text that summarize_statement gives
 * for them. A table pairs a builder with its expected summary, covering complete statements,
 * statements that lack a part and fall back to a shorter or generic form, and a node that is no
 * statement. Later tests pin the cut to 48 characters, first on the detail helper and then through
 * a whole MOVE. The last test covers summarize_arm, which sums up a list of statements by its
 * first one.
 */
#include "ferrowick/analysis/routegraph/verbphrase.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "ferrowick/models/statements.h"

namespace ferrowick::analysis::routegraph {
namespace {

using namespace models::statements;

const models::SourceLocation HERE(1, 8);

// Serves the node types whose constructor takes just a location.
template <class Node>
std::shared_ptr<Node> make() {
    return std::make_shared<Node>(HERE);
}

ExpressionPtr equal(const std::string& left, const std::string& right) {
    auto node = std::make_shared<ConditionalExpression>("EQUAL", HERE);
    node->set_left_operand(left);
    node->set_right_operand(right);
    return node;
}

struct Case {
    const char* name;
    // The lambdas return pointers to different statement types; std::function converts them to the
    // common NodePtr.
    std::function<models::NodePtr()> build;
    std::string expected;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class SummarizeStatement : public ::testing::TestWithParam<Case> {};

TEST_P(SummarizeStatement, GivesTheOneLineSummary) {
    // The temporary pointer from build owns the node and lives until the end of this expression,
    // so the reference stays valid during the call.
    EXPECT_EQ(summarize_statement(*GetParam().build()), GetParam().expected);
}

// Longer than the 48 character limit. In an IF, the keyword and blank use 3 of the 45 characters
// kept, leaving 42 of these before the ellipsis; the EXIT row keeps all 60.
const std::string LONG(60, 'X');

// A statement whose own form needs a part it lacks gets the generic form, its type followed by its
// operands: MOVE with a source and no target gives MOVE 1, not MOVE 1 TO. Quotes around a MOVE
// source or a DISPLAY item stay, while a literal program name in a CALL loses them.
const Case CASES[] = {
    {"move", [] { auto s = make<MoveStatement>(); s->set_source("'Y'"); s->add_target("A"); s->add_target("B"); return s; },
     "MOVE 'Y' TO A, B"},
    {"move_without_targets_is_generic", [] { auto s = make<MoveStatement>(); s->set_source("1"); return s; }, "MOVE 1"},
    {"perform_thru", [] { auto s = make<PerformStatement>(); s->set_target_paragraph("A"); s->set_thru_paragraph("B"); return s; },
     "PERFORM A THRU B"},
    {"perform_inline",
     [] { auto s = make<PerformStatement>(); s->add_inline_statement(make<ContinueStatement>()); return s; },
     "PERFORM (inline)"},
    {"perform_bare", [] { return make<PerformStatement>(); }, "PERFORM"},
    {"goto_single_from_target_paragraph",
     [] { auto s = make<GoStatement>(); s->target_paragraph = "P1"; return s; }, "GO TO P1"},
    {"goto_depending",
     [] {
         // Several targets are joined by a comma and a blank, and the variable follows the last of
         // them.
         auto s = make<GoStatement>();
         s->add_target_paragraph("P1");
         s->add_target_paragraph("P2");
         s->set_depending_on_variable("WS-I");
         return s;
     },
     "GO TO P1, P2 DEPENDING ON WS-I"},
    {"goto_without_target", [] { return make<GoStatement>(); }, "GO TO"},
    {"call", [] { auto s = make<CallStatement>(); s->set_called_program("'SUBA'", true); return s; }, "CALL SUBA"},
    {"set_true",
     [] { auto s = make<SetStatement>(); s->add_target("WS-EOF"); s->set_set_type("TRUE"); s->set_value("X"); return s; },
     "SET WS-EOF TO TRUE"},
    {"set_without_value", [] { auto s = make<SetStatement>(); s->add_target("IX"); s->set_set_type("UP BY"); return s; },
     "SET IX"},
    {"set_empty_value_keeps_blank",
     [] { auto s = make<SetStatement>(); s->add_target("IX"); s->set_value(""); return s; }, "SET IX TO "},
    {"compute",
     [] { auto s = std::make_shared<ComputeStatement>(HERE); s->add_target("X"); s->set_expression(std::string("A + 1")); return s; },
     "COMPUTE X = A + 1"},
    {"compute_without_expression",
     [] { auto s = std::make_shared<ComputeStatement>(HERE); s->add_target("X"); return s; }, "COMPUTE X"},
    {"add_two_sources",
     [] { auto s = std::make_shared<AddStatement>(HERE); s->add_operand("A"); s->add_operand("B"); s->set_target("C"); return s; },
     "ADD A, B TO C"},
    {"add_of_targets_only_is_generic",
     [] { auto s = std::make_shared<AddStatement>(HERE); s->set_target("C"); return s; }, "ADD C"},
    {"subtract",
     [] { auto s = std::make_shared<SubtractStatement>(HERE); s->add_operand("1"); s->set_target("C"); return s; },
     "SUBTRACT 1 FROM C"},
    {"multiply",
     [] { auto s = std::make_shared<MultiplyStatement>(HERE); s->add_operand("2"); s->set_target("C"); return s; },
     "MULTIPLY 2 BY C"},
    {"divide_without_mode",
     [] { auto s = std::make_shared<DivideStatement>(HERE); s->add_operand("2"); s->set_target("C"); return s; },
     "DIVIDE 2 INTO C"},
    {"divide_by",
     [] {
         // BY changes the word and not the places: the operand is still written first and the
         // target last, as in the INTO form used when no mode is set.
         auto s = std::make_shared<DivideStatement>(HERE);
         s->add_operand("C");
         s->set_target("D");
         s->set_division_mode("BY");
         return s;
     },
     "DIVIDE C BY D"},
    {"display_three_items",
     [] { auto s = make<DisplayStatement>(); for (auto i : {"'A'", "B", "C"}) s->add_display_item(i); return s; },
     "DISPLAY 'A' B C"},
    {"if_without_condition", [] { return std::make_shared<IfStatement>(HERE); }, "IF"},
    {"if", [] { auto s = std::make_shared<IfStatement>(HERE); s->set_condition(equal("A", "1")); return s; }, "IF A = 1"},
    {"if_empty_rendering_keeps_blank",
     [] {
         // The condition is present but renders to nothing, so the blank after IF stays. With no
         // condition at all the summary is the bare keyword.
         auto s = std::make_shared<IfStatement>(HERE);
         auto name = std::make_shared<ConditionalExpression>("CONDITION_NAME", HERE);
         name->set_left_operand(std::string());
         s->set_condition(name);
         return s;
     },
     "IF "},
    {"if_long_condition_is_cut",
     [] { auto s = std::make_shared<IfStatement>(HERE); s->set_condition(equal(LONG, "1")); return s; },
     "IF " + std::string(42, 'X') + "..."},
    {"evaluate_text_and_expression",
     [] {
         // A subject may be plain text or an expression; the expression is rendered to A = B
         // before the two are joined.
         auto s = std::make_shared<EvaluateStatement>(HERE);
         s->add_subject(std::string("TRUE"));
         s->add_subject(equal("A", "B"));
         return s;
     },
     "EVALUATE TRUE, A = B"},
    {"evaluate_without_subjects", [] { return std::make_shared<EvaluateStatement>(HERE); }, "EVALUATE"},
    {"stop_run", [] { return std::make_shared<StopStatement>(HERE); }, "STOP RUN"},
    {"stop_literal", [] { auto s = std::make_shared<StopStatement>(HERE); s->stop_type = "LITERAL"; return s; }, "STOP"},
    {"goback", [] { return make<GobackStatement>(); }, "GOBACK"},
    {"exit", [] { return make<ExitStatement>(); }, "EXIT"},
    {"exit_long_type_is_never_cut", [] { auto s = make<ExitStatement>(); s->set_exit_type(LONG); return s; }, "EXIT " + LONG},
    {"generic_with_operands",
     [] { auto s = make<ContinueStatement>(); s->add_operand("A"); s->add_operand("B"); return s; }, "CONTINUE A B"},
    {"generic_without_type_uses_class",
     [] { auto s = make<ContinueStatement>(); s->statement_type.clear(); return s; }, "ContinueStatement"},
    {"not_a_statement", [] { return std::make_shared<models::ASTNode>("Thing", HERE); }, "ASTNode"},
};

INSTANTIATE_TEST_SUITE_P(Rows, SummarizeStatement, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& param_info) { return std::string(param_info.param.name); });

TEST(SummaryTruncation, CutsAtFortyFiveCharactersAndAnEllipsis) {
    struct Row {
        std::string text;
        std::string expected;
    };
    const std::string s45(45, 'A');
    // The limit is 48 characters: a text of 48 stays whole, while one of 49 keeps its first 45 and
    // gains three dots. Each accented letter takes two bytes, so 46 letters plus two of them are
    // 50 bytes but 48 characters and are left alone, while 47 plus two make 49 characters and are
    // cut. A blank left at the end of the cut is dropped, so such a result is shorter than 48.
    const Row rows[] = {
        {std::string(48, 'A'), std::string(48, 'A')},
        {std::string(49, 'A'), s45 + "..."},
        {std::string(44, 'A') + " " + "BCDE", std::string(44, 'A') + "..."},  // the blank at 45 goes
        {std::string(47, 'A') + "\xc3\xa9\xc3\xa9", std::string(45, 'A') + "..."},  // counted in characters
        {std::string(46, 'A') + "\xc3\xa9\xc3\xa9", std::string(46, 'A') + "\xc3\xa9\xc3\xa9"},
    };
    for (const Row& row : rows) EXPECT_EQ(detail::_truncate(row.text), row.expected) << row.text;
    EXPECT_EQ(detail::_join({}), "");
    EXPECT_EQ(detail::_join({"A", "B"}), "A, B");
}

TEST(SummaryTruncation, LimitedRowsAreCut) {
    auto move = make<MoveStatement>();
    // The full text would have 71 characters: 5 for MOVE and its blank, 32 for the quoted value, 4
    // for TO with its blanks and 30 for the target.
    move->set_source("'" + std::string(30, 'V') + "'");
    move->add_target(std::string(30, 'T'));
    const std::string summary = summarize_statement(*move);
    // Counts bytes, which equals characters here because the text is plain ASCII.
    EXPECT_EQ(summary.size(), 48u);
    EXPECT_EQ(summary.substr(45), "...");
}

TEST(SummarizeArm, SummarizesOnlyTheFirstStatement) {
    // A missing arm and an empty arm both give no summary, which is not the same as an empty text.
    EXPECT_EQ(summarize_arm(nullptr), std::nullopt);
    EXPECT_EQ(summarize_arm(models::NodeList{}), std::nullopt);
    models::NodeList arm{make<GobackStatement>(), make<ExitStatement>(), make<ExitStatement>()};
    EXPECT_EQ(summarize_arm(arm), "GOBACK");
}

}  // namespace
}  // namespace ferrowick::analysis::routegraph
