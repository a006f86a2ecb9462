// The COPY reader and the text functions of COPY expansion: what is and is not a COPY, the
// statement's parts and offsets, REPLACING as COBOL matches it, and the preparation of
// fixed-format text (comment lines, sequence and identification areas, continuation lines).
#include <gtest/gtest.h>

#include <ostream>
#include <random>

#include "ferrowick/preprocess.h"
#include "ferrowick/preprocess/includeclause.h"
#include "preprocess/copybook_test_support.h"

namespace ferrowick::preprocess {
namespace {

using Kind = ReplacingOperand::Kind;

// Stands outside the test because the fixture takes it as its parameter type and PrintTo overloads
// on it.
struct LexCase {
    const char* name;
    std::string text;  // stripped fixed form: the indicator first
    // The names in the order the statements appear, spelled as in the text: copy a gives a, not A.
    std::vector<std::string> members;
};
// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of LexCase. Without it a parameter would be printed as raw bytes instead of its name.
void PrintTo(const LexCase& c, std::ostream* os) { *os << c.name; }

class CopyLexerCases : public ::testing::TestWithParam<LexCase> {};

// The lexer is built with its default indicator position, the first column, which is why the texts
// of the cases begin with a space, an asterisk or a D.
TEST_P(CopyLexerCases, FindsTheMembers) {
    const LexCase& c = GetParam();
    CopyStatementLexer lexer(c.text);
    std::vector<std::string> members;
    for (const CopyStatement& statement : lexer.tokenize_copy_statements()) members.push_back(statement.member_name);
    EXPECT_EQ(members, c.members);
}

// Without a name generator the tests are numbered by position, so a case put in the middle
// renumbers those after it. A hyphen belongs to the word, hence COPY-TEST-1 holds no COPY. A
// literal member loses its quotes but keeps its path and extension. A COPY without a name gives no
// statement, and reading goes on to the next one.
INSTANTIATE_TEST_SUITE_P(
    Statements, CopyLexerCases,
    ::testing::Values(LexCase{"plain", " COPY EMPREC.\n", {"EMPREC"}},
                      LexCase{"lower case and two on a line", " copy a. COPY B.\n", {"a", "B"}},
                      LexCase{"comment line", "* COPY X.\n COPY Y.\n", {"Y"}},
                      LexCase{"debugging line", "D COPY X.\n", {}},
                      LexCase{"floating comment", " MOVE A TO B. *> COPY X.\n", {}},
                      LexCase{"inside a literal", " DISPLAY \"COPY X.\".\n", {}},
                      LexCase{"doubled quote in a literal", " DISPLAY 'IT''S COPY X'.\n", {}},
                      LexCase{"inside pseudo-text", " REPLACE ==COPY X.== BY ==Y==.\n", {}},
                      LexCase{"part of a word", " PERFORM COPY-TEST-1.\n", {}},
                      LexCase{"literal member", " COPY 'sub/rec.cpy'.\n", {"sub/rec.cpy"}},
                      LexCase{"after a level number", " 77  COPY K1W03.   VALUE 3543.\n", {"K1W03"}},
                      LexCase{"across lines", " COPY\n      EMPREC\n .\n", {"EMPREC"}},
                      LexCase{"SQL include", " EXEC SQL INCLUDE SQLCA END-EXEC.\n", {"SQLCA"}},
                      LexCase{"SQL other", " EXEC SQL SELECT A INTO :B FROM T END-EXEC.\n", {}},
                      LexCase{"no member", " COPY .\n COPY Z.\n", {"Z"}}));

// Reads one statement that uses most of the parts at once and runs over three lines, then a short
// one whose names are literals, so that the second also shows that reading resumes at the right
// place.
TEST(CopyStatementLexer, PartsOffsetsAndReplacing) {
    const std::string text =
        " 01 REC. COPY EMPREC OF PAYLIB SUPPRESS\n"
        "     REPLACING ==:TAG:== BY ==WS== 'A' BY 'B' X OF Y (1) BY Z\n"
        "     LEADING ==PRE== BY ==NEW==.\n"
        " COPY \"MEM\" IN \"LIB\".\n";
    CopyStatementLexer lexer(text);
    const std::vector<CopyStatement> statements = lexer.tokenize_copy_statements();
    // Must stop the test on a wrong count, because the references below index both entries.
    ASSERT_EQ(statements.size(), 2U);
    const CopyStatement& first = statements[0];
    EXPECT_EQ(first.member_name, "EMPREC");
    EXPECT_EQ(first.library_qualifier, "PAYLIB");
    EXPECT_TRUE(first.suppress);
    // The offsets form a half-open range into the text that was passed in, with end_index one past
    // the last character, so the difference is the length.
    EXPECT_EQ(text.substr(first.start_index, first.end_index - first.start_index), first.original_text);
    EXPECT_TRUE(first.original_text.starts_with("COPY EMPREC"));
    // The closing period belongs to the statement. If it were left out, replacing the range with
    // the copybook's text would leave a stray period behind.
    EXPECT_TRUE(first.original_text.ends_with("==NEW==."));
    EXPECT_EQ(first.source_location.line, 1);
    // Columns count from 1 and include the indicator: a space, 01, a space, REC. and another space
    // fill columns 1 to 9.
    EXPECT_EQ(first.source_location.column, 10);
    // Pseudo-text is kept without its == delimiters, a literal with its quotes. A qualified and
    // subscripted name such as X OF Y (1) is one operand, so OF here must not be taken for the
    // library qualifier. LEADING belongs to the last clause and leaves those before it at ALL.
    const std::vector<ReplacingClause> clauses = {
        {{Kind::PSEUDO_TEXT, ":TAG:"}, {Kind::PSEUDO_TEXT, "WS"}, ReplacingClause::Mode::ALL},
        {{Kind::LITERAL, "'A'"}, {Kind::LITERAL, "'B'"}, ReplacingClause::Mode::ALL},
        {{Kind::WORD, "X OF Y (1)"}, {Kind::WORD, "Z"}, ReplacingClause::Mode::ALL},
        {{Kind::PSEUDO_TEXT, "PRE"}, {Kind::PSEUDO_TEXT, "NEW"}, ReplacingClause::Mode::LEADING},
    };
    EXPECT_EQ(first.replacing_clauses, clauses);
    // A copy must hash like its source, as equal keys in a hashed container have to. The next
    // check needs only that these two different clauses get different values, which hashing does
    // not promise for every pair.
    EXPECT_EQ(clauses[0].hash(), ReplacingClause(clauses[0]).hash());
    EXPECT_NE(clauses[0].hash(), clauses[3].hash());
    const CopyStatement& second = statements[1];
    // Unlike a literal in REPLACING, a literal member or library name is stored without its
    // quotes.
    EXPECT_EQ(second.member_name, "MEM");
    EXPECT_EQ(second.library_qualifier, "LIB");
    EXPECT_EQ(second.source_location.line, 4);
    EXPECT_TRUE(lexer.warnings.empty());
    // Without OF/IN the qualifier is absent, not empty.
    EXPECT_FALSE(CopyStatementLexer(" COPY A.").tokenize_copy_statements()[0].library_qualifier);
}

TEST(CopyStatementLexer, FaultsAreWarningsAndTheRestIsRead) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> members;
        const char* warning;
    };
    // A faulty COPY whose member is known is still returned, while the INCLUDE without END-EXEC is
    // not. In each case the COPY B after the fault must be found, so a missing period or an open
    // == may not swallow the rest of the text.
    const Case cases[] = {
        {"no period", " COPY A\n MOVE X TO Y.\n COPY B.\n", {"A", "B"}, "no closing period"},
        {"unclosed pseudo-text", " COPY A REPLACING ==X== BY ==Y.\n COPY B.\n", {"A", "B"}, "Unclosed pseudo-text"},
        {"operand without BY", " COPY A REPLACING X Y.\n COPY B.\n", {"A", "B"}, "without BY"},
        {"include without END-EXEC", " EXEC SQL INCLUDE X.\n COPY B.\n", {"B"}, "END-EXEC"},
    };
    for (const Case& c : cases) {
        // The lexer needs a name here, as the warnings are kept in the object and are read after
        // the statements.
        CopyStatementLexer lexer(c.text);
        std::vector<std::string> members;
        for (const CopyStatement& statement : lexer.tokenize_copy_statements()) members.push_back(statement.member_name);
        EXPECT_EQ(members, c.members) << c.name;
        ASSERT_FALSE(lexer.warnings.empty()) << c.name;
        const LineWarning& warning = lexer.warnings[0];
        EXPECT_NE(warning.message.find(c.warning), std::string::npos) << c.name << ": " << warning.message;
        // At the statement's first word; the message names no place.
        EXPECT_EQ(warning.line, 1) << c.name;
        // Column 1 is the indicator, so the statement starts in column 2. For the INCLUDE case
        // that is the place of EXEC, not of INCLUDE.
        EXPECT_EQ(warning.column, 2) << c.name;
        EXPECT_EQ(warning.message.find("line"), std::string::npos) << c.name << ": " << warning.message;
    }
}

// With nullopt the first column is ordinary text. Read with an indicator, the C of the first COPY
// would be taken for one and the word would be lost. A *> comment still hides the COPY behind it.
TEST(CopyStatementLexer, FreeFormatHasNoIndicator) {
    CopyStatementLexer lexer("COPY A.\n*> COPY B.\n  COPY C.\n", std::nullopt);
    const auto statements = lexer.tokenize_copy_statements();
    ASSERT_EQ(statements.size(), 2U);
    EXPECT_EQ(statements[0].member_name, "A");
    EXPECT_EQ(statements[1].member_name, "C");
    EXPECT_EQ(statements[1].source_location.column, 3);
}

// Checks no particular result, only properties that must hold for any input: offsets in order and
// within the text, original_text equal to the range they mark, and no exception from reading or
// replacing.
TEST(CopyStatementLexer, FuzzedStatementsNeverBreakTheReader) {
    // The pieces that start with a line end put an asterisk or a hyphen into the indicator column.
    // The \xFF byte is not valid UTF-8, so the reader also has to get through broken text.
    const std::vector<std::string> pieces = {"COPY", " ", "A", ".", "==", "'", "\"", "REPLACING", "BY", "OF", "IN",
                                             "\n", "*>", "LEADING", "(", ")", ":", "EXEC", "SQL", "INCLUDE",
                                             "END-EXEC", "\n*", "\n-", "\xC3\xA9", "\xFF", "\t", ","};
    // The seed is fixed and the standard defines this engine's sequence, so a failing text comes
    // back on the next run. Taking remainders instead of a distribution keeps it the same across
    // libraries. Changing the list of pieces changes the texts.
    std::mt19937_64 random(12);
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        // From 0 to 39 pieces, so empty texts occur too.
        const std::size_t length = random() % 40;
        for (std::size_t i = 0; i < length; ++i) text += pieces[random() % pieces.size()];
        // The same text is read twice, once with the indicator in the first column and once as
        // free format.
        for (const std::optional<std::size_t> indicator : {std::optional<std::size_t>(0), std::optional<std::size_t>()}) {
            CopyStatementLexer lexer(text, indicator);
            for (const CopyStatement& statement : lexer.tokenize_copy_statements()) {
                // These two bounds are checked before the range is cut out, because substr throws
                // when its start lies past the end of the text.
                ASSERT_LE(statement.start_index, statement.end_index) << text;
                ASSERT_LE(statement.end_index, text.size()) << text;
                ASSERT_EQ(text.substr(statement.start_index, statement.end_index - statement.start_index),
                          statement.original_text);
                // The result is dropped; the call is there to show that whatever clauses the
                // reader accepts can be applied without failing.
                apply_replacing_clauses(text, statement.replacing_clauses, indicator);
            }
        }
    }
}

TEST(ApplyReplacingClauses, MatchedByTextWords) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<ReplacingClause> clauses;
        std::string expected;
    };
    // Builds a clause with pseudo-text on both sides, replacing all matches unless a mode is
    // given.
    const auto pseudo = [](std::string from, std::string to, ReplacingClause::Mode mode = ReplacingClause::Mode::ALL) {
        return ReplacingClause{{Kind::PSEUDO_TEXT, std::move(from)}, {Kind::PSEUDO_TEXT, std::move(to)}, mode};
    };
    // Words are compared without regard to case, literals exactly. A match may run over spaces,
    // line ends and comment lines, and what lies inside it goes with it: PIC, a comment line and X
    // become PIC Y on one line. Replaced text is not read again, so A B with A to B and B to C
    // gives B C and not C C. An empty replacement removes the words only, which leaves the space
    // before the period.
    const Case cases[] = {
        {"word, any case", " 05 old-name PIC X.\n", {{{Kind::WORD, "OLD-NAME"}, {Kind::WORD, "NEW-NAME"}}},
         " 05 NEW-NAME PIC X.\n"},
        {"not inside a longer word", " 05 OLD-NAME-2 PIC X.\n", {{{Kind::WORD, "OLD-NAME"}, {Kind::WORD, "N"}}},
         " 05 OLD-NAME-2 PIC X.\n"},
        {"pseudo-text across separators and lines", " 02 A  PIC\n X(5).\n", {pseudo("PIC X(5)", "PIC 9(3)")},
         " 02 A  PIC 9(3).\n"},
        {"comment lines ignored", " 02 A PIC\n*comment\n X.\n", {pseudo("PIC X", "PIC Y")}, " 02 A PIC Y.\n"},
        {"literal exactly", " VALUE 'a' 'A'.\n", {{{Kind::LITERAL, "'A'"}, {Kind::LITERAL, "'Z'"}}}, " VALUE 'a' 'Z'.\n"},
        {"tag inside a word", " 01 :TAG:-REC.\n 05 :TAG:-ID PIC 9.\n", {pseudo(":TAG:", "WS")},
         " 01 WS-REC.\n 05 WS-ID PIC 9.\n"},
        {"leading", " 05 PRE-A. 05 PRE-B.\n", {pseudo("PRE", "NEW", ReplacingClause::Mode::LEADING)},
         " 05 NEW-A. 05 NEW-B.\n"},
        {"trailing", " 05 A-IN. 05 B-IN.\n", {pseudo("-IN", "-OUT", ReplacingClause::Mode::TRAILING)},
         " 05 A-OUT. 05 B-OUT.\n"},
        {"first clause wins, replaced text is not matched again", " A B\n",
         {pseudo("A", "B"), pseudo("B", "C")}, " B C\n"},
        {"empty replacement deletes", " 05 X PIC X VALUE SPACE.\n", {pseudo("VALUE SPACE", "")}, " 05 X PIC X .\n"},
        {"the period is a word", " MOVE A TO B.\n", {pseudo("B.", "C.")}, " MOVE A TO C.\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(apply_replacing_clauses(c.text, c.clauses), c.expected) << c.name;
    // Without an indicator column the text may start with code right away.
    EXPECT_EQ(apply_replacing_clauses("05 A.\n", {pseudo("A", "B")}, std::nullopt), "05 B.\n");
}

TEST(ApplyReplaceStatements, EachStatementReplacesUpToTheNext) {
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    // A statement is overwritten by as many spaces as it has characters, 24 for the first one, so
    // the text after it keeps its columns. In the second case REPLACE ==C== drops the rule for A,
    // giving A D, and ALSO then adds A to E beside C to D, giving E D. In the third, the first
    // LAST OFF removes C to D and leaves A to B, and the second leaves no rule.
    const Case cases[] = {
        {"up to OFF, the statements blanked", " REPLACE ==A== BY ==B==.\n MOVE A TO C.\n REPLACE OFF.\n MOVE A TO C.\n",
         "                        \n MOVE B TO C.\n             \n MOVE A TO C.\n"},
        {"a new statement replaces the set, ALSO adds to it",
         " REPLACE ==A== BY ==B==. MOVE A C.\n REPLACE ==C== BY ==D==. MOVE A C.\n REPLACE ALSO ==A== BY ==E==. MOVE A C.\n",
         "                         MOVE B C.\n                         MOVE A D.\n                              MOVE E D.\n"},
        {"LAST OFF ends the latest ALSO, then the set before it",
         " REPLACE ==A== BY ==B==. MOVE A C.\n REPLACE ALSO ==C== BY ==D==. MOVE A C.\n REPLACE LAST OFF. MOVE A C.\n REPLACE LAST OFF. MOVE A C.\n",
         "                         MOVE B C.\n                              MOVE B D.\n                   MOVE B C.\n                   MOVE A C.\n"},
        {"literals and comment lines untouched", " REPLACE ==A== BY ==B==.\n*A\n DISPLAY 'A' A.\n",
         "                        \n*A\n DISPLAY 'A' B.\n"},
        {"REPLACE in a literal is no statement", " DISPLAY 'REPLACE ==A== BY ==B==.' A.\n", ""},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> result = apply_replace_statements(c.text);
        // An empty expectation stands for no result at all: the function returns nullopt when it
        // has applied no REPLACE statement, which is different from returning the text unchanged.
        if (c.expected.empty()) {
            EXPECT_FALSE(result) << c.name;
        } else {
            // The fallback text equals none of the expectations, so a missing result shows up as a
            // plain mismatch instead of an access to an empty optional.
            EXPECT_EQ(result.value_or("(none)"), c.expected) << c.name;
        }
    }
    std::vector<LineWarning> warnings;
    EXPECT_FALSE(apply_replace_statements("\n REPLACE ==A== BY ==B==\n MOVE A TO C.\n", 0, &warnings));
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_NE(warnings[0].message.find("in REPLACE"), std::string::npos) << warnings[0].message;
    EXPECT_EQ(warnings[0].line, 2);
    EXPECT_EQ(warnings[0].column, 2);
    // Emptied so that the count below covers the next call alone.
    warnings.clear();
    EXPECT_FALSE(apply_replace_statements(" REPLACE LAST ==A== BY ==B==.\n MOVE A TO C.\n", 0, &warnings));
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_EQ(warnings[0].message, "REPLACE LAST without OFF: not applied");
}

TEST(TextPreparation, CommentLinesSequenceAreaAndContinuations) {
    const std::string seq = "000100";
    // Comment and debugging lines become empty; the line count stays.
    EXPECT_EQ(remove_comment_lines(seq + "* NOTE\n" + seq + " CODE\n" + seq + "D DEBUG\n" + seq + "/PAGE\r\n"),
              "\n" + seq + " CODE\n\n\n");
    // With false the text is free format: a line that is wholly a comment is emptied, but a
    // comment behind code stays.
    EXPECT_EQ(remove_comment_lines("*> note\nCODE *> x\n", false), "\nCODE *> x\n");
    // Columns 1-6 and 73 on go; tabs are expanded first.
    const std::string line72 = seq + " " + std::string(64, 'A') + "B" + "IDENTAREA";
    // Six columns of sequence number, one space, 64 letters A and the B make exactly 72, so the B
    // is the last character kept and IDENTAREA starts in column 73.
    EXPECT_EQ(strip_sequence_area(line72 + "\n"), " " + std::string(64, 'A') + "B\n");
    // The tab reaches to column 8 and puts X in column 9; taking off six columns leaves two spaces
    // before it. A line shorter than the sequence area becomes empty but stays a line.
    EXPECT_EQ(strip_sequence_area("\tX\nAB\n"), "  X\n\n");
    // The accented letter is two bytes but one column, so the area ends after it. Counting bytes
    // would cut the letter in half.
    EXPECT_EQ(strip_sequence_area("12345" + std::string("\xC3\xA9") + "  X"), "  X");
    // A continued literal runs through column 72; a continued word joins its first text.
    const std::string literal_open = "     MOVE 'ABC";
    const std::string continued = literal_open + "\n-    'DEF' TO X.\n";
    const std::string joined = normalize_continuation_lines(continued);
    // Once the sequence area is gone, column 72 is column 66. The open literal is 14 characters
    // long, so 52 spaces are added, and they become part of its value, before the text behind the
    // continuation's quote is joined on. The emptied second line keeps the line count.
    EXPECT_EQ(joined, literal_open + std::string(66 - literal_open.size(), ' ') + "DEF' TO X.\n\n");
    EXPECT_EQ(normalize_continuation_lines(" MOVE WS-LONG-\n-       NAME TO X.\n"), " MOVE WS-LONG-NAME TO X.\n\n");
    // There is no line before it to join to, so only the hyphen is blanked and the text stays.
    EXPECT_EQ(normalize_continuation_lines("-  STRAY\n"), "   STRAY\n");
    EXPECT_EQ(normalize_continuation_lines("-  FREE\n", std::nullopt), "-  FREE\n");
    // The identification area never reaches a joined line.
    const std::string with_area = seq + " " + std::string(58, ' ') + "'ABCDE" + "SEQ00010\n" + seq + "-    'FG'.\n";
    EXPECT_EQ(normalize_continuation_lines(strip_sequence_area(with_area)).find("SEQ"), std::string::npos);
    // CR LF, a lone CR, a form feed and U+0085 each become one line end. The literals are split
    // because D and E are hexadecimal digits and would otherwise be read as part of the escape
    // before them.
    EXPECT_EQ(normalize_line_ends("A\r\nB\rC\x0C" "D\xC2\x85" "E"), "A\nB\nC\nD\nE");
}

TEST(TextPreparation, PreparedFixedFormatIsNotCutAtColumn72) {
    // 6 + 1 + 80 makes 87 columns, well past 72. The line must come out whole, because the input
    // counts as prepared already.
    const std::string long_line = "      " + std::string(" ") + std::string(80, 'X');
    std::vector<std::string> warnings;
    const std::string out = normalize_prepared_fixed_format({long_line, "      *comment", "", "      C  Y"}, &warnings);
    // Unlike strip_sequence_area, this keeps the first six columns. The lines come in without line
    // ends and get one each, the comment line is emptied, and the unknown indicator C is replaced
    // by a space with its text kept as code.
    EXPECT_EQ(out, "       " + std::string(80, 'X') + "\n\n\n         Y\n");
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_NE(warnings[0].find("Line 4: unknown indicator 'C'"), std::string::npos);
}

}  // namespace
}  // namespace ferrowick::preprocess
