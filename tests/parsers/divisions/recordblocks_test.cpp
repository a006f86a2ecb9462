/*
 * Checks how the clauses of a file description entry become a JSON map, and where the reader
 * leaves the token stream when it stops. Each table row is lexed, parsed by a new parser and
 * dumped to text, then the next token is read from the same stream, so a row pins both the result
 * and the stopping point. A separate test feeds hand-built tokens to the static check that decides
 * whether a level number begins a record.
 */
#include "ferrowick/parsers/divisions/recordblocks.h"

#include <gtest/gtest.h>

#include "ferrowick/support/json.h"
#include "../statements/tokenkit.h"

namespace ferrowick::parsers::divisions {
namespace {

using testkit::lex;
using testkit::next_value;
using testkit::stream_of;
using testkit::tok;

struct FdCase {
    const char* clauses;  // the entry after its file name
    // Compared as text with what dumps prints, so key order and spacing count: block_contains must
    // print min before max.
    const char* expected;
    // Value of the next token once the parser has returned. For ". X" the period is consumed and X
    // is left; without a period the token that ended the entry stays in the stream, such as 01 or
    // PROCEDURE.
    const char* left;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of FdCase. Without it a failing row would be shown as the raw bytes of the struct.
void PrintTo(const FdCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.clauses); }

class FdClauses : public ::testing::TestWithParam<FdCase> {};

TEST_P(FdClauses, ClauseMap) {
    const FdCase& c = GetParam();
    TokenStream stream = lex(c.clauses);
    // The parse has to come before next_value, because it moves the stream that the second check
    // reads.
    EXPECT_EQ(support::dumps(FileDescriptionClauseParser().parse_fd_clauses(stream)), c.expected);
    EXPECT_EQ(next_value(stream), c.left);
}

// A lone number is the max and leaves min null, except under VARYING, where TO 100 gives 100 for
// both. The depending_on key appears only with VARYING and is null when no name is given. A
// repeated clause updates its first entry: BLOCK 1 and later BLOCK 5 RECORDS give min 1 and max 5,
// still printed before recording_mode.
INSTANTIATE_TEST_SUITE_P(
    Forms, FdClauses,
    ::testing::Values(
        FdCase{". X", "{}", "X"},
        FdCase{"BLOCK CONTAINS 0 RECORDS.", R"({"block_contains": {"min": null, "max": 0, "unit": "RECORDS"}})", ""},
        FdCase{"BLOCK CONTAINS 2 TO 10 RECORDS.", R"({"block_contains": {"min": 2, "max": 10, "unit": "RECORDS"}})", ""},
        FdCase{"BLOCK 800 CHARACTERS.", R"({"block_contains": {"min": null, "max": 800, "unit": "CHARACTERS"}})", ""},
        FdCase{"RECORD CONTAINS 80 CHARACTERS.", R"({"record": {"varying": false, "min": null, "max": 80}})", ""},
        FdCase{"RECORD CONTAINS 20 TO 80.", R"({"record": {"varying": false, "min": 20, "max": 80}})", ""},
        FdCase{"RECORD IS VARYING IN SIZE FROM 10 TO 100 CHARACTERS DEPENDING ON REC-LEN.",
               R"({"record": {"varying": true, "min": 10, "max": 100, "depending_on": "REC-LEN"}})", ""},
        FdCase{"RECORD VARYING TO 100.", R"({"record": {"varying": true, "min": 100, "max": 100, "depending_on": null}})",
               ""},
        FdCase{"LABEL RECORD IS STANDARD.", R"({"label_records": "STANDARD"})", ""},
        FdCase{"LABEL RECORDS ARE OMITTED.", R"({"label_records": "OMITTED"})", ""},
        FdCase{"LABEL RECORDS ARE HDR-REC.", R"({"label_records": "HDR-REC"})", ""},
        FdCase{"LABEL RECORDS XXX.", R"({"label_records": "XXX"})", ""},
        FdCase{"LABEL RECORD STANDARD RECORD CONTAINS 80.",
               R"({"label_records": "STANDARD", "record": {"varying": false, "min": null, "max": 80}})", ""},
        // A clause list ends at the next clause word, RECORD too.
        FdCase{"DATA RECORD IS R1 RECORD CONTAINS 240 CHARACTERS.",
               R"({"data_records": ["R1"], "record": {"varying": false, "min": null, "max": 240}})", ""},
        FdCase{"DATA RECORDS ARE R1, R2; RECORD 80.",
               R"({"data_records": ["R1", "R2"], "record": {"varying": false, "min": null, "max": 80}})", ""},
        FdCase{"DATA RECORDS ARE REC-A REC-B.", R"({"data_records": ["REC-A", "REC-B"]})", ""},
        FdCase{"DATA RECORD IS REC-A.", R"({"data_records": ["REC-A"]})", ""},
        FdCase{"RECORDING MODE IS f.", R"({"recording_mode": "f"})", ""},
        FdCase{"CODE-SET IS EBCDIC-037.", R"({"code_set": "EBCDIC-037"})", ""},
        FdCase{"LINAGE IS 60 LINES WITH FOOTING AT 55.", R"({"linage": "IS 60 LINES WITH FOOTING AT 55"})", ""},
        FdCase{"VALUE OF FILE-ID IS 'X'.", R"({"value_of": "OF FILE-ID IS X"})", ""},
        FdCase{"IS EXTERNAL IS GLOBAL.", R"({"external": true, "global": true})", ""},
        FdCase{"BLOCK 1 RECORDING F BLOCK 5 RECORDS.",
               R"({"block_contains": {"min": 1, "max": 5, "unit": "RECORDS"}, "recording_mode": "F"})", ""},
        // Numbers too large for an integer are no integers.
        FdCase{"RECORD CONTAINS 1234567890123456789012345678901234567890 CHARACTERS.",
               R"({"record": {"varying": false, "min": null, "max": null}})", ""},
        // No period: the entry ends at the first record's level number, or at a division header.
        FdCase{"RECORDING MODE F\n01 IN-REC.", R"({"recording_mode": "F"})", "01"},
        FdCase{"RECORDING MODE F 01 FILLER.", R"({"recording_mode": "F"})", "01"},
        FdCase{"RECORDING MODE F\nPROCEDURE DIVISION.", R"({"recording_mode": "F"})", "PROCEDURE"},
        FdCase{"RECORDING MODE F\nWORKING-STORAGE SECTION.", R"({"recording_mode": "F"})", "WORKING-STORAGE"},
        FdCase{"RECORDING MODE F\nFD NEXT-FILE.", R"({"recording_mode": "F"})", "FD"}));

TEST(FdClauses, LevelNumberTests) {
    // A level number followed (past line ends) by a name begins a record; by a keyword it does not.
    struct Case {
        // Built by hand so that the token kinds are set outright and do not depend on how the
        // lexer classifies 01 or 77.
        std::vector<Token> tokens;
        bool starts;
    } cases[] = {
        {{tok(TokenType::LEVEL_NUMBER, "01"), tok(TokenType::NEWLINE, "\n"), tok(TokenType::IDENTIFIER, "REC")}, true},
        {{tok(TokenType::LEVEL_NUMBER, "01"), tok(TokenType::IDENTIFIER, "filler")}, true},
        {{tok(TokenType::LEVEL_NUMBER, "77"), tok(TokenType::CHARACTERS, "CHARACTERS")}, false},
        {{tok(TokenType::LEVEL_NUMBER, "01")}, false},
    };
    for (const Case& c : cases) {
        TokenStream stream = stream_of(c.tokens);
        // The size identifies the row in a failure. Two rows have size 2, but they expect opposite
        // results, so the printed values tell them apart.
        EXPECT_EQ(FileDescriptionClauseParser::_level_starts_record(stream), c.starts) << c.tokens.size();
    }
}

}  // namespace
}  // namespace ferrowick::parsers::divisions
