// The whole-program parse: options, recovery modes, the compiler-directing text passed over,
// program boundaries, the USING phrase, file reading and hostile input.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "ferrowick/models/fielddefs.h"
#include "ferrowick/models/program.h"
#include "ferrowick/models/statements.h"
#include "ferrowick/parser.h"
#include "ferrowick/support/json.h"

namespace ferrowick {
namespace {

using plugins::ErrorRecoveryMode;

// Fixed-format text: every line starts in column 8 (Area A).
std::string fixed(const std::vector<std::string>& lines) {
    std::string text;
    // The seven blanks stand for the sequence area in columns 1 to 6 and the indicator in column
    // 7. Blanks at the start of an entry come on top, so "    STOP RUN." begins in column 12. An
    // empty entry becomes a bare line end and still counts as a line, which keeps the numbers of
    // the lines behind it right.
    for (const std::string& line : lines) text += (line.empty() ? std::string() : "       " + line) + "\n";
    return text;
}

// Nine lines with three divisions, one data item and two statements. Many tests rely on these
// counts and on the indices: 4 is the data item, 5 the PROCEDURE DIVISION header, 6 the paragraph
// name, 7 the MOVE and 8 the STOP RUN. A line added here shifts all of them.
const std::vector<std::string> SMALL_PROGRAM = {
    "IDENTIFICATION DIVISION.", "PROGRAM-ID. SMALL.",        "DATA DIVISION.",
    "WORKING-STORAGE SECTION.", "01  WS-A  PIC X(4).",      "PROCEDURE DIVISION.",
    "MAIN-PARA.",               "    MOVE 'ABCD' TO WS-A",  "    STOP RUN."};

std::vector<std::string> with_lines(std::vector<std::string> lines, std::size_t at,
                                    const std::vector<std::string>& inserted) {
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), inserted.begin(), inserted.end());
    return lines;
}

TEST(ParseCobol, SmallProgramEndToEnd) {
    const ParseResult result = parse_cobol(fixed(SMALL_PROGRAM), {.filename = "SMALL.cbl"});
    ASSERT_NE(result.ast, nullptr);
    EXPECT_TRUE(result.errors.empty());
    EXPECT_TRUE(result.warnings.empty());
    EXPECT_EQ(result.ast->program_name, "SMALL");
    EXPECT_EQ(result.line_count, 9);
    // The program has no ENVIRONMENT DIVISION, and the table counts only the divisions that are
    // there.
    EXPECT_EQ(result.ast->division_table().size(), 3U);
    EXPECT_EQ(result.ast->get_all_statements()->size(), 2U);
    // The DATA DIVISION was there when the PROCEDURE DIVISION was read: the data names reach
    // the statement parsers, and the items sit in their section.
    EXPECT_EQ(result.ast->data_division()->find_section("WORKING-STORAGE")->fielddefs.size(), 1U);
}

TEST(ParseCobol, FormatIsDetectedOrForced) {
    // The same program in free format, from column 1.
    std::string free_text;
    for (const std::string& line : SMALL_PROGRAM) free_text += line + "\n";
    const ParseResult detected = parse_cobol(free_text);
    ASSERT_NE(detected.ast, nullptr);
    EXPECT_TRUE(detected.errors.empty());
    EXPECT_EQ(detected.ast->program_name, "SMALL");
    // Column 1 confirms that the text was read as free format; a fixed-format header starts in
    // column 8 at the earliest.
    EXPECT_EQ(detected.ast->identification_division()->location->column, 1);

    // Forced to fixed format, columns 1-7 are no program text: the header is lost.
    const ParseResult forced = parse_cobol(free_text, {.fixed_format = true});
    // Without its first seven characters the header reads ICATION DIVISION. Both outcomes are
    // accepted, no program at all or one under another name, and the null test has to come first
    // because the other side dereferences the pointer.
    EXPECT_TRUE(forced.ast == nullptr || forced.ast->program_name != "SMALL");

    // A fixed-format text that detection would take for free format (one line past column
    // 80) parses when the format is given.
    std::vector<std::string> lines = SMALL_PROGRAM;
    // Seven blanks from fixed, 13 characters of statement and 70 blanks put the X in column 91.
    // Fixed format reads program text up to column 72 only, so the X has no effect once the format
    // is given.
    lines.back() = "    STOP RUN." + std::string(70, ' ') + "X";
    const ParseResult given = parse_cobol(fixed(lines), {.fixed_format = true});
    ASSERT_NE(given.ast, nullptr);
    EXPECT_EQ(given.ast->program_name, "SMALL");
}

TEST(ParseCobol, OneDefinitionOfALine) {
    // LF, CR LF and CR end a line; the characters other texts take for line ends (VT, FF,
    // FS/GS/RS, NEL, LS, PS) are white space inside a line. Either way the statements stay on
    // lines 8 and 9 of the nine, in both formats.
    struct Case {
        const char* name;
        std::string line_end;
        std::string space;  // put after the paragraph name and inside the MOVE
    };
    const Case cases[] = {
        {"LF", "\n", " "},           {"CR LF", "\r\n", " "},     {"CR", "\r", " "},
        {"FF", "\n", "\f"},          {"VT", "\n", "\v"},          {"FF and VT with CR", "\r", "\f\v"},
        {"FS GS RS", "\n", "\x1C\x1D\x1E"}, {"NEL", "\r\n", "\xC2\x85"}, {"LS PS", "\n", "\xE2\x80\xA8\xE2\x80\xA9"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = SMALL_PROGRAM;
        lines[6] = "MAIN-PARA." + c.space;
        lines[7] = "    MOVE 'ABCD'" + c.space + "TO WS-A";
        for (const bool fixed_format : {true, false}) {
            std::string text;
            // The last line gets a line end too, and the count must still be nine: a closing line
            // end does not open a tenth line.
            for (const std::string& line : lines) text += (fixed_format ? "       " : "") + line + c.line_end;
            // No format is passed, so detection has to find the right one among these characters
            // as well.
            const ParseResult result = parse_cobol(text);
            const std::string label = std::string(c.name) + (fixed_format ? " fixed" : " free");
            EXPECT_EQ(result.line_count, 9) << label;
            EXPECT_TRUE(result.errors.empty()) << label << ": " << (result.errors.empty() ? "" : result.errors[0]);
            ASSERT_NE(result.ast, nullptr) << label;
            const auto statements = result.ast->get_all_statements();
            // The assertion guards the two index accesses below, which would otherwise read past
            // the end of a shorter list.
            ASSERT_EQ(statements->size(), 2U) << label;
            EXPECT_EQ((*statements)[0]->location->line, 8) << label;
            EXPECT_EQ((*statements)[1]->location->line, 9) << label;
        }
    }
}

TEST(ParseCobol, IdentificationErrorIsRecordedOrRaised) {
    // AUTHOR stands where PROGRAM-ID should be, so the IDENTIFICATION DIVISION cannot be read in
    // full. The collecting mode notes one error and goes on to the two divisions behind it.
    const std::string text = fixed({"IDENTIFICATION DIVISION.", "AUTHOR. NOBODY.", "DATA DIVISION.",
                                    "WORKING-STORAGE SECTION.", "01 WS-A PIC X.", "PROCEDURE DIVISION.",
                                    "MAIN-PARA.", "    STOP RUN."});
    const ParseResult collected = parse_cobol(text);
    ASSERT_EQ(collected.errors.size(), 1U);
    ASSERT_NE(collected.ast, nullptr);
    EXPECT_NE(collected.ast->data_division(), nullptr);
    EXPECT_NE(collected.ast->procedure_division(), nullptr);
    ASSERT_FALSE(collected.diagnostics.empty());
    EXPECT_EQ(collected.diagnostics.front().severity, Diagnostic::Severity::ERROR);
    EXPECT_GT(collected.diagnostics.front().line, 0);

    // The same text under FAIL_FAST gives no result at all: the error leaves parse_cobol as an
    // exception.
    EXPECT_THROW(parse_cobol(text, {.error_recovery = ErrorRecoveryMode::FAIL_FAST}), plugins::ParseError);
}

// Under DECIMAL-POINT IS COMMA a comma between digits is the decimal point: `3,14` is one
// number (it used to lex as 3 and 14, giving MOVE and IF errors), and the reader's warning
// that such numbers misparse is not recorded. Without the clause the comma stays a separator.
TEST(ParseCobol, DecimalPointIsCommaReadsCommaNumbers) {
    const auto program = [](bool comma) {
        std::vector<std::string> lines = {"IDENTIFICATION DIVISION.", "PROGRAM-ID. COMMAS.", "ENVIRONMENT DIVISION.",
                                          "CONFIGURATION SECTION.", "SPECIAL-NAMES.",
                                          comma ? "    DECIMAL-POINT IS COMMA." : "    CURRENCY SIGN IS '$'.",
                                          "DATA DIVISION.", "WORKING-STORAGE SECTION.", "01 WS-N PIC 9V99.",
                                          "PROCEDURE DIVISION.", "MAIN-PARA.", "    MOVE 3,14 TO WS-N.",
                                          "    IF WS-N EQUAL TO 3,14 DISPLAY 'SAME'.", "    STOP RUN."};
        return fixed(lines);
    };
    const ParseResult result = parse_cobol(program(true));
    EXPECT_TRUE(result.errors.empty()) << (result.errors.empty() ? "" : result.errors[0]);
    EXPECT_TRUE(result.warnings.empty()) << (result.warnings.empty() ? "" : result.warnings[0]);
    ASSERT_NE(result.ast, nullptr);
    // The search goes by class name and returns base pointers, hence the cast below. The size is
    // asserted first because the cast reads element 0.
    const auto moves = result.ast->find_all_by_type("MoveStatement");
    ASSERT_EQ(moves.size(), 1U);
    // The source keeps the comma as it was written; the number is not rewritten with a point.
    EXPECT_EQ(std::dynamic_pointer_cast<models::statements::MoveStatement>(moves[0])->source, "3,14");

    const ParseResult plain = parse_cobol(program(false));
    EXPECT_FALSE(plain.errors.empty());
}

TEST(ParseCobol, LexicalErrorsCarryTheirPlace) {
    // The text starts in column 1 and is read as free format. The tilde, which belongs to no COBOL
    // word, stands on the fifth line.
    std::string text = "IDENTIFICATION DIVISION.\nPROGRAM-ID. LEX.\nPROCEDURE DIVISION.\nMAIN-PARA.\n"
                       "    DISPLAY 'A' ~ 'B'\n    STOP RUN.\n";
    const ParseResult collected = parse_cobol(text);
    ASSERT_FALSE(collected.errors.empty());
    // The place goes with the diagnostic; the text names none.
    const auto error = std::find_if(collected.diagnostics.begin(), collected.diagnostics.end(),
                                    [](const Diagnostic& d) { return d.kind == DiagnosticKind::LEXER_ERROR; });
    ASSERT_NE(error, collected.diagnostics.end());
    EXPECT_EQ(error->line, 5);
    EXPECT_EQ(error->message.find("line"), std::string::npos) << error->message;
    // The lexical error does not cost the program when errors are collected. Under FAIL_FAST it
    // surfaces as LexerError, a different type from the ParseError that the missing PROGRAM-ID
    // gives.
    ASSERT_NE(collected.ast, nullptr);
    EXPECT_EQ(collected.ast->program_name, "LEX");
    EXPECT_THROW(parse_cobol(text, {.error_recovery = ErrorRecoveryMode::FAIL_FAST}), LexerError);
}

TEST(ParseCobol, CopyIsSkippedWithAWarningNamingTheMember) {
    // The pseudo-text ==WS.== holds a period of its own, and the period that ends the COPY comes
    // after the closing ==. A reader that stopped at the first period would leave the rest of the
    // line behind as program text.
    const auto lines = with_lines(SMALL_PROGRAM, 5, {"COPY CUSTREC REPLACING ==:P:== BY ==WS.==.", "01  WS-B PIC X."});
    const ParseResult result = parse_cobol(fixed(lines));
    ASSERT_NE(result.ast, nullptr);
    EXPECT_TRUE(result.errors.empty());
    ASSERT_EQ(result.warnings.size(), 1U);
    EXPECT_TRUE(result.warnings[0].starts_with("COPY CUSTREC skipped")) << result.warnings[0];
    EXPECT_EQ(result.diagnostics[0].line, 6);
    // Nothing else is lost: the period inside the pseudo-text does not end the statement.
    const auto storage = result.ast->data_division()->find_section("WORKING-STORAGE");
    // WS-A from the base program comes first and WS-B, on the line after the COPY, second.
    ASSERT_EQ(storage->fielddefs.size(), 2U);
    EXPECT_EQ(storage->fielddefs[1]->name, "WS-B");
}

TEST(ParseCobol, DiagnosticsCarryAKindAndASubject) {
    // One program with one of each: a COPY, a verb without parser, words no parser claims, an
    // END PROGRAM naming another program, and a lexical error. Texts stay as they were.
    const std::string text = "IDENTIFICATION DIVISION.\nPROGRAM-ID. KINDS.\nDATA DIVISION.\n"
                             "WORKING-STORAGE SECTION.\nCOPY CUSTREC.\nPROCEDURE DIVISION.\nMAIN-PARA.\n"
                             "    SEND CD-OUT FROM X.\n    DISPLAY 'A' ~ 'B'.\n    STOP RUN.\nEND PROGRAM OTHER.\n";
    // What a row asks of its diagnostic: the kind finds it, the subject is the word it is about,
    // and the message is compared by its start only, so its tail may change freely.
    struct Expected {
        DiagnosticKind kind;
        std::string subject;
        std::string text_start;
    };
    const Expected expected[] = {
        {DiagnosticKind::LEXER_ERROR, "~", ""},
        {DiagnosticKind::COPY_SKIPPED, "CUSTREC", "COPY CUSTREC skipped"},
        {DiagnosticKind::UNSUPPORTED_STATEMENT, "SEND", "Unsupported statement 'SEND' at line 8"},
        {DiagnosticKind::END_PROGRAM_MISMATCH, "OTHER", "END PROGRAM OTHER does not name"},
    };
    const ParseResult result = parse_cobol(text);
    for (const Expected& e : expected) {
        // The search goes by kind and takes the first match. The order of the diagnostics plays no
        // part, and neither does any further one this text may give rise to.
        const auto found = std::find_if(result.diagnostics.begin(), result.diagnostics.end(),
                                        [&](const Diagnostic& d) { return d.kind == e.kind; });
        ASSERT_NE(found, result.diagnostics.end()) << core::name(e.kind);
        EXPECT_EQ(found->subject, e.subject) << core::name(e.kind);
        EXPECT_TRUE(found->message.starts_with(e.text_start)) << found->message;
    }
    // This kind has no row in the table; here only its printed name is checked.
    EXPECT_EQ(core::name(DiagnosticKind::UNPARSED_TOKENS), "unparsed_tokens");
}

TEST(ParseCobol, DiagnosticsHaveAPlaceAndNoRawControlCharacters) {
    // A control character in a word reaches the message escaped; each of these diagnostics
    // stands where its text does.
    struct Case {
        const char* name;
        std::string source;
    };
    // The BELL case is written as two adjoining literals because a hex escape swallows every hex
    // digit that follows it: in one piece, the B and E of BELL would belong to the escape. In
    // \x1B[ the bracket ends the escape, so no split is needed.
    const Case cases[] = {
        {"control character in a paragraph", "IDENTIFICATION DIVISION.\nPROGRAM-ID. C.\nPROCEDURE DIVISION.\n"
                                             "MAIN-PARA.\n    DISPLAY 'A' \x01\x1B[2J.\n    STOP RUN.\n"},
        {"control character outside a program", "\x07" "BELL.\nIDENTIFICATION DIVISION.\nPROGRAM-ID. C.\n"},
        {"unterminated literal", "IDENTIFICATION DIVISION.\nPROGRAM-ID. C.\nPROCEDURE DIVISION.\n    DISPLAY 'A\x02\n"},
        {"no identification division", "PROCEDURE DIVISION.\n    STOP RUN.\n"},
    };
    for (const Case& c : cases) {
        const ParseResult result = parse_cobol(c.source);
        EXPECT_FALSE(result.diagnostics.empty()) << c.name;
        for (const Diagnostic& d : result.diagnostics) {
            // Lines and columns count from 1, so a zero would mean that a diagnostic was left
            // without a place. The bound is low because the cases break at different spots.
            EXPECT_GE(d.line, 1) << c.name << ": " << d.message;
            EXPECT_GE(d.column, 1) << c.name << ": " << d.message;
            // The cast matters where char is signed: the bytes of a UTF-8 character would be
            // negative there and would pass for control characters below 0x20.
            EXPECT_EQ(std::find_if(d.message.begin(), d.message.end(),
                                   [](char ch) { return static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F; }),
                      d.message.end())
                << c.name << ": " << d.message;
        }
    }
    const ParseResult escaped = parse_cobol(cases[0].source);
    // Either of the two characters is enough. The doubled backslash looks for the visible text of
    // the escape, a backslash, an x and two digits, and not for the control character itself.
    EXPECT_TRUE(std::any_of(escaped.diagnostics.begin(), escaped.diagnostics.end(), [](const Diagnostic& d) {
        return d.message.find("\\x01") != std::string::npos || d.message.find("\\x1B") != std::string::npos;
    }));
}

// The warnings of normalization, of >>SOURCE and of the lexer stand at the line and column of
// the text they speak of. Normalization's own texts then name no place; the lexer's keep theirs.
TEST(ParseCobol, WarningsOfTheTextStandWhereItDoes) {
    const std::string head = fixed({"IDENTIFICATION DIVISION.", "PROGRAM-ID. W.", "DATA DIVISION.",
                                    "WORKING-STORAGE SECTION."});
    struct Case {
        const char* name;
        std::string source;
        std::string message;  // the start of the one warning expected
        std::int64_t line;
        std::int64_t column;
    };
    const Case cases[] = {
        {"unknown indicator", head + fixed({"01 A PIC X."}) + "      $01 B PIC X.\n", "unknown indicator '$'", 6, 7},
        {"continuation of nothing", head + fixed({"01 A PIC X. *> a note"}) + "      -    01 B PIC X.\n",
         "continuation line with nothing", 6, 7},
        {"unknown indicator after >>SOURCE FIXED",
         "IDENTIFICATION DIVISION.\nPROGRAM-ID. W.\nDATA DIVISION.\nWORKING-STORAGE SECTION.\n"
         "01 A PIC X.\n>>SOURCE FIXED\n" + fixed({"01 B PIC X."}) + "      $01 C PIC X.\n",
         "unknown indicator '$'", 8, 7},
        {">>SOURCE without a format", head + fixed({">>SOURCE FORMAT ODD", "01 A PIC X."}), ">>SOURCE names no format", 5, 8},
        {"unterminated literal (free)",
         "IDENTIFICATION DIVISION.\nPROGRAM-ID. W.\nPROCEDURE DIVISION.\n    DISPLAY 'OPEN\n",
         "Unterminated string literal at line 4, column 13", 4, 13},
        {"odd hex digits (free)",
         "IDENTIFICATION DIVISION.\nPROGRAM-ID. W.\nPROCEDURE DIVISION.\n\n  DISPLAY X'ABC'.\n",
         "Typed literal X'ABC' at line 5, column 11", 5, 11},
    };
    for (const Case& c : cases) {
        const ParseResult result = parse_cobol(c.source);
        const auto expected = [&](const Diagnostic& d) { return d.message.starts_with(c.message); };
        // Exactly one match is required. That rules out a warning reported twice, and it makes the
        // iterator on the next line good to dereference.
        ASSERT_EQ(std::count_if(result.diagnostics.begin(), result.diagnostics.end(), expected), 1) << c.name;
        const Diagnostic& warning = *std::find_if(result.diagnostics.begin(), result.diagnostics.end(), expected);
        // A warning is held twice, as plain text in warnings and with its place in diagnostics.
        // The two texts have to be the same.
        EXPECT_EQ(std::count(result.warnings.begin(), result.warnings.end(), warning.message), 1) << c.name;
        EXPECT_EQ(warning.line, c.line) << c.name;
        EXPECT_EQ(warning.column, c.column) << c.name;
        // Warnings from normalization and from >>SOURCE carry the same kind as those of the lexer
        // itself.
        EXPECT_EQ(warning.kind, DiagnosticKind::LEXER_WARNING) << c.name;
    }
}

// The division readers' warnings stand at the text they speak of; a text of their own names no
// place, while the recovery's messages keep the line their texts are written with.
TEST(ParseCobol, DivisionWarningsStandAtTheirText) {
    const std::string source = fixed({"IDENTIFICATION DIVISION.", "PROGRAM-ID. W.", "ENVIRONMENT DIVISION.", "",
                                      "  BOGUS-WORD.", "DATA DIVISION.", "WORKING-STORAGE SECTION.",
                                      "01 A PIC X", "01 B PIC X.", "PROCEDURE DIVISION.", "MAIN-PARA.",
                                      "    DISPLAY A", "        SEND CD-OUT FROM A.", "    STOP RUN."});
    struct Expected {
        const char* message;
        std::int64_t line;
        std::int64_t column;
    };
    const Expected expected[] = {
        {"Unexpected 'BOGUS-WORD' in the ENVIRONMENT DIVISION skipped", 5, 10},
        {"Data description entry has no terminating period", 8, 8},
        {"Unsupported statement 'SEND' at line 13 skipped", 13, 16},
    };
    const ParseResult result = parse_cobol(source);
    // The exact count makes any further diagnostic a failure. The rows below are compared by
    // position, so the diagnostics also have to come in the order of the source.
    ASSERT_EQ(result.diagnostics.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const Diagnostic& d = result.diagnostics[i];
        EXPECT_TRUE(d.message.starts_with(expected[i].message)) << d.message;
        EXPECT_EQ(d.line, expected[i].line) << d.message;
        EXPECT_EQ(d.column, expected[i].column) << d.message;
    }
}

TEST(ParseCobol, CompilerDirectingTextIsPassedOver) {
    // at is the index in the small program before which the lines go in, counted from zero.
    struct Case {
        const char* name;
        std::size_t at;
        std::vector<std::string> lines;
    };
    // Index 0 puts the option lines ahead of the first header, 4 puts a line between the section
    // header and its data item, and 5 puts one after the last item, where the DATA DIVISION is
    // about to end.
    const std::vector<Case> cases = {
        {"CBL line", 0, {"CBL APOST,NOSEQ,LIB"}},
        {"PROCESS line", 0, {"PROCESS XOPTS(SQL)"}},
        {"SKIP1", 4, {"SKIP1"}},
        {"SKIP2 with period", 4, {"SKIP2."}},
        {"SKIP3 before a division", 5, {"SKIP3"}},
        {"EJECT", 2, {"EJECT"}},
        {"TITLE", 3, {"TITLE 'WORKING STORAGE'."}},
    };
    for (const Case& c : cases) {
        const ParseResult result = parse_cobol(fixed(with_lines(SMALL_PROGRAM, c.at, c.lines)));
        ASSERT_NE(result.ast, nullptr) << c.name;
        EXPECT_TRUE(result.errors.empty()) << c.name;
        // Google Test evaluates what is streamed into an expectation only when it fails, so front
        // is called only when there is a warning to show.
        EXPECT_TRUE(result.warnings.empty()) << c.name << ": " << result.warnings.front();
        EXPECT_EQ(result.ast->program_name, "SMALL") << c.name;
        // These counts are those of the undisturbed program. A directing line mistaken for a data
        // item or a statement would raise one of them.
        EXPECT_EQ(result.ast->data_division()->find_all_by_type("CobolDataItem").size(), 1U) << c.name;
        EXPECT_EQ(result.ast->get_all_statements()->size(), 2U) << c.name;
    }
}

// A literal is never a keyword: not a COPY, an FD, a clause word, a section or a division.
TEST(ParseCobol, ALiteralIsNeverAKeyword) {
    // data goes below the section header and procedure between the paragraph name and a closing
    // STOP RUN. data_items leaves out the level 88 entries: the first case has 01 ST, 88 ST-OK and
    // 01 NXT and expects 2.
    struct Case {
        const char* name;
        std::vector<std::string> data;
        std::vector<std::string> procedure;
        std::size_t data_items;
    };
    const std::vector<Case> cases = {
        {"file-entry and COPY words as values",
         {"01 ST PIC X(9) VALUE 'FD'.", "   88 ST-OK VALUE 'FD' 'SD' 'COPY' 'XX'.", "01 NXT PIC X."}, {"DISPLAY ST."}, 2},
        {"clause words as values", {"01 D PIC X(7) VALUE \"PICTURE\".", "   88 D-T VALUE 'VALUE' 'THRU' 'ALL'."}, {}, 1},
        {"continued literal", {"01 L PIC X(80) VALUE 'AAAA COPY BBBB FD"}, {}, 1},
        {"section and division words in statements",
         {"01 A PIC X(20)."}, {"MOVE 'SECTION' TO A.", "MOVE 'DATA' TO A.", "DISPLAY 'END' 'PROGRAM'.", "DISPLAY A."}, 1},
        {"hex and national literals", {"01 H PIC X(2) VALUE X'C6C4'.", "01 N PIC N(2) VALUE N'FD'."}, {}, 2},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = {"IDENTIFICATION DIVISION.", "PROGRAM-ID. LIT.", "DATA DIVISION.",
                                          "WORKING-STORAGE SECTION."};
        lines.insert(lines.end(), c.data.begin(), c.data.end());
        std::string text = fixed(lines);
        // A continuation line needs its hyphen in column 7, which fixed cannot write, so this line
        // is added by hand. It closes the literal that the case's data line leaves open and has to
        // come before the PROCEDURE DIVISION is appended.
        if (std::string(c.name) == "continued literal") text += "      -    'CC'.\n";
        std::vector<std::string> procedure = {"PROCEDURE DIVISION.", "MAIN-PARA."};
        procedure.insert(procedure.end(), c.procedure.begin(), c.procedure.end());
        procedure.push_back("STOP RUN.");
        text += fixed(procedure);
        const ParseResult result = parse_cobol(text);
        ASSERT_NE(result.ast, nullptr) << c.name;
        EXPECT_TRUE(result.errors.empty()) << c.name << ": " << result.errors.front();
        EXPECT_TRUE(result.warnings.empty()) << c.name << ": " << result.warnings.front();
        EXPECT_EQ(result.ast->data_division()->find_all_by_type("CobolDataItem").size(), c.data_items) << c.name;
        // The one on top is the STOP RUN that every case ends with.
        EXPECT_EQ(result.ast->get_all_statements()->size(), c.procedure.size() + 1) << c.name;
        // No case has a section header, so the paragraph lies in a single section. The literal
        // 'SECTION' taken for a keyword could bring in a second one.
        EXPECT_EQ(result.ast->procedure_division()->sections().size(), 1U) << c.name;
    }
    const ParseResult values = parse_cobol(fixed({"IDENTIFICATION DIVISION.", "PROGRAM-ID. LIT.", "DATA DIVISION.",
                                                  "WORKING-STORAGE SECTION.", "01 ST PIC X(9) VALUE 'FD'.",
                                                  "   88 ST-OK VALUE 'FD' 'SD' 'COPY' 'XX'."}));
    const std::string json = support::dumps(values.ast->to_dict());
    // The values keep their apostrophes inside the JSON strings, which is how a literal stays
    // distinct from a word such as FD. The search includes the blanks after the commas, so it
    // depends on the layout dumps writes.
    EXPECT_NE(json.find("[\"'FD'\", \"'SD'\", \"'COPY'\", \"'XX'\"]"), std::string::npos) << json;
}

// >>SOURCE switches the reference format where it stands, lines keeping their numbers.
TEST(ParseCobol, SourceFormatDirectiveSwitchesTheFormat) {
    // The first literal closes in column 79. Read as fixed format, the line would be cut after
    // column 72, inside the literal, so a clean parse shows that free format was in force here.
    const std::string long_display = "    DISPLAY 'A LINE THAT RUNS PAST COLUMN SEVENTY-TWO OF A FIXED-FORMAT RECORD' 'X'.";
    // The two texts switch in opposite situations: the first starts as fixed and turns to free and
    // back, the second starts as free and turns to fixed. In the second, 20 characters and 52
    // blanks fill columns 1 to 72, so SEQ00001 starts in column 73, where fixed format no longer
    // reads program text.
    const std::vector<std::string> texts = {
        fixed({">>SOURCE FORMAT FREE"}) + "IDENTIFICATION DIVISION.\nPROGRAM-ID. SWITCH.\nPROCEDURE DIVISION.\n" +
            long_display + "\n>>SOURCE FIXED\n      * a comment line\n000100     STOP RUN.\n",
        "IDENTIFICATION DIVISION.\nPROGRAM-ID. SWITCH.\nPROCEDURE DIVISION.\n" + long_display +
            "\n>>SOURCE FORMAT IS FIXED\n000100* a comment line\n" + std::string("000200     STOP RUN.") +
            std::string(52, ' ') + "SEQ00001\n",
    };
    const std::int64_t stop_lines[] = {8, 7};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string& text = texts[i];
        const ParseResult result = parse_cobol(text);
        ASSERT_NE(result.ast, nullptr) << text;
        EXPECT_TRUE(result.errors.empty()) << result.errors.front();
        EXPECT_TRUE(result.warnings.empty()) << result.warnings.front();
        const auto statements = result.ast->get_all_statements();
        ASSERT_EQ(statements->size(), 2U);
        EXPECT_EQ((*statements)[1]->location->line, stop_lines[i]);
    }
}

TEST(ParseCobol, UsingParametersOfTheProcedureDivision) {
    struct Case {
        const char* header;
        Json expected;
    };
    // Without a USING phrase the metadata is null and not an empty list. In the other rows the
    // words for the passing mode are dropped, RETURNING ends the list so that LK-R is not in it, a
    // comma only separates, and names keep the case they were written in.
    const std::vector<Case> cases = {
        {"PROCEDURE DIVISION.", nullptr},
        {"PROCEDURE DIVISION USING LK-A LK-B.", Json::array({"LK-A", "LK-B"})},
        {"PROCEDURE DIVISION USING BY REFERENCE LK-A BY VALUE LK-B.", Json::array({"LK-A", "LK-B"})},
        {"PROCEDURE DIVISION USING LK-A RETURNING LK-R.", Json::array({"LK-A"})},
        {"PROCEDURE DIVISION USING lk-a, LK-B.", Json::array({"lk-a", "LK-B"})},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = SMALL_PROGRAM;
        lines[5] = c.header;
        const ParseResult result = parse_cobol(fixed(lines));
        ASSERT_NE(result.ast, nullptr) << c.header;
        EXPECT_EQ(result.ast->procedure_division()->get_metadata("using_parameters"), c.expected) << c.header;
        // The paragraph behind the header must come through whole, whatever the header holds.
        EXPECT_EQ(result.ast->procedure_division()->find_all_by_type("CobolParagraph").size(), 1U) << c.header;
    }
}

TEST(ParseCobol, ProgramBoundaries) {
    // A nested program without its END PROGRAM is ended by its parent's.
    const ParseResult unclosed = parse_cobol(fixed({
        "IDENTIFICATION DIVISION.", "PROGRAM-ID. OUTER.", "PROCEDURE DIVISION.", "P1.", "    STOP RUN.",
        "IDENTIFICATION DIVISION.", "PROGRAM-ID. INNER.", "PROCEDURE DIVISION.", "P2.", "    GOBACK.",
        "END PROGRAM OUTER."}));
    // programs lists the outermost programs only, so the text counts as one although it holds two.
    // INNER is reached through contained_programs of its parent.
    ASSERT_EQ(unclosed.programs.size(), 1U);
    ASSERT_EQ(unclosed.ast->contained_programs.size(), 1U);
    EXPECT_EQ(unclosed.ast->contained_programs[0]->program_name, "INNER");
    // OUTER has its END PROGRAM, so the one warning speaks of INNER.
    ASSERT_EQ(unclosed.warnings.size(), 1U);
    EXPECT_NE(unclosed.warnings[0].find("INNER has no END PROGRAM"), std::string::npos);

    // Programs without END PROGRAM one after the other are siblings; the options line of the
    // second is passed over.
    const ParseResult batch = parse_cobol(fixed({
        "IDENTIFICATION DIVISION.", "PROGRAM-ID. FIRST.", "PROCEDURE DIVISION.", "P1.", "    STOP RUN.",
        "CBL NODYNAM", "IDENTIFICATION DIVISION.", "PROGRAM-ID. SECOND.", "PROCEDURE DIVISION.", "P2.",
        "    STOP RUN."}));
    ASSERT_EQ(batch.programs.size(), 2U);
    // A missing END PROGRAM draws a warning for the nested program above, but none for programs
    // that simply follow one another.
    EXPECT_TRUE(batch.warnings.empty());
    // FIRST has to end before the options line. A second paragraph here would mean that P2 had
    // been drawn into it.
    EXPECT_EQ(batch.programs[0]->procedure_division()->find_all_by_type("CobolParagraph").size(), 1U);
    EXPECT_TRUE(batch.programs[0]->contained_programs.empty());
    EXPECT_EQ(batch.programs[1]->program_name, "SECOND");

    // END PROGRAM naming another program is consumed with a warning.
    const ParseResult mismatch = parse_cobol(fixed({
        "IDENTIFICATION DIVISION.", "PROGRAM-ID. ONE.", "PROCEDURE DIVISION.", "P1.", "    STOP RUN.",
        "END PROGRAM TWO."}));
    ASSERT_EQ(mismatch.programs.size(), 1U);
    // The wrong name does not undo the program: ONE is kept, and the mismatch is a warning and no
    // error.
    ASSERT_EQ(mismatch.warnings.size(), 1U);
    EXPECT_NE(mismatch.warnings[0].find("does not name the program ONE"), std::string::npos);
}

TEST(ParseCobol, NoProgram) {
    // An empty text is not an error: there is no program, and nothing is reported as one.
    EXPECT_EQ(parse_cobol("").ast, nullptr);
    EXPECT_TRUE(parse_cobol("").errors.empty());
    // A source text is never taken for a path, even one that names a program in the working
    // directory. (Its warnings depend on where the file stands, so only the result is checked.)
    const std::filesystem::path name = "frontend_path_like.cbl";
    // A real program is laid down under the very name that is then passed as source text. A parser
    // that opened paths would find it and return a program, so a null result is proof that it did
    // not. Overwriting lets the test run again over a copy left from an earlier run.
    std::filesystem::copy_file(std::filesystem::path(FERROWICK_SOURCE_DIR) / "examples" / "PAYROLL.cbl", name,
                               std::filesystem::copy_options::overwrite_existing);
    const ParseResult path_like = parse_cobol(name.string());
    // The file goes before the expectations, so a failed one cannot leave it behind.
    std::filesystem::remove(name);
    EXPECT_EQ(path_like.ast, nullptr);
    EXPECT_TRUE(path_like.programs.empty());
}

TEST(ParseCobol, HostCanParseAgain) {
    // One host parses two texts in turn. The first result is looked at only after the second
    // parse, so it must not change with the host, and the second must not inherit the data item of
    // the first.
    Ferrowick host;
    const ParseResult first = host.parse(fixed(SMALL_PROGRAM));
    const ParseResult second = host.parse(fixed(with_lines(SMALL_PROGRAM, 5, {"01  WS-B PIC X."})));
    EXPECT_EQ(first.ast->data_division()->find_all_by_type("CobolDataItem").size(), 1U);
    EXPECT_EQ(second.ast->data_division()->find_all_by_type("CobolDataItem").size(), 2U);
    // Once parse has returned, no program or division is current. The lines of the latest text do
    // stay: the nine of the small program and the inserted one make ten.
    EXPECT_EQ(host.current_program(), nullptr);
    EXPECT_EQ(host.current_division(), std::nullopt);
    ASSERT_NE(host.source_lines(), nullptr);
    EXPECT_EQ(host.source_lines()->size(), 10U);
    EXPECT_EQ(host.source_slice({6, 12}, {6, 16}), "WS-B");
}

// Puts the given bytes into a file in the temporary directory for as long as the object lives. The
// random number in the name keeps runs at the same time from writing to one file.
class TempFile {
public:
    explicit TempFile(const std::string& bytes)
        : path_(std::filesystem::temp_directory_path() /
                ("ferrowick_frontend_" + std::to_string(std::random_device{}()) + ".cbl")) {
        // Binary mode stops line ends from being translated. The stream is a temporary and closes
        // at the end of this statement, so the bytes are on disk before anyone asks for the path.
        std::ofstream(path_, std::ios::binary) << bytes;
    }
    ~TempFile() { std::filesystem::remove(path_); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

TEST(ParseCobolFile, ReadsFilesAndReplacesUndecodableBytes) {
    std::vector<std::string> lines = SMALL_PROGRAM;
    // The bytes FF and FE cannot occur in UTF-8, so the reader has to replace them.
    lines[7] = "    MOVE '\xff\xfe' TO WS-A";
    const TempFile file(fixed(lines));
    const ParseResult result = parse_cobol_file(file.path());
    ASSERT_NE(result.ast, nullptr);
    ASSERT_FALSE(result.warnings.empty());
    EXPECT_NE(result.warnings[0].find("U+FFFD"), std::string::npos);
    // The warning names the file as well.
    EXPECT_NE(result.warnings[0].find(file.path().string()), std::string::npos);
    const auto move = result.ast->get_all_statements()->front();
    EXPECT_NE(support::dumps(move->to_dict()).find("\\ufffd"), std::string::npos);

    // A file that cannot be opened ends in an exception and not in a result with errors.
    EXPECT_THROW(parse_cobol_file(file.path().string() + ".missing"), std::filesystem::filesystem_error);
}

TEST(ParseCobolFile, ParsesTheExample) {
    const ParseResult result = parse_cobol_file(std::filesystem::path(FERROWICK_SOURCE_DIR) / "examples" / "PAYROLL.cbl");
    ASSERT_NE(result.ast, nullptr);
    EXPECT_TRUE(result.errors.empty());
    EXPECT_EQ(result.ast->program_name, "PAYROLL");
    ASSERT_FALSE(result.warnings.empty());
    // The example copies a member, which is skipped as in a text passed directly. Its warning
    // comes first.
    EXPECT_NE(result.warnings[0].find("COPY EMPREC"), std::string::npos);
    EXPECT_EQ(result.ast->data_division()->find_section("FILE")->fielddefs.size(), 1U);
}

// Hostile input through the whole road: truncations of a real program at many places, edited
// programs and random mixtures of COBOL words never throw under COLLECT_ALL.
TEST(ParseCobolRobustness, TruncatedAndRandomInput) {
    std::ifstream in(std::filesystem::path(FERROWICK_SOURCE_DIR) / "examples" / "PAYROLL.cbl", std::ios::binary);
    const std::string program((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(program.empty());
    // Each cut gives two texts, the part before it and the part after it. At 0 the first is empty
    // and the second is the whole program. A step of 97 bytes makes the cuts fall in the middle of
    // words, literals and lines alike.
    for (std::size_t cut = 0; cut < program.size(); cut += 97) {
        EXPECT_NO_THROW(parse_cobol(std::string_view(program).substr(0, cut))) << "cut at " << cut;
        EXPECT_NO_THROW(parse_cobol(std::string_view(program).substr(cut))) << "from " << cut;
    }

    // Whole lines of a realistic program dropped, doubled or swapped.
    std::ifstream batch_in(std::filesystem::path(FERROWICK_SOURCE_DIR) / "tests" / "programs" / "data" / "BATCHUPD.cbl");
    std::vector<std::string> batch_lines;
    for (std::string line; std::getline(batch_in, line);) batch_lines.push_back(line);
    ASSERT_FALSE(batch_lines.empty());
    // The fixed seed repeats the same edits on every run, so a round number is enough to find a
    // failing text again. Taking the raw output with a remainder keeps the sequence the same
    // across standard libraries, which the distribution classes do not promise.
    std::mt19937_64 mutations(7);
    for (int round = 0; round < 200; ++round) {
        // Every round starts again from the full program, so no text is more than four edits away
        // from it. An edit may remove a line, so the file must have at least four lines for the
        // remainder below never to divide by zero.
        std::vector<std::string> lines = batch_lines;
        for (int edit = 0; edit < 4; ++edit) {
            const std::size_t at = mutations() % lines.size();
            switch (mutations() % 3) {
                case 0: lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at)); break;
                // The argument is an element of the vector being changed; vector::insert allows
                // that for a single element.
                case 1: lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), lines[at]); break;
                // Both indices may be the same, in which case the swap changes nothing.
                default: std::swap(lines[at], lines[mutations() % lines.size()]); break;
            }
        }
        std::string text;
        for (const std::string& line : lines) text += line + "\n";
        EXPECT_NO_THROW(parse_cobol(text)) << "round " << round;
    }

    // Besides whole words the list has lone delimiters such as a quote, a parenthesis and ==, so
    // literals and pseudo-text are often left open. The numbers serve as level numbers and as
    // OCCURS counts alike.
    const std::vector<std::string> words = {
        "IDENTIFICATION", "ID", "DIVISION", "PROGRAM-ID", "DATA", "PROCEDURE", "ENVIRONMENT", "SECTION",
        "FILE", "WORKING-STORAGE", "LINKAGE", "FD", "SD", "01", "05", "66", "77", "88", "PIC", "X(5)",
        "9(3)V99", "VALUE", "'A'", "THRU", "OCCURS", "10", "TO", "DEPENDING", "ON", "REDEFINES",
        "RENAMES", "USAGE", "COMP-3", "EXEC", "SQL", "CICS", "END-EXEC", "COPY", "==", "REPLACE",
        "DECLARATIVES", "END", "PROGRAM", "USING", "SELECT", "ASSIGN", "MOVE", "IF", "PERFORM", ".", "\n",
        "CBL", "EJECT", "TITLE", "SKIP1", "(", ")", ",", "\"", "'", "*>", "-", "INPUT-OUTPUT", "FILE-CONTROL"};
    std::mt19937_64 random(20261231);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        // The length runs from 0 to 119 words, so an empty text may come up as well.
        const std::size_t count = random() % 120;
        for (std::size_t i = 0; i < count; ++i) {
            text += words[random() % words.size()];
            // About one word in five ends its line; the word list adds further line ends of its
            // own.
            text += (random() % 5 == 0) ? "\n" : " ";
        }
        // The same text is read in both formats. It starts in column 1, so in fixed format the
        // first seven characters of each line are no program text and the parser sees a different
        // program.
        for (const bool fixed_form : {false, true}) {
            EXPECT_NO_THROW(parse_cobol(text, {.fixed_format = fixed_form})) << text;
        }
    }
}

}  // namespace
}  // namespace ferrowick
