#pragma once
// The domain solver of the test-data chain: the values one field may still take (a numeric
// interval on the field's decimal grid, a text allow/deny set, or the field's level-88
// values), narrowed by the conjuncts that one branch arm places on the field, and one
// deterministic witness rendered through the field's PICTURE.
//
//     auto result = solve(spec, conjuncts);
//     if (auto* w = std::get_if<Witness>(&result)) use(w->value);
//     SolveMemo memo;  // for a caller asking many questions: each is solved once
//     auto same = memo.solve(spec, conjuncts);
//
// A witness is claimed only for constraints the domain enforces: a constraint it cannot
// enforce (an ordering on text, a figurative other than ZERO on a number, a class test the
// witness does not meet) gives `Unsatisfiable` naming the op and origin. Numbers are exact
// decimals throughout; a witness scan probes at most one value more than there are exclusions.
// A set test ("in_set") picks among the field's level-88 values; without one the field's own
// numbers or texts are the domain, so an exclusion ("not_in_set") leaves every other value.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "ferrowick/analysis/constraints.h"
#include "ferrowick/generators/data/layout.h"
#include "ferrowick/support/decimal.h"

namespace ferrowick::analysis {

struct Witness {
    std::string value;
    bool operator==(const Witness&) const = default;
};

struct Unsatisfiable {
    std::string reason;
    bool operator==(const Unsatisfiable&) const = default;
};

using SolveResult = std::variant<Witness, Unsatisfiable>;

// Inclusive bounds on the grid 10^-decimals, minus the excluded values (compared by value);
// `decimals` is negative for a field scaled by P positions on the right (999PPP: -3).
struct NumericDomain {
    support::Decimal lo;
    support::Decimal hi;
    std::int64_t decimals = 0;
    std::unordered_set<support::Decimal, support::DecimalHash> excluded;

    // The grid value nearest the midpoint (rounded down) not excluded, scanning up to `hi`
    // and then on from `lo`; its General Decimal Arithmetic text. nullopt when none.
    std::optional<std::string> pick() const;
    bool operator==(const NumericDomain&) const = default;
};

// `allowed` absent means any text.
struct TextDomain {
    std::optional<std::set<std::string>> allowed;
    std::set<std::string> forbidden;
    std::int64_t size = 1;

    // The least allowed text not forbidden (code-point order); with `allowed` absent the first
    // of XX.., YY.., ZZ.., AA.. .. HH.. (width 1 to 8) not forbidden.
    std::optional<std::string> pick() const;
    bool operator==(const TextDomain&) const = default;
};

struct EnumDomain {
    std::vector<std::string> values;

    std::optional<std::string> pick() const;
    bool operator==(const EnumDomain&) const = default;
};

// The witness for `spec` under every constraint of `constraints`, or why there is none.
SolveResult solve(const generators::data::FieldSpec& spec, const std::vector<FieldConstraint>& constraints);

// `solve` for a caller that meets the same question many times (the arms and families of one
// program's plan test fields of few PICTUREs against few values). A witness depends only on
// the field's PICTURE (category, size, sign, digits, scaling, usage), its level-88 values and
// each conjunct's op, values and negation, so it is kept under those; the origins only name a
// failure, so a failure is solved again. One memo serves one thread.
class SolveMemo {
public:
    SolveResult solve(const generators::data::FieldSpec& spec, const std::vector<FieldConstraint>& constraints);

private:
    std::unordered_map<std::string, std::string> witnesses_;
    std::string key_;  // reused, so that a lookup allocates nothing once it has grown
};

namespace detail::domains {
using Domain = std::variant<NumericDomain, TextDomain, EnumDomain>;
// The whole range the field's PICTURE holds.
NumericDomain initial_numeric_domain(const generators::data::FieldSpec& spec);
// One grid step: 10^-decimals.
support::Decimal epsilon(std::int64_t decimals);
// Narrows `domain` by `c`; false when it can hold no value any more.
bool apply(Domain& domain, const FieldConstraint& c);
// Whether `rendered` (a numeric text) still lies in the domain; a non-number passes.
bool rendered_numeric_ok(const std::string& rendered, const NumericDomain& domain);
}  // namespace detail::domains

}  // namespace ferrowick::analysis
