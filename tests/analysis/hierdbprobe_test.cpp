/*
 * Checks how Hierdbprobe reads DL/I calls out of a COBOL program: the function code, PCB, I/O area
 * and SSAs of the USING list, and the segment names behind those SSAs. The literal helpers and the
 * call record are tested alone first. Then one fixture, read by both analyze and get_entry_points,
 * brings values to the calls through literals, VALUE clauses and MOVEs. The last test puts model
 * objects built by hand in place of parsed text.
 */
#include "ferrowick/analysis/hierdbprobe.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "analysis/analysiskit.h"
#include "ferrowick/models/program.h"
#include "ferrowick/models/statements/call.h"
#include "ferrowick/models/statements/data.h"

namespace ferrowick::analysis {
namespace {

using detail::hierdbprobe::_extract_literal;
using detail::hierdbprobe::_strip_quotes;
using testing::analysis::parse_fixture;
using Names = std::vector<std::optional<std::string>>;

// Blanks outside the quotes go, blanks inside stay, and one matching pair is removed. Mismatched
// quotes or a lone quote leave the text as it is, and doubled quotes inside are not collapsed.
TEST(HierdbprobeLiterals, StripQuotes) {
    struct Case {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"  'SEGA    '  ", "SEGA    "},
        {"'SEGA\"", "'SEGA\""},
        {"'", "'"},
        {"  GU  ", "GU"},
        {"\"A''B\"", "A''B"},
        {"''", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(_strip_quotes(c.input), c.expected) << c.input;
}

// An empty result and std::nullopt differ: '' is a literal with no characters, while an empty
// text, a lone quote, a data name or 1E5 is no literal at all. Figurative constants match in
// either case. HIGH-VALUES gives U+00FF as two UTF-8 bytes, and the expected NUL for low-value
// needs its length argument because a plain C string would end before it.
TEST(HierdbprobeLiterals, ExtractLiteral) {
    struct Case {
        std::optional<std::string> input;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {"''", ""},
        {"'", std::nullopt},
        {"spaces", " "},
        {"HIGH-VALUES", "\xC3\xBF"},
        {"low-value", std::string("\0", 1)},
        {"ZEROES", "0"},
        {"-12.5", "-12.5"},
        {"+-+5", "+-+5"},
        {"1.2.3", std::nullopt},
        {".", std::nullopt},
        {"+", std::nullopt},
        {"1E5", std::nullopt},
        {"  42  ", "42"},
        {"WS-SEG-NAME", std::nullopt},
        {"QUOTE", std::nullopt},
        {"' AB '", " AB "},
    };
    for (const Case& c : cases) EXPECT_EQ(_extract_literal(c.input), c.expected) << c.input.value_or("<none>");
}

// The first entry that is neither absent nor empty wins, so SEGB is taken from the third place. A
// combined name such as SEGA/SEGB is one entry and comes back whole.
TEST(HierdbprobeRecords, PrimarySegment) {
    IMSDLICall call{models::SourceLocation(1, 1), "CBLTDLI", std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    EXPECT_TRUE(call.ssa_names.empty());
    EXPECT_EQ(call.primary_segment(), std::nullopt);
    call.segment_names = {std::nullopt, "", "SEGB", "SEGC"};
    EXPECT_EQ(call.primary_segment(), "SEGB");
    call.segment_names = {"SEGA/SEGB"};
    EXPECT_EQ(call.primary_segment(), "SEGA/SEGB");
}

// A batch DL/I program: function codes by VALUE, by MOVE before and after the CALL, by
// literal; SSAs as elementary items, as groups whose first field names the segment, and
// filled by MOVEs of qualified SSA literals.
constexpr std::string_view PROGRAM = R"(IDENTIFICATION DIVISION.
PROGRAM-ID. DLIPROBE.
DATA DIVISION.
WORKING-STORAGE SECTION.
01 FUNC-GU      PIC X(4) VALUE 'GU  '.
01 FUNC-MIXED   PIC X(4) VALUE 'XYZ'.
01 FUNC-ODD     PIC X(4) VALUE 'XYZ'.
01 FUNC-NONE    PIC X(4).
01 FUNC-BLANK   PIC X(4) VALUE '    '.
01 SSA-ROOT     PIC X(9) VALUE 'ROOTSEG  '.
01 SSA-GROUP.
   05 SSA-NAME  PIC X(8) VALUE 'ROOTSEG '.
   05 FILLER    PIC X    VALUE ' '.
01 SSA-QUAL.
   05 QUAL-NAME PIC X(8).
   05 FILLER    PIC X(20).
01 WS-SEGA      PIC X(8) VALUE 'SEGA'.
01 WS-EMPTY     PIC X(8).
01 SSA-FROM     PIC X(8).
01 SSA-NOTHING  PIC X(8).
01 IO-AREA      PIC X(100).
LINKAGE SECTION.
01 DB-PCB       PIC X(40).
01 IO-PCB       PIC X(40).
PROCEDURE DIVISION.
MAIN-PARA.
    ENTRY 'dlitcbl' USING IO-PCB DB-PCB.
    CALL 'CBLTDLI' USING FUNC-GU DB-PCB IO-AREA SSA-ROOT.
    MOVE 'GN  ' TO FUNC-GU.
    MOVE 'GU' TO FUNC-MIXED.
    CALL 'cbltdli' USING FUNC-MIXED DB-PCB.
    CALL 'CBLTDLI' USING FUNC-ODD DB-PCB IO-AREA
        SSA-GROUP SSA-QUAL.
    CALL 'AIBTDLI' USING 'gu' AIB-BLOCK IO-AREA
        SSA-FROM SSA-NOTHING 'SEGX'.
    CALL 'CEETDLI' USING FUNC-NONE.
    CALL 'CBLTDLI' USING FUNC-BLANK DB-PCB IO-AREA SSA-GROUP.
    CALL 'CBLTDLI' USING '  ' DB-PCB.
    CALL 'CBLTDLI'.
    CALL 'OTHER' USING FUNC-GU.
    MOVE 'CHILDSEG' TO SSA-NAME.
    MOVE 'OTHERSEG' TO SSA-ROOT.
    MOVE 'ROOTSEG (KEY = 1)' TO SSA-QUAL.
    MOVE WS-SEGA TO SSA-FROM.
    MOVE WS-EMPTY TO SSA-NOTHING.
    ENTRY 'OTHER' USING IO-PCB.
    GOBACK.
)";

TEST(Hierdbprobe, ResolvesFunctionCodesAndSegments) {
    auto program = parse_fixture(PROGRAM);
    ASSERT_NE(program, nullptr);
    Hierdbprobe probe;
    const auto calls = probe.analyze(*program);
    struct Want {
        const char* interface;
        // FUNC-BLANK, a field holding blanks, gives an empty string here, while the blank literal
        // '  ', a field without a value and a missing USING list give std::nullopt.
        std::optional<std::string> function_code;
        std::optional<std::string> pcb;
        std::optional<std::string> io_area;
        std::vector<std::string> ssas;
        // Runs parallel to ssas: an SSA whose segment cannot be resolved keeps its place as
        // std::nullopt, as SSA-NOTHING does.
        Names segments;
    };
    // FUNC-GU holds 'GU  ' by VALUE and 'GN  ' by MOVE, so its code is GN/GU: trimmed, sorted and
    // joined. XYZ drops out of FUNC-MIXED, where a MOVE supplies GU, but stays for FUNC-ODD, which
    // has nothing else. SSA-ROOT keeps its VALUE despite the MOVE of OTHERSEG, whereas SSA-GROUP
    // combines the VALUE and the MOVE of its first field. 'ROOTSEG (KEY = 1)' is cut to ROOTSEG,
    // and SSA-FROM reaches SEGA through the VALUE of WS-SEGA.
    const std::vector<Want> wanted = {
        {"CBLTDLI", "GN/GU", "DB-PCB", "IO-AREA", {"SSA-ROOT"}, {"ROOTSEG"}},
        {"CBLTDLI", "GU", "DB-PCB", std::nullopt, {}, {}},
        {"CBLTDLI", "XYZ", "DB-PCB", "IO-AREA", {"SSA-GROUP", "SSA-QUAL"}, {"CHILDSEG/ROOTSEG", "ROOTSEG"}},
        {"AIBTDLI",
         "GU",
         "AIB-BLOCK",
         "IO-AREA",
         {"SSA-FROM", "SSA-NOTHING", "\"SEGX\""},
         {"SEGA", std::nullopt, std::nullopt}},
        {"CEETDLI", std::nullopt, std::nullopt, std::nullopt, {}, {}},
        {"CBLTDLI", "", "DB-PCB", "IO-AREA", {"SSA-GROUP"}, {"CHILDSEG/ROOTSEG"}},
        {"CBLTDLI", std::nullopt, "DB-PCB", std::nullopt, {}, {}},
        {"CBLTDLI", std::nullopt, std::nullopt, std::nullopt, {}, {}},
    };
    // Fatal, because the loop and the fixed indexes after it need both lists to have the same
    // eight entries. CALL 'OTHER' must not be among them.
    ASSERT_EQ(calls.size(), wanted.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE("call " + std::to_string(i + 1) + " at line " + std::to_string(calls[i].location.line));
        EXPECT_EQ(calls[i].interface, wanted[i].interface);
        EXPECT_EQ(calls[i].function_code, wanted[i].function_code);
        EXPECT_EQ(calls[i].pcb_name, wanted[i].pcb);
        EXPECT_EQ(calls[i].io_area_name, wanted[i].io_area);
        EXPECT_EQ(calls[i].ssa_names, wanted[i].ssas);
        EXPECT_EQ(calls[i].segment_names, wanted[i].segments);
    }
    EXPECT_EQ(calls[0].location.line, 28);
    EXPECT_EQ(calls[0].function_code_var, "FUNC-GU");
    EXPECT_EQ(calls[7].primary_segment(), std::nullopt);
    // Names are merged over the calls, sorted and without duplicates, and absent ones are dropped.
    // CHILDSEG/ROOTSEG stays a name of its own beside ROOTSEG.
    EXPECT_EQ(probe.get_all_segment_names(calls), (std::vector<std::string>{"CHILDSEG/ROOTSEG", "ROOTSEG", "SEGA"}));
    // A second run starts from empty maps and gives the same records.
    EXPECT_EQ(probe.analyze(*program), calls);
}

// The fixture writes 'dlitcbl' in lower case and the name is reported in upper case, while ENTRY
// 'OTHER' is passed over. The PCB names keep their USING order.
TEST(Hierdbprobe, EntryPointsAreComparedWithoutQuotes) {
    auto program = parse_fixture(PROGRAM);
    ASSERT_NE(program, nullptr);
    const auto points = Hierdbprobe().get_entry_points(*program);
    ASSERT_EQ(points.size(), 1U);
    EXPECT_EQ(points[0].entry_name, "DLITCBL");
    EXPECT_EQ(points[0].pcb_names, (std::vector<std::string>{"IO-PCB", "DB-PCB"}));
    ASSERT_TRUE(points[0].location);
    EXPECT_EQ(points[0].location->line, 27);
}

TEST(Hierdbprobe, NoCallsAndHandBuiltShapes) {
    auto empty = std::make_shared<models::CobolProgram>("", models::SourceLocation(1, 1));
    Hierdbprobe probe;
    EXPECT_TRUE(probe.analyze(*empty).empty());
    EXPECT_TRUE(probe.get_all_segment_names({}).empty());
    EXPECT_TRUE(probe.get_entry_points(*empty).empty());
    // The five empty braces stand for the four optional fields and the SSA list, so the last list
    // is segment_names. SEGB occurs in both records and is returned once.
    EXPECT_EQ(probe.get_all_segment_names(
                  {{models::SourceLocation(1, 1), "CBLTDLI", {}, {}, {}, {}, {}, {"SEGB", std::nullopt}},
                   {models::SourceLocation(2, 1), "CBLTDLI", {}, {}, {}, {}, {}, {"SEGA", "SEGB"}}}),
              (std::vector<std::string>{"SEGA", "SEGB"}));

    // A CALL without a target, a MOVE without targets and a data item without a name.
    auto procedure = std::make_shared<models::CobolDivision>("PROCEDURE", models::SourceLocation(1, 1));
    auto call = std::make_shared<models::statements::CallStatement>(std::nullopt);
    call->add_operand("CBLTDLI");
    call->add_using_parameter("");
    auto move = std::make_shared<models::statements::MoveStatement>(models::SourceLocation(1, 1));
    move->set_source("'X'");
    // The statements hang directly on the division, with no paragraph between, so the search for
    // calls has to cover that level too.
    procedure->add_statement(call);
    procedure->add_statement(move);
    procedure->add_child(std::make_shared<models::CobolDataItem>("", 1, models::SourceLocation(1, 1)));
    empty->add_division(procedure);
    const auto calls = probe.analyze(*empty);
    ASSERT_EQ(calls.size(), 1U);
    // The missing target leaves the interface empty although the operand reads CBLTDLI. The empty
    // USING parameter likewise gives an empty variable name, not std::nullopt.
    EXPECT_EQ(calls[0].interface, "");
    EXPECT_EQ(calls[0].function_code, std::nullopt);
    EXPECT_EQ(calls[0].function_code_var, "");
}

}  // namespace
}  // namespace ferrowick::analysis
