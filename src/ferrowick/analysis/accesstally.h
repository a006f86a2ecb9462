#pragma once
// The I/O coverage reporter: maps the results of a test run of the library onto a catalog of
// I/O variations (verb, organization, access mode, qualifiers) and writes a coverage artefact
// as JSON. `Accesstally` reads the catalog CSV and the results JSON, decides one status per
// variation, counts and validates; `accesstally::main` is its command line.
//
// Relative paths are taken against the current working directory. Failures are exceptions:
// `FileNotFoundError` and `ValueError` with fixed messages; rule violations of an artefact are
// returned as messages by `validate_artifact`, never thrown.

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ferrowick/support/json.h"
#include "ferrowick/support/orderedmap.h"

namespace ferrowick::analysis {

/// The coverage status of one variation; `value()` is its text.
class CoverageStatus {
public:
    enum class Member : std::uint8_t { COVERED, PARTIAL, GAP, UNSUPPORTED };
    static const CoverageStatus COVERED;
    static const CoverageStatus PARTIAL;
    static const CoverageStatus GAP;
    static const CoverageStatus UNSUPPORTED;

    /// Every member in declaration order.
    static const std::array<CoverageStatus, 4>& members();
    constexpr Member member() const noexcept { return member_; }
    /// "covered", "partial", "gap", "unsupported"
    std::string_view value() const noexcept;
    /// "COVERED", "PARTIAL", "GAP", "UNSUPPORTED"
    std::string_view name() const noexcept;
    constexpr bool operator==(const CoverageStatus&) const = default;

private:
    constexpr explicit CoverageStatus(Member member) noexcept : member_(member) {}
    Member member_;
};
inline constexpr CoverageStatus CoverageStatus::COVERED{CoverageStatus::Member::COVERED};
inline constexpr CoverageStatus CoverageStatus::PARTIAL{CoverageStatus::Member::PARTIAL};
inline constexpr CoverageStatus CoverageStatus::GAP{CoverageStatus::Member::GAP};
inline constexpr CoverageStatus CoverageStatus::UNSUPPORTED{CoverageStatus::Member::UNSUPPORTED};

/// The kind of a test; `value()` is its text.
class TestType {
public:
    enum class Member : std::uint8_t { UNIT, CONTRACT, INTEGRATION };
    static const TestType UNIT;
    static const TestType CONTRACT;
    static const TestType INTEGRATION;

    static const std::array<TestType, 3>& members();
    constexpr Member member() const noexcept { return member_; }
    /// "unit", "contract", "integration"
    std::string_view value() const noexcept;
    /// "UNIT", "CONTRACT", "INTEGRATION"
    std::string_view name() const noexcept;
    constexpr bool operator==(const TestType&) const = default;

private:
    constexpr explicit TestType(Member member) noexcept : member_(member) {}
    Member member_;
};
inline constexpr TestType TestType::UNIT{TestType::Member::UNIT};
inline constexpr TestType TestType::CONTRACT{TestType::Member::CONTRACT};
inline constexpr TestType TestType::INTEGRATION{TestType::Member::INTEGRATION};

/// Coverage data of one I/O variation. `status` holds a text: the catalog's own, later a
/// `CoverageStatus` value.
struct IoVariationCoverage {
    IoVariationCoverage(std::string variation_id, std::string verb, std::string organization,
                        std::string access_mode, std::string qualifiers, std::string status, bool requires_fd,
                        std::string ibm_reference, std::vector<Json> tests = {},
                        std::optional<std::string> last_tested = std::nullopt,
                        std::optional<std::string> notes = std::nullopt);

    std::string variation_id;
    std::string verb;
    std::string organization;
    std::string access_mode;
    std::string qualifiers;  ///< one text as written in the catalog, never split
    std::string status;
    bool requires_fd;
    std::string ibm_reference;
    std::vector<Json> tests;  ///< test-result entries (objects)
    std::optional<std::string> last_tested;
    std::optional<std::string> notes;

    /// The artefact's variation map: "id", "verb", "organization", "access_mode", "qualifiers",
    /// "status", "requires_fd", "ibm_reference", "tests", "last_tested", "notes" (none as null).
    Json to_dict() const;
    bool operator==(const IoVariationCoverage&) const;
};

/// The complete coverage artefact. `variations` are maps (as generated, or as read from a file).
struct IoCoverageArtifact {
    std::string version = "1.0.0";
    std::string generated_at;
    std::string parser_version;
    std::int64_t total_variations = 0;
    std::int64_t covered_variations = 0;
    std::int64_t partial_variations = 0;
    std::int64_t gap_variations = 0;
    std::int64_t unsupported_variations = 0;
    double coverage_percent = 0.0;
    std::vector<Json> variations;
    support::OrderedMap<std::int64_t> summary;  ///< verb -> number of variations
    Json metadata = Json::object();

    /// The fields in declaration order as one JSON object.
    Json to_dict() const;
    /// The artefact of a JSON object read from a file: each member sets the field of its name.
    /// Throws `TypeError` naming the member when it is not a field or holds a JSON type the
    /// field cannot hold, and when `data` is not an object.
    static IoCoverageArtifact from_dict(const Json& data);
};

/// The reporter. Calling order: construct, `load_catalog`, `load_testrun_results`,
/// `generate_artifact` (or `generate_report` for all of it).
class Accesstally {
public:
    /// An absent or empty `catalog_path` is searched for (none when nothing is found); an absent
    /// or empty `schema_path` likewise. Given paths are kept unchanged, existing or not.
    explicit Accesstally(std::optional<std::string> catalog_path = std::nullopt,
                         std::optional<std::string> schema_path = std::nullopt);

    std::optional<std::string> catalog_path;
    std::optional<std::string> schema_path;  ///< only located and reported, never read
    std::vector<IoVariationCoverage> variations;
    /// Variation id -> its test-result entries in file order.
    support::OrderedMap<std::vector<Json>> test_results;

    /// The first catalog candidate that exists, as written. Throws `FileNotFoundError` ("Could
    /// not find IO variation catalog. Searched: [...]") unless `optional`.
    std::optional<std::string> _find_catalog_path(bool optional = false) const;
    /// The first schema candidate that exists, as written (same rules, "coverage schema").
    std::optional<std::string> _find_schema_path(bool optional = false) const;

    /// Replaces `variations` by the rows of the catalog file. Throws `FileNotFoundError`
    /// ("Catalog not found: PATH", "None" without a path) before touching `variations`; a read
    /// failure propagates as std::system_error, invalid UTF-8 as `ValueError`.
    void load_catalog();

    /// Replaces `test_results` by the tests of the results file, filed under their variation
    /// ids. Throws `FileNotFoundError` ("Testrun results not found: PATH"), `support::JsonError`
    /// for text that is not JSON, `ValueError` ("PATH does not contain a testrun-results JSON
    /// object"); `test_results` is then unchanged. A "tests" member that is not an array, an
    /// element that is not an object or an id that is not text throws `ValueError`, keeping the
    /// entries filed before it.
    void load_testrun_results(const std::string& results_path);

    /// "contract", "integration" or "unit", from the directories named in the test id.
    std::string _determine_test_type(std::string_view test_id) const;
    /// The variation id a test id names: the verb pattern's leftmost match in upper case, else
    /// the first catalog id that occurs in the upper-cased test id, else none.
    std::optional<std::string> _extract_io_variation(std::string_view test_id) const;

    /// The artefact of what is loaded; changes nothing, reads the UTC clock.
    IoCoverageArtifact generate_artifact() const;
    /// The library's version string.
    std::string _get_parser_version() const;
    /// Writes the artefact's JSON text to `output_path`, creating missing directories; the old
    /// file is replaced only once the new text is completely written.
    void save_artifact(const IoCoverageArtifact& artifact, const std::string& output_path) const;
    /// The rule violations of `artifact`, in the order of the checks; empty when valid.
    std::vector<std::string> validate_artifact(const IoCoverageArtifact& artifact) const;
    /// Load, generate, validate, save; returns "success", "output_path", "coverage_percent",
    /// "covered_variations", "total_variations", "gap_variations", "validation_errors".
    Json generate_report(const std::string& testrun_results_path, const std::string& output_path);
};

/// The JSON text of an artefact as `save_artifact` writes it (indent 2, ASCII, no final LF).
std::string artifact_json_text(const IoCoverageArtifact& artifact);

/// covered / total x 100 rounded to two places (correctly, ties to even); 0.0 when total <= 0.
double coverage_percent(std::int64_t covered, std::int64_t total);

/// The current UTC time as "YYYY-MM-DDTHH:MM:SS[.ffffff]Z" (microseconds only when not zero).
std::string utc_timestamp();

}  // namespace ferrowick::analysis

namespace ferrowick::analysis::accesstally {

inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_FAILED = 1;
inline constexpr int EXIT_USAGE = 2;

/// The reporter's command line:
///   accesstally --testrun-results FILE [--output PATH] [--catalog CSV] [--validate-only]
/// Returns the exit status: 0 generated and valid / artefact valid / help printed; 1 validation
/// messages or artefact not found; 2 usage error (usage and error on `err`). Any other failure
/// propagates to the caller. Report lines go to `out`.
int main(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
int main(int argc, const char* const* argv);

}  // namespace ferrowick::analysis::accesstally
