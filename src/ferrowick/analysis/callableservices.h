#pragma once
// Language Environment usage of one program: intrinsic function references (FUNCTION name in
// the texts the statements keep) and CALLs of callable services (a static CALL by its literal
// target, a dynamic CALL by the candidates a dynamic-call analysis left in `possible_values`).
//
//     DynamicCallAnalyzer().analyze(program);   // optional: lets dynamic CALLs be reported
//     LEAnalysisResult result = LanguageEnvironmentAnalyzer().analyze(program);
//
// The vocabulary is a copy of the dialect's tables, made once. The model is only read.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ferrowick/models/nodeframe.h"
#include "ferrowick/support/jsonfwd.h"

namespace ferrowick::models {
class CobolProgram;
namespace statements {
class CobolStatement;
}
}  // namespace ferrowick::models

namespace ferrowick::analysis {

// One intrinsic function reference in one statement.
struct LEFunctionUsage {
    std::string function_name;  // upper-cased
    bool is_ibm_function;
    std::string statement_type;
    // The whole text the reference was found in.
    std::optional<std::string> context_text;
    std::optional<models::SourceLocation> location;

    bool operator==(const LEFunctionUsage&) const = default;
    // {"function_name", "is_ibm_function", "statement_type", "context_text", "location"}
    Json to_dict() const;
};

// One callable service named by one CALL.
struct LEServiceCall {
    std::string service_name;  // quotes removed, upper-cased
    bool is_known_service;
    bool is_dynamic;
    std::vector<std::string> using_params;
    std::optional<models::SourceLocation> location;
    std::string category = "unknown";

    bool operator==(const LEServiceCall&) const = default;
    // {"service_name", "is_known_service", "is_dynamic", "using_params", "category", "location"}
    Json to_dict() const;
};

struct LEAnalysisResult {
    std::vector<LEFunctionUsage> intrinsic_usages;
    std::vector<LEServiceCall> le_service_calls;

    bool operator==(const LEAnalysisResult&) const = default;
    bool uses_intrinsic_functions() const noexcept { return !intrinsic_usages.empty(); }
    // Intrinsic functions do not count.
    bool uses_language_environment() const noexcept { return !le_service_calls.empty(); }
    // Distinct names, sorted.
    std::vector<std::string> unique_functions() const;
    std::vector<std::string> unique_services() const;
    std::set<std::string> service_categories() const;
    // {"uses_intrinsic_functions", "uses_language_environment", "unique_functions",
    // "unique_services", "service_categories" (sorted), "intrinsic_usages", "le_service_calls"}
    Json to_dict() const;
};

namespace detail::callableservices {

// The name upper-cased is a callable service of the dialect.
bool _is_le_service(std::string_view name);
// The name upper-cased begins with "CEE".
bool _is_cee_prefixed(std::string_view name);
// The distinct texts of a statement that mention the word FUNCTION: operands, the
// expression text, a source not among the operands, the text DISPLAY items; quoted literals
// left out.
std::vector<std::string> _collect_text_fields(const models::statements::CobolStatement& stmt);

}  // namespace detail::callableservices

class LanguageEnvironmentAnalyzer {
public:
    LanguageEnvironmentAnalyzer() = default;

    LEAnalysisResult analyze(const models::CobolProgram& program) const;

    void _check_intrinsic_functions(const models::statements::CobolStatement& stmt, LEAnalysisResult& result) const;
    void _check_le_service_call(const models::statements::CobolStatement& stmt, LEAnalysisResult& result) const;
};

}  // namespace ferrowick::analysis
