/*
 * Checks Callargaudit, which compares the arguments of CALLs with the parameters their targets
 * declare. The check method gathers interfaces from the program, its nested programs and their
 * ENTRY statements into one table, matches CALLs against it by name, and looks for LINKAGE items
 * that nothing refers to. The outcome is a LinkageReport whose to_dict form carries interfaces,
 * items and violations. Dynamic CALLs and unknown targets give no finding, so silence about a CALL
 * does not mean that its arguments fit.
 */
#include "ferrowick/analysis/callargaudit.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "analysis/analysiskit.h"
#include "ferrowick/models/fielddefs.h"
#include "ferrowick/models/program.h"
#include "ferrowick/models/statements/call.h"

namespace ferrowick::analysis {

// Stays outside the unnamed namespace below: GoogleTest looks it up through the namespace of the
// enum, and that lookup does not enter an unnamed one, so kinds would no longer be printed by
// name.
void PrintTo(LinkageViolationKind kind, std::ostream* os) { *os << name(kind); }

namespace {

using Kind = LinkageViolationKind;
using testing::analysis::parse_fixture;
using Strings = std::vector<std::string>;

// Returns the keys in the order the map holds them, so a comparison with a list also checks their
// order.
std::vector<std::string> keys_of(const Json& map) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : map.items()) keys.push_back(key);
    return keys;
}

TEST(LinkageRecords, EmptyReportAndViolationMaps) {
    const LinkageReport empty;
    EXPECT_FALSE(empty.has_violations());
    EXPECT_EQ(empty.to_dict(), Json::parse(R"({"has_violations": false, "violation_count": 0,
        "entry_interfaces": {}, "linkage_items": [], "violations": []})"));
    EXPECT_EQ(keys_of(empty.to_dict()),
              (Strings{"has_violations", "violation_count", "entry_interfaces", "linkage_items", "violations"}));

    const LinkageViolation bare{Kind::UNREFERENCED_LINKAGE, std::nullopt, std::nullopt, "m"};
    EXPECT_EQ(bare.to_dict(), Json::parse(R"({"kind": "UNREFERENCED_LINKAGE", "call_target": null,
        "location": null, "message": "m"})"));
    // The third constructor argument, 99, must not reach the map: a location is written with line
    // and column only.
    const LinkageViolation placed{Kind::TOO_MANY_ARGS, "SUBA", models::SourceLocation(12, 8, 99), "x"};
    const Json map = placed.to_dict();
    EXPECT_EQ(keys_of(map), (Strings{"kind", "call_target", "location", "message"}));
    EXPECT_EQ(keys_of(map["location"]), (Strings{"line", "column"}));
    EXPECT_EQ(map["location"]["line"], 12);
    EXPECT_EQ(map["location"]["column"], 8);
    EXPECT_EQ(name(Kind::UNKNOWN_ENTRY), "UNKNOWN_ENTRY");
}

// One unit: the outer program calls its ENTRY 'SUBA' and the nested program SUBP; the nested
// program declares LINKAGE items of its own. Findings are kept next to their CALLs.
constexpr std::string_view UNIT = R"(IDENTIFICATION DIVISION.
PROGRAM-ID. MAINPGM.
DATA DIVISION.
WORKING-STORAGE SECTION.
01 WS-A PIC X.
01 WS-B PIC X.
77 WS-77 PIC X.
LINKAGE SECTION.
01 LK-ONE PIC X.
01 LK-TWO.
   05 LK-TWO-SUB PIC X.
77 LK-SEVENTY PIC X.
01 LK-UNUSED PIC X.
01 Lk-Mixed PIC X.
PROCEDURE DIVISION USING lk-one Lk-Mixed.
MAIN-PARA.
    CALL 'SUBA' USING WS-A WS-B.
    CALL 'SUBA'.
    CALL 'suba ' USING WS-A.
    CALL 'SUBA' USING BY REFERENCE LK-ONE
        BY VALUE Lk-Two.
    CALL 'NOWHERE' USING LK-UNUSED.
    CALL WS-A USING LK-UNUSED.
    CALL 'SUBP' USING WS-A.
    CALL 'NOUSING' USING WS-A.
    CALL 'BARE' USING WS-A.
    GOBACK.
SUBA-PARA.
    ENTRY 'SUBA' USING lk-one.
    ENTRY 'BARE'.
    GOBACK.
IDENTIFICATION DIVISION.
PROGRAM-ID. SUBP.
DATA DIVISION.
LINKAGE SECTION.
01 LK-INNER PIC X.
01 LK-ONE PIC X.
PROCEDURE DIVISION USING LK-INNER LK-EXTRA.
INNER-PARA.
    GOBACK.
END PROGRAM SUBP.
IDENTIFICATION DIVISION.
PROGRAM-ID. NOUSING.
PROCEDURE DIVISION.
N-PARA.
    GOBACK.
END PROGRAM NOUSING.
END PROGRAM MAINPGM.
)";

TEST(Callargaudit, FindingsInCallOrderThenUnreferencedItems) {
    auto program = parse_fixture(UNIT);
    ASSERT_NE(program, nullptr);
    ASSERT_EQ(program->contained_programs.size(), 2U);
    Callargaudit audit;
    const LinkageReport report = audit.check(*program);
    struct Want {
        Kind kind;
        std::optional<std::string> target;
        std::optional<std::int64_t> line;
        std::string message;
    };
    const std::vector<Want> wanted = {
        {Kind::TOO_MANY_ARGS, "SUBA", 17, "CALL 'SUBA' passes 2 argument(s) but entry declares 1"},
        {Kind::TOO_FEW_ARGS, "SUBA", 18, "CALL 'SUBA' passes 0 argument(s) but entry declares 1"},
        {Kind::TOO_MANY_ARGS, "SUBA", 20, "CALL 'SUBA' passes 2 argument(s) but entry declares 1"},
        {Kind::VALUE_TO_LINKAGE, "SUBA", 20,
         "CALL 'SUBA' passes LINKAGE item 'Lk-Two' BY VALUE (arg 2); LINKAGE items must be passed BY REFERENCE"},
        {Kind::TOO_FEW_ARGS, "SUBP", 24, "CALL 'SUBP' passes 1 argument(s) but entry declares 2"},
        {Kind::TOO_MANY_ARGS, "BARE", 26, "CALL 'BARE' passes 1 argument(s) but entry declares 0"},
        {Kind::UNREFERENCED_LINKAGE, std::nullopt, std::nullopt,
         "LINKAGE SECTION item 'LK-UNUSED' is declared but never referenced by any ENTRY or CALL USING clause"},
    };
    ASSERT_EQ(report.violations.size(), wanted.size()) << report.to_dict().dump(2);
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        SCOPED_TRACE("finding " + std::to_string(i + 1));
        EXPECT_EQ(report.violations[i].kind, wanted[i].kind);
        EXPECT_EQ(report.violations[i].call_target, wanted[i].target);
        EXPECT_EQ(report.violations[i].location ? std::optional(report.violations[i].location->line) : std::nullopt,
                  wanted[i].line);
        EXPECT_EQ(report.violations[i].message, wanted[i].message);
    }
    // Program USING names keep their case, ENTRY USING names are capitals; nested programs
    // follow the outer one, ENTRY names the walk.
    const Json interfaces = report.to_dict()["entry_interfaces"];
    EXPECT_EQ(interfaces, Json::parse(R"({"MAINPGM": ["lk-one", "Lk-Mixed"], "SUBP": ["LK-INNER", "LK-EXTRA"],
        "SUBA": ["LK-ONE"], "BARE": []})"));
    // Only level 01 items are listed, so LK-TWO-SUB (05) and LK-SEVENTY (77) are missing. Names
    // are upper-cased, sorted and merged over the whole unit: LK-ONE is declared in two programs
    // and appears once.
    EXPECT_EQ(report.linkage_items, (Strings{"LK-INNER", "LK-MIXED", "LK-ONE", "LK-TWO", "LK-UNUSED"}));
    EXPECT_TRUE(report.has_violations());

    // A second run gives an equal, independent report.
    const LinkageReport again = audit.check(*program);
    EXPECT_EQ(again.to_dict(), report.to_dict());
}

TEST(Callargaudit, EntryReplacesAProgramInterfaceInPlace) {
    auto program = parse_fixture(R"(IDENTIFICATION DIVISION.
PROGRAM-ID. SUBA.
DATA DIVISION.
LINKAGE SECTION.
01 LK-A PIC X.
01 LK-B PIC X.
PROCEDURE DIVISION USING LK-A LK-B.
P1.
    ENTRY 'X1'.
    ENTRY 'SUBA' USING LK-A.
    CALL 'SUBA' USING LK-A LK-B.
    GOBACK.
)");
    ASSERT_NE(program, nullptr);
    const LinkageReport report = Callargaudit().check(*program);
    // The program interface first lists LK-A and LK-B under SUBA; the ENTRY of the same name
    // replaces it with LK-A alone. The CALL's two arguments would fit the old list and are one too
    // many for the new.
    EXPECT_EQ(report.to_dict()["entry_interfaces"], Json::parse(R"({"SUBA": ["LK-A"], "X1": []})"));
    ASSERT_EQ(report.violations.size(), 1U);
    EXPECT_EQ(report.violations[0].message, "CALL 'SUBA' passes 2 argument(s) but entry declares 1");
}

TEST(Callargaudit, HandBuiltShapesAndUnnamedProgram) {
    auto program = std::make_shared<models::CobolProgram>("", models::SourceLocation(1, 1));
    Callargaudit audit;
    EXPECT_EQ(audit.check(*program).to_dict(), LinkageReport().to_dict());

    auto data = std::make_shared<models::CobolDivision>("DATA", models::SourceLocation(1, 1));
    auto linkage = std::make_shared<models::CobolSection>("linkage", models::SourceLocation(1, 1));
    // The section is found despite its lower-case name, this item's name is trimmed and
    // upper-cased to LK-X, and the next item, with an empty name, is dropped.
    linkage->add_data_item(std::make_shared<models::CobolDataItem>("  lk-x  ", 1, models::SourceLocation(1, 1)));
    linkage->add_data_item(std::make_shared<models::CobolDataItem>("", 1, models::SourceLocation(1, 1)));
    data->add_section(linkage);
    program->add_division(data);
    auto procedure = std::make_shared<models::CobolDivision>("PROCEDURE", models::SourceLocation(1, 1));
    // The program's USING list is read from this metadata entry, so a hand-built tree has to set
    // it. It also counts as the reference to LK-X.
    procedure->set_metadata("using_parameters", Json::array({"LK-X"}));
    auto call = std::make_shared<models::statements::CallStatement>(std::nullopt);
    call->called_program = "program";
    call->add_using_parameter("A");
    procedure->add_statement(call);
    procedure->add_statement(std::make_shared<models::statements::EntryStatement>(std::nullopt));
    procedure->add_statement(std::make_shared<models::statements::CallStatement>(std::nullopt));
    program->add_division(procedure);
    const LinkageReport report = audit.check(*program);
    EXPECT_EQ(report.linkage_items, (Strings{"LK-X"}));
    // An unnamed program is entered as PROGRAM. The CALL to 'program' passes one argument against
    // one declared, and the ENTRY and CALL without names add neither interface nor finding.
    EXPECT_EQ(report.to_dict()["entry_interfaces"], Json::parse(R"({"PROGRAM": ["LK-X"]})"));
    ASSERT_EQ(report.violations.size(), 0U) << report.to_dict().dump(2);
}

TEST(Callargaudit, LongChainOfNestedProgramsNeedsNoDeepStack) {
    auto root = std::make_shared<models::CobolProgram>("P0", models::SourceLocation(1, 1));
    auto current = root;
    // Builds P0 to P99999, each inside the one before, so a walk that recursed per program could
    // run out of stack. The LINKAGE item sits in the innermost program, and finding it proves that
    // the walk reached the end.
    for (int i = 1; i < 100000; ++i) {
        auto next = std::make_shared<models::CobolProgram>("P" + std::to_string(i), models::SourceLocation(i, 1));
        current->add_contained_program(next);
        current = next;
    }
    auto data = std::make_shared<models::CobolDivision>("DATA", models::SourceLocation(1, 1));
    auto linkage = std::make_shared<models::CobolSection>("LINKAGE", models::SourceLocation(1, 1));
    linkage->add_data_item(std::make_shared<models::CobolDataItem>("LK-DEEP", 1, models::SourceLocation(1, 1)));
    data->add_section(linkage);
    current->add_division(data);
    const LinkageReport report = Callargaudit().check(*root);
    EXPECT_EQ(report.linkage_items, (Strings{"LK-DEEP"}));
    EXPECT_EQ(report.violations.size(), 1U);
}

}  // namespace
}  // namespace ferrowick::analysis
