/*
 * Exercises a group of statement parsers through the registry: the verb at the head of the stream
 * selects the parser, and the resulting node is reduced to one line of text by summary. Each row
 * also fixes the node class, its location, the next token and the number of warnings, because
 * several node kinds share an empty summary. Two further tests go past single statements: one
 * calls the clause body parser of RETURN directly on tokens that must stop it, the other nests
 * bodies thousands deep to check that parsing is refused with an exception.
 */
#include "ferrowick/parsers/statements/plainverbs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ferrowick/models/statements/call.h"
#include "ferrowick/models/statements/misc.h"
#include "ledgerkit.h"

namespace ferrowick::parsers::statements {
namespace {

namespace ms = models::statements;
using testkit::joined;
using testkit::opt;

// What each kind of node recorded, in one line.
std::string summary(const models::NodePtr& node) {
    // Without WORK this gives the same empty text as a node kind not handled below, so those rows
    // rely on the class name check to tell them apart.
    if (auto n = std::dynamic_pointer_cast<ms::RollbackStatement>(node)) return n->rollback_work ? "WORK" : "";
    if (auto n = std::dynamic_pointer_cast<ms::ExitStatement>(node)) return opt(n->exit_type);
    if (auto n = std::dynamic_pointer_cast<ms::GobackStatement>(node)) return opt(n->returning_value);
    if (auto n = std::dynamic_pointer_cast<ms::CancelStatement>(node)) return joined(n->program_names);
    if (auto n = std::dynamic_pointer_cast<ms::AlterStatement>(node)) {
        std::vector<std::string> pairs;
        // Pairs keep source order, so "ALTER P1 TO P2 P3 TO P4" gives "P1>P2|P3>P4".
        for (const ms::Alteration& a : n->alterations) pairs.push_back(a.from_paragraph + ">" + a.to_paragraph);
        return joined(pairs);
    }
    if (auto n = std::dynamic_pointer_cast<ms::GenerateStatement>(node)) return opt(n->report_name);
    if (auto n = std::dynamic_pointer_cast<ms::ReleaseStatement>(node)) {
        // An absent part prints as "-": RELEASE R alone gives "R<-", and RELEASE with no record
        // gives "-<-".
        return opt(n->record_name) + "<" + opt(n->from_source);
    }
    if (auto n = std::dynamic_pointer_cast<ms::ReturnStatement>(node)) {
        // A null list means the node has no such clause. It prints as "-" and must be tested
        // before the list is dereferenced.
        auto body = [](const models::NodeList* list) {
            return list == nullptr ? std::string("-") : testkit::class_names_of(*list);
        };
        return opt(n->file_name) + " INTO " + opt(n->into_target) + " AT[" + body(n->at_end_clause()) + "] NOT[" +
               body(n->not_at_end_clause()) + "]";
    }
    if (auto n = std::dynamic_pointer_cast<ms::UseStatement>(node)) {
        // The colon is printed even with no names, so a bare USE reads "-:" and one with a type
        // but no file reads "ERROR:".
        return std::string(n->is_global ? "GLOBAL " : "") + opt(n->use_type) + ":" + joined(n->file_names);
    }
    // Nodes such as CONTINUE, EJECT and COMMIT end up here. COMMIT WORK and COMMIT therefore look
    // the same in this table.
    return "";
}

struct VerbCase {
    const char* source;
    const char* node_class;
    const char* summary;
    const char* next;  // the token left next ("" at the end)
    // The default lets rows leave the count out, and such rows then demand that no warning was
    // recorded.
    std::size_t warnings = 0;
};
// GoogleTest finds this overload through the namespace of VerbCase, so it has to stay beside the
// type. It makes a failing case show its source text.
void PrintTo(const VerbCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.source); }

class PlainVerbParse : public ::testing::TestWithParam<VerbCase> {};

TEST_P(PlainVerbParse, Forms) {
    const VerbCase& c = GetParam();
    SCOPED_TRACE(c.source);
    testkit::LedgerHarness h(testkit::lex(c.source));
    // The location has to be read before parsing, because parse moves the stream and peek(0) would
    // then return a later token.
    const models::SourceLocation verb_at = h.stream.peek(0)->location;
    // Going through the registry makes a row fail also when the verb is claimed by no parser or by
    // the wrong one.
    core::IStatementParser* parser = h.registry->find_parser(h.stream);
    ASSERT_NE(parser, nullptr);
    models::NodePtr node = parser->parse(h.stream);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->class_name(), c.node_class);
    EXPECT_EQ(node->location, verb_at);
    EXPECT_EQ(summary(node), c.summary);
    EXPECT_EQ(testkit::next_value(h.stream), c.next);
    EXPECT_EQ(h.host.warnings.size(), c.warnings);
    // This holds for the incomplete rows too: "ALTER P1 TO. X" yields a node without pairs and
    // records no error.
    EXPECT_TRUE(h.host.errors.empty());
}

// WORK is compared as a whole word, so WORKING-TOTAL is not taken for it and stays next. A period
// is consumed when present but is not required: CONTINUE DISPLAY X stops at DISPLAY, and EJECT
// stops at the paragraph name.
INSTANTIATE_TEST_SUITE_P(
    NoOperands, PlainVerbParse,
    ::testing::Values(VerbCase{"CONTINUE. X", "ContinueStatement", "", "X"},
                      VerbCase{"CONTINUE", "ContinueStatement", "", ""},
                      VerbCase{"CONTINUE DISPLAY X.", "ContinueStatement", "", "DISPLAY"},
                      VerbCase{"EJECT\nPARA-1.\n", "EjectStatement", "", "PARA-1"},
                      VerbCase{"ROLLBACK WORK. X", "RollbackStatement", "WORK", "X"},
                      VerbCase{"rollback work.", "RollbackStatement", "WORK", ""},
                      VerbCase{"ROLLBACK. X", "RollbackStatement", "", "X"},
                      VerbCase{"ROLLBACK WORKING-TOTAL.", "RollbackStatement", "", "WORKING-TOTAL"},
                      VerbCase{"COMMIT WORK. X", "CommitStatement", "", "X"},
                      VerbCase{"COMMIT. X", "CommitStatement", "", "X"}));

// CYCLE is accepted only after PERFORM; after PROGRAM it stays in the stream, as does an unknown
// word such as FOO. Exit types are stored in upper case, while operands keep their spelling, as
// WS-Rc shows. CANCEL takes names and literals, skips commas and the qualifier OF G, and stops at
// a number. A paragraph name on the next line is left unread, at the cost of one warning.
INSTANTIATE_TEST_SUITE_P(
    ExitGobackCancel, PlainVerbParse,
    ::testing::Values(VerbCase{"EXIT. X", "ExitStatement", "-", "X"}, VerbCase{"EXIT", "ExitStatement", "-", ""},
                      VerbCase{"EXIT PROGRAM. X", "ExitStatement", "PROGRAM", "X"},
                      VerbCase{"exit program.", "ExitStatement", "PROGRAM", ""},
                      VerbCase{"EXIT SECTION.", "ExitStatement", "SECTION", ""},
                      VerbCase{"EXIT PARAGRAPH.", "ExitStatement", "PARAGRAPH", ""},
                      VerbCase{"EXIT PERFORM CYCLE.", "ExitStatement", "PERFORM CYCLE", ""},
                      VerbCase{"EXIT PERFORM.", "ExitStatement", "PERFORM", ""},
                      VerbCase{"EXIT PERFORM X.", "ExitStatement", "PERFORM", "X"},
                      VerbCase{"EXIT FOO.", "ExitStatement", "-", "FOO"},
                      VerbCase{"EXIT PROGRAM CYCLE.", "ExitStatement", "PROGRAM", "CYCLE"},
                      VerbCase{"GOBACK. X", "GobackStatement", "-", "X"},
                      VerbCase{"GOBACK RETURNING WS-Rc.", "GobackStatement", "WS-Rc", ""},
                      VerbCase{"goback returning 0.", "GobackStatement", "0", ""},
                      VerbCase{"GOBACK RETURNING. X", "GobackStatement", "-", "X"},
                      VerbCase{"GOBACK RETURNING", "GobackStatement", "-", ""},
                      VerbCase{"GOBACK USING X.", "GobackStatement", "-", "USING"},
                      VerbCase{"CANCEL PROG-A, PROG-B 'PROG-C'. X", "CancelStatement", "PROG-A|PROG-B|PROG-C", "X"},
                      VerbCase{"CANCEL. X", "CancelStatement", "", "X"},
                      VerbCase{"CANCEL PROG-A DISPLAY X.", "CancelStatement", "PROG-A", "DISPLAY"},
                      VerbCase{"CANCEL PROG-A\nNEXT-PARA.\n", "CancelStatement", "PROG-A", "NEXT-PARA", 1},
                      VerbCase{"CANCEL PROG-A 5.", "CancelStatement", "PROG-A", "5"},
                      VerbCase{"CANCEL PROG-A OF G, 'B'. X", "CancelStatement", "PROG-A|B", "X"}));

// PROCEED and the TO after it are both optional, and the qualifiers OF S1 and IN S2 are dropped. A
// pair is recorded only when both names are there: "ALTER P1 TO. X" gives none and leaves the
// period next. Numeric paragraph names are allowed, so 02 and 77 form "02>77". GENERATE takes the
// following word as its report name even from a new line, so NEXT-PARA is consumed there although
// ALTER leaves it.
INSTANTIATE_TEST_SUITE_P(
    AlterGenerate, PlainVerbParse,
    ::testing::Values(VerbCase{"ALTER P1 TO P2. X", "AlterStatement", "P1>P2", "X"},
                      VerbCase{"ALTER P1 TO PROCEED TO P2.", "AlterStatement", "P1>P2", ""},
                      VerbCase{"alter p1 to proceed p2.", "AlterStatement", "p1>p2", ""},
                      VerbCase{"ALTER P1 TO P2 P3 TO P4.", "AlterStatement", "P1>P2|P3>P4", ""},
                      VerbCase{"ALTER P1 TO. X", "AlterStatement", "", "."},
                      VerbCase{"ALTER P1. X", "AlterStatement", "", "."},
                      VerbCase{"ALTER 'P1' TO P2.", "AlterStatement", "", "P1"},
                      VerbCase{"ALTER P1 TO P2\nNEXT-PARA.\n", "AlterStatement", "P1>P2", "NEXT-PARA", 1},
                      VerbCase{"ALTER P1 OF S1 TO PROCEED TO P2 IN S2, P3 TO P4. X", "AlterStatement", "P1>P2|P3>P4",
                               "X"},
                      VerbCase{"ALTER 02 TO PROCEED TO 77. X", "AlterStatement", "02>77", "X"},
                      VerbCase{"GENERATE R. X", "GenerateStatement", "R", "X"},
                      VerbCase{"GENERATE. X", "GenerateStatement", "-", "X"},
                      VerbCase{"GENERATE\nNEXT-PARA.\nX", "GenerateStatement", "NEXT-PARA", "X"},
                      VerbCase{"GENERATE R DISPLAY X.", "GenerateStatement", "R", "DISPLAY"}));

// RELEASE takes the next word as its record, even FROM. In RETURN, the clauses may come in either
// order and NOT END works without AT. "MOVE 1 TO A DISPLAY A" before NOT AT END yields two
// statements in the first body, and CONTINUE goes to the second. AT without END opens no clause: X
// and Y are dropped and Z is next. RETURN F also skips NEXT-PARA up to its period, whereas RELEASE
// R stops in front of it.
INSTANTIATE_TEST_SUITE_P(
    ReleaseReturn, PlainVerbParse,
    ::testing::Values(
        VerbCase{"RELEASE. X", "ReleaseStatement", "-<-", "X"},
        VerbCase{"RELEASE R FROM W. X", "ReleaseStatement", "R<W", "X"},
        VerbCase{"RELEASE R OF F FROM W IN G (1). X", "ReleaseStatement", "R<W", "X"},
        VerbCase{"RETURN F INTO W OF G AT END DISPLAY 'E'. X", "ReturnStatement", "F INTO W AT[DisplayStatement] NOT[-]",
                 "X"},
        VerbCase{"release r from w.", "ReleaseStatement", "r<w", ""},
        VerbCase{"RELEASE R FROM. X", "ReleaseStatement", "R<-", "X"},
        VerbCase{"RELEASE FROM.", "ReleaseStatement", "FROM<-", ""},
        VerbCase{"RELEASE R\nNEXT-PARA.\n", "ReleaseStatement", "R<-", "NEXT-PARA"},
        VerbCase{"RETURN F RECORD INTO W AT END DISPLAY 'E'. X", "ReturnStatement",
                 "F INTO W AT[DisplayStatement] NOT[-]", "X"},
        // A body whose statement takes the period ends the RETURN there: the paragraph name
        // after it stays.
        VerbCase{"RETURN F AT END CONTINUE.\nNEXT-PARA.\n", "ReturnStatement", "F INTO - AT[ContinueStatement] NOT[-]",
                 "NEXT-PARA"},
        VerbCase{"RETURN F. X", "ReturnStatement", "F INTO - AT[-] NOT[-]", "X"},
        // ... and the next sentence is no part of the body either
        VerbCase{"RETURN F AT END CONTINUE. DISPLAY 'X'.", "ReturnStatement", "F INTO - AT[ContinueStatement] NOT[-]",
                 "DISPLAY"},
        VerbCase{"RETURN. X", "ReturnStatement", "- INTO - AT[-] NOT[-]", "X"},
        VerbCase{"RETURN F AT END. X", "ReturnStatement", "F INTO - AT[-] NOT[-]", "X"},
        VerbCase{"RETURN F AT END MOVE 1 TO A DISPLAY A NOT AT END CONTINUE END-RETURN. X", "ReturnStatement",
                 "F INTO - AT[MoveStatement|DisplayStatement] NOT[ContinueStatement]", "X"},
        VerbCase{"RETURN F NOT END MOVE 1 TO A AT END MOVE 2 TO B. X", "ReturnStatement",
                 "F INTO - AT[MoveStatement] NOT[MoveStatement]", "X"},
        VerbCase{"RETURN F AT X Y. Z", "ReturnStatement", "F INTO - AT[-] NOT[-]", "Z"},
        VerbCase{"RETURN F INTO W ADD A TO B.", "ReturnStatement", "F INTO W AT[-] NOT[-]", "ADD"},
        VerbCase{"RETURN F ELSE", "ReturnStatement", "F INTO - AT[-] NOT[-]", "ELSE"},
        VerbCase{"RETURN F\nNEXT-PARA.\nX", "ReturnStatement", "F INTO - AT[-] NOT[-]", "X"}));

// GLOBAL counts only directly after USE, so "AFTER GLOBAL ERROR" has no prefix. A later type word
// replaces an earlier one: ERROR EXCEPTION ends as EXCEPTION. FOR is kept among the names, giving
// "DEBUGGING:FOR|P". The mode word input is stored in upper case while f-1 keeps its case. The
// name list runs on over a line break, so NEXT-PARA is added to it, but a verb such as DISPLAY
// ends it.
INSTANTIATE_TEST_SUITE_P(
    Use, PlainVerbParse,
    ::testing::Values(VerbCase{"USE AFTER STANDARD ERROR PROCEDURE ON F1 F2. X", "UseStatement", "ERROR:F1|F2", "X"},
                      VerbCase{"USE GLOBAL AFTER EXCEPTION PROCEDURE ON INPUT.", "UseStatement",
                               "GLOBAL EXCEPTION:INPUT", ""},
                      VerbCase{"use global after exception procedure on input f-1.", "UseStatement",
                               "GLOBAL EXCEPTION:INPUT|f-1", ""},
                      VerbCase{"USE AFTER ERROR PROCEDURE ON I-O.", "UseStatement", "ERROR:I-O", ""},
                      VerbCase{"USE FOR DEBUGGING ON P.", "UseStatement", "DEBUGGING:FOR|P", ""},
                      VerbCase{"USE AFTER ERROR EXCEPTION.", "UseStatement", "EXCEPTION:", ""},
                      VerbCase{"USE AFTER GLOBAL ERROR.", "UseStatement", "ERROR:", ""},
                      VerbCase{"USE AFTER ERROR ON F1 DISPLAY X.", "UseStatement", "ERROR:F1", "DISPLAY"},
                      VerbCase{"USE AFTER ERROR ON F1\nNEXT-PARA.\nX", "UseStatement", "ERROR:F1|NEXT-PARA", "X"},
                      VerbCase{"USE. X", "UseStatement", "-:", "X"}));

// The body parser must leave its stopping token in place so that its caller can decide what comes
// next: another clause, the end of the statement or an enclosing one.
TEST(ReturnClauseBody, StopsWithoutConsuming) {
    for (const char* source : {"NOT AT END", "END-RETURN", ". X", "ELSE", "WHEN", "TALLYING"}) {
        SCOPED_TRACE(source);
        testkit::LedgerHarness h(testkit::lex(source));
        EXPECT_TRUE(ReturnStatementParser::_parse_clause_stmts(h.stream).empty());
        // An empty result alone would not show that a token had been skipped, so the position is
        // checked as well.
        EXPECT_EQ(h.stream.position(), 0U);
    }
}

TEST(NestedBodies, DeepNestingEndsWithoutExhaustingTheStack) {
    // Clause bodies nest statements through the registry; the nested parse is bounded and
    // refuses the statement with a parse error (which the procedure division records).
    for (const char* opener : {"RETURN F AT END ", "ADD A TO B ON SIZE ERROR ", "RETURN F NOT AT END "}) {
        std::string source;
        // Every repeated opener begins inside the clause body of the one before it, so the text
        // asks for 20000 nested statements. ADD is in the list to show that the bound is not
        // special to RETURN.
        for (int i = 0; i < 20000; ++i) source += opener;
        source += "CONTINUE.";
        testkit::LedgerHarness h(testkit::lex(source));
        core::IStatementParser* parser = h.registry->find_parser(h.stream);
        ASSERT_NE(parser, nullptr);
        // The exception reaches the test because the parser is called directly. Finding the
        // outermost parser succeeds as usual; the refusal comes during the nested parse.
        EXPECT_THROW(parser->parse(h.stream), plugins::ParseError) << opener;
    }
}

}  // namespace
}  // namespace ferrowick::parsers::statements
