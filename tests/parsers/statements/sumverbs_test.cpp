/*
 * Tests the arithmetic verbs from the smallest piece upwards: the scanning of one operand or
 * target, then whole ADD, SUBTRACT, MULTIPLY and DIVIDE statements, then the COMPUTE expression
 * tree and the COMPUTE statement around it. Tables hold the source and the expected result, with
 * lists joined by a bar and trees rendered as text, so that a mismatch reads easily. Most cases
 * also check the next token, because how much a parser consumes matters as much as what it
 * returns. A last test runs random token sequences through the registered parsers to show that
 * they make progress and do not throw.
 */
#include "ferrowick/parsers/statements/sumverbs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "ferrowick/models/statements/arithmetic.h"
#include "ferrowick/models/statements/data.h"
#include "ferrowick/models/statements/misc.h"
#include "ferrowick/support/text.h"
#include "ledgerkit.h"

namespace ferrowick::parsers::statements {
namespace {

namespace ms = models::statements;
using testkit::joined;
using testkit::lex;
using testkit::LedgerParsed;
using testkit::tok;

// ---------------------------------------------------------------- tree rendering

std::string render(const ms::Operand& operand);

// op(x, y), NEGATE(x), name[args], OPERAND[x]; "none" for no tree.
std::string render_tree(const ms::ExpressionPtr& tree) {
    if (!tree) return "none";
    if (auto arith = std::dynamic_pointer_cast<ms::ArithmeticExpression>(tree)) {
        // A missing operand is rendered as a question mark, so a malformed tree shows up as a text
        // difference rather than a null dereference.
        const std::string right = arith->right_operand ? render(*arith->right_operand) : "?";
        // Negation keeps its single operand on the right. The marker for a left operand matches no
        // expected text, so one set by mistake makes the row fail.
        if (arith->operator_ == "NEGATE") return "NEGATE(" + right + (arith->left_operand ? ", left!" : "") + ")";
        return arith->operator_ + "(" + (arith->left_operand ? render(*arith->left_operand) : "?") + ", " + right +
               ")";
    }
    if (auto call = std::dynamic_pointer_cast<ms::FunctionCall>(tree)) {
        std::vector<std::string> args;
        // An argument may itself be a tree, so this goes back through render, which is why that
        // function is declared ahead of this one.
        for (const ms::Operand& argument : call->arguments) args.push_back(render(argument));
        return call->function_name + "[" + support::join(args, ", ") + "]";
    }
    // Any other expression type ends up here. A lone operand has no operator to hold it and
    // appears as a node of its own, for example OPERAND[5].
    return tree->expression_type + "[" + support::join(tree->operands, ", ") + "]";
}

// An operand is either plain text or a node. A null or a node that is no expression fails the cast
// and is rendered as "none".
std::string render(const ms::Operand& operand) {
    if (const std::string* text = ms::operand_text(operand)) return *text;
    return render_tree(std::dynamic_pointer_cast<ms::CobolExpression>(ms::operand_node(operand)));
}

// Splitting at blanks replaces the lexer, so expression rows need a blank between any two tokens:
// "A ( I )" is four texts, while "A(I)" would be one.
std::vector<std::string> texts_of(std::string_view source) { return support::split(source); }

// ---------------------------------------------------------------- operand and target scanning

struct ScanCase {
    const char* source;
    // Empty when the scanner finds nothing it accepts; the next field then shows that the rejected
    // token was left in place.
    std::optional<std::string> text;
    const char* next;  // the token left next
};
void PrintTo(const ScanCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.source); }

class OperandScan : public ::testing::TestWithParam<ScanCase> {};

// Both results matter: a scanner that returns the right text but takes a token too many would make
// the rest of the statement go wrong.
TEST_P(OperandScan, TextAndWhatIsConsumed) {
    const ScanCase& c = GetParam();
    TokenStream stream = lex(c.source);
    EXPECT_EQ(detail::sumverbs::_consume_arithmetic_operand(stream), c.text);
    EXPECT_EQ(testkit::next_value(stream), c.next);
}

// Subscripts are recorded with a blank between tokens, while qualifiers are consumed and dropped,
// along with a subscript that follows them: QUAL OF PARENT (1) gives just QUAL. A sign is taken
// only when a number follows, so "- A" leaves the sign unread. A number takes no group, and OF is
// consumed even when no name comes after it.
INSTANTIATE_TEST_SUITE_P(
    Forms, OperandScan,
    ::testing::Values(ScanCase{"-1.3 X", "-1.3", "X"}, ScanCase{"+0.5 X", "+0.5", "X"},
                      ScanCase{"- 3 X", "-3", "X"},  // a level-number token after the sign
                      ScanCase{"- A", std::nullopt, "-"}, ScanCase{"TABLE1 (INDEX1) X", "TABLE1 ( INDEX1 )", "X"},
                      ScanCase{"T(I, J) X", "T ( I , J )", "X"}, ScanCase{"T(A(1)) X", "T ( A ( 1 ) )", "X"},
                      // a reference modification after the subscript is consumed, not recorded
                      ScanCase{"T(1)(2:3) X", "T ( 1 )", "X"},
                      ScanCase{"QUAL OF PARENT IN HIGHER X", "QUAL", "X"}, ScanCase{"QUAL OF PARENT (1) X", "QUAL", "X"},
                      ScanCase{"A OF 'LIT'", "A", "LIT"}, ScanCase{"5 (A)", "5", "("},
                      ScanCase{"T ( I", "T ( I", ""},  // unclosed group: what was collected
                      ScanCase{"ZERO X", "ZERO", "X"}, ScanCase{"'ABC'", std::nullopt, "ABC"},
                      ScanCase{".", std::nullopt, "."}, ScanCase{"", std::nullopt, ""}));

TEST(OperandScan, LineEndsAreSkippedBeforeAndAfter) {
    // A hand-made stream with line-end tokens: the operand on the next line is found and the
    // subscript group on the line after it is consumed without being recorded.
    TokenStream stream = testkit::stream_of({tok(TokenType::NEWLINE, "\n"), tok(TokenType::IDENTIFIER, "A", 2),
                                             tok(TokenType::NEWLINE, "\n", 2), tok(TokenType::LEFT_PAREN, "(", 3),
                                             tok(TokenType::LEVEL_NUMBER, "1", 3), tok(TokenType::RIGHT_PAREN, ")", 3),
                                             tok(TokenType::IDENTIFIER, "NEXT", 3)});
    // A group on the same line would be part of the text, as in "T ( 1 )". After a line end it is
    // still consumed, so NEXT follows, but the text stays "A".
    EXPECT_EQ(detail::sumverbs::_consume_arithmetic_operand(stream), "A");
    EXPECT_EQ(testkit::next_value(stream), "NEXT");
}

// Uses the same kind of row as the operand scan, but for the stricter scanner that accepts
// receiving fields.
class TargetScan : public ::testing::TestWithParam<ScanCase> {};

TEST_P(TargetScan, IdentifiersOnly) {
    const ScanCase& c = GetParam();
    TokenStream stream = lex(c.source);
    EXPECT_EQ(detail::sumverbs::_consume_arithmetic_target(stream), c.text);
    EXPECT_EQ(testkit::next_value(stream), c.next);
}

// Numbers, ZERO and signs are refused and stay in the stream, although the operand scanner takes
// ZERO and signed numbers. A subscript directly after the name is kept and one after a qualifier
// is dropped: T (I) OF G (1:2) gives "T ( I )".
INSTANTIATE_TEST_SUITE_P(Forms, TargetScan,
                         ::testing::Values(ScanCase{"B OF C X", "B", "X"},
                                           ScanCase{"B IN C OF D (1) X", "B", "X"},
                                           ScanCase{"T (I) OF G (1:2) X", "T ( I )", "X"},
                                           ScanCase{"B OF 5", "B", "5"}, ScanCase{"5 X", std::nullopt, "5"},
                                           ScanCase{"ZERO", std::nullopt, "ZERO"},
                                           ScanCase{"WS-T(I, J) X", "WS-T ( I , J )", "X"},
                                           ScanCase{"- B", std::nullopt, "-"}));

// ---------------------------------------------------------------- ADD, SUBTRACT, MULTIPLY, DIVIDE

struct ArithCase {
    const char* source;
    // Lists the names and numbers of the whole statement, not only the sending ones: ADD A TO B
    // ROUNDED GIVING C gives A|B|C. A text already present is not added again, so ADD A TO A gives
    // a single A.
    const char* operands;  // joined by "|"
    const char* targets;
    const char* givings;
    // One flag for the statement; ROUNDED after any one target or GIVING field sets it, without
    // telling which field it followed.
    bool rounded;
    // Compared as a whole list, so the order in which errors are recorded is part of the
    // expectation.
    std::vector<std::string> errors;
    const char* next;
    const char* extra = "";  // DIVIDE: "mode/remainder"; ADD, SUBTRACT: "CORR" when corresponding
};
void PrintTo(const ArithCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.source); }

// Shared by the four verbs. The parser and node types are the template arguments, and each fixture
// below passes its own pair.
template <class Parser, class Node>
void check_arith(const ArithCase& c) {
    LedgerParsed<Parser, Node> p(c.source);
    ASSERT_TRUE(p.claimed);
    ASSERT_NE(p.node, nullptr);
    EXPECT_EQ(joined(p->operands), c.operands);
    EXPECT_EQ(joined(p->targets), c.targets);
    EXPECT_EQ(joined(p->givings), c.givings);
    EXPECT_EQ(p->rounded, c.rounded);
    EXPECT_EQ(p.errors(), c.errors);
    EXPECT_EQ(p.next(), c.next);
    EXPECT_EQ(p->location, p.located_at);
    // The test has to be if constexpr: the branch not taken is discarded for each node type, so a
    // node needs only the members that its own branch names.
    if constexpr (std::is_same_v<Node, ms::DivideStatement>) {
        EXPECT_EQ(testkit::opt(p->division_mode) + "/" + testkit::opt(p->remainder), c.extra);
    } else {
        // Wrapping the expected value in std::string makes this a comparison of contents; two
        // plain char pointers would be compared by address.
        EXPECT_EQ(p->is_corresponding ? "CORR" : "", std::string(c.extra));
    }
    // The single target field repeats the first entry of the list. The guard is needed because
    // front() on an empty vector is undefined.
    if (!p->targets.empty()) {
        EXPECT_EQ(p->target, p->targets.front());
    }
    if (!p->givings.empty()) {
        EXPECT_EQ(p->giving, p->givings.front());
    }
}

class AddParse : public ::testing::TestWithParam<ArithCase> {};
TEST_P(AddParse, Forms) { check_arith<AddStatementParser, ms::AddStatement>(GetParam()); }

// What may follow TO depends on a later word: ADD 1 TO 2 is an error that leaves the 2 unread,
// while ADD 1 TO 2 GIVING R accepts it as the second sending operand. One comma between targets is
// skipped, but a second in a row ends the list and stays. A missing operand does not stop the
// parser, so ADD alone records two errors.
INSTANTIATE_TEST_SUITE_P(
    Forms, AddParse,
    ::testing::Values(
        ArithCase{"ADD A TO B.", "A|B", "B", "", false, {}, "."},
        ArithCase{"ADD A B TO C D ROUNDED.", "A|B|C|D", "C|D", "", true, {}, "."},
        ArithCase{"ADD A TO B ROUNDED GIVING C.", "A|B|C", "B", "C", true, {}, "."},
        ArithCase{"ADD A B GIVING C ROUNDED D.", "A|B|C|D", "", "C|D", true, {}, "."},
        ArithCase{"ADD CORR GROUP-A TO GROUP-B.", "GROUP-A|GROUP-B", "GROUP-B", "", false, {}, ".", "CORR"},
        ArithCase{"add corresponding g-a to g-b.", "g-a|g-b", "g-b", "", false, {}, ".", "CORR"},
        ArithCase{"ADD -1.5 +2 TO T(I).", "-1.5|+2|T ( I )", "T ( I )", "", false, {}, "."},
        ArithCase{"ADD A TO 5.", "A", "", "", false, {"ADD ... TO requires a target identifier"}, "5"},
        // With GIVING the operand after TO sends: a literal or figurative constant may stand there.
        ArithCase{"ADD 8 TO ZERO GIVING R.", "8|ZERO|R", "ZERO", "R", false, {}, "."},
        ArithCase{"ADD 1 TO 2 GIVING R ROUNDED.", "1|2|R", "2", "R", true, {}, "."},
        ArithCase{"ADD 1 TO -2 GIVING R.", "1|-2|R", "-2", "R", false, {}, "."},
        ArithCase{"ADD 1 TO 2.", "1", "", "", false, {"ADD ... TO requires a target identifier"}, "2"},
        ArithCase{"ADD 1 TO ZERO.", "1", "", "", false, {"ADD ... TO requires a target identifier"}, "ZERO"},
        ArithCase{"ADD A GIVING.", "A", "", "", false, {"ADD ... GIVING requires a target identifier"}, "."},
        ArithCase{"ADD A.", "A", "", "", false, {"ADD statement missing TO or GIVING clause"}, "."},
        ArithCase{"ADD TO B.", "B", "B", "", false, {"ADD statement requires at least one operand"}, "."},
        ArithCase{"ADD.",
                  "",
                  "",
                  "",
                  false,
                  {"ADD statement requires at least one operand", "ADD statement missing TO or GIVING clause"},
                  "."},
        ArithCase{"ADD A TO A.", "A", "A", "", false, {}, "."},
        // The target list: commas, ROUNDED after any target, stops before the next verb.
        ArithCase{"ADD A TO C, D ROUNDED E DISPLAY X", "A|C|D|E", "C|D|E", "", true, {}, "DISPLAY"},
        ArithCase{"ADD A TO B REMAINDER C", "A|B", "B", "", false, {}, "REMAINDER"},
        ArithCase{"ADD A TO B 'LIT'", "A|B", "B", "", false, {}, "LIT"},
        ArithCase{"ADD A TO B END-ADD", "A|B", "B", "", false, {}, ""},
        ArithCase{"ADD A TO B ELSE", "A|B", "B", "", false, {}, "ELSE"},
        ArithCase{"ADD A TO B, , C", "A|B", "B", "", false, {}, ","},
        // qualified and subscripted targets are read whole, qualifiers dropped from the text
        ArithCase{"ADD A OF G TO B IN H (1) C OF H OF K ROUNDED.", "A|B|C", "B|C", "", true, {}, "."}));

class SubtractParse : public ::testing::TestWithParam<ArithCase> {};
TEST_P(SubtractParse, Forms) { check_arith<SubtractStatementParser, ms::SubtractStatement>(GetParam()); }

// A number after FROM is accepted as the target even without GIVING, where ADD refuses one after
// TO. In "- B" no number follows the sign, so nothing is consumed and the error is recorded with
// the sign still next. FROM may be absent if GIVING is there: A and B are then the operands and
// targets stays empty.
INSTANTIATE_TEST_SUITE_P(
    Forms, SubtractParse,
    ::testing::Values(
        ArithCase{"SUBTRACT A FROM B.", "A|B", "B", "", false, {}, "."},
        ArithCase{"SUBTRACT A B FROM C ROUNDED D.", "A|B|C|D", "C|D", "", true, {}, "."},
        ArithCase{"SUBTRACT A FROM 10 GIVING C.", "A|10|C", "10", "C", false, {}, "."},
        ArithCase{"SUBTRACT A FROM -5 GIVING C.", "A|-5|C", "-5", "C", false, {}, "."},
        ArithCase{"SUBTRACT A FROM +5 GIVING C.", "A|+5|C", "+5", "C", false, {}, "."},
        ArithCase{"SUBTRACT A FROM ZERO GIVING C.", "A|ZERO|C", "ZERO", "C", false, {}, "."},
        ArithCase{"SUBTRACT 1 FROM 10 GIVING R END-SUBTRACT.", "1|10|R", "10", "R", false, {}, ""},
        ArithCase{"SUBTRACT A FROM - B ROUNDED.", "A", "", "", false,
                  {"SUBTRACT ... FROM requires a target identifier"}, "-"},
        ArithCase{"SUBTRACT A FROM 10 ROUNDED.", "A|10", "10", "", true, {}, "."},
        ArithCase{"SUBTRACT CORR GROUP-A FROM GROUP-B.", "GROUP-A|GROUP-B", "GROUP-B", "", false, {}, ".", "CORR"},
        ArithCase{"SUBTRACT A B GIVING C D.", "A|B|C|D", "", "C|D", false, {}, "."},
        ArithCase{"SUBTRACT A.", "A", "", "", false, {"SUBTRACT statement missing FROM or GIVING clause"}, "."},
        ArithCase{"SUBTRACT A FROM 'X'.", "A", "", "", false, {"SUBTRACT ... FROM requires a target identifier"},
                  "X"},
        ArithCase{"SUBTRACT A GIVING.", "A", "", "", false, {"SUBTRACT ... GIVING requires a target identifier"},
                  "."},
        ArithCase{"SUBTRACT A OF G FROM B OF H ROUNDED GIVING C OF H D IN H.", "A|B|C|D", "B", "C|D", true, {},
                  "."}));

class MultiplyParse : public ::testing::TestWithParam<ArithCase> {};
TEST_P(MultiplyParse, Forms) { check_arith<MultiplyStatementParser, ms::MultiplyStatement>(GetParam()); }

// With GIVING the second operand is not a target: MULTIPLY A BY B GIVING C ROUNDED D leaves
// targets empty and keeps B among the operands, whereas ADD keeps the name after TO in both lists.
// A missing BY is recorded but GIVING is still read, so C arrives in givings. INTO is foreign to
// this verb and stays unread.
INSTANTIATE_TEST_SUITE_P(
    Forms, MultiplyParse,
    ::testing::Values(
        ArithCase{"MULTIPLY A BY B.", "A|B", "B", "", false, {}, "."},
        ArithCase{"MULTIPLY A BY B ROUNDED C ROUNDED.", "A|B|C", "B|C", "", true, {}, "."},
        ArithCase{"MULTIPLY A BY B GIVING C ROUNDED D.", "A|B|C|D", "", "C|D", true, {}, "."},
        ArithCase{"MULTIPLY A BY 3.5.", "A|3.5", "3.5", "", false, {}, "."},
        ArithCase{"MULTIPLY 2 BY 3 GIVING R.", "2|3|R", "", "R", false, {}, "."},
        ArithCase{"MULTIPLY 2 BY ZERO GIVING R END-MULTIPLY.", "2|ZERO|R", "", "R", false, {}, ""},
        ArithCase{"MULTIPLY BY B.", "B", "B", "", false, {"MULTIPLY statement requires an operand"}, "."},
        ArithCase{"MULTIPLY A BY.", "A", "", "", false, {"MULTIPLY BY requires a second operand"}, "."},
        ArithCase{"MULTIPLY A INTO B.", "A", "", "", false, {"MULTIPLY statement missing BY clause"}, "INTO"},
        ArithCase{"MULTIPLY A GIVING C.", "A|C", "", "C", false, {"MULTIPLY statement missing BY clause"}, "."},
        ArithCase{"MULTIPLY A BY B REMAINDER D.", "A|B", "B", "", false, {}, "REMAINDER"},
        ArithCase{"MULTIPLY 'X' BY B.",
                  "",
                  "",
                  "",
                  false,
                  {"MULTIPLY statement requires an operand", "MULTIPLY statement missing BY clause"},
                  "X"}));

class DivideParse : public ::testing::TestWithParam<ArithCase> {};
TEST_P(DivideParse, Forms) { check_arith<DivideStatementParser, ms::DivideStatement>(GetParam()); }

// Operands stay in source order in both modes, so division_mode has to be consulted to know which
// one divides: 2 INTO 10 means 10 / 2, while A BY B means A / B. A remainder field is also added
// at the end of operands. REMAINDER with no name after it is consumed without an error and leaves
// the field unset.
INSTANTIATE_TEST_SUITE_P(
    Forms, DivideParse,
    ::testing::Values(
        ArithCase{"DIVIDE A INTO B.", "A|B", "B", "", false, {}, ".", "INTO/-"},
        ArithCase{"DIVIDE A INTO B GIVING C REMAINDER D.", "A|B|C|D", "", "C", false, {}, ".", "INTO/D"},
        ArithCase{"DIVIDE A BY B GIVING C ROUNDED REMAINDER D.", "A|B|C|D", "", "C", true, {}, ".", "BY/D"},
        ArithCase{"DIVIDE A BY B.", "A|B", "B", "", false, {}, ".", "BY/-"},
        ArithCase{"DIVIDE 2 INTO 10 GIVING R REMAINDER M.", "2|10|R|M", "", "R", false, {}, ".", "INTO/M"},
        ArithCase{"DIVIDE A BY B END-DIVIDE MOVE", "A|B", "B", "", false, {}, "MOVE", "BY/-"},
        ArithCase{"divide a into b.", "a|b", "b", "", false, {}, ".", "INTO/-"},
        ArithCase{"DIVIDE A INTO B C ROUNDED REMAINDER R.", "A|B|C|R", "B|C", "", true, {}, ".", "INTO/R"},
        ArithCase{"DIVIDE A INTO B GIVING C D REMAINDER R.", "A|B|C|D|R", "", "C|D", false, {}, ".", "INTO/R"},
        ArithCase{"DIVIDE A.", "A", "", "", false, {"DIVIDE statement missing BY/INTO clause"}, ".", "-/-"},
        ArithCase{"DIVIDE A INTO.", "A", "", "", false, {"DIVIDE INTO requires a second operand"}, ".", "INTO/-"},
        ArithCase{"DIVIDE A BY B REMAINDER.", "A|B", "B", "", false, {}, ".", "BY/-"}));

TEST(ArithmeticParse, OperandsOnTheNextLines) {
    // Hand-made line ends between every piece of the statement.
    const std::vector<Token> tokens = {
        tok(TokenType::MULTIPLY, "MULTIPLY"), tok(TokenType::NEWLINE, "\n"),  tok(TokenType::IDENTIFIER, "A", 2),
        tok(TokenType::NEWLINE, "\n", 2),     tok(TokenType::BY, "BY", 3),    tok(TokenType::NEWLINE, "\n", 3),
        tok(TokenType::IDENTIFIER, "B", 4),   tok(TokenType::NEWLINE, "\n", 4), tok(TokenType::IDENTIFIER, "ROUNDED", 5),
        tok(TokenType::PERIOD, ".", 5)};
    // The harness takes a ready token stream as well as source text, which lets the line-end
    // tokens reach the parser exactly as written above.
    LedgerParsed<MultiplyStatementParser, ms::MultiplyStatement> p(testkit::stream_of(tokens));
    EXPECT_EQ(joined(p->operands), "A|B");
    EXPECT_EQ(joined(p->targets), "B");
    EXPECT_TRUE(p->rounded);
    EXPECT_TRUE(p.errors().empty());
}

// Without a test for paragraph names the target list would take NEXT-PARA as a second target,
// since targets may be separated by blanks alone. The name stays in the stream for the next
// parser, and a warning records the missing period.
TEST(ArithmeticParse, TargetListStopsBeforeAParagraphName) {
    LedgerParsed<AddStatementParser, ms::AddStatement> p("ADD A TO B\nNEXT-PARA.\n    DISPLAY X.\n");
    EXPECT_EQ(joined(p->targets), "B");
    EXPECT_EQ(p.next(), "NEXT-PARA");
    EXPECT_EQ(p.warnings().size(), 1U);
}

TEST(ArithmeticParse, SizeErrorBodies) {
    LedgerParsed<AddStatementParser, ms::AddStatement> p(
        "ADD A TO B ON SIZE ERROR DISPLAY 'OVER' MOVE 0 TO B NOT ON SIZE ERROR CONTINUE END-ADD. X");
    // The bodies are pointers and null means that the phrase is absent, so each is asserted before
    // it is dereferenced.
    ASSERT_NE(p->on_size_error(), nullptr);
    // Two statements belong to this body. NOT ends it, so CONTINUE goes into the other body and
    // not behind the MOVE.
    EXPECT_EQ(testkit::class_names_of(*p->on_size_error()), "DisplayStatement|MoveStatement");
    ASSERT_NE(p->not_on_size_error(), nullptr);
    EXPECT_EQ(testkit::class_names_of(*p->not_on_size_error()), "ContinueStatement");
    EXPECT_EQ(p.next(), "X");
}

TEST(ArithmeticParse, FailFastRaisesTheFirstError) {
    testkit::StatementHost host;
    // In this mode the first error leaves the parser as an exception, where the tables above
    // expect a node together with a list of errors.
    host.mode = plugins::ErrorRecoveryMode::FAIL_FAST;
    TokenStream stream = lex("DIVIDE A.");
    core::ParseContext context(&host);
    // Connects the host, and with it the chosen mode, to the stream; this has to happen before the
    // parse starts.
    stream.context(&context);
    try {
        DivideStatementParser().parse(stream);
        // Reached only if parse returns normally; the macro records the failure and leaves the
        // test function.
        FAIL() << "no error raised";
    } catch (const plugins::ParseError& error) {
        EXPECT_EQ(error.message(), "DIVIDE statement missing BY/INTO clause");
        // The flag tells whoever catches the exception that the host has the error already. The
        // count of one below confirms that it was stored once.
        EXPECT_TRUE(error._already_recorded);
    }
    EXPECT_EQ(host.errors.size(), 1U);
}

// ---------------------------------------------------------------- COMPUTE expression tree

struct TreeCase {
    const char* texts;  // split at blanks
    const char* tree;
};
void PrintTo(const TreeCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.texts); }

class ExpressionTree : public ::testing::TestWithParam<TreeCase> {};

TEST_P(ExpressionTree, Shape) {
    const TreeCase& c = GetParam();
    // The location is passed in because the texts carry no positions; the rows compare only the
    // shape of the tree.
    EXPECT_EQ(render_tree(build_compute_expression_tree(texts_of(c.texts), {3, 12})), c.tree) << c.texts;
}

// Rows pin down precedence and grouping. Power groups to the right, so 2 ** 3 ** 2 means 2 ** 9 =
// 512 and not 8 ** 2 = 64. It binds tighter than a sign before it, so - 2 ** 2 is the negative of
// 4, while a sign binds tighter than * and /. A plus sign leaves no node. Inside function
// arguments a name with parentheses but no FUNCTION remains one subscripted text, commas included.
INSTANTIATE_TEST_SUITE_P(
    Grammar, ExpressionTree,
    ::testing::Values(
        TreeCase{"5", "OPERAND[5]"}, TreeCase{"A + B * C", "+(A, *(B, C))"}, TreeCase{"( A + B ) * C", "*(+(A, B), C)"},
        TreeCase{"A - B - C", "-(-(A, B), C)"}, TreeCase{"A / B * C", "*(/(A, B), C)"},
        TreeCase{"2 ** 3 ** 2", "**(2, **(3, 2))"}, TreeCase{"- 2 ** 2", "NEGATE(**(2, 2))"},
        TreeCase{"- A * B", "*(NEGATE(A), B)"}, TreeCase{"A * - B", "*(A, NEGATE(B))"},
        TreeCase{"2 ** - 3", "**(2, NEGATE(3))"}, TreeCase{"+ A", "OPERAND[A]"}, TreeCase{"+ + A", "OPERAND[A]"},
        TreeCase{"- - A", "NEGATE(NEGATE(A))"}, TreeCase{"- 5", "NEGATE(5)"},
        TreeCase{"A ( I ) + 1", "+(A ( I ), 1)"}, TreeCase{"T ( I , J )", "OPERAND[T ( I , J )]"},
        TreeCase{"ZERO ( 1 )", "OPERAND[ZERO ( 1 )]"},
        TreeCase{"FUNCTION MAX ( A , B + 1 ) / 2", "/(MAX[A, +(B, 1)], 2)"},
        TreeCase{"FUNCTION CURRENT-DATE", "CURRENT-DATE[]"}, TreeCase{"function Max ( a )", "Max[a]"},
        TreeCase{"FUNCTION F ( 1 : 8 )", "F[1 : 8]"}, TreeCase{"FUNCTION F ( )", "F[]"},
        TreeCase{"FUNCTION F ( A , , B )", "F[A, B]"}, TreeCase{"FUNCTION F ( A , ) + 1", "+(F[A], 1)"},
        TreeCase{"FUNCTION F ( G ( A , B ) , C )", "F[G ( A , B ), C]"}, TreeCase{"FUNCTION F ( , )", "F[]"},
        TreeCase{"FUNCTION F ( FUNCTION G ( X ) * 2 )", "F[*(G[X], 2)]"}, TreeCase{"A * * B", "**(A, B)"},
        TreeCase{"'AB' + 1", "+('AB', 1)"},
        // Not understood: no tree.
        TreeCase{"A * * * B", "none"}, TreeCase{"A B", "none"}, TreeCase{"A +", "none"}, TreeCase{"( A + B", "none"},
        TreeCase{"2 ( A )", "none"}, TreeCase{"A )", "none"}, TreeCase{"A ( I", "none"}, TreeCase{"FUNCTION", "none"},
        TreeCase{"FUNCTION ( A )", "none"}, TreeCase{"FUNCTION F ( A", "none"}, TreeCase{"* A", "none"},
        TreeCase{", A", "none"}, TreeCase{"( )", "none"}));

TEST(ExpressionTree, BlankTextsAreDroppedFirst) {
    EXPECT_EQ(build_compute_expression_tree({}, {}), nullptr);
    EXPECT_EQ(build_compute_expression_tree({"", " ", "\n"}, {}), nullptr);
    // The two stars form a power only because the blank texts between them are removed before
    // operators are paired.
    EXPECT_EQ(render_tree(build_compute_expression_tree({"A", "*", "\n", "", "*", "B"}, {})), "**(A, B)");
}

// Checks inner nodes as well as the root, since a location set only on the root would pass the
// other tests.
TEST(ExpressionTree, EveryNodeCarriesTheLocation) {
    const models::SourceLocation at(7, 12);
    ms::ExpressionPtr tree = build_compute_expression_tree(texts_of("FUNCTION F ( - A , B * 2 ) + - C"), at);
    ASSERT_NE(tree, nullptr);
    std::int64_t nodes = 0;
    tree->traverse_depth_first([&](const models::ASTNode& node) {
        EXPECT_EQ(node.location, at) << node.class_name();
        ++nodes;
    });
    // Names and numbers are stored as text operands, not as nodes, so A, B, 2 and C add nothing to
    // the count.
    EXPECT_EQ(nodes, 5);  // +, F, NEGATE(A), *(B, 2), NEGATE(C)
}

TEST(ExpressionTree, DeepNestingGivesNoTreeWithoutExhaustingTheStack) {
    // Deep enough that a recursive reader without a limit would be likely to overflow the stack,
    // ending the whole test program and not just one check.
    const std::size_t n = 100000;
    std::vector<std::string> parens(n, "(");
    parens.emplace_back("A");
    parens.insert(parens.end(), n, ")");
    std::vector<std::string> signs(n, "-");
    signs.emplace_back("A");
    std::vector<std::string> powers;
    std::vector<std::string> calls;
    // This input has no nesting in its text. Grouping to the left still makes every sum the left
    // operand of the next, so a tree for it would be 100000 levels deep.
    std::vector<std::string> chain{"A"};
    for (std::size_t i = 0; i < n; ++i) {
        powers.insert(powers.end(), {"A", "**"});
        calls.insert(calls.end(), {"FUNCTION", "F", "("});
        chain.insert(chain.end(), {"+", "A"});
    }
    powers.emplace_back("A");
    calls.emplace_back("A");
    calls.insert(calls.end(), n, ")");
    // Iterates over pointers, because an initializer list of the vectors themselves would copy
    // each one.
    for (const auto* texts : {&parens, &signs, &powers, &calls, &chain}) {
        EXPECT_EQ(build_compute_expression_tree(*texts, {}), nullptr);
    }
    // Within the limits a nested expression is read.
    std::vector<std::string> moderate(50, "(");
    moderate.emplace_back("A");
    moderate.insert(moderate.end(), 50, ")");
    // Parentheses only group and leave no node behind, so fifty pairs around A give the same tree
    // as A alone.
    EXPECT_EQ(render_tree(build_compute_expression_tree(moderate, {})), "OPERAND[A]");
}

// ---------------------------------------------------------------- COMPUTE statement

struct ComputeCase {
    const char* source;
    const char* targets;
    bool rounded;
    // The tokens of the expression joined by single blanks, so -1 reads "- 1"; absent when no
    // token was collected.
    std::optional<std::string> expression;
    // May be "none" although there is text: the text is kept even when no tree can be built from
    // it.
    const char* tree;
    std::vector<std::string> errors;
    const char* next;
};
void PrintTo(const ComputeCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.source); }

class ComputeParse : public ::testing::TestWithParam<ComputeCase> {};

TEST_P(ComputeParse, Forms) {
    const ComputeCase& c = GetParam();
    LedgerParsed<ComputeStatementParser, ms::ComputeStatement> p(c.source);
    ASSERT_NE(p.node, nullptr);
    EXPECT_EQ(joined(p->targets), c.targets);
    EXPECT_EQ(p->rounded, c.rounded);
    EXPECT_EQ(p->expression_text(), c.expression);
    EXPECT_EQ(render_tree(p->expression_tree), c.tree);
    EXPECT_EQ(p.errors(), c.errors);
    EXPECT_EQ(p.next(), c.next);
    EXPECT_EQ(p->location, p.located_at);
    if (p->expression_tree) {
        // The root of the tree takes the location of the statement, not that of the first token of
        // the expression.
        EXPECT_EQ(p->expression_tree->location, p.located_at);
    }
}

// Named because several rows expect the same messages, and one faulty statement can record more
// than one of them in the order target, equals sign, expression.
const char* const NO_TARGET = "COMPUTE statement requires a target identifier";
const char* const NO_EQUALS = "COMPUTE statement missing '=' operator";
const char* const NO_EXPRESSION = "COMPUTE statement missing expression";
const char* const UNBALANCED = "COMPUTE statement has unbalanced parentheses in expression";

// Without an equals sign, the names up to the first other token count as targets: COMPUTE X A + B
// gives X and A as targets and "+ B" as the expression. The parenthesis check compares totals
// only, so "A ) + ( B" has one of each and records no error, yet gives no tree. A verb such as
// DISPLAY ends the expression even inside an open parenthesis, unlike ON.
INSTANTIATE_TEST_SUITE_P(
    Forms, ComputeParse,
    ::testing::Values(
        ComputeCase{"COMPUTE X = A + B * 2.", "X", false, "A + B * 2", "+(A, *(B, 2))", {}, "."},
        ComputeCase{"COMPUTE X ROUNDED, Y ROUNDED = A.", "X|Y", true, "A", "OPERAND[A]", {}, "."},
        ComputeCase{"COMPUTE T(I) = -1 - A.", "T ( I )", false, "- 1 - A", "-(NEGATE(1), A)", {}, "."},
        ComputeCase{"COMPUTE X OF G, Y IN G (2) = A.", "X|Y", false, "A", "OPERAND[A]", {}, "."},
        ComputeCase{"COMPUTE X = (A + B) * -C / 2.", "X", false, "( A + B ) * - C / 2",
                    "/(*(+(A, B), NEGATE(C)), 2)", {}, "."},
        ComputeCase{"COMPUTE = A + B.", "", false, "A + B", "+(A, B)", {NO_TARGET}, "."},
        ComputeCase{"COMPUTE X A + B.", "X|A", false, "+ B", "OPERAND[B]", {NO_EQUALS}, "."},
        ComputeCase{"COMPUTE X.", "X", false, std::nullopt, "none", {NO_EQUALS, NO_EXPRESSION}, "."},
        ComputeCase{"COMPUTE.", "", false, std::nullopt, "none", {NO_TARGET, NO_EQUALS, NO_EXPRESSION}, "."},
        ComputeCase{"COMPUTE X EQUAL A.", "X", false, "EQUAL A", "none", {NO_EQUALS}, "."},
        ComputeCase{"COMPUTE X = B * * 2 ON SIZE ERROR CONTINUE.", "X", false, "B ** 2", "**(B, 2)", {}, ""},
        ComputeCase{"COMPUTE X = B ** 2 END-COMPUTE", "X", false, "B ** 2", "**(B, 2)", {}, ""},
        ComputeCase{"COMPUTE X = FUNCTION MAX (A, B) END-COMPUTE", "X", false, "FUNCTION MAX ( A , B )",
                    "MAX[A, B]", {}, ""},
        ComputeCase{"COMPUTE X = A + (B.", "X", false, "A + ( B", "none", {UNBALANCED}, "."},
        ComputeCase{"COMPUTE X = A) + (B.", "X", false, "A ) + ( B", "none", {}, "."},
        // ON, NOT and END-COMPUTE end the expression only outside parentheses.
        ComputeCase{"COMPUTE X = F(ON) + 1 NOT ON SIZE ERROR CONTINUE.", "X", false, "F ( ON ) + 1",
                    "+(F ( ON ), 1)", {}, ""},
        ComputeCase{"COMPUTE X = (A + B DISPLAY X.", "X", false, "( A + B", "none", {UNBALANCED}, "DISPLAY"},
        ComputeCase{"COMPUTE X = A + B DISPLAY X.", "X", false, "A + B", "+(A, B)", {}, "DISPLAY"},
        ComputeCase{"COMPUTE X = A ELSE", "X", false, "A", "OPERAND[A]", {}, "ELSE"},
        ComputeCase{"compute x rounded = a ** 2", "x", true, "a ** 2", "**(a, 2)", {}, ""}));

// The same name on a new line is treated in two ways, depending on whether the equals sign has
// been passed.
TEST(ComputeParse, ParagraphNameEndsTheExpressionWithAWarning) {
    LedgerParsed<ComputeStatementParser, ms::ComputeStatement> p("COMPUTE X = A + B\nNEXT-PARA.\n");
    EXPECT_EQ(p->expression_text(), "A + B");
    EXPECT_EQ(p.next(), "NEXT-PARA");
    EXPECT_EQ(p.warnings().size(), 1U);
    // Before the "=" there is no paragraph test: every identifier is a target.
    LedgerParsed<ComputeStatementParser, ms::ComputeStatement> q("COMPUTE X\nNEXT-PARA.\n");
    // NEXT-PARA is taken as a second target here, so there is also no warning about a missing
    // period.
    EXPECT_EQ(joined(q->targets), "X|NEXT-PARA");
    EXPECT_TRUE(q.warnings().empty());
}

TEST(ComputeParse, LineEndTokensStayInTheTextButNotInTheTree) {
    const std::vector<Token> tokens = {
        tok(TokenType::COMPUTE, "COMPUTE"), tok(TokenType::IDENTIFIER, "X"),      tok(TokenType::ASSIGN, "="),
        tok(TokenType::IDENTIFIER, "B"),    tok(TokenType::MULTIPLY_OP, "*"),     tok(TokenType::NEWLINE, "\n"),
        tok(TokenType::MULTIPLY_OP, "*", 2), tok(TokenType::LEVEL_NUMBER, "2", 2), tok(TokenType::PERIOD, ".", 2)};
    LedgerParsed<ComputeStatementParser, ms::ComputeStatement> p(testkit::stream_of(tokens));
    // In the text, two adjacent stars are merged to ** but these are not, as the line end lies
    // between them. The tree builder drops blank texts first and therefore still finds a power.
    EXPECT_EQ(p->expression_text(), "B * \n * 2");
    EXPECT_EQ(render_tree(p->expression_tree), "**(B, 2)");
    EXPECT_EQ(p.next(), ".");
}

// ---------------------------------------------------------------- random statements

// Random token soup made of the verbs, phrase words and operands of these parsers: the
// procedure loop (parse, or drop a token nobody claims) always ends, nodes come back for
// every claimed verb and nothing throws in COLLECT_ALL mode.
TEST(RandomStatements, NeverCrashOrHang) {
    static const char* const WORDS[] = {
        "ADD", "SUBTRACT", "MULTIPLY", "DIVIDE", "COMPUTE", "CONTINUE", "EJECT", "EXIT", "GOBACK", "CANCEL",
        "ALTER", "GENERATE", "RELEASE", "RETURN", "USE", "COMMIT", "ROLLBACK", "SORT", "MERGE", "INITIALIZE",
        "INSPECT", "DISPLAY", "MOVE", "TO", "FROM", "BY", "INTO", "GIVING", "REMAINDER", "ROUNDED", "CORR",
        "ON", "NOT", "SIZE", "ERROR", "AT", "END", "END-ADD", "END-COMPUTE", "END-RETURN", "ASCENDING",
        "DESCENDING", "KEY", "USING", "INPUT", "OUTPUT", "PROCEDURE", "THRU", "WITH", "DUPLICATES",
        "COLLATING", "SEQUENCE", "TALLYING", "REPLACING", "CONVERTING", "FOR", "ALL", "LEADING", "FIRST",
        "CHARACTERS", "BEFORE", "AFTER", "INITIAL", "FILLER", "NUMERIC", "DATA", "PROCEED", "RETURNING",
        "PROGRAM", "PERFORM", "CYCLE", "WORK", "GLOBAL", "FUNCTION", "MAX", "ZERO", "SPACES", "A", "B",
        "C-1", "T", "OF", "IN", "'LIT'", "12", "3.5", "=", "+", "-", "*", "/", "**", "(", ")", ",", ":",
        ".", ".", "\n", "ELSE", "IF", "X",
    };
    // Derived from the array, so words can be added or removed without touching the random index.
    constexpr std::size_t word_count = sizeof(WORDS) / sizeof(WORDS[0]);
    // A fixed seed gives the same statements on every run. The values of this engine are laid down
    // by the C++ standard and used through plain remainders, so they do not depend on a library's
    // distribution classes.
    std::mt19937_64 engine(20261231);
    for (int round = 0; round < 300; ++round) {
        std::string source;
        // Gives 1 to 60 words; the added 1 rules out an empty source.
        const std::size_t length = 1 + engine() % 60;
        for (std::size_t i = 0; i < length; ++i) {
            source += WORDS[engine() % word_count];
            // The blank keeps neighbouring words apart, since A followed by B would otherwise lex
            // as the single name AB.
            source += ' ';
        }
        // Every other round also carries layout tokens (line ends, blanks, comments) between
        // the words, as hand-made streams may.
        std::vector<Token> tokens = lex(source).tokens();
        if (round % 2 == 1) {
            static const TokenType LAYOUT[] = {TokenType::NEWLINE, TokenType::WHITESPACE, TokenType::COMMENT,
                                               TokenType::CONTINUATION};
            std::vector<Token> mixed;
            for (Token& token : tokens) {
                // Puts a layout token before about one token in three. The engine is drawn again
                // for the kind only when one is inserted, and all four kinds carry the same text.
                if (engine() % 3 == 0) mixed.push_back(tok(LAYOUT[engine() % 4], "\n"));
                // Moving out of the old vector is fine because it is replaced as a whole right
                // after the loop.
                mixed.push_back(std::move(token));
            }
            tokens = std::move(mixed);
        }
        testkit::LedgerHarness h{TokenStream(std::move(tokens))};
        std::size_t steps = 0;
        // Either an empty stream or the end-of-input token finishes the round. The emptiness test
        // comes first, so that peek is not dereferenced with nothing left.
        while (!h.stream.is_empty() && h.stream.peek(0)->type != TokenType::EOF_) {
            // Sixty words with some layout between them stay far below this bound. It catches a
            // parser that moves the stream backwards, which the check for an unchanged position
            // further down would miss.
            ASSERT_LT(++steps, 2000U) << source;
            const std::size_t before = h.stream.position();
            // A null result means that no registered parser claims the current token, which is
            // usual here as many of the words are not verbs.
            if (core::IStatementParser* parser = h.registry->find_parser(h.stream)) {
                ASSERT_NO_THROW({ EXPECT_NE(parser->parse(h.stream), nullptr) << source; }) << source;
            }
            // Guarantees progress: an unclaimed token, or a parser that returned without consuming
            // anything, costs one token, so the loop cannot stay at one position.
            if (h.stream.position() == before) h.stream.consume();
        }
    }
}

}  // namespace
}  // namespace ferrowick::parsers::statements
