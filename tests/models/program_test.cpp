/*
 * Exercises the program model: trees of divisions, sections, paragraphs and statements are built
 * by hand, then queried, validated, counted and turned into JSON and back. Small helpers wrap
 * statements into a one-paragraph program and reduce results to lists of strings, so that a single
 * comparison covers both content and order. Later tests send COBOL source through the parser
 * first, or use very deep trees and documents to show that depth does not exhaust the stack. Tests
 * share no objects, but the order of calls inside a test matters, because a program keeps its
 * statement list and its statistics once they have been computed.
 */
#include "ferrowick/models/program.h"

#include <gtest/gtest.h>

#include <type_traits>

#include <nlohmann/json.hpp>

#include "ferrowick/core/exceptions.h"
#include "ferrowick/models/fielddefs.h"
#include "ferrowick/models/statements/arithmetic.h"
#include "ferrowick/models/statements/base.h"
#include "ferrowick/models/statements/call.h"
#include "ferrowick/models/statements/control.h"
#include "ferrowick/models/statements/data.h"
#include "ferrowick/parser.h"
#include "ferrowick/plugins.h"
#include "ferrowick/support/json.h"

namespace ferrowick::models {
namespace {

using statements::CobolStatement;

// The column is fixed; tests vary the line, which the statistics and some location checks depend
// on.
SourceLocation at(std::int64_t line) { return SourceLocation(line, 8); }

// Builds the general statement class with the type as mere text. stmt("IF") would therefore have
// no branches; tests that need clauses create the dedicated class instead.
std::shared_ptr<CobolStatement> stmt(const std::string& type, std::int64_t line = 10,
                                     std::vector<std::string> operands = {}) {
    auto s = std::make_shared<CobolStatement>(type, at(line));
    s->operands = std::move(operands);
    return s;
}

// A program whose PROCEDURE division has one paragraph holding `statements`.
std::shared_ptr<CobolProgram> program_with(const std::vector<NodePtr>& statements_in, const std::string& name = "PROG") {
    auto program = std::make_shared<CobolProgram>(name, SourceLocation(1, 8));
    auto procedure = std::make_shared<CobolDivision>("PROCEDURE", at(5));
    auto paragraph = std::make_shared<CobolParagraph>("MAIN-PARA", at(6));
    for (const auto& s : statements_in) paragraph->add_statement(s);
    procedure->add_paragraph(paragraph);
    program->add_division(procedure);
    return program;
}

// Shows a statement as its type, followed by a colon and its first operand if it has one. A MOVE
// with operands W1 and W2 becomes "MOVE:W1", and a STOP without operands stays "STOP". Further
// operands are left out.
std::vector<std::string> types_of(const StatementList& list) {
    std::vector<std::string> out;
    for (const auto& s : list) out.push_back(s->statement_type + (s->operands.empty() ? "" : ":" + s->operands[0]));
    return out;
}

// Returns keys in the order in which the map iterates. The expected lists are not alphabetical
// ("node_type" comes before "division_name"), so these checks rely on Json keeping insertion
// order, unlike nlohmann's default object type, which sorts its keys.
std::vector<std::string> keys_of(const Json& map) {
    std::vector<std::string> out;
    for (const auto& [key, value] : map.items()) out.push_back(key);
    return out;
}

// ---------------------------------------------------------------- statement walk

TEST(StatementWalk, NestedIfIsPreOrder) {
    auto outer = std::make_shared<statements::IfStatement>(at(10));
    auto inner = std::make_shared<statements::IfStatement>(at(12));
    inner->add_then_statement(stmt("DISPLAY", 13));
    outer->add_then_statement(stmt("MOVE", 11));
    outer->add_then_statement(inner);
    outer->add_else_statement(stmt("STOP", 14));
    auto program = program_with({outer, stmt("GOBACK", 15)});
    EXPECT_EQ(types_of(*program->get_all_statements()),
              (std::vector<std::string>{"IF", "MOVE", "IF", "DISPLAY", "STOP", "GOBACK"}));
}

// Puts several kinds of clause holder side by side in one paragraph, each filled through its own
// adder. The first operand labels the clause a statement came from, so a lost or misplaced clause
// can be read off the result.
TEST(StatementWalk, EvaluatePerformSearchAndSizeErrorClauses) {
    auto evaluate = std::make_shared<statements::EvaluateStatement>(at(10));
    auto when = std::make_shared<statements::WhenClause>(nullptr, at(11));
    when->add_statement(stmt("MOVE", 12, {"W1"}));
    when->statements.push_back(stmt("MOVE", 12, {"ONLY-IN-LIST"}));  // not a child: not reached
    evaluate->add_when_clause(when);
    auto other = std::make_shared<statements::WhenClause>(nullptr, at(13));
    other->add_statement(stmt("MOVE", 14, {"OTHER"}));
    // The default branch is stored by a separate setter, yet has to appear after the ordinary WHEN
    // branches.
    evaluate->set_default_when(other);

    auto perform = std::make_shared<statements::PerformStatement>(at(20));
    perform->add_inline_statement(stmt("ADD", 21, {"LOOP"}));

    auto search = std::make_shared<statements::SearchStatement>(at(30));
    // The condition is given as plain text and contributes nothing to the walk; the statements of
    // the branch do.
    search->add_when_clause("X = 1", {stmt("MOVE", 31, {"FOUND"})});
    search->set_at_end_clause({stmt("MOVE", 32, {"NOT-FOUND"})});

    // Held only in the clause store, after everything reached through the children.
    auto compute = std::make_shared<statements::ComputeStatement>(at(40));
    // This IF is an ordinary child, so it and its DISPLAY must come before the two size error
    // clauses, although a COMPUTE has no branch of its own for it.
    auto nested_if = std::make_shared<statements::IfStatement>(at(41));
    nested_if->add_then_statement(stmt("DISPLAY", 42, {"CHILD"}));
    compute->add_child(nested_if);
    // The clauses are set in the same order in which they are expected, so the test does not show
    // whether the walk follows a fixed order or the order of setting.
    compute->set_on_size_error_clause({stmt("DISPLAY", 43, {"SIZE"})});
    compute->set_not_on_size_error_clause({stmt("DISPLAY", 44, {"NO-SIZE"})});

    auto program = program_with({evaluate, perform, search, compute});
    EXPECT_EQ(types_of(*program->get_all_statements()),
              (std::vector<std::string>{"EVALUATE", "MOVE:W1", "MOVE:OTHER", "PERFORM", "ADD:LOOP", "SEARCH",
                                        "MOVE:FOUND", "MOVE:NOT-FOUND", "COMPUTE", "IF", "DISPLAY:CHILD",
                                        "DISPLAY:SIZE", "DISPLAY:NO-SIZE"}));
}

// A paragraph and an expression of classes of their own that keep statements under a clause
// name of their field(): the walk asks them, though it need not ask the model's own classes.
template <class Base>
class ClauseHolder : public Base {
public:
    using Base::Base;
    // These statements are neither children nor in any list the base class knows, so field() is
    // the one way to reach them.
    NodeList held;
    std::optional<FieldValue> field(std::string_view name) const override {
        // The name belongs to the clauses a PERFORM would have, but neither base used below is a
        // PERFORM. The walk has to go by the answer and not by the class. Other names pass on to
        // the base, which keeps its own fields readable.
        if (name == "inline_statements") return FieldValue(held);
        return Base::field(name);
    }
};

TEST(StatementWalk, SubclassesThatAnswerClauseNamesAreAsked) {
    auto condition = std::make_shared<ClauseHolder<statements::ConditionalExpression>>("EQUAL", at(10));
    condition->held = {stmt("MOVE", 11, {"IN-EXPRESSION"})};
    // The counterpart without held statements: its IF must appear alone, with nothing added by the
    // condition.
    auto plain = std::make_shared<statements::ConditionalExpression>("EQUAL", at(12));
    auto test = std::make_shared<statements::IfStatement>(at(10));
    test->set_condition(condition);
    test->add_then_statement(stmt("DISPLAY", 13));
    auto other = std::make_shared<statements::IfStatement>(at(14));
    other->set_condition(plain);

    auto program = std::make_shared<CobolProgram>("PROG", SourceLocation(1, 8));
    auto procedure = std::make_shared<CobolDivision>("PROCEDURE", at(5));
    auto paragraph = std::make_shared<ClauseHolder<CobolParagraph>>("MAIN-PARA", at(6));
    // Set before the two IF statements are added, yet expected last: what a node holds under a
    // clause name comes after what is reached through its children.
    paragraph->held = {stmt("GOBACK", 20, {"IN-PARAGRAPH"})};
    paragraph->add_statement(test);
    paragraph->add_statement(other);
    procedure->add_paragraph(paragraph);
    program->add_division(procedure);
    // The MOVE held by the condition comes between its IF and the DISPLAY of the THEN branch,
    // since the condition was attached to the IF first.
    EXPECT_EQ(types_of(*program->get_all_statements()),
              (std::vector<std::string>{"IF", "MOVE:IN-EXPRESSION", "DISPLAY", "IF", "GOBACK:IN-PARAGRAPH"}));
}

TEST(StatementWalk, SharedNodesOnceAndDeepNestingWithoutRecursion) {
    auto shared = stmt("MOVE", 11);
    auto add = std::make_shared<statements::AddStatement>(at(10));
    add->add_child(shared);
    // The same MOVE is now referred to three times, once as a child and twice in the clause. The
    // walk must list it once, which gives two statements together with the ADD.
    add->set_on_size_error_clause({shared, shared});
    auto program = program_with({add});
    EXPECT_EQ(program->get_all_statements()->size(), 2u);

    // Deeply nested IFs: the walk keeps its own stack.
    constexpr int kDepth = 50000;
    auto top = std::make_shared<statements::IfStatement>(at(1));
    auto current = top;
    // The tree is built from the top down in a loop, so the test itself does not recurse either.
    // Releasing it at the end of the test also passes through all levels, so the depth matters to
    // the nodes' destruction as well.
    for (int i = 0; i < kDepth; ++i) {
        auto next = std::make_shared<statements::IfStatement>(at(1));
        current->add_then_statement(next);
        current = next;
    }
    auto deep = program_with({top});
    // The extra one is `top`, which is created before the loop adds its 50,000 nested statements.
    EXPECT_EQ(deep->get_all_statements()->size(), static_cast<std::size_t>(kDepth) + 1);
}

TEST(StatementWalk, CacheAndContainedPrograms) {
    auto program = program_with({stmt("MOVE")});
    auto first = program->get_all_statements();
    // Compares shared pointers, so it demands the very same list object, not an equal one. A
    // find_statements() call without a type must hand out that same object.
    EXPECT_EQ(program->get_all_statements(), first);
    EXPECT_EQ(program->find_statements(), first);
    // The kept list and statistics are handed out read-only: no caller can change the cache.
    static_assert(std::is_same_v<decltype(first), std::shared_ptr<const StatementList>>);
    static_assert(std::is_same_v<decltype(program->find_statements()), std::shared_ptr<const StatementList>>);
    static_assert(std::is_same_v<decltype(program->get_statistics()), const Json&>);

    // Adding to an existing paragraph does not refresh; adding a division does.
    program->procedure_division()->paragraphs[0]->add_statement(stmt("DISPLAY"));
    // The DISPLAY is in the tree, but the kept list still has just the MOVE. Code that extends a
    // paragraph after a query must not count on seeing the change.
    EXPECT_EQ(program->get_all_statements()->size(), 1u);
    auto inner = program_with({stmt("CALL")}, "INNER");
    // Adding a contained program discards the kept list, so the DISPLAY from above shows up in the
    // next result too.
    program->add_contained_program(inner);
    program->add_contained_program(inner);
    // The inner program was added twice, and its CALL is listed twice: the rule that a shared node
    // appears once does not reach across contained programs.
    EXPECT_EQ(types_of(*program->get_all_statements()), (std::vector<std::string>{"MOVE", "DISPLAY", "CALL", "CALL"}));
    EXPECT_NE(program->get_all_statements(), inner->get_all_statements());

    auto empty = std::make_shared<CobolProgram>("EMPTY", at(1));
    EXPECT_TRUE(empty->get_all_statements()->empty());
    // An empty list must be kept as well. If emptiness meant "not computed yet", each call would
    // build another list and the pointers would differ.
    EXPECT_EQ(empty->get_all_statements(), empty->get_all_statements());
}

// ---------------------------------------------------------------- divisions and sections

TEST(CobolDivision, SectionTableKeepsFirstPlaceOfAName) {
    auto division = std::make_shared<CobolDivision>("DATA", at(3));
    auto s1 = std::make_shared<CobolSection>("S1", at(4));
    auto s2 = std::make_shared<CobolSection>("S2", at(5));
    auto s1b = std::make_shared<CobolSection>("S1", at(6));
    division->add_section(s1);
    division->add_section(s2);
    division->add_section(s1b);
    // The second S1 takes over the table entry of the first but stays in its place, so the order
    // is S1, S2 and not S2, S1.
    EXPECT_EQ(division->sections(), (std::vector<CobolProcedure>{s1b, s2}));
    // The replaced section leaves the table but remains a child, so the number of children can
    // exceed the number of sections.
    EXPECT_EQ(division->children.size(), 3u);
    const Json map = division->to_dict();
    EXPECT_EQ(keys_of(map["sections"]), (std::vector<std::string>{"S1", "S2"}));
    EXPECT_EQ(map["sections"]["S1"]["location"]["line"], 6);
    EXPECT_EQ(keys_of(map), (std::vector<std::string>{"node_type", "division_name", "location", "sections",
                                                      "paragraphs", "metadata"}));

    auto nameless = std::make_shared<CobolSection>("", at(7));
    division->add_section(nameless);
    // An empty name is an ordinary key and does not mean "no section".
    EXPECT_TRUE(division->has_section(""));
    EXPECT_EQ(division->get_section_by_name(""), nameless);
}

TEST(CobolDivision, ProcedureParagraphsStandInForSections) {
    auto procedure = std::make_shared<CobolDivision>("PROCEDURE", at(3));
    auto p1 = std::make_shared<CobolParagraph>("P1", at(4));
    auto p2 = std::make_shared<CobolParagraph>("P2", at(5));
    procedure->add_paragraph(p1);
    procedure->add_paragraph(p2);
    // Without real sections, a PROCEDURE division answers sections() and get_section_by_name()
    // with its own paragraphs. has_section() and the map stay strict and report real sections
    // alone, so the two groups of calls can disagree.
    EXPECT_EQ(procedure->sections(), (std::vector<CobolProcedure>{p1, p2}));
    EXPECT_EQ(procedure->get_section_by_name("P2"), p2);
    EXPECT_FALSE(procedure->has_section("P2"));
    EXPECT_EQ(procedure->to_dict()["sections"], Json::object());

    auto section = std::make_shared<CobolSection>("S", at(6));
    section->add_paragraph(std::make_shared<CobolParagraph>("Q", at(7)));
    procedure->add_section(section);
    // One real section is enough to end the substitution: the paragraphs P1 and P2 disappear from
    // sections().
    EXPECT_EQ(procedure->sections(), (std::vector<CobolProcedure>{section}));
    // Looking up by name still falls back to the division's own paragraphs, even now that a
    // section exists. It does not search inside sections, so Q is not found.
    EXPECT_EQ(procedure->get_section_by_name("P1"), p1);
    EXPECT_EQ(procedure->get_section_by_name("Q"), nullptr);

    auto lower = std::make_shared<CobolDivision>("procedure", at(3));
    lower->add_paragraph(std::make_shared<CobolParagraph>("P", at(4)));
    // The substitution depends on the exact upper-case division name, so "procedure" gets neither
    // the list nor the look-up.
    EXPECT_TRUE(lower->sections().empty());
    EXPECT_EQ(lower->get_section_by_name("P"), nullptr);
}

TEST(CobolDivision, AutomaticWorkingStorageAndMainParagraph) {
    auto data = std::make_shared<CobolDivision>("DATA", at(3));
    auto a = std::make_shared<CobolDataItem>("A", 1, at(4));
    auto b = std::make_shared<CobolDataItem>("B", 1, at(5));
    data->add_data_item(a);
    data->add_data_item(b);
    // The first item brings the WORKING-STORAGE section into being and the second one reuses it.
    // Creating a section per item would give two entries, or one that had lost item A.
    ASSERT_EQ(data->section_table().size(), 1u);
    auto ws = data->find_section("WORKING-STORAGE");
    EXPECT_EQ(ws->location, SourceLocation(1, 1));
    EXPECT_EQ(ws->fielddefs, (std::vector<std::shared_ptr<CobolDataItem>>{a, b}));
    // The one child is the section; the data items hang below it and not directly below the
    // division.
    EXPECT_EQ(data->children.size(), 1u);

    auto procedure = std::make_shared<CobolDivision>("PROCEDURE", at(3));
    procedure->add_section(std::make_shared<CobolSection>("S", at(4)));
    auto first = stmt("MOVE");
    // The division has a section S but no paragraph of its own, so a paragraph named MAIN is
    // created in the division itself to hold the statement.
    procedure->add_statement(first);
    ASSERT_EQ(procedure->paragraphs.size(), 1u);
    EXPECT_EQ(procedure->paragraphs[0]->paragraph_name, "MAIN");
    auto p = std::make_shared<CobolParagraph>("P", at(9));
    procedure->add_procedure(p);
    // add_procedure() skips a statement or a null pointer silently, while add_statement() and
    // add_section() throw on null. The count of two below, MAIN and P, confirms that nothing was
    // added.
    procedure->add_procedure(stmt("IGNORED"));
    procedure->add_procedure(nullptr);
    // Goes to the paragraph added last, so P receives it and MAIN keeps its single MOVE.
    procedure->add_statement(stmt("DISPLAY"));
    EXPECT_EQ(p->statements.size(), 1u);
    EXPECT_EQ(procedure->paragraphs.size(), 2u);
}

TEST(CobolSection, MapsParagraphLookupAndRenames) {
    auto section = std::make_shared<CobolSection>("WORKING-STORAGE", at(4));
    // The lists of paragraphs and fielddefs are written even when empty, whereas the key for
    // renames items is absent until there is one.
    EXPECT_EQ(keys_of(section->to_dict()), (std::vector<std::string>{"node_type", "section_name", "location",
                                                                     "paragraphs", "fielddefs", "metadata"}));
    auto a = std::make_shared<CobolParagraph>("A", at(5));
    section->add_paragraph(a);
    section->add_paragraph(std::make_shared<CobolParagraph>("B", at(6)));
    section->add_paragraph(std::make_shared<CobolParagraph>("A", at(7)));
    // The first of two equal names wins here. That is the opposite of the section table of a
    // division, where the later one takes the entry.
    EXPECT_EQ(section->get_paragraph_by_name("A"), a);
    EXPECT_EQ(section->get_paragraph_by_name("a"), nullptr);
    // Added as a plain child, because the map gathers renames items from the children. The key
    // then comes at the very end, after the metadata.
    section->add_child(std::make_shared<RenamesItem>("R", "X", at(8)));
    const Json map = section->to_dict();
    EXPECT_EQ(keys_of(map).back(), "renames_items");
    EXPECT_EQ(map["renames_items"][0]["name"], "R");

    CobolParagraph paragraph("P1", at(9));
    // Renaming changes paragraph_name alone; section_name() keeps returning the name given at
    // construction, and the map does not write it.
    paragraph.paragraph_name = "P2";
    EXPECT_EQ(paragraph.section_name(), "P1");
    EXPECT_FALSE(paragraph.to_dict().contains("section_name"));
}

// ---------------------------------------------------------------- queries

std::shared_ptr<CobolDataItem> item(const std::string& name, std::int64_t level) {
    return std::make_shared<CobolDataItem>(name, level, at(20));
}

TEST(ProgramQueries, FielddefsAndProcedureOrder) {
    auto program = std::make_shared<CobolProgram>("PROG", at(1));
    auto data = std::make_shared<CobolDivision>("DATA", at(2));
    auto ws = std::make_shared<CobolSection>("WORKING-STORAGE", at(3));
    // The tree is A with A1 (holding A11) and A2, then B with ws-b1. The lower-case name is there
    // for the pattern checks.
    auto a = item("A", 1), a1 = item("A1", 5), a11 = item("A11", 10), a2 = item("A2", 5);
    auto b = item("B", 1), b1 = item("ws-b1", 5);
    a1->add_child(a11);
    a->add_child(a1);
    a->add_child(a2);
    b->add_child(b1);
    ws->add_data_item(a);
    ws->add_data_item(b);
    data->add_section(ws);
    program->add_division(data);

    std::vector<std::string> names;
    for (const auto& e : program->get_fielddefs()) names.push_back(e->name);
    // The top-level items come first as a group, then their descendants, depth first. A plain
    // pre-order walk would instead give A, A1, A11, A2, B.
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "A1", "A11", "A2", "ws-b1"}));
    // A question mark stands for exactly one character, so A1 and A2 match while A and A11 do not.
    EXPECT_EQ(program->find_fielddefs("A?").size(), 2u);
    // Patterns are case-sensitive, so "WS-*" misses ws-b1.
    EXPECT_EQ(program->find_fielddefs("WS-*").size(), 0u);
    EXPECT_EQ(program->find_fielddefs(std::nullopt, 5).size(), 3u);
    // An empty pattern is a filter that no name here passes. Leaving the filter out takes
    // std::nullopt, as in the level query above, which finds A1, A2 and ws-b1.
    EXPECT_TRUE(program->find_fielddefs("").empty());

    auto procedure = std::make_shared<CobolDivision>("PROCEDURE", at(30));
    auto s1 = std::make_shared<CobolSection>("S1", at(31));
    auto p1 = std::make_shared<CobolParagraph>("P1", at(32));
    auto p2 = std::make_shared<CobolParagraph>("", at(33));
    s1->add_paragraph(p1);
    s1->add_paragraph(p2);
    auto s2 = std::make_shared<CobolSection>("S2", at(34));
    auto p3 = std::make_shared<CobolParagraph>("P3", at(35));
    s2->add_paragraph(p3);
    auto p0 = std::make_shared<CobolParagraph>("P0", at(36));
    procedure->add_section(s1);
    procedure->add_section(s2);
    procedure->add_paragraph(p0);
    program->add_division(procedure);
    // The sections come first, then the division's own paragraphs, then those inside the sections.
    // P0 therefore precedes P1 although it was added last.
    EXPECT_EQ(program->get_procedures(), (std::vector<CobolProcedure>{s1, s2, p0, p1, p2, p3}));
    EXPECT_EQ(program->find_procedures("SECTION"), (std::vector<CobolProcedure>{s1, s2}));
    // The type is case-sensitive in its effect: lower-case "paragraph" returns all six procedures,
    // sections included, whereas "PARAGRAPH" below leaves the sections out.
    EXPECT_EQ(program->find_procedures("paragraph").size(), 6u);
    // A paragraph whose name is empty answers with its construction name, also empty: it passes.
    EXPECT_EQ(program->find_procedures("PARAGRAPH", "P[0-1]"), (std::vector<CobolProcedure>{p0, p1, p2}));
}

TEST(ProgramQueries, StatementsByTypeVariableAndDivision) {
    auto program = program_with({stmt("MOVE", 10, {"WS-AB", "WS-A"}), stmt("MOVE", 11, {"X OF WS-A"}),
                                 stmt("DISPLAY", 12, {"ws-a"}), stmt("STOP", 13)});
    EXPECT_EQ(program->find_statements("MOVE")->size(), 2u);
    EXPECT_TRUE(program->find_statements("move")->empty());
    // With a type given, each call builds a list of its own, unlike the call without arguments.
    // Both results are still alive when compared, so equal pointers could only mean one shared
    // list.
    EXPECT_NE(program->find_statements("MOVE"), program->find_statements("MOVE"));
    // The hits are the first MOVE, through its second operand, and "X OF WS-A", where the name is
    // one word among several. WS-AB merely begins with the name, and ws-a differs in case, so
    // neither counts.
    EXPECT_EQ(program->find_statements_using_variable("WS-A").size(), 2u);
    // An empty name matches any statement that has an operand. That leaves out STOP alone and
    // gives three.
    EXPECT_EQ(program->find_statements_using_variable("").size(), 3u);

    auto in_procedure = program->get_nodes_in_division("PROCEDURE", "Division");
    // The division itself is part of its own result, which find_all_by_type() does not do for the
    // node it starts from.
    ASSERT_EQ(in_procedure.size(), 1u);
    EXPECT_EQ(in_procedure[0], program->procedure_division());
    EXPECT_EQ(program->get_statements_in_division("PROCEDURE").size(), 4u);
    EXPECT_TRUE(program->get_statements_in_division("DATA").empty());
}

TEST(ProgramQueries, EmbeddedTechnologiesAndRuntimeServices) {
    auto dlitcbl = std::make_shared<statements::EntryStatement>(at(10));
    // Lower case without quotes is recognised as the IMS entry point, whereas the quoted
    // upper-case form just below is not: the first program contains that one and still reports
    // has_ims() as false.
    dlitcbl->entry_name = "dlitcbl";
    auto quoted_entry = std::make_shared<statements::EntryStatement>(at(10));
    quoted_entry->entry_name = "'DLITCBL'";
    auto ims_call = std::make_shared<statements::CallStatement>(at(11));
    // The interface name is found in the operands, in lower case and with quotes; called_program
    // is left unset. The second operand merely contains an interface name within a longer word.
    ims_call->operands = {"'cbltdli'", "WS-AIBTDLI-PARM"};
    auto le_static = std::make_shared<statements::CallStatement>(at(12));
    // The quotes do not match each other and the name is in lower case, yet the call counts as a
    // service call.
    le_static->called_program = "\"ceedatm'";
    auto le_blank = std::make_shared<statements::CallStatement>(at(12));
    // Differs from an accepted name by the blank after the quote. Quotes are stripped but the
    // blank is not, so the name no longer begins with the expected letters.
    le_blank->called_program = "' CEEGMT'";
    auto le_dynamic = std::make_shared<statements::CallStatement>(at(13));
    le_dynamic->called_program = "WS-PGM";
    le_dynamic->is_dynamic = true;
    // For a dynamic call the variable name says nothing, so the possible values decide. The next
    // call has the same values without the dynamic flag and must not be reported.
    le_dynamic->possible_values = {"CEEGMT"};
    auto not_dynamic = std::make_shared<statements::CallStatement>(at(13));
    not_dynamic->called_program = "WS-PGM";
    not_dynamic->possible_values = {"CEEGMT"};
    // Neither lower-case "exec-sql" nor a general statement typed FETCH makes this an SQL program;
    // the second program below, with "EXEC-SQL", is one.
    auto sql_lower = stmt("exec-sql");
    auto fetch = stmt("FETCH");
    // The first and third operands are the same text and are scanned once, so this statement
    // yields LENGTH and UPPER-CASE. The word FUNCTION is matched in either case and the name is
    // reported in upper case.
    auto moves = stmt("COMPUTE", 14, {"FUNCTION LENGTH(WS-NAME)", "function upper-case(x)", "FUNCTION LENGTH(WS-NAME)"});
    // The blank after FUNCTION is optional: "FUNCTIONLENGTH" yields the second LENGTH of the
    // expected list and "WS-FUNCTIONS" yields "S". The word on its own has no name after it and
    // yields nothing.
    auto misc = stmt("MOVE", 15, {"FUNCTIONLENGTH", "WS-FUNCTIONS", "FUNCTION"});

    auto program = program_with({ims_call, le_static, le_blank, le_dynamic, not_dynamic, sql_lower, fetch,
                                 quoted_entry, moves, misc});
    EXPECT_FALSE(program->has_sql());
    EXPECT_TRUE(program->get_embedquery().empty());
    EXPECT_FALSE(program->has_cics());
    EXPECT_FALSE(program->has_ims());
    EXPECT_TRUE(program->uses_ims_interface());
    EXPECT_EQ(program->get_ims_interface_calls().size(), 1u);
    EXPECT_EQ(program->get_le_callable_service_calls(), (StatementList{le_static, le_dynamic}));
    EXPECT_TRUE(program->uses_language_environment());
    EXPECT_EQ(program->get_intrinsic_function_usages(),
              (std::vector<std::string>{"LENGTH", "UPPER-CASE", "LENGTH", "S"}));

    auto ims_program = program_with({dlitcbl, stmt("EXEC-SQL")});
    EXPECT_TRUE(ims_program->has_ims());
    EXPECT_TRUE(ims_program->is_ims_dlitcbl_program());
    // The program counts as IMS because of its entry point alone; the entry is not itself listed
    // among the IMS statements.
    EXPECT_TRUE(ims_program->get_ims_statements().empty());
    EXPECT_TRUE(ims_program->has_sql());
    EXPECT_EQ(ims_program->get_entry_statements().size(), 1u);
}

// ---------------------------------------------------------------- validation and statistics

TEST(ProgramQueries, IntrinsicFunctionsInSourceAndExpressionTexts) {
    // The source is also the first operand: the same text of one statement is scanned once,
    // while the expression text is another text and is scanned too.
    auto move = std::make_shared<statements::MoveStatement>(at(10));
    // Stores the text as the source and as an operand, so scanning both places without comparing
    // texts would report CURRENT-DATE twice.
    move->set_source("FUNCTION CURRENT-DATE");
    auto compute = std::make_shared<statements::ComputeStatement>(at(11));
    compute->set_expression(std::string("FUNCTION MAX(A B) + FUNCTION MIN(C D)"));
    // The operand yields MAX and the expression yields MAX and MIN. Together with the date
    // function that makes four results, MAX appearing twice because the two texts differ.
    compute->add_operand("FUNCTION MAX(A B)");
    auto program = program_with({move, compute});
    EXPECT_EQ(program->get_intrinsic_function_usages(),
              (std::vector<std::string>{"CURRENT-DATE", "MAX", "MAX", "MIN"}));
    EXPECT_TRUE(program->uses_intrinsic_functions());
}

TEST(ProgramValidation, FindingsInOrder) {
    // The name is empty here too, but no missing PROGRAM-ID is reported: that check applies once
    // the IDENTIFICATION division exists.
    auto bare = std::make_shared<CobolProgram>("", at(1));
    auto result = bare->validate();
    EXPECT_EQ(result.errors, (std::vector<std::string>{"Missing required IDENTIFICATION DIVISION"}));
    EXPECT_TRUE(result.warnings.empty());

    auto program = std::make_shared<CobolProgram>("", at(1));
    // DATA deliberately precedes ENVIRONMENT to provoke the order warning, and the divisions stay
    // empty to provoke the other two.
    for (const char* name : {"IDENTIFICATION", "DATA", "ENVIRONMENT", "PROCEDURE"}) {
        program->add_division(std::make_shared<CobolDivision>(name, at(2)));
    }
    result = program->validate();
    EXPECT_EQ(result.errors, (std::vector<std::string>{"Missing PROGRAM-ID in IDENTIFICATION DIVISION"}));
    EXPECT_EQ(result.warnings,
              (std::vector<std::string>{
                  "Divisions not in standard order. Found: ['IDENTIFICATION', 'DATA', 'ENVIRONMENT', 'PROCEDURE'], "
                  "Expected: ['IDENTIFICATION', 'ENVIRONMENT', 'DATA', 'PROCEDURE']",
                  "DATA DIVISION has no sections", "PROCEDURE DIVISION is empty"}));

    // The helper adds PROCEDURE first, so IDENTIFICATION ends up behind it. The absent DATA and
    // ENVIRONMENT divisions cause no warning.
    auto fine = program_with({stmt("STOP")});
    fine->add_division(std::make_shared<CobolDivision>("IDENTIFICATION", at(1)));
    EXPECT_EQ(fine->validate().warnings.size(), 1u);  // order only: IDENTIFICATION came second
}

TEST(ProgramStatistics, ComputedOnceOverTheWholeTree) {
    auto program = program_with({stmt("MOVE", 40), stmt("STOP", 12)});
    auto data = std::make_shared<CobolDivision>("DATA", at(2));
    data->add_data_item(item("A", 1));
    program->add_division(data);
    auto nested = program_with({stmt("DISPLAY", 7)}, "INNER");
    program->add_contained_program(nested);
    // Keeps a reference, not a copy, so the later checks look at the program's own kept object.
    const Json& stats = program->get_statistics();
    // total_lines is the highest line seen, 40, and not the line of the last statement, 12. The
    // statement count includes the DISPLAY of the contained program, but the division count of 2
    // covers this program's PROCEDURE and DATA alone.
    EXPECT_EQ(stats, (Json{{"total_lines", 40}, {"data_item_count", 1}, {"procedure_count", 3},
                           {"statement_count", 3}, {"division_count", 2}}));
    EXPECT_EQ(keys_of(stats), (std::vector<std::string>{"total_lines", "data_item_count", "procedure_count",
                                                        "statement_count", "division_count"}));
    program->add_division(std::make_shared<CobolDivision>("ENVIRONMENT", at(2)));
    // Unlike the statement list, the statistics are not renewed when a division is added. The
    // address stays the same and the count remains 2, although there are now three divisions.
    EXPECT_EQ(&program->get_statistics(), &stats);
    EXPECT_EQ(stats["division_count"], 2);
}

// ---------------------------------------------------------------- serialization

TEST(ProgramSerialization, MapKeysFollowTheOptions) {
    auto program = std::make_shared<CobolProgram>("PROG", SourceLocation(1, 8));
    EXPECT_EQ(keys_of(program->to_dict(plugins::SerializationConfig{.include_source_locations = false,
                                                                    .include_metadata = false})),
              (std::vector<std::string>{"node_type", "program_name", "divisions"}));
    const Json locations_only =
        program->to_dict(plugins::SerializationConfig{.include_source_locations = true, .include_metadata = false});
    // The program's location comes after the divisions, so switching it on leaves the order of the
    // other keys unchanged.
    EXPECT_EQ(keys_of(locations_only), (std::vector<std::string>{"node_type", "program_name", "divisions", "location"}));

    // Tries to override a value that the writer fills in from the options. The two other entries
    // replace a default and add a new key.
    program->set_metadata("source_locations", false);
    program->set_metadata("parser_version", "9.9");
    program->set_metadata("origin", "batch");
    const Json full = program->to_dict(plugins::SerializationConfig{.include_source_locations = true, .include_metadata = true});
    // The generated keys come first in a fixed order, and callers' additions follow. Overriding a
    // generated key does not move it.
    EXPECT_EQ(keys_of(full["metadata"]), (std::vector<std::string>{"statistics", "parser_version", "created_at",
                                                                   "source_locations", "origin"}));
    EXPECT_EQ(full["metadata"]["parser_version"], "9.9");
    // The option wins over the stored false, whereas the stored parser_version wins over the
    // default.
    EXPECT_EQ(full["metadata"]["source_locations"], true);
    const Json no_locations = program->to_dict(plugins::SerializationConfig{.include_source_locations = false, .include_metadata = true});
    EXPECT_EQ(no_locations["metadata"]["source_locations"], false);
}

TEST(ProgramSerialization, JsonTextIsFixed) {
    auto program = std::make_shared<CobolProgram>("CAF\xC3\xA9", SourceLocation(1, 8));
    program->add_division(std::make_shared<CobolDivision>("IDENTIFICATION", SourceLocation(1, 8)));
    const plugins::SerializationConfig plain{.include_source_locations = false, .include_metadata = false};
    // The options concern the program's own map: the division still writes its location and an
    // empty metadata object although both are switched off.
    EXPECT_EQ(program->to_json(plain),
              "{\n"
              "  \"node_type\": \"Program\",\n"
              "  \"program_name\": \"CAF\\u00e9\",\n"
              "  \"divisions\": {\n"
              "    \"IDENTIFICATION\": {\n"
              "      \"node_type\": \"Division\",\n"
              "      \"division_name\": \"IDENTIFICATION\",\n"
              "      \"location\": {\n"
              "        \"line\": 1,\n"
              "        \"column\": 8\n"
              "      },\n"
              "      \"sections\": {},\n"
              "      \"paragraphs\": [],\n"
              "      \"metadata\": {}\n"
              "    }\n"
              "  }\n"
              "}");
    EXPECT_NE(program->to_json(4).find("\n    \"node_type\""), std::string::npos);
    // An indent of 0 still puts each member on its own line, just without leading blanks.
    EXPECT_NE(program->to_json(0).find("\n\"node_type\""), std::string::npos);
}

TEST(ProgramSerialization, RoundTripOfNameLocationDivisionsAndMetadata) {
    auto program = program_with({stmt("MOVE")});
    program->location = SourceLocation(3, 9);
    program->add_division(std::make_shared<CobolDivision>("DATA", SourceLocation(7, 8)));
    program->set_metadata("origin", Json{{"file", "A.cbl"}, {"lines", {1, 2}}});
    // A stored "statistics" entry must not come back, since the reader drops the keys that the
    // writer generates.
    program->set_metadata("statistics", "dropped");
    program->add_contained_program(program_with({}, "INNER"));

    auto back = CobolProgram::from_json(program->to_json());
    EXPECT_EQ(back->program_name, "PROG");
    EXPECT_EQ(back->location, SourceLocation(3, 9));
    ASSERT_EQ(back->divisions().size(), 2u);
    // The divisions return in the order in which they were added, PROCEDURE first, and are not
    // sorted into the standard order.
    EXPECT_EQ(back->division_table()[0].first, "PROCEDURE");
    EXPECT_EQ(back->data_division()->location, SourceLocation(7, 8));
    // Of a division, its name and location are restored but not its contents, and contained
    // programs are not restored at all. A program read back is therefore no full replacement for
    // the original.
    EXPECT_TRUE(back->procedure_division()->paragraphs.empty());
    EXPECT_TRUE(back->contained_programs.empty());
    // Equality with a single entry shows that statistics, parser version, creation time and the
    // locations flag are gone, while the nested value survives unchanged.
    EXPECT_EQ(back->metadata(), (Json{{"origin", {{"file", "A.cbl"}, {"lines", {1, 2}}}}}));

    auto empty = CobolProgram::from_json("{}");
    EXPECT_EQ(empty->program_name, "");
    EXPECT_EQ(empty->location, SourceLocation(1, 1));
    EXPECT_TRUE(empty->divisions().empty());
}

TEST(ProgramSerialization, BadDocumentsFailClearly) {
    // The error type tells two failures apart: ValueError for well-formed JSON of the wrong shape,
    // JsonError for text that cannot be read as JSON.
    EXPECT_THROW(CobolProgram::from_json("{\"divisions\": null}"), ValueError);
    EXPECT_THROW(CobolProgram::from_json("[]"), ValueError);
    EXPECT_THROW(CobolProgram::from_json("{\"divisions\": {\"DATA\": 3}}"), ValueError);
    // A location may be missing altogether, but one with a line and no column is refused and not
    // completed with a default.
    EXPECT_THROW(CobolProgram::from_json("{\"location\": {\"line\": 1}}"), ValueError);
    EXPECT_THROW(CobolProgram::from_json("{\"metadata\": []}"), ValueError);
    EXPECT_THROW(CobolProgram::from_json("{\"program_name\": "), support::JsonError);
    // Nesting is limited: a hostile document cannot exhaust the stack.
    std::string deep = "{\"metadata\": {\"x\": " + std::string(100000, '[') + std::string(100000, ']') + "}}";
    EXPECT_THROW(CobolProgram::from_json(deep), support::JsonError);
}

// A program whose paragraph P holds `body` (statement lines, written from column 12).
std::string program_around(const std::vector<std::string>& body) {
    // Division headers start in column 8, after seven blanks, as fixed-format COBOL requires. The
    // lines of `body` carry no period, so they form one sentence with the closing STOP RUN.
    std::string source =
        "       IDENTIFICATION DIVISION.\n       PROGRAM-ID. DEEP.\n       DATA DIVISION.\n"
        "       WORKING-STORAGE SECTION.\n       01 A PIC 9(6).\n       PROCEDURE DIVISION.\n       P.\n";
    for (const std::string& line : body) source += "           " + line + "\n";
    return source + "           STOP RUN.\n";
}

// The name doubles as the suffix of the test's name, so it must be unique and consist of letters,
// digits or underscores.
struct DeepCase {
    const char* name;
    std::vector<std::string> body;
};
// GoogleTest finds this overload through the namespace of DeepCase. Without it, the parameter
// would be printed as raw bytes.
void PrintTo(const DeepCase& c, std::ostream* os) { *os << c.name; }

// For a depth of 2 the lines are IF A = 0, IF A = 1, MOVE 1 TO A, END-IF, END-IF. Each IF is
// closed explicitly, so the single MOVE sits at the deepest level.
std::vector<std::string> nested_ifs(int depth) {
    std::vector<std::string> lines;
    for (int i = 0; i < depth; ++i) lines.push_back("IF A = " + std::to_string(i));
    lines.push_back("MOVE 1 TO A");
    for (int i = 0; i < depth; ++i) lines.push_back("END-IF");
    return lines;
}

// `terms` counts the first comparison too, so the loop starts at 1: three terms give A = 0, A = 1
// and A = 2. The remainder keeps the literals to at most three digits.
std::vector<std::string> long_condition(const char* connective, int terms) {
    std::vector<std::string> lines{"IF A = 0"};
    for (int i = 1; i < terms; ++i) lines.push_back(std::string(connective) + " A = " + std::to_string(i % 1000));
    lines.push_back("MOVE 1 TO A");
    lines.push_back("END-IF");
    return lines;
}

class DeepestPrograms : public ::testing::TestWithParam<DeepCase> {};

// Deep models the parser builds are written and read back: 200 nested IFs (the parser's limit)
// and long conditions, whose trees nest one level per term (the reader once stopped at 256
// levels, so at about 125 IFs or 260 terms).
TEST_P(DeepestPrograms, SerializeAndReadBack) {
    const ParseResult result = parse_cobol(program_around(GetParam().body));
    // The message is evaluated on failure alone, when the error list is certain to have a first
    // element.
    ASSERT_TRUE(result.errors.empty()) << result.errors.front();
    ASSERT_NE(result.ast, nullptr);
    const std::string text = result.ast->to_json();
    // The MOVE is the innermost statement, so finding it shows that writing got to the bottom of
    // the tree.
    EXPECT_NE(text.find("\"MOVE\""), std::string::npos);
    auto back = CobolProgram::from_json(text);
    EXPECT_EQ(back->program_name, "DEEP");
    EXPECT_EQ(back->divisions().size(), result.ast->divisions().size());
}

INSTANTIATE_TEST_SUITE_P(ProgramSerialization, DeepestPrograms,
                         ::testing::Values(DeepCase{"NestedIfs", nested_ifs(200)},
                                           DeepCase{"OrTerms", long_condition("OR", 2000)},
                                           DeepCase{"AndTerms", long_condition("AND", 2000)}),
                         [](const ::testing::TestParamInfo<DeepCase>& param_info) {
                             return std::string(param_info.param.name);
                         });

TEST(ProgramSerialization, LongConditionChainsAreOneFlatList) {
    // A chain of 100,000 AND terms, as the condition parser builds it (left-deep).
    statements::ExpressionPtr chain = std::make_shared<statements::ConditionalExpression>("EQUAL", at(9));
    // Starts at 1 because the first term is the bare comparison created above. Each pass makes the
    // chain so far the left side of a new AND, as in ((t0 AND t1) AND t2), so the depth grows by
    // one per term.
    for (int i = 1; i < 100000; ++i) {
        auto link = std::make_shared<statements::LogicalExpression>("AND", at(9));
        link->set_left_condition(chain);
        auto term = std::make_shared<statements::ConditionalExpression>("EQUAL", at(9));
        term->set_left_operand(std::string("A"));
        term->set_right_operand(std::to_string(i));
        link->set_right_condition(term);
        chain = link;
    }
    // One list of its terms, left to right, so that neither the map nor its text nests per term.
    const Json map = chain->to_dict();
    const std::string text = support::dumps(map, {.indent = 2});
    const Json& terms = map["conditions"];
    // The 99,999 links each bring one right-hand term, and the innermost left side adds the first.
    // The links themselves do not appear in the list.
    ASSERT_EQ(terms.size(), 100000u);
    EXPECT_EQ(terms[0]["operator"], "EQUAL");
    // The first term was created without operands, which identifies it as the leftmost one; the
    // last one carries the final loop value, 99999, as text.
    EXPECT_TRUE(terms[0]["left_operand"].is_null());
    EXPECT_EQ(terms[99999]["right_operand"], "99999");
    EXPECT_FALSE(map.contains("left_condition"));
    // Allows 1,000 characters per term. With nested maps the indentation alone would grow with the
    // depth, and the total with the square of the number of terms.
    EXPECT_LT(text.size(), std::size_t{100000} * 1000);
    EXPECT_EQ(support::loads(text)["operator"], "AND");
}

TEST(ProgramSerialization, OnlyKeptValuesAreLimitedInDepth) {
    // Division contents are not read back, so they may nest as deep as a program's own map.
    const std::string deep_content = "{\"divisions\": {\"PROCEDURE\": {\"paragraphs\": " +
                                     std::string(300000, '[') + std::string(300000, ']') + "}}}";
    // The 300,000 brackets are passed over, and the division is still registered.
    EXPECT_EQ(CobolProgram::from_json(deep_content)->divisions().size(), 1u);
    // Objects as deep, with members after them at every level that holds one: nothing is
    // copied as the objects grow, so the read does not recurse per level.
    std::string deep_objects = "{\"program_name\": \"P\", \"divisions\": {\"PROCEDURE\": ";
    // With one level the value would be {"a": 1, "b": 2}. The member after the nested value makes
    // the reader resume work at each level on the way out.
    for (int i = 0; i < 200000; ++i) deep_objects += "{\"a\": ";
    deep_objects += "1";
    for (int i = 0; i < 200000; ++i) deep_objects += ", \"b\": 2}";
    deep_objects += ", \"DATA\": {}}, \"metadata\": {\"owner\": \"X\"}}";
    const auto read = CobolProgram::from_json(deep_objects);
    // DATA and the metadata stand behind the deep value, so finding them shows that the reader
    // came out at the right level.
    EXPECT_EQ(read->divisions().size(), 2u);
    EXPECT_EQ(read->metadata()["owner"], "X");
    // Kept metadata is copied later: a hostile value stays refused.
    const std::string deep_meta = "{\"metadata\": {\"x\": " + std::string(600, '[') + std::string(600, ']') + "}}";
    // 600 levels are refused and 100 are accepted; the exact limit lies somewhere between and is
    // not fixed by this test.
    EXPECT_THROW(CobolProgram::from_json(deep_meta), support::JsonError);
    const std::string fine_meta = "{\"metadata\": {\"x\": " + std::string(100, '[') + std::string(100, ']') + "}}";
    EXPECT_NO_THROW(CobolProgram::from_json(fine_meta));
    // The number is too large for a double and must be reported, not turned into infinity.
    EXPECT_THROW(CobolProgram::from_json("{\"metadata\": {\"x\": 1e400}}"), support::JsonError);
}

TEST(ProgramSerialization, SectionsWriteTheirSelectEntriesAndSqlBlocks) {
    // The raw string keeps the leading blanks, which matter because the source is laid out by
    // columns.
    const char* source = R"(       IDENTIFICATION DIVISION.
       PROGRAM-ID. FILES.
       ENVIRONMENT DIVISION.
       INPUT-OUTPUT SECTION.
       FILE-CONTROL.
           SELECT MASTER ASSIGN TO MASTDD
               ORGANIZATION IS INDEXED ACCESS MODE IS DYNAMIC
               RECORD KEY IS M-KEY
               ALTERNATE RECORD KEY IS M-ALT WITH DUPLICATES
               FILE STATUS IS WS-FS.
           SELECT OPTIONAL REPORT-OUT ASSIGN TO RPTDD.
       DATA DIVISION.
       WORKING-STORAGE SECTION.
           EXEC SQL INCLUDE SQLCA END-EXEC.
       01 WS-FS PIC XX.
       01 WS-ID PIC 9(4).
           EXEC SQL DECLARE C1 CURSOR FOR
               SELECT NAME FROM EMP WHERE ID = :WS-ID
           END-EXEC.
       PROCEDURE DIVISION.
           STOP RUN.
)";
    const ParseResult result = parse_cobol(source);
    ASSERT_TRUE(result.errors.empty()) << result.errors.front();
    const Json map = result.ast->to_dict();

    // A reference into `map`, which must outlive it. On a const object, nlohmann's operator[]
    // requires the key to be present, so contains() is asserted before the entries are read.
    const Json& io = map["divisions"]["ENVIRONMENT"]["sections"]["INPUT-OUTPUT"];
    ASSERT_TRUE(io.contains("select_statements")) << support::dumps(io);
    const Json& selects = io["select_statements"];
    ASSERT_EQ(selects.size(), 2u);  // source order
    EXPECT_EQ(selects[0]["file_name"], "MASTER");
    EXPECT_EQ(selects[0]["assign_to"], "MASTDD");
    EXPECT_EQ(selects[0]["organization"], "INDEXED");
    EXPECT_EQ(selects[0]["access_mode"], "DYNAMIC");
    EXPECT_EQ(selects[0]["record_key"], "M-KEY");
    // Asserted and not merely expected, because the next two lines read the first element.
    ASSERT_EQ(selects[0]["alternate_keys"].size(), 1u);
    EXPECT_EQ(selects[0]["alternate_keys"][0]["key"], "M-ALT");
    EXPECT_EQ(selects[0]["alternate_keys"][0]["duplicates_allowed"], true);
    EXPECT_EQ(selects[0]["file_status"], "WS-FS");
    EXPECT_EQ(selects[1]["file_name"], "REPORT-OUT");
    EXPECT_EQ(selects[1]["is_optional"], true);

    const Json& ws = map["divisions"]["DATA"]["sections"]["WORKING-STORAGE"];
    ASSERT_TRUE(ws.contains("exec_sql_statements")) << support::dumps(ws);
    const Json& blocks = ws["exec_sql_statements"];
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0]["sql_type"], "INCLUDE");
    EXPECT_EQ(blocks[1]["sql_type"], "DECLARE CURSOR");
    EXPECT_EQ(blocks[1]["cursor_name"], "C1");
    EXPECT_EQ(blocks[1]["tables"], Json::array({"EMP"}));
    // The colon that marks a host variable in the SQL text is not part of the recorded name.
    EXPECT_EQ(blocks[1]["host_variables"], Json::array({"WS-ID"}));
    // The two data items stand between the SQL blocks in the source; the blocks are listed under
    // their own key and do not count as fields.
    EXPECT_EQ(ws["fielddefs"].size(), 2u);
    // Sections without such entries keep their plain map.
    EXPECT_FALSE(map["divisions"]["PROCEDURE"].contains("exec_sql_statements"));

    // The text reads back where the round trip covers it.
    auto back = CobolProgram::from_json(result.ast->to_json());
    EXPECT_EQ(back->program_name, "FILES");
    EXPECT_EQ(back->divisions().size(), result.ast->divisions().size());
}

// ---------------------------------------------------------------- file descriptions

TEST(CobolFileDescription, ClausesRenderOnlyWhenSet) {
    CobolFileDescription fd("CUSTOMER-FILE", SourceLocation(12, 8));
    // The keys written for a description without any clause; the checks below add to this set.
    EXPECT_EQ(keys_of(fd.to_dict()), (std::vector<std::string>{"node_type", "file_name", "record_type", "data_records",
                                                               "data_record_details", "location", "metadata"}));
    // A minimum without a maximum or a count says too little, so no clause is written.
    fd.set_block_contains({.min_count = 5});
    EXPECT_FALSE(fd.to_dict().contains("block_contains"));
    // Zero is a real value here, not a sign for "unset". The range 1 to 9 in the next call does
    // not displace it; that call contributes just its unit.
    fd.set_block_contains({.count = 0});
    fd.set_block_contains({.min_count = 1, .max_count = 9}, "RECORDS");
    EXPECT_EQ(fd.to_dict()["block_contains"], (Json{{"count", 0}, {"unit", "RECORDS"}}));
    fd.set_record_contains({.min_count = 10, .max_count = 80}, "WS-LEN");
    EXPECT_EQ(fd.to_dict()["record_contains"], (Json{{"min", 10}, {"max", 80}, {"depending_on", "WS-LEN"}}));
    // A line count of 0 still writes the whole clause, with null for the three parts that were not
    // given.
    fd.set_linage(std::int64_t{0});
    // Empty text, in contrast to the number 0, counts as not set, and a false flag is likewise
    // left out. The recording mode is converted to upper case.
    fd.set_label_records("");
    fd.set_recording_mode("v");
    fd.set_external(false);
    fd.set_global();
    const Json map = fd.to_dict();
    EXPECT_EQ(map["linage"], (Json{{"value", 0}, {"footing", nullptr}, {"top", nullptr}, {"bottom", nullptr}}));
    EXPECT_FALSE(map.contains("label_records"));
    EXPECT_EQ(map["recording_mode"], "V");
    EXPECT_FALSE(map.contains("is_external"));
    EXPECT_EQ(map["is_global"], true);
}

}  // namespace
}  // namespace ferrowick::models

namespace ferrowick::models {
namespace {

// The adders must throw at the call instead of storing a null pointer, since later walks go
// through the stored nodes. add_procedure() is missing here because it ignores null.
TEST(ProgramModel, NullNodesAreRefusedClearly) {
    auto program = std::make_shared<CobolProgram>("P", SourceLocation(1, 8));
    auto division = std::make_shared<CobolDivision>("PROCEDURE", SourceLocation(2, 8));
    auto section = std::make_shared<CobolSection>("S", SourceLocation(3, 8));
    auto paragraph = std::make_shared<CobolParagraph>("P1", SourceLocation(4, 8));
    EXPECT_THROW(program->add_division(nullptr), std::invalid_argument);
    EXPECT_THROW(program->add_contained_program(nullptr), std::invalid_argument);
    EXPECT_THROW(division->add_section(nullptr), std::invalid_argument);
    EXPECT_THROW(division->add_statement(nullptr), std::invalid_argument);
    EXPECT_THROW(section->add_paragraph(nullptr), std::invalid_argument);
    EXPECT_THROW(paragraph->add_statement(nullptr), std::invalid_argument);
    // A program cannot contain itself.
    EXPECT_THROW(program->add_contained_program(program), std::logic_error);
    // The refused calls must leave no trace, neither the null pointer nor the program itself.
    EXPECT_TRUE(program->contained_programs.empty());
}

}  // namespace
}  // namespace ferrowick::models
