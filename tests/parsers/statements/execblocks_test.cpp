// The EXEC SQL / CICS / DLI parser and the block reader behind it.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "catalogkit.h"
#include "ferrowick/models/embedquery.h"
#include "ferrowick/models/program.h"
#include "ferrowick/parser.h"
#include "ferrowick/parsers/divisions/salvagepass.h"
#include "ferrowick/parsers/statements/hostcommands.h"
#include "ferrowick/preprocess.h"
#include "ferrowick/support/text.h"

namespace ferrowick::parsers::statements {
namespace {

using models::ExecSQLStatement;
using testkit::CatalogHarness;
using Names = std::vector<std::string>;

// Both ways of reading a block: slicing the source, and laying out the tokens.
class ExecBothModes : public ::testing::TestWithParam<bool> {};

// The -- comment ends with its line, so the FROM and WHERE on the next line still count for the
// tables and the where flag. Without that, everything up to END-EXEC would look like comment.
TEST_P(ExecBothModes, SqlTextKeepsLineBreaksAndCommentDoesNotSwallowTheBlock) {
    CatalogHarness h(
        "EXEC SQL\n"
        "    SELECT NAME INTO :WS-NAME -- pick the name\n"
        "      FROM CUSTOMER WHERE ID = :WS-ID\n"
        "END-EXEC.\n"
        "DISPLAY WS-NAME",
        GetParam());
    auto stmt = h.parse_as<ExecSQLStatement>();
    ASSERT_NE(stmt, nullptr);
    // Blanks at both ends of the block are dropped, but the indentation of later lines stays, here
    // six blanks before FROM. Both reading modes must give the same text.
    EXPECT_EQ(stmt->sql_text, "SELECT NAME INTO :WS-NAME -- pick the name\n      FROM CUSTOMER WHERE ID = :WS-ID");
    EXPECT_EQ(stmt->tables, Names{"CUSTOMER"});
    // Names come without the colon, in order of appearance.
    EXPECT_EQ(stmt->host_variables, (Names{"WS-NAME", "WS-ID"}));
    EXPECT_TRUE(stmt->where_present);
    EXPECT_EQ(stmt->location, models::SourceLocation(1, 1));
    EXPECT_EQ(h.next(), "DISPLAY");
    EXPECT_TRUE(h.host.errors.empty());
}

TEST_P(ExecBothModes, CicsCommandAndOrderedOptions) {
    CatalogHarness h(
        "EXEC CICS READ FILE('CUSTFILE')\n"
        "     INTO(WS-REC) RIDFLD(WS-KEY)\n"
        "     LENGTH(LENGTH OF WS-REC) NOHANDLE\n"
        "END-EXEC X",
        GetParam());
    auto stmt = h.parse_as<ExecCicsStatement>();
    ASSERT_NE(stmt, nullptr);
    EXPECT_EQ(stmt->statement_type, "EXEC-CICS");
    EXPECT_EQ(stmt->cics_command, "READ");
    // The command word is split off into cics_command, so this text starts at the first option.
    EXPECT_EQ(stmt->cics_text,
              "FILE('CUSTFILE')\n     INTO(WS-REC) RIDFLD(WS-KEY)\n     LENGTH(LENGTH OF WS-REC) NOHANDLE");
    // Copied into a vector so that the order of the options is compared along with their contents.
    std::vector<std::pair<std::string, std::string>> options(stmt->options.begin(), stmt->options.end());
    // LENGTH inside the parentheses belongs to the value of the outer LENGTH and must not open an
    // option of its own. An option without parentheses, such as NOHANDLE, has an empty value.
    EXPECT_EQ(options, (std::vector<std::pair<std::string, std::string>>{{"FILE", "'CUSTFILE'"},
                                                                        {"INTO", "WS-REC"},
                                                                        {"RIDFLD", "WS-KEY"},
                                                                        {"LENGTH", "LENGTH OF WS-REC"},
                                                                        {"NOHANDLE", ""}}));
    EXPECT_EQ(h.next(), "X");
}

TEST_P(ExecBothModes, DliFunctionAndArgumentsInCallOrder) {
    CatalogHarness h(
        "EXEC DLI GU USING PCB(1) SEGMENT(CUSTOMER) INTO(CUST-REC)\n"
        "   WHERE(CUSTNO = WS-CUSTNO) END-EXEC.",
        GetParam());
    auto stmt = h.parse_as<ExecImsStatement>();
    ASSERT_NE(stmt, nullptr);
    EXPECT_EQ(stmt->statement_type, "EXEC-IMS");
    EXPECT_EQ(stmt->ims_command, "GU");
    // Only the values in parentheses are arguments. The keywords, USING included, appear just in
    // ims_text.
    EXPECT_EQ(stmt->arguments, (Names{"1", "CUSTOMER", "CUST-REC", "CUSTNO = WS-CUSTNO"}));
    EXPECT_EQ(stmt->ims_text, "USING PCB(1) SEGMENT(CUSTOMER) INTO(CUST-REC)\n   WHERE(CUSTNO = WS-CUSTNO)");
    EXPECT_EQ(h.next(), "");
}

// With no END-EXEC the period closes the block. It is consumed but left out of the text, and the
// statement after it survives, at the cost of one error.
TEST_P(ExecBothModes, UnterminatedBlockIsReportedAndEndsWithItsSentence) {
    CatalogHarness h("EXEC SQL SELECT A FROM T\n  WHERE B = 1.\nDISPLAY 'X'.", GetParam());
    auto stmt = h.parse_as<ExecSQLStatement>();
    ASSERT_NE(stmt, nullptr);
    EXPECT_EQ(stmt->sql_text, "SELECT A FROM T\n  WHERE B = 1");
    ASSERT_EQ(h.host.errors.size(), 1u);
    EXPECT_EQ(h.host.errors[0], "EXEC SQL block has no END-EXEC: it was read up to the end of its sentence");
    EXPECT_EQ(h.next(), "DISPLAY");
}

// With neither END-EXEC nor a period the block runs to the end of the input. The end token itself
// must stay in the stream, since callers test for it to stop.
TEST_P(ExecBothModes, UnterminatedAtTheEndOfInput) {
    CatalogHarness h("EXEC CICS RETURN\n TRANSID('T1')", GetParam());
    auto stmt = h.parse_as<ExecCicsStatement>();
    ASSERT_NE(stmt, nullptr);
    EXPECT_EQ(stmt->cics_command, "RETURN");
    EXPECT_EQ(stmt->options.size(), 1u);
    EXPECT_EQ(h.host.errors.size(), 1u);
    ASSERT_NE(h.stream.peek(0), nullptr);
    EXPECT_EQ(h.stream.peek(0)->type, TokenType::EOF_);
}

// No node is produced, yet the block and its period are consumed. Otherwise READ and WRITE inside
// it would be parsed as file statements.
TEST_P(ExecBothModes, OtherBlocksAreSkippedWithAWarning) {
    CatalogHarness h("EXEC XYZ READ A WRITE B END-EXEC. DISPLAY 'X'", GetParam());
    EXPECT_EQ(h.parse(), nullptr);
    ASSERT_EQ(h.host.warnings.size(), 1u);
    EXPECT_EQ(h.host.warnings[0],
              "EXEC XYZ block skipped: only EXEC SQL, EXEC CICS and EXEC DLI blocks are read");
    EXPECT_EQ(h.host.warning_places[0].line, 1);
    EXPECT_EQ(h.next(), "DISPLAY");
}

// Runs each test of the suite twice. The flag is passed on as with_source: true lets the host
// offer the source text, false leaves only the tokens.
INSTANTIATE_TEST_SUITE_P(SourceAndTokens, ExecBothModes, ::testing::Bool());

struct SqlKindCase {
    const char* source;
    const char* class_name;
    const char* sql_text;
    const char* left;
};
void PrintTo(const SqlKindCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.source); }

class ExecSqlKinds : public ::testing::TestWithParam<SqlKindCase> {};

// The more specific SQL nodes are reached through their base type here, so class_name is what
// tells which one was built.
TEST_P(ExecSqlKinds, FactoryPicksTheNode) {
    const SqlKindCase& c = GetParam();
    CatalogHarness h(c.source);
    auto stmt = h.parse_as<ExecSQLStatement>();
    ASSERT_NE(stmt, nullptr);
    EXPECT_EQ(stmt->class_name(), c.class_name);
    EXPECT_EQ(stmt->sql_text, c.sql_text);
    EXPECT_EQ(h.next(), c.left);
}

// The comment row works only with the source at hand, which the harness offers by default: the
// apostrophe in can't would otherwise open a literal, and the END-EXEC in the comment could pass
// for the real one. An empty block is still a statement, with empty text.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ExecSqlKinds,
    ::testing::Values(
        SqlKindCase{"exec sql commit end-exec X", "TransactionControlStatement", "commit", "X"},
        SqlKindCase{"EXEC SQL FETCH C1 INTO :A END-EXEC", "FetchStatement", "FETCH C1 INTO :A", ""},
        SqlKindCase{"EXEC SQL DECLARE C1 CURSOR FOR SELECT A FROM T END-EXEC.", "DeclareCursorStatement",
                    "DECLARE C1 CURSOR FOR SELECT A FROM T", ""},
        // END-EXEC inside a literal does not end the block.
        SqlKindCase{"EXEC SQL SELECT 'END-EXEC' INTO :A FROM T END-EXEC. X", "ExecSQLStatement",
                    "SELECT 'END-EXEC' INTO :A FROM T", "X"},
        // A quote in a comment before END-EXEC on the same line: the source shows the comment.
        SqlKindCase{"EXEC SQL SELECT A INTO :B FROM T -- can't END-EXEC\n  WHERE C = 1\nEND-EXEC. X",
                    "ExecSQLStatement", "SELECT A INTO :B FROM T -- can't END-EXEC\n  WHERE C = 1", "X"},
        SqlKindCase{"EXEC SQL END-EXEC. X", "ExecSQLStatement", "", "X"}));

// DECIMAL(3, 5) asks for five decimals out of three digits, so no table declaration can be built.
// The block is kept as a plain SQL node and the problem is reported once.
TEST(ExecStatementParser, InvalidDeclareTableFallsBackToPlainNode) {
    CatalogHarness h("EXEC SQL DECLARE T TABLE (A DECIMAL(3, 5)) END-EXEC.");
    auto stmt = h.parse_as<ExecSQLStatement>();
    ASSERT_NE(stmt, nullptr);
    EXPECT_EQ(stmt->class_name(), "ExecSQLStatement");
    EXPECT_EQ(h.host.errors.size(), 1u);
}

TEST(ExecStatementParser, FixedFormatSliceOfTheNormalizedSource) {
    // Program text in columns 8-72, sequence numbers after column 72.
    auto line = [](std::string text) {
        // Pads the text to exactly 72 columns, so the sequence number starts in column 73, outside
        // the program text.
        text.resize(72, ' ');
        return text + "SEQ00001\n";
    };
    // Kept in a variable because its length fixes the number of padding blanks in the expected
    // text: it has 48 characters, so 72 - 48 = 24 blanks follow MAPSET('S1').
    const std::string first = "000100     EXEC CICS SEND MAP('M1') MAPSET('S1')";
    const std::string fixed = line(first) + "000200*    a comment line inside the block\n" +
                              line("000300          FROM(M1O) ERASE") + "000400     END-EXEC.\n" +
                              "000500     DISPLAY 'X'.\n";
    const std::string normalized = preprocess::normalize_fixed_format(support::splitlines(fixed));
    // Started empty, then given its stream and its source lines by hand, because here the tokens
    // come from the fixed-format text while the host offers the normalized one.
    CatalogHarness h("");
    h.stream = TokenStream::from_lexer_tokens(tokenize_cobol(fixed), true);
    // The replaced stream does not carry the harness context, so it has to be attached again
    // before parsing.
    h.stream.context(&h.context);
    h.host.lines = support::SourceLines(support::splitlines(normalized));
    auto stmt = h.parse_as<ExecCicsStatement>();
    ASSERT_NE(stmt, nullptr);
    EXPECT_EQ(stmt->cics_command, "SEND");
    // The slice keeps the blanks up to column 72 and the emptied comment line.
    EXPECT_EQ(stmt->cics_text,
              "MAP('M1') MAPSET('S1')" + std::string(72 - first.size(), ' ') + "\n\n" + std::string(16, ' ') + "FROM(M1O) ERASE");
    // MAP, MAPSET, FROM and ERASE. The words of the comment line must not turn up as options.
    EXPECT_EQ(stmt->options.size(), 4u);
    EXPECT_EQ(h.next(), "DISPLAY");
}

// Token positions mean nothing in a text that does not hold the same words, so the block has to be
// rebuilt from the tokens.
TEST(ExecStatementParser, SourceThatDoesNotMatchTheTokensIsNotUsed) {
    CatalogHarness h("EXEC SQL COMMIT END-EXEC. X");
    h.host.lines = support::SourceLines(std::vector<std::string>{"something else entirely"});
    auto stmt = h.parse_as<ExecSQLStatement>();
    ASSERT_NE(stmt, nullptr);
    EXPECT_EQ(stmt->sql_text, "COMMIT");
    EXPECT_EQ(h.next(), "X");
}

TEST(ExecStatementParser, SourceWhoseEndDisagreesWithTheTokensIsNotUsed) {
    // The same words at EXEC, but END-EXEC stands elsewhere in this text.
    CatalogHarness h("EXEC SQL COMMIT END-EXEC. X");
    h.host.lines = support::SourceLines(std::vector<std::string>{"EXEC SQL ROLLBACK WORK END-EXEC."});
    auto stmt = h.parse_as<ExecSQLStatement>();
    ASSERT_NE(stmt, nullptr);
    // A slice of the offered line would have given ROLLBACK WORK.
    EXPECT_EQ(stmt->sql_text, "COMMIT");
    EXPECT_EQ(h.next(), "X");
}

// Through the front end, whose host offers the normalized source: a fixed-format program whose
// SQL comment holds a quote and the word END-EXEC keeps its exact text and its next statement.
TEST(ExecStatementParser, WholeProgramKeepsTheExactSqlText) {
    // The prefix fills the six sequence columns and the indicator column, so the text starts in
    // column 8.
    auto line = [](const std::string& text) { return "000000 " + text + "\n"; };
    const std::string source = line("IDENTIFICATION DIVISION.") + line("PROGRAM-ID. EXECSQL1.") +
                               line("PROCEDURE DIVISION.") + line("MAIN-PARA.") +
                               line("    EXEC SQL SELECT A INTO :B FROM T -- it's no END-EXEC") +
                               line("        WHERE C = 1") + line("    END-EXEC") + line("    DISPLAY B.");
    const ParseResult result = parse_cobol(source);
    ASSERT_NE(result.ast, nullptr);
    // A literal opened by the apostrophe in it's would show up here or in the statement count
    // below.
    EXPECT_TRUE(result.errors.empty());
    const auto statements = result.ast->get_all_statements();
    ASSERT_EQ(statements->size(), 2u);
    auto sql = std::dynamic_pointer_cast<ExecSQLStatement>((*statements)[0]);
    ASSERT_NE(sql, nullptr);
    // The 15 blanks are the seven prefix columns plus the eight blanks written before WHERE.
    EXPECT_EQ(sql->sql_text, "SELECT A INTO :B FROM T -- it's no END-EXEC\n" + std::string(15, ' ') + "WHERE C = 1");
    EXPECT_EQ((*statements)[1]->statement_type, "DISPLAY");
}

// A parenthesis inside a literal does not close the group, and nested pairs are counted: A gets x
// ')' (y). Blanks around a value are trimmed, doubled quotes stay doubled, commas between options
// are skipped, and an unclosed group runs to the end of the text.
TEST(ReadExecOptions, GroupsLiteralsAndStrayText) {
    std::vector<ExecOption> options = read_exec_options("A(x ')' (y)) , B ( 'p''q' ) C (unclosed");
    ASSERT_EQ(options.size(), 3u);
    EXPECT_EQ(options[0].name, "A");
    EXPECT_EQ(options[0].value, "x ')' (y)");
    EXPECT_EQ(options[1].value, "'p''q'");
    EXPECT_EQ(options[2].value, "unclosed");
    EXPECT_TRUE(read_exec_options("  ").empty());
    // A group with no name before it is dropped, so the first option is the one after it.
    EXPECT_EQ(read_exec_options("(stray) NAME")[0].name, "NAME");
}

// EXEC is claimed, EXECUTE and the other verbs without a parser keep the recovery's warning.
TEST(ExecStatementParser, UnsupportedVerbsStayUnclaimed) {
    for (const std::string& verb : parsers::divisions::UNSUPPORTED_VERBS()) {
        CatalogHarness h(verb + " X.");
        // The verb is added to the message because the loop covers a whole list.
        EXPECT_EQ(h.registry->find_parser(h.stream), nullptr) << verb;
    }
}

// Standing at EXEC is a precondition on the caller, so breaking it raises std::logic_error and not
// the ParseError used for bad COBOL input.
TEST(ReadExecBlock, RequiresExecNext) {
    TokenStream stream = testkit::lex("DISPLAY X");
    EXPECT_THROW(read_exec_block(stream), std::logic_error);
}

// Random word salad over the verbs of these parsers: the catalog never crashes or loops, with
// and without the source, and every step consumes.
TEST(ExecAndVerbParsers, RandomInputTerminates) {
    // Includes lone quotes, unpaired parentheses, comment marks and line breaks, so that literals
    // and blocks are often left open.
    const std::vector<std::string> words = {
        "EXEC", "SQL", "CICS", "DLI", "END-EXEC", "CALL", "USING", "BY", "VALUE", "CONTENT", "OMITTED", "RETURNING",
        "ON", "EXCEPTION", "OVERFLOW", "NOT", "END-CALL", "SET", "TO", "TRUE", "UP", "DOWN", "ADDRESS", "OF",
        "OPEN", "INPUT", "I-O", "READ", "NEXT", "INTO", "AT", "END", "INVALID", "KEY", "END-READ", "WRITE",
        "AFTER", "ADVANCING", "EOP", "REWRITE", "UNLOCK", "DISPLAY", "IF", "ELSE", "END-IF", "A", "B", "F1",
        "'Q'", "'", "\"", "--", "(", ")", ".", ",", "1", "\n", "\n", "PARA-X.\n"};
    // The seed is fixed, and the standard defines the output of this engine, so every run sees the
    // same inputs. Taking remainders keeps that true across libraries, which a standard
    // distribution would not.
    std::mt19937_64 engine(20261231);
    for (int round = 0; round < 300; ++round) {
        std::string source;
        // Gives 1 to 80 words, so the source is never empty.
        const std::size_t length = 1 + engine() % 80;
        for (std::size_t i = 0; i < length; ++i) {
            source += words[engine() % words.size()];
            source += ' ';
        }
        for (bool with_source : {true, false}) {
            CatalogHarness h(source, with_source);
            std::size_t steps = 0;
            while (h.stream.peek(0) != nullptr && h.stream.peek(0)->type != TokenType::EOF_) {
                // Each pass moves the stream by at least one token, so there can be no more passes
                // than tokens. Going past that means the position went backwards, and the source
                // is printed to reproduce it.
                ASSERT_LT(steps++, h.stream.size()) << source;
                const std::size_t before = h.stream.position();
                core::IStatementParser* parser = h.registry->find_parser(h.stream);
                if (parser != nullptr) {
                    try {
                        // Only the thrown type and the progress matter here, so the node is
                        // ignored. Anything other than a ParseError escapes the handler and fails
                        // the test.
                        parser->parse(h.stream);
                    } catch (const plugins::ParseError&) {
                        // a parser may reject its input; the procedure division recovers from it
                    }
                }
                // When no parser claims the token, or one throws before consuming anything, the
                // loop drops a token itself so that it goes on.
                if (h.stream.position() == before) h.stream.consume();
            }
        }
    }
}

}  // namespace
}  // namespace ferrowick::parsers::statements
