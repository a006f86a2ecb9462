/*
 * Makes one test-data cell at a time from a field's specification, a row number and draws from a
 * shared random generator. Words of the field's name become hints, and the hints steer which
 * provider makes the value. value_for handles blanks and unique columns around _make, which tries
 * condition values, then the VALUE clause, then a provider for the category. The _format_number
 * overloads cap, sign and round numbers, while texts are cut to the field's size. The order of
 * draws is part of the result: adding, dropping or moving one changes what a seed yields from
 * there on.
 */
#include "ferrowick/generators/data/values.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "ferrowick/support/logging.h"
#include "ferrowick/support/text.h"

namespace ferrowick::generators::data {

using support::Decimal;
using support::Rounding;

namespace {

const support::Logger& log() {
    static const support::Logger logger = support::get_logger("ferrowick.generators.data.values");
    return logger;
}

using Words = std::vector<std::string>;

// What a word of a data name says, one bit a meaning.
enum Meaning : unsigned {
    DATE = 1u << 0,
    TIME = 1u << 1,
    ID = 1u << 2,
    MONEY = 1u << 3,
    COUNT = 1u << 4,
    RATE = 1u << 5,
    FLAG = 1u << 6,
    EMAIL = 1u << 7,
    PHONE = 1u << 8,
    STATE = 1u << 9,
    ZIP = 1u << 10,
    CITY = 1u << 11,
    STREET = 1u << 12,
    FIRST = 1u << 13,
    LAST = 1u << 14,
    NAME = 1u << 15,
    DESCRIPTION = 1u << 16,
    CODE = 1u << 17,
};

// The meanings of each word that has one.
const std::unordered_map<std::string_view, unsigned>& word_meanings() {
    // The keys are views of string literals, which live as long as the program, so the table owns
    // no text and the views stay valid.
    static const std::unordered_map<std::string_view, unsigned> table = [] {
        const std::pair<unsigned, std::vector<std::string_view>> lists[] = {
            {MONEY, {"AMT", "AMOUNT", "BAL", "BALANCE", "SALARY", "PRICE", "COST", "TOTAL", "FEE", "PAY", "CHARGE",
                     "CREDIT", "DEBIT", "WAGE"}},
            {COUNT, {"CNT", "COUNT", "QTY", "QUANTITY", "NUM", "SEQ"}},
            {ID, {"ID", "KEY", "NBR", "NO", "ACCT", "ACCOUNT"}},
            {DATE, {"DATE", "DT", "DOB", "BIRTHDATE"}},
            {TIME, {"TIME", "TM", "TIMESTAMP", "TS"}},
            {FLAG, {"FLAG", "FLG", "IND", "INDICATOR", "SW", "SWITCH"}},
            {RATE, {"RATE", "PCT", "PERCENT", "RATIO"}},
            {EMAIL, {"EMAIL", "MAIL"}},
            {PHONE, {"PHONE", "TEL", "MOBILE", "FAX"}},
            {STATE, {"STATE", "ST"}},
            {ZIP, {"ZIP", "POSTAL", "POSTCODE"}},
            {CITY, {"CITY"}},
            {STREET, {"STREET", "ADDR", "ADDRESS"}},
            {FIRST, {"FIRST", "FNAME", "GIVEN"}},
            {LAST, {"LAST", "LNAME", "SURNAME", "FAMILY"}},
            {NAME, {"NAME"}},
            {DESCRIPTION, {"DESC", "DESCRIPTION", "TEXT", "COMMENT", "NOTE", "MEMO"}},
            {CODE, {"CODE", "CD", "TYPE"}},
        };
        std::unordered_map<std::string_view, unsigned> out;
        // The bits are ORed in, so a word put in two lists would carry both meanings instead of
        // the last one.
        for (const auto& [meaning, list] : lists)
            for (std::string_view word : list) out[word] |= meaning;
        return out;
    }();
    return table;
}

// Like the lists below, built on the first call and handed out by reference. An entry's position
// decides which draw picks it, so reordering or extending a list changes the values that a given
// seed yields.
const Words& first_names() {
    static const Words w{"JAMES",    "MARIA",   "ROBERT",    "LINDA",   "MICHAEL", "PATRICIA", "DAVID",
                         "JENNIFER", "WILLIAM", "ELIZABETH", "RICHARD", "SUSAN",   "JOSEPH",   "MARGARET",
                         "THOMAS",   "DOROTHY", "CHARLES",   "NANCY",   "DANIEL",  "KAREN"};
    return w;
}
const Words& last_names() {
    static const Words w{"SMITH",  "JOHNSON",   "WILLIAMS", "BROWN",     "JONES",  "GARCIA", "MILLER",
                         "DAVIS",  "RODRIGUEZ", "MARTINEZ", "HERNANDEZ", "LOPEZ",  "WILSON", "ANDERSON",
                         "THOMAS", "TAYLOR",    "MOORE",    "JACKSON",   "MARTIN", "LEE"};
    return w;
}
const Words& cities() {
    static const Words w{"NEW YORK",    "LOS ANGELES", "CHICAGO", "HOUSTON", "PHOENIX",  "PHILADELPHIA",
                         "SAN ANTONIO", "SAN DIEGO",   "DALLAS",  "AUSTIN",  "COLUMBUS", "CHARLOTTE",
                         "SEATTLE",     "DENVER",      "BOSTON",  "PORTLAND"};
    return w;
}
const Words& states() {
    static const Words w{"AL", "AZ", "CA", "CO", "CT", "FL", "GA", "IL", "IN", "MA", "MD", "MI",
                         "MN", "MO", "NC", "NJ", "NY", "OH", "PA", "TX", "VA", "WA", "WI"};
    return w;
}
const Words& streets() {
    static const Words w{"MAIN ST",  "OAK AVE",         "PARK RD",      "ELM ST",       "CEDAR LN",
                         "MAPLE DR", "WASHINGTON BLVD", "LAKE VIEW DR", "HIGHLAND AVE", "SUNSET BLVD"};
    return w;
}
const Words& words() {
    static const Words w{"ALPHA", "BRAVO", "CHARLIE", "DELTA", "ECHO", "FOXTROT", "GOLF",
                         "HOTEL", "INDIA", "JULIET",  "KILO",  "LIMA", "MIKE",    "NOVEMBER"};
    return w;
}
// Domains reserved for documentation, so a generated address reaches no real mailbox.
const Words& domains() {
    static const Words w{"example.com", "example.org", "example.net"};
    return w;
}
const Words& yes_no() {
    static const Words w{"Y", "N"};
    return w;
}

constexpr std::string_view LETTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view LETTERS_DIGITS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
// Upper limit on the length of random text, however large the field is.
constexpr std::int64_t MAX_RANDOM_TEXT = 32;
// How many candidates value_for draws for a unique column before it turns to the counter.
constexpr int UNIQUE_ATTEMPTS = 32;

// The categories whose chosen values are read as numbers; the others are handled as text.
bool is_numeric_category(FieldCategory c) {
    return c == FieldCategory::NUMERIC || c == FieldCategory::NUMERIC_EDITED || c == FieldCategory::FLOAT;
}

// Appends the digits of `value` after zeros that make them `width` characters at least.
void append_padded(std::string& out, std::int64_t value, std::int64_t width) {
    // A 64-bit integer takes at most 20 characters with its sign, so to_chars cannot run out of
    // room and its error code needs no check.
    char digits[24];
    char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    const auto length = static_cast<std::int64_t>(end - digits);
    if (length < width) out.append(static_cast<std::size_t>(width - length), '0');
    out.append(digits, static_cast<std::size_t>(end - digits));
}

// A width is a minimum and not a cut: 42 at width 5 gives "00042", while 123456 at width 5 stays
// "123456".
std::string zero_padded(std::int64_t value, std::int64_t width) {
    std::string out;
    append_padded(out, value, width);
    return out;
}

// Writes the last `width` digits of `value` (>= 0) into the `width` characters before `end`.
char* put_digits(char* end, std::int64_t value, int width) {
    // The loop runs `width` times whatever the value, so 7 at width 2 gives "07". The returned
    // pointer is the start of what was written, which lets calls be chained from right to left.
    for (int i = 0; i < width; ++i, value /= 10) *--end = static_cast<char>('0' + value % 10);
    return end;
}

// The digits of the three parts (a of `a_width` digits, b and c of two), after zeros that
// make them `width` characters at least.
std::string padded_parts(std::int64_t a, int a_width, std::int64_t b, std::int64_t c, std::int64_t width = 0) {
    // The string starts out as zeros, so what the parts do not cover is already padding: 2024, 3
    // and 9 with a_width 4 and width 10 give "0020240309".
    std::string out(static_cast<std::size_t>(std::max<std::int64_t>(width, a_width + 4)), '0');
    char* end = out.data() + out.size();
    // The last part goes first, because each call hands back the end for the part before it.
    end = put_digits(end, c, 2);
    end = put_digits(end, b, 2);
    put_digits(end, a, a_width);
    return out;
}

// 10^0 to 10^19; the last is the largest power of ten that 64 unsigned bits hold. The
// multiplication after it wraps, which is defined for unsigned numbers, and its result is never
// stored.
constexpr std::array<std::uint64_t, 20> POWERS_OF_TEN = [] {
    std::array<std::uint64_t, 20> out{};
    std::uint64_t v = 1;
    for (auto& p : out) {
        p = v;
        v *= 10;
    }
    return out;
}();

// 10^n - 1 as an integer for 0 <= n <= 18; 0 below, the 18 nines above.
std::int64_t nines(std::int64_t n) {
    if (n <= 0) return 0;
    // For example n = 4 gives 9999. The limit of 18 keeps the result within a signed 64-bit
    // integer and the index within the table.
    return static_cast<std::int64_t>(POWERS_OF_TEN[static_cast<std::size_t>(std::min<std::int64_t>(n, 18))] - 1);
}

// `units` steps of 10^-decimals as plain text: at least one digit before the point, "-" first
// when `negative`.
std::string units_text(std::uint64_t units, std::int64_t decimals, bool negative) {
    // Written from the last digit backwards; decimals are at most 9 here.
    char text[40];
    // Twenty digits, a point and a sign fit with room to spare.
    char* const end = text + sizeof text;
    char* p = end;
    // Runs a fixed number of times, so zeros after the point are kept: 5 units with 2 decimals
    // become "0.05", and "-0.05" when negative.
    for (std::int64_t i = 0; i < decimals; ++i, units /= 10) *--p = static_cast<char>('0' + units % 10);
    if (decimals > 0) *--p = '.';
    // The body runs before the test, so a whole part of zero still gets its one digit.
    do *--p = static_cast<char>('0' + units % 10);
    while ((units /= 10) != 0);
    if (negative) *--p = '-';
    return std::string(p, end);
}

// The marker keeps compilers in pedantic mode quiet about a 128-bit type that is not standard C++.
__extension__ typedef unsigned __int128 U128;

// |value| * 10^decimals rounded half-even, on the double's binary value. The Decimal path
// rounds the double's shortest digits instead; those lie within half a binary step of the
// value, so the two roundings differ only for a value that close to a half-way point: nullopt
// for those, and for values of 2^52 and more or under 2^-68, which the caller takes the long way.
std::optional<std::uint64_t> nearest_units(double value, std::int64_t decimals) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
    // Shifting left drops the sign bit, so -0.0 is taken for zero as well.
    if ((bits << 1) == 0) return 0;
    if (biased == 0) return std::nullopt;  // subnormal
    // A normal double does not store its leading 1 bit; it is put back here to get the full 53-bit
    // mantissa.
    const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    // Example: 0.5 has a biased exponent of 1022 and a mantissa of 2^52, so the shift is 53 and
    // 2^52 * 2^-53 = 0.5.
    const int shift = 1075 - biased;  // |value| = mantissa * 2^-shift
    // The product below needs fewer than 84 bits for up to 9 decimals, and a shift of at most 120
    // leaves the masks within 128 bits.
    if (shift <= 0 || shift > 120) return std::nullopt;
    const U128 step = POWERS_OF_TEN[static_cast<std::size_t>(decimals)];
    const U128 scaled = static_cast<U128>(mantissa) * step;
    // The bits above the shift are whole units, those below it the fraction. 0.375 with 2 decimals
    // gives 37 whole units and a rest of exactly one half.
    const U128 whole = scaled >> shift, rest = scaled & ((static_cast<U128>(1) << shift) - 1);
    const U128 half = static_cast<U128>(1) << (shift - 1);
    // Half a binary step is 10^decimals / 2 in these units.
    if ((rest > half ? rest - half : half - rest) <= step) return std::nullopt;
    // An exact half has already left with nullopt, so a plain comparison is enough and no tie rule
    // is needed here.
    const U128 rounded = whole + (rest > half ? 1 : 0);
    // A large value with 9 decimals can pass 64 bits; it becomes the largest number instead of
    // wrapping to a small one, and the caller's cap then still applies.
    return static_cast<std::uint64_t>(std::min<U128>(rounded, std::numeric_limits<std::uint64_t>::max()));
}

// `text` cut to the field's capacity in characters.
std::string fitted(std::string text, const FieldSpec& spec) {
    // A text of no more bytes than the field's size holds no more characters either.
    if (spec.size > 0 && text.size() > static_cast<std::size_t>(spec.size)) {
        // The cut is found in characters but applied in bytes, so a multi-byte character is not
        // split. A size of zero or less means no cut.
        text.resize(support::substr_cp(text, 0, static_cast<std::size_t>(spec.size)).size());
    }
    return text;
}

// With no precision given, to_chars writes the fewest digits that read back as the same double,
// with an exponent where that is shorter.
std::string shortest(double value) {
    char buf[64];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value);
    (void)ec;
    return std::string(buf, ptr);
}

}  // namespace

namespace detail::values {

// "CUST-ACCT_NO" gives ACCT, CUST and NO. Being a set, it keeps neither the order of the words nor
// repeats, so hints cannot depend on a word's position.
std::set<std::string> _name_tokens(std::string_view name) {
    std::set<std::string> out;
    std::string up = support::upper(name);
    std::string current;
    for (char ch : up) {
        if (ch == '-' || ch == '_') {
            if (!current.empty()) out.insert(std::move(current));
            // A moved-from string holds an unspecified value, so it must be cleared before the
            // next word is collected.
            current.clear();
        } else {
            current.push_back(ch);
        }
    }
    // The last word has no separator after it and would be lost without this.
    if (!current.empty()) out.insert(std::move(current));
    return out;
}

// Gathers the meanings of the words as bits, then derives two independent answers: flags, several
// of which may be set, and a single text kind. ACCT-STATE sets the id flag, but its text kind is
// STATE, because that is tried before ID.
NameHints _name_hints(const std::set<std::string>& tokens) {
    unsigned meanings = 0;
    const auto& table = word_meanings();
    for (const std::string& token : tokens) {
        // A word that is not in the table adds nothing, so a name made only of such words ends
        // with no hints.
        if (auto it = table.find(token); it != table.end()) meanings |= it->second;
    }
    NameHints h;
    h.date = meanings & DATE;
    h.time = meanings & TIME;
    h.id = meanings & ID;
    h.money = meanings & MONEY;
    h.count = meanings & COUNT;
    h.rate = meanings & RATE;
    h.flag = meanings & FLAG;
    // The first kind of text that a word names, in the order they are tried.
    const std::pair<unsigned, TextKind> kinds[] = {
        {EMAIL, TextKind::EMAIL}, {PHONE, TextKind::PHONE},   {STATE, TextKind::STATE},
        {ZIP, TextKind::ZIP},     {CITY, TextKind::CITY},     {STREET, TextKind::STREET},
        {FIRST, TextKind::FIRST}, {LAST, TextKind::LAST},     {NAME, TextKind::NAME},
        {DATE, TextKind::DATE},   {DESCRIPTION, TextKind::DESCRIPTION}, {CODE, TextKind::CODE},
        {ID, TextKind::ID},
    };
    // The first match wins, so specific kinds must stand before general ones: FIRST-NAME has both
    // the FIRST and NAME bits and has to become FIRST.
    for (const auto& [meaning, kind] : kinds) {
        if (meanings & meaning) {
            h.text = kind;
            break;
        }
    }
    return h;
}

}  // namespace detail::values

detail::values::NameHints ValueFactory::hints_for(const std::string& name, const DataGeneratorOptions& opts) {
    // Found once per layout by the generator; no cache by name, which would keep every name
    // a process ever met.
    if (!opts.semantic_hints) return {};
    return detail::values::_name_hints(detail::values::_name_tokens(name));
}

// Both arguments are kept as references and must outlive the factory. The state is made here when
// there are unique fields, because value_for only looks at whether it exists and does not create
// it.
ValueFactory::ValueFactory(support::Rng& rng, const DataGeneratorOptions& opts) : _rng(rng), _opts(opts) {
    if (!opts.unique_fields.empty()) _columns();
}

// Creates the state on the first call and returns the same object afterwards. Names are stored in
// upper case because value_for compares them that way.
ValueFactory::Columns& ValueFactory::_columns() {
    if (!_columns_state) {
        _columns_state = std::make_unique<Columns>();
        for (const std::string& field : _opts.unique_fields) _columns_state->unique.insert(support::upper(field));
    }
    return *_columns_state;
}

// Works the hints out again on each call; with many rows, pass them in through the other overload.
std::string ValueFactory::value_for(const FieldSpec& spec, std::int64_t row) {
    return value_for(spec, row, hints_for(spec.name, _opts));
}

std::string ValueFactory::value_for(const FieldSpec& spec, std::int64_t row, const detail::values::NameHints& hints) {
    // At a rate of zero the first test ends the condition before a number is drawn. A blank leaves
    // before the unique check, so it is not recorded and may repeat in a unique column.
    if (_opts.blank_rate != 0.0 && _rng.random() < _opts.blank_rate) return "";
    if (!_columns_state || _columns_state->unique.empty()) return _make(spec, row, hints);
    Columns& columns = *_columns_state;
    // A field counts as unique when either its data name or its column is listed.
    const bool unique = columns.unique.count(support::upper(spec.name)) || columns.unique.count(support::upper(spec.column));
    if (!unique) return _make(spec, row, hints);
    // Keyed by column, so two fields that share a data name but have different columns do not
    // block each other's values.
    auto& used = columns.used[spec.column];
    for (int attempt = 0; attempt < UNIQUE_ATTEMPTS; ++attempt) {
        std::string candidate = _make(spec, row, hints);
        // insert reports whether the value is new, which makes the check and the record one step.
        // Rejected candidates have still used up their draws.
        if (used.insert(candidate).second) return candidate;
    }
    std::string fallback = _sequential(spec);
    // The order of the two inserts matters: the column is marked as warned only after the fallback
    // has turned out to be a repeat, and that mark limits the warning to one per column.
    if (!used.insert(fallback).second && columns.warned.insert(spec.column).second) {
        log().warning("column " + spec.column + ": the unique fallback value '" + fallback +
                      "' repeats an earlier value (the field holds too few distinct values)");
    }
    return fallback;
}

std::string ValueFactory::_make(const FieldSpec& spec, std::int64_t row, const detail::values::NameHints& hints) {
    // Condition values go before the VALUE clause, and neither looks at the name's hints.
    if (_opts.use_condition_values && !spec.condition_values.empty())
        return _fit_domain_value(_rng.choice(spec.condition_values), spec);
    if (_opts.respect_values && spec.value_clause && !spec.value_clause->empty()) {
        // An empty result is no error; it falls through to generation by category.
        if (auto value = _from_value_clause(spec)) return std::move(*value);
    }
    // Floats leave before the hints are looked at, so a float field named as a date or an amount
    // still gets a plain float.
    if (spec.category == FieldCategory::FLOAT) return _float_value(spec);
    if (spec.category == FieldCategory::NUMERIC || spec.category == FieldCategory::NUMERIC_EDITED)
        return _numeric_value(spec, row, hints);
    return _text_value(spec, row, hints);
}

std::optional<std::string> ValueFactory::_from_value_clause(const FieldSpec& spec) {
    // Spaces, and what no cell carries (HIGH-VALUES, hex, text on a number), are generated.
    auto cell = detail::layout::literal_cell(spec.value_clause.value_or(""), spec);
    if (!cell || cell->empty()) return std::nullopt;
    return _fit_domain_value(*cell, spec);
}

std::string ValueFactory::render(const FieldSpec& spec, std::string_view value) {
    return _fit_domain_value(value, spec);
}
// The overloads below turn their value into text so that there is one path through
// _fit_domain_value.
std::string ValueFactory::render(const FieldSpec& spec, std::int64_t value) {
    return _fit_domain_value(std::to_string(value), spec);
}
std::string ValueFactory::render(const FieldSpec& spec, const Decimal& value) {
    return _fit_domain_value(value.to_scientific_string(), spec);
}
std::string ValueFactory::render(const FieldSpec& spec, double value) {
    return _fit_domain_value(shortest(value), spec);
}

std::string ValueFactory::_fit_domain_value(std::string_view value, const FieldSpec& spec) {
    if (is_numeric_category(spec.category)) {
        auto number = Decimal::from_text(value);
        // What cannot be read as a finite number is kept as text and only cut to the field's size,
        // even on a numeric field.
        if (!number || !number->is_finite()) return _fit_text(value, spec);
        // No random sign here: a chosen value keeps its own, and render must not advance the
        // generator.
        return _format_number(*number, spec, false);
    }
    return _fit_text(value, spec);
}

std::string ValueFactory::_format_number(double value, const FieldSpec& spec, bool allow_random_sign) {
    // The Decimal path on the double's shortest digits (c * 10^e, as Decimal::from_double
    // reads them) done in 128-bit integers for fields of at most 18 digits and 9 decimals:
    // the same cap, sign draw and half-even rounding, counted in units of 10^-d. The digits
    // are printed only for a value next to a half-way point.
    const std::int64_t d = spec.decimal_digits;
    // At most 18 digits in total keeps the cap in units within 64 bits, and 9 decimals is the
    // limit nearest_units and units_text are written for. Floats and scaled fields take the
    // Decimal path.
    const bool small_field = (spec.category == FieldCategory::NUMERIC || spec.category == FieldCategory::NUMERIC_EDITED) &&
                             spec.scaling == 0 && d >= 0 && d <= 9 && spec.integer_digits >= 0 &&
                             spec.integer_digits + d <= 18;
    const auto exact = [&] { return _format_number(Decimal::from_double(value), spec, allow_random_sign); };
    if (!small_field || !std::isfinite(value)) return exact();
    // The cap counted in units: 3 whole digits and 2 decimals give 99999, which stands for 999.99.
    const auto ceiling = static_cast<std::uint64_t>(nines(spec.integer_digits + d));
    std::uint64_t units = ceiling;
    if (auto nearest = nearest_units(value, d)) {
        units = std::min(*nearest, ceiling);
    } else {
        // Near a half-way point the shortest digits decide. They are read as c * 10^e: "1.25e-07"
        // gives c = 125 and e = -2 from the fraction, then -9 with the exponent.
        char buf[64];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
        (void)ec;
        std::uint64_t c = 0;
        int significant = 0;
        std::int64_t e = 0;
        bool fraction = false;
        const char* p = buf;
        if (*p == '-') ++p;
        for (; p != end && *p != 'e'; ++p) {
            if (*p == '.') {
                fraction = true;
                continue;
            }
            // Leading zeros do not count, as they add nothing to c.
            if (c != 0 || *p != '0') ++significant;
            c = c * 10 + static_cast<std::uint64_t>(*p - '0');
            if (fraction) --e;
        }
        if (p != end) {
            std::int64_t power = 0;
            // from_chars accepts a minus sign but not a plus sign, so a plus is stepped over.
            std::from_chars(*(p + 1) == '+' ? p + 2 : p + 1, end, power);
            e += power;
        }
        const std::int64_t shift = e + d;  // value in units: c * 10^shift
        // Past 19 digits c may have wrapped, and powers above 10^38 do not fit in 128 bits; both
        // cases go to the Decimal path before any of these numbers is used.
        if (significant > 19 || shift < -38 || (shift > 0 && significant + shift > 38)) return exact();
        const auto ten_to = [](std::int64_t n) {
            U128 out = 1;
            for (std::int64_t i = 0; i < n; ++i) out *= 10;
            return out;
        };
        const U128 unit = shift < 0 ? ten_to(-shift) : 1;
        const U128 scaled = shift > 0 ? static_cast<U128>(c) * ten_to(shift) : c;
        const U128 whole = scaled / unit, rest = scaled % unit;
        // Otherwise the value lies above the cap, if only by a fraction, and units keeps the cap
        // it started with.
        if (whole < ceiling || (whole == ceiling && rest == 0)) {
            units = static_cast<std::uint64_t>(whole);
            const U128 twice_rest = 2 * rest;
            // Doubling the rest compares it with one half without dividing. An exact half goes to
            // the even neighbour: with 2 decimals 0.375 becomes 0.38 and 0.125 becomes 0.12.
            if (twice_rest > unit || (twice_rest == unit && units % 2 == 1)) ++units;
            units = std::min(units, ceiling);
        }
    }
    // A value over the cap is the cap, positive when the field holds more than zero.
    const bool positive = value != 0 && ceiling > 0;
    // The conditions stand in this order so that a sign is drawn only for a signed field with a
    // value above zero, in about one case of four. The overloads must agree on this, or the choice
    // of path would shift later draws.
    const bool negative = spec.is_signed && (value < 0 || (allow_random_sign && positive && _rng.random() < 0.25));
    // The sign is dropped after rounding, so -0.001 with 2 decimals is written "0.00".
    return units_text(units, d, negative && units != 0);
}

std::string ValueFactory::_format_number(std::int64_t value, const FieldSpec& spec, bool allow_random_sign) {
    // A whole number on a field of whole numbers within 64 bits: the same steps as for a
    // Decimal (capped at the largest value, the sign drawn alike), without GMP.
    const bool whole_field = (spec.category == FieldCategory::NUMERIC || spec.category == FieldCategory::NUMERIC_EDITED) &&
                             spec.scaling == 0 && spec.decimal_digits == 0 && spec.integer_digits <= 18;
    // The smallest 64-bit integer has no positive counterpart, so negating it below would
    // overflow.
    if (!whole_field || value == std::numeric_limits<std::int64_t>::min())
        return _format_number(Decimal::from_int(value), spec, allow_random_sign);
    const std::int64_t ceiling = nines(std::max<std::int64_t>(0, spec.integer_digits));
    // A value too large is capped, not cut to its last digits: 12345 on a 3-digit field becomes
    // 999.
    const std::int64_t magnitude = std::min(value < 0 ? -value : value, ceiling);
    const bool negative =
        spec.is_signed && (value < 0 || (allow_random_sign && 0 < magnitude && _rng.random() < 0.25));
    return units_text(static_cast<std::uint64_t>(magnitude), 0, negative && magnitude != 0);
}

std::string ValueFactory::_format_number(const Decimal& value, const FieldSpec& spec, bool allow_random_sign) {
    // Infinities and NaN are treated as zero.
    Decimal number = value.is_finite() ? value : Decimal();
    // Exact throughout: a 31-digit field keeps all its digits.
    Decimal magnitude = number.abs();
    const Decimal ceiling = largest_value(spec);
    if (ceiling < magnitude) magnitude = ceiling;
    // An unsigned field loses the sign and keeps the magnitude, so -5 becomes 5.
    bool negative = spec.is_signed && ((number.is_negative() && !number.is_zero()) ||
                                       (allow_random_sign && Decimal() < magnitude && _rng.random() < 0.25));
    if (spec.category == FieldCategory::FLOAT) {
        // The digits a float keeps, never past its largest value; an exponent once plain
        // text would be longer than the digits.
        const auto digits = static_cast<std::size_t>(float_digits(spec));
        Decimal kept = magnitude.rounded(digits, Rounding::HALF_EVEN);
        // Rounding to the float's digits can step past the largest value; rounding down instead
        // stays within it.
        if (ceiling < kept) kept = magnitude.rounded(digits, Rounding::FLOOR);
        // Without trailing zeros: 1.25E+20, not 1.250000000000000E+20.
        for (std::size_t i = 0; i < digits && !kept.is_zero() && kept.quantize(kept.exponent() + 1) == kept; ++i) {
            kept = kept.quantize(kept.exponent() + 1);
        }
        // The power of ten of the leading digit, which decides between plain text and an exponent:
        // 0.000001 has -6 and stays plain, 0.0000001 has -7 and does not.
        const std::int64_t power = kept.adjusted();
        std::string text = kept.is_zero() ? "0"
                           : (power >= static_cast<std::int64_t>(digits) || power < -6) ? kept.to_scientific_string()
                                                                                         : kept.to_plain_string();
        if (negative && !kept.is_zero()) return "-" + text;
        return text;
    }
    // On the field's grid (two decimals, or thousands for 999PPP), and still within the field.
    const std::int64_t grid = grid_exponent(spec);
    Decimal rounded = magnitude.quantize(grid, Rounding::HALF_EVEN);
    if (ceiling < rounded) rounded = ceiling;
    // A positive exponent is brought back to zero so that the number is held with its zeros
    // written out: 123E+3 becomes 123000.
    if (grid > 0) rounded = rounded.quantize(0);
    std::string text = rounded.to_plain_string();
    if (negative && !rounded.is_zero()) return "-" + text;
    return text;
}

// The first hint that applies wins, in the order date, time, id, money, count, rate. The order
// matters for names with several meanings: a whole number with both an id and a money word is made
// as an id.
std::string ValueFactory::_numeric_value(const FieldSpec& spec, std::int64_t row,
                                         const detail::values::NameHints& hints) {
    std::int64_t digits = spec.integer_digits;
    // A field without digits on either side is drawn as if it had one; the formatting still caps
    // the result at what the field holds.
    if (spec.integer_digits <= 0 && spec.decimal_digits <= 0) digits = 1;
    if (hints.date && spec.decimal_digits == 0) {
        // A field too short for a date goes on to the next hints, but the three draws for the date
        // have been used by then.
        if (auto date = _date_digits(digits)) return std::move(*date);
    }
    if (hints.time && spec.decimal_digits == 0) {
        if (auto time = _time_digits(digits)) return std::move(*time);
    }
    if (hints.id) {
        // Up to 18 digits the id fits in 64 bits and takes the integer path; longer ones need
        // Decimal.
        if (spec.integer_digits <= 18) return _format_number(_sequential_whole(spec, row), spec);
        return _format_number(_sequential_number(spec, row), spec);
    }
    if (hints.money) return _format_number(_money_amount(spec), spec);
    if (hints.count) {
        // Counts stay within 999 however wide the field is: 2 digits allow 0 to 99, and 4 or more
        // allow 0 to 999.
        std::int64_t ceiling = digits > 0 ? std::min<std::int64_t>(digits >= 4 ? 999 : nines(digits), 999) : 9;
        return _format_number(_rng.integer(0, ceiling), spec);
    }
    // A percentage; on a narrower field the cap applies, so a draw of 99.7 on a whole field of 2
    // digits ends as 99.
    if (hints.rate) return _format_number(_rng.uniform(0, 100), spec);
    // Plain number: the whole part exactly (also past 64 bits), the fraction from one draw,
    // summed exactly so that 18 to 31 digits keep every digit.
    Decimal whole;
    if (digits > 0 && digits <= 18) {
        whole = Decimal::from_int(_rng.integer(0, nines(digits)));
    } else if (digits > 18) {
        whole = _rng.integer(Decimal(), Decimal::power_of_ten(digits) - Decimal::from_int(1)).quantize(0);
    } else {
        whole = Decimal::from_int(_rng.integer(0, 0));
    }
    // A field without decimals makes no draw for the fraction.
    const Decimal fraction = spec.decimal_digits != 0 ? Decimal::from_double(_rng.random()) : Decimal();
    return _format_number(whole + fraction, spec);
}

double ValueFactory::_money_amount(const FieldSpec& spec) {
    const std::int64_t digits = spec.integer_digits;
    // Amounts stop at 999999 even on wider fields, so that they look plausible.
    double ceiling = digits > 0 ? static_cast<double>(nines(std::min<std::int64_t>(digits, 6))) : 0.0;
    // The range is at least 0 to 1, so a number is drawn even when the field has no whole digits
    // and the result is zero.
    double amount = _rng.uniform(0, std::max(ceiling, 1.0));
    return ceiling == 0 ? 0.0 : std::min(amount, ceiling);
}

Decimal ValueFactory::_sequential_number(const FieldSpec& spec, std::int64_t row) {
    if (spec.integer_digits <= 18) return Decimal::from_int(_sequential_whole(spec, row));
    // 10^digits exceeds every sum of a six-digit base and a 64-bit row: nothing wraps.
    const std::int64_t base = _rng.integer(1, nines(6));
    return Decimal::from_int(base) + Decimal::from_int(row);
}

std::int64_t ValueFactory::_sequential_whole(const FieldSpec& spec, std::int64_t row) {
    const std::int64_t digits = std::max<std::int64_t>(1, spec.integer_digits);
    // The base is drawn on each call, so the ids of neighbouring rows need not follow one another;
    // unique columns rely on value_for to reject repeats.
    const std::int64_t base = _rng.integer(1, nines(std::min<std::int64_t>(digits, 6)));
    const std::int64_t modulus = nines(digits) + 1;
    std::int64_t r = row % modulus;
    // The remainder takes the sign of the row, so a negative one is moved up into 0 to modulus -
    // 1.
    if (r < 0) r += modulus;
    // Wraps within the field's digits: with 3 digits, base 998 and row 5 give 1003 % 1000 = 3. The
    // sum stays well under the 64-bit limit, as the base has at most six digits.
    return (base + r) % modulus;
}

// The fallback for unique columns counts from 0 for each column and does not look at the row.
std::string ValueFactory::_sequential(const FieldSpec& spec) {
    std::int64_t n = _columns().counters[spec.column]++;
    if (is_numeric_category(spec.category)) {
        const std::int64_t digits = std::max<std::int64_t>(1, spec.integer_digits);
        // After the largest value the count starts again at 0, and from then on fallback values
        // can repeat.
        std::int64_t value = digits <= 18 ? n % (nines(digits) + 1) : n;
        return _format_number(value, spec);
    }
    // For CUST-NAME the first value is "CUST0". On a field of 4 characters the number is cut off
    // and each call gives "CUST", which is what the caller's warning is about.
    return _fit_text(std::string(support::substr_cp(spec.name, 0, 4)) + std::to_string(n), spec);
}

// Between -10000 and 10000 with four decimals, written directly without _format_number, so the
// field's specification plays no part.
std::string ValueFactory::_float_value(const FieldSpec&) {
    double value = _rng.uniform(-10000, 10000);
    char buf[64];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 4);
    (void)ec;
    return std::string(buf, ptr);
}

std::optional<std::string> ValueFactory::_date_digits(std::int64_t digits) {
    std::int64_t year = _rng.integer(1970, 2030);
    std::int64_t month = _rng.integer(1, 12);
    // Stopping at 28 makes the day valid in each month, February included.
    std::int64_t day = _rng.integer(1, 28);
    // For 9 March 2024, 8 digits give "20240309" and 10 give "0020240309"; 6 or 7 digits give
    // "240309". Fewer cannot hold a date, though the numbers have been drawn.
    if (digits >= 8) return padded_parts(year, 4, month, day, digits);
    if (digits >= 6) return padded_parts(year % 100, 2, month, day);
    return std::nullopt;
}

std::optional<std::string> ValueFactory::_time_digits(std::int64_t digits) {
    std::int64_t hour = _rng.integer(0, 23);
    std::int64_t minute = _rng.integer(0, 59);
    std::int64_t second = _rng.integer(0, 59);
    if (digits >= 6) return padded_parts(hour, 2, minute, second, digits);
    // Hours and minutes only: 09:05:07 gives "0905" here and "090507" from 6 digits up. The second
    // is drawn in both cases, so the width does not change the number of draws.
    if (digits >= 4) {
        std::string out(4, '0');
        put_digits(put_digits(out.data() + 4, minute, 2), hour, 2);
        return out;
    }
    return std::nullopt;
}

std::string ValueFactory::_text_value(const FieldSpec& spec, std::int64_t row, const detail::values::NameHints& hints) {
    // Y or N only fits a short flag; a longer field with a flag word goes on to the other kinds of
    // text.
    if (hints.flag && spec.size <= 2) return _rng.choice(yes_no());
    if (auto text = _semantic_text(hints.text, spec, row)) return fitted(std::move(*text), spec);
    std::string_view alphabet = spec.category == FieldCategory::ALPHABETIC ? LETTERS : LETTERS_DIGITS;
    // At least one character, even when the size is zero or less.
    std::int64_t length = std::max<std::int64_t>(1, std::min(spec.size, MAX_RANDOM_TEXT));
    std::string out(static_cast<std::size_t>(length), ' ');
    for (char& c : out) c = _rng.choice(alphabet);
    return out;
}

// Makes the text for one kind without minding the field's capacity; _text_value cuts it
// afterwards. An empty result means that random characters are to be used.
std::optional<std::string> ValueFactory::_semantic_text(detail::values::TextKind kind, const FieldSpec& spec,
                                                        std::int64_t row) {
    using detail::values::TextKind;
    switch (kind) {
        case TextKind::NONE:
            return std::nullopt;
        case TextKind::EMAIL: {
            // Each part is drawn in a statement of its own, because C++ does not fix the order in
            // which the operands of + are evaluated and the draws would otherwise depend on the
            // compiler.
            std::string first = support::lower(_rng.choice(first_names()));
            std::string last = support::lower(_rng.choice(last_names()));
            std::string domain = support::lower(_rng.choice(domains()));
            return first + "." + last + "@" + domain;
        }
        case TextKind::PHONE: {
            // Ten digits without separators: 212, 555 and 42 give "2125550042". The first two
            // parts always have three digits, so only the last needs padding.
            std::int64_t a = _rng.integer(200, 989);
            std::int64_t b = _rng.integer(200, 989);
            std::int64_t c = _rng.integer(0, 9999);
            return std::to_string(a) + std::to_string(b) + zero_padded(c, 4);
        }
        case TextKind::STATE:
            return _rng.choice(states());
        case TextKind::ZIP:
            // Values under 10000 get a leading zero: 1000 becomes "01000".
            return zero_padded(_rng.integer(1000, 99999), 5);
        case TextKind::CITY:
            return _rng.choice(cities());
        case TextKind::STREET: {
            std::int64_t number = _rng.integer(1, 9999);
            return std::to_string(number) + " " + _rng.choice(streets());
        }
        case TextKind::FIRST:
            return _rng.choice(first_names());
        case TextKind::LAST:
            return _rng.choice(last_names());
        case TextKind::NAME: {
            const std::string& first = _rng.choice(first_names());
            const std::string& last = _rng.choice(last_names());
            std::string name;
            name.reserve(first.size() + 1 + last.size());
            name += first;
            name += ' ';
            name += last;
            return name;
        }
        case TextKind::DATE: {
            std::int64_t year = _rng.integer(1970, 2030);
            std::int64_t month = _rng.integer(1, 12);
            std::int64_t day = _rng.integer(1, 28);
            std::string out = "0000-00-00";
            char* end = out.data() + out.size();
            // Filled in from the right: each call returns the start of its part, and the - 1 steps
            // over the dash already in place.
            put_digits(put_digits(put_digits(end, day, 2) - 1, month, 2) - 1, year, 4);
            return out;
        }
        case TextKind::DESCRIPTION: {
            std::string a = _rng.choice(words());
            std::string b = _rng.choice(words());
            std::string c = _rng.choice(words());
            return a + " " + b + " " + c;
        }
        case TextKind::CODE: {
            // One to four letters, fewer than four only when the field is smaller.
            std::int64_t length = std::max<std::int64_t>(1, std::min<std::int64_t>(spec.size, 4));
            std::string out;
            for (std::int64_t i = 0; i < length; ++i) out.push_back(_rng.choice(LETTERS));
            return out;
        }
        // Draws nothing, so a row gets the same value each time. In a unique column a repeat is
        // not cured by trying again and ends in the fallback.
        case TextKind::ID: {
            std::string_view head = spec.name;
            // Only the part before the first dash is used, so a dash does not get into the prefix.
            if (auto dash = head.find('-'); dash != std::string_view::npos) head = head.substr(0, dash);
            std::string prefix(support::substr_cp(head, 0, 3));
            // Numbered from 1 and padded to fill the field: CUST-ID of size 10 in row 0 gives
            // "CUS0000001". With a size of 3 or less the width is still 1, and the later cut
            // removes the number.
            return prefix + zero_padded(row + 1, std::max<std::int64_t>(1, spec.size - 3));
        }
    }
    return std::nullopt;
}

std::string ValueFactory::_fit_text(std::string_view value, const FieldSpec& spec) const {
    return fitted(std::string(value), spec);
}

}  // namespace ferrowick::generators::data
