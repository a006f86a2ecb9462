/*
 * Judges MOVE statements in two walks over the tree: the first fills a catalog of pictured items,
 * the second resolves operands against it, so a MOVE may stand before the item it names.
 * Categories come from ordered tests on upper-cased, trimmed text, and a fixed table of source and
 * target pairs decides the outcome; a pair absent from it passes without a report. The catalog and
 * the unresolved counter are members that a check resets and fills, so one object must not run two
 * checks at once. The report then filters and serialises the collected violations.
 */
#include "ferrowick/analysis/assignfit.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <utility>

#include "ferrowick/models/statements/data.h"
#include "ferrowick/support/json.h"
#include "ferrowick/support/profiler.h"
#include "ferrowick/support/regex.h"
#include "ferrowick/support/text.h"

namespace ferrowick::analysis {

namespace {

using support::Regex;
using support::RegexFlags;

// Entries are compared with upper-cased, trimmed text. The array size must equal the number of
// entries: a larger size would add empty views, and empty text would then classify as FIGURATIVE.
constexpr std::array<std::string_view, 13> FIGURATIVE_CONSTANTS{
    "ZERO",       "ZEROS",     "ZEROES",     "SPACE", "SPACES", "HIGH-VALUE", "HIGH-VALUES",
    "LOW-VALUE",  "LOW-VALUES", "QUOTE",     "QUOTES", "NULL",   "NULLS",
};

struct Pair {
    DataCategory source;
    DataCategory target;
    MoveViolationKind kind;
};
// Pairs are directional: NUMERIC_EDITED to NUMERIC is a warning, while NUMERIC to NUMERIC_EDITED
// is absent and goes unreported. No source and target pair occurs twice, so the order of rows does
// not matter.
constexpr std::array<Pair, 8> MOVE_PAIRS{{
    {DataCategory::NUMERIC, DataCategory::ALPHABETIC, MoveViolationKind::ERROR},
    {DataCategory::NUMERIC_EDITED, DataCategory::ALPHABETIC, MoveViolationKind::ERROR},
    {DataCategory::ALPHABETIC, DataCategory::NUMERIC, MoveViolationKind::ERROR},
    {DataCategory::ALPHABETIC, DataCategory::NUMERIC_EDITED, MoveViolationKind::ERROR},
    {DataCategory::ALPHANUMERIC, DataCategory::NUMERIC, MoveViolationKind::WARNING},
    {DataCategory::ALPHANUMERIC, DataCategory::NUMERIC_EDITED, MoveViolationKind::WARNING},
    {DataCategory::ALPHANUMERIC_EDITED, DataCategory::NUMERIC, MoveViolationKind::WARNING},
    {DataCategory::NUMERIC_EDITED, DataCategory::NUMERIC, MoveViolationKind::WARNING},
}};

const Regex& PIC_NUMERIC_ONLY_RE() {
    static const Regex re(R"(^[S9VP()\d]+$)", RegexFlags::IGNORECASE);
    return re;
}
const Regex& PIC_ALPHA_ONLY_RE() {
    static const Regex re(R"(^(?:A(?:\(\d+\))?)+$)", RegexFlags::IGNORECASE);
    return re;
}
// Accepts a single X with an optional count, such as X(10). A picture like XX fails here and gets
// the same category from the last line of _classify_picture_text.
const Regex& PIC_X_ONLY_RE() {
    static const Regex re(R"(^X(\(\d+\))?$)", RegexFlags::IGNORECASE);
    return re;
}
const Regex& PIC_EDITED_CHARS_RE() {
    static const Regex re(R"([Z\*\+\-\$\.,/B0])", RegexFlags::IGNORECASE);
    return re;
}
const Regex& PIC_REPEAT_RE() {
    static const Regex re(R"(\(\d+\))");
    return re;
}

bool holds(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// A walk in pre-order through `children`, with its own stack.
template <class Visit>
void pre_order(const models::ASTNode& root, Visit&& visit) {
    // Children are pushed in reverse so that the first child is popped first, which gives
    // violations in tree order. The explicit stack keeps deep trees from using up the call stack.
    std::vector<const models::ASTNode*> stack{&root};
    while (!stack.empty()) {
        const models::ASTNode* node = stack.back();
        stack.pop_back();
        // Null children are pushed like the others and dropped here, before the visitor gets a
        // reference.
        if (node == nullptr) continue;
        visit(*node);
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) stack.push_back(it->get());
    }
}

}  // namespace

std::string_view name(DataCategory category) noexcept {
    switch (category) {
        case DataCategory::NUMERIC: return "NUMERIC";
        case DataCategory::NUMERIC_EDITED: return "NUMERIC_EDITED";
        case DataCategory::ALPHABETIC: return "ALPHABETIC";
        case DataCategory::ALPHANUMERIC: return "ALPHANUMERIC";
        case DataCategory::ALPHANUMERIC_EDITED: return "ALPHANUMERIC_EDITED";
        case DataCategory::FIGURATIVE: return "FIGURATIVE";
        case DataCategory::UNKNOWN: return "UNKNOWN";
    }
    // Reached only by a value outside the enumerators.
    return "";
}

std::string_view name(MoveViolationKind kind) noexcept { return kind == MoveViolationKind::ERROR ? "ERROR" : "WARNING"; }

namespace detail {

DataCategory _classify_picture(const models::PictureClause& pic) { return _classify_picture_text(pic.pattern); }

DataCategory _classify_picture_text(std::string_view pattern) {
    const std::string p = support::strip(support::upper(pattern));
    // Must precede the other tests: neither suffix contains a character that the edited pattern
    // looks for, so 9(5)CR would otherwise end as UNKNOWN.
    if (p.size() >= 2 && (p.ends_with("CR") || p.ends_with("DB"))) return DataCategory::NUMERIC_EDITED;
    if (PIC_ALPHA_ONLY_RE().match(p)) return DataCategory::ALPHABETIC;
    if (PIC_X_ONLY_RE().match(p)) return DataCategory::ALPHANUMERIC;
    // Repeat counts go first because the edited pattern includes 0. With its count, 9(10) would
    // look edited; without it only "9" is left, and the picture goes on to NUMERIC.
    const std::string without_counts = PIC_REPEAT_RE().sub(p, "");
    const bool has_x_or_a = holds(p, "X") || holds(p, "A");
    if (PIC_EDITED_CHARS_RE().search(without_counts)) {
        // ZZ9.99 is NUMERIC_EDITED through its 9. XX/XX has no 9 but holds X, so it is
        // ALPHANUMERIC_EDITED. ZZZ has none of the three and is NUMERIC_EDITED as well.
        if (holds(p, "9")) return DataCategory::NUMERIC_EDITED;
        return has_x_or_a ? DataCategory::ALPHANUMERIC_EDITED : DataCategory::NUMERIC_EDITED;
    }
    // Edited pictures have returned by now, so S9(5)V99 matches here. Of the rest, a mixture such
    // as XX99 is ALPHANUMERIC, and a picture without X or A, the empty one included, is UNKNOWN.
    if (PIC_NUMERIC_ONLY_RE().match(p)) return DataCategory::NUMERIC;
    return has_x_or_a ? DataCategory::ALPHANUMERIC : DataCategory::UNKNOWN;
}

DataCategory _classify_literal(std::string_view value) {
    const std::string u = support::strip(support::upper(value));
    if (std::find(FIGURATIVE_CONSTANTS.begin(), FIGURATIVE_CONSTANTS.end(), u) != FIGURATIVE_CONSTANTS.end()) {
        return DataCategory::FIGURATIVE;
    }
    // Quotes are tested before digits, so '123' in quotes is ALPHANUMERIC, and moving it to a
    // NUMERIC item gives a warning, whereas a bare 123 gives none.
    if (!u.empty() && ((u.front() == '"' && u.back() == '"') || (u.front() == '\'' && u.back() == '\''))) {
        return DataCategory::ALPHANUMERIC;
    }
    // Leading signs and one period are dropped before the digit test: -12.50 becomes 1250 and is
    // NUMERIC, while 1.2.3 keeps a period and is UNKNOWN. Undeclared data names also end as
    // UNKNOWN here.
    std::string digits(support::lstrip_view(u, "+-"));
    if (const std::size_t period = digits.find('.'); period != std::string::npos) digits.erase(period, 1);
    return support::is_digit_text(digits) ? DataCategory::NUMERIC : DataCategory::UNKNOWN;
}

}  // namespace detail

Json MoveTypeViolation::to_dict() const {
    Json out = Json::object();
    out["kind"] = std::string(name(kind));
    out["source"] = source_name;
    out["target"] = target_name;
    out["source_category"] = std::string(name(source_category));
    out["target_category"] = std::string(name(target_category));
    out["location"] = location ? location->to_dict() : Json(nullptr);
    out["message"] = message;
    return out;
}

std::vector<MoveTypeViolation> MoveTypeReport::errors() const {
    std::vector<MoveTypeViolation> out;
    std::copy_if(violations.begin(), violations.end(), std::back_inserter(out),
                 [](const MoveTypeViolation& v) { return v.kind == MoveViolationKind::ERROR; });
    return out;
}

std::vector<MoveTypeViolation> MoveTypeReport::warnings() const {
    std::vector<MoveTypeViolation> out;
    std::copy_if(violations.begin(), violations.end(), std::back_inserter(out),
                 [](const MoveTypeViolation& v) { return v.kind == MoveViolationKind::WARNING; });
    return out;
}

bool MoveTypeReport::has_errors() const { return !errors().empty(); }

Json MoveTypeReport::to_dict() const {
    Json list = Json::array();
    for (const MoveTypeViolation& violation : violations) list.push_back(violation.to_dict());
    Json out = Json::object();
    // Both counts are derived from the violations each time, so they agree with the list below;
    // unresolved operands have no entry in that list.
    out["error_count"] = errors().size();
    out["warning_count"] = warnings().size();
    out["unresolved_count"] = unresolved_count;
    out["violations"] = std::move(list);
    return out;
}

MoveTypeReport Assignfit::check(const models::ASTNode& ast) {
    FERROWICK_PROFILE_FUNCTION();
    // Without this reset, names from an earlier tree would still resolve, and the count would run
    // on.
    _catalog = {};
    _unresolved_count = 0;
    std::vector<MoveTypeViolation> violations;
    // The catalog must be complete before any MOVE is looked at, as an operand missing from it is
    // treated as a literal.
    _build_catalog(ast);
    _check_moves(ast, violations);
    return MoveTypeReport{std::move(violations), _unresolved_count};
}

NameMap<std::string> Assignfit::get_catalog() const {
    NameMap<std::string> out;
    for (const auto& [key, category] : _catalog) out.set(key, std::string(name(category)));
    return out;
}

void Assignfit::_build_catalog(const models::ASTNode& node) {
    // A category depends on the picture text alone, and most items repeat a few pictures.
    std::unordered_map<std::string, DataCategory> by_picture;
    pre_order(node, [&](const models::ASTNode& visited) {
        const auto* item = models::node_cast<models::CobolDataItem>(&visited);
        // Items without a picture, such as groups, stay out of the catalog, so a MOVE that names
        // one is normally counted as unresolved.
        if (item == nullptr || !item->picture_clause) return;
        std::string key = support::strip(support::upper(item->name));
        if (key.empty()) return;
        const std::string& pattern = item->picture_clause->pattern;
        auto known = by_picture.find(pattern);
        if (known == by_picture.end()) known = by_picture.emplace(pattern, detail::_classify_picture(*item->picture_clause)).first;
        _catalog.set(std::move(key), known->second);
    });
}

void Assignfit::_check_moves(const models::ASTNode& node, std::vector<MoveTypeViolation>& violations) {
    pre_order(node, [&](const models::ASTNode& visited) {
        if (const auto* move = models::node_cast<models::statements::MoveStatement>(&visited)) {
            _validate_move(*move, violations);
        }
    });
}

void Assignfit::_validate_move(const models::statements::MoveStatement& stmt, std::vector<MoveTypeViolation>& violations) {
    // A corresponding MOVE names groups whose like-named members are paired, so the two named
    // operands say nothing about the categories involved.
    if (stmt.is_corresponding) return;
    const std::string source = support::strip(stmt.source.value_or(""));
    if (source.empty()) return;
    const DataCategory sc = _resolve_category(source);
    // Such a source ends the statement and counts once, however many targets follow: MOVE ZERO TO
    // A B adds 1. Each UNKNOWN target below adds 1 of its own, and the remaining targets are still
    // checked.
    if (sc == DataCategory::UNKNOWN || sc == DataCategory::FIGURATIVE) {
        ++_unresolved_count;
        return;
    }
    for (const std::string& target_text : stmt.targets) {
        const std::string target = support::strip(target_text);
        if (target.empty()) continue;
        const DataCategory tc = _resolve_category(target);
        if (tc == DataCategory::UNKNOWN) {
            ++_unresolved_count;
            continue;
        }
        const auto pair = std::find_if(MOVE_PAIRS.begin(), MOVE_PAIRS.end(),
                                       [&](const Pair& p) { return p.source == sc && p.target == tc; });
        if (pair == MOVE_PAIRS.end()) continue;
        std::string message;
        if (pair->kind == MoveViolationKind::ERROR) {
            message = "Illegal MOVE: cannot move " + std::string(name(sc)) + " item '" + source + "' to " +
                      std::string(name(tc)) + " item '" + target + "'";
        } else {
            message = "Suspicious MOVE: moving " + std::string(name(sc)) + " item '" + source + "' to " +
                      std::string(name(tc)) + " item '" + target + "' may lose data or cause runtime error";
        }
        // Names keep their written case; only the catalog lookup uses upper case. The source is
        // copied, not moved, because later targets need it again.
        violations.push_back({pair->kind, source, target, sc, tc, stmt.location, std::move(message)});
    }
}

// Expects trimmed text, which _validate_move supplies, since the catalog keys are trimmed and
// upper-cased. The catalog comes first, so a declared item takes precedence over a literal
// reading.
DataCategory Assignfit::_resolve_category(const std::string& name) const {
    if (const DataCategory* category = _catalog.find(support::upper(name))) return *category;
    return detail::_classify_literal(name);
}

}  // namespace ferrowick::analysis
