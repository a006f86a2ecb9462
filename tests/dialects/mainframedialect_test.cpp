/*
 * Pins down MainframedialectCobol: its word and service tables, the lookups over them, the
 * warnings on program structure, the splitting of EXEC text into nodes, and the size and
 * validation rules for IBM data items. Table text is compared exactly, while the lookup methods
 * upper-case their argument first. EXEC text goes through a parse method and comes back as a node
 * whose map extends the general statement map. Many checks run from tables of cases, and small
 * helpers build the programs, items and key lists they need. Expected warning and key lists
 * compare order as well as content.
 */
#include "ferrowick/dialects/mainframedialect.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "ferrowick/models/fielddefs.h"
#include "ferrowick/models/program.h"

namespace ferrowick::dialects {
namespace {

using models::SourceLocation;
using Dialect = MainframedialectCobol;

// Building a set drops repeats, so a doubled entry shows up as a size below the expected count.
template <class Table>
std::set<std::string> as_set(const Table& table) {
    return {table.begin(), table.end()};
}

// Returns the keys in iteration order. The callers expect insertion order, such as return_type
// before length before parameters, so Json must not sort its keys.
std::vector<std::string> keys_of(const Json& map) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : map.items()) keys.push_back(key);
    return keys;
}

// ---------------------------------------------------------------- tables

TEST(DialectTables, SizesHoldWithoutRepeats) {
    EXPECT_EQ(as_set(Dialect::IBM_RESERVED_WORDS).size(), 20U);
    EXPECT_EQ(as_set(Dialect::IBM_INTRINSIC_FUNCTIONS).size(), 44U);
    EXPECT_EQ(as_set(Dialect::CICS_COMMANDS).size(), 37U);
    EXPECT_EQ(as_set(Dialect::IBM_LE_CALLABLE_SERVICES).size(), 44U);
    // These two hold records rather than plain words, so their entries are counted directly; the
    // next test checks that the categorised names are the same as the service names.
    EXPECT_EQ(Dialect::IBM_LE_SERVICE_INFO.size(), 12U);
    EXPECT_EQ(Dialect::IBM_LE_SERVICE_CATEGORIES.size(), 44U);
    EXPECT_EQ(as_set(Dialect::IMS_COMMANDS).size(), 15U);
    EXPECT_EQ(IBMDataType::members().size(), 11U);
}

TEST(DialectTables, CategoriesCoverTheServicesAndAgreeWithTheirRecords) {
    std::set<std::string> categorised;
    std::vector<std::string> categories;
    for (const auto& entry : Dialect::IBM_LE_SERVICE_CATEGORIES) {
        categorised.emplace(entry.service);
        // A name is added when the category changes, so a category split into two runs would
        // appear twice and fail the comparison below.
        if (categories.empty() || categories.back() != entry.category) categories.emplace_back(entry.category);
    }
    EXPECT_EQ(categorised, as_set(Dialect::IBM_LE_CALLABLE_SERVICES));
    // Insertion order is by category, each category once.
    EXPECT_EQ(categories, (std::vector<std::string>{"datetime", "storage", "string", "condition", "environment",
                                                    "runtime", "ims"}));
    for (const auto& info : Dialect::IBM_LE_SERVICE_INFO) {
        EXPECT_TRUE(categorised.contains(std::string(info.service))) << info.service;
        const auto found =
            std::find_if(Dialect::IBM_LE_SERVICE_CATEGORIES.begin(), Dialect::IBM_LE_SERVICE_CATEGORIES.end(),
                         [&](const auto& e) { return e.service == info.service; });
        EXPECT_EQ(found->category, info.category) << info.service;
        // The feedback code comes last wherever it appears.
        const auto params = info.parameters();
        // Not every service has an fc parameter: CEETERM takes termination-code alone.
        const auto fc = std::find(params.begin(), params.end(), "fc");
        if (fc != params.end()) {
            EXPECT_EQ(fc + 1, params.end()) << info.service;
        }
    }
}

// The raw tables do no case folding, so lower-case ceedatm is not a member; the folding belongs to
// the lookup methods.
TEST(DialectTables, UsageTextsAndCaseSensitiveMembership) {
    EXPECT_EQ(IBMDataType::OBJECT_REFERENCE.value(), "OBJECT REFERENCE");
    EXPECT_EQ(IBMDataType::PROCEDURE_POINTER.value(), "PROCEDURE-POINTER");
    EXPECT_EQ(IBMDataType::COMP_3.name(), "COMP_3");
    const auto reserved = as_set(Dialect::IBM_RESERVED_WORDS);
    for (const char* word : {"IMS", "COMP", "COMP-1", "COMP-2"}) EXPECT_FALSE(reserved.contains(word)) << word;
    for (const char* word : {"CICS", "SQL", "EXEC", "END-EXEC"}) EXPECT_TRUE(reserved.contains(word)) << word;
    EXPECT_FALSE(as_set(Dialect::IBM_LE_CALLABLE_SERVICES).contains("ceedatm"));
    EXPECT_TRUE(as_set(Dialect::IMS_COMMANDS).contains("DLET"));
    EXPECT_FALSE(as_set(Dialect::IMS_COMMANDS).contains("DELETE"));
    EXPECT_TRUE(as_set(Dialect::CICS_COMMANDS).contains("DELETE"));
    EXPECT_FALSE(as_set(Dialect::CICS_COMMANDS).contains("DLET"));
}

// ---------------------------------------------------------------- lookups

TEST(DialectLookups, UpperCaseButNeverTrim) {
    const Dialect dialect;
    struct Case {
        const char* name;
        bool (Dialect::*lookup)(std::string_view) const;
        const char* argument;
        bool expected;
    };
    // Blanks count as part of the name, so " COMP-3" is unknown. Full upper-casing turns the sharp
    // s into SS, which gives CICSS and not CICS.
    const Case cases[] = {
        {"reserved lower", &Dialect::is_reserved_word, "comp-3", true},
        {"reserved blank", &Dialect::is_reserved_word, " COMP-3", false},
        {"cics lower", &Dialect::is_cics_command, "handle", true},
        {"cics two words", &Dialect::is_cics_command, "HANDLE CONDITION", false},
        {"ims lower", &Dialect::is_ims_command, "gu", true},
        {"function mixed", &Dialect::is_intrinsic_function, "LeNgTh", true},
        {"function prefixed", &Dialect::is_intrinsic_function, "FUNCTION LENGTH", false},
        {"service lower", &Dialect::is_le_callable_service, "ceegss", true},
        {"service unknown", &Dialect::is_le_callable_service, "CEEXYZ", false},
        {"sharp s folds to SS", &Dialect::is_reserved_word, "cicß", false},
    };
    for (const Case& c : cases) EXPECT_EQ((dialect.*c.lookup)(c.argument), c.expected) << c.name;
}

TEST(DialectLookups, SignatureRecordsAreNewMapsInOrder) {
    const Dialect dialect;
    auto current = dialect.get_intrinsic_function_signature("current-date");
    ASSERT_TRUE(current);
    EXPECT_EQ(keys_of(*current), (std::vector<std::string>{"return_type", "length", "parameters", "description"}));
    EXPECT_EQ((*current)["return_type"], "alphanumeric");
    EXPECT_EQ((*current)["length"], 21);
    EXPECT_EQ((*current)["parameters"], Json::array());
    EXPECT_EQ((*current)["description"], "Returns current date and time");
    (*current)["length"] = 0;
    // The earlier map was changed to 0; reading 21 here shows that a call does not hand out shared
    // data.
    EXPECT_EQ((*dialect.get_intrinsic_function_signature("CURRENT-DATE"))["length"], 21);

    auto length = dialect.get_intrinsic_function_signature("LENGTH");
    ASSERT_TRUE(length);
    // A function with no length on record lacks the key altogether, so callers must test for it
    // before reading.
    EXPECT_FALSE(length->contains("length"));
    EXPECT_EQ((*length)["parameters"], Json::array({"string"}));
    EXPECT_FALSE(dialect.get_intrinsic_function_signature("MAX"));
    EXPECT_FALSE(dialect.get_intrinsic_function_signature(" LENGTH"));
}

TEST(DialectLookups, ServiceInfoIsTheStoredRecord) {
    const Dialect dialect;
    const LEServiceInfo* info = dialect.get_le_service_info("ceedatm");
    ASSERT_NE(info, nullptr);
    // Both spellings give the same address, so the result is a pointer to the stored record and
    // the caller does not own it.
    EXPECT_EQ(info, dialect.get_le_service_info("CEEDATM"));
    EXPECT_EQ(info->to_dict(), Json::parse(R"({"category": "datetime",
        "description": "Convert Lilian date to character date and time",
        "parameters": ["seconds", "picture-string", "output-string", "fc"]})"));
    EXPECT_EQ(keys_of(info->to_dict()), (std::vector<std::string>{"category", "description", "parameters"}));
    // A null result does not mean the service is unknown: 12 of the 44 services have a detail
    // record, and CEEGSS is a service without one.
    EXPECT_EQ(dialect.get_le_service_info("CEEGSS"), nullptr);
    EXPECT_TRUE(dialect.is_le_callable_service("CEEGSS"));
    const LEServiceInfo* term = dialect.get_le_service_info("CEETERM");
    ASSERT_NE(term, nullptr);
    EXPECT_EQ(term->to_dict()["parameters"], Json::array({"termination-code"}));
    EXPECT_EQ(dialect.get_le_service_info("CEETDLI")->to_dict()["parameters"].back(), "ssa...");
}

TEST(DialectLookups, SummaryCountsTheTables) {
    Dialect dialect;
    Json info = dialect.get_dialect_info();
    EXPECT_EQ(keys_of(info), (std::vector<std::string>{"name", "version", "platform", "features", "reserved_words",
                                                       "intrinsic_functions", "cics_commands", "ims_commands",
                                                       "le_callable_services"}));
    EXPECT_EQ(info["name"], "IBM Enterprise COBOL");
    EXPECT_EQ(info["version"], "6.4");
    EXPECT_EQ(info["platform"], "z/OS");
    EXPECT_EQ(info["reserved_words"], 20);
    EXPECT_EQ(info["intrinsic_functions"], 44);
    EXPECT_EQ(info["cics_commands"], 37);
    EXPECT_EQ(info["ims_commands"], 15);
    EXPECT_EQ(info["le_callable_services"], 44);
    ASSERT_EQ(info["features"].size(), 9U);
    info["features"].clear();
    EXPECT_EQ(dialect.supported_features.size(), 9U);
    EXPECT_TRUE(dialect.supported_features.contains("comp_3_packed_decimal"));
    EXPECT_EQ(dialect.dialect_type, plugins::DialectType::MAINFRAMEDIALECT);
}

// ---------------------------------------------------------------- program structure

std::shared_ptr<models::CobolProgram> program_with(const std::vector<std::string>& divisions,
                                                   const std::vector<std::string>& data_sections = {}) {
    auto program = std::make_shared<models::CobolProgram>("P", SourceLocation(1, 1));
    for (const std::string& name : divisions) {
        auto division = std::make_shared<models::CobolDivision>(name, SourceLocation(1, 1));
        // Sections are attached to DATA alone; without that division in the list, data_sections is
        // ignored.
        if (name == "DATA") {
            for (const std::string& section : data_sections) {
                division->add_section(std::make_shared<models::CobolSection>(section, SourceLocation(1, 1)));
            }
        }
        program->add_division(division);
    }
    return program;
}

TEST(DialectStructure, WarningsInStepOrder) {
    const Dialect dialect;
    struct Case {
        const char* name;
        std::vector<std::string> divisions;
        std::vector<std::string> sections;
        std::vector<std::string> expected;
    };
    // ENVIRONMENT is optional. The WORKING-STORAGE advice needs a DATA division to look in, so a
    // program with no divisions gets the three missing-division warnings and no advice. Names are
    // matched exactly, so lower-case identification counts as missing.
    const Case cases[] = {
        {"complete", {"IDENTIFICATION", "DATA", "PROCEDURE"}, {"WORKING-STORAGE"}, {}},
        {"with environment", {"IDENTIFICATION", "ENVIRONMENT", "DATA", "PROCEDURE"}, {"WORKING-STORAGE"}, {}},
        {"no divisions",
         {},
         {},
         {"Missing required IDENTIFICATION DIVISION", "Missing required DATA DIVISION",
          "Missing required PROCEDURE DIVISION"}},
        {"file section only",
         {"IDENTIFICATION", "DATA", "PROCEDURE"},
         {"FILE"},
         {"Consider adding WORKING-STORAGE SECTION for local variables"}},
        {"keys are exact",
         {"identification", "DATA", "PROCEDURE"},
         {"working-storage"},
         {"Missing required IDENTIFICATION DIVISION", "Consider adding WORKING-STORAGE SECTION for local variables"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dialect.validate_program_structure(*program_with(c.divisions, c.sections)), c.expected) << c.name;
    }
}

// ---------------------------------------------------------------- EXEC parsing

struct OptionsCase {
    const char* text;
    const char* command;
    ExecOptions options;
};
// GoogleTest finds this function by its parameter type and uses it to show the EXEC text in
// failure output in place of the raw bytes of the struct.
void PrintTo(const OptionsCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.text); }

class ExecCommandText : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(ExecCommandText, CicsAndImsSplitAlike) {
    const OptionsCase& c = GetParam();
    const Dialect dialect;
    auto cics = dialect.parse_exec_cics(c.text, SourceLocation(4, 12));
    EXPECT_EQ(cics->cics_command(), c.command);
    EXPECT_EQ(cics->cics_options, c.options);
    EXPECT_EQ(cics->location, SourceLocation(4, 12));
    auto ims = dialect.parse_exec_ims(c.text, SourceLocation(4, 12));
    EXPECT_EQ(ims->ims_command(), c.command);
    EXPECT_EQ(ims->ims_options, c.options);
}

// Text is split at blanks: the first word becomes the command and the others become options, cut
// at their first opening parenthesis. Names are upper-cased and values keep their case, so
// map('m1') gives MAP with 'm1'. Closing parentheses at the end are dropped, which turns
// INTO(A(1)) into the value A(1. Blanks inside an option break it apart: in PROGRAM ( 'X' ) the
// lone ( gives an empty name and the lone ) becomes a name itself. A repeated option keeps its
// last value, here B, and blank text gives an empty command.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExecCommandText,
    ::testing::Values(OptionsCase{"READ FILE('CUST') INTO(WS-REC) RIDFLD(WS-KEY) NOHANDLE",
                                  "READ",
                                  {{"FILE", "'CUST'"}, {"INTO", "WS-REC"}, {"RIDFLD", "WS-KEY"}, {"NOHANDLE", ""}}},
                      OptionsCase{"send map('m1')", "SEND", {{"MAP", "'m1'"}}},
                      OptionsCase{"SEND LENGTH(10))", "SEND", {{"LENGTH", "10"}}},
                      OptionsCase{"READ INTO(A(1))", "READ", {{"INTO", "A(1"}}},
                      OptionsCase{"LINK (X)", "LINK", {{"", "X"}}},
                      OptionsCase{"LINK PROGRAM ( 'X' )", "LINK", {{"PROGRAM", ""}, {"", ""}, {"'X'", ""}, {")", ""}}},
                      OptionsCase{"READ INTO(A) RIDFLD(K) INTO(B)", "READ", {{"INTO", "B"}, {"RIDFLD", "K"}}},
                      OptionsCase{"   \t ", "", {}}, OptionsCase{"", "", {}}));

TEST(ExecIms, CallTypeFollowsKnownCommandsOnly) {
    const Dialect dialect;
    auto gu = dialect.parse_exec_ims("GU PCB(IO-PCB) SEGMENT(CUSTOMER)", SourceLocation(1, 1));
    EXPECT_EQ(gu->ims_call_type, "GU");
    EXPECT_EQ(gu->ims_options, (ExecOptions{{"PCB", "IO-PCB"}, {"SEGMENT", "CUSTOMER"}}));
    EXPECT_EQ(dialect.parse_exec_ims("gn", SourceLocation(1, 1))->ims_call_type, "GN");
    // LOAD is not a known IMS command, so the call type falls back to UNKNOWN.
    EXPECT_EQ(dialect.parse_exec_ims("LOAD X", SourceLocation(1, 1))->ims_call_type, "UNKNOWN");
    EXPECT_EQ(dialect.parse_exec_ims("", SourceLocation(1, 1))->ims_call_type, "UNKNOWN");
    gu->set_command("BOGUS");
    EXPECT_EQ(gu->ims_command(), "BOGUS");
    // The call type is worked out while parsing; set_command changes the command and leaves the
    // type as it was.
    EXPECT_EQ(gu->ims_call_type, "GU");
}

TEST(ExecSql, TypeFromFirstWordAndHostVariables) {
    const Dialect dialect;
    struct Case {
        const char* text;
        const char* sql_text;
        const char* type;
        std::vector<std::string> host_variables;
    };
    // The type is the first blank-delimited word in upper case, if it is a known one, so SELECT*
    // gives UNKNOWN. A host variable is a colon and a name that starts with a letter and may hold
    // hyphens: :WS_X stops at the underscore and gives WS, and :1X gives nothing. Repeats are
    // dropped in order of first use, so :A :A :B gives A and B, but case matters and ws-a and WS-A
    // both stay. Quotes make no difference, so ':Q' yields Q.
    const Case cases[] = {
        {"SELECT NAME INTO :WS-NAME FROM CUST WHERE ID = :WS-ID", nullptr, "SELECT", {"WS-NAME", "WS-ID"}},
        {"  select * from t  ", "select * from t", "SELECT", {}},
        {"DECLARE C1 CURSOR FOR SELECT A FROM T", nullptr, "UNKNOWN", {}},
        {"SELECT* FROM T", nullptr, "UNKNOWN", {}},
        {"   ", "", "UNKNOWN", {}},
        {"UPDATE T SET A = :A :A :B", nullptr, "UPDATE", {"A", "B"}},
        {"FETCH C INTO :HV:IND", nullptr, "UNKNOWN", {"HV", "IND"}},
        {"DELETE FROM T WHERE A = :ws-a OR A = :WS-A", nullptr, "DELETE", {"ws-a", "WS-A"}},
        {"INSERT INTO T VALUES (:1X, :)", nullptr, "INSERT", {}},
        {"SELECT :WS_X, :A.B FROM T WHERE C = ':Q'", nullptr, "SELECT", {"WS", "A", "Q"}},
    };
    for (const Case& c : cases) {
        auto node = dialect.parse_exec_sql(c.text, SourceLocation(2, 3));
        EXPECT_EQ(node->sql_text, c.sql_text ? std::string(c.sql_text) : std::string(c.text)) << c.text;
        EXPECT_EQ(node->sql_type(), c.type) << c.text;
        EXPECT_EQ(node->host_variables, c.host_variables) << c.text;
    }
}

TEST(ExecNodes, MapsExtendTheStatementMap) {
    const Dialect dialect;
    const std::vector<std::string> base{"node_type", "statement_type", "operands", "location", "metadata"};
    auto with = [&](std::vector<std::string> own) {
        std::vector<std::string> keys = base;
        keys.insert(keys.end(), own.begin(), own.end());
        return keys;
    };
    auto sql = dialect.parse_exec_sql("SELECT 1", SourceLocation(1, 1));
    EXPECT_EQ(sql->statement_type, "EXEC-SQL");
    EXPECT_EQ(keys_of(sql->to_dict()), with({"sql_text", "sql_type", "host_variables"}));
    auto cics = dialect.parse_exec_cics("RETURN", SourceLocation(1, 1));
    EXPECT_EQ(cics->statement_type, "EXEC-CICS");
    EXPECT_EQ(keys_of(cics->to_dict()), with({"cics_command", "cics_options"}));
    auto ims = dialect.parse_exec_ims("GU A(B) C", SourceLocation(1, 1));
    EXPECT_EQ(ims->statement_type, "EXEC-IMS");
    const Json map = ims->to_dict();
    EXPECT_EQ(keys_of(map), with({"ims_command", "ims_call_type", "ims_options"}));
    // Options keep the order they were written in, and C, which has no value, is still listed.
    EXPECT_EQ(keys_of(map["ims_options"]), (std::vector<std::string>{"A", "C"}));
}

// ---------------------------------------------------------------- IBM data items

std::shared_ptr<IBMDataItem> item_with(const char* picture, std::optional<IBMDataType> usage) {
    // A null picture or an absent usage leaves that part of the item unset, which is how the size
    // cases reach the paths for incomplete items.
    auto item = std::make_shared<IBMDataItem>("X", 5, SourceLocation(1, 1));
    if (picture) item->set_picture_clause(std::make_shared<models::PictureClause>(picture, SourceLocation(1, 1)));
    if (usage) item->set_ibm_usage(*usage);
    return item;
}

TEST(IbmDataItem, StorageSizes) {
    struct Case {
        const char* picture;
        std::optional<IBMDataType> usage;
        std::int64_t expected;
    };
    // With no picture the size is 0, even for POINTER, and an X picture gives its character count
    // even with a packed or binary usage. Packed items take digits / 2 + 1 in whole numbers:
    // S9(7)V99 has 7 + 2 = 9 digits, S and V add none, and 9 / 2 + 1 = 5. Binary items take 2
    // bytes up to 4 digits, 4 bytes for 5 to 9 and 8 bytes from 10. COMP-1 and COMP-2 take 4 and 8
    // once a numeric picture is present. DISPLAY, OBJECT REFERENCE and no usage give one byte per
    // digit.
    const Case cases[] = {
        {nullptr, IBMDataType::POINTER, 0},
        {nullptr, IBMDataType::COMP_1, 0},
        {nullptr, IBMDataType::COMP_2, 0},
        {"X(4)", IBMDataType::POINTER, 4},
        {"X(12)", IBMDataType::COMP_3, 12},
        {"X(12)", IBMDataType::COMP, 12},
        {"9", IBMDataType::COMP_3, 1},
        {"9(4)", IBMDataType::COMP_3, 3},
        {"S9(5)", IBMDataType::COMP_3, 3},
        {"S9(7)V99", IBMDataType::COMP_3, 5},
        {"9(18)", IBMDataType::COMP_3, 10},
        {"9(4)", IBMDataType::COMP, 2},
        {"9(5)", IBMDataType::COMP_4, 4},
        {"9(9)", IBMDataType::COMP_5, 4},
        {"9(10)", IBMDataType::COMP, 8},
        {"9(31)", IBMDataType::COMP_5, 8},
        {"9(3)", IBMDataType::COMP_1, 4},
        {"9(3)", IBMDataType::COMP_2, 8},
        {"9(6)", std::nullopt, 6},
        {"9(6)", IBMDataType::DISPLAY, 6},
        {"9(6)", IBMDataType::OBJECT_REFERENCE, 6},
    };
    for (const Case& c : cases) {
        const std::string name =
            std::string(c.picture ? c.picture : "none") + " " + std::string(c.usage ? c.usage->value() : "no usage");
        EXPECT_EQ(item_with(c.picture, c.usage)->calculate_storage_size(), c.expected) << name;
    }
}

TEST(IbmDataItem, UsageTextFollowsTheSetterOnly) {
    auto item = item_with("9(6)", std::nullopt);
    // Writing the text directly leaves ibm_usage unset, so the size stays at 6 digits; as a packed
    // item it would be 6 / 2 + 1 = 4. Code that needs the packed size must go through
    // set_ibm_usage, which sets both.
    item->usage = "COMP-3";
    EXPECT_FALSE(item->ibm_usage);
    EXPECT_EQ(item->calculate_storage_size(), 6);
    item->set_ibm_usage(IBMDataType::OBJECT_REFERENCE);
    EXPECT_EQ(item->usage, "OBJECT REFERENCE");
}

TEST(IbmDataItem, MapAddsIbmKeysAfterTheBaseOnes) {
    auto fresh = std::make_shared<IBMDataItem>("F", 1, SourceLocation(3, 8));
    const Json map = fresh->to_dict();
    const auto keys = keys_of(map);
    // The six keys at the end are the ones IBMDataItem adds when the base map holds none of them.
    const std::vector<std::string> tail(keys.end() - 6, keys.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"ibm_usage", "sign_clause", "synchronized", "justified",
                                              "blank_when_zero", "storage_size"}));
    EXPECT_EQ(keys.front(), "node_type");
    EXPECT_TRUE(map["ibm_usage"].is_null());
    EXPECT_TRUE(map["sign_clause"].is_null());
    EXPECT_EQ(map["synchronized"], false);
    EXPECT_EQ(map["storage_size"], 0);

    // Keys the base map already holds keep their place and take the new value.
    auto signed_item = item_with("S9(5)", IBMDataType::COMP_3);
    signed_item->sign_clause = "LEADING";
    signed_item->synchronized = true;
    const Json signed_map = signed_item->to_dict();
    const auto signed_keys = keys_of(signed_map);
    const auto sign_at = std::find(signed_keys.begin(), signed_keys.end(), "sign_clause");
    const auto usage_at = std::find(signed_keys.begin(), signed_keys.end(), "ibm_usage");
    // With a sign clause set, the base map already has that key, so it is overwritten in place and
    // stays ahead of ibm_usage, which is appended afterwards.
    EXPECT_LT(sign_at, usage_at);
    EXPECT_EQ(signed_map["ibm_usage"], "COMP-3");
    EXPECT_EQ(signed_map["usage"], "COMP-3");
    EXPECT_EQ(signed_map["storage_size"], 3);
    EXPECT_TRUE(signed_map.contains("calculated_size"));
}

TEST(IbmDataItem, FactoryAndValidation) {
    const Dialect dialect;
    auto packed = dialect.create_comp3_data_item("WS-AMT", "S9(7)V99", SourceLocation(9, 8));
    EXPECT_EQ(packed->level, 1);
    EXPECT_EQ(packed->usage, "COMP-3");
    EXPECT_EQ(packed->ibm_usage, IBMDataType::COMP_3);
    EXPECT_EQ(packed->calculate_storage_size(), 5);
    EXPECT_EQ(packed->parent_node(), nullptr);
    EXPECT_TRUE(dialect.validate_data_item(*packed).empty());

    auto section = std::make_shared<models::CobolSection>("WORKING-STORAGE", SourceLocation(1, 1));
    auto group = std::make_shared<models::CobolDataItem>("G", 1, SourceLocation(1, 1));
    // Makes a plain CobolDataItem with the usage as bare text, since validation works from that
    // text and accepts items that are not IBMDataItem.
    auto bare = [&](std::int64_t level, const char* usage, const char* picture) {
        auto item = std::make_shared<models::CobolDataItem>("I", level, SourceLocation(1, 1));
        item->usage = usage;
        if (picture) item->set_picture_clause(std::make_shared<models::PictureClause>(picture, SourceLocation(1, 1)));
        return item;
    };
    struct Case {
        const char* name;
        std::shared_ptr<models::CobolDataItem> item;
        models::NodePtr parent;
        std::vector<std::string> expected;
    };
    const std::string no_picture = "COMP-3 items should have PICTURE clause";
    const std::string not_numeric = "COMP-3 items should have numeric PICTURE";
    const std::string level77 = "Level 77 items must be independent";
    // A missing picture yields the picture warning alone, not the numeric one as well. Numeric
    // symbols are accepted in either case, so s9(3)v9p passes. The packed checks hang on the text
    // COMP-3, so PACKED-DECIMAL draws no warning. A level 77 item may stand alone or directly
    // under a section, but not under a data item, and its warning follows the packed ones.
    const std::vector<Case> cases = {
        {"packed without picture", bare(5, "COMP-3", nullptr), nullptr, {no_picture}},
        {"packed alphanumeric", bare(5, "COMP-3", "X(5)"), nullptr, {not_numeric}},
        {"packed lower-case symbols", bare(5, "COMP-3", "s9(3)v9p"), nullptr, {}},
        {"packed decimal spelled out", bare(5, "PACKED-DECIMAL", nullptr), nullptr, {}},
        {"77 under a group", bare(77, "COMP-3", nullptr), group, {no_picture, level77}},
        {"77 under its section", bare(77, "DISPLAY", "X"), section, {}},
        {"77 alone", bare(77, "DISPLAY", "X"), nullptr, {}},
    };
    for (const Case& c : cases) {
        // The parent has to be linked before validation, because the level 77 rule looks at it.
        if (c.parent) c.parent->add_child(c.item);
        EXPECT_EQ(dialect.validate_data_item(*c.item), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace ferrowick::dialects
