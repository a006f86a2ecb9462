// The domain solver: domains, narrowing, picking and the checks after rendering.

#include "ferrowick/analysis/domains.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "ferrowick/generators/data/options.h"
#include "ferrowick/generators/data/values.h"
#include "ferrowick/support/random.h"
#include "ferrowick/support/text.h"
#include "ferrowick/support/profiler.h"

namespace ferrowick::analysis {

using generators::data::FieldCategory;
using generators::data::FieldSpec;
using support::Decimal;
using support::Rounding;

namespace {

const std::unordered_map<std::string, std::string>& figurative_values() {
    static const std::unordered_map<std::string, std::string> table = {
        {"SPACE", ""},      {"SPACES", ""},      {"ZERO", "0"},        {"ZEROS", "0"},       {"ZEROES", "0"},
        {"LOW-VALUE", ""},  {"LOW-VALUES", ""},  {"HIGH-VALUE", ""},   {"HIGH-VALUES", ""},  {"QUOTE", "\""},
        {"QUOTES", "\""},   {"NULL", ""},        {"NULLS", ""},
    };
    return table;
}

bool is_zero_figurative(std::string_view name) { return name == "ZERO" || name == "ZEROS" || name == "ZEROES"; }

bool is_byte_figurative(std::string_view name) {
    return name.starts_with("HIGH-VALUE") || name.starts_with("LOW-VALUE") || name == "NULL" || name == "NULLS";
}

bool is_relational(std::string_view op) {
    return op == "eq" || op == "ne" || op == "lt" || op == "le" || op == "gt" || op == "ge";
}
bool is_ordering(std::string_view op) { return op == "lt" || op == "le" || op == "gt" || op == "ge"; }
bool is_class_test(std::string_view op) { return op == "class_numeric" || op == "class_alphabetic"; }

std::string first_value_upper(const FieldConstraint& c) {
    return c.values.empty() ? std::string() : support::upper(c.values.front());
}

// Beyond this many digits in plain form a constraint value is not taken as a number: no field
// holds it, and one grid step added to 1E999999999 would be a billion digits long.
constexpr std::int64_t MAX_VALUE_DIGITS = 1000;

// The first value as a finite decimal of at most MAX_VALUE_DIGITS plain digits, or nullopt.
std::optional<Decimal> numeric_value(const FieldConstraint& c) {
    if (c.values.empty()) return std::nullopt;
    auto value = Decimal::from_text(c.values.front());
    if (!value || !value->is_finite()) return std::nullopt;
    const auto digits = static_cast<std::int64_t>(value->digit_count());  // adjusted() + 1 is exponent() + digits
    if (std::max({digits, value->exponent() + digits, -value->exponent()}) > MAX_VALUE_DIGITS) return std::nullopt;
    return value;
}

std::set<std::string> text_values(const FieldConstraint& c) {
    if (c.op == "figurative") {
        auto it = figurative_values().find(first_value_upper(c));
        return {it == figurative_values().end() ? std::string() : it->second};
    }
    return {c.values.begin(), c.values.end()};
}

bool apply_enum(EnumDomain& domain, const FieldConstraint& c) {
    const bool keep_members = c.op == "in_set" || c.op == "eq";
    const bool drop_members = c.op == "not_in_set" || c.op == "ne";
    if (keep_members || drop_members) {
        std::set<std::string> named;
        for (const auto& v : c.values) named.insert(support::upper(v));
        std::erase_if(domain.values, [&](const std::string& v) { return named.contains(support::upper(v)) != keep_members; });
    }
    return !domain.values.empty();
}

bool apply_numeric(NumericDomain& domain, const FieldConstraint& c) {
    if (c.op == "figurative") {
        if (!is_zero_figurative(first_value_upper(c))) return true;
        FieldConstraint zero{c.field, c.negated ? "ne" : "eq", {"0"}, c.origin};
        return apply_numeric(domain, zero);
    }
    if (c.op == "not_in_set") {
        // A number never equals a value that is no number, so those exclude nothing.
        for (const auto& value : c.values) {
            FieldConstraint one{c.field, "ne", {value}, c.origin};
            if (numeric_value(one)) apply_numeric(domain, one);
        }
        return domain.lo < domain.hi || !domain.excluded.contains(domain.lo);
    }
    if (!is_relational(c.op)) return true;
    auto v = numeric_value(c);
    if (!v) return true;
    if (c.op == "eq") {
        if (*v < domain.lo || domain.hi < *v || domain.excluded.contains(*v)) return false;
        domain.lo = *v;
        domain.hi = *v;
        domain.excluded.clear();
        return true;
    }
    if (c.op == "ne") {
        domain.excluded.insert(*v);
        return domain.lo < domain.hi || !domain.excluded.contains(domain.lo);
    }
    const Decimal step = detail::domains::epsilon(domain.decimals);
    if (c.op == "gt" || c.op == "ge") {
        const Decimal bound = c.op == "gt" ? *v + step : *v;
        if (domain.lo < bound) domain.lo = bound;
    } else {
        const Decimal bound = c.op == "lt" ? *v - step : *v;
        if (bound < domain.hi) domain.hi = bound;
    }
    return domain.lo.compare(domain.hi) <= 0;
}

bool apply_text(TextDomain& domain, const FieldConstraint& c) {
    const bool allows = c.op == "eq" || c.op == "in_set" || (c.op == "figurative" && !c.negated);
    const bool forbids = c.op == "ne" || c.op == "not_in_set" || (c.op == "figurative" && c.negated);
    if (allows) {
        auto named = text_values(c);
        if (!domain.allowed) {
            domain.allowed = std::move(named);
        } else {
            std::erase_if(*domain.allowed, [&](const std::string& t) { return !named.contains(t); });
        }
        return !domain.allowed->empty();
    }
    if (forbids) {
        auto named = text_values(c);
        domain.forbidden.insert(named.begin(), named.end());
        if (!domain.allowed) return true;
        std::erase_if(*domain.allowed, [&](const std::string& t) { return domain.forbidden.contains(t); });
        return !domain.allowed->empty();
    }
    return true;
}

// Whether the domain can honour `c` at all: numbers take relations on decimal values, ZERO,
// NUMERIC, NOT ALPHABETIC (a numeric witness always has a digit) and exclusions; texts take
// equality, sets and the figuratives a cell can carry (and class tests, checked on the
// rendering); nothing orders text.
bool enforceable(const detail::domains::Domain& domain, const FieldConstraint& c) {
    if (std::holds_alternative<NumericDomain>(domain)) {
        if (c.op == "figurative") return is_zero_figurative(first_value_upper(c));
        if (is_relational(c.op)) return numeric_value(c).has_value();
        if (c.op == "class_numeric") return !c.negated;
        if (c.op == "class_alphabetic") return c.negated;
        return c.op == "not_in_set";
    }
    if (is_ordering(c.op)) return false;
    // HIGH-VALUES, LOW-VALUES and NULL are bytes X'FF' and X'00' that no text cell carries.
    if (c.op == "figurative" && !c.negated) return !is_byte_figurative(first_value_upper(c));
    return true;
}

bool is_letter_or_space(char c, std::string_view word) {
    const bool upper = c >= 'A' && c <= 'Z';
    const bool lower = c >= 'a' && c <= 'z';
    if (c == ' ') return true;
    if (word == "ALPHABETIC-UPPER") return upper;
    if (word == "ALPHABETIC-LOWER") return lower;
    return upper || lower;
}

// The class test on the field's content: the rendering padded with spaces to the field size.
bool class_test_holds(const std::string& rendered, std::int64_t size, const FieldConstraint& c) {
    std::string content = rendered;
    if (static_cast<std::int64_t>(content.size()) < size) content.append(static_cast<std::size_t>(size) - content.size(), ' ');
    bool holds;
    if (c.op == "class_numeric") {
        holds = !content.empty() && std::all_of(content.begin(), content.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
    } else {
        const std::string word = c.values.empty() ? std::string("ALPHABETIC") : support::upper(c.values.front());
        holds = std::all_of(content.begin(), content.end(), [&](char ch) { return is_letter_or_space(ch, word); });
    }
    return holds != c.negated;
}

std::string violation(const std::string& rendered, std::string_view what) {
    return "rendered witness '" + rendered + "' violates " + std::string(what);
}

// Equality and exclusions of a text, checked again on the rendering (which may have cut it).
bool rendering_in_domain(const std::string& rendered, const detail::domains::Domain& domain) {
    if (const auto* text = std::get_if<TextDomain>(&domain)) {
        if (text->allowed && !text->allowed->contains(rendered)) return false;
        return !text->forbidden.contains(rendered);
    }
    return true;
}

}  // namespace

namespace detail::domains {

Decimal epsilon(std::int64_t decimals) { return Decimal::power_of_ten(-decimals); }

NumericDomain initial_numeric_domain(const FieldSpec& spec) {
    const std::int64_t decimals = -generators::data::grid_exponent(spec);
    Decimal ceiling = generators::data::largest_value(spec);
    if (decimals <= 0) ceiling = ceiling.quantize(0);
    NumericDomain domain{spec.is_signed ? -ceiling : Decimal(), ceiling, decimals, {}};
    return domain;
}

bool apply(Domain& domain, const FieldConstraint& c) {
    if (auto* list = std::get_if<EnumDomain>(&domain)) return apply_enum(*list, c);
    if (auto* numeric = std::get_if<NumericDomain>(&domain)) return apply_numeric(*numeric, c);
    return apply_text(std::get<TextDomain>(domain), c);
}

bool rendered_numeric_ok(const std::string& rendered, const NumericDomain& domain) {
    auto value = Decimal::from_text(rendered);
    if (!value || !value->is_finite()) return true;
    if (domain.excluded.contains(*value)) return false;
    return domain.lo.compare(*value) <= 0 && value->compare(domain.hi) <= 0;
}

}  // namespace detail::domains

std::optional<std::string> NumericDomain::pick() const {
    if (hi < lo) return std::nullopt;
    const std::int64_t places = decimals;
    const Decimal scale = Decimal::power_of_ten(places);
    const Decimal lo_units = (lo * scale).quantize(0, Rounding::CEILING);
    const Decimal hi_units = (hi * scale).quantize(0, Rounding::FLOOR);
    if (hi_units < lo_units) return std::nullopt;
    std::unordered_set<Decimal, support::DecimalHash> excluded_units;
    for (const auto& member : excluded) {
        const Decimal units = member * scale;
        if (units == units.quantize(0)) excluded_units.insert(units.quantize(0));
    }
    static const Decimal half = Decimal::from_text("0.5").value();
    static const Decimal one = Decimal::from_int(1);
    const Decimal mid_units = ((lo_units + hi_units) * half).quantize(0, Rounding::FLOOR);
    // Each probe that fails consumes one exclusion, so both scans are bounded by their count.
    auto first_free = [&](Decimal from, const Decimal& to) -> std::optional<Decimal> {
        for (; from.compare(to) <= 0; from = from + one) {
            if (!excluded_units.contains(from)) return from;
        }
        return std::nullopt;
    };
    // Without exclusions the midpoint itself is free (it lies between the bounds).
    auto units = excluded_units.empty() ? std::optional{mid_units} : first_free(mid_units, hi_units);
    if (!units) units = first_free(lo_units, mid_units - one);
    if (!units) return std::nullopt;
    const Decimal value = *units * Decimal::power_of_ten(-places);
    return (places < 0 ? value.quantize(0) : value).to_scientific_string();
}

std::optional<std::string> TextDomain::pick() const {
    if (allowed) {
        for (const auto& text : *allowed) {
            if (!forbidden.contains(text)) return text;
        }
        return std::nullopt;
    }
    const auto width = static_cast<std::size_t>(std::max<std::int64_t>(1, std::min<std::int64_t>(size, 8)));
    for (char letter : std::string_view("XYZABCDEFGH")) {
        std::string candidate(width, letter);
        if (!forbidden.contains(candidate)) return candidate;
    }
    return std::nullopt;
}

std::optional<std::string> EnumDomain::pick() const {
    if (values.empty()) return std::nullopt;
    return values.front();
}

namespace {

// The witness in the field's own domain (numbers or texts) under constraints without "in_set".
SolveResult solve_in_field_domain(const FieldSpec& spec, const std::vector<FieldConstraint>& constraints) {
    using detail::domains::Domain;
    const bool numeric = spec.category == FieldCategory::NUMERIC || spec.category == FieldCategory::NUMERIC_EDITED ||
                         spec.category == FieldCategory::FLOAT;
    Domain domain = numeric ? Domain(detail::domains::initial_numeric_domain(spec))
                            : Domain(TextDomain{std::nullopt, {}, std::max<std::int64_t>(spec.size, 1)});
    for (const auto& c : constraints) {
        if (!enforceable(domain, c)) return Unsatisfiable{"cannot enforce " + c.op + " from " + c.origin};
        if (!detail::domains::apply(domain, c)) return Unsatisfiable{"empty domain after applying " + c.op + " from " + c.origin};
    }
    auto witness = std::visit([](const auto& d) { return d.pick(); }, domain);
    if (!witness) return Unsatisfiable{"no witness available in domain"};
    support::Rng rng(0);
    generators::data::DataGeneratorOptions opts;
    generators::data::ValueFactory factory(rng, opts);
    std::string rendered = factory.render(spec, std::string_view(*witness));
    if (const auto* range = std::get_if<NumericDomain>(&domain)) {
        if (!detail::domains::rendered_numeric_ok(rendered, *range)) return Unsatisfiable{violation(rendered, "the constraint set")};
        return Witness{rendered};
    }
    if (!rendering_in_domain(rendered, domain)) return Unsatisfiable{violation(rendered, "the constraint set")};
    for (const auto& c : constraints) {
        if (is_class_test(c.op) && !class_test_holds(rendered, spec.size, c)) return Unsatisfiable{violation(rendered, c.op + " from " + c.origin)};
    }
    return Witness{rendered};
}

}  // namespace

// A set test keeps the field's level-88 values it names; each of them in turn is then tried as
// an equality in the field's own domain with the other constraints, and the first that holds
// is the witness. Without a set test the field's own domain serves directly, so the ELSE of a
// level-88 test gets any value outside the condition values, not only another level-88 value.
SolveResult solve(const FieldSpec& spec, const std::vector<FieldConstraint>& constraints) {
    FERROWICK_PROFILE_FUNCTION();
    const auto first_set = std::find_if(constraints.begin(), constraints.end(), [](const FieldConstraint& c) { return c.op == "in_set"; });
    if (first_set == constraints.end()) return solve_in_field_domain(spec, constraints);
    EnumDomain candidates{spec.condition_values};
    std::vector<FieldConstraint> rest;
    for (const auto& c : constraints) {
        if (c.op != "in_set" && c.op != "not_in_set") {
            rest.push_back(c);
        } else if (!apply_enum(candidates, c)) {
            return Unsatisfiable{"empty domain after applying " + c.op + " from " + c.origin};
        }
    }
    std::optional<SolveResult> first_failure;
    rest.push_back({first_set->field, "eq", {}, first_set->origin});
    for (const auto& value : candidates.values) {
        rest.back().values = {value};
        SolveResult result = solve_in_field_domain(spec, rest);
        if (std::holds_alternative<Witness>(result)) return result;
        if (!first_failure) first_failure = std::move(result);
    }
    return first_failure.value_or(Unsatisfiable{"no witness available in domain"});
}

namespace {

// A number as its eight bytes: every number takes the same room, so none needs a separator.
void append_number(std::string& key, std::int64_t n) {
    char bytes[sizeof n];
    std::memcpy(bytes, &n, sizeof n);
    key.append(bytes, sizeof n);
}

// A text as its length and itself, so that no two lists of texts give one key.
void append_text(std::string& key, std::string_view text) {
    append_number(key, static_cast<std::int64_t>(text.size()));
    key += text;
}

void append_texts(std::string& key, const std::vector<std::string>& texts) {
    append_number(key, static_cast<std::int64_t>(texts.size()));
    for (const auto& text : texts) append_text(key, text);
}

// What a solve reads of its question: the field's PICTURE and level-88 values, then each
// conjunct's op, negation and values (never its field, origin or touchpoint).
void write_memo_key(std::string& key, const FieldSpec& spec, const std::vector<FieldConstraint>& constraints) {
    key.clear();
    for (const std::int64_t n : {static_cast<std::int64_t>(spec.category), spec.size, static_cast<std::int64_t>(spec.is_signed),
                                 spec.integer_digits, spec.decimal_digits, spec.scaling})
        append_number(key, n);
    append_text(key, spec.usage);
    append_texts(key, spec.condition_values);
    for (const auto& c : constraints) {
        key += c.op;
        key += c.negated ? '!' : '=';
        append_texts(key, c.values);
    }
}

}  // namespace

SolveResult SolveMemo::solve(const FieldSpec& spec, const std::vector<FieldConstraint>& constraints) {
    write_memo_key(key_, spec, constraints);
    if (auto it = witnesses_.find(key_); it != witnesses_.end()) return Witness{it->second};
    SolveResult result = analysis::solve(spec, constraints);
    if (const auto* witness = std::get_if<Witness>(&result)) witnesses_.emplace(key_, witness->value);
    return result;
}

}  // namespace ferrowick::analysis
