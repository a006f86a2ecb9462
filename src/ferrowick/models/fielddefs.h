// Data description entries: PICTURE analysis and validation, OCCURS, level-88 condition names,
// level-66 RENAMES entries and data items with their storage sizes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ferrowick/models/nodeframe.h"
#include "ferrowick/support/jsonfwd.h"
#include "ferrowick/support/optionalbox.h"

namespace ferrowick::models {

// One PICTURE character-string, analysed once at construction. Symbols are read without regard
// to case and repeat counts are never expanded (they saturate), so PICTURE Z(2000000000) costs
// as little as Z. S, V and P occupy no character position.
class PictureClause : public ASTNode {
public:
    PictureClause(std::string pattern, SourceLocation location);

    std::string class_name() const override { return "PictureClause"; }
    std::optional<FieldValue> field(std::string_view field_name) const override;

    std::string pattern;  // as written: not trimmed, not upper-cased
    std::optional<std::int64_t> size;
    std::optional<std::int64_t> integer_digits;
    std::optional<std::int64_t> decimal_digits;
    std::optional<std::int64_t> total_digits;
    std::int64_t scaling_factor = 0;  // number of P positions
    std::vector<std::string> validation_errors;
    // The flags last, side by side (with the private one below), so that they share one word.
    bool is_signed = false;
    bool has_scaling_factor = false;
    bool is_edited = false;
    bool is_numeric_edited = false;
    bool is_alphanumeric_edited = false;
    bool is_valid = true;

    // One symbol of a character-string with its repeat count: X(3)X(2) is {X,3},{X,2}.
    struct SymbolRun {
        std::string symbol;  // upper-cased; "CR" and "DB" are one symbol
        std::int64_t count = 1;
        bool operator==(const SymbolRun&) const = default;
    };
    // The symbols of `pattern` with their counts, in order, without expanding counts. A count
    // that is not an integer reads as 1; a count of 0 or less keeps the run with count 0.
    static std::vector<SymbolRun> symbol_runs(std::string_view pattern);
    // The symbols with repeat counts expanded, in the case they are written ("CR"/"DB"
    // upper-cased). Throws std::length_error when that would exceed MAX_EXPANDED_SYMBOLS.
    static std::vector<std::string> expand_symbols(std::string_view pattern);
    static constexpr std::int64_t MAX_EXPANDED_SYMBOLS = 1 << 20;
    // Whether the string is an edited picture: after removing repeat counts and upper-casing,
    // it holds one of Z * + - , . / $ B 0, or CR or DB.
    static bool is_edited_pattern(std::string_view pattern);

    // True when every position of the picture is a national (N) or DBCS (G) character, so
    // that each position takes two bytes.
    bool is_double_byte() const { return double_byte_; }

    Json to_dict() const override;

private:
    bool double_byte_ = false;
    // What the character-string determines (every field above but `pattern`), copied from
    // an earlier clause with the same string where one is remembered.
    struct Analysis;
    // Copies those fields from one holder of them to the other (a clause or an Analysis).
    template <class From, class To>
    static void copy_analysis(const From& from, To& to);
    void parse_pattern();
    void validate_pattern();
    void parse_edited_pattern();
};

// One OCCURS clause: a fixed count, or minimum, maximum and DEPENDING ON; INDEXED BY names and
// KEY phrases.
class OccursClause : public ASTNode {
public:
    explicit OccursClause(SourceLocation location);

    std::string class_name() const override { return "OccursClause"; }
    std::optional<FieldValue> field(std::string_view field_name) const override;

    struct KeyClause {
        std::string direction;  // ASCENDING / DESCENDING, upper-cased
        std::vector<std::string> keys;
        bool operator==(const KeyClause&) const = default;
    };

    std::optional<std::int64_t> min_times;
    std::optional<std::int64_t> max_times;
    support::OptionalText depending_on;  // rare: held behind one pointer
    std::optional<std::string> indexed_by;
    std::vector<std::string> index_names;
    std::vector<KeyClause> key_clauses;

    // min_times when it equals max_times, otherwise max_times.
    std::optional<std::int64_t> times() const;
    void set_fixed_occurs(std::int64_t times);
    void set_variable_occurs(std::int64_t min_times, std::int64_t max_times, std::string depending_on);
    void set_indexed_by(std::string index_name);
    void add_index_name(std::string index_name);
    void add_key_clause(std::string_view direction, std::vector<std::string> keys);

    Json to_dict() const override;
};

// A level-88 condition name with its VALUE entries.
class ConditionNameItem : public ASTNode {
public:
    ConditionNameItem(std::string name, SourceLocation location);

    std::string class_name() const override { return "ConditionNameItem"; }
    std::optional<FieldValue> field(std::string_view field_name) const override;

    std::string name;
    std::vector<std::string> values;

    void add_value(std::string value);
    Json to_dict() const override;
};

// A level-66 RENAMES entry.
class RenamesItem : public ASTNode {
public:
    RenamesItem(std::string name, std::string renames_from, SourceLocation location,
                std::optional<std::string> renames_through = std::nullopt);

    std::string class_name() const override { return "RenamesItem"; }
    std::optional<FieldValue> field(std::string_view field_name) const override;

    std::string name;
    std::string renames_from;
    std::optional<std::string> renames_through;

    Json to_dict() const override;
};

// One data description entry. Subordinate entries, condition names and the PICTURE and OCCURS
// nodes are its children.
class CobolDataItem : public ASTNode {
public:
    CobolDataItem(std::string name, std::int64_t level, SourceLocation location);

    std::string class_name() const override { return "CobolDataItem"; }
    std::optional<FieldValue> field(std::string_view field_name) const override;

    std::string name;
    std::int64_t level;
    std::shared_ptr<PictureClause> picture_clause;
    std::string usage = "DISPLAY";
    std::optional<std::string> value_clause;
    std::shared_ptr<OccursClause> occurs_clause;
    // Rarely written: each held behind one pointer.
    support::OptionalText redefines;
    support::OptionalText sign_clause;
    // The flags side by side, so that they share one word.
    bool is_filler = false;  // name upper-cased is FILLER; fixed at construction
    bool synchronized = false;
    bool justified = false;
    bool blank_when_zero = false;
    bool is_external = false;
    bool is_global = false;

    const std::optional<std::string>& initial_value() const { return value_clause; }
    void initial_value(std::string value) { value_clause = std::move(value); }

    void set_picture_clause(std::shared_ptr<PictureClause> picture);
    void set_usage(std::string usage_text);
    void set_value_clause(std::string value);
    void set_occurs_clause(std::shared_ptr<OccursClause> occurs);
    void set_redefines(std::string redefines_item);

    // The children that are data description entries, in child order.
    std::vector<std::shared_ptr<CobolDataItem>> data_children() const;
    // The children that are level-88 condition names, in child order.
    std::vector<std::shared_ptr<ConditionNameItem>> condition_names() const;

    // A group has data children and no PICTURE; an elementary entry a PICTURE and no data
    // children. An entry can be neither.
    virtual bool is_group_item() const;
    virtual bool is_elementary_item() const;
    // The elementary leaves, depth first.
    virtual std::vector<std::shared_ptr<CobolDataItem>> get_elementary_items() const;
    // All descendant entries, pre-order (not the entry itself, nor its condition names).
    virtual std::vector<std::shared_ptr<CobolDataItem>> get_all_children() const;
    // Storage size in bytes as IBM Enterprise COBOL lays the entry out (no slack bytes);
    // saturates instead of overflowing.
    virtual std::int64_t calculate_size() const;

    Json to_dict() const override;

    // Entries nest at most this deep below one entry; deeper trees are cut off in the walks
    // above (COBOL allows 49 levels).
    static constexpr std::size_t MAX_DEPTH = 256;
};

// Kept for callers that expect it; does nothing.
void update_cobol_data_item_placeholder();

}  // namespace ferrowick::models
