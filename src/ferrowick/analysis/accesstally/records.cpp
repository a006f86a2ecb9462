// The coverage reporter's records: the text-valued enumerations, the variation and artefact
// records with their maps, and the artefact's numbers and time stamps.
#include <fmt/core.h>

#include <charconv>
#include <chrono>
#include <ctime>

#include "ferrowick/analysis/accesstally.h"
#include "ferrowick/core/exceptions.h"

namespace ferrowick::analysis {

namespace {

// One row of the text tables below. The enumerator's number is the row index, so the rows must
// stay in the order of the enum: GAP is 2 and picks the third row, "gap". A new enumerator needs
// its row at the same position.
struct StatusText {
    std::string_view value;
    std::string_view name;
};
constexpr StatusText COVERAGE_STATUS_TEXTS[] = {
    {"covered", "COVERED"}, {"partial", "PARTIAL"}, {"gap", "GAP"}, {"unsupported", "UNSUPPORTED"}};
constexpr StatusText TEST_TYPE_TEXTS[] = {{"unit", "UNIT"}, {"contract", "CONTRACT"}, {"integration", "INTEGRATION"}};

}  // namespace

// ---------------------------------------------------------------- enumerations

const std::array<CoverageStatus, 4>& CoverageStatus::members() {
    // Built at compile time and kept for the whole run, so the returned reference stays valid.
    static constexpr std::array<CoverageStatus, 4> all{COVERED, PARTIAL, GAP, UNSUPPORTED};
    return all;
}
std::string_view CoverageStatus::value() const noexcept { return COVERAGE_STATUS_TEXTS[static_cast<int>(member_)].value; }
std::string_view CoverageStatus::name() const noexcept { return COVERAGE_STATUS_TEXTS[static_cast<int>(member_)].name; }

const std::array<TestType, 3>& TestType::members() {
    static constexpr std::array<TestType, 3> all{UNIT, CONTRACT, INTEGRATION};
    return all;
}
std::string_view TestType::value() const noexcept { return TEST_TYPE_TEXTS[static_cast<int>(member_)].value; }
std::string_view TestType::name() const noexcept { return TEST_TYPE_TEXTS[static_cast<int>(member_)].name; }

// ---------------------------------------------------------------- records

IoVariationCoverage::IoVariationCoverage(std::string variation_id_, std::string verb_, std::string organization_,
                                         std::string access_mode_, std::string qualifiers_, std::string status_,
                                         bool requires_fd_, std::string ibm_reference_, std::vector<Json> tests_,
                                         std::optional<std::string> last_tested_, std::optional<std::string> notes_)
    : variation_id(std::move(variation_id_)),
      verb(std::move(verb_)),
      organization(std::move(organization_)),
      access_mode(std::move(access_mode_)),
      qualifiers(std::move(qualifiers_)),
      status(std::move(status_)),
      requires_fd(requires_fd_),
      ibm_reference(std::move(ibm_reference_)),
      tests(std::move(tests_)),
      last_tested(std::move(last_tested_)),
      notes(std::move(notes_)) {}

// Compares member by member in declaration order, including the JSON test entries and the two
// optional texts.
bool IoVariationCoverage::operator==(const IoVariationCoverage&) const = default;

// The keys are part of the artefact's format. Apart from "id", which holds variation_id, each is
// spelled like its field.
Json IoVariationCoverage::to_dict() const {
    Json out = Json::object();
    out["id"] = variation_id;
    out["verb"] = verb;
    out["organization"] = organization;
    out["access_mode"] = access_mode;
    out["qualifiers"] = qualifiers;
    out["status"] = status;
    out["requires_fd"] = requires_fd;
    out["ibm_reference"] = ibm_reference;
    // Created before the loop so that a variation without tests gets an empty array rather than no
    // "tests" member.
    out["tests"] = Json::array();
    for (const Json& test : tests) out["tests"].push_back(test);
    out["last_tested"] = last_tested ? Json(*last_tested) : Json(nullptr);
    out["notes"] = notes ? Json(*notes) : Json(nullptr);
    return out;
}

// Counterpart of from_dict: a key written here has to appear in the field table there under the
// same name, otherwise reading the artefact back throws.
Json IoCoverageArtifact::to_dict() const {
    Json out = Json::object();
    out["version"] = version;
    out["generated_at"] = generated_at;
    out["parser_version"] = parser_version;
    out["total_variations"] = total_variations;
    out["covered_variations"] = covered_variations;
    out["partial_variations"] = partial_variations;
    out["gap_variations"] = gap_variations;
    out["unsupported_variations"] = unsupported_variations;
    out["coverage_percent"] = coverage_percent;
    out["variations"] = Json::array();
    for (const Json& variation : variations) out["variations"].push_back(variation);
    out["summary"] = Json::object();
    for (const auto& [verb, count] : summary) out["summary"][verb] = count;
    // A null metadata value is written as an empty object because from_dict accepts nothing but an
    // object for this member.
    out["metadata"] = metadata.is_null() ? Json::object() : metadata;
    return out;
}

namespace {

// Being noreturn, it lets the checkers below end in a call to it without returning a value.
[[noreturn]] void wrong_member_type(std::string_view member, std::string_view wanted) {
    throw TypeError(fmt::format("IoCoverageArtifact field '{}' must hold {}", member, wanted));
}

std::string text_member(std::string_view member, const Json& value) {
    if (!value.is_string()) wrong_member_type(member, "text");
    return value.get<std::string>();
}

// Converts without wrapping. The library's integer test is true for signed and unsigned values
// alike, hence the two branches: -3 takes the first, while a parsed 12 is stored as unsigned and
// takes the second. There 9223372036854775807 still fits and 9223372036854775808 is refused.
// Fractions, and floating-point values such as 3.0, are refused too.
std::int64_t integer_member(std::string_view member, const Json& value) {
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number_unsigned() && value.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX)) {
        return static_cast<std::int64_t>(value.get<std::uint64_t>());
    }
    wrong_member_type(member, "a 64-bit integer");
}

}  // namespace

// Starts from a record with default values and overwrites what the object names, so absent members
// are no error: {"gap_variations": 2} yields version "1.0.0", a gap count of 2 and zero for the
// other counts. Whether the numbers agree with each other is not checked here. A throw discards
// the half-filled record.
IoCoverageArtifact IoCoverageArtifact::from_dict(const Json& data) {
    if (!data.is_object()) throw TypeError("IoCoverageArtifact needs a JSON object, not " + std::string(data.type_name()));
    IoCoverageArtifact artifact;
    using Setter = void (*)(IoCoverageArtifact&, std::string_view, const Json&);
    // Pairs a JSON key with the function that checks and stores its value. The lambdas capture
    // nothing, so they convert to plain function pointers and the table can be constexpr.
    struct Field {
        std::string_view name;
        Setter set;
    };
    static constexpr Field FIELDS[] = {
        {"version", [](IoCoverageArtifact& a, std::string_view m, const Json& v) { a.version = text_member(m, v); }},
        {"generated_at", [](IoCoverageArtifact& a, std::string_view m, const Json& v) { a.generated_at = text_member(m, v); }},
        {"parser_version", [](IoCoverageArtifact& a, std::string_view m, const Json& v) { a.parser_version = text_member(m, v); }},
        {"total_variations", [](IoCoverageArtifact& a, std::string_view m, const Json& v) { a.total_variations = integer_member(m, v); }},
        {"covered_variations", [](IoCoverageArtifact& a, std::string_view m, const Json& v) { a.covered_variations = integer_member(m, v); }},
        {"partial_variations", [](IoCoverageArtifact& a, std::string_view m, const Json& v) { a.partial_variations = integer_member(m, v); }},
        {"gap_variations", [](IoCoverageArtifact& a, std::string_view m, const Json& v) { a.gap_variations = integer_member(m, v); }},
        {"unsupported_variations", [](IoCoverageArtifact& a, std::string_view m, const Json& v) { a.unsupported_variations = integer_member(m, v); }},
        {"coverage_percent",
         [](IoCoverageArtifact& a, std::string_view m, const Json& v) {
             // Integers pass as well, so 50 is read as 50.0.
             if (!v.is_number()) wrong_member_type(m, "a number");
             a.coverage_percent = v.get<double>();
         }},
        {"variations",
         [](IoCoverageArtifact& a, std::string_view m, const Json& v) {
             // Checks the list and the kind of its elements only; what the variation maps contain
             // is left unexamined.
             if (!v.is_array()) wrong_member_type(m, "a list of objects");
             for (const Json& item : v) {
                 if (!item.is_object()) wrong_member_type(m, "a list of objects");
             }
             a.variations.assign(v.begin(), v.end());
         }},
        {"summary",
         [](IoCoverageArtifact& a, std::string_view m, const Json& v) {
             if (!v.is_object()) wrong_member_type(m, "an object of integers");
             a.summary.clear();
             for (auto it = v.begin(); it != v.end(); ++it) {
                 // Gives a fraction or a text the wording for the whole summary. An integer too
                 // large for 64 bits passes this test and is refused by integer_member with its
                 // own wording.
                 if (!it->is_number_integer()) wrong_member_type(m, "an object of integers");
                 a.summary[it.key()] = integer_member(m, *it);
             }
         }},
        {"metadata",
         [](IoCoverageArtifact& a, std::string_view m, const Json& v) {
             if (!v.is_object()) wrong_member_type(m, "an object");
             a.metadata = v;
         }},
    };
    for (auto it = data.begin(); it != data.end(); ++it) {
        const Field* field = nullptr;
        // The names in the table are distinct, so at most one entry matches and running on after a
        // match changes nothing.
        for (const Field& candidate : FIELDS) {
            if (candidate.name == it.key()) field = &candidate;
        }
        if (!field) throw TypeError(fmt::format("IoCoverageArtifact has no field '{}'", it.key()));
        // Passes the table's name along so that an error message can tell which member was wrong.
        field->set(artifact, field->name, *it);
    }
    return artifact;
}

// ---------------------------------------------------------------- helpers

double coverage_percent(std::int64_t covered, std::int64_t total) {
    // Keeps an empty catalog from causing a division by zero.
    if (total <= 0) return 0.0;
    // Both counts are converted first because integer division would turn 2 of 3 into 0. As
    // doubles they give 66.666..., which becomes the text "66.67" and then the number 66.67.
    const double share = static_cast<double>(covered) / static_cast<double>(total) * 100.0;
    // Fixed notation with two places is correctly rounded from the exact binary value, ties to
    // even; reading it back gives the nearest double.
    char buffer[64];
    // The buffer is ample: even the largest 64-bit count over a total of 1 needs 21 digits before
    // the point.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, share, std::chars_format::fixed, 2);
    // Stays the unrounded share if the text could not be read back.
    double rounded = share;
    std::from_chars(buffer, written.ptr, rounded);
    return rounded;
}

std::string utc_timestamp() {
    using namespace std::chrono;
    const auto now = time_point_cast<microseconds>(system_clock::now());
    // Rounds down rather than toward zero, so the remainder below lies between 0 and 999999.
    const auto seconds = floor<std::chrono::seconds>(now);
    const auto micros = (now - seconds).count();
    const std::time_t clock = system_clock::to_time_t(seconds);
    std::tm utc{};
    // Fills the caller's own structure, unlike gmtime, which returns a shared static one.
    gmtime_r(&clock, &utc);
    // tm_year counts from 1900 and tm_mon from 0, hence the two additions.
    std::string text = fmt::format("{:04d}-{:02d}-{:02d}T{:02d}:{:02d}:{:02d}", utc.tm_year + 1900, utc.tm_mon + 1,
                                   utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    // Padded with zeros to six digits, since 1500 microseconds must read ".001500" and not
    // ".1500".
    if (micros != 0) text += fmt::format(".{:06d}", micros);
    return text + "Z";
}

std::string artifact_json_text(const IoCoverageArtifact& artifact) {
    return support::dumps(artifact.to_dict(), {.indent = 2});
}

}  // namespace ferrowick::analysis
