// COPY expansion: the entry points' results, re-padding, the expansion cache, nesting,
// cycles and limits (with a caller's resolver), formats, the margins, the line map, SQL
// INCLUDE, conditional compilation, the parse road, and fuzzed statements and copybooks.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <sstream>

#include "ferrowick/models/fielddefs.h"
#include "ferrowick/models/program.h"
#include "ferrowick/preprocess/copybookerrors.h"
#include "ferrowick/preprocess/splicework.h"
#include "ferrowick/support/json.h"
#include "preprocess/copybook_test_support.h"

namespace ferrowick::preprocess {
namespace {

namespace fs = std::filesystem;
using testing::fixed;
using testing::TempTree;

class Expansion : public ::testing::Test {
protected:
    void SetUp() override { clear_file_cache(); }
    void TearDown() override { clear_file_cache(); }

    std::string dir() const { return tree.dir("cpy"); }
    std::string copybook(const std::string& name, const std::vector<std::string>& lines) const {
        return tree.write("cpy/" + name, fixed(lines));
    }
    CopybookExpansion expand(const std::string& source, ExpandOptions options = {}) const {
        return expand_copybooks(source, {dir()}, options);
    }
    TempTree tree;
};

const std::vector<std::string> HEAD = {"IDENTIFICATION DIVISION.", "PROGRAM-ID. P.", "DATA DIVISION.",
                                      "WORKING-STORAGE SECTION."};

std::vector<std::string> program(std::vector<std::string> data, std::vector<std::string> procedure = {"STOP RUN."}) {
    std::vector<std::string> lines = HEAD;
    lines.insert(lines.end(), data.begin(), data.end());
    lines.push_back("PROCEDURE DIVISION.");
    lines.insert(lines.end(), procedure.begin(), procedure.end());
    return lines;
}

TEST_F(Expansion, WithoutCopyTheTextComesBackAsGiven) {
    const std::string source = "000100* A NOTE\r\n" + fixed(program({"01 A PIC X."}));
    const CopybookExpansion result = expand(source);
    EXPECT_EQ(result.expanded_source, source);
    EXPECT_TRUE(result.included_copybooks.empty());
    EXPECT_EQ(result.max_depth_reached, 0);
    EXPECT_FALSE(result.normalized);
    EXPECT_EQ(result.statistics.file_count, 1);
    EXPECT_EQ(result.statistics.total_bytes_processed, source.size());
    EXPECT_EQ(result.statistics.total_lines, 8);
    // A text handed over, or a C string, comes back the same way.
    EXPECT_EQ(expand_copybooks(std::string(source), {dir()}).expanded_source, source);
    EXPECT_EQ(expand_copybooks("       STOP RUN.\n", {dir()}).expanded_source, "       STOP RUN.\n");
    EXPECT_EQ(expand_and_parse("       STOP RUN.\n", "P.cbl", {dir()}).expansion.expanded_source, "       STOP RUN.\n");
    EXPECT_FALSE(result.source_location_map);
}

TEST_F(Expansion, OneCopyIsSplicedAndRepadded) {
    copybook("EMPREC.cpy", {"*copybook note", "05 EMP-ID PIC 9(5).", "05 EMP-NAME PIC X(20)."});
    const std::string source = "000100 IDENTIFICATION DIVISION.\r\n"
                               "000200 PROGRAM-ID. P.\r\n"
                               "000300*COMMENT\r\n"
                               "\r\n"
                               "    \r\n"
                               "000400 DATA DIVISION. WORKING-STORAGE SECTION.\r\n"
                               "000500 01 REC. COPY EMPREC.\r\n"
                               "000600 01 LONG-NAME-OF-ITEM\r\n"
                               "000700-    -X PIC X.";
    const CopybookExpansion result = expand(source, {.preserve_source_locations = true});
    EXPECT_EQ(result.expanded_source,
              "       IDENTIFICATION DIVISION.\n"
              "       PROGRAM-ID. P.\n"
              "\n"
              "\n"
              "\n"
              "       DATA DIVISION. WORKING-STORAGE SECTION.\n"
              "       01 REC. \n"
              "       05 EMP-ID PIC 9(5).\n"
              "       05 EMP-NAME PIC X(20).\n"
              "\n"
              "       01 LONG-NAME-OF-ITEM-X PIC X.\n");
    EXPECT_EQ(result.max_depth_reached, 1);
    EXPECT_EQ(result.statistics.file_count, 2);
    EXPECT_EQ(result.included_copybooks, std::vector<std::string>{dir() + "/EMPREC.cpy"});
    EXPECT_TRUE(result.normalized);
    // The line map: the main text's own numbers, then the copybook's lines, then back.
    ASSERT_TRUE(result.source_location_map);
    const SourceMap& map = *result.source_location_map;
    const std::vector<std::pair<std::int64_t, SourceMap::Place>> places = {
        {1, {"<main>", 1}}, {7, {"<main>", 7}}, {8, {dir() + "/EMPREC.cpy", 2}}, {9, {dir() + "/EMPREC.cpy", 3}},
        {10, {"<main>", 7}}, {11, {"<main>", 8}}};
    for (const auto& [line, place] : places) EXPECT_EQ(map.locate(line), place) << "line " << line;
    EXPECT_FALSE(map.locate(12));
    EXPECT_FALSE(map.locate(0));
}

TEST_F(Expansion, RepaddingKeepsBlankLinesAndTheFinalLineEnd) {
    copybook("E.cpy", {"05 E PIC X."});
    // Ten blanks strip to four and come back as ten; an empty line stays empty.
    EXPECT_EQ(expand("          \n\n       COPY E.\n").expanded_source, "          \n\n        05 E PIC X.\n\n");
    EXPECT_EQ(expand("       COPY E.").expanded_source, "        05 E PIC X.\n");
    EXPECT_EQ(expand("       COPY E.\r\n       01 B.").expanded_source, "        05 E PIC X.\n\n       01 B.");
}

TEST_F(Expansion, LevelChecksAndRunsWithoutStatistics) {
    copybook("LVL.cpy", {"01 INNER PIC X."});
    const std::string source = fixed({"01 OUTER", "    COPY LVL."});
    EXPECT_TRUE(expand(source).statistics.warnings.empty());
    const CopybookExpansion checked = expand(source, {.validate_levels = true});
    ASSERT_EQ(checked.statistics.warnings.size(), 1U);
    EXPECT_NE(checked.statistics.warnings[0].find("begins with level 1"), std::string::npos);
    // Without a statistics record the warnings are dropped and nothing fails.
    Libfinder finder(CopybookSearchPath{.directories = {dir()}});
    ExpansionContext context;
    std::vector<std::string> included;
    const detail::ExpansionResult result = detail::expand_source_recursive(
        fixed({"01 OUTER", "    COPY LVL", "    COPY LVL."}), "<main>", finder, context, false, included, true, true,
        false, nullptr, false);
    EXPECT_TRUE(result.normalized);
    EXPECT_EQ(result.max_depth, 1);
    EXPECT_EQ(included.size(), 1U);
    EXPECT_TRUE(context.expansion_stack.empty());
}

TEST_F(Expansion, RepeatedCopybooksUseTheCachesAndCountEveryInclusion) {
    const std::string file = copybook("A.cpy", {"05 A-X PIC X."});
    const std::string twice = fixed(program({"01 R1. COPY A.", "01 R2. COPY A."}));
    const CopybookExpansion same = expand(twice);
    EXPECT_EQ(same.included_copybooks, std::vector<std::string>{file});
    EXPECT_EQ(get_file_cache_stats().misses, 1);
    EXPECT_EQ(get_file_cache_stats().hits, 0);
    const std::uint64_t size = fixed({"05 A-X PIC X."}).size();
    // Both inclusions count the text spliced in (stripped, so six less than the file).
    EXPECT_EQ(same.statistics.total_bytes_processed, 2 * (size - 6));

    const CopybookExpansion replaced =
        expand(fixed(program({"01 R1. COPY A REPLACING ==A-X== BY ==B-X==.", "01 R2. COPY A."})));
    EXPECT_EQ(replaced.included_copybooks.size(), 1U);
    EXPECT_EQ(get_file_cache_stats().misses, 1);  // the second read came from the file cache
    EXPECT_EQ(get_file_cache_stats().hits, 2);
    EXPECT_NE(replaced.expanded_source.find("05 B-X PIC X."), std::string::npos);
    EXPECT_NE(replaced.expanded_source.find("05 A-X PIC X."), std::string::npos);

    // A word continued on the next line of the copybook is replaced whole.
    copybook("CONT.cpy", {"05 LONG-", "-    NAME PIC X."});
    EXPECT_NE(expand(fixed({"01 R. COPY CONT REPLACING LONG-NAME BY SHORT."})).expanded_source.find("05 SHORT PIC X."),
              std::string::npos);
}

TEST_F(Expansion, OrderOfInclusionAndNesting) {
    copybook("A.cpy", {"05 A1 PIC X.", "COPY B."});
    copybook("B.cpy", {"05 B1 PIC X."});
    copybook("C.cpy", {"05 C1 PIC X."});
    const CopybookExpansion result = expand(fixed(program({"01 R. COPY A.", "01 S. COPY C."})));
    EXPECT_EQ(result.included_copybooks,
              (std::vector<std::string>{dir() + "/C.cpy", dir() + "/A.cpy", dir() + "/B.cpy"}));
    EXPECT_EQ(result.max_depth_reached, 2);
    const std::string& text = result.expanded_source;
    EXPECT_LT(text.find("A1"), text.find("B1"));
    EXPECT_LT(text.find("B1"), text.find("C1"));
}

TEST_F(Expansion, CyclesAndNestingLimits) {
    copybook("SELF.cpy", {"COPY SELF."});
    copybook("A.cpy", {"COPY B."});
    copybook("B.cpy", {"COPY A."});
    const auto chain = [&](const std::string& member) -> std::vector<std::string> {
        try {
            expand(fixed({"COPY " + member + "."}));
        } catch (const CircularReferenceError& error) {
            return error.chain;
        }
        return {};
    };
    EXPECT_EQ(chain("SELF"), (std::vector<std::string>{"<main>", dir() + "/SELF.cpy", dir() + "/SELF.cpy"}));
    EXPECT_EQ(chain("A"), (std::vector<std::string>{"<main>", dir() + "/A.cpy", dir() + "/B.cpy", dir() + "/A.cpy"}));

    copybook("N1.cpy", {"COPY N2."});
    copybook("N2.cpy", {"05 X PIC X."});
    copybook("M1.cpy", {"COPY M2."});
    copybook("M2.cpy", {"COPY M3."});
    copybook("M3.cpy", {"05 X PIC X."});
    EXPECT_EQ(expand(fixed({"COPY N1."}), {.max_nesting_depth = 2}).max_depth_reached, 2);
    try {
        expand(fixed({"COPY M1."}), {.max_nesting_depth = 2});
        FAIL();
    } catch (const NestingDepthError& error) {
        EXPECT_EQ(error.depth, 3);
        EXPECT_EQ(error.limit, 2);
    }
    // The stricter of a caller's resolver and the call holds, either way round.
    Libfinder strict(CopybookSearchPath{.directories = {dir()}, .max_nesting_depth = 2});
    EXPECT_THROW(expand(fixed({"COPY M1."}), {.max_nesting_depth = 100, .libfinder = &strict}), NestingDepthError);
    Libfinder loose(CopybookSearchPath{.directories = {dir()}, .max_nesting_depth = 100});
    EXPECT_THROW(expand(fixed({"COPY M1."}), {.max_nesting_depth = 2, .libfinder = &loose}), NestingDepthError);
    // A deep chain stays within the limit's recursion.
    for (int i = 0; i < 150; ++i) copybook("D" + std::to_string(i) + ".cpy", {"COPY D" + std::to_string(i + 1) + "."});
    copybook("D150.cpy", {"05 X PIC X."});
    EXPECT_THROW(expand(fixed({"COPY D0."})), NestingDepthError);
    // However high a caller sets the limit, the recursion stays within its own bound.
    for (int i = 150; i < 1100; ++i) copybook("D" + std::to_string(i) + ".cpy", {"COPY D" + std::to_string(i + 1) + "."});
    try {
        expand(fixed({"COPY D0."}), {.max_nesting_depth = 1'000'000'000});
        FAIL();
    } catch (const NestingDepthError& error) {
        EXPECT_EQ(error.depth, 1001);
        EXPECT_EQ(error.limit, 1000);
    }
}

TEST_F(Expansion, TotalSizeLimitCountsTheTextSplicedIn) {
    // Free-format copybooks of a fixed main text: each is spliced behind a blank indicator.
    tree.write("cpy/TEN.cpy", "05 A PIC X");  // 11 bytes spliced in
    tree.write("cpy/ELEVEN.cpy", "05 A PIC XX");
    EXPECT_NO_THROW(expand(fixed({"COPY TEN."}), {.max_total_size = 11}));
    try {
        expand(fixed({"COPY ELEVEN."}), {.max_total_size = 11});
        FAIL();
    } catch (const TotalExpansionSizeExceededError& error) {
        EXPECT_EQ(error.total, 12U);
        EXPECT_EQ(error.limit, 11U);
    }
    // The text after REPLACING counts, not the file: a long replacement cannot multiply a
    // small copybook past the limit.
    try {
        expand(fixed({"COPY TEN REPLACING ==A== BY ==" + std::string(20, 'B') + "==."}), {.max_total_size = 25});
        FAIL();
    } catch (const TotalExpansionSizeExceededError& error) {
        EXPECT_EQ(error.total, 30U);
    }
    // A nested copybook counts at its own level, its parent's text without it at the parent's.
    tree.write("cpy/OUTER.cpy", "COPY TEN.");
    EXPECT_EQ(expand(fixed({"COPY OUTER."})).statistics.total_bytes_processed, 10U + 11U);
    Libfinder loose(CopybookSearchPath{.directories = {dir()}});
    EXPECT_THROW(expand(fixed({"COPY ELEVEN."}), {.max_total_size = 10, .libfinder = &loose}),
                 TotalExpansionSizeExceededError);
    tree.write("cpy/BIG.cpy", std::string(101, 'x'));
    EXPECT_THROW(expand(fixed({"COPY BIG."}), {.max_file_size = 100}), CopybookSizeExceededError);
}

// A copybook that cannot be expanded (undecodable under the strict policy, past the total or
// the file size limit) stops the expansion with an error at the COPY statement that brought it
// in, in the file where that statement is written.
TEST_F(Expansion, CopybookErrorsStandAtTheirCopyStatement) {
    tree.write("cpy/LATIN.cpy", "       05 A PIC X VALUE 'caf\xE9'.\n");
    tree.write("cpy/ELEVEN.cpy", "05 A PIC XX");
    tree.write("cpy/BIG.cpy", std::string(101, 'x'));
    const std::string outer = copybook("OUTER.cpy", {"05 O PIC X.", "  COPY ELEVEN."});
    struct Case {
        const char* name;
        const char* member;
        ExpandOptions options;
        std::string file;  // empty: the main file
        std::int64_t line;
        std::int64_t column;
    };
    const Case cases[] = {
        {"strict decoding", "LATIN", {.encoding_errors = "strict"}, "", 6, 12},
        {"total size", "ELEVEN", {.max_total_size = 11}, "", 6, 12},
        {"total size in a nested copybook", "OUTER", {.max_total_size = 40}, outer, 2, 10},
        {"file size", "BIG", {.max_file_size = 100}, "", 6, 12},
    };
    for (const Case& c : cases) {
        const std::string source = fixed(program({"01 R.", "    COPY " + std::string(c.member) + "."}));
        try {
            expand_and_parse(source, "P.cbl", {dir()}, c.options);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const CopybookError& error) {
            EXPECT_EQ(error.file, c.file) << c.name;
            EXPECT_EQ(error.line, c.line) << c.name;
            EXPECT_EQ(error.column, c.column) << c.name;
            EXPECT_EQ(std::string(error.what()).find("line"), std::string::npos) << c.name << ": " << error.what();
        }
        clear_file_cache();
    }
}

TEST_F(Expansion, MissingMembersAndSqlAreas) {
    copybook("CUSTREC1.cpy", {"05 A PIC X."});
    copybook("DCLEMP.cpy", {"05 EMP-ID PIC 9."});
    try {
        expand(fixed({"COPY CUSTREC1.", "COPY custrec."}));
        FAIL();
    } catch (const CopybookNotFoundError& error) {
        EXPECT_EQ(error.member, "custrec");
        EXPECT_EQ(error.suggestions, std::vector<std::string>{"CUSTREC1"});
    }
    const CopybookExpansion result =
        expand(fixed({"EXEC SQL INCLUDE SQLCA END-EXEC.", "EXEC SQL INCLUDE DCLEMP END-EXEC."}));
    EXPECT_NE(result.expanded_source.find("EXEC SQL INCLUDE SQLCA END-EXEC."), std::string::npos);
    EXPECT_NE(result.expanded_source.find("05 EMP-ID PIC 9."), std::string::npos);
    EXPECT_EQ(result.expanded_source.find("DCLEMP"), std::string::npos);
    ASSERT_EQ(result.statistics.warnings.size(), 1U);
    EXPECT_NE(result.statistics.warnings[0].find("SQLCA: no copybook found"), std::string::npos);
    EXPECT_EQ(result.statistics.warning_places[0], (WarningPlace{std::string(models::MAIN_TEXT), 1, 8}));
    EXPECT_THROW(expand(fixed({"EXEC SQL INCLUDE NOSUCH END-EXEC."})), CopybookNotFoundError);
    // COPY on a comment line is no COPY.
    EXPECT_FALSE(expand(fixed({"*COPY NOSUCH."})).normalized);
}

TEST_F(Expansion, MarginsLiteralsContinuedPastColumn72) {
    // Columns 73 on hold an identification area in both the main text and the copybook; a
    // literal continued in the copybook runs through its column 72.
    const std::string area = "CPYAREA1";
    const std::string open = "000100     05 MSG PIC X(80) VALUE 'ABCDEFGHIJ";
    tree.write("cpy/MSG.cpy", open + std::string(72 - open.size(), 'K') + area + "\n" + "000200-    'LMNOP'.     " +
                                  std::string(47, ' ') + area + "\n");
    const std::string main_line = "000100 01 REC. COPY MSG.";
    const CopybookExpansion result =
        expand(main_line + std::string(72 - main_line.size(), ' ') + "MAINAREA\n");
    EXPECT_EQ(result.expanded_source.find("AREA"), std::string::npos) << result.expanded_source;
    EXPECT_NE(result.expanded_source.find("'ABCDEFGHIJ" + std::string(72 - open.size(), 'K') + "LMNOP'."),
              std::string::npos)
        << result.expanded_source;
}

TEST_F(Expansion, FormatsOfMainTextAndCopybooks) {
    tree.write("cpy/FIXEDCB.cpy", "000100 05 F-A PIC X.\n000200*note\n000300 05 F-B PIC X(100) VALUE 'AB\n000400-    'CD'.\n");
    tree.write("cpy/FREECB.cpy", "05 G-A PIC X. *> note\n*> a comment line\n05 G-B PIC X.\n");
    // A free-format main text keeps its first columns and is not re-padded.
    const std::string free_main = "IDENTIFICATION DIVISION.\nPROGRAM-ID. P.\nDATA DIVISION.\nWORKING-STORAGE SECTION.\n"
                                  "01 R. COPY FIXEDCB.\n01 S. COPY FREECB.\n";
    const CopybookExpansion free_result = expand(free_main, {.fixed_format = false});
    EXPECT_FALSE(free_result.fixed_format);
    EXPECT_TRUE(free_result.expanded_source.starts_with("IDENTIFICATION DIVISION.\nPROGRAM-ID. P.\n"));
    EXPECT_NE(free_result.expanded_source.find("01 R. 05 F-A PIC X.\n\n05 F-B PIC X(100) VALUE 'AB"), std::string::npos)
        << free_result.expanded_source;
    EXPECT_NE(free_result.expanded_source.find("01 S. 05 G-A PIC X. *> note\n\n05 G-B PIC X.\n"), std::string::npos)
        << free_result.expanded_source;
    // Detected as free when not given.
    EXPECT_FALSE(expand(free_main).fixed_format);
    // A fixed main text takes a free copybook behind a blank indicator.
    const CopybookExpansion fixed_result = expand(fixed({"01 S. COPY FREECB."}));
    EXPECT_EQ(fixed_result.expanded_source, "       01 S.  05 G-A PIC X. *> note\n\n       05 G-B PIC X.\n\n");
}

TEST_F(Expansion, ConditionalCompilationOfMainAndCopybooks) {
    copybook("COND.cpy", {">>IF DEBUG DEFINED", "05 DBG PIC X.", ">>ELSE", "05 PRD PIC X.", ">>END-IF"});
    const std::string source = fixed({">>DEFINE DEBUG", "01 R. COPY COND."});
    const CopybookExpansion defined = expand(source, {.process_conditionals = true});
    EXPECT_NE(defined.expanded_source.find("DBG"), std::string::npos);
    EXPECT_EQ(defined.expanded_source.find("PRD"), std::string::npos);
    const CopybookExpansion empty_map =
        expand(fixed({"01 R. COPY COND."}), {.process_conditionals = true, .defined_symbols = std::map<std::string, std::string>{}});
    const CopybookExpansion none = expand(fixed({"01 R. COPY COND."}), {.process_conditionals = true});
    EXPECT_EQ(empty_map.expanded_source, none.expanded_source);
    EXPECT_NE(none.expanded_source.find("PRD"), std::string::npos);
    // Without the flag the directives stay for the front end.
    EXPECT_NE(expand(source).expanded_source.find(">>IF DEBUG DEFINED"), std::string::npos);
}

// A main text whose lines end in CR LF or a lone CR has its directives read line by line, as
// the parser reads its lines: only the taken branch is parsed, and what follows keeps its line.
TEST_F(Expansion, ConditionalCompilationReadsEveryLineEnd) {
    const std::vector<std::string> lines = program({"01 R PIC X.", ">>IF DEBUG DEFINED", "01 DBG PIC X.", ">>ELSE",
                                                    "01 PRD PIC X.", ">>END-IF", "01 AFTER PIC X."});
    for (const char* line_end : {"\r\n", "\r"}) {
        std::string source;
        for (const char c : fixed(lines)) c == '\n' ? source.append(line_end) : source.append(1, c);
        const ExpandedParse parsed = expand_and_parse(source, "P.cbl", {dir()}, {.process_conditionals = true});
        ASSERT_NE(parsed.result.ast, nullptr) << line_end;
        EXPECT_TRUE(parsed.result.ast->find_fielddefs(std::string("DBG")).empty()) << line_end;
        ASSERT_EQ(parsed.result.ast->find_fielddefs(std::string("PRD")).size(), 1U) << line_end;
        const auto after = parsed.result.ast->find_fielddefs(std::string("AFTER"));
        ASSERT_EQ(after.size(), 1U) << line_end;
        EXPECT_EQ(after[0]->location->origin().line, 11) << line_end;
        EXPECT_TRUE(parsed.result.diagnostics.empty()) << line_end << ": " << parsed.result.diagnostics[0].message;
    }
}

TEST_F(Expansion, DecodePoliciesAndWarnings) {
    tree.write("cpy/LATIN.cpy", "       05 A PIC X VALUE 'caf\xE9'.\n");
    const CopybookExpansion replaced = expand(fixed({"01 R. COPY LATIN."}));
    ASSERT_FALSE(replaced.statistics.warnings.empty());
    EXPECT_NE(replaced.statistics.warnings[0].find("Lossy decode of '"), std::string::npos);
    EXPECT_NE(replaced.expanded_source.find("caf\xEF\xBF\xBD"), std::string::npos);
    EXPECT_THROW(expand(fixed({"01 R. COPY LATIN."}), {.encoding_errors = "strict"}), EncodingError);
    EXPECT_NE(expand(fixed({"01 R. COPY LATIN."}), {.encoding = "ISO-8859-1"}).expanded_source.find("caf\xC3\xA9"),
              std::string::npos);
    // An unknown policy is noticed only when a copybook is read.
    EXPECT_NO_THROW(expand(fixed({"01 R."}), {.encoding_errors = "ignore"}));
    EXPECT_THROW(expand(fixed({"01 R. COPY LATIN."}), {.encoding_errors = "ignore"}), EncodingError);
    // Content and reader warnings reach the statistics.
    copybook("PROC.cpy", {"PROCEDURE DIVISION."});
    const CopybookExpansion warned = expand(fixed({"COPY PROC", "COPY PROC."}));
    EXPECT_EQ(warned.statistics.warnings.size(), 2U);
}

TEST_F(Expansion, LinksOutOfTheSearchDirectoryAreNeverRead) {
    tree.write("outside/SECRET.cpy", "       05 SECRET PIC X.\n");
    tree.link("cpy/OUT.cpy", tree.path("outside/SECRET.cpy"));
    EXPECT_THROW(expand(fixed({"COPY OUT."})), PathTraversalError);
    EXPECT_THROW(expand(fixed({"COPY '../outside/SECRET.cpy'."})), PathTraversalError);
    EXPECT_THROW(expand(fixed({"COPY '" + tree.path("outside/SECRET.cpy") + "'."})), PathTraversalError);
    EXPECT_THROW(expand(fixed({"COPY SECRET OF '../outside'."})), PathTraversalError);
    EXPECT_EQ(get_file_cache_stats().misses, 0);
}

TEST_F(Expansion, AFileSwappedForALinkAfterItsResolutionIsRefused) {
    // A caller's resolver keeps its resolution: the read checks the path again.
    const std::string file = copybook("SWAP.cpy", {"05 INSIDE PIC X."});
    tree.write("outside/SECRET.cpy", "       05 SECRET PIC X.\n");
    Libfinder finder(CopybookSearchPath{.directories = {dir()}});
    EXPECT_NE(expand(fixed({"COPY SWAP."}), {.libfinder = &finder}).expanded_source.find("INSIDE"), std::string::npos);
    std::filesystem::remove(file);
    tree.link("cpy/SWAP.cpy", tree.path("outside/SECRET.cpy"));
    clear_file_cache();
    EXPECT_EQ(finder.resolve("SWAP"), file);  // the cached resolution
    EXPECT_THROW(expand(fixed({"COPY SWAP."}), {.libfinder = &finder}), PathTraversalError);
}

TEST_F(Expansion, FuzzedStatementsAndCopybooksStayInside) {
    tree.write("outside/X.cpy", "       05 OUTSIDE PIC X.\n");
    const std::vector<std::string> members = {"A", "B", "C", "'A'", "\"sub/D\"", "../outside/X", "'/etc/passwd'",
                                              "MISSING", "A OF SUB", "C IN '..'", "==", "'", "B REPLACING ==X== BY ==Y=="};
    const std::vector<std::string> bodies = {"05 X PIC X.", "COPY A.", "COPY B.", "COPY C", "'open", "==", "-  CONT",
                                             "*comment", ">>IF X DEFINED", "\xFF\xFE", "COPY \"sub/D\"."};
    std::mt19937_64 random(7);
    for (int round = 0; round < 150; ++round) {
        for (const char* name : {"cpy/A.cpy", "cpy/B.cpy", "cpy/C.cpy", "cpy/sub/D", "cpy/SUB/A.cpy"}) {
            std::vector<std::string> lines;
            for (std::size_t i = random() % 4; i > 0; --i) lines.push_back(bodies[random() % bodies.size()]);
            tree.write(name, fixed(lines));
        }
        std::vector<std::string> lines;
        for (std::size_t i = random() % 5; i > 0; --i) lines.push_back("COPY " + members[random() % members.size()] + ".");
        clear_file_cache();
        try {
            const CopybookExpansion result = expand(fixed(lines), {.max_nesting_depth = 8, .process_conditionals = true});
            EXPECT_EQ(result.expanded_source.find("OUTSIDE"), std::string::npos);
            for (const std::string& path : result.included_copybooks) EXPECT_TRUE(path.starts_with(dir())) << path;
        } catch (const CopybookError&) {
            // refused with a copybook error: fine
        }
    }
}

TEST_F(Expansion, TolerantReadingLeavesMissingMembersAndListsEachOnce) {
    copybook("GOOD.cpy", {"05 G-A PIC X.", "COPY INNERMISS."});
    const std::string source = fixed(program({"01 R.", "COPY NOSUCH.", "COPY GOOD.", "  COPY DFHAID.", "COPY NOSUCH."}));
    // The library's contract: a missing member ends the expansion.
    EXPECT_THROW(expand(source), CopybookNotFoundError);
    const CopybookExpansion result = expand(source, {.preserve_source_locations = true, .tolerate_missing_copybooks = true});
    ASSERT_EQ(result.missing_copybooks.size(), 3U);
    const std::string good = tree.path("cpy/GOOD.cpy");
    const auto at = [](const MissingCopybook& entry) {
        return entry.member + "@" + entry.file + ":" + std::to_string(entry.line) + ":" + std::to_string(entry.column);
    };
    // In the order they stand, each member once, at the column of COPY in its own file.
    EXPECT_EQ(at(result.missing_copybooks[0]), "NOSUCH@<main>:6:8");
    EXPECT_EQ(at(result.missing_copybooks[1]), "INNERMISS@" + fs::canonical(good).string() + ":2:8");
    EXPECT_EQ(at(result.missing_copybooks[2]), "DFHAID@<main>:8:10");
    EXPECT_NE(result.missing_copybooks[0].message.find("Copybook 'NOSUCH' not found in directories: "), std::string::npos);
    // The expanded line where each stands, and the COPY left as written.
    const auto expanded_line = [&](std::int64_t n) {
        std::istringstream lines(result.expanded_source);
        std::string line;
        for (std::int64_t i = 0; i < n; ++i) std::getline(lines, line);
        return line;
    };
    for (const MissingCopybook& entry : result.missing_copybooks) {
        EXPECT_NE(expanded_line(entry.expanded_line).find("COPY " + entry.member + "."), std::string::npos) << entry.member;
    }
    EXPECT_NE(result.expanded_source.find("COPY NOSUCH."), std::string::npos);
    EXPECT_NE(result.expanded_source.find("05 G-A PIC X."), std::string::npos);
    // Through the parse: one error per member at its COPY, of its own kind, instead of the
    // front end's "skipped" warning; the rest of the program is read.
    const ExpandedParse parsed = expand_and_parse(source, "P.cbl", {dir()}, {.tolerate_missing_copybooks = true});
    ASSERT_NE(parsed.result.ast, nullptr);
    EXPECT_EQ(parsed.result.errors.size(), 3U);
    std::vector<std::string> subjects;
    for (const Diagnostic& diagnostic : parsed.result.diagnostics) {
        EXPECT_NE(diagnostic.kind, DiagnosticKind::COPY_SKIPPED) << diagnostic.message;
        if (diagnostic.kind == DiagnosticKind::COPYBOOK_NOT_FOUND) subjects.push_back(diagnostic.subject);
    }
    EXPECT_EQ(subjects, (std::vector<std::string>{"NOSUCH", "INNERMISS", "DFHAID"}));
    EXPECT_NE(support::dumps(parsed.result.ast->to_dict()).find("G-A"), std::string::npos);
}

TEST_F(Expansion, CopybooksAreReadInTheirOwnFormat) {
    // A fixed-format copybook whose data line starts with tabs, and one with text in columns
    // 1-6: their comment lines stay comments, whatever they say.
    tree.write("cpy/LICREC.cpy", "      * You may obtain a copy of the License at\n\t\t05 ST-CODE PIC X(2).\n"
                                 "           88 ST-OK VALUE 'AA'.\n");
    tree.write("cpy/TAGGED.cpy", "TAGGED* PROCEDURE DIVISION is named in this comment\nTAGGED     05 TG-A PIC X.\n"
                                 "TAGGED     05 TG-B PIC X.\n");
    // A copybook whose lines speak for no format (text in columns 1-6 on every line) takes
    // the main text's, so TAGGED is read in a fixed-format program.
    for (const bool main_fixed : {true, false}) {
        std::vector<std::string> data = {"01 R.", "COPY LICREC."};
        if (main_fixed) data.insert(data.end(), {"01 S.", "COPY TAGGED."});
        std::string source;
        for (const std::string& line : program(data, {"DISPLAY ST-CODE."})) source += (main_fixed ? "       " : "") + line + "\n";
        const ExpandedParse parsed = expand_and_parse(source, "P.cbl", {dir()}, {.fixed_format = main_fixed});
        ASSERT_NE(parsed.result.ast, nullptr);
        EXPECT_TRUE(parsed.result.errors.empty()) << parsed.result.errors.front();
        EXPECT_TRUE(parsed.result.warnings.empty()) << parsed.result.warnings.front();
        const std::string json = support::dumps(parsed.result.ast->to_dict());
        for (const char* name : {"ST-CODE", "ST-OK"}) EXPECT_NE(json.find(name), std::string::npos) << name;
        if (main_fixed) {
            for (const char* name : {"TG-A", "TG-B"}) EXPECT_NE(json.find(name), std::string::npos) << name;
        }
    }
}

// A free-format copybook indented with tabs, in a fixed-format program: its tabs go to
// multiples of 8 of its own columns, so its items stand at those columns wherever the COPY
// statement whose line its first line shares begins.
TEST_F(Expansion, TabsOfAFreeCopybookInAFixedProgramCountFromItsOwnColumns) {
    const std::string member = tree.write("cpy/FREETAB.cpy", "\t05 FT-A PIC X.\n"
                                                           "  \t05 FT-B PIC X." + std::string(70, ' ') + "*> wide\n");
    for (const char* copy : {"COPY FREETAB.", "      COPY FREETAB."}) {
        const ExpandedParse parsed = expand_and_parse(fixed(program({"01 R.", copy})), "P.cbl", {dir()});
        ASSERT_NE(parsed.result.ast, nullptr) << copy;
        for (const auto& [name, line] : {std::pair<std::string, int>{"FT-A", 1}, {"FT-B", 2}}) {
            const auto found = parsed.result.ast->find_fielddefs(name);
            ASSERT_EQ(found.size(), 1U) << name;
            EXPECT_EQ(found[0]->location->to_string(), member + ":" + std::to_string(line) + ":9") << copy;
        }
    }
}

TEST_F(Expansion, ReplaceStatementsApplyAfterCopyExpansion) {
    copybook("TOTALS.cpy", {"01 :PFX:-COUNT PIC 9(3)."});
    const std::string source = fixed(program({"REPLACE ==:PFX:== BY ==WS==.", "01 :PFX:-TOTAL PIC 9(5).", "COPY TOTALS.",
                                              "REPLACE OFF.", "01 :PFX:-LEFT PIC X."}));
    const CopybookExpansion result = expand(source);
    EXPECT_NE(result.expanded_source.find("01 WS-TOTAL PIC 9(5)."), std::string::npos) << result.expanded_source;
    EXPECT_NE(result.expanded_source.find("01 WS-COUNT PIC 9(3)."), std::string::npos);
    EXPECT_NE(result.expanded_source.find("01 :PFX:-LEFT"), std::string::npos);
    EXPECT_EQ(result.expanded_source.find("REPLACE"), std::string::npos);
    // Line numbers stay: the statements become blank lines.
    const std::string unreplaced = expand(source, {.apply_replace = false}).expanded_source;
    EXPECT_EQ(std::count(result.expanded_source.begin(), result.expanded_source.end(), '\n'),
              std::count(unreplaced.begin(), unreplaced.end(), '\n'));
    // Without any COPY the main text is prepared for REPLACE too; without REPLACE it comes back as
    // given; and the option leaves it for the front end.
    const std::string plain = fixed(program({"REPLACE ==:PFX:== BY ==WS==.", "01 :PFX:-TOTAL PIC 9(5)."}));
    const CopybookExpansion replaced = expand(plain);
    EXPECT_TRUE(replaced.normalized);
    EXPECT_NE(replaced.expanded_source.find("       01 WS-TOTAL PIC 9(5)."), std::string::npos) << replaced.expanded_source;
    EXPECT_EQ(expand(plain, {.apply_replace = false}).expanded_source, plain);
    const ExpandedParse parsed = expand_and_parse(plain, "P.cbl", {dir()});
    ASSERT_NE(parsed.result.ast, nullptr);
    EXPECT_TRUE(parsed.result.warnings.empty()) << parsed.result.warnings.front();
    EXPECT_NE(support::dumps(parsed.result.ast->to_dict()).find("WS-TOTAL"), std::string::npos);
}

// The main text is prepared for REPLACE statements only when the word may stand in it: a
// longer word that holds it does not count, but the word does where the sequence area or a
// later statement on its line follows it.
TEST_F(Expansion, ReplaceStatementsAreFoundBesideLongerWords) {
    const std::string statement = "REPLACE ==:PFX:== BY ==WS==.";
    const std::string item = "01 :PFX:-TOTAL PIC 9(5).";
    // REPLACE in columns 66-72, the sequence area right after it.
    const std::string at_column_72 = std::string(65, ' ') + "REPLACE" + "ABCD1234\n";
    struct Case {
        const char* name;
        std::string source;
        bool replaced;
    };
    const Case cases[] = {
        {"longer words only", fixed(program({"01 WS-REPLACED PIC X.", "01 REPLACEMENT-CT PIC 9.", item})), false},
        {"a statement after a longer word on its line",
         fixed(program({"01 WS-REPLACED PIC X. " + statement, item})), true},
        {"the word at column 72", fixed(program({"01 A PIC X."})) + at_column_72 + fixed({"==:PFX:== BY ==WS==.", item}),
         true},
        {"the word in lower case", fixed(program({"replace ==:PFX:== by ==WS==.", item})), true},
    };
    for (const Case& c : cases) {
        const CopybookExpansion result = expand(c.source);
        EXPECT_EQ(result.expanded_source.find("WS-TOTAL") != std::string::npos, c.replaced) << c.name;
        if (!c.replaced) {
            EXPECT_EQ(result.expanded_source, c.source) << c.name;
        }
    }
}

TEST_F(Expansion, SourceFormatDirectivesSwitchTheMainTextWithItsCopybooks) {
    copybook("FIXEDCB.cpy", {"05 F-A PIC X.", "*a comment line", "05 F-B PIC X."});
    const std::string source = fixed({"IDENTIFICATION DIVISION.", "PROGRAM-ID. P.", "DATA DIVISION.",
                                       "WORKING-STORAGE SECTION.", ">>SOURCE FORMAT FREE"}) +
                               "01 R. COPY FIXEDCB.\n01 S PIC X(90) VALUE '" + std::string(80, 'V') + "'.\n" +
                               ">>SOURCE FIXED\n" + fixed({"PROCEDURE DIVISION.", "DISPLAY F-A.", "STOP RUN."});
    const ExpandedParse parsed = expand_and_parse(source, "P.cbl", {dir()});
    EXPECT_FALSE(parsed.expansion.fixed_format);
    ASSERT_NE(parsed.result.ast, nullptr);
    EXPECT_TRUE(parsed.result.errors.empty()) << parsed.result.errors.front();
    EXPECT_TRUE(parsed.result.warnings.empty()) << parsed.result.warnings.front();
    const std::string json = support::dumps(parsed.result.ast->to_dict());
    for (const std::string& name : {std::string("F-A"), std::string("F-B"), std::string(80, 'V')}) {
        EXPECT_NE(json.find(name), std::string::npos) << name;
    }
    EXPECT_EQ(parsed.result.ast->get_all_statements()->size(), 2U);
}

TEST_F(Expansion, CopyExtensionsAddToTheSearch) {
    tree.write("cpy/LIB/DCLEMP.dcl", fixed({"05 EMP-ID PIC X(6)."}));
    const std::string source = fixed({"01 R.", "COPY DCLEMP OF LIB."});
    EXPECT_THROW(expand(source), CopybookNotFoundError);
    EXPECT_NE(expand(source, {.copy_extensions = {".dcl"}}).expanded_source.find("EMP-ID"), std::string::npos);
}

TEST_F(Expansion, ParseRoadTellsTheFrontEndTheFormatAndKeepsWarningsOnce) {
    const std::string literal(90, 'Z');
    tree.write("cpy/DATA1.cpy", fixed({"05 D-A PIC X(90) VALUE '" + literal.substr(0, 41)}) + "      -    '" +
                                    literal.substr(41) + "'.\n");
    copybook("PROC.cpy", {"PROCEDURE DIVISION."});
    const std::string source = fixed(program({"01 R.", "COPY DATA1."}, {"DISPLAY 'X'.", "STOP RUN."}));
    const ParseResult result = parse_cobol_with_expansion(source, "P.cbl", {dir()});
    ASSERT_NE(result.ast, nullptr);
    EXPECT_TRUE(result.errors.empty()) << result.errors.front();
    const std::string json = support::dumps(result.ast->to_dict());
    EXPECT_NE(json.find(literal), std::string::npos);
    EXPECT_NE(json.find("D-A"), std::string::npos);
    // Expansion warnings follow the parser's, each once.
    const std::string twice = fixed({"COPY PROC", "COPY PROC", "IDENTIFICATION DIVISION.", "PROGRAM-ID. Q."});
    const ParseResult warned = parse_cobol_with_expansion(twice, "Q.cbl", {dir()});
    std::size_t content_warnings = 0;
    for (const std::string& warning : warned.warnings) content_warnings += warning.find("holds a PROCEDURE") != std::string::npos;
    EXPECT_EQ(content_warnings, 1U);
    // Further options reach the front end.
    const ParseResult failing = parse_cobol_with_expansion(fixed({"IDENTIFICATION DIVISION.", "PROGRAM-ID."}), "F.cbl",
                                                           {dir()}, 100, false, std::nullopt,
                                                           {.error_recovery = plugins::ErrorRecoveryMode::COLLECT_ALL});
    EXPECT_FALSE(failing.errors.empty());
    // Copybook errors stop before parsing.
    EXPECT_THROW(parse_cobol_with_expansion(fixed({"COPY NOSUCH."}), "N.cbl", {dir()}), CopybookNotFoundError);
}

// Every node of a parsed program stands where its text does: in the main file, or in the
// copybook with the copybook's own line and column, also after a REPLACING that adds or takes
// away lines and for a copybook of another format; diagnostics and warnings likewise.
TEST_F(Expansion, LocationsStandInTheFilesWhereTheirTextStands) {
    const std::string record = copybook("CUSTREC.cpy", {"05 CB-ID PIC 9(5).", "05 CB-NAME PIC X(20).",
                                                        "05 CB-CITY PIC X(10).", "05 CB-ZIP PIC X(5)."});
    const std::string free_record = tree.write("cpy/FREEREC.cpy", "05 FR-A PIC X.\n  05 FR-B PIC X.\n");
    const std::string broken = copybook("BROKEN.cpy", {"ADD.", "DISPLAY 'IN COPYBOOK'."});
    const std::string source = fixed(program(
        {"01 R1.",                                                  // line 5
         "COPY CUSTREC REPLACING ==CB-ID PIC 9(5).== BY",           // 6
         "    ==WS-ID PIC 9(5).",                                   // 7
         "      05 WS-EXTRA PIC X.==.",                             // 8
         "01 AFTER-ONE PIC X.",                                     // 9
         "01 R2.",                                                  // 10
         "    COPY CUSTREC REPLACING ==CB-NAME PIC X(20).",         // 11
         "    05 CB-CITY PIC X(10).== BY ==CB-BOTH PIC X(30).==.",  // 12
         "01 AFTER-TWO PIC X.",                                     // 13
         "01 R3. COPY FREEREC."},                                   // 14
        {"MAIN-PARA.", "    COPY BROKEN.", "    STOP RUN."}));     // 15-18
    const ExpandedParse parsed = expand_and_parse(source, "P.cbl", {dir()});
    ASSERT_NE(parsed.result.ast, nullptr);
    ASSERT_NE(parsed.source_map, nullptr);
    EXPECT_EQ(parsed.result.ast->source_map, parsed.source_map);
    struct Case {
        const char* item;
        std::string file;  // empty: the main file
        std::int64_t line;
        std::int64_t column;
    };
    const Case cases[] = {
        // A line that the BY operand brought stands where it is written in the COPY statement.
        {"R1", "", 5, 8},           {"WS-ID", record, 1, 8},     {"WS-EXTRA", "", 8, 14},
        {"CB-NAME", record, 2, 8},  {"CB-ZIP", record, 4, 8},    {"AFTER-ONE", "", 9, 8},
        {"CB-BOTH", record, 2, 8},  {"AFTER-TWO", "", 13, 8},    {"FR-B", free_record, 2, 3},
        // Text after the COPY statement's own line: it stands in the main file.
        {"FR-A", "", 14, 16},
    };
    for (const Case& c : cases) {
        const auto found = parsed.result.ast->find_fielddefs(std::string(c.item));
        ASSERT_FALSE(found.empty()) << c.item;
        const models::SourceLocation::Origin origin = found.back()->location->origin();
        EXPECT_EQ(origin.file, c.file) << c.item;
        EXPECT_EQ(origin.line, c.line) << c.item;
        EXPECT_EQ(origin.column, c.column) << c.item;
    }
    // The second inclusion lost a line, so its CB-ZIP is one line further up in the text.
    const auto zips = parsed.result.ast->find_fielddefs(std::string("CB-ZIP"));
    ASSERT_EQ(zips.size(), 2U);
    EXPECT_EQ(zips[1]->location->origin().line, 4);
    EXPECT_LT(zips[0]->location->line, zips[1]->location->line);
    // The JSON of a node names the copybook; that of a main-file node names no file.
    EXPECT_EQ(support::dumps(zips[0]->to_dict()["location"]),
              R"({"line": 4, "column": 8, "file": ")" + record + R"("})");
    EXPECT_EQ(support::dumps(parsed.result.ast->to_dict()["location"]).find("file"), std::string::npos);
    // The parser's error in the copybook stands there, with no second place in its text.
    const auto error = std::find_if(parsed.result.diagnostics.begin(), parsed.result.diagnostics.end(),
                                    [](const Diagnostic& d) { return d.severity == Diagnostic::Severity::ERROR; });
    ASSERT_NE(error, parsed.result.diagnostics.end());
    EXPECT_EQ(error->file, broken);
    EXPECT_EQ(error->line, 1);
    EXPECT_EQ(error->column, 8);
    EXPECT_EQ(error->message.find("(line"), std::string::npos) << error->message;
    // A division header in a copybook is warned about where it stands there, with no line in the
    // text; a warning about the whole copybook stands at the COPY statement that brings it in.
    const std::string header = copybook("PROC.cpy", {"PROCEDURE DIVISION.", "  ==X."});
    const ExpandedParse warned = expand_and_parse(fixed({"IDENTIFICATION DIVISION.", "PROGRAM-ID. Q.",
                                                         "DATA DIVISION.", "WORKING-STORAGE SECTION.", "  COPY PROC."}),
                                                  "Q.cbl", {dir()});
    const auto content = std::find_if(warned.result.diagnostics.begin(), warned.result.diagnostics.end(),
                                      [](const Diagnostic& d) { return d.message.find("holds a PROCEDURE") != std::string::npos; });
    ASSERT_NE(content, warned.result.diagnostics.end());
    EXPECT_EQ(content->file, header);
    EXPECT_EQ(content->line, 1);
    EXPECT_EQ(content->column, 8);
    EXPECT_EQ(content->message, "Copybook " + header + " holds a PROCEDURE DIVISION header");
    const auto pseudo = std::find_if(warned.result.diagnostics.begin(), warned.result.diagnostics.end(),
                                     [](const Diagnostic& d) { return d.message.find("pseudo-text") != std::string::npos; });
    ASSERT_NE(pseudo, warned.result.diagnostics.end());
    EXPECT_EQ(pseudo->file, "");
    EXPECT_EQ(pseudo->line, 5);
    EXPECT_EQ(pseudo->column, 10);
}

// The lines a BY operand brings stand where the operand is written, for each COPY statement of
// its own (the same statement twice is not one expansion) and in a copybook that holds the COPY.
TEST_F(Expansion, LinesOfAByOperandStandInTheirCopyStatement) {
    copybook("ONE.cpy", {"05 :X: PIC X."});
    const std::string outer = copybook("OUTERBY.cpy", {"01 O.", "    COPY ONE REPLACING ==:X:== BY ==O-A PIC X.",
                                                       "      05 O-B==."});
    const std::string source = fixed(program({"01 R1.", "    COPY ONE REPLACING ==:X:== BY ==A-1 PIC X.",  // 5-6
                                              "      05 A-2==.",                                           // 7
                                              "01 R2.", "    COPY ONE REPLACING ==:X:== BY ==A-1 PIC X.",  // 8-9
                                              "      05 A-2==.",                                           // 10
                                              "COPY OUTERBY."}));                                          // 11
    const ExpandedParse parsed = expand_and_parse(source, "P.cbl", {dir()});
    ASSERT_NE(parsed.result.ast, nullptr);
    const auto places = [&](const std::string& name) {
        std::vector<std::string> out;
        for (const auto& item : parsed.result.ast->find_fielddefs(name)) out.push_back(item->location->to_string());
        return out;
    };
    // The line the replacement begins on stands in the copybook: its level number is there.
    const std::string one = dir() + "/ONE.cpy";
    EXPECT_EQ(places("A-1"), (std::vector<std::string>{one + ":1:8", one + ":1:8"}));
    EXPECT_EQ(places("A-2"), (std::vector<std::string>{"7:14", "10:14"}));
    EXPECT_EQ(places("O-A"), (std::vector<std::string>{one + ":1:8"}));
    EXPECT_EQ(places("O-B"), (std::vector<std::string>{outer + ":3:14"}));
}

// A REPLACE statement whose replacement adds or takes away lines moves the lines after it in the
// text but not their places: what follows (a REPLACE ALSO, a COPY after them, the PROCEDURE
// DIVISION) stands where it is written.
TEST_F(Expansion, ReplacementsAcrossLinesKeepEveryPlace) {
    const std::string member = copybook("AFTERCB.cpy", {"05 CB-ONE PIC X.", "05 CB-TWO PIC X."});
    const std::string source = fixed({"IDENTIFICATION DIVISION.", "PROGRAM-ID. P.", "DATA DIVISION.",
                                      "WORKING-STORAGE SECTION.",
                                      "REPLACE ==:PFX:-REC.== BY",       // 5
                                      "    ==WS-REC.",                   // 6
                                      "      05 WS-A PIC X.",            // 7
                                      "      05 WS-B PIC X.==.",         // 8
                                      "01 :PFX:-REC.",                   // 9
                                      "01 WS-AFTER PIC X.",              // 10
                                      "REPLACE ALSO ==OLD-ONE",          // 11
                                      "    OLD-TWO== BY ==NEW-ONE==.",   // 12
                                      "01 R2. 05 OLD-ONE",               // 13
                                      "    OLD-TWO PIC X.",              // 14
                                      "01 R3.",                          // 15
                                      "    COPY AFTERCB.",               // 16
                                      "01 WS-LAST PIC X.",               // 17
                                      "PROCEDURE DIVISION.",             // 18
                                      "MAIN-PARA.",                      // 19
                                      "    DISPLAY WS-A",                // 20
                                      "    STOP RUN."});                 // 21
    const ExpandedParse parsed = expand_and_parse(source, "P.cbl", {dir()});
    ASSERT_NE(parsed.result.ast, nullptr);
    EXPECT_TRUE(parsed.result.warnings.empty()) << parsed.result.warnings.front();
    struct Case {
        const char* item;
        std::string file;  // empty: the main file
        std::int64_t line;
        std::int64_t column;
    };
    const Case cases[] = {
        // The lines that the BY operand brought stand where they are written in the statement.
        {"WS-REC", "", 9, 8},       {"WS-A", "", 7, 14},     {"WS-B", "", 8, 14},     {"WS-AFTER", "", 10, 8},
        {"R2", "", 13, 8},
        {"NEW-ONE", "", 13, 15},    {"R3", "", 15, 8},       {"CB-ONE", member, 1, 8}, {"CB-TWO", member, 2, 8},
        {"WS-LAST", "", 17, 8},
    };
    for (const Case& c : cases) {
        const auto found = parsed.result.ast->find_fielddefs(std::string(c.item));
        ASSERT_EQ(found.size(), 1U) << c.item;
        const models::SourceLocation::Origin origin = found.front()->location->origin();
        EXPECT_EQ(origin.file, c.file) << c.item;
        EXPECT_EQ(origin.line, c.line) << c.item;
        EXPECT_EQ(origin.column, c.column) << c.item;
    }
    const auto statements = parsed.result.ast->get_all_statements();
    ASSERT_EQ(statements->size(), 2U);
    EXPECT_EQ((*statements)[0]->location->origin().line, 20);
    EXPECT_EQ((*statements)[1]->location->origin().line, 21);
    EXPECT_EQ((*statements)[1]->location->origin().column, 12);
}

// A >>SOURCE directive in a copybook switches the copybook's format where it stands, in a main
// text of either format; the main text's format holds again after the COPY, and every line of
// the copybook keeps its place.
TEST_F(Expansion, SourceFormatDirectivesSwitchACopybook) {
    const std::string wide(80, 'V');
    const std::string member = tree.write("cpy/SWITCHCB.cpy",
                                          "      * a fixed-format copybook that switches\n"     // 1
                                          "       05 SW-A PIC X.\n"                             // 2
                                          "       >>SOURCE FORMAT FREE\n"                       // 3
                                          "05 SW-B PIC X(90) VALUE '" + wide + "'.\n"          // 4
                                          "*> a free-format comment\n"                          // 5
                                          ">>SOURCE FIXED\n"                                   // 6
                                          "      $    05 SW-C PIC X.\n"                         // 7
                                          "           05 SW-D PIC X.\n");                       // 8
    const std::vector<std::string> data = {"IDENTIFICATION DIVISION.", "PROGRAM-ID. P.", "DATA DIVISION.",
                                           "WORKING-STORAGE SECTION.", "01 R.", "    COPY SWITCHCB.",
                                           "01 AFTER-COPY PIC X.", "PROCEDURE DIVISION.", "    STOP RUN."};
    std::string free_source;
    for (const std::string& line : data) free_source += line + "\n";
    for (const std::string& source : {fixed(data), free_source}) {
        const ExpandedParse parsed = expand_and_parse(source, "P.cbl", {dir()});
        ASSERT_NE(parsed.result.ast, nullptr);
        EXPECT_TRUE(parsed.result.errors.empty()) << parsed.result.errors.front();
        const auto origin_of = [&](const char* item) {
            const auto found = parsed.result.ast->find_fielddefs(std::string(item));
            return found.empty() ? models::SourceLocation::Origin{"none", 0, 0} : found.front()->location->origin();
        };
        const models::SourceLocation::Origin b = origin_of("SW-B");
        EXPECT_EQ(b.file, member);
        EXPECT_EQ(b.line, 4);
        EXPECT_EQ(b.column, 1);
        EXPECT_EQ(origin_of("SW-A").line, 2);
        EXPECT_EQ(origin_of("SW-C").line, 7);
        EXPECT_EQ(origin_of("SW-D").line, 8);
        EXPECT_EQ(origin_of("SW-D").column, 12);
        EXPECT_EQ(origin_of("AFTER-COPY").file, "");
        EXPECT_EQ(origin_of("AFTER-COPY").line, 7);
        // The free-format line is read whole, past column 72.
        EXPECT_NE(support::dumps(parsed.result.ast->to_dict()).find(wide), std::string::npos);
        ASSERT_EQ(parsed.result.diagnostics.size(), 1U) << parsed.result.diagnostics.front().message;
        const Diagnostic& warning = parsed.result.diagnostics.front();
        EXPECT_TRUE(warning.message.starts_with("unknown indicator '$'")) << warning.message;
        EXPECT_EQ(warning.file, member);
        EXPECT_EQ(warning.line, 7);
        EXPECT_EQ(warning.column, 7);
    }
}

// The warnings of normalization, of conditional compilation and of the DATA DIVISION stand
// where their text does, in the main file or in a tab-indented copybook, and their messages
// name no second place; none stands nowhere.
TEST_F(Expansion, WarningsStandWhereTheirTextStands) {
    const std::string member = tree.write("cpy/WARNCB.cpy",
                                          "      * a licence comment\n"      // 1
                                          "\t05 W-A PIC X.\n"              // 2
                                          "\t05 W-B PIC X.\n"              // 3
                                          "      $    05 W-C PIC X.\n"      // 4
                                          "\t05 W-D PIC X GRUMBLE.\n"      // 5
                                          "       >>END-IF\n"              // 6
                                          "\t05 W-E PIC X.\n"              // 7
                                          "\tCOPY.\n");                    // 8
    const std::string source = fixed({"IDENTIFICATION DIVISION.", "PROGRAM-ID. P.", "DATA DIVISION.",
                                      "WORKING-STORAGE SECTION.", "01 R."}) +
                               "      $    05 M-A PIC X.\n" +                            // 6
                               fixed({"    COPY WARNCB.", ">>ELSE", "01 M-B PIC X FROBNICATE.",  // 7-9
                                      "REPLACE OFF", "01 M-C PIC X.",                              // 10-11
                                      "PROCEDURE DIVISION.", "MAIN-PARA.", "    STOP RUN."});
    struct Expected {
        const char* message;  // the start of the warning
        std::string file;     // empty: the main file
        std::int64_t line;
        std::int64_t column;
    };
    const Expected expected[] = {
        {"unknown indicator '$'", "", 6, 7},
        {">>ELSE without >>IF", "", 8, 8},
        {"Unrecognised word 'FROBNICATE'", "", 9, 21},
        {"unknown indicator '$'", member, 4, 7},
        {"Unrecognised word 'GRUMBLE'", member, 5, 22},
        {">>END-IF without >>IF", member, 6, 8},
        // Read after the copybook's lines came in, in the expanded text.
        {"REPLACE has no closing period", "", 10, 8},
        {"REPLACE skipped", "", 10, 8},
        {"COPY names no member", member, 8, 9},
        {"COPY statement skipped", member, 8, 9},
    };
    const ExpandedParse parsed = expand_and_parse(source, "P.cbl", {dir()}, {.process_conditionals = true});
    ASSERT_NE(parsed.result.ast, nullptr);
    EXPECT_EQ(parsed.result.ast->find_fielddefs(std::string("W-E")).size(), 1U);
    for (const Expected& e : expected) {
        const auto found = std::find_if(parsed.result.diagnostics.begin(), parsed.result.diagnostics.end(),
                                        [&](const Diagnostic& d) {
                                            return d.message.starts_with(e.message) && d.file == e.file;
                                        });
        ASSERT_NE(found, parsed.result.diagnostics.end()) << e.message << " in " << e.file;
        EXPECT_EQ(found->line, e.line) << e.message;
        EXPECT_EQ(found->column, e.column) << e.message;
    }
    EXPECT_EQ(parsed.result.diagnostics.size(), std::size(expected));
    for (const Diagnostic& d : parsed.result.diagnostics) {
        EXPECT_EQ(d.message.find("at line"), std::string::npos) << d.message;
        EXPECT_FALSE(d.message.starts_with("Line ")) << d.message;
    }
}

// The readers whose messages name a line (a word dropped from a SELECT entry, a verb without
// parser, the PERFORM warnings, the lexer's typed literals) name the line where the word stands,
// the copybook's line in a copybook that comes after lines of another, and the warning stands
// there too.
TEST_F(Expansion, MessagesThatNameALineNameTheLineOfTheirFile) {
    const std::string select = copybook("SELS.cpy", {"SELECT IN-FILE ASSIGN TO INF", "    ACCESS MODE IS SEQUENTIAL 12."});
    copybook("FIVE.cpy", {"01 A PIC X.", "01 B PIC X.", "01 C PIC X.", "01 D PIC X.", "01 E PIC X."});
    const std::string odd = copybook("ODD.cpy", {"SEND CD-OUT FROM X.", "PERFORM NEXT-PARA A.",
                                                 "PERFORM VARYING A FROM 1", "    UNTIL A > 3 END-PERFORM.",
                                                 "DISPLAY X'1G'."});
    const std::string source = fixed({"IDENTIFICATION DIVISION.", "PROGRAM-ID. P.", "ENVIRONMENT DIVISION.",
                                      "INPUT-OUTPUT SECTION.", "FILE-CONTROL.", "    COPY SELS.", "DATA DIVISION.",
                                      "WORKING-STORAGE SECTION.", "COPY FIVE.", "PROCEDURE DIVISION.", "MAIN-PARA.",
                                      "    COPY ODD.", "NEXT-PARA.", "    STOP RUN."});
    struct Expected {
        const char* message;
        std::string file;
        std::int64_t line;
        std::int64_t column;
    };
    const Expected expected[] = {
        {"Unparsed token '12' at line 2 in SELECT IN-FILE skipped", select, 2, 38},
        {"Unsupported statement 'SEND' at line 1 skipped", odd, 1, 8},
        {"PERFORM statement: unexpected token 'A' at line 2 after", odd, 2, 26},
        {"PERFORM VARYING clause at line 3: FROM/BY/UNTIL", odd, 3, 8},
        {"Invalid hex digit(s) ['G'] in typed literal X'1G' at line 5, column 16", odd, 5, 16},
    };
    const ExpandedParse parsed = expand_and_parse(source, "P.cbl", {dir()});
    ASSERT_NE(parsed.result.ast, nullptr);
    // The SELECT entry itself stands in its copybook, as its warning does.
    const auto selects = parsed.result.ast->find_all_by_type("SelectStatement");
    ASSERT_EQ(selects.size(), 1U);
    EXPECT_EQ(selects[0]->location->to_string(), select + ":1:8");
    for (const Expected& e : expected) {
        const auto found = std::find_if(parsed.result.diagnostics.begin(), parsed.result.diagnostics.end(),
                                        [&](const Diagnostic& d) { return d.message.starts_with(e.message); });
        ASSERT_NE(found, parsed.result.diagnostics.end()) << e.message;
        EXPECT_EQ(found->file, e.file) << e.message;
        EXPECT_EQ(found->line, e.line) << e.message;
        EXPECT_EQ(found->column, e.column) << e.message;
    }
}

}  // namespace
}  // namespace ferrowick::preprocess
