/*
 * Measures how well a test run covers a catalog of I/O variations and writes the result as a JSON
 * artifact. The constructor settles the paths, load_catalog fills `variations` from a CSV file,
 * and load_testrun_results groups the tests under variation ids in `test_results`. The catalog has
 * to be loaded first, because a test id without a recognizable verb pattern is matched against the
 * catalog's ids. generate_artifact then joins the two by id and grades each variation, and
 * generate_report runs the whole chain in that order.
 */
#include "ferrowick/analysis/accesstally.h"

#include <fmt/core.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <unordered_map>

#include "ferrowick/analysis/accesstally/internal.h"
#include "ferrowick/core/exceptions.h"
#include "ferrowick/support/csv.h"
#include "ferrowick/support/files.h"
#include "ferrowick/support/text.h"
#include "ferrowick/version.h"

namespace ferrowick::analysis {

namespace {

namespace fs = std::filesystem;
using detail::accesstally::repr_list;

// Relative paths, so the result depends on the working directory. They are tried from top to
// bottom and the first that exists is taken.
constexpr std::string_view CATALOG_CANDIDATES[] = {
    "specs/001-io-variation-coverage/io-variation-catalog.csv",
    "specs/io-variation-coverage/io-variation-catalog.csv",
    "specs/archive/001-io-variation-coverage/io-variation-catalog.csv",
    "io-variation-catalog.csv",
};
// Searched in the same way. first_existing accepts arrays of exactly four paths, so adding or
// removing one here means changing its parameter as well.
constexpr std::string_view SCHEMA_CANDIDATES[] = {
    "contracts/io-coverage-schema.json",
    "specs/001-io-variation-coverage/contracts/io-coverage-schema.json",
    "specs/archive/001-io-variation-coverage/contracts/io-coverage-schema.json",
    "io-coverage-schema.json",
};

// The verbs that open a variation id in a test id.
constexpr std::string_view IO_VERBS[] = {"OPEN",   "CLOSE",  "READ",   "WRITE",   "REWRITE",
                                         "DELETE", "START",  "ACCEPT", "DISPLAY", "UNLOCK"};

// Directory markers of the test types, first match wins; each in its "/word/" and "/word\" form.
struct TestTypeRule {
    // Both forms must be in lower case, because they are looked for in a lower-cased test id.
    std::string_view slash_form;
    std::string_view backslash_form;
    TestType type;
};
// The order decides between several markers: "tests/unit/contracts/test_x.py" contains two of them
// and counts as a contract test.
constexpr TestTypeRule TEST_TYPE_RULES[] = {
    {"/contracts/", "/contracts\\", TestType::CONTRACT},
    {"/integration/", "/integration\\", TestType::INTEGRATION},
    {"/unit/", "/unit\\", TestType::UNIT},
};

// A path that cannot be examined counts as missing; the error code keeps the check from throwing.
bool exists(std::string_view path) {
    std::error_code ec;
    return fs::exists(fs::path(path), ec);
}


// When nothing is found, `optional` chooses between an empty result and an exception that lists
// the places searched.
std::optional<std::string> first_existing(const std::string_view (&candidates)[4], bool optional,
                                          std::string_view what) {
    for (std::string_view candidate : candidates) {
        if (exists(candidate)) return std::string(candidate);
    }
    if (optional) return std::nullopt;
    throw FileNotFoundError(fmt::format("Could not find {}. Searched: {}", what, repr_list(candidates)));
}

// Unlike std::isalpha, this does not depend on the locale and is well defined for bytes above 127,
// which are negative where char is signed.
bool ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Only the text is folded, so `upper_word` must already be in upper case. `at` must not exceed the
// length of the text, or the subtraction would wrap around.
bool ascii_iequal(std::string_view text, std::size_t at, std::string_view upper_word) {
    if (text.size() - at < upper_word.size()) return false;
    for (std::size_t i = 0; i < upper_word.size(); ++i) {
        char c = text[at + i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != upper_word[i]) return false;
    }
    return true;
}

// End of "VERB-LETTERS(-LETTERS)*" starting at `at`, or 0 when there is none there. No verb is
// a prefix of another, so at most one can match at a position.
std::size_t verb_id_end(std::string_view text, std::size_t at) {
    for (std::string_view verb : IO_VERBS) {
        if (!ascii_iequal(text, at, verb)) continue;
        std::size_t end = at + verb.size();
        // Stays 0 until at least one "-LETTERS" part has been read, so a bare "open" is no id. In
        // "read-next-1" the verb ends at 4 and "-next" at 9; the digit after the next dash ends
        // the match, and 9 is returned.
        std::size_t matched = 0;
        // The bound leaves room for the character after the dash, which must be a letter; a
        // trailing dash is not taken into the id.
        while (end + 1 < text.size() && text[end] == '-' && ascii_letter(text[end + 1])) {
            end += 2;
            while (end < text.size() && ascii_letter(text[end])) ++end;
            matched = end;
        }
        return matched;
    }
    return 0;
}


std::string read_utf8_file(const std::string& path) {
    std::string bytes = support::read_file_bytes(path);
    // Checked before any parsing, so the error names the file and not a position within it.
    if (!support::is_valid_utf8(bytes)) throw ValueError(path + " is not valid UTF-8 text");
    return bytes;
}


// The catalog ids as one Aho-Corasick automaton: `first_in` finds the first record, in catalog
// order, whose id occurs in a text, in one pass over the text however many ids there are.
class CatalogIdIndex {
public:
    // The largest value of the type, so std::min prefers any real record index to it.
    static constexpr std::size_t NONE = static_cast<std::size_t>(-1);

    // Works in two phases. First the ids are put into a trie, one node for each distinct prefix;
    // then each node gets its fallback, the longest proper suffix of its text that is also a
    // prefix in the trie. `children` serves the build alone, since the edge map cannot list the
    // edges of one node.
    explicit CatalogIdIndex(const std::vector<IoVariationCoverage>& variations) {
        // Node 0 is the root, the empty prefix. It exists even for an empty catalog, so first_in
        // can read it without a check.
        nodes_.emplace_back();
        std::vector<std::vector<std::pair<unsigned char, std::size_t>>> children(1);
        for (std::size_t record = 0; record < variations.size(); ++record) {
            std::size_t node = 0;
            for (const char c : variations[record].variation_id) {
                const auto byte = static_cast<unsigned char>(c);
                std::size_t next = child(node, byte);
                if (next == NONE) {
                    next = nodes_.size();
                    nodes_.emplace_back();
                    children.emplace_back();
                    edges_.emplace(edge_key(node, byte), next);
                    children[node].emplace_back(byte, next);
                }
                node = next;
            }
            // Of two records with the same id the earlier one stays. An empty id ends at the root.
            nodes_[node].best = std::min(nodes_[node].best, record);
        }
        // Breadth first, so that a node's fallback (shorter) is complete before the node.
        std::vector<std::size_t> queue{0};
        // The queue grows while it is walked, hence the index in place of iterators.
        for (std::size_t head = 0; head < queue.size(); ++head) {
            const std::size_t node = queue[head];
            for (const auto& [byte, next] : children[node]) {
                std::size_t fallback = 0;
                // The children of the root keep the root as their fallback. Searched from the root
                // they would find themselves, and a node that falls back to itself would keep
                // first_in looping forever.
                if (node != 0) {
                    // Follows the parent's fallbacks until one can be extended by the same byte.
                    // With the ids "B" and "AB", the parent "A" falls back to the root, which has
                    // an edge for 'B', so "AB" falls back to "B".
                    for (std::size_t f = nodes_[node].fail;; f = nodes_[f].fail) {
                        if (const std::size_t step = child(f, byte); step != NONE) {
                            fallback = step;
                            break;
                        }
                        if (f == 0) break;
                    }
                }
                nodes_[next].fail = fallback;
                // Whatever ends at the fallback ends here too. With "B" as record 0 and "AB" as
                // record 1, the node of "AB" gets 0, because a text that ends in "AB" contains
                // both.
                nodes_[next].best = std::min(nodes_[next].best, nodes_[fallback].best);
                queue.push_back(next);
            }
        }
    }

    /// Index of the first record whose id occurs in `text` (an empty id occurs in every text), or NONE.
    std::size_t first_in(std::string_view text) const {
        std::size_t node = 0;
        std::size_t best = nodes_[0].best;
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            std::size_t next = child(node, byte);
            // Each byte goes at most one level deeper and each fallback at least one level up, so
            // the fallbacks over the whole text cannot outnumber its bytes.
            while (next == NONE && node != 0) {
                node = nodes_[node].fail;
                next = child(node, byte);
            }
            node = next == NONE ? 0 : next;
            // The scan goes on after a hit, because the record wanted is the first in the catalog
            // and not the first in the text.
            best = std::min(best, nodes_[node].best);
        }
        return best;
    }

private:
    struct Node {
        std::size_t fail = 0;
        std::size_t best = NONE;  // first record whose id ends here, this node's fallbacks included
    };
    // The byte fills the low eight bits and the node number the bits above: node 3 with byte 65
    // gives 3 * 256 + 65 = 833. Distinct pairs thus get distinct keys.
    static std::uint64_t edge_key(std::size_t node, unsigned char byte) { return (std::uint64_t{node} << 8) | byte; }
    std::size_t child(std::size_t node, unsigned char byte) const {
        const auto it = edges_.find(edge_key(node, byte));
        return it == edges_.end() ? NONE : it->second;
    }

    std::vector<Node> nodes_;
    std::unordered_map<std::uint64_t, std::size_t> edges_;
};

// The variation id of a test id: the verb pattern's leftmost match in upper case, else the first
// catalog id that occurs in the upper-cased test id.
std::optional<std::string> variation_id_of(std::string_view test_id, const std::vector<IoVariationCoverage>& variations,
                                           const CatalogIdIndex& index) {
    // Trying the positions from left to right gives the leftmost match. This id comes from the
    // test id alone and is not checked against the catalog.
    for (std::size_t at = 0; at < test_id.size(); ++at) {
        if (const std::size_t end = verb_id_end(test_id, at)) {
            return support::ascii_upper(test_id.substr(at, end - at));
        }
    }
    // The catalog's ids are compared as written, so a match here needs them in upper case.
    const std::size_t record = index.first_in(support::upper(test_id));
    if (record == CatalogIdIndex::NONE) return std::nullopt;
    // The record number is an index into `variations`, so `index` must have been built from this
    // same list in its present order.
    return variations[record].variation_id;
}

}  // namespace


// ---------------------------------------------------------------- the reporter

Accesstally::Accesstally(std::optional<std::string> catalog_path_, std::optional<std::string> schema_path_) {
    // An empty path counts as none given, here and for the schema.
    if (catalog_path_ && !catalog_path_->empty()) {
        catalog_path = std::move(catalog_path_);
    } else {
        try {
            catalog_path = _find_catalog_path(false);
        } catch (const FileNotFoundError&) {
            // A missing catalog is no error yet: the object can be built without one, and
            // load_catalog reports it when the catalog is needed.
            catalog_path = std::nullopt;
        }
    }
    if (schema_path_ && !schema_path_->empty()) {
        schema_path = std::move(schema_path_);
    } else {
        schema_path = _find_schema_path(true);
    }
}

std::optional<std::string> Accesstally::_find_catalog_path(bool optional) const {
    return first_existing(CATALOG_CANDIDATES, optional, "IO variation catalog");
}

std::optional<std::string> Accesstally::_find_schema_path(bool optional) const {
    return first_existing(SCHEMA_CANDIDATES, optional, "coverage schema");
}

void Accesstally::load_catalog() {
    if (!catalog_path || catalog_path->empty() || !exists(*catalog_path)) {
        throw FileNotFoundError("Catalog not found: " + (catalog_path ? *catalog_path : std::string("None")));
    }
    // Happens after the existence check and before the read: a missing file leaves the previous
    // catalog in place, while one that cannot be read or is not UTF-8 leaves the list empty.
    variations.clear();
    const support::CsvTable table = support::read_csv_table(read_utf8_file(*catalog_path));
    // Looks the column up once and returns a reader for its cells. The fallback stands in for a
    // missing column; an empty cell in a column that exists stays empty.
    const auto cell_reader = [&table](std::string_view column, std::string_view fallback) {
        const std::optional<std::size_t> index = table.column(column);
        return [index, fallback](const std::vector<std::string>& row) {
            return index ? row[*index] : std::string(fallback);
        };
    };
    const auto id = cell_reader("id", "");
    const auto verb = cell_reader("verb", "");
    const auto organization = cell_reader("file_organization", "");
    const auto access_mode = cell_reader("access_mode", "");
    const auto qualifiers = cell_reader("qualifiers", "");
    const auto status = cell_reader("status", "PENDING");
    // Only "true", in any letter case, turns the flag on; "yes" or "1" counts as false.
    const auto requires_fd = cell_reader("requires_fd_clauses", "false");
    const auto ibm_reference = cell_reader("ibm_reference", "");
    const auto notes = cell_reader("notes", "");
    variations.reserve(table.rows.size());
    for (const auto& row : table.rows) {
        // The catalog's records start without tests and without a test time; generate_artifact
        // supplies both in records of its own.
        variations.emplace_back(id(row), verb(row), organization(row), access_mode(row), qualifiers(row), status(row),
                                support::lower(requires_fd(row)) == "true", ibm_reference(row), std::vector<Json>{},
                                std::nullopt, notes(row));
    }
}

void Accesstally::load_testrun_results(const std::string& results_path) {
    if (!exists(results_path)) throw FileNotFoundError("Testrun results not found: " + results_path);
    const Json data = detail::accesstally::loads_file(results_path, read_utf8_file(results_path));
    if (!data.is_object()) throw ValueError(results_path + " does not contain a testrun-results JSON object");
    // Cleared only after the document has been parsed and found to be an object, so until then a
    // failure keeps the earlier results. A document without "tests" is accepted and leaves no
    // results.
    test_results.clear();
    const auto tests = data.find("tests");
    if (tests == data.end()) return;
    if (!tests->is_array()) throw ValueError(results_path + ": \"tests\" is not an array");
    // Built once for the whole file; the same rule as `_extract_io_variation`.
    const CatalogIdIndex catalog_ids(variations);
    std::size_t position = 0;
    for (const Json& test : *tests) {
        if (!test.is_object()) throw ValueError(fmt::format("{}: test {} is not an object", results_path, position));
        // The fallback covers a missing key only. A member that is present but null is returned as
        // null, so an "id" of null fails the text check below and does not fall back to "nodeid".
        const auto member_or = [&test](const char* key, Json fallback) {
            const auto it = test.find(key);
            return it == test.end() ? fallback : *it;
        };
        // "id" wins over "nodeid". A test with neither has an empty id, matches no variation and
        // is left out.
        const Json test_id = member_or("id", member_or("nodeid", ""));
        if (!test_id.is_string()) throw ValueError(fmt::format("{}: the id of test {} is not text", results_path, position));
        // Advanced after both checks, so their messages give the zero-based place of this test,
        // and before the `continue` below, so tests that are left out still count.
        ++position;
        const std::string& id_text = test_id.get_ref<const std::string&>();
        const std::string test_type = _determine_test_type(id_text);
        const std::optional<std::string> variation_id = variation_id_of(id_text, variations, catalog_ids);
        // Tests that belong to no variation are left out without an error.
        if (!variation_id || variation_id->empty()) continue;
        Json entry = Json::object();
        entry["test_id"] = id_text;
        entry["test_type"] = test_type;
        // "unknown" is not "passed", so a test without a status keeps its variation from counting
        // as covered.
        entry["status"] = member_or("status", "unknown");
        entry["duration"] = member_or("duration", 0);
        entry["file_path"] = member_or("file", "");
        entry["line_number"] = member_or("line_number", nullptr);
        entry["description"] = member_or("description", "");
        // Several tests may exercise one variation; they are kept together in the order of the
        // results file.
        test_results[*variation_id].push_back(std::move(entry));
    }
}

std::string Accesstally::_determine_test_type(std::string_view test_id) const {
    // Only ASCII markers are looked for, and no other character lower-cases to one of theirs.
    const std::string lowered = support::ascii_lower(test_id);
    for (const TestTypeRule& rule : TEST_TYPE_RULES) {
        if (lowered.find(rule.slash_form) != std::string::npos || lowered.find(rule.backslash_form) != std::string::npos) {
            return std::string(rule.type.value());
        }
    }
    // A test id without a directory marker counts as a unit test.
    return std::string(TestType::UNIT.value());
}

// Builds the automaton for a single lookup. For many ids, build it once and call variation_id_of
// directly, as load_testrun_results does.
std::optional<std::string> Accesstally::_extract_io_variation(std::string_view test_id) const {
    return variation_id_of(test_id, variations, CatalogIdIndex(variations));
}

std::string Accesstally::_get_parser_version() const { return ferrowick::version(); }

// Leaves the loaded catalog and results unchanged, so it can be called again. Each variation
// becomes a new record with its graded status and its tests, and is counted under that status.
IoCoverageArtifact Accesstally::generate_artifact() const {
    IoCoverageArtifact artifact;
    artifact.generated_at = utc_timestamp();
    artifact.parser_version = _get_parser_version();
    artifact.total_variations = static_cast<std::int64_t>(variations.size());
    artifact.variations.reserve(variations.size());
    for (const IoVariationCoverage& variation : variations) {
        // Null when no test was filed under this id; the variation then has an empty list and
        // stays a gap unless the catalog calls it unsupported.
        const std::vector<Json>* found = test_results.find(variation.variation_id);
        std::vector<Json> tests = found ? *found : std::vector<Json>{};
        const std::string catalog_status = support::lower(support::strip(variation.status));
        CoverageStatus status = CoverageStatus::GAP;
        std::optional<std::string> last_tested;
        // The catalog's own status matters only here. An unsupported variation stays so even if
        // its tests passed, though they are still listed with it.
        if (catalog_status == CoverageStatus::UNSUPPORTED.value()) {
            status = CoverageStatus::UNSUPPORTED;
        } else if (!tests.empty()) {
            // Three passed tests make the variation covered; two passed and one skipped make it
            // partial. If none passed it is partial as well, since a gap means that there are no
            // tests at all.
            bool all_passed = true;
            for (const Json& test : tests) {
                const auto it = test.find("status");
                if (it == test.end() || !it->is_string() || it->get_ref<const std::string&>() != "passed") {
                    all_passed = false;
                    break;
                }
            }
            status = all_passed ? CoverageStatus::COVERED : CoverageStatus::PARTIAL;
            last_tested = utc_timestamp();
        }
        const IoVariationCoverage coverage(variation.variation_id, variation.verb, variation.organization,
                                           variation.access_mode, variation.qualifiers, std::string(status.value()),
                                           variation.requires_fd, variation.ibm_reference, std::move(tests),
                                           std::move(last_tested), variation.notes);
        artifact.variations.push_back(coverage.to_dict());
        // Each variation raises exactly one of the four counters, so together they add up to the
        // total.
        switch (status.member()) {
            case CoverageStatus::Member::COVERED: ++artifact.covered_variations; break;
            case CoverageStatus::Member::PARTIAL: ++artifact.partial_variations; break;
            case CoverageStatus::Member::GAP: ++artifact.gap_variations; break;
            case CoverageStatus::Member::UNSUPPORTED: ++artifact.unsupported_variations; break;
        }
    }
    artifact.coverage_percent = coverage_percent(artifact.covered_variations, artifact.total_variations);
    // Counts the catalog's variations by verb, whatever their status: three READ rows and one OPEN
    // row give READ 3 and OPEN 1.
    for (const IoVariationCoverage& variation : variations) ++artifact.summary[variation.verb];
    artifact.metadata = Json::object();
    artifact.metadata["catalog_path"] = catalog_path ? Json(*catalog_path) : Json(nullptr);
    artifact.metadata["schema_path"] = schema_path ? Json(*schema_path) : Json(nullptr);
    artifact.metadata["generator"] = "Accesstally";
    return artifact;
}

void Accesstally::save_artifact(const IoCoverageArtifact& artifact, const std::string& output_path) const {
    const std::string directory = support::directory_part(output_path);
    // A path without a directory part needs no directory, and create_directories would fail on an
    // empty path.
    if (!directory.empty() && !exists(directory)) fs::create_directories(directory);
    support::write_file_replacing(output_path, artifact_json_text(artifact));
}


// Missing or malformed input throws before anything is written, so a report on disk comes from a
// run whose two inputs were both read.
Json Accesstally::generate_report(const std::string& testrun_results_path, const std::string& output_path) {
    load_catalog();
    load_testrun_results(testrun_results_path);
    const IoCoverageArtifact artifact = generate_artifact();
    const std::vector<std::string> validation_errors = validate_artifact(artifact);
    // The artifact is saved even if validation found errors; the caller learns of them through
    // "success" and "validation_errors".
    save_artifact(artifact, output_path);
    Json result = Json::object();
    result["success"] = validation_errors.empty();
    result["output_path"] = output_path;
    result["coverage_percent"] = artifact.coverage_percent;
    result["covered_variations"] = artifact.covered_variations;
    result["total_variations"] = artifact.total_variations;
    result["gap_variations"] = artifact.gap_variations;
    result["validation_errors"] = validation_errors;
    return result;
}

}  // namespace ferrowick::analysis
