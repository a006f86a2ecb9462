#pragma once
// PICTURE-valid test values, one CSV cell at a time. A factory lives for one generation run:
// it draws from the generator it is given (never seeding or copying it) and remembers, per
// column, the values handed out to unique columns and the count of fallback values.
//
//     support::Rng rng(42);
//     DataGeneratorOptions opts;
//     ValueFactory factory(rng, opts);
//     std::string cell = factory.value_for(spec, row);   // "" is a blank cell
//     std::string fitted = factory.render(spec, "1234.567");  // a value chosen elsewhere
//
// A cell is the plain value: numbers without padding or editing symbols, "-" only on signed
// fields and never on a value that rounds to zero, texts cut to the field's capacity.
//
// Numbers are written exactly: a field of 29 to 31 digits (IBM's extended arithmetic) keeps
// every digit it holds; values of 28 digits or fewer come out as a 28-digit context gives them.
// When the unique-column fallback hands out a value already used in its column, one warning
// per column goes to "ferrowick.generators.data.values"; the value is kept.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ferrowick/generators/data/layout.h"
#include "ferrowick/generators/data/options.h"
#include "ferrowick/support/decimal.h"
#include "ferrowick/support/random.h"

namespace ferrowick::generators::data {

namespace detail::values {
// The upper-case words of a data name split at runs of "-" and "_", without empty words.
std::set<std::string> _name_tokens(std::string_view name);

// The kind of text a name asks for, the first that its words meet, in the order they are tried.
enum class TextKind { NONE, EMAIL, PHONE, STATE, ZIP, CITY, STREET, FIRST, LAST, NAME, DATE, DESCRIPTION, CODE, ID };

// What a data name's words say about its values, worked out once per name.
struct NameHints {
    bool date = false, time = false, id = false, money = false, count = false, rate = false, flag = false;
    TextKind text = TextKind::NONE;
};
NameHints _name_hints(const std::set<std::string>& tokens);
}  // namespace detail::values

class ValueFactory {
public:
    ValueFactory(support::Rng& rng, const DataGeneratorOptions& opts);

    // What `name` says about its values under `opts` (no hints when they are off), for a
    // caller making many rows of one layout to find the hints of its fields once instead of
    // once per cell.
    static detail::values::NameHints hints_for(const std::string& name, const DataGeneratorOptions& opts);

    // The cell for `spec` in row `row` (0-based).
    std::string value_for(const FieldSpec& spec, std::int64_t row);
    // The same with the hints of the field's name found already (hints_for).
    std::string value_for(const FieldSpec& spec, std::int64_t row, const detail::values::NameHints& hints);

    // A value chosen elsewhere fitted through the PICTURE; draws nothing.
    std::string render(const FieldSpec& spec, std::string_view value);
    std::string render(const FieldSpec& spec, const char* value) { return render(spec, std::string_view(value)); }
    std::string render(const FieldSpec& spec, std::int64_t value);
    std::string render(const FieldSpec& spec, const support::Decimal& value);
    std::string render(const FieldSpec& spec, double value);

    // The providers, public for the tests and for the neighbours that build on them.
    std::string _make(const FieldSpec& spec, std::int64_t row, const detail::values::NameHints& hints);
    std::optional<std::string> _from_value_clause(const FieldSpec& spec);
    std::string _fit_domain_value(std::string_view value, const FieldSpec& spec);
    std::string _format_number(const support::Decimal& value, const FieldSpec& spec, bool allow_random_sign = true);
    std::string _format_number(double value, const FieldSpec& spec, bool allow_random_sign = true);
    std::string _format_number(std::int64_t value, const FieldSpec& spec, bool allow_random_sign = true);
    std::string _numeric_value(const FieldSpec& spec, std::int64_t row, const detail::values::NameHints& hints);
    double _money_amount(const FieldSpec& spec);
    support::Decimal _sequential_number(const FieldSpec& spec, std::int64_t row);
    // _sequential_number of a field of at most 18 integer digits.
    std::int64_t _sequential_whole(const FieldSpec& spec, std::int64_t row);
    std::string _sequential(const FieldSpec& spec);
    std::string _float_value(const FieldSpec& spec);
    std::optional<std::string> _date_digits(std::int64_t digits);
    std::optional<std::string> _time_digits(std::int64_t digits);
    std::string _text_value(const FieldSpec& spec, std::int64_t row, const detail::values::NameHints& hints);
    std::optional<std::string> _semantic_text(detail::values::TextKind kind, const FieldSpec& spec, std::int64_t row);
    std::string _fit_text(std::string_view value, const FieldSpec& spec) const;

private:
    // What unique columns and the fallback values remember; made on first need, so that a
    // factory for a few rows (one per boundary) costs no containers.
    struct Columns {
        std::unordered_set<std::string> unique;
        std::unordered_map<std::string, std::unordered_set<std::string>> used;
        std::unordered_map<std::string, std::int64_t> counters;
        std::unordered_set<std::string> warned;
    };
    Columns& _columns();

    support::Rng& _rng;
    const DataGeneratorOptions& _opts;
    std::unique_ptr<Columns> _columns_state;
};

}  // namespace ferrowick::generators::data
