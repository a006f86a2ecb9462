/*
 * Checks how duplicate paragraphs are recognised, from a single fingerprint up to the finished
 * report. The lower tests build statement trees by hand, run them through a Fingerprinter and
 * compare its printed value and leaf count. The analyzer tests then group paragraphs by that
 * value, taken from hand-built objects or from parsed COBOL text. Two modes run throughout: the
 * exact one keeps names as written, and the renaming one replaces them with ID1, ID2 and so on in
 * the order they are met. That numbering lives in the Fingerprinter, so tests mostly create a new
 * one for each paragraph.
 */
#include "ferrowick/analysis/redundancy.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analysis/cobolkit.h"
#include "ferrowick/models/statements.h"
#include "ferrowick/support/json.h"

namespace ferrowick::analysis {
namespace {

using namespace models::statements;
using testing::analysis::cobol_program;
using testing::analysis::Lines;
using Names = std::vector<std::string>;

const models::SourceLocation HERE(1, 8);

// Builds a statement with a verb and operands but no nested body, which the leaf counts below take
// as one. An empty operand list is fine and prints as (), as CONTINUE shows.
models::NodePtr leaf(const std::string& type, const Names& operands) {
    auto statement = std::make_shared<CobolStatement>(type, HERE);
    for (const std::string& operand : operands) statement->add_operand(operand);
    return statement;
}

// The default name serves tests that look at the fingerprint alone, since the name is not part of
// it. Grouping tests pass a name, because a paragraph without one is left out of the groups.
std::shared_ptr<models::CobolParagraph> paragraph_of(const std::vector<models::NodePtr>& statements,
                                                     const std::string& name = "P") {
    auto paragraph = std::make_shared<models::CobolParagraph>(name, HERE);
    for (const auto& statement : statements) paragraph->add_statement(statement);
    return paragraph;
}

struct Printed {
    std::string text;
    std::int64_t leaves;
};
// A new Fingerprinter makes the numbering start at ID1 and the count cover this paragraph alone.
// The count is read after fingerprint_paragraph, the call that fills it.
Printed print(const models::CobolParagraph& paragraph, bool type2) {
    detail::Fingerprinter fingerprinter(type2);
    const Fingerprint value = fingerprinter.fingerprint_paragraph(paragraph);
    return {value.to_string(), fingerprinter.leaf_count};
}

// The seven leaves are MOVE, ADD and DISPLAY in the IF, then CONTINUE, GOBACK, the MOVE of the
// inline PERFORM, and PERFORM P2. The IF, EVALUATE, SEARCH and inline PERFORM around them add
// nothing to the count.
TEST(Fingerprinter, ShapesInBothModes) {
    auto condition = std::make_shared<ConditionalExpression>("EQUAL", HERE);
    condition->set_left_operand(std::string("WS-A"));
    condition->set_right_operand(std::string("1"));
    auto branch = std::make_shared<IfStatement>(HERE);
    branch->set_condition(condition);
    branch->add_then_statement(leaf("MOVE", {"WS-A", "WS-B"}));
    // The lower-case ws-a prints as written in exact mode but shares ID1 with WS-A in renaming
    // mode, so names are matched without regard to case.
    branch->add_then_statement(leaf("ADD", {"1", "ws-a"}));
    // A quoted literal and the reserved word ZERO are not names and must come through both modes
    // unchanged.
    branch->add_else_statement(leaf("DISPLAY", {"'WS-A'", "ZERO"}));

    auto evaluate = std::make_shared<EvaluateStatement>(HERE);
    evaluate->add_subject(std::string("WS-C"));
    auto selectors = std::make_shared<std::vector<Json>>();
    // One bound is a number and the other a string; both print bare, giving RANGE:1..10.
    selectors->push_back(Json{{"type", "Range"}, {"start", 1}, {"end", "10"}});
    selectors->push_back(Json{{"type", "Condition"}, {"text", "X > 1"}});
    selectors->push_back(Json{{"type", "Any"}});
    auto when = std::make_shared<WhenClause>(selectors, HERE);
    when->add_statement(leaf("CONTINUE", {}));
    evaluate->add_when_clause(when);

    auto search = std::make_shared<SearchStatement>(HERE);
    search->add_when_clause("T-KEY (IX) = WS-K", {leaf("GOBACK", {})});

    auto perform = std::make_shared<PerformStatement>(HERE);
    auto until = std::make_shared<ConditionalExpression>("GREATER", HERE);
    until->set_left_operand(std::string("WS-UNTIL"));
    until->set_right_operand(std::string("5"));
    // Although UNTIL prints before the body, the body is normalised first: WS-BODY becomes ID11
    // and WS-UNTIL ID12. Swapping that order inside the fingerprinter would change the expected
    // text here.
    perform->set_until_clause(until);
    perform->add_inline_statement(leaf("MOVE", {"WS-BODY", "WS-B"}));

    const auto paragraph = paragraph_of({branch, evaluate, search, perform, leaf("PERFORM", {"P2"})});
    const Printed type1 = print(*paragraph, false);
    EXPECT_EQ(type1.text,
              "(('IF', 'WS-A = 1', (('MOVE', ('WS-A', 'WS-B')), ('ADD', ('1', 'ws-a'))), (('DISPLAY', (\"'WS-A'\", 'ZERO')))), "
              "('EVALUATE', ('WS-C'), ((('RANGE:1..10', 'COND:X > 1', 'Any:'), (('CONTINUE', ())))), None), "
              "('SEARCH', (('T-KEY (IX) = WS-K', (('GOBACK', ())))), ()), "
              "('PERFORM_INLINE', 'UNTIL', 'WS-UNTIL > 5', (('MOVE', ('WS-BODY', 'WS-B')))), "
              "('PERFORM', ('P2')))");
    EXPECT_EQ(type1.leaves, 7);
    // Selector labels go through renaming together with their text, so RANGE, COND and Any use up
    // ID4, ID5 and ID7 while X gets ID6. Later names shift accordingly, which is why T-KEY is ID8.
    const Printed type2 = print(*paragraph, true);
    EXPECT_EQ(type2.text,
              "(('IF', 'ID1 = 1', (('MOVE', ('ID1', 'ID2')), ('ADD', ('1', 'ID1'))), (('DISPLAY', (\"'WS-A'\", 'ZERO')))), "
              "('EVALUATE', ('ID3'), ((('ID4:1..10', 'ID5:ID6 > 1', 'ID7:'), (('CONTINUE', ())))), None), "
              "('SEARCH', (('ID8 (ID9) = ID10', (('GOBACK', ())))), ()), "
              "('PERFORM_INLINE', 'UNTIL', 'ID12 > 5', (('MOVE', ('ID11', 'ID2')))), "
              "('PERFORM', ('ID13')))");
    EXPECT_EQ(type2.leaves, 7);
}

TEST(Fingerprinter, Normalisation) {
    struct Row {
        std::string text;
        std::string expected;
    };
    // These rows fix what counts as a name. Reserved words keep their own case, an underscore
    // splits a name in two, leading digits stay outside it, and a trailing hyphen belongs to it,
    // so WS-A- is ID1 as a whole.
    const Row rows[] = {
        {"WS-A WS-A ws-a", "ID1 ID1 ID1"},
        {"WS-A MOVE zeros WS-B", "ID1 MOVE zeros ID2"},
        {"'QUOTED TEXT' \"MORE\" WS-A", "'QUOTED TEXT' \"MORE\" ID1"},
        {"WS_A", "ID1_ID2"},
        {"12ABC", "12ID1"},
        {"WS-A- X", "ID1 ID2"},
        {"'NAME WS-A", "'ID1 ID2"},  // an unterminated quote starts no run
        {"", ""},
    };
    for (const Row& row : rows) {
        // A map shared between rows would carry numbers over, and the second row could no longer
        // start at ID1.
        std::unordered_map<std::string, std::string> ids;
        EXPECT_EQ(detail::Fingerprinter::_normalize_text(row.text, true, ids), row.expected) << row.text;
    }
    std::unordered_map<std::string, std::string> ids;
    // In exact mode the text comes back untouched and no name is entered in the map.
    EXPECT_EQ(detail::Fingerprinter::_normalize_text("WS-A", false, ids), "WS-A");
    EXPECT_TRUE(ids.empty());
}

// A paragraph's fingerprinter numbers its names across texts, as the map does, also when it
// meets more names than it compares in turn.
TEST(Fingerprinter, NamesNumberedAcrossTextsOfAParagraph) {
    std::vector<std::string> texts;
    for (int i = 1; i <= 40; ++i) {
        // The second name cycles through 1 to 7. Text 1 thus meets N1 and N2, text 2 adds N3, and
        // so on, so that WS-Nk ends up as IDk for all forty, with early names coming back late.
        texts.push_back("ws-n" + std::to_string(i) + " MOVE WS-N" + std::to_string(i % 7 + 1));
    }
    texts.push_back("WS-N40 ws-n1 WS-N17 WS-NEW");
    detail::Fingerprinter paragraph(true);
    std::unordered_map<std::string, std::string> ids;
    for (const std::string& text : texts) {
        EXPECT_EQ(paragraph._norm(text), detail::Fingerprinter::_normalize_text(text, true, ids)) << text;
    }
    // WS-NEW was the forty-first distinct name, first met in the last text of the loop, so it
    // keeps ID41 here instead of getting a new number.
    EXPECT_EQ(paragraph._norm("ws-n2 WS-N39 WS-NEW"), "ID2 ID39 ID41");
    EXPECT_EQ(detail::Fingerprinter(false)._norm("ws-n2"), "ws-n2");
}

TEST(Fingerprinter, ValuesTellKindsApartAndHashConsistently) {
    const auto empty = paragraph_of({});
    EXPECT_EQ(print(*empty, false).text, "()");
    EXPECT_EQ(print(*empty, false).leaves, 0);
    auto without_other = std::make_shared<EvaluateStatement>(HERE);
    auto with_other = std::make_shared<EvaluateStatement>(HERE);
    // An OTHER branch that exists but has no statements prints as an empty sequence, whereas a
    // missing one prints as None.
    with_other->set_default_when(std::make_shared<WhenClause>(nullptr, HERE));
    const Fingerprint a = detail::Fingerprinter(false).fingerprint_paragraph(*paragraph_of({without_other}));
    const Fingerprint b = detail::Fingerprinter(false).fingerprint_paragraph(*paragraph_of({with_other}));
    EXPECT_NE(a, b);  // the absent marker is not the empty sequence
    // A separately built but equal tree shows that comparison goes by value and not by object
    // identity; equal values must also hash alike.
    const Fingerprint c = detail::Fingerprinter(false).fingerprint_paragraph(*paragraph_of({std::make_shared<EvaluateStatement>(HERE)}));
    EXPECT_EQ(a, c);
    EXPECT_EQ(a.hash(), c.hash());
    // Two READs that differ only in their AT END bodies are equal; AT END adds no leaf.
    auto read = [](const std::string& body) {
        auto statement = std::make_shared<CobolStatement>("READ", HERE);
        statement->add_operand("F");
        statement->_set_clause(ClauseName::AT_END_CLAUSE, {leaf("DISPLAY", {body})});
        return statement;
    };
    // This one is named so that its leaf_count can be read afterwards. The count of 1 is the READ
    // itself.
    detail::Fingerprinter counting(false);
    EXPECT_EQ(counting.fingerprint_paragraph(*paragraph_of({read("X")})),
              detail::Fingerprinter(false).fingerprint_paragraph(*paragraph_of({read("Y")})));
    EXPECT_EQ(counting.leaf_count, 1);
}

// Builds a chain of 50001 nested IFs with one GOBACK at the bottom. A fingerprinter that called
// itself once per level could exhaust the stack here. The leaf count stays 1, since the IFs do not
// count.
TEST(Fingerprinter, DeepNestingWithoutRecursion) {
    auto outer = std::make_shared<IfStatement>(HERE);
    auto current = outer;
    for (int i = 0; i < 50000; ++i) {
        auto next = std::make_shared<IfStatement>(HERE);
        current->add_then_statement(next);
        current = next;
    }
    current->add_then_statement(leaf("GOBACK", {}));
    detail::Fingerprinter fingerprinter(true);
    const Fingerprint value = fingerprinter.fingerprint_paragraph(*paragraph_of({outer}));
    EXPECT_EQ(fingerprinter.leaf_count, 1);
    // The same tree under the names P and Q gives equal values, so copies are found whatever their
    // paragraphs are called.
    EXPECT_EQ(value, detail::Fingerprinter(true).fingerprint_paragraph(*paragraph_of({outer}, "Q")));
}

// MAIN stops the run and performs nothing, which leaves A to G unreachable. A to D and G have
// three leaves each, E and F two.
Lines clone_program() {
    return {
        "MAIN.", "    STOP RUN.",
        "A.", "    MOVE WS-1 TO WS-2.", "    ADD 1 TO WS-2.", "    DISPLAY WS-2.",
        "B.", "    MOVE WS-1 TO WS-2.", "    ADD 1 TO WS-2.", "    DISPLAY WS-2.",
        "C.", "    MOVE WS-3 TO WS-4.", "    ADD 1 TO WS-4.", "    DISPLAY WS-4.",
        "D.", "    MOVE WS-5 TO WS-6.", "    ADD 1 TO WS-6.", "    DISPLAY WS-6.",
        "E.", "    MOVE WS-5 TO WS-6.", "    DISPLAY WS-6.",
        "F.", "    MOVE WS-5 TO WS-6.", "    DISPLAY WS-6.",
        "G.", "    MOVE WS-1 TO WS-2.", "    ADD 2 TO WS-2.", "    DISPLAY WS-2.",
    };
}

// Flattens a group to type, leaves per member and member names, with a blank after each name. A
// and B with three statements each read "TYPE_1:3:A B ".
std::vector<std::string> groups_of(const RedundancyReport& report) {
    std::vector<std::string> out;
    for (const CloneGroup& group : report.clone_groups) {
        std::string text = group.clone_type + ":" + std::to_string(group.statement_count) + ":";
        for (const CloneMember& member : group.members) text += member.name + " ";
        out.push_back(text);
    }
    return out;
}

TEST(RedundancyAnalyzer, CloneGroupsInBothPasses) {
    const Lines storage{"01 WS-1 PIC 9.", "01 WS-2 PIC 9.", "01 WS-3 PIC 9.", "01 WS-4 PIC 9.",
                        "01 WS-5 PIC 9.", "01 WS-6 PIC 9.", "01 WS-IDLE PIC 9."};
    auto program = cobol_program(clone_program(), storage);
    // A and B are exact copies; C and D copy A with names of their own; G differs in a literal;
    // E and F (two leaves) fall below the default threshold.
    const RedundancyReport report = RedundancyAnalyzer().analyze(*program);
    // C and D differ in exact mode but both become MOVE, ADD and DISPLAY over ID1 and ID2. A and B
    // would match them too, yet they are already taken by the exact pass.
    EXPECT_EQ(groups_of(report), (std::vector<std::string>{"TYPE_1:3:A B ", "TYPE_2:3:C D "}));
    // Members are counted in full, the first copy included: four paragraphs of three statements
    // make 12.
    EXPECT_EQ(report.cloned_statement_count(), 12);
    const RedundancyReport low = RedundancyAnalyzer().analyze(*program, {.min_clone_statements = 2});
    EXPECT_EQ(groups_of(low), (std::vector<std::string>{"TYPE_1:3:A B ", "TYPE_1:2:E F ", "TYPE_2:3:C D "}));
    // Every paragraph but MAIN is unreachable; WS-IDLE is the one unused variable.
    EXPECT_EQ(report.dead_items.size(), 7u);
    EXPECT_EQ(report.total_procedures, 8);
    EXPECT_EQ(report.unused_items.size(), 1u);
    // The ratios are 7 of 8 procedures, 0.875, and 1 of 7 variables, 0.142857, which is written
    // with four decimals as 0.1429.
    const Json summary = report.to_dict()["summary"];
    EXPECT_EQ(support::dumps(summary),
              R"({"total_procedures": 8, "dead_procedure_count": 7, "dead_ratio": 0.875, "total_variables": 7, )"
              R"("unused_variable_count": 1, "unused_ratio": 0.1429, "clone_group_count": 2, "cloned_statement_count": 12})");
}

TEST(RedundancyAnalyzer, GroupOrder) {
    // Three copies before two; equal sizes by the first member's name.
    std::vector<std::shared_ptr<models::CobolParagraph>> paragraphs;
    // With one leaf and the same operand everywhere, the verb alone decides which paragraphs
    // belong together. The adding order differs from the expected order, so the sort is really
    // exercised.
    auto add = [&](const std::string& name, const std::string& verb) {
        paragraphs.push_back(paragraph_of({leaf(verb, {"X"})}, name));
    };
    add("b1", "ONE");
    add("a1", "TWO");
    add("c1", "THREE");
    add("b2", "ONE");
    add("a2", "TWO");
    add("c2", "THREE");
    add("c3", "THREE");
    // If the unnamed paragraph were counted, the ONE group would have three members and come out
    // ahead of A1.
    add("", "ONE");
    const std::vector<CloneGroup> groups = RedundancyAnalyzer::_group_by_fingerprint(paragraphs, false);
    Names firsts;
    for (const CloneGroup& group : groups) firsts.push_back(group.members.front().name + "x" + std::to_string(group.members.size()));
    EXPECT_EQ(firsts, (Names{"C1x3", "A1x2", "B1x2"}));
}

TEST(RedundancyAnalyzer, ThresholdsAndNamesAcrossPasses) {
    auto division = std::make_shared<models::CobolDivision>("PROCEDURE", HERE);
    auto section = std::make_shared<models::CobolSection>("S", HERE);
    // The generic owner parameter lets the same helper fill a section and a division.
    auto add = [](auto& owner, const std::string& name, const std::vector<models::NodePtr>& statements) {
        owner->add_paragraph(paragraph_of(statements, name));
    };
    // An exact pair of one leaf each (below the default threshold) in the section...
    add(section, "pair-a", {leaf("MOVE", {"X", "Y"})});
    add(section, "PAIR-B", {leaf("MOVE", {"X", "Y"})});
    division->add_section(section);
    // ...a renamed copy of it bearing a member's name, and one bearing another name.
    add(division, "PAIR-A", {leaf("MOVE", {"U", "V"})});
    add(division, "OTHER", {leaf("MOVE", {"P", "Q"})});
    // Paragraphs without leaves never group, whatever the threshold.
    add(division, "EMPTY-1", {});
    add(division, "EMPTY-2", {});
    add(division, "IF-1", {std::make_shared<IfStatement>(HERE)});
    add(division, "IF-2", {std::make_shared<IfStatement>(HERE)});
    RedundancyAnalyzer analyzer;
    Names found;
    // A threshold of 0 shows that the empty paragraphs and the leafless IFs are dropped by a rule
    // of their own, not by the minimum size.
    for (const CloneGroup& group : analyzer._find_clone_groups(*division, 0)) {
        std::string text = group.clone_type + ":";
        for (const CloneMember& member : group.members) text += member.name + " ";
        found.push_back(text);
    }
    // The renamed PAIR-A is left out of the renamed pass by its name, so OTHER stays alone.
    EXPECT_EQ(found, (Names{"TYPE_1:PAIR-A PAIR-B "}));
    EXPECT_TRUE(analyzer._find_clone_groups(*division, 3).empty());
    // Collected paragraphs keep the case of their source; the upper-case form appears in the clone
    // members.
    EXPECT_EQ(RedundancyAnalyzer::_collect_paragraphs(*division).front()->paragraph_name, "pair-a");
}

TEST(RedundancyAnalyzer, RatiosAndEmptyReports) {
    RedundancyReport report;
    EXPECT_EQ(support::dumps(report.to_dict()),
              R"({"program_name": "", "unreachables": [], "idlefields": [], "clone_groups": [], "summary": )"
              R"({"total_procedures": 0, "dead_procedure_count": 0, "dead_ratio": 0.0, "total_variables": 0, )"
              R"("unused_variable_count": 0, "unused_ratio": 0.0, "clone_group_count": 0, "cloned_statement_count": 0}})");
    report.total_procedures = 32;
    // Default items are enough, because the ratio uses only how many there are.
    report.dead_items.resize(1);
    EXPECT_DOUBLE_EQ(report.dead_ratio(), 0.03125);
    // 1/32 is exactly 0.03125, a tie at the fourth decimal, and it goes to the even digit: 0.0312,
    // not 0.0313. The method itself returns the unrounded ratio.
    EXPECT_EQ(report.to_dict()["summary"]["dead_ratio"].get<double>(), 0.0312);
    report.total_procedures = 3;
    EXPECT_EQ(report.to_dict()["summary"]["dead_ratio"].get<double>(), 0.3333);
    report.dead_items.resize(2);
    EXPECT_EQ(report.to_dict()["summary"]["dead_ratio"].get<double>(), 0.6667);
    // A program without divisions still yields a report with its name, and a total of zero gives a
    // ratio of 0.0 instead of a division by zero.
    auto program = std::make_shared<models::CobolProgram>("NOPROC", HERE);
    const RedundancyReport none = RedundancyAnalyzer().analyze(*program);
    EXPECT_EQ(none.program_name, "NOPROC");
    EXPECT_TRUE(none.clone_groups.empty());
    EXPECT_EQ(none.dead_ratio(), 0.0);
}

}  // namespace
}  // namespace ferrowick::analysis
