// DB2 column definitions and the DB2-to-COBOL PICTURE and USAGE mapping.

#include <algorithm>
#include <array>
#include <utility>

#include "ferrowick/models/embedquery.h"
#include "ferrowick/support/errors.h"
#include "ferrowick/support/json.h"
#include "ferrowick/support/text.h"

namespace ferrowick::models {

namespace detail::embedquery {

namespace {

using Opt = std::optional<std::int64_t>;

// Zero counts as absent here, so a declared length or precision of 0 gets the fallback just like a
// missing one; a negative value passes through unchanged.
std::int64_t present_or(Opt value, std::int64_t fallback) { return value && *value != 0 ? *value : fallback; }

// CHAR without a length becomes X(1), CHAR(20) becomes X(20). VARCHAR and CLOB share this form, so
// no separate length field is expressed in the PICTURE.
std::string char_picture(Opt length) { return "X(" + std::to_string(present_or(length, 1)) + ")"; }

template <std::size_t N>
bool in_set(std::string_view word, const std::array<std::string_view, N>& set) {
    return std::find(set.begin(), set.end(), word) != set.end();
}

// These families pick the USAGE, and nodes.cpp also uses them to decide whether the number in
// parentheses is a length or a precision. A type word added to DB2_TYPE_MAP alone would get a
// PICTURE but fall back to DISPLAY and lose its numbers.
constexpr std::array<std::string_view, 4> DB2_COMP3_TYPES = {"DECIMAL", "DEC", "NUMERIC", "NUM"};
constexpr std::array<std::string_view, 4> DB2_COMP_TYPES = {"INTEGER", "INT", "SMALLINT", "BIGINT"};
constexpr std::array<std::string_view, 7> DB2_CHAR_TYPES = {"CHAR", "CHARACTER", "VARCHAR", "CLOB",
                                                            "DATE", "TIME",      "TIMESTAMP"};

}  // namespace

std::string _db2_pic_char(Opt length, Opt, Opt) { return char_picture(length); }
std::string _db2_pic_varchar(Opt length, Opt, Opt) { return char_picture(length); }
std::string _db2_pic_clob(Opt length, Opt, Opt) { return char_picture(length); }
// The fixed-size types ignore all three arguments; they take them only so that each builder fits
// the one Db2PicFn signature.
std::string _db2_pic_integer(Opt, Opt, Opt) { return "S9(9)"; }
std::string _db2_pic_smallint(Opt, Opt, Opt) { return "S9(4)"; }
std::string _db2_pic_bigint(Opt, Opt, Opt) { return "S9(18)"; }
// COBOL floating-point items take no PICTURE clause, so the usage word itself fills the picture
// slot for FLOAT, REAL and DOUBLE.
std::string _db2_pic_float(Opt, Opt, Opt) { return "COMP-1"; }
std::string _db2_pic_double(Opt, Opt, Opt) { return "COMP-2"; }
// The widths are those of the character forms: YYYY-MM-DD has 10, HH.MM.SS has 8, and a timestamp
// with six fraction digits has 26.
std::string _db2_pic_date(Opt, Opt, Opt) { return "X(10)"; }
std::string _db2_pic_time(Opt, Opt, Opt) { return "X(8)"; }
std::string _db2_pic_timestamp(Opt, Opt, Opt) { return "X(26)"; }

std::string _db2_pic_decimal(Opt, Opt precision, Opt scale) {
    // The defaults are applied before the checks, so a bare DECIMAL passes as (9,0) and only
    // negative values can fail the first two tests.
    const std::int64_t p = present_or(precision, 9);
    const std::int64_t s = present_or(scale, 0);
    if (p <= 0) throw ValueError("Invalid DECIMAL precision: " + std::to_string(p));
    if (s < 0) throw ValueError("Invalid DECIMAL scale: " + std::to_string(s));
    if (s > p) {
        throw ValueError("Invalid DECIMAL definition: scale (" + std::to_string(s) + ") cannot exceed precision (" +
                         std::to_string(p) + ")");
    }
    // Precision counts all digits, so the integer part is the difference: (9,2) gives S9(7)V9(2).
    // When scale equals precision the integer part is held at one digit: (4,4) gives S9(1)V9(4).
    if (s > 0) return "S9(" + std::to_string(std::max<std::int64_t>(p - s, 1)) + ")V9(" + std::to_string(s) + ")";
    return "S9(" + std::to_string(p) + ")";
}

Db2PicFn db2_pic_builder(std::string_view upper_type) {
    static constexpr std::array<std::pair<std::string_view, Db2PicFn>, 18> DB2_TYPE_MAP = {{
        {"CHAR", _db2_pic_char},
        {"CHARACTER", _db2_pic_char},
        {"VARCHAR", _db2_pic_varchar},
        {"INTEGER", _db2_pic_integer},
        {"INT", _db2_pic_integer},
        {"SMALLINT", _db2_pic_smallint},
        {"BIGINT", _db2_pic_bigint},
        {"DECIMAL", _db2_pic_decimal},
        {"DEC", _db2_pic_decimal},
        {"NUMERIC", _db2_pic_decimal},
        {"NUM", _db2_pic_decimal},
        {"FLOAT", _db2_pic_float},
        {"REAL", _db2_pic_float},
        {"DOUBLE", _db2_pic_double},
        {"DATE", _db2_pic_date},
        {"TIME", _db2_pic_time},
        {"TIMESTAMP", _db2_pic_timestamp},
        {"CLOB", _db2_pic_clob},
    }};
    for (const auto& [word, builder] : DB2_TYPE_MAP) {
        if (word == upper_type) return builder;
    }
    return nullptr;
}

bool is_db2_comp3_type(std::string_view upper_type) { return in_set(upper_type, DB2_COMP3_TYPES); }
bool is_db2_comp_type(std::string_view upper_type) { return in_set(upper_type, DB2_COMP_TYPES); }
bool is_db2_char_type(std::string_view upper_type) { return in_set(upper_type, DB2_CHAR_TYPES); }

}  // namespace detail::embedquery

std::optional<std::string> db2_type_to_cobol_pic(std::string_view db2_type, std::optional<std::int64_t> length,
                                                 std::optional<std::int64_t> precision,
                                                 std::optional<std::int64_t> scale) {
    // The builders are keyed by upper-case words, so the type is folded first and "char" finds the
    // same builder as "CHAR".
    const auto builder = detail::embedquery::db2_pic_builder(support::upper(db2_type));
    if (!builder) return std::nullopt;
    return builder(length, precision, scale);
}

std::string db2_type_to_cobol_usage(std::string_view db2_type) {
    const std::string word = support::upper(db2_type);
    if (detail::embedquery::is_db2_comp3_type(word)) return "COMP-3";
    if (detail::embedquery::is_db2_comp_type(word)) return "COMP";
    if (word == "FLOAT" || word == "REAL") return "COMP-1";
    if (word == "DOUBLE") return "COMP-2";
    // Character and date types end here, and so does a word that has no mapping at all; only the
    // absent PICTURE tells the latter apart.
    return "DISPLAY";
}

// The picture and usage initialisers read the members set before them, so the declaration order in
// the struct must keep the two derived members last. They are computed once; changing db2_type or
// scale afterwards does not refresh them.
DB2ColumnDefinition::DB2ColumnDefinition(std::string name_, std::string db2_type_, DB2ColumnShape shape)
    : name(std::move(name_)),
      db2_type(std::move(db2_type_)),
      length(shape.length),
      precision(shape.precision),
      scale(shape.scale),
      nullable(shape.nullable),
      cobol_picture(db2_type_to_cobol_pic(db2_type, length, precision, scale)),
      cobol_usage(db2_type_to_cobol_usage(db2_type)) {}

Json DB2ColumnDefinition::to_dict() const {
    // An absent number becomes a JSON null, which keeps the key in the map.
    auto optional_int = [](const std::optional<std::int64_t>& value) { return value ? Json(*value) : Json(nullptr); };
    Json out = Json::object();
    out["name"] = name;
    out["db2_type"] = db2_type;
    out["length"] = optional_int(length);
    out["precision"] = optional_int(precision);
    out["scale"] = optional_int(scale);
    out["nullable"] = nullable;
    out["cobol_picture"] = cobol_picture ? Json(*cobol_picture) : Json(nullptr);
    out["cobol_usage"] = cobol_usage;
    return out;
}

}  // namespace ferrowick::models
