/*
 * Checks how DynamicCallAnalyzer works out which program names a CALL through a data item can
 * reach. A tree, parsed from COBOL text or built by hand, goes through analyze, which writes
 * possible_values and the possible_values_incomplete mark into the CALL nodes and keeps a table of
 * values by variable. The tests then read both sides: the nodes directly or through expect_calls,
 * and the table through get_variable_values and get_all_tracked_variables. The table is empty
 * until analyze has run, while the two literal helpers are static and need no tree.
 */
#include "ferrowick/analysis/assignwatch.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analysiskit.h"
#include "ferrowick/models/fielddefs.h"
#include "ferrowick/models/program.h"
#include "ferrowick/models/statements/call.h"
#include "ferrowick/models/statements/control.h"
#include "ferrowick/models/statements/data.h"

namespace ferrowick::analysis {
namespace {

using models::statements::CallStatement;
using testing::analysis::parse_fixture;
using Strings = std::vector<std::string>;

// Built from a count and a character, because a "\0" literal passed as a C string would end at its
// first byte and give an empty string.
const std::string LOW(1, '\0');
const std::string HIGH = "\u00FF";

// The two helpers answer separate questions, so each row checks both. The definite rows all have a
// value, but a value alone proves nothing: ABC yields its own text and is still not definite,
// since it may be a data name.
TEST(DynamicCallLiterals, DefiniteLiteralAndItsValue) {
    struct Case {
        std::string source;
        bool definite;
        std::optional<std::string> value;
    };
    // Blanks outside the quotes are dropped and those inside kept, so the third row yields AB with
    // its trailing blank. The figurative constants from zeroes to high-value become one character
    // whatever their case. A lone pair of quotes gives an empty value, an empty source none.
    const std::vector<Case> cases = {
        {"", false, std::nullopt},
        {"'PGMA'", true, "PGMA"},
        {"  \"AB \"  ", true, "AB "},
        {"''", true, ""},
        {"\"", false, ""},
        {"'ABC", false, std::nullopt},
        {"-1.5", true, "-1.5"},
        {"+7", true, "+7"},
        {"1-2", true, "1-2"},
        {"-", false, "-"},
        {".", false, std::nullopt},
        {"1,5", false, std::nullopt},
        {"zeroes", true, "0"},
        {"SPACES", true, " "},
        {"LOW-VALUES", true, LOW},
        {"high-value", true, HIGH},
        {"QUOTE", false, "QUOTE"},
        {"ALL '*'", false, std::nullopt},
        {"X'C1'", false, std::nullopt},
        {"WS-PROG", false, "WS-PROG"},
        {"ABC", false, "ABC"},
        {"A B", false, std::nullopt},
        {"   ", false, std::nullopt},
        {"\u0663\u0664", true, "\u0663\u0664"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DynamicCallAnalyzer::_is_definite_literal(c.source), c.definite) << c.source;
        EXPECT_EQ(DynamicCallAnalyzer::_extract_literal_value(c.source), c.value) << c.source;
    }
}

// Dynamic CALLs fed by VALUE clauses and MOVEs; the expected lists stand next to each CALL.
constexpr std::string_view PROGRAM = R"(IDENTIFICATION DIVISION.
PROGRAM-ID. DYNCALL.
DATA DIVISION.
WORKING-STORAGE SECTION.
01 WS-PGM   PIC X(8) VALUE 'PGMB'.
01 WS-IN    PIC X(8).
01 WS-MIX   PIC X(8) VALUE 'PGMB'.
01 WS-ONLY  PIC X(8).
01 WS-A     PIC X(8) VALUE 'X'.
01 WS-B     PIC X(8).
01 WS-C     PIC X(8).
01 WS-LATE  PIC X(8).
01 WS-FIG   PIC X(8).
01 WS-HEX   PIC X(8).
01 WS-NONE  PIC X(8).
01 FILLER   PIC X VALUE 'F'.
01 WS-EMPTY PIC X(8) VALUE ''.
01 WS-X     PIC X(4) VALUE X'C1'.
PROCEDURE DIVISION.
MAIN-PARA.
    MOVE 'PGMA' TO WS-PGM.
    MOVE 'pgma' TO WS-PGM.
    MOVE 'PGMA' TO WS-PGM.
    MOVE WS-IN TO WS-MIX.
    MOVE WS-IN TO WS-ONLY.
    MOVE WS-A TO WS-B WS-C.
    MOVE WS-LATE TO WS-B.
    MOVE WS-A TO WS-LATE.
    MOVE 'Y' TO WS-A.
    MOVE SPACES TO WS-FIG.
    MOVE zeroes TO WS-FIG.
    MOVE LOW-VALUES TO WS-FIG.
    MOVE HIGH-VALUE TO WS-FIG.
    MOVE -1.5 TO WS-FIG.
    MOVE 'AB ' TO WS-FIG.
    MOVE X'C1' TO WS-HEX.
    IF WS-A = 'Q'
        MOVE 'INIF' TO WS-C
    END-IF.
    EVALUATE TRUE
        WHEN WS-A = 'R'
            MOVE 'INWHEN' TO WS-C
    END-EVALUATE.
    PERFORM 2 TIMES
        MOVE 'INPERF' TO WS-C
    END-PERFORM.
    CALL WS-PGM.
    CALL ws-pgm.
    CALL WS-MIX.
    CALL WS-ONLY.
    CALL WS-B.
    CALL WS-C.
    CALL WS-LATE.
    CALL WS-FIG.
    CALL WS-NONE.
    CALL WS-HEX.
    CALL 'WS-PGM'.
    IF WS-A = 'Z'
        CALL WS-A
    END-IF.
    GOBACK.
)";

struct CallWant {
    Strings values;
    bool incomplete;
};

// Pairs CALLs with expectations by position, so wanted must follow the order in which
// find_all_by_type returns the CALLs, here their order in the source. The location is read
// unchecked for the trace text, so the CALLs need one; parsed programs qualify, CALLs built with
// std::nullopt do not.
void expect_calls(const models::CobolProgram& program, const std::vector<CallWant>& wanted) {
    std::vector<std::shared_ptr<CallStatement>> calls;
    for (const auto& node : program.find_all_by_type("CallStatement")) {
        calls.push_back(std::dynamic_pointer_cast<CallStatement>(node));
    }
    ASSERT_EQ(calls.size(), wanted.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE("CALL " + calls[i]->called_program.value_or("?") + " at line " +
                     std::to_string(calls[i]->location->line));
        EXPECT_EQ(calls[i]->possible_values, wanted[i].values);
        // A complete list has no such key at all, rather than one set to false; only a present key
        // is then checked for true.
        EXPECT_EQ(calls[i]->has_metadata("possible_values_incomplete"), wanted[i].incomplete);
        if (wanted[i].incomplete) {
            EXPECT_EQ(calls[i]->get_metadata("possible_values_incomplete"), true);
        }
    }
}

TEST(DynamicCallAnalyzer, ValuesAndIncompleteMarks) {
    auto program = parse_fixture(PROGRAM);
    ASSERT_NE(program, nullptr);
    DynamicCallAnalyzer analyzer;
    analyzer.analyze(*program);
    // WS-B is copied from WS-A while that holds only X, then from WS-LATE before it has any value,
    // so it ends as X and incomplete. WS-C misses Y because that MOVE to WS-A comes later, yet
    // takes the values moved inside IF, EVALUATE and PERFORM. WS-NONE is never assigned and stays
    // empty but unmarked, whereas the hexadecimal literal marks WS-HEX. The quoted 'WS-PGM' is a
    // program name, so the variable's values are not used.
    const std::vector<CallWant> wanted = {
        {{"PGMA", "PGMB", "pgma"}, false},
        {{"PGMA", "PGMB", "pgma"}, false},
        {{"PGMB"}, true},
        {{}, true},
        {{"X"}, true},
        {{"INIF", "INPERF", "INWHEN", "X"}, false},
        {{"X"}, false},
        {{LOW, " ", "-1.5", "0", "AB ", HIGH}, false},
        {{}, false},
        {{}, true},
        {{}, false},
        {{"X", "Y"}, false},
    };
    expect_calls(*program, wanted);
    EXPECT_EQ(analyzer.get_variable_values("ws-pgm"), (Strings{"PGMA", "PGMB", "pgma"}));
    EXPECT_EQ(analyzer.get_variable_values("WS-UNKNOWN"), Strings{});
    EXPECT_EQ(analyzer.get_variable_values("FILLER"), Strings{"F"});
    EXPECT_EQ(analyzer.get_variable_values("WS-EMPTY"), Strings{""});
    EXPECT_EQ(analyzer.get_variable_values("WS-X"), Strings{"X'C1"});
    const Strings tracked = analyzer.get_all_tracked_variables();
    EXPECT_TRUE(std::is_sorted(tracked.begin(), tracked.end()));
    // WS-ONLY was assigned only from a source without known values; that marks its CALL but enters
    // no value, so the name is not tracked.
    EXPECT_EQ(std::count(tracked.begin(), tracked.end(), "WS-ONLY"), 0);
    EXPECT_EQ(std::count(tracked.begin(), tracked.end(), "FILLER"), 1);

    // A second run hands the same lists to the same CALLs.
    DynamicCallAnalyzer().analyze(*program);
    expect_calls(*program, wanted);
}

TEST(DynamicCallAnalyzer, EmptyStateAndHandBuiltShapes) {
    const DynamicCallAnalyzer fresh;
    EXPECT_TRUE(fresh.get_variable_values("X").empty());
    EXPECT_TRUE(fresh.get_all_tracked_variables().empty());

    auto program = std::make_shared<models::CobolProgram>("P", models::SourceLocation(1, 1));
    auto procedure = std::make_shared<models::CobolDivision>("PROCEDURE", models::SourceLocation(1, 1));
    // This CALL and the next are both dynamic, one with an empty name and one with none, so there
    // is no variable to look up; neither may receive a mark.
    auto empty_target = std::make_shared<CallStatement>(std::nullopt);
    empty_target->set_dynamic();
    empty_target->called_program = "";
    auto no_target = std::make_shared<CallStatement>(std::nullopt);
    no_target->set_dynamic();
    auto no_source = std::make_shared<models::statements::MoveStatement>(std::nullopt);
    no_source->add_target("WS-P");
    procedure->add_statement(no_source);
    // An empty pair of quotes records nothing and marks nothing.
    auto empty_quotes = std::make_shared<models::statements::MoveStatement>(std::nullopt);
    empty_quotes->set_source("''");
    empty_quotes->add_target("WS-Q");
    procedure->add_statement(empty_quotes);
    auto call_q = std::make_shared<CallStatement>(std::nullopt);
    call_q->set_called_program("WS-Q", false);
    procedure->add_statement(call_q);
    procedure->add_statement(empty_target);
    procedure->add_statement(no_target);
    program->add_division(procedure);
    DynamicCallAnalyzer analyzer;
    analyzer.analyze(*program);
    EXPECT_TRUE(empty_target->possible_values.empty());
    EXPECT_FALSE(empty_target->has_any_metadata());
    EXPECT_FALSE(no_target->has_any_metadata());
    EXPECT_TRUE(call_q->possible_values.empty());
    EXPECT_FALSE(call_q->has_any_metadata());
    EXPECT_TRUE(analyzer.get_all_tracked_variables().empty());
}

TEST(DynamicCallAnalyzer, NamesMatchByFullUpperCasing) {
    auto program = std::make_shared<models::CobolProgram>("P", models::SourceLocation(1, 1));
    auto data = std::make_shared<models::CobolDivision>("DATA", models::SourceLocation(1, 1));
    auto item = std::make_shared<models::CobolDataItem>("stra\u00DFe-pgm", 1, models::SourceLocation(1, 1));
    item->set_value_clause("'\u00E9T\u00C9'");
    data->add_data_item(item);
    program->add_division(data);
    auto procedure = std::make_shared<models::CobolDivision>("PROCEDURE", models::SourceLocation(1, 1));
    auto call = std::make_shared<CallStatement>(models::SourceLocation(2, 1));
    call->set_called_program("STRASSE-pgm", false);
    procedure->add_statement(call);
    program->add_division(procedure);
    DynamicCallAnalyzer analyzer;
    analyzer.analyze(*program);
    EXPECT_EQ(call->possible_values, Strings{"\u00E9T\u00C9"});
    EXPECT_EQ(analyzer.get_all_tracked_variables(), Strings{"STRASSE-PGM"});
}

TEST(DynamicCallAnalyzer, DeepNestingNeedsNoDeepStack) {
    auto program = std::make_shared<models::CobolProgram>("P", models::SourceLocation(1, 1));
    auto procedure = std::make_shared<models::CobolDivision>("PROCEDURE", models::SourceLocation(1, 1));
    auto outer = std::make_shared<models::statements::IfStatement>(models::SourceLocation(1, 1));
    procedure->add_statement(outer);
    program->add_division(procedure);
    auto current = outer;
    // Together with outer this makes 100001 nested IFs, enough to exhaust a usual stack if analyze
    // called itself once per level. The tree is also released when the test ends, so freeing the
    // nodes has to cope with the same depth.
    for (int i = 0; i < 100000; ++i) {
        auto next = std::make_shared<models::statements::IfStatement>(models::SourceLocation(i + 2, 1));
        current->add_then_statement(next);
        current = next;
    }
    auto move = std::make_shared<models::statements::MoveStatement>(std::nullopt);
    move->set_source("'DEEP'");
    move->add_target("WS-P");
    auto call = std::make_shared<CallStatement>(std::nullopt);
    call->set_called_program("WS-P", false);
    current->add_then_statement(move);
    current->add_then_statement(call);
    DynamicCallAnalyzer().analyze(*program);
    EXPECT_EQ(call->possible_values, Strings{"DEEP"});
}

}  // namespace
}  // namespace ferrowick::analysis
