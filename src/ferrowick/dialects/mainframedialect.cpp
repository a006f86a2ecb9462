// The dialect class: vocabulary lookups, intrinsic signatures, service details, the dialect
// summary and the division-structure check.
#include "ferrowick/dialects/mainframedialect.h"

#include <nlohmann/json.hpp>

#include <span>
#include <string_view>
#include <unordered_set>

#include "ferrowick/models/program.h"
#include "ferrowick/support/text.h"

namespace ferrowick::dialects {

namespace {

// Exact, case-sensitive membership over a constant word table.
class WordIndex {
public:
    explicit WordIndex(std::span<const std::string_view> words) : words_(words.begin(), words.end()) {}
    bool contains(std::string_view word) const { return words_.contains(word); }

private:
    std::unordered_set<std::string_view> words_;
};

// Upper-cases `word` (nothing trimmed) and looks it up in the table. One index per table
// (not per table size: two tables of 44 words must not share one).
template <const auto& Table>
bool in_table(std::string_view word) {
    static const WordIndex index(Table);
    return index.contains(support::upper(word));
}

constexpr std::string_view FEATURES[] = {"comp_3_packed_decimal",
                                         "exec_sql",
                                         "exec_cics",
                                         "exec_ims",
                                         "ibm_intrinsic_functions",
                                         "le_callable_services",
                                         "pointer_data_types",
                                         "object_oriented_cobol",
                                         "zos_file_handling"};

constexpr std::string_view REQUIRED_DIVISIONS[] = {"IDENTIFICATION", "DATA", "PROCEDURE"};

}  // namespace

std::span<const IBMDataType> IBMDataType::members() noexcept {
    static constexpr IBMDataType all[] = {
#define FERROWICK_X(member, text) IBMDataType::member,
        FERROWICK_IBM_DATA_TYPES(FERROWICK_X)
#undef FERROWICK_X
    };
    return all;
}

Json LEServiceInfo::to_dict() const {
    Json out = Json::object();
    out["category"] = std::string(category);
    out["description"] = std::string(description);
    Json params = Json::array();
    for (std::string_view parameter : parameters()) params.push_back(std::string(parameter));
    out["parameters"] = std::move(params);
    return out;
}

MainframedialectCobol::MainframedialectCobol()
    : dialect_type(plugins::DialectType::MAINFRAMEDIALECT),
      supported_features(std::begin(FEATURES), std::end(FEATURES)) {}

bool MainframedialectCobol::is_reserved_word(std::string_view word) const {
    return in_table<detail::mainframedialect::IBM_RESERVED_WORDS>(word);
}
bool MainframedialectCobol::is_intrinsic_function(std::string_view function_name) const {
    return in_table<detail::mainframedialect::IBM_INTRINSIC_FUNCTIONS>(function_name);
}
bool MainframedialectCobol::is_cics_command(std::string_view command) const {
    return in_table<detail::mainframedialect::CICS_COMMANDS>(command);
}
bool MainframedialectCobol::is_ims_command(std::string_view command) const {
    return in_table<detail::mainframedialect::IMS_COMMANDS>(command);
}
bool MainframedialectCobol::is_le_callable_service(std::string_view name) const {
    return in_table<detail::mainframedialect::IBM_LE_CALLABLE_SERVICES>(name);
}

const LEServiceInfo* MainframedialectCobol::get_le_service_info(std::string_view name) const {
    const std::string key = support::upper(name);
    for (const LEServiceInfo& info : IBM_LE_SERVICE_INFO) {
        if (info.service == key) return &info;
    }
    return nullptr;
}

std::optional<Json> MainframedialectCobol::get_intrinsic_function_signature(std::string_view function_name) const {
    struct Signature {
        std::string_view name;
        std::string_view return_type;
        std::optional<int> length;
        std::optional<std::string_view> parameter;
        std::string_view description;
    };
    static constexpr Signature SIGNATURES[] = {
        {"CURRENT-DATE", "alphanumeric", 21, std::nullopt, "Returns current date and time"},
        {"LENGTH", "numeric", std::nullopt, "string", "Returns length of string argument"},
        {"NUMVAL", "numeric", std::nullopt, "alphanumeric", "Convert alphanumeric to numeric"},
        {"UPPER-CASE", "alphanumeric", std::nullopt, "alphanumeric", "Convert to uppercase"},
        {"LOWER-CASE", "alphanumeric", std::nullopt, "alphanumeric", "Convert to lowercase"},
    };
    const std::string key = support::upper(function_name);
    for (const Signature& signature : SIGNATURES) {
        if (signature.name != key) continue;
        // A new record every call: the caller may change it.
        Json out = Json::object();
        out["return_type"] = std::string(signature.return_type);
        if (signature.length) out["length"] = *signature.length;
        out["parameters"] = Json::array();
        if (signature.parameter) out["parameters"].push_back(std::string(*signature.parameter));
        out["description"] = std::string(signature.description);
        return out;
    }
    return std::nullopt;
}

std::vector<std::string> MainframedialectCobol::validate_program_structure(const models::CobolProgram& program) const {
    std::vector<std::string> warnings;
    for (std::string_view division : REQUIRED_DIVISIONS) {
        if (!program.has_division(division))
            warnings.push_back("Missing required " + std::string(division) + " DIVISION");
    }
    if (auto data = program.get_division("DATA"); data && !data->has_section("WORKING-STORAGE")) {
        warnings.emplace_back("Consider adding WORKING-STORAGE SECTION for local variables");
    }
    return warnings;
}

Json MainframedialectCobol::get_dialect_info() const {
    Json out = Json::object();
    out["name"] = "IBM Enterprise COBOL";
    out["version"] = "6.4";
    out["platform"] = "z/OS";
    out["features"] = Json(supported_features);
    out["reserved_words"] = IBM_RESERVED_WORDS.size();
    out["intrinsic_functions"] = IBM_INTRINSIC_FUNCTIONS.size();
    out["cics_commands"] = CICS_COMMANDS.size();
    out["ims_commands"] = IMS_COMMANDS.size();
    out["le_callable_services"] = IBM_LE_CALLABLE_SERVICES.size();
    return out;
}

}  // namespace ferrowick::dialects
