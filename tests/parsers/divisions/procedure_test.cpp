/*
 * Tests the PROCEDURE DIVISION parser from loose tokens up to whole programs. Source text is lexed
 * into a TokenStream, parse_division collects paragraph and section entries from it, and
 * _create_ast_node turns those entries into a CobolDivision; parse does both after reading the
 * division header. A host object supplies the recovery mode and the program, and gathers warnings
 * and errors, so tests read the outcome from the returned content, the host and the position where
 * the stream stopped. Probe parsers replace real ones where the dispatch itself is examined, and
 * the last tests feed random, very deep and corpus input.
 */
#include "ferrowick/parsers/divisions/procedure.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "divisionkit.h"
#include "ferrowick/core/registry.h"
#include "ferrowick/models/fielddefs.h"
#include "ferrowick/models/program.h"
#include "ferrowick/models/statements/control.h"
#include "ferrowick/models/statements/data.h"
#include "ferrowick/parser.h"
#include "ferrowick/support/json.h"
#include "ferrowick/support/logging.h"

namespace ferrowick::parsers::divisions {
namespace {

using testkit::lex;
using testkit::ModeHost;
using testkit::ProbeParser;
using testkit::stream_of;
using testkit::tok;

// Names of the paragraphs of a list, "" for the implicit one.
std::vector<std::string> names(const std::vector<ParagraphEntry>& paragraphs) {
    std::vector<std::string> result;
    for (const ParagraphEntry& paragraph : paragraphs) result.push_back(paragraph.name);
    return result;
}

// Reduces each statement to its type name in source order, so one comparison checks count, kind
// and order together.
std::vector<std::string> node_types(const std::vector<StatementEntry>& statements) {
    std::vector<std::string> result;
    for (const StatementEntry& statement : statements) result.push_back(statement.node_type());
    return result;
}

// Parses source text with the shared statement parsers and a recording host. The host is declared
// before the parser because the parser is given its address, and members are built in declaration
// order and destroyed in reverse.
class ProcedureLoop : public ::testing::Test {
protected:
    ModeHost host;
    ProcedureDivisionParser parser{&host};

    ProcedureDivisionContent parse(std::string_view source) {
        // The stream is kept in the fixture so that a test can still look at its position and
        // context after the parse. Each call replaces the previous stream, while the host keeps
        // what it has gathered. next_value dereferences the stream, so it needs an earlier parse.
        stream = std::make_unique<TokenStream>(lex(source));
        return parser.parse_division(*stream);
    }
    std::string next_value() const { return testkit::next_value(*stream); }

    std::unique_ptr<TokenStream> stream;
};

TEST_F(ProcedureLoop, EmptyStreamsGiveEmptyContent) {
    for (const char* source : {"", "   \n  "}) {
        const ProcedureDivisionContent content = parse(source);
        EXPECT_TRUE(content.paragraphs.empty());
        EXPECT_TRUE(content.sections.empty());
        EXPECT_TRUE(content.section_order.empty());
    }
    // This stream is built straight from an empty token vector, so the loop is also tried without
    // the lexer in front of it.
    TokenStream empty(std::vector<Token>{});
    EXPECT_TRUE(parser.parse_division(empty).paragraphs.empty());
}

TEST_F(ProcedureLoop, StatementsBeforeTheFirstParagraphFormAnImplicitParagraph) {
    const ProcedureDivisionContent content = parse("MOVE 1 TO A. STOP RUN.\nMAIN-PARA.\n MOVE 2 TO B.\n");
    ASSERT_EQ(names(content.paragraphs), (std::vector<std::string>{"", "MAIN-PARA"}));
    EXPECT_TRUE(content.paragraphs[0]._is_implicit_paragraph);
    EXPECT_EQ(node_types(content.paragraphs[0].statements),
              (std::vector<std::string>{"MoveStatement", "StopStatement"}));
    EXPECT_EQ(content.paragraphs[0].location, models::SourceLocation(1, 1));
    EXPECT_FALSE(content.paragraphs[1]._is_implicit_paragraph);
    EXPECT_EQ(node_types(content.paragraphs[1].statements), (std::vector<std::string>{"MoveStatement"}));
}

TEST_F(ProcedureLoop, SectionsCollectTheirParagraphsAndImplicitStatements) {
    const ProcedureDivisionContent content = parse(
        "A-PARA. MOVE 1 TO X.\n"
        "MAIN SECTION.\n STOP RUN.\n P1. MOVE 1 TO Y.\n"
        "OTHER-SEC SECTION.\n P2.\n"
        "MAIN SECTION.\n P3. GO TO P1.\n");
    EXPECT_EQ(names(content.paragraphs), (std::vector<std::string>{"A-PARA"}));
    EXPECT_EQ(content.section_order, (std::vector<std::string>{"MAIN", "OTHER-SEC"}));
    ASSERT_EQ(content.sections.size(), 2u);
    // The second MAIN replaced the first in place; only its paragraphs are kept.
    EXPECT_EQ(content.sections[0].first, "MAIN");
    EXPECT_EQ(names(content.sections[0].second.paragraphs), (std::vector<std::string>{"P3"}));
    EXPECT_EQ(names(content.sections[1].second.paragraphs), (std::vector<std::string>{"P2"}));
    EXPECT_EQ(content.sections[0].second.location, models::SourceLocation(7, 1));
}

TEST_F(ProcedureLoop, AnImplicitParagraphIsOpenedInsideASectionBeforeItsFirstParagraph) {
    // STOP RUN follows the section header directly, so the implicit paragraph must go into S1 and
    // not into the division's list, which stays empty.
    const ProcedureDivisionContent content = parse("S1 SECTION.\n STOP RUN.\n P1.\n");
    EXPECT_TRUE(content.paragraphs.empty());
    ASSERT_EQ(content.sections.size(), 1u);
    EXPECT_EQ(names(content.sections[0].second.paragraphs), (std::vector<std::string>{"", "P1"}));
}

TEST_F(ProcedureLoop, EmptyImplicitParagraphsAreDroppedOnlyAtTheEndOfTheirList) {
    // EXHIBIT has no parser: the implicit paragraph stays empty.
    EXPECT_TRUE(parse("EXHIBIT X.\n").paragraphs.empty());
    // P1 follows the empty implicit paragraph, which is then no longer last in its list and stays,
    // leaving P1 at index 1. Code that indexes paragraphs has to allow for such an empty first
    // entry.
    const ProcedureDivisionContent kept = parse("EXHIBIT X.\nP1. STOP RUN.\n");
    ASSERT_EQ(names(kept.paragraphs), (std::vector<std::string>{"", "P1"}));
    EXPECT_TRUE(kept.paragraphs[0].statements.empty());
}

TEST_F(ProcedureLoop, ParagraphHeadersAreUpperCasedAndNeedNoPeriod) {
    // STOP stands right after main-para without a period and must still be read as its first
    // statement. 1000 has no statements at all, yet it is kept because it has a header of its own.
    const ProcedureDivisionContent content = parse("main-para\n STOP RUN.\n1000.\n2000. STOP RUN.\n");
    EXPECT_EQ(names(content.paragraphs), (std::vector<std::string>{"MAIN-PARA", "1000", "2000"}));
    EXPECT_EQ(content.paragraphs[0].statements.size(), 1u);
}

TEST_F(ProcedureLoop, TheLoopEndsAtTheNextProgramOrDivisionWithoutConsumingIt) {
    struct Case {
        const char* source;
        const char* next;
    };
    // The word that ends the loop has to stay in the stream, because whoever reads the next
    // division or program header starts from it.
    const Case cases[] = {
        {"P1. STOP RUN.\nEND PROGRAM X.\n", "END"},
        {"P1. STOP RUN.\nIDENTIFICATION DIVISION.\n", "IDENTIFICATION"},
        {"P1. STOP RUN.\nID DIVISION.\n", "ID"},
        {"P1. STOP RUN.\nDATA DIVISION.\n", "DATA"},
        {"P1. STOP RUN.\nENVIRONMENT DIVISION.\n", "ENVIRONMENT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const ProcedureDivisionContent content = parse(c.source);
        EXPECT_EQ(names(content.paragraphs), (std::vector<std::string>{"P1"}));
        EXPECT_EQ(next_value(), c.next);
    }
}

TEST_F(ProcedureLoop, StrayWordsBetweenParagraphsAreConsumedSilently) {
    // The names also prove that these words open no implicit paragraph: an empty one would survive
    // here under an empty name, since P1 follows it.
    const ProcedureDivisionContent content =
        parse(". ELSE WHEN END-IF END-PERFORM END-EVALUATE END\nP1. STOP RUN.\n");
    EXPECT_EQ(names(content.paragraphs), (std::vector<std::string>{"P1"}));
    EXPECT_TRUE(host.warnings.empty());
    EXPECT_TRUE(host.errors.empty());
}

TEST_F(ProcedureLoop, AParagraphStopsAtEndAndDivisionWordsButNotAtScopeTerminators) {
    // END-IF has no IF to close here, yet the paragraph goes on and the second MOVE is still
    // collected. The separate word END does stop it and is left unread.
    const ProcedureDivisionContent content = parse("P1. MOVE 1 TO A END-IF MOVE 2 TO B.\nEND PROGRAM P.\n");
    ASSERT_EQ(content.paragraphs.size(), 1u);
    EXPECT_EQ(content.paragraphs[0].statements.size(), 2u);
    EXPECT_TRUE(host.warnings.empty());  // END-IF is a stray marker
    EXPECT_EQ(next_value(), "END");
}

TEST_F(ProcedureLoop, CommasAndSemicolonsBetweenStatementsAreSeparators) {
    // The separators stand after a procedure name, after a scope terminator, and doubled between
    // two statements. The four statements are PERFORM, IF, MOVE and DISPLAY; the MOVE inside the
    // IF belongs to that IF and is not counted here.
    const ProcedureDivisionContent content =
        parse("P1. PERFORM P2, IF A = 1 MOVE 1 TO B END-IF; MOVE 2 TO B , ; DISPLAY B.\nP2. EXIT.\n");
    ASSERT_EQ(content.paragraphs.size(), 2u);
    EXPECT_EQ(content.paragraphs[0].statements.size(), 4u);
    EXPECT_TRUE(host.warnings.empty());
    EXPECT_TRUE(host.errors.empty());
}

TEST_F(ProcedureLoop, UnsupportedVerbsAndUnknownWordsAreWarnedAboutAndSkipped) {
    // The two messages tell apart a known verb that has no parser and a word that is no verb at
    // all. Each skipped run gives a single warning, so X and Y add none of their own, and skipping
    // stops in time for both MOVE statements to be kept.
    const ProcedureDivisionContent content = parse("P1.\n EXHIBIT X Y.\n MOVE 1 TO A.\n FROB X.\n MOVE 2 TO B.\n");
    ASSERT_EQ(content.paragraphs.size(), 1u);
    EXPECT_EQ(content.paragraphs[0].statements.size(), 2u);
    EXPECT_EQ(host.warnings,
              (std::vector<std::string>{
                  "Unsupported statement 'EXHIBIT' at line 2 skipped: no parser is registered for this verb; its "
                  "tokens were discarded up to the next statement boundary",
                  "Unparsed tokens starting at 'FROB' at line 4 skipped: clause or statement not fully supported; "
                  "content dropped from the AST up to the next statement boundary"}));
}

TEST_F(ProcedureLoop, AnEntryWithoutNameIsRecordedAsAnUnexpectedError) {
    // The prefix marks an exception that was not a ParseError when it left the statement parser.
    // The recorded line is 2, where ENTRY stands, and parsing carries on with the MOVE.
    const ProcedureDivisionContent content = parse("P1.\n ENTRY.\n MOVE 1 TO A.\n");
    EXPECT_EQ(host.errors, (std::vector<std::string>{"Unexpected error parsing statement: ENTRY statement requires a name"}));
    ASSERT_EQ(host.recorded.size(), 1u);
    EXPECT_EQ(host.recorded[0].line_number, 2);
    EXPECT_EQ(node_types(content.paragraphs[0].statements), (std::vector<std::string>{"MoveStatement"}));
}

TEST_F(ProcedureLoop, FailFastRethrowsTheRecordedErrorAndLeavesTheStream) {
    host.mode = plugins::ErrorRecoveryMode::FAIL_FAST;
    // ENTRY and its literal have been read when the error is raised. In this mode no
    // resynchronisation follows, so USING is still the next token, and the host has the error
    // before it reaches the caller.
    stream = std::make_unique<TokenStream>(lex("P1.\n ENTRY '' USING A.\n MOVE 1 TO A.\n"));
    EXPECT_THROW(parser.parse_division(*stream), plugins::ParseError);
    EXPECT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(next_value(), "USING");  // where the ENTRY parser left it
}

TEST_F(ProcedureLoop, TheContextCarriesTheHostAndTheDataNames) {
    host.program = std::make_shared<models::CobolProgram>("P", models::SourceLocation(1, 1));
    auto data = std::make_shared<models::CobolDivision>("DATA", models::SourceLocation(1, 1));
    // ws-total and WS-TOTAL become one entry, because names are upper-cased before they go into
    // the set. FILLER is kept like any other name.
    for (const char* item_name : {"ws-total", "WS-TOTAL", "FILLER", ""}) {
        data->add_data_item(std::make_shared<models::CobolDataItem>(item_name, 1, models::SourceLocation(1, 1)));
    }
    host.program->add_division(data);
    core::NameSetPtr known = parser._collect_known_data_names();
    EXPECT_EQ(*known, (core::NameSet{"WS-TOTAL", "FILLER"}));

    parse("P1. MOVE 1 TO A.");
    // The context stays attached to the stream after parse_division returns, which lets the test
    // see what statement parsers were given. Host and registry are compared by address, the data
    // names by content.
    ASSERT_NE(stream->context(), nullptr);
    EXPECT_EQ(stream->context()->host, &host);
    EXPECT_EQ(stream->context()->registry, parser.statement_registry());
    EXPECT_EQ(*stream->context()->known_data_names, (core::NameSet{"WS-TOTAL", "FILLER"}));
}

TEST(ProcedureParser, WithoutHostTheDataNamesAreEmptyAndWarningsGoToTheLog) {
    ProcedureDivisionParser parser;
    EXPECT_TRUE(parser._collect_known_data_names()->empty());
    // The capture has to exist before the parse, since it takes the place of a host as the
    // receiver of the warning. It listens to one named logger, so moving the warning to another
    // logger name would fail this test.
    support::LogCapture capture("ferrowick.parsers.divisions.salvagepass", support::LogLevel::WARNING);
    TokenStream stream = lex("P1. EXHIBIT X. STOP RUN.");
    const ProcedureDivisionContent content = parser.parse_division(stream);
    EXPECT_EQ(content.paragraphs[0].statements.size(), 1u);
    ASSERT_EQ(capture.messages().size(), 1u);
    // rfind with start position 0 can match only at the beginning, which makes this a prefix check
    // that leaves the rest of the wording free.
    EXPECT_EQ(capture.messages()[0].rfind("Unsupported statement 'EXHIBIT' at line 1 skipped", 0), 0u);

    ModeHost host;
    // A program without a DATA division must give an empty set, not a null pointer, because
    // callers dereference the result directly.
    host.program = std::make_shared<models::CobolProgram>("P", models::SourceLocation(1, 1));
    parser.set_host(&host);
    EXPECT_TRUE(parser._collect_known_data_names()->empty());  // no DATA division
}

TEST(ProcedureParser, EveryParserSharesTheOneRegistry) {
    ProcedureDivisionParser first;
    ProcedureDivisionParser second;
    // Addresses are compared, so two registries with equal contents would fail. Since all these
    // parsers use one object, a change made to it for one of them would reach the others.
    EXPECT_NE(first.statement_registry(), nullptr);
    EXPECT_EQ(first.statement_registry(), second.statement_registry());
    EXPECT_EQ(first.statement_registry(), ProcedureDivisionParser::_SHARED_REGISTRY());
    EXPECT_EQ(&ProcedureDivisionParser::_STRAY_MARKERS(), &STRAY_MARKERS());
}

// ---------------------------------------------------------------- dispatch with probes

class ProcedureDispatch : public ::testing::Test {
protected:
    ModeHost host;
    ProcedureDivisionParser parser{&host};
    core::StatementParserRegistry registry;
    ProbeParser* probe = nullptr;

    void SetUp() override {
        probe = &registry.add<ProbeParser>();
        probe->word = "EXHIBIT";  // a verb: never taken for a paragraph name
        // The parser is pointed at the private registry here; adding the probe to the shared one
        // would affect every other parser in the process.
        detail::procedure::set_statement_registry(parser, &registry);
    }
};

TEST_F(ProcedureDispatch, EachStatementGetsAFreshContextThatCarriesTheRegistry) {
    // The probe handles one EXHIBIT per call, so the two words after P1 give two statements and
    // two recorded contexts.
    TokenStream stream = lex("P1. EXHIBIT EXHIBIT.");
    const ProcedureDivisionContent content = parser.parse_division(stream);
    ASSERT_EQ(probe->contexts.size(), 2u);
    EXPECT_NE(probe->contexts[0], probe->contexts[1]);
    // Nested statements find their parsers through the registry of the stream's context.
    EXPECT_EQ(probe->registries, (std::vector<core::StatementParserRegistry*>{&registry, &registry}));
    EXPECT_EQ(content.paragraphs[0].statements.size(), 2u);
}

TEST_F(ProcedureDispatch, TheDispatchNeverLoops) {
    // A statement parser that reads nothing or throws may leave the stream where it was, so the
    // dispatch must move on by itself. If it did not, this test would hang instead of failing;
    // finding P2 shows that both EXHIBIT words were passed.
    for (ProbeParser::Action action :
         {ProbeParser::Action::CONSUME_NOTHING, ProbeParser::Action::THROW_PARSE_ERROR, ProbeParser::Action::THROW_OTHER}) {
        probe->action = action;
        TokenStream stream = lex("P1. EXHIBIT EXHIBIT. P2.");
        const ProcedureDivisionContent content = parser.parse_division(stream);
        EXPECT_EQ(names(content.paragraphs), (std::vector<std::string>{"P1", "P2"}));
    }
}

TEST_F(ProcedureDispatch, ErrorsAreRecordedOnceAndWrappedWhenTheyAreNoParseError) {
    probe->action = ProbeParser::Action::THROW_OTHER;
    TokenStream stream = lex("P1. EXHIBIT X. STOP RUN.");
    parser.parse_division(stream);
    ASSERT_EQ(host.recorded.size(), 1u);
    EXPECT_EQ(host.errors[0], "Unexpected error parsing statement: boom");
    EXPECT_EQ(host.recorded[0].line_number, 1);
    // The recorded position is that of the statement's first token: in "P1. EXHIBIT" the name,
    // period and space fill columns 1 to 4, so the verb starts in column 5.
    EXPECT_EQ(host.recorded[0].column, 5);

    // This action raises an error already marked as recorded. It must reach the caller with its
    // text unchanged, and the host's list must stay at the one entry from the first half of the
    // test.
    probe->action = ProbeParser::Action::THROW_RECORDED;
    host.mode = plugins::ErrorRecoveryMode::FAIL_FAST;
    TokenStream again = lex("P1. EXHIBIT X.");
    try {
        parser.parse_division(again);
        FAIL() << "fail-fast recovery must rethrow";
    } catch (const plugins::ParseError& error) {
        EXPECT_STREQ(error.what(), "already told");
    }
    EXPECT_EQ(host.recorded.size(), 1u);  // the tagged error is not recorded again
}

TEST_F(ProcedureDispatch, CollectAllAndNoModeResynchroniseAtTheNextStatement) {
    probe->action = ProbeParser::Action::THROW_PARSE_ERROR;
    // A host that states no recovery mode must behave here like one that collects all errors: the
    // exception stays inside the loop, and P2 is still found after the failed statement.
    for (std::optional<plugins::ErrorRecoveryMode> mode :
         {std::optional(plugins::ErrorRecoveryMode::COLLECT_ALL), std::optional<plugins::ErrorRecoveryMode>()}) {
        host.mode = mode;
        TokenStream stream = lex("P1. EXHIBIT X Y MOVE 1 TO A. P2.");
        const ProcedureDivisionContent content = parser.parse_division(stream);
        EXPECT_EQ(names(content.paragraphs), (std::vector<std::string>{"P1", "P2"}));
    }
}

// ---------------------------------------------------------------- node assembly

TEST(ProcedureNode, TheDivisionHoldsParagraphsSectionsAndCounts) {
    ProcedureDivisionParser parser;
    // parse starts at the division header and has to step over the USING list before the body
    // begins; otherwise LK-A and LK-B would be taken for statements or names.
    TokenStream stream = lex("PROCEDURE DIVISION USING LK-A LK-B.\nMOVE 1 TO A.\nP0. STOP RUN.\n"
                             "S1 SECTION.\nP1. MOVE 1 TO B. MOVE 2 TO C.\n");
    models::NodePtr node = parser.parse(stream);
    auto division = std::dynamic_pointer_cast<models::CobolDivision>(node);
    ASSERT_TRUE(division);
    EXPECT_EQ(division->division_name(), "PROCEDURE");
    EXPECT_EQ(division->location, models::SourceLocation(1, 1));
    EXPECT_EQ(parser._division_header_column, 1);
    // The division's own list holds the implicit paragraph and P0. P1 is reached through its
    // section instead.
    ASSERT_EQ(division->paragraphs.size(), 2u);
    EXPECT_EQ(division->paragraphs[0]->paragraph_name, "");
    ASSERT_EQ(division->section_table().size(), 1u);
    EXPECT_EQ(division->section_table()[0].second->paragraphs[0]->statements.size(), 2u);
    // The counts run over both places: the implicit paragraph, P0 and P1 make three paragraphs,
    // and one statement each in the first two plus two in P1 make four statements.
    EXPECT_EQ(division->metadata()["paragraph_count"], 3);
    EXPECT_EQ(division->metadata()["section_count"], 1);
    EXPECT_EQ(division->metadata()["statement_count"], 4);
}

TEST(ProcedureNode, ContentEntriesTakeTheirDefaults) {
    // Builds the content by hand to reach combinations such as a missing location, a statement
    // entry without a node, or a section order that disagrees with the section list.
    ProcedureDivisionParser parser;
    const models::SourceLocation start(5, 8);
    ProcedureDivisionContent content;
    ParagraphEntry loose;  // no location: the division's start
    loose.statements.push_back({nullptr});  // an entry without a node
    content.paragraphs.push_back(loose);
    SectionEntry in_section;
    in_section.location = models::SourceLocation(9, 8);
    // The paragraph has no location, so it takes the one of its section, 9:8, and not the
    // division's start at 5:8.
    in_section.paragraphs.push_back(ParagraphEntry{});
    content.sections.emplace_back("KEPT", in_section);
    content.sections.emplace_back("UNLISTED", SectionEntry{});
    // The order list decides which sections are built. UNLISTED is absent from it and gets no
    // node, while MISSING has no entry and still becomes a section placed at the division's start.
    content.section_order = {"KEPT", "MISSING"};

    models::NodePtr node = parser._create_ast_node(nullptr, content, start);
    auto division = std::dynamic_pointer_cast<models::CobolDivision>(node);
    ASSERT_TRUE(division);
    EXPECT_EQ(division->paragraphs[0]->location, start);
    EXPECT_TRUE(division->paragraphs[0]->statements.empty());
    ASSERT_EQ(division->section_table().size(), 2u);
    EXPECT_EQ(division->section_table()[0].second->paragraphs[0]->location, models::SourceLocation(9, 8));
    EXPECT_EQ(division->section_table()[1].first, "MISSING");
    EXPECT_EQ(division->section_table()[1].second->location, start);
    EXPECT_EQ(division->metadata()["paragraph_count"], 2);
    EXPECT_EQ(division->metadata()["section_count"], 2);
    // The entry without a node is counted even though it adds no child, so this number can be
    // larger than the number of statement nodes.
    EXPECT_EQ(division->metadata()["statement_count"], 1);

    content.section_order.clear();  // falls back to the order of "sections"
    auto by_keys = std::dynamic_pointer_cast<models::CobolDivision>(parser._create_ast_node(nullptr, content, start));
    EXPECT_EQ(by_keys->section_table()[1].first, "UNLISTED");
}

TEST(ProcedureNode, AWholeProgramParsesIntoSectionsParagraphsAndNestedStatements) {
    // Each line starts with seven blanks, because in fixed format the first six columns are the
    // sequence area and column 7 is the indicator. Shifting the text left would push code into
    // those columns.
    const char* source =
        "       IDENTIFICATION DIVISION.\n"
        "       PROGRAM-ID. DEMO.\n"
        "       DATA DIVISION.\n"
        "       WORKING-STORAGE SECTION.\n"
        "       01  WS-I      PIC 9(3).\n"
        "       01  WS-CODE   PIC X.\n"
        "       PROCEDURE DIVISION.\n"
        "       MAIN-LOGIC SECTION.\n"
        "       0000-MAIN.\n"
        "           PERFORM 1000-INIT THRU 1000-EXIT\n"
        "           PERFORM VARYING WS-I FROM 1 BY 1 UNTIL WS-I > 10\n"
        "               IF WS-CODE = 'A' OR 'B'\n"
        "                   MOVE 'X' TO WS-CODE\n"
        "               ELSE\n"
        "                   EVALUATE WS-CODE\n"
        "                       WHEN 'C' MOVE 'D' TO WS-CODE\n"
        "                       WHEN OTHER NEXT SENTENCE\n"
        "                   END-EVALUATE\n"
        "               END-IF\n"
        "           END-PERFORM\n"
        "           STOP RUN.\n"
        "       1000-INIT.\n"
        "           MOVE 0 TO WS-I.\n"
        "       1000-EXIT.\n"
        "           EXIT.\n";
    const ParseResult result = parse_cobol(source);
    ASSERT_TRUE(result.ast);
    std::shared_ptr<models::CobolDivision> procedure = result.ast->procedure_division();
    ASSERT_TRUE(procedure);
    ASSERT_EQ(procedure->section_table().size(), 1u);
    const auto& section = procedure->section_table()[0].second;
    EXPECT_EQ(section->section_name(), "MAIN-LOGIC");
    ASSERT_EQ(section->paragraphs.size(), 3u);
    EXPECT_EQ(section->paragraphs[0]->paragraph_name, "0000-MAIN");
    const auto& statements = section->paragraphs[0]->statements;
    // The top level holds the PERFORM with THRU, the PERFORM VARYING and STOP RUN. Anything
    // between PERFORM VARYING and END-PERFORM must hang below the loop, or this count grows.
    ASSERT_EQ(statements.size(), 3u);
    auto loop = std::dynamic_pointer_cast<models::statements::PerformStatement>(statements[1]);
    ASSERT_TRUE(loop);
    EXPECT_EQ(loop->perform_type, "VARYING");
    ASSERT_EQ(loop->inline_statements.size(), 1u);
    auto branch = std::dynamic_pointer_cast<models::statements::IfStatement>(loop->inline_statements[0]);
    ASSERT_TRUE(branch && branch->condition);
    ASSERT_EQ(branch->else_statements.size(), 1u);
    auto choice = std::dynamic_pointer_cast<models::statements::EvaluateStatement>(branch->else_statements[0]);
    // WHEN OTHER is stored apart as the default, so of the two WHEN branches in the source just
    // one is left in when_clauses.
    ASSERT_TRUE(choice && choice->default_when);
    EXPECT_EQ(choice->when_clauses.size(), 1u);
    EXPECT_EQ(statements[2]->class_name(), "StopStatement");
    EXPECT_TRUE(result.errors.empty()) << (result.errors.empty() ? "" : result.errors[0]);
    // Every node under a paragraph, nested ones too, carries the division and the paragraph.
    const models::NodePtr nested = branch->then_statements.at(0);
    // The explicit NodePtr conversions give the list a single element type, which the range loop
    // needs because loop and branch point to derived classes.
    for (const models::NodePtr& node : {statements[0], models::NodePtr(loop), models::NodePtr(branch), nested}) {
        EXPECT_EQ(node->division_name(), "PROCEDURE") << node->class_name();
        // On a statement, section_name() gives the paragraph's name, here 0000-MAIN, although the
        // enclosing section is MAIN-LOGIC. Code that reads this field must not take it for the
        // COBOL section.
        EXPECT_EQ(node->section_name(), "0000-MAIN") << node->class_name();
    }
    EXPECT_EQ(section->paragraphs[1]->statements.at(0)->section_name(), "1000-INIT");
    EXPECT_EQ(section->paragraphs[0]->division_name(), "PROCEDURE");
}

// A statement with a handler phrase whose body ends in a branch (GO TO, STOP RUN, ...) keeps
// its own scope terminator: the terminator ends neither an enclosing IF nor the paragraph.
struct HandlerCase {
    const char* statement;   // up to the phrase
    const char* phrase;      // ON SIZE ERROR, AT END, ...
    const char* terminator;  // END-ADD, ...
    const char* node_class;
};

// Builds a program that uses the same statement twice, once inside the THEN branch of an IF and
// once directly in P1. For ADD the body reads ADD 1 TO X, ON SIZE ERROR, GO TO P2, END-ADD, each
// on its own line.
std::string handler_program(const HandlerCase& c, const std::string& ender) {
    // One line each, to stay inside the program area of fixed-format lines.
    const std::string body = std::string(c.statement) + "\n               " + c.phrase + "\n               " + ender +
                             "\n               " + c.terminator;
    // The MOVE statements act as markers. If the terminator also closed the IF, MOVE 2 would leave
    // the THEN branch; if it closed the paragraph, MOVE 4 would no longer be the third statement
    // of P1.
    return "       IDENTIFICATION DIVISION.\n"
           "       PROGRAM-ID. HANDLERS.\n"
           "       DATA DIVISION.\n"
           "       WORKING-STORAGE SECTION.\n"
           "       01  X PIC 9.\n"
           "       01  Y PIC 9.\n"
           "       PROCEDURE DIVISION.\n"
           "       P1.\n"
           "           IF X = 1\n"
           "               " + body + "\n"
           "               MOVE 2 TO Y\n"
           "           ELSE\n"
           "               MOVE 3 TO Y\n"
           "           END-IF\n"
           "           " + body + ".\n"
           "           MOVE 4 TO Y.\n"
           "       P2.\n"
           "           STOP RUN.\n";
}

TEST(ProcedureNode, AHandlerBodyEndingInABranchKeepsTheStatementsTerminator) {
    const std::vector<HandlerCase> cases = {
        {"ADD 1 TO X", "ON SIZE ERROR", "END-ADD", "AddStatement"},
        {"ADD 1 TO X", "SIZE ERROR", "END-ADD", "AddStatement"},
        {"ADD 1 TO X", "NOT ON SIZE ERROR", "END-ADD", "AddStatement"},
        {"SUBTRACT 1 FROM X", "ON SIZE ERROR", "END-SUBTRACT", "SubtractStatement"},
        {"SUBTRACT 1 FROM X", "NOT SIZE ERROR", "END-SUBTRACT", "SubtractStatement"},
        {"MULTIPLY X BY Y", "ON SIZE ERROR", "END-MULTIPLY", "MultiplyStatement"},
        {"MULTIPLY X BY Y", "NOT ON SIZE ERROR", "END-MULTIPLY", "MultiplyStatement"},
        {"DIVIDE X INTO Y", "ON SIZE ERROR", "END-DIVIDE", "DivideStatement"},
        {"DIVIDE X INTO Y GIVING Y REMAINDER X", "NOT ON SIZE ERROR", "END-DIVIDE", "DivideStatement"},
        {"COMPUTE Y = X + 1", "ON SIZE ERROR", "END-COMPUTE", "ComputeStatement"},
        {"COMPUTE Y = X + 1", "NOT ON SIZE ERROR", "END-COMPUTE", "ComputeStatement"},
        {"READ F", "AT END", "END-READ", "IOReadStatement"},
        {"READ F", "NOT AT END", "END-READ", "IOReadStatement"},
        {"READ F KEY IS X", "INVALID KEY", "END-READ", "IOReadStatement"},
        {"WRITE R", "INVALID KEY", "END-WRITE", "IOWriteStatement"},
        {"WRITE R", "AT END-OF-PAGE", "END-WRITE", "IOWriteStatement"},
        {"REWRITE R", "NOT INVALID KEY", "END-REWRITE", "IORewriteStatement"},
        {"DELETE F", "INVALID KEY", "END-DELETE", "IODeleteStatement"},
        {"START F KEY = X", "INVALID KEY", "END-START", "IOStartStatement"},
        {"RETURN F", "AT END", "END-RETURN", "ReturnStatement"},
        {"CALL 'SUB'", "ON EXCEPTION", "END-CALL", "CallStatement"},
        {"CALL 'SUB'", "ON OVERFLOW", "END-CALL", "CallStatement"},
        {"CALL 'SUB'", "NOT ON EXCEPTION", "END-CALL", "CallStatement"},
        {"STRING X DELIMITED BY SIZE INTO Y", "ON OVERFLOW", "END-STRING", "StringStatement"},
        {"UNSTRING X INTO Y", "NOT ON OVERFLOW", "END-UNSTRING", "UnstringStatement"},
    };
    // Each of these can end the handler body, and each is combined with every row above: 25 rows
    // times 5 give 125 programs.
    const std::vector<std::string> enders = {"GO TO P2", "STOP RUN", "GOBACK", "EXIT PROGRAM", "NEXT SENTENCE"};
    for (const HandlerCase& c : cases) {
        for (const std::string& ender : enders) {
            // The label names the failing combination, which the source position of an assertion
            // inside two loops cannot show. A failed ASSERT also ends the whole test, so later
            // combinations are then not tried.
            const std::string label = std::string(c.statement) + " " + c.phrase + " " + ender + " " + c.terminator;
            const ParseResult result = parse_cobol(handler_program(c, ender));
            ASSERT_TRUE(result.ast) << label;
            std::shared_ptr<models::CobolDivision> procedure = result.ast->procedure_division();
            ASSERT_TRUE(procedure) << label;
            std::vector<std::string> paragraph_names;
            for (const auto& paragraph : procedure->paragraphs) paragraph_names.push_back(paragraph->paragraph_name);
            // The names are asserted before paragraphs[0] is used, so a wrong split ends the test
            // instead of indexing into an empty list.
            ASSERT_EQ(paragraph_names, (std::vector<std::string>{"P1", "P2"})) << label;
            const auto& statements = procedure->paragraphs[0]->statements;
            ASSERT_EQ(statements.size(), 3u) << label;
            auto branch = std::dynamic_pointer_cast<models::statements::IfStatement>(statements[0]);
            ASSERT_TRUE(branch) << label;
            // Two statements, the one under test and MOVE 2, show that the IF was still open after
            // the inner terminator.
            ASSERT_EQ(branch->then_statements.size(), 2u) << label;
            EXPECT_EQ(branch->then_statements[0]->class_name(), c.node_class) << label;
            EXPECT_EQ(branch->else_statements.size(), 1u) << label;
            EXPECT_EQ(statements[1]->class_name(), c.node_class) << label;
            EXPECT_FALSE(statements[1]->children.empty()) << label;  // the handler body
            EXPECT_EQ(statements[2]->class_name(), "MoveStatement") << label;
            EXPECT_TRUE(result.errors.empty()) << label << ": " << (result.errors.empty() ? "" : result.errors[0]);
            EXPECT_TRUE(result.warnings.empty()) << label << ": " << (result.warnings.empty() ? "" : result.warnings[0]);
        }
    }
}

// Numbers and optional words that used to open paragraphs of their own: a section's priority
// number, STOP with a one-digit literal, DEPENDING without ON, ACCEPT cd-name COUNT and ADD
// with a literal after TO before GIVING.
TEST(ProcedureNode, NumbersAndOptionalWordsStayInsideTheirHeaderOrStatement) {
    // Several lines here end in a number or name followed by a period, the very shape of a
    // paragraph header. Context has to decide: in STOP 7. the 7 follows a word on its own line, so
    // it is an operand.
    const char* source =
        "       IDENTIFICATION DIVISION.\n"
        "       PROGRAM-ID. PRIO.\n"
        "       DATA DIVISION.\n"
        "       WORKING-STORAGE SECTION.\n"
        "       01  R PIC 99.\n"
        "       01  X PIC 9.\n"
        "       PROCEDURE DIVISION.\n"
        "       S1 SECTION 00.\n"
        "       P1.\n"
        "           ADD 8 TO ZERO GIVING R.\n"
        "           ADD 1 TO 2 GIVING R.\n"
        "           GO TO P1 P2 DEPENDING X.\n"
        "           ACCEPT CD1 COUNT.\n"
        "           STOP 7.\n"
        "       S2 SECTION 51.\n"
        "       P2.\n"
        "           STOP RUN.\n"
        "       S3 SECTION.\n"
        "       P3.\n"
        "           EXIT.\n";
    const ParseResult result = parse_cobol(source);
    ASSERT_TRUE(result.ast);
    std::shared_ptr<models::CobolDivision> procedure = result.ast->procedure_division();
    ASSERT_TRUE(procedure);
    const auto& sections = procedure->section_table();
    ASSERT_EQ(sections.size(), 3u);
    // The priority is stored as a number, so 00 becomes 0. A section without one has no such entry
    // at all, which keeps a missing priority distinct from priority zero.
    EXPECT_EQ(sections[0].second->get_metadata("priority"), Json(0));
    EXPECT_EQ(sections[1].second->get_metadata("priority"), Json(51));
    EXPECT_FALSE(sections[2].second->has_metadata("priority"));
    // Each section was written with one paragraph, so a number or operand mistaken for a header
    // would show up as an extra one.
    for (const auto& [name, section] : sections) ASSERT_EQ(section->paragraphs.size(), 1u) << name;

    const auto& statements = sections[0].second->paragraphs[0]->statements;
    ASSERT_EQ(statements.size(), 5u);
    auto go = std::dynamic_pointer_cast<models::statements::GoStatement>(statements[2]);
    ASSERT_TRUE(go);
    // Without the optional ON, DEPENDING must still end the target list; otherwise DEPENDING and X
    // would be read as two more paragraph names.
    EXPECT_EQ(go->depending_on_variable.value_or(""), "X");
    EXPECT_EQ(go->target_paragraphs, (std::vector<std::string>{"P1", "P2"}));
    auto stop = std::dynamic_pointer_cast<models::statements::StopStatement>(statements[4]);
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->stop_type, "7");
    EXPECT_TRUE(result.errors.empty()) << (result.errors.empty() ? "" : result.errors[0]);
    EXPECT_TRUE(result.warnings.empty()) << (result.warnings.empty() ? "" : result.warnings[0]);

    // Without GIVING the literal receiving operand is an error, and still no paragraph.
    const ParseResult invalid = parse_cobol(
        "       IDENTIFICATION DIVISION.\n"
        "       PROGRAM-ID. BAD.\n"
        "       PROCEDURE DIVISION.\n"
        "       P1.\n"
        "           ADD 1 TO 2.\n"
        "           MOVE 1 TO X.\n");
    ASSERT_TRUE(invalid.ast && invalid.ast->procedure_division());
    const auto& paragraphs = invalid.ast->procedure_division()->paragraphs;
    ASSERT_EQ(paragraphs.size(), 1u);
    EXPECT_EQ(paragraphs[0]->paragraph_name, "P1");
    // The ADD that raised the error still produces a statement, so it and the MOVE make two.
    EXPECT_EQ(paragraphs[0]->statements.size(), 2u);
    ASSERT_EQ(invalid.errors.size(), 1u);
    EXPECT_EQ(invalid.errors[0].rfind("ADD ... TO requires a target identifier", 0), 0u) << invalid.errors[0];
}

// ---------------------------------------------------------------- robustness

TEST(ProcedureRobustness, RandomTokenStreamsNeverCrashOrHang) {
    // Mixes openers, terminators, clause words, brackets and a comment, so random sequences
    // produce unclosed scopes, terminators without an opener and phrases cut short.
    const std::vector<Token> vocabulary = {
        tok(TokenType::PERIOD, "."),        tok(TokenType::IDENTIFIER, "P1"),     tok(TokenType::IDENTIFIER, "X"),
        tok(TokenType::IDENTIFIER, "SECTION"), tok(TokenType::MOVE, "MOVE"),     tok(TokenType::TO, "TO"),
        tok(TokenType::PERFORM, "PERFORM"), tok(TokenType::UNTIL, "UNTIL"),     tok(TokenType::VARYING, "VARYING"),
        tok(TokenType::TIMES, "TIMES"),     tok(TokenType::IF, "IF"),           tok(TokenType::ELSE, "ELSE"),
        tok(TokenType::END_IF, "END-IF"),   tok(TokenType::END_PERFORM, "END-PERFORM"),
        tok(TokenType::EVALUATE, "EVALUATE"), tok(TokenType::WHEN, "WHEN"),     tok(TokenType::IDENTIFIER, "OTHER"),
        tok(TokenType::GO, "GO"),           tok(TokenType::IDENTIFIER, "DEPENDING"), tok(TokenType::ENTRY, "ENTRY"),
        tok(TokenType::STOP, "STOP"),       tok(TokenType::SEARCH, "SEARCH"),   tok(TokenType::INVOKE, "INVOKE"),
        tok(TokenType::NEXT, "NEXT"),       tok(TokenType::IDENTIFIER, "SENTENCE"), tok(TokenType::LEFT_PAREN, "("),
        tok(TokenType::RIGHT_PAREN, ")"),   tok(TokenType::ASSIGN, "="),        tok(TokenType::NOT, "NOT"),
        tok(TokenType::AND, "AND"),         tok(TokenType::LEVEL_NUMBER, "10"), tok(TokenType::STRING_LITERAL, "A"),
        tok(TokenType::IDENTIFIER, "END"),  tok(TokenType::IDENTIFIER, "EXHIBIT"), tok(TokenType::COMMENT, "*> c"),
        tok(TokenType::WITH, "WITH"),       tok(TokenType::TEST, "TEST"),       tok(TokenType::AFTER, "AFTER"),
        tok(TokenType::IDENTIFIER, "THRU"), tok(TokenType::IDENTIFIER, "ALSO"), tok(TokenType::IDENTIFIER, "AT"),
    };
    ModeHost host;
    ProcedureDivisionParser parser(&host);
    // The fixed seed makes a failing round repeatable. The standard defines this engine's output
    // exactly, and taking remainders avoids the distribution classes, whose results may differ
    // between libraries.
    std::mt19937_64 random(20261231);
    for (int round = 0; round < 300; ++round) {
        std::vector<Token> tokens;
        // Lengths run from 0 to 119, so empty and very short streams occur as well.
        const std::size_t length = random() % 120;
        for (std::size_t i = 0; i < length; ++i) {
            Token token = vocabulary[random() % vocabulary.size()];
            // Places eight tokens on each line: index 7 is at 1:8 and index 8 at 2:1. Lines matter
            // because a number that starts a line can be a paragraph name, while one after another
            // word cannot.
            token.location = models::SourceLocation(static_cast<std::int64_t>(i / 8 + 1), static_cast<std::int64_t>(i % 8 + 1));
            tokens.push_back(token);
        }
        TokenStream stream = stream_of(tokens);
        // Alternates between collecting errors and stating no mode. FAIL_FAST is left out because
        // it would rethrow from parse_division and end the test at the first malformed statement.
        host.mode = (round % 2 == 0) ? std::optional(plugins::ErrorRecoveryMode::COLLECT_ALL) : std::nullopt;
        const ProcedureDivisionContent content = parser.parse_division(stream);
        // Random content is also turned into nodes and then into a dictionary, so entries left
        // over from broken statements must survive those steps too.
        const models::NodePtr node = parser._create_ast_node(nullptr, content, models::SourceLocation(1, 1));
        ASSERT_TRUE(node);
        (void)node->to_dict();
    }
}

TEST(ProcedureRobustness, DeeplyNestedStatementsAreRefusedNotOverflowed) {
    std::string source = "P1.\n";
    // Each IF is nested in the one before it, giving 5000 levels. A recursive parser without a
    // depth limit could use up the call stack here, which would kill the process rather than fail
    // the test.
    for (int i = 0; i < 5000; ++i) source += "IF A ";
    source += "MOVE 1 TO C.\nP2. STOP RUN.\n";
    ModeHost host;
    ProcedureDivisionParser parser(&host);
    TokenStream stream = lex(source);
    const ProcedureDivisionContent content = parser.parse_division(stream);
    EXPECT_EQ(names(content.paragraphs), (std::vector<std::string>{"P1", "P2"}));
    // Resynchronisation stops at the next IF, so each run of 200 levels is refused in turn.
    ASSERT_FALSE(host.errors.empty());
    for (const std::string& error : host.errors) EXPECT_EQ(error, "Statements nested deeper than 200 levels");

    // Inline PERFORM bodies, alone or mixed with IF and EVALUATE, meet the same limit with the
    // same message; the paragraph after them is still read.
    for (const char* level : {"PERFORM UNTIL B ", "PERFORM UNTIL B IF A ", "PERFORM 3 TIMES EVALUATE A WHEN 1 "}) {
        // The mixed patterns open two levels per repetition, so 2000 rounds give 4000 levels.
        // Statement kinds must share one depth count; with separate counts, a mixture could go
        // deeper than the limit.
        std::string performs = "P1.\n";
        for (int i = 0; i < 2000; ++i) performs += level;
        ModeHost deep_host;
        ProcedureDivisionParser deep_parser(&deep_host);
        TokenStream deep = lex(performs + "MOVE 1 TO C.\nP2. STOP RUN.\n");
        const ProcedureDivisionContent deep_content = deep_parser.parse_division(deep);
        EXPECT_EQ(names(deep_content.paragraphs), (std::vector<std::string>{"P1", "P2"})) << level;
        ASSERT_FALSE(deep_host.errors.empty()) << level;
        for (const std::string& error : deep_host.errors) {
            EXPECT_EQ(error, "Statements nested deeper than 200 levels") << level;
        }
    }
}

// Every PROCEDURE DIVISION of the NIST suite parses to the end without an exception escaping,
// in fixed format as the front end lexes it.
TEST(ProcedureRobustness, TheNistCorpusParses) {
    const std::filesystem::path corpus = std::filesystem::path(FERROWICK_CORPUS_DIR) / "nist";
    // The corpus is optional, so a missing directory skips the test and does not fail it.
    if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
    int parsed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        if (entry.path().extension() != ".CBL") continue;
        // Binary mode keeps the bytes as they are, without line-end translation, so columns and
        // line ends reach the lexer unchanged.
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        TokenStream stream = TokenStream::from_lexer_tokens(_tokenize_source(text.str()).tokens, true);
        // parse expects to start at the division header, so the stream is moved to the first
        // PROCEDURE_DIVISION token. Sources without one are passed over and not counted.
        std::size_t header = 0;
        while (header < stream.size() && stream.tokens()[header].type != TokenType::PROCEDURE_DIVISION) ++header;
        if (header == stream.size()) continue;
        stream.seek(header);
        // A new host and parser for each source keep errors and state from one program out of the
        // next.
        ModeHost host;
        ProcedureDivisionParser parser(&host);
        models::NodePtr node;
        ASSERT_NO_THROW(node = parser.parse(stream)) << entry.path();
        ASSERT_TRUE(node);
        ++parsed;
    }
    // Guards against an empty success: if the extension filter or the header search stopped
    // matching, the loop would check nothing and still pass.
    EXPECT_GT(parsed, 400);
}

}  // namespace
}  // namespace ferrowick::parsers::divisions
