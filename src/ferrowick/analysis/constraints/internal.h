#pragma once
// The pieces of the constraint extraction that the tests reach: the leaf builders and the
// condition decomposition. Every function appends at most its reasons to `unsupported`.

#include <memory>
#include <unordered_map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "ferrowick/analysis/constraints.h"
#include "ferrowick/models/statements/base.h"

namespace ferrowick::analysis::detail::constraints {

// More conjunct variants than this and a condition is not decomposed.
inline constexpr std::size_t MAX_VARIANTS = 256;

using Variants = std::vector<std::vector<FieldConstraint>>;

// Status field name (upper case, plain and qualified) -> the touchpoint whose result it holds
// where a decision stands: the last I/O before it that sets the field.
using StatusFeeds = std::unordered_map<std::string, std::shared_ptr<const BoundaryRef>>;

// The words (upper case) of every statement that may change storage, gathered from the
// program on the first question: most programs compare no field with a constant one, and the
// gathering reads every statement. One extraction, one thread.
class ChangedWords {
public:
    explicit ChangedWords(const models::CobolProgram& program) : program_(program) {}
    bool contains(const std::string& word) const;

private:
    const models::CobolProgram& program_;
    mutable std::optional<std::unordered_set<std::string>> words_;
};

// The fields one extraction resolved, by the name written (subscripts dropped): the arms of a
// decision name the same fields, and their records share them. A name the index does not
// resolve is not kept, so each such lookup still notes its ambiguity.
using ResolvedFields = std::unordered_map<std::string, std::shared_ptr<const generators::data::ResolvedField>>;

struct Scope {
    generators::data::StoragemapIndex& index;
    const std::unordered_set<std::string>& fed_names;
    const std::string& origin;
    std::vector<std::string>& unsupported;
    const StatusFeeds* status_feeds = nullptr;
    // A WORKING-STORAGE field with a VALUE whose name, record and groups none of these words
    // holds keeps that value.
    const ChangedWords* changed_words = nullptr;
    ResolvedFields* resolved = nullptr;  // absent: every lookup goes to the index
};

// The field `name` names as the index resolves it, shared through `scope.resolved`; nullptr
// when the index resolves it to none.
std::shared_ptr<const generators::data::ResolvedField> resolve_field(const Scope& scope, std::string_view name);
// The record, the field's name or its qualified name is fed (upper case).
bool is_boundary_fed(const generators::data::ResolvedField& field, const std::unordered_set<std::string>& fed_names);
// The touchpoint whose status the field holds in this scope, or nullptr.
std::shared_ptr<const BoundaryRef> status_source(const generators::data::ResolvedField& field, const Scope& scope);
// Fed by a record of an input or by the status of the I/O before the decision.
bool is_fed(const generators::data::ResolvedField& field, const Scope& scope);
// Each conjunct on a status field gets the touchpoint whose status it holds.
void mark_status_sources(Variants& variants, const Scope& scope);
// The value a field keeps throughout the run (see Scope::changed_words), as a cell ("" for
// SPACES).
std::optional<std::string> constant_value(const generators::data::ResolvedField& field, const Scope& scope);
// The number a CICS condition name stands for (DFHRESP(NOTFND) is 13), or nullopt.
std::optional<std::string> dfhresp_value(std::string_view text);
// The stripped text without one pair of enclosing double quotes or apostrophes.
std::string strip_quotes(std::string_view text);
// The upper-cased, stripped text when it is a figurative constant name.
std::optional<std::string> figurative_name(std::string_view text);
// A field against a literal or figurative constant, or a group of display fields against a
// literal (its members against their slices); operands already stripped. No variants when it
// cannot be modelled.
Variants build_relational(const std::string& left, std::string op, const std::string& right, const Scope& scope);
// One relation as text ("WS-A NOT = 5"), or a bare condition name; no variants when it cannot
// be modelled.
Variants parse_relational_text(const std::optional<std::string>& text, const Scope& scope);
// A level-88 name: the parent field in (or, negated, not in) its condition values; a THRU
// value is an interval, so its negation has two variants (below or above it).
Variants condition_name_value(const std::string& name, bool negate, const Scope& scope);
// The variants under which the condition holds (or, negated, fails); no variants when nothing
// could be modelled. Iterative, so a chain of 100,000 AND terms is no problem.
Variants extract_expr(const models::statements::CobolExpression* expr, bool negate, const Scope& scope);
// Every operand text of a condition tree, left to right.
std::vector<std::string> condition_field_names(const models::statements::CobolExpression* expr);
// Past this many conjuncts over all joined variants a join is refused.
inline constexpr std::size_t MAX_JOINED_CONJUNCTS = 10'000;

// Every variant of `a` joined with every variant of `b`; nullopt past MAX_VARIANTS variants or
// MAX_JOINED_CONJUNCTS conjuncts.
std::optional<Variants> conjoin(const Variants& a, const Variants& b);
// The conjunct that holds exactly when `c` fails.
FieldConstraint negated(FieldConstraint c);
// The variants under which none of `variants` holds; nullopt past MAX_VARIANTS. The negation
// of a variant without conjuncts (always true) is no variant at all.
std::optional<Variants> negation(const Variants& variants);
// One variant under the base id, several as id#1, id#2, ...
void register_variants(BranchConstraints& branch, const std::string& base_id, Variants variants);
// paragraph@line:column, "?" for what is missing.
std::string branch_id(const std::optional<std::string>& paragraph, const std::optional<models::SourceLocation>& location);

}  // namespace ferrowick::analysis::detail::constraints
