// Validation of a coverage artefact: the rule violations as messages, in the order of the checks.
#include "ferrowick/analysis/accesstally.h"
#include "ferrowick/analysis/accesstally/internal.h"
#include "ferrowick/support/text.h"

namespace ferrowick::analysis {

namespace {

using detail::accesstally::repr_list;

// Python's str() of a JSON value, for messages: texts bare, null as None, booleans as
// True/False, numbers as in the JSON text, lists and maps in repr form. Nesting is written out
// to a bounded depth.
void python_str(std::string& out, const Json& value, bool quoted, int depth) {
    // Scalar cases return from inside the switch, so the code after it mostly serves arrays and
    // objects, which leave through default. `quoted` affects texts alone: it is false for the
    // outermost value and true for everything nested, so a lone text prints bare but the same text
    // inside a list goes through support::repr.
    switch (value.type()) {
        case Json::value_t::string:
            out += quoted ? support::repr(value.get_ref<const std::string&>()) : value.get_ref<const std::string&>();
            return;
        case Json::value_t::null: out += "None"; return;
        case Json::value_t::boolean: out += value.get<bool>() ? "True" : "False"; return;
        case Json::value_t::number_float: out += support::json_number_text(value.get<double>()); return;
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: out += support::dumps(value); return;
        default: break;
    }
    const bool is_object = value.is_object();
    // The outermost value has depth 0, so containers down to depth 64 are written out and one at
    // depth 65 becomes "[...]" or "{...}". This bounds the recursion, whatever the nesting of the
    // input.
    if (depth > 64) {
        out += is_object ? "{...}" : "[...]";
        return;
    }
    out += is_object ? '{' : '[';
    bool first = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (!first) out += ", ";
        first = false;
        if (is_object) out += support::repr(it.key()) + ": ";
        python_str(out, *it, true, depth + 1);
    }
    out += is_object ? '}' : ']';
}

std::string python_str(const Json& value) {
    std::string out;
    python_str(out, value, false, 0);
    return out;
}

// Python's truth value of a JSON value.
bool truthy(const Json& value) {
    // Follows Python: null, false, zero, the empty text and empty containers count as false. The
    // text "0" is not empty and so counts as true.
    switch (value.type()) {
        case Json::value_t::null: return false;
        case Json::value_t::boolean: return value.get<bool>();
        case Json::value_t::string: return !value.get_ref<const std::string&>().empty();
        case Json::value_t::number_integer: return value.get<std::int64_t>() != 0;
        case Json::value_t::number_unsigned: return value.get<std::uint64_t>() != 0;
        case Json::value_t::number_float: return value.get<double>() != 0.0;
        case Json::value_t::array:
        case Json::value_t::object: return !value.empty();
        default: return true;
    }
}

// Summary counts are summed without overflow, as the sum may be shown in a message.
__extension__ typedef __int128 WideInt;

std::string wide_text(WideInt value) {
    // The loop below yields no digits for zero, so zero needs its own answer.
    if (value == 0) return "0";
    const bool negative = value < 0;
    std::string digits;
    while (value != 0) {
        const int digit = static_cast<int>(value % 10);
        // In C++ the remainder of a negative number is negative or zero, so each digit is negated
        // on its own. Negating the whole value first would overflow for the smallest WideInt. For
        // -120 the loop collects "021", the sign is appended, and reading backwards gives "-120".
        digits += static_cast<char>('0' + (negative ? -digit : digit));
        value /= 10;
    }
    if (negative) digits += '-';
    return {digits.rbegin(), digits.rend()};
}

}  // namespace

// Checks do not stop at the first violation; an empty result means that none of them objected.
std::vector<std::string> Accesstally::validate_artifact(const IoCoverageArtifact& artifact) const {
    std::vector<std::string> errors;
    if (!artifact.generated_at.empty() && !artifact.generated_at.ends_with('Z')) {
        errors.emplace_back("generated_at should end with 'Z' (ISO 8601 UTC)");
    }
    if (artifact.total_variations < 0) errors.emplace_back("total_variations cannot be negative");
    if (artifact.coverage_percent < 0 || artifact.coverage_percent > 100) {
        errors.emplace_back("coverage_percent must be between 0 and 100");
    }
    std::vector<std::string_view> valid_statuses;
    for (const CoverageStatus& status : CoverageStatus::members()) valid_statuses.push_back(status.value());
    for (const Json& variation : artifact.variations) {
        // Gives null both for an absent key and for a variation that is not an object. A bare
        // number among the variations therefore yields three messages: missing id, missing verb,
        // and invalid status None.
        const auto member = [&variation](const char* key) -> const Json* {
            if (!variation.is_object()) return nullptr;
            const auto it = variation.find(key);
            return it == variation.end() ? nullptr : &*it;
        };
        const Json* id = member("id");
        const Json* verb = member("verb");
        const Json* status = member("status");
        // An id that is present but counts as false still names the variation in later messages:
        // id 0 is reported as missing, then appears as "Variation 0".
        const std::string id_text = id ? python_str(*id) : "unknown";
        if (!id || !truthy(*id)) errors.emplace_back("Variation missing required 'id' field");
        if (!verb || !truthy(*verb)) errors.push_back("Variation " + id_text + " missing 'verb'");
        bool status_valid = false;
        // The type test must come first, since get_ref to a string throws on any other JSON type.
        if (status && status->is_string()) {
            for (std::string_view valid : valid_statuses) status_valid |= status->get_ref<const std::string&>() == valid;
        }
        if (!status_valid) {
            errors.push_back("Variation " + id_text + " has invalid status: " + (status ? python_str(*status) : "None") +
                             ". Must be one of: " + repr_list(valid_statuses));
        }
    }
    WideInt total_in_summary = 0;
    for (const auto& [verb, count] : artifact.summary) total_in_summary += count;
    // An empty summary sums to 0 and so agrees only with a total of 0. Counts of 3 and 2 against a
    // total of 6 give "Summary count (5) does not match total_variations (6)".
    if (total_in_summary != artifact.total_variations) {
        errors.push_back("Summary count (" + wide_text(total_in_summary) + ") does not match total_variations (" +
                         std::to_string(artifact.total_variations) + ")");
    }
    return errors;
}

}  // namespace ferrowick::analysis
