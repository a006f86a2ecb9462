/*
 * Checks LanguageEnvironmentAnalyzer, which reads a program tree and returns an LEAnalysisResult
 * listing the intrinsic FUNCTION uses found in statement texts and the CALLs to services such as
 * CEEGMT. The builders below make single statements, and program_of wraps them in a tree. A
 * dynamic CALL counts only through its possible_values, so on parsed source DynamicCallAnalyzer
 * must run over the same tree first; the last test analyzes before and after that step to show the
 * difference.
 */
#include "ferrowick/analysis/callableservices.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analysiskit.h"
#include "ferrowick/analysis/assignwatch.h"
#include "ferrowick/models/program.h"
#include "ferrowick/models/statements/arithmetic.h"
#include "ferrowick/models/statements/call.h"
#include "ferrowick/models/statements/data.h"

namespace ferrowick::analysis {
namespace {

namespace ms = models::statements;
using testing::analysis::parse_fixture;
using Strings = std::vector<std::string>;

const models::SourceLocation HERE(7, 12);

// A program whose one paragraph holds the given statements.
std::shared_ptr<models::CobolProgram> program_of(const std::vector<models::NodePtr>& statements) {
    auto program = std::make_shared<models::CobolProgram>("LE", HERE);
    auto procedure = std::make_shared<models::CobolDivision>("PROCEDURE", HERE);
    for (const auto& statement : statements) procedure->add_statement(statement);
    program->add_division(procedure);
    return program;
}

// Makes a statement that has only a type and operands, without the fields of the specific classes.
// That is enough for the FUNCTION search, but a plain CALL yields no service, because target and
// candidates live in CallStatement.
std::shared_ptr<ms::CobolStatement> plain(const char* type, Strings operands) {
    auto statement = std::make_shared<ms::CobolStatement>(type, HERE);
    for (auto& operand : operands) statement->add_operand(operand);
    return statement;
}

struct UsageCase {
    const char* name;
    std::vector<models::NodePtr> statements;
    Strings functions;  // function_name, in order
    std::vector<bool> ibm;
};
// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the
// object's bytes; it must stay in the same namespace as UsageCase.
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class IntrinsicUsages : public ::testing::TestWithParam<UsageCase> {};

TEST_P(IntrinsicUsages, FoundInTheStatementTexts) {
    const UsageCase& c = GetParam();
    const LEAnalysisResult result = LanguageEnvironmentAnalyzer().analyze(*program_of(c.statements));
    Strings names;
    std::vector<bool> ibm;
    for (const auto& usage : result.intrinsic_usages) {
        names.push_back(usage.function_name);
        ibm.push_back(usage.is_ibm_function);
    }
    EXPECT_EQ(names, c.functions);
    EXPECT_EQ(ibm, c.ibm);
}

// With as_operand_too the same text stands in both source and the operand list, as the second case
// needs: it expects LENGTH once, so a text found in both places may not be counted twice.
std::shared_ptr<ms::MoveStatement> move_of(const char* source, bool as_operand_too) {
    auto move = std::make_shared<ms::MoveStatement>(HERE);
    move->source = source;
    if (as_operand_too) move->add_operand(source);
    move->add_target("WS-X");
    return move;
}

std::shared_ptr<ms::ComputeStatement> compute_of(const char* expression) {
    auto compute = std::make_shared<ms::ComputeStatement>(HERE);
    compute->add_target("WS-X");
    compute->set_expression(std::string(expression));
    return compute;
}

std::shared_ptr<ms::DisplayStatement> display_of(Strings items) {
    auto display = std::make_shared<ms::DisplayStatement>(HERE);
    for (auto& item : items) display->add_display_item(item);
    return display;
}

// The keyword may run straight into the name, so FUNCTIONLENGTH(WS-VAR) gives LENGTH, but a hyphen
// or parenthesis after it gives nothing, and a letter, digit or hyphen directly before it makes it
// part of a data name. Nested uses are reported from the outside in, repeats included. A text
// counts as a literal only when its first and last quotes are the same kind. An unlisted name such
// as MYFUNC is still reported, with is_ibm_function false.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntrinsicUsages,
    ::testing::Values(
        UsageCase{"run together, source only", {move_of("FUNCTIONLENGTH(WS-VAR)", false)}, {"LENGTH"}, {true}},
        UsageCase{"source and operand searched once", {move_of("FUNCTIONLENGTH(WS-VAR)", true)}, {"LENGTH"}, {true}},
        UsageCase{"expression, any case", {compute_of("FUNCTION upper-case(WS-NAME)")}, {"UPPER-CASE"}, {true}},
        UsageCase{"nested in one text",
                  {plain("MOVE", {"FUNCTION MAX(FUNCTION LENGTH(A))"})},
                  {"MAX", "LENGTH"},
                  {true, true}},
        UsageCase{
            "same name twice", {plain("MOVE", {"FUNCTION MOD(FUNCTION MOD(A, 2), 3)"})}, {"MOD", "MOD"}, {true, true}},
        UsageCase{"quoted literal", {plain("DISPLAY", {"'FUNCTION LENGTH'", "\"FUNCTION LENGTH\""})}, {}, {}},
        UsageCase{"mixed quotes are no literal", {plain("DISPLAY", {"'FUNCTION LENGTH\""})}, {"LENGTH"}, {true}},
        UsageCase{"blank then parenthesis", {plain("MOVE", {"FUNCTION (A)"})}, {}, {}},
        UsageCase{"hyphen after the keyword", {plain("MOVE", {"FUNCTION-CODE"})}, {}, {}},
        UsageCase{"a data name holding the word",
                  {plain("MOVE", {"WS-FUNCTIONS", "XFUNCTION LENGTH", "9FUNCTION MAX"})},
                  {},
                  {}},
        UsageCase{"unknown function", {plain("MOVE", {"FUNCTION MYFUNC"})}, {"MYFUNC"}, {false}},
        UsageCase{"after a parenthesis", {plain("COMPUTE", {"(FUNCTION SQRT(A))"})}, {"SQRT"}, {true}},
        UsageCase{"display items",
                  {display_of({"FUNCTION CURRENT-DATE", "'FUNCTION X'", "WS-A"})},
                  {"CURRENT-DATE"},
                  {true}}));

std::shared_ptr<ms::CallStatement> call_of(const char* target, bool dynamic, Strings values = {}, Strings params = {}) {
    auto call = std::make_shared<ms::CallStatement>(HERE);
    call->called_program = target;
    call->is_dynamic = dynamic;
    call->possible_values = values;
    for (auto& param : params) call->add_using_parameter(param);
    return call;
}

TEST(LanguageEnvironmentServices, StaticAndDynamicCalls) {
    struct Case {
        const char* name;
        std::shared_ptr<ms::CobolStatement> statement;
        Strings services;
        std::vector<bool> known;
        Strings categories;
    };
    auto no_target = std::make_shared<ms::CallStatement>(HERE);
    auto not_call = plain("CALLX", {"CEEGMT"});
    // Names are stripped of quotes and upper-cased before lookup, so 'ceedatm' is found as
    // CEEDATM. The five dynamic candidates give two calls: the quoted CEEGMT repeats the first,
    // PGMA is no service and the empty one is skipped. A dynamic CALL whose data item happens to
    // be named CEEGMT gives none, because that is not the program called. CEEXYZ1 is reported as
    // unknown, MYPROG not at all.
    const std::vector<Case> cases = {
        {"quoted lower-case literal", call_of("'ceedatm'", false, {}, {"A", "B"}), {"CEEDATM"}, {true}, {"datetime"}},
        {"unknown CEE name", call_of("CEEXYZ1", false), {"CEEXYZ1"}, {false}, {"unknown"}},
        {"ordinary program", call_of("MYPROG", false), {}, {}, {}},
        {"no target", no_target, {}, {}, {}},
        {"dynamic candidates",
         call_of("WS-P", true, {"CEEGMT", "PGMA", "'CEEGMT'", "", "ceedate"}),
         {"CEEGMT", "CEEDATE"},
         {true, true},
         {"datetime", "datetime"}},
        {"dynamic without candidates", call_of("CEEGMT", true), {}, {}, {}},
        {"not exactly CALL", not_call, {}, {}, {}},
        {"CALL without call fields", plain("CALL", {"CEEGMT"}), {}, {}, {}},
    };
    for (const Case& c : cases) {
        const LEAnalysisResult result = LanguageEnvironmentAnalyzer().analyze(*program_of({c.statement}));
        Strings services, categories;
        std::vector<bool> known;
        for (const auto& call : result.le_service_calls) {
            services.push_back(call.service_name);
            known.push_back(call.is_known_service);
            categories.push_back(call.category);
        }
        EXPECT_EQ(services, c.services) << c.name;
        EXPECT_EQ(known, c.known) << c.name;
        EXPECT_EQ(categories, c.categories) << c.name;
    }
    const LEAnalysisResult one =
        LanguageEnvironmentAnalyzer().analyze(*program_of({call_of("'ceedatm'", false, {}, {"A", "B"})}));
    ASSERT_EQ(one.le_service_calls.size(), 1U);
    EXPECT_EQ(one.le_service_calls[0].using_params, (Strings{"A", "B"}));
    EXPECT_FALSE(one.le_service_calls[0].is_dynamic);
}

TEST(LanguageEnvironmentServices, SummaryAndMaps) {
    const auto empty = LanguageEnvironmentAnalyzer().analyze(*program_of({}));
    EXPECT_EQ(empty.to_dict(), Json::parse(R"({"uses_intrinsic_functions": false, "uses_language_environment": false,
        "unique_functions": [], "unique_services": [], "service_categories": [], "intrinsic_usages": [],
        "le_service_calls": []})"));

    const auto result = LanguageEnvironmentAnalyzer().analyze(
        *program_of({call_of("CEEGTST", false), call_of("CEEGMT", false), call_of("CEEGMT", false),
                     plain("MOVE", {"FUNCTION LENGTH(A)"})}));
    EXPECT_TRUE(result.uses_language_environment());
    EXPECT_EQ(result.le_service_calls.size(), 3U);
    // CEEGMT is called twice and counts twice among the calls but once among the unique names,
    // which come sorted and not in call order.
    EXPECT_EQ(result.unique_services(), (Strings{"CEEGMT", "CEEGTST"}));
    const Json map = result.to_dict();
    EXPECT_EQ(map["service_categories"], Json::array({"datetime", "storage"}));
    Strings keys;
    // Collects the keys to test their order as well as their presence; it is not alphabetical, so
    // the map has to keep insertion order.
    for (const auto& [key, value] : map["le_service_calls"][0].items()) keys.push_back(key);
    EXPECT_EQ(keys,
              (Strings{"service_name", "is_known_service", "is_dynamic", "using_params", "category", "location"}));
    EXPECT_EQ(map["le_service_calls"][0]["location"], Json::parse(R"({"line": 7, "column": 12})"));
    EXPECT_EQ(map["intrinsic_usages"][0]["context_text"], "FUNCTION LENGTH(A)");
    EXPECT_EQ(map["intrinsic_usages"][0]["statement_type"], "MOVE");

    // Only the first three fields are given, so the others take their defaults. The category stays
    // unknown even for CEEGMT: the analysis fills it in, and the record does not derive it from
    // the name.
    LEServiceCall unplaced{"CEEGMT", true, false};
    EXPECT_TRUE(unplaced.to_dict()["location"].is_null());
    EXPECT_EQ(unplaced.category, "unknown");

    const auto functions_only =
        LanguageEnvironmentAnalyzer().analyze(*program_of({plain("MOVE", {"FUNCTION SUM(A)"})}));
    EXPECT_TRUE(functions_only.uses_intrinsic_functions());
    EXPECT_FALSE(functions_only.uses_language_environment());
}

TEST(LanguageEnvironmentServices, DynamicTargetsFromTheTrackerOfAParsedProgram) {
    auto program = parse_fixture(R"(IDENTIFICATION DIVISION.
PROGRAM-ID. LEPROG.
DATA DIVISION.
WORKING-STORAGE SECTION.
01 WS-SVC   PIC X(8) VALUE 'CEEGMT'.
01 WS-SECS  COMP-2.
01 WS-FC    PIC X(12).
01 WS-LEN   PIC 9(4).
PROCEDURE DIVISION.
MAIN-PARA.
    MOVE 'CEELOCT' TO WS-SVC.
    CALL WS-SVC USING WS-SECS WS-FC.
    CALL 'CEEDATM' USING WS-SECS WS-FC.
    COMPUTE WS-LEN = FUNCTION LENGTH(WS-FC).
    GOBACK.
)");
    ASSERT_NE(program, nullptr);
    const LanguageEnvironmentAnalyzer analyzer;
    EXPECT_EQ(analyzer.analyze(*program).unique_services(), Strings{"CEEDATM"});
    DynamicCallAnalyzer().analyze(*program);
    const LEAnalysisResult result = analyzer.analyze(*program);
    EXPECT_EQ(result.unique_services(), (Strings{"CEEDATM", "CEEGMT", "CEELOCT"}));
    // The three calls are two candidates of CALL WS-SVC, CEEGMT from its VALUE and CEELOCT from
    // the MOVE, plus the literal CEEDATM. They follow statement order, so entry 0 belongs to the
    // dynamic CALL and carries its parameters.
    ASSERT_EQ(result.le_service_calls.size(), 3U);
    EXPECT_TRUE(result.le_service_calls[0].is_dynamic);
    EXPECT_EQ(result.le_service_calls[0].using_params, (Strings{"WS-SECS", "WS-FC"}));
    EXPECT_EQ(result.unique_functions(), Strings{"LENGTH"});
    EXPECT_EQ(analyzer.analyze(*program), result);
}

}  // namespace
}  // namespace ferrowick::analysis
