// Language Environment and intrinsic-function analysis: every statement, in the program's
// order, is searched for FUNCTION references and, when it is a CALL, for callable services.
#include "ferrowick/analysis/callableservices.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include "ferrowick/analysis/modelreads.h"
#include "ferrowick/analysis/programreads.h"
#include "ferrowick/dialects/mainframedialect.h"
#include "ferrowick/models/program.h"
#include "ferrowick/models/statements/arithmetic.h"
#include "ferrowick/models/statements/base.h"
#include "ferrowick/models/statements/data.h"
#include "ferrowick/support/profiler.h"
#include "ferrowick/support/regex.h"
#include "ferrowick/support/text.h"

namespace ferrowick::analysis {

namespace {

using Dialect = dialects::MainframedialectCobol;

// The dialect's vocabulary, copied once.
struct Vocabulary {
    // Names go in exactly as the dialect spells them. The lookups upper-case the name they are
    // given but not the table entry, so an entry holding small letters would not be found.
    std::unordered_set<std::string> intrinsic_functions;
    std::unordered_set<std::string> le_services;
    // Service name to category. It is filled from a separate table, so a service can be known
    // without having a category; such a call is reported as "unknown".
    std::unordered_map<std::string, std::string> le_service_category;
};

const Vocabulary& vocabulary() {
    // Built by the first caller and shared afterwards; the language runs this initializer once
    // even when several threads arrive together. Callers get a const reference that stays valid
    // for the rest of the run, so they may keep references into the tables.
    static const Vocabulary tables = [] {
        Vocabulary v;
        for (std::string_view name : Dialect::IBM_INTRINSIC_FUNCTIONS) v.intrinsic_functions.emplace(name);
        for (std::string_view name : Dialect::IBM_LE_CALLABLE_SERVICES) v.le_services.emplace(name);
        for (const auto& entry : Dialect::IBM_LE_SERVICE_CATEGORIES) {
            // emplace keeps the first entry, so if a service were listed twice the later category
            // would be ignored.
            v.le_service_category.emplace(entry.service, entry.category);
        }
        return v;
    }();
    return tables;
}

// FUNCTION, optional white space, then the name. FUNCTION must start a COBOL word: a data
// name such as WS-FUNCTIONS holds no reference.
const support::Regex& function_re() {
    // In "FUNCTION UPPER-CASE(WS-A)" group 1 takes UPPER-CASE and stops at the parenthesis. The
    // lookbehind rejects a letter, digit or hyphen just before the word, letters beyond ASCII
    // included. IGNORECASE lets small letters match, so the captured name still has to be
    // upper-cased before it is compared.
    static const support::Regex re(R"((?<![\p{L}\p{Nd}-])FUNCTION\s*([A-Z][A-Z0-9-]*))",
                                   support::RegexFlags::IGNORECASE);
    return re;
}

// Whether the text holds FUNCTION in ASCII letters of any case: the function pattern matches
// nowhere else, and this test costs a fraction of the pattern's.
bool mentions_function(std::string_view text) {
    constexpr std::string_view WORD = "FUNCTION";
    // The bound is written as a sum because text.size() - WORD.size() would wrap around for a text
    // shorter than eight characters; such a text skips the loop and gives false.
    for (std::size_t i = 0; i + WORD.size() <= text.size(); ++i) {
        std::size_t n = 0;
        while (n < WORD.size() && support::ascii_upper(text[i + n]) == WORD[n]) ++n;
        if (n == WORD.size()) return true;
    }
    return false;
}

bool is_quoted_literal(std::string_view text) {
    // The length test keeps a lone quote character from serving as both its own opening and
    // closing mark, and it guards front() and back() against an empty text.
    return text.size() >= 2 && (text.front() == '\'' || text.front() == '"') && text.back() == text.front();
}

Json location_json(const std::optional<models::SourceLocation>& location) {
    return location ? location->to_dict() : Json(nullptr);
}

// The text form of a candidate value; texts as they are.
std::string text_form(const Json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); }

// A candidate is passed over when it is empty or false.
bool is_empty_value(const Json& value) {
    if (value.is_null()) return true;
    if (value.is_string()) return value.get_ref<const std::string&>().empty();
    if (value.is_boolean()) return !value.get<bool>();
    // Compares by numeric value, so 0 and 0.0 both count as empty, while the text "0" was already
    // accepted as a candidate by the string test above.
    if (value.is_number()) return value == 0;
    if (value.is_array() || value.is_object()) return value.empty();
    return false;
}

// `possible_values` of any statement: a list (of texts or other values), a single text, or
// nothing.
std::vector<Json> possible_values_of(const models::statements::CobolStatement& stmt) {
    // The three branches follow the forms the field can hold; a value in some other form leaves
    // the list empty. Elements of a list are passed on unfiltered, empty ones included, so the
    // caller has to test each with is_empty_value. A single value is filtered here.
    std::vector<Json> out;
    auto value = stmt.field("possible_values");
    if (!value) return out;
    if (const auto* texts = std::get_if<std::vector<std::string>>(&*value)) {
        out.assign(texts->begin(), texts->end());
    } else if (const auto* text = std::get_if<std::string>(&*value)) {
        if (!text->empty()) out.emplace_back(*text);
    } else if (const auto* json = std::get_if<Json>(&*value)) {
        if (json->is_array()) {
            out.assign(json->begin(), json->end());
        } else if (!is_empty_value(*json)) {
            out.push_back(*json);
        }
    }
    return out;
}

// The `name` of every USING parameter, whichever form the statement keeps them in.
std::vector<std::string> using_names_of(const models::statements::CobolStatement& stmt) {
    std::vector<std::string> names;
    auto value = stmt.field("using_parameters");
    if (!value) return names;
    if (const auto* texts = std::get_if<std::vector<std::string>>(&*value)) return *texts;
    if (const auto* json = std::get_if<Json>(&*value); json && json->is_array()) {
        for (const Json& parameter : *json) {
            // Elements that are neither an object with a name nor a text are skipped, so the
            // result can be shorter than the USING list and a position in it need not be the
            // argument's position.
            if (parameter.is_object() && parameter.contains("name")) {
                names.push_back(text_form(parameter["name"]));
            } else if (parameter.is_string()) {
                names.push_back(parameter.get<std::string>());
            }
        }
    }
    return names;
}

// Quotes of any kind and number removed from both ends, then upper-cased.

}  // namespace

namespace detail::callableservices {

bool _is_le_service(std::string_view name) { return vocabulary().le_services.contains(support::upper(name)); }

// Wider than the table test: a name such as CEEXYZ is reported even if the dialect does not list
// it, and is_known_service then tells the two cases apart.
bool _is_cee_prefixed(std::string_view name) { return support::upper(name).starts_with("CEE"); }

std::vector<std::string> _collect_text_fields(const models::statements::CobolStatement& stmt) {
    std::vector<std::string> texts;
    // A statement has a few texts: they are compared in turn; a set takes over for long lists.
    constexpr std::size_t FEW = 8;
    // Stays empty until eight distinct texts are held; its emptiness is also the sign that it has
    // yet to be filled.
    std::unordered_set<std::string> seen;
    auto add = [&](const std::string& text) {
        // A text without the word FUNCTION is never searched: it is left out before any copy.
        if (text.empty() || is_quoted_literal(text) || !mentions_function(text)) return;
        if (texts.size() < FEW) {
            if (std::find(texts.begin(), texts.end(), text) != texts.end()) return;
        } else {
            // When a ninth candidate arrives, the eight texts already kept are copied in first;
            // without that, a repeat of one of them would be accepted as new. From then on the set
            // and the vector grow together.
            if (seen.empty()) seen.insert(texts.begin(), texts.end());
            if (!seen.insert(text).second) return;
        }
        texts.push_back(text);
    };
    // The operands, then the texts that only some kinds keep: read from the kinds themselves,
    // not looked up by name.
    for (const std::string& operand : stmt.operands) add(operand);
    if (const auto* compute = models::node_cast<models::statements::ComputeStatement>(&stmt)) {
        if (const auto expression = compute->expression_text()) add(*expression);
    }
    // Points at the optional inside the node, so no text is copied. It stays null for kinds other
    // than MOVE and UNSTRING.
    const std::optional<std::string>* source = nullptr;
    if (const auto* move = models::node_cast<models::statements::MoveStatement>(&stmt)) {
        source = &move->source;
    } else if (const auto* unstring = models::node_cast<models::statements::UnstringStatement>(&stmt)) {
        source = &unstring->source;
    }
    // The order of the tests matters: the pointer, then the optional, and only then the
    // dereference. A source that is also an operand has already been through add, so offering it
    // again would change nothing.
    if (source != nullptr && *source &&
        std::find(stmt.operands.begin(), stmt.operands.end(), **source) == stmt.operands.end()) {
        add(**source);
    }
    if (const auto* display = models::node_cast<models::statements::DisplayStatement>(&stmt)) {
        for (const std::string& item : display->display_items) add(item);
    }
    return texts;
}

}  // namespace detail::callableservices

Json LEFunctionUsage::to_dict() const {
    Json out = Json::object();
    out["function_name"] = function_name;
    out["is_ibm_function"] = is_ibm_function;
    out["statement_type"] = statement_type;
    // A missing text becomes null and not a missing key, so the map has the same keys for each
    // usage.
    out["context_text"] = context_text ? Json(*context_text) : Json(nullptr);
    out["location"] = location_json(location);
    return out;
}

Json LEServiceCall::to_dict() const {
    Json out = Json::object();
    out["service_name"] = service_name;
    out["is_known_service"] = is_known_service;
    out["is_dynamic"] = is_dynamic;
    out["using_params"] = using_params;
    out["category"] = category;
    out["location"] = location_json(location);
    return out;
}

std::vector<std::string> LEAnalysisResult::unique_functions() const {
    // The set does both jobs, dropping repeats and sorting, before its contents are copied to the
    // vector.
    std::set<std::string> names;
    for (const auto& usage : intrinsic_usages) names.insert(usage.function_name);
    return {names.begin(), names.end()};
}

std::vector<std::string> LEAnalysisResult::unique_services() const {
    std::set<std::string> names;
    for (const auto& call : le_service_calls) names.insert(call.service_name);
    return {names.begin(), names.end()};
}

std::set<std::string> LEAnalysisResult::service_categories() const {
    std::set<std::string> categories;
    for (const auto& call : le_service_calls) categories.insert(call.category);
    return categories;
}

Json LEAnalysisResult::to_dict() const {
    Json out = Json::object();
    out["uses_intrinsic_functions"] = uses_intrinsic_functions();
    out["uses_language_environment"] = uses_language_environment();
    out["unique_functions"] = unique_functions();
    out["unique_services"] = unique_services();
    const std::set<std::string> categories = service_categories();
    // Copied in set order, which is what makes the list in the output sorted.
    out["service_categories"] = std::vector<std::string>(categories.begin(), categories.end());
    Json usages = Json::array();
    for (const auto& usage : intrinsic_usages) usages.push_back(usage.to_dict());
    out["intrinsic_usages"] = std::move(usages);
    Json calls = Json::array();
    for (const auto& call : le_service_calls) calls.push_back(call.to_dict());
    out["le_service_calls"] = std::move(calls);
    return out;
}

LEAnalysisResult LanguageEnvironmentAnalyzer::analyze(const models::CobolProgram& program) const {
    FERROWICK_PROFILE_FUNCTION();
    LEAnalysisResult result;
    for (const auto& stmt : detail::statements_of(program)) {
        if (!stmt) continue;
        // The two checks are independent: a CALL with a FUNCTION reference among its operands can
        // add to both lists. Findings are appended as they are met, so both lists follow statement
        // order.
        _check_intrinsic_functions(*stmt, result);
        _check_le_service_call(*stmt, result);
    }
    return result;
}

void LanguageEnvironmentAnalyzer::_check_intrinsic_functions(const models::statements::CobolStatement& stmt,
                                                             LEAnalysisResult& result) const {
    const auto& functions = vocabulary().intrinsic_functions;
    for (const std::string& text : detail::callableservices::_collect_text_fields(stmt)) {
        // One usage is recorded per match, not per text. "FUNCTION MAX(FUNCTION ABS(A) B)" gives
        // MAX and then ABS, both with the whole text as context. A text repeated within the
        // statement was reduced to one beforehand, so it is not counted twice.
        for (const auto& match : function_re().finditer(text)) {
            std::string name = support::upper(match.group_or(1, ""));
            // Looked up before the push below, which moves the name away. Unknown names are still
            // recorded, with the flag false.
            const bool known = functions.contains(name);
            result.intrinsic_usages.push_back({std::move(name), known, stmt.statement_type, text, stmt.location});
        }
    }
}

void LanguageEnvironmentAnalyzer::_check_le_service_call(const models::statements::CobolStatement& stmt,
                                                         LEAnalysisResult& result) const {
    using detail::callableservices::_is_cee_prefixed;
    using detail::callableservices::_is_le_service;
    if (stmt.statement_type != "CALL") return;
    // A statement without the field is treated as a static CALL.
    const bool is_dynamic = stmt.field_bool("is_dynamic").value_or(false);
    const std::vector<std::string> params = using_names_of(stmt);

    std::vector<std::string> candidates;
    // Normalizes the raw name and keeps it if it is in the table or has the CEE prefix; calls of
    // ordinary programs are dropped here.
    auto offer = [&](std::string_view raw) {
        std::string name = called_name(raw);
        if (_is_le_service(name) || _is_cee_prefixed(name)) candidates.push_back(std::move(name));
    };
    if (is_dynamic) {
        // The data item's own name is never offered, so a dynamic CALL with no recorded candidates
        // reports nothing. One with several service names among them gives a finding for each
        // distinct name, all sharing the same parameters and location.
        for (const Json& value : possible_values_of(stmt)) {
            if (!is_empty_value(value)) offer(text_form(value));
        }
    } else {
        const std::optional<std::string> called = stmt.field_text("called_program");
        if (!called || called->empty()) return;
        offer(*called);
    }

    const auto& categories = vocabulary().le_service_category;
    std::unordered_set<std::string> produced;
    for (std::string& name : candidates) {
        // Repeats are judged after normalization, so 'ceedays' and CEEDAYS in one candidate list
        // give one finding. The set takes a copy, which leaves the name usable below.
        if (!produced.insert(name).second) continue;
        const auto category = categories.find(name);
        // The initializers follow the declaration order of the struct, category last. A CEE name
        // found in neither table ends up with is_known_service false and category "unknown".
        LEServiceCall call{name,   _is_le_service(name), is_dynamic,
                           params, stmt.location,        category == categories.end() ? "unknown" : category->second};
        result.le_service_calls.push_back(std::move(call));
    }
}

}  // namespace ferrowick::analysis
