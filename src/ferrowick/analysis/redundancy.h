#pragma once
// Redundancy: how much of a program is dead weight. The report gathers the unreachable
// procedures and the unused variables (with their ratios of the whole) and the groups of
// paragraphs that are clones: "TYPE_1" groups are exact copies, "TYPE_2" groups copies up to a
// consistent renaming of names. Paragraphs are compared whole, by structural fingerprint.
//
//     RedundancyReport report = RedundancyAnalyzer().analyze(program, {.min_clone_statements = 3});

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ferrowick/analysis/idlefields.h"
#include "ferrowick/analysis/unreachables.h"
#include "ferrowick/models/program.h"
#include "ferrowick/support/jsonfwd.h"

namespace ferrowick::analysis {

// A paragraph fingerprint: a nested value of texts, sequences and the absent marker, held flat
// (open / close marks around sequences) so that deep statement trees are compared, hashed and
// released without recursion. The hash is computed once, when the value is finished.
class Fingerprint {
public:
    enum class Mark : std::uint8_t { OPEN, CLOSE, ABSENT, TEXT };

    bool operator==(const Fingerprint& other) const {
        return hash_ == other.hash_ && marks_ == other.marks_ && texts_ == other.texts_;
    }
    std::size_t hash() const noexcept { return hash_; }
    // A readable form: sequences in parentheses, texts quoted, the absent marker as None.
    std::string to_string() const;

private:
    friend class FingerprintBuilder;
    std::vector<Mark> marks_;
    std::vector<std::string> texts_;  // one per TEXT mark, in order
    std::size_t hash_ = 0;
};

struct FingerprintHash {
    std::size_t operator()(const Fingerprint& value) const noexcept { return value.hash(); }
};

// Appends the parts of a fingerprint in order; a text slot may be filled in later.
class FingerprintBuilder {
public:
    FingerprintBuilder() = default;
    // Continues a finished value (its hash is computed again by `finish`).
    explicit FingerprintBuilder(Fingerprint value) : value_(std::move(value)) {}

    // Room for that many marks and texts.
    void reserve(std::size_t marks, std::size_t texts) {
        value_.marks_.reserve(marks);
        value_.texts_.reserve(texts);
    }
    void open() { value_.marks_.push_back(Fingerprint::Mark::OPEN); }
    void close() { value_.marks_.push_back(Fingerprint::Mark::CLOSE); }
    void absent() { value_.marks_.push_back(Fingerprint::Mark::ABSENT); }
    // Returns the slot of the text.
    std::size_t text(std::string text);
    void fill(std::size_t slot, std::string text) { value_.texts_[slot] = std::move(text); }
    const std::string& text_at(std::size_t slot) const { return value_.texts_[slot]; }
    Fingerprint finish();

private:
    Fingerprint value_;
};

namespace detail {

// Fingerprints one paragraph in one mode (create one per paragraph). Type-2 mode replaces
// every identifier-shaped token outside quotes by "ID1", "ID2", ... in the order of first use.
class Fingerprinter {
public:
    explicit Fingerprinter(bool type2) : _type2(type2) {}

    // The sequence of the statement fingerprints of the paragraph's statements.
    Fingerprint fingerprint_paragraph(const models::CobolParagraph& para);

    // The text slots of the last fingerprint that are normalised, in the order they are.
    const std::vector<std::size_t>& normalised_slots() const noexcept { return _normalised_slots; }
    // What `fingerprint_paragraph` gives in this fingerprinter's mode for a paragraph that a
    // Type-1 fingerprinter gave `exact` and `slots` (its normalised_slots()): the texts of
    // those slots normalised in that order, so a paragraph is walked once for both modes.
    Fingerprint renormalised(Fingerprint exact, const std::vector<std::size_t>& slots);

    // Leaf statements reached so far, at any depth.
    std::int64_t leaf_count = 0;

    // `_normalize_text` with this fingerprinter's mode and names.
    std::string _norm(std::string_view text);
    // `text` unchanged when empty or in Type-1 mode; else with every name outside quotes
    // replaced by its placeholder (the map grows with new names).
    static std::string _normalize_text(std::string_view text, bool type2,
                                       std::unordered_map<std::string, std::string>& id_map);
    // "RANGE:start..end", "COND:text", or type ":" value, before normalisation.
    static std::string _selector_text(const Json& selector);

private:
    // The number of a name (upper case) in first-use order, from 1; a new name is added. A
    // paragraph names a few: they are compared in turn, and a hash index takes over for many.
    std::size_t _name_number(const std::string& name);

    bool _type2;
    std::vector<std::string> _names;
    std::unordered_map<std::string, std::size_t> _name_index;  // filled once `_names` is long
    std::vector<std::size_t> _normalised_slots;
};

// `value` rounded to `places` decimals, correctly rounded from its exact binary value (ties to
// even).
double round_places(double value, int places);

}  // namespace detail

struct CloneMember {
    std::string name;  // upper-cased
    models::SourceLocation location;

    bool operator==(const CloneMember&) const = default;
    // {"name", "location"}
    Json to_dict() const;
};

struct CloneGroup {
    std::string clone_type;  // "TYPE_1" or "TYPE_2"
    std::int64_t statement_count = 0;  // leaf statements of one member
    std::vector<CloneMember> members;

    bool operator==(const CloneGroup&) const = default;
    // {"clone_type", "statement_count", "members"}
    Json to_dict() const;
};

struct RedundancyReport {
    std::string program_name;
    std::vector<UnreachablesItem> dead_items;
    std::int64_t total_procedures = 0;
    std::vector<UnusedVariableItem> unused_items;
    std::int64_t total_variables = 0;
    std::vector<CloneGroup> clone_groups;

    double dead_ratio() const noexcept;
    double unused_ratio() const noexcept;
    std::int64_t cloned_statement_count() const noexcept;

    // {"program_name", "unreachables", "idlefields", "clone_groups", "summary":
    // {"total_procedures", "dead_procedure_count", "dead_ratio", "total_variables",
    // "unused_variable_count", "unused_ratio", "clone_group_count", "cloned_statement_count"}}
    // with both ratios rounded to 4 places.
    Json to_dict() const;
};

struct RedundancyOptions {
    // Groups whose members hold fewer leaf statements are not reported.
    std::int64_t min_clone_statements = 3;
};

class RedundancyAnalyzer {
public:
    RedundancyAnalyzer() = default;

    // A new report; the model is only read. The unreachable procedures are those of
    // `flow_report` when given (see UnreachablesAnalyzer::analyze).
    RedundancyReport analyze(const models::CobolProgram& ast, const RedundancyOptions& options = {},
                             const routegraph::RoutegraphReport* flow_report = nullptr) const;

    // The paragraphs of each section in section order, then those outside sections.
    static std::vector<std::shared_ptr<models::CobolParagraph>> _collect_paragraphs(const models::CobolDivision& proc_division);
    // The Type-1 groups, then the Type-2 groups of the paragraphs not named in a Type-1 group
    // of two or more; groups of one member and groups below the threshold dropped.
    std::vector<CloneGroup> _find_clone_groups(const models::CobolDivision& proc_division,
                                               std::int64_t min_clone_statements) const;
    // One group per fingerprint (groups of one included), largest first, then by the first
    // member's name; unnamed paragraphs and paragraphs without leaf statements skipped.
    static std::vector<CloneGroup> _group_by_fingerprint(const std::vector<std::shared_ptr<models::CobolParagraph>>& paragraphs,
                                                         bool type2);

private:
    // A named paragraph with leaf statements, fingerprinted in Type-1 mode.
    struct Fingerprinted {
        const models::CobolParagraph* paragraph;
        Fingerprint exact;  // the Type-2 value once `_group` has renormalised it
        std::vector<std::size_t> normalised_slots;
        std::int64_t leaf_count;
    };
    static std::vector<Fingerprinted> _fingerprint_all(const std::vector<std::shared_ptr<models::CobolParagraph>>& paragraphs);
    // The groups of `_group_by_fingerprint` for paragraphs fingerprinted once. The Type-2 mode
    // renormalises the Type-1 fingerprints in place (`exact` then holds the Type-2 value).
    static std::vector<CloneGroup> _group(std::vector<Fingerprinted*> paragraphs, bool type2);
};

}  // namespace ferrowick::analysis
