// Condition decomposition and the leaf builders of the constraint extraction.

#include <algorithm>
#include <unordered_map>

#include "ferrowick/analysis/constraints/internal.h"
#include "ferrowick/generators/data/storagemap.h"
#include "ferrowick/models/fielddefs.h"
#include "ferrowick/support/regex.h"
#include "ferrowick/support/text.h"

namespace ferrowick::analysis::detail::constraints {

using generators::data::ResolvedField;
using models::statements::CobolExpression;
using models::statements::ConditionalExpression;
using models::statements::LogicalExpression;
using models::statements::operand_text;

namespace {

// Keys are the operator names the condition parser stores. `comparison` looks here first, and an
// operator that is absent goes on to the condition-name and "IS ..." forms, so a missing entry
// shows up as "unparseable condition text", not as a wrong relation.
const std::unordered_map<std::string_view, std::string_view>& relational_ops() {
    static const std::unordered_map<std::string_view, std::string_view> table = {
        {"EQUAL", "eq"}, {"NOT_EQUAL", "ne"}, {"GREATER", "gt"}, {"LESS", "lt"}, {"GREATER_OR_EQUAL", "ge"}, {"LESS_OR_EQUAL", "le"},
    };
    return table;
}

// The operator that holds exactly when `op` fails, so "gt" becomes "le", not "lt". An op outside
// the table comes back unchanged, which is why set, class and figurative tests need the separate
// handling in `negated`.
std::string negated_op(std::string_view op) {
    static const std::unordered_map<std::string_view, std::string_view> table = {
        {"eq", "ne"}, {"ne", "eq"}, {"gt", "le"}, {"le", "gt"}, {"lt", "ge"}, {"ge", "lt"},
    };
    auto it = table.find(op);
    return std::string(it == table.end() ? op : it->second);
}

// The operator after its two sides change places: 5 < X is X > 5, so "lt" becomes "gt". This is a
// different mapping from `negated_op`, which would give "ge"; mixing them up moves the boundary
// value to the wrong arm.
std::string flipped_op(std::string_view op) {
    static const std::unordered_map<std::string_view, std::string_view> table = {
        {"eq", "eq"}, {"ne", "ne"}, {"gt", "lt"}, {"lt", "gt"}, {"ge", "le"}, {"le", "ge"},
    };
    auto it = table.find(op);
    return std::string(it == table.end() ? op : it->second);
}

// The three ALPHABETIC words share one op. `class_or_sign` therefore also stores the word itself
// in `values`, which is what still tells upper case from lower case afterwards.
std::optional<std::string_view> class_word_op(std::string_view word) {
    if (word == "NUMERIC") return "class_numeric";
    if (word == "ALPHABETIC" || word == "ALPHABETIC-UPPER" || word == "ALPHABETIC-LOWER") return "class_alphabetic";
    return std::nullopt;
}

// A sign test is a comparison with zero: POSITIVE is "gt", NEGATIVE "lt" and ZERO "eq", and
// `class_or_sign` supplies the value "0".
std::optional<std::string_view> sign_word_op(std::string_view word) {
    if (word == "POSITIVE") return "gt";
    if (word == "NEGATIVE") return "lt";
    if (word == "ZERO" || word == "ZEROS" || word == "ZEROES") return "eq";
    return std::nullopt;
}

// The lazy first group makes the leftmost operator win. Two-character operators stand before their
// one-character prefixes: were ">" tried before ">=", "A >= 5" would split into ">" and the right
// side "= 5".
const support::Regex& relational_text_re() {
    static const support::Regex re(R"(^(.*?)\s*(NOT\s*=|<>|>=|<=|=|>|<)\s*(.*)$)", support::RegexFlags::IGNORECASE);
    return re;
}

const support::Regex& bare_identifier_re() {
    static const support::Regex re(R"(^[A-Za-z][A-Za-z0-9-]*$)");
    return re;
}

// Keys are in upper case without blanks, so `parse_relational_text` has to squeeze its token
// first: "not  =" is found as "NOT=".
const std::unordered_map<std::string, std::string_view>& text_op_canon() {
    static const std::unordered_map<std::string, std::string_view> table = {
        {"=", "eq"}, {"<>", "ne"}, {"NOT=", "ne"}, {">=", "ge"}, {"<=", "le"}, {">", "gt"}, {"<", "lt"},
    };
    return table;
}

// `scope` is const, yet the list can grow because Scope refers to a list held elsewhere.
// `extract_expr` uses this to send reasons to a list of its own.
void reason(const Scope& scope, std::string_view message) { scope.unsupported.push_back(scope.origin + ": " + std::string(message)); }

// The name without its subscripts: "IN-KEY ( IX )" and "CELL (I, J) OF TAB" name the table's
// element field, whose cell fills every occurrence. Reference modification (a ':' inside the
// parentheses) names part of a field: nullopt.
std::optional<std::string> without_subscripts(std::string_view name) {
    std::string out;
    int depth = 0;
    char quote = 0;
    for (char c : name) {
        // Parentheses and colons inside a quoted subscript are skipped, so they change neither the
        // depth nor count as reference modification.
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            if (depth == 0) return std::string(name);  // a literal, not a name
            quote = c;
        } else if (c == '(') {
            ++depth;
            continue;
        } else if (c == ')') {
            // A closing parenthesis with no opener gives up at once, and a parenthesis still open
            // at the end does so after the loop. A malformed name is thus reported as unresolvable
            // and not looked up in a shortened form.
            if (--depth < 0) return std::nullopt;
            continue;
        } else if (c == ':' && depth > 0) {
            return std::nullopt;
        }
        // Just the text outside parentheses is kept, qualifiers included: "CELL (I, J) OF TAB"
        // becomes "CELL  OF TAB", with both inner blanks left in.
        if (depth == 0) out += c;
    }
    if (depth != 0) return std::nullopt;
    return support::strip(out);
}

// A quoted or numeric literal ('AA', -12.5): no data name is written so (a word has a letter
// and no quote), so it is not looked up.
bool is_literal(std::string_view text) {
    if (text.empty()) return false;
    if (text.front() == '\'' || text.front() == '"') return true;
    if (text.front() == '+' || text.front() == '-') text.remove_prefix(1);
    bool digit = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c != '.' && c != ',') {
            return false;
        }
    }
    // At least one digit is needed, so a lone "-" or "." is not a literal. A name such as
    // 100-TOTAL has already failed in the loop on its inner hyphen, since a sign is accepted in
    // front alone.
    return digit;
}

// Null covers three cases: a literal, a name with reference modification and a name the index does
// not know. Callers report them alike, or take the text as the value to compare with.
std::shared_ptr<const ResolvedField> resolve(const Scope& scope, std::string_view name) {
    if (is_literal(name)) return nullptr;
    const auto bare = without_subscripts(name);
    return bare ? resolve_field(scope, *bare) : nullptr;
}

// The class test or sign test of an "IS [NOT] word" condition.
std::optional<FieldConstraint> class_or_sign(const ConditionalExpression& expr, const std::string& word, bool is_not,
                                             bool negate, const Scope& scope) {
    // Two negations cancel: NOT (X IS NOT NUMERIC) arrives with both flags true and yields a plain
    // NUMERIC test.
    const bool effective = negate != is_not;
    const std::string* left = expr.left_operand ? operand_text(*expr.left_operand) : nullptr;
    const std::string name = left ? *left : std::string();
    if (support::strip_view(name).empty()) {
        reason(scope, "class/sign condition missing operand");
        return std::nullopt;
    }
    auto field = resolve(scope, support::strip_view(name));
    if (!field) {
        reason(scope, "unresolvable operand: " + name);
        return std::nullopt;
    }
    if (!is_fed(*field, scope)) {
        reason(scope, "field not boundary-fed: " + field->spec.qualified_name);
        return std::nullopt;
    }
    // A sign test carries its negation in the op, so NOT POSITIVE is "le" 0 and `negated` stays
    // false. The class test below keeps its op and sets `negated`, because there is no opposite op
    // for it.
    if (auto op = sign_word_op(word)) {
        return FieldConstraint{field, effective ? negated_op(*op) : std::string(*op), {"0"}, scope.origin};
    }
    if (auto op = class_word_op(word)) return FieldConstraint{field, std::string(*op), {word}, scope.origin, effective};
    reason(scope, "unsupported class condition: " + word + " (double-byte DBCS/KANJI tests are not modelled)");
    return std::nullopt;
}

// A failed test turns into no variants, not into one empty conjunction, which would mean a
// condition that holds for every input.
Variants single(std::optional<FieldConstraint> c) {
    if (!c) return {};
    return {{std::move(*c)}};
}

// Turns one leaf condition into its variants. An empty result means it could not be modelled and
// the reason is already recorded, so `extract_expr` adds none of its own.
Variants comparison(const ConditionalExpression& expr, bool negate, const Scope& scope) {
    const std::string& op = expr.operator_;
    if (auto it = relational_ops().find(op); it != relational_ops().end()) {
        const std::string* left = expr.left_operand ? operand_text(*expr.left_operand) : nullptr;
        if (!left) {
            reason(scope, "comparison operand is not a plain value");
            return {};
        }
        // A missing right side is passed on as empty text instead of being rejected here, so that
        // `build_relational` can name the field in its reason when the left side resolves.
        const std::string* right = expr.right_operand ? operand_text(*expr.right_operand) : nullptr;
        const std::string op_name = negate ? negated_op(it->second) : std::string(it->second);
        return build_relational(support::strip(*left), op_name, right ? support::strip(*right) : std::string(), scope);
    }
    if (op == "CONDITION_NAME") {
        const std::string* left = expr.left_operand ? operand_text(*expr.left_operand) : nullptr;
        return condition_name_value(left ? *left : std::string(), negate, scope);
    }
    // "IS NOT " has to be tested before "IS ", because it also starts with the shorter prefix; the
    // other order would read the class word of "IS NOT NUMERIC" as "NOT NUMERIC".
    if (op.starts_with("IS NOT ")) return single(class_or_sign(expr, op.substr(7), true, negate, scope));
    if (op.starts_with("IS ")) return single(class_or_sign(expr, op.substr(3), false, negate, scope));
    const Json raw = expr.get_metadata("raw_condition");
    const bool has_raw = raw.is_string() && !raw.get<std::string>().empty();
    reason(scope, "unparseable condition text: " + (has_raw ? raw.get<std::string>() : op));
    return {};
}

// Conjunctions are ropes over the leaves, so a long AND chain is built in linear time and
// flattened once.
struct Rope {
    std::vector<FieldConstraint> leaves;
    struct Node {
        // Index into `leaves`. The sentinel tells the two node kinds apart, and `left` and `right`
        // have meaning for joins alone.
        std::size_t leaf = SIZE_MAX;  // SIZE_MAX for a join
        std::size_t left = 0, right = 0;
        // Number of leaves below the node, added up in `join`. It lets `extract_expr` measure the
        // flattened result before anything is copied.
        std::size_t size = 1;
    };
    std::vector<Node> nodes;

    std::size_t leaf(FieldConstraint c) {
        leaves.push_back(std::move(c));
        nodes.push_back({leaves.size() - 1});
        return nodes.size() - 1;
    }
    // Adds one node and leaves both operands as they are, so many variants can share a subtree:
    // combining 2 variants with 3 costs 6 nodes and no constraint copies.
    std::size_t join(std::size_t a, std::size_t b) {
        nodes.push_back({SIZE_MAX, a, b, nodes[a].size + nodes[b].size});
        return nodes.size() - 1;
    }
    // Walks with its own stack, so the depth of a long AND chain does not use up the call stack.
    std::vector<FieldConstraint> flatten(std::size_t root) const {
        std::vector<FieldConstraint> out;
        out.reserve(nodes[root].size);
        std::vector<std::size_t> stack{root};
        while (!stack.empty()) {
            const Node& n = nodes[stack.back()];
            stack.pop_back();
            if (n.leaf != SIZE_MAX) {
                out.push_back(leaves[n.leaf]);
                continue;
            }
            // The right child is pushed first so that the left one is popped first, which puts the
            // conjuncts in the order of the source text.
            stack.push_back(n.right);
            stack.push_back(n.left);
        }
        return out;
    }
};

// The values of the one level-88 entry `name` names, each a single value or the two bounds of
// a THRU range; the parent's `condition_values` hold those of all its level-88 entries, and IF
// IN-BAD must not be met by IN-OK's value. A name that names the field itself (or is not found
// below the record) keeps them all, as single values.
std::vector<std::vector<std::string>> values_of_condition(const ResolvedField& field, std::string_view name) {
    std::string wanted = support::upper(support::strip_view(name));
    // Qualifiers are cut off because level-88 entries are compared by their simple name: "IN-OK OF
    // IN-REC" is searched as "IN-OK".
    if (auto cut = wanted.find_first_of(" ."); cut != std::string::npos) wanted.resize(cut);
    std::vector<std::vector<std::string>> entries;
    if (field.record) {
        for (const auto& node : field.record->find_all_by_type("ConditionNameItem")) {
            const auto* item = models::node_cast<models::ConditionNameItem>(node.get());
            if (!item || support::upper(item->name) != wanted) continue;
            for (const auto& text : item->values) {
                auto bounds = generators::data::detail::layout::condition_value_bounds(text, field.spec);
                if (!bounds.empty()) entries.push_back(std::move(bounds));
            }
            // The search ends at the first entry of that name with usable values; one whose values
            // gave no bounds is passed over.
            if (!entries.empty()) return entries;
        }
    }
    for (const auto& value : field.spec.condition_values) entries.push_back({value});
    return entries;
}

// "- 99999.99": the condition parser joins a sign and its number with a blank.
std::string signed_literal(const std::string& text) {
    // Text is changed only when a sign, a blank and then a digit or a decimal point follow one
    // another, so "- RATE" stays as it is. A quoted literal starts with its quote and is not
    // touched either.
    if (text.size() < 2 || (text[0] != '-' && text[0] != '+') || !support::is_space(static_cast<unsigned char>(text[1]))) return text;
    const std::string rest = support::strip(std::string_view(text).substr(1));
    if (rest.empty() || !((rest[0] >= '0' && rest[0] <= '9') || rest[0] == '.')) return text;
    return text[0] + rest;
}

// Past this many conjuncts over all variants a condition is not decomposed either.
constexpr std::size_t MAX_CONJUNCTS = 1'000'000;

}  // namespace

// The cache, when the scope has one, is keyed by the name as written, so two spellings of a field
// take two entries. Only hits are stored; an unknown name goes to the index again each time.
std::shared_ptr<const ResolvedField> resolve_field(const Scope& scope, std::string_view name) {
    if (scope.resolved) {
        if (auto known = scope.resolved->find(std::string(name)); known != scope.resolved->end()) return known->second;
    }
    auto field = scope.index.resolve(name);
    if (!field) return nullptr;
    auto shared = std::make_shared<const ResolvedField>(std::move(*field));
    if (scope.resolved) scope.resolved->emplace(std::string(name), shared);
    return shared;
}

// A field counts as fed when its whole record is, or when it is listed by its simple or its
// qualified name. The lookups use upper case, so `fed_names` must hold upper-case names.
bool is_boundary_fed(const ResolvedField& field, const std::unordered_set<std::string>& fed_names) {
    if (field.record && fed_names.contains(support::upper(field.record->name))) return true;
    return fed_names.contains(support::upper(field.spec.name)) || fed_names.contains(support::upper(field.spec.qualified_name));
}

namespace {

// The touchpoint whose status the field itself (not a group over it) holds.
std::shared_ptr<const BoundaryRef> own_status(const ResolvedField& field, const Scope& scope) {
    if (!scope.status_feeds) return nullptr;
    // The qualified name is tried first, so an entry for exactly this field wins over one that
    // merely shares its simple name.
    for (const auto* name : {&field.spec.qualified_name, &field.spec.name}) {
        if (auto it = scope.status_feeds->find(support::upper(*name)); it != scope.status_feeds->end()) return it->second;
    }
    return nullptr;
}

std::shared_ptr<const ResolvedField> status_group(const std::vector<ResolvedField>& members, const std::string& group,
                                                  const Scope& scope);

// A lone member of a status group (STAT1 of IN-STATUS): the touchpoint and where the member's
// bytes start in its status.
std::optional<std::pair<std::shared_ptr<const BoundaryRef>, std::int64_t>> member_status(const ResolvedField& field,
                                                                                        const Scope& scope) {
    if (!scope.status_feeds || field.spec.path.size() < 2) return std::nullopt;
    // Goes from the innermost group outwards and leaves out the field itself. For the path A.B.C
    // it tries B as "A.B" and then A as "A"; the outer groups still get their turn when an inner
    // one is not laid out as a status.
    for (auto end = field.spec.path.end() - 1; end != field.spec.path.begin(); --end) {
        const std::string& group = *(end - 1);
        // Only a group named as a status is read (the members' scan is over the whole index).
        const std::string qualified = support::upper(support::join(std::vector<std::string>(field.spec.path.begin(), end), "."));
        if (!scope.status_feeds->contains(support::upper(group)) && !scope.status_feeds->contains(qualified)) continue;
        const auto members = scope.index.group_members(group);
        if (members.empty()) continue;
        if (auto whole = status_group(members, group, scope)) {
            // The position is relative to the group: with the group at offset 10 and the member at
            // 11, `status_at` becomes 1, the second byte of the status.
            return std::pair{own_status(*whole, scope), field.spec.offset - whole->spec.offset};
        }
    }
    return std::nullopt;
}

}  // namespace

std::shared_ptr<const BoundaryRef> status_source(const ResolvedField& field, const Scope& scope) {
    if (auto own = own_status(field, scope)) return own;
    if (auto member = member_status(field, scope)) return member->first;
    return nullptr;
}

// A status field counts as an input even if `fed_names` does not list it, since the touchpoint's
// result decides its value.
bool is_fed(const ResolvedField& field, const Scope& scope) {
    return status_source(field, scope) || is_boundary_fed(field, scope.fed_names);
}

void mark_status_sources(Variants& variants, const Scope& scope) {
    if (!scope.status_feeds || scope.status_feeds->empty()) return;
    for (auto& variant : variants) {
        for (auto& c : variant) {
            // Constraints that already have a source are left alone; `group_comparison` sets it
            // for a whole status group.
            if (!c.field || c.status_of) continue;
            c.status_of = own_status(*c.field, scope);
            if (c.status_of) continue;
            if (auto member = member_status(*c.field, scope)) {
                c.status_of = member->first;
                // Set for a lone member only. A field that is the complete status keeps
                // `status_at` empty.
                c.status_at = member->second;
            }
        }
    }
}

// The value a field keeps for the whole run, or nullopt when that cannot be shown. A change to the
// record or to a group above the field changes its bytes too, so each name on the path is checked,
// not just the field's own. Without a `changed_words` set nothing counts as constant.
std::optional<std::string> constant_value(const ResolvedField& field, const Scope& scope) {
    if (!scope.changed_words || field.section != "working_storage" || !field.spec.value_clause) return std::nullopt;
    if (field.record && scope.changed_words->contains(support::upper(field.record->name))) return std::nullopt;
    for (const auto& part : field.spec.path) {
        if (scope.changed_words->contains(support::upper(part))) return std::nullopt;
    }
    return generators::data::detail::layout::literal_cell(*field.spec.value_clause, field.spec);
}

std::optional<std::string> dfhresp_value(std::string_view text) {
    static const std::unordered_map<std::string_view, int> codes = {
        {"NORMAL", 0},    {"ERROR", 1},     {"EOF", 4},        {"EODS", 5},       {"EOC", 6},
        {"DSIDERR", 12},  {"FILENOTFOUND", 12}, {"NOTFND", 13}, {"DUPREC", 14},   {"DUPKEY", 15},
        {"INVREQ", 16},   {"IOERR", 17},    {"NOSPACE", 18},   {"NOTOPEN", 19},   {"ENDFILE", 20},
        {"ILLOGIC", 21},  {"LENGERR", 22},  {"QZERO", 23},     {"ITEMERR", 26},   {"PGMIDERR", 27},
        {"TRANSIDERR", 28}, {"ENDDATA", 29}, {"MAPFAIL", 36},  {"QIDERR", 44},    {"SYSIDERR", 53},
        {"NOTAUTH", 70},  {"DISABLED", 84},
    };
    // Blanks are dropped first, so "DFHRESP ( NOTFND )" becomes "DFHRESP(NOTFND)". The prefix has
    // 8 characters and the closing parenthesis 1, which leaves 15 - 9 = 6 characters, NOTFND, and
    // the result "13". An unlisted name gives nullopt.
    std::string word;
    for (char c : support::upper(text)) {
        if (!support::is_space(static_cast<unsigned char>(c))) word += c;
    }
    if (!word.starts_with("DFHRESP(") || !word.ends_with(")")) return std::nullopt;
    auto it = codes.find(std::string_view(word).substr(8, word.size() - 9));
    if (it == codes.end()) return std::nullopt;
    return std::to_string(it->second);
}

// Removes one matching pair of quotes after trimming. The size check keeps a single quote
// character from being taken as both ends of a pair.
std::string strip_quotes(std::string_view text) {
    std::string_view s = support::strip_view(text);
    if (s.size() >= 2 && s.front() == s.back() && (s.front() == '"' || s.front() == '\'')) return std::string(s.substr(1, s.size() - 2));
    return std::string(s);
}

// Returns the word as written, in upper case, without merging synonyms such as ZERO and ZEROS.
// Quotes must still be on the text when it gets here: 'SPACES' in quotes is an ordinary literal
// and does not match.
std::optional<std::string> figurative_name(std::string_view text) {
    static const std::unordered_set<std::string_view> names = {
        "SPACE", "SPACES", "ZERO", "ZEROS", "ZEROES", "LOW-VALUE", "LOW-VALUES", "HIGH-VALUE", "HIGH-VALUES",
        "QUOTE", "QUOTES", "NULL", "NULLS",
    };
    std::string name = support::upper(support::strip_view(text));
    if (!names.contains(name)) return std::nullopt;
    return name;
}

namespace {

// A status group (FILE STATUS IS IN-STATUS, a group of STAT1 and STAT2) as one field of its
// members' bytes, so that it gets one whole status; nullptr for any other group.
std::shared_ptr<const ResolvedField> status_group(const std::vector<ResolvedField>& members, const std::string& group,
                                                  const Scope& scope) {
    const auto& first = members.front();
    std::string name = support::upper(support::strip_view(group));
    if (auto cut = name.find_first_of(" ("); cut != std::string::npos) name.resize(cut);
    auto at = std::find(first.spec.path.begin(), first.spec.path.end(), name);
    if (at == first.spec.path.end()) return nullptr;
    generators::data::FieldSpec spec;
    spec.name = name;
    spec.path.assign(first.spec.path.begin(), at + 1);
    spec.qualified_name = support::join(spec.path, ".");
    spec.column = spec.qualified_name;
    spec.offset = first.spec.offset;
    for (const auto& member : members) {
        // DISPLAY members one after another: no table, no REDEFINES over another member.
        if (member.spec.usage != "DISPLAY" || member.spec.occurs != 1 || member.spec.storage_size != member.spec.size ||
            member.spec.offset != first.spec.offset + spec.size) {
            return nullptr;
        }
        spec.size += member.spec.size;
    }
    spec.storage_size = spec.size;
    auto whole = std::make_shared<const ResolvedField>(ResolvedField{std::move(spec), first.section, first.record});
    // The layout alone is not enough: the group must itself be listed as a status, so a non-null
    // result has an `own_status`.
    return own_status(*whole, scope) ? whole : nullptr;
}

// A group compared with a quoted literal is its members compared with their slices of it (the
// literal padded with spaces): equal when every member is, different when one is. Only groups
// of DISPLAY members laid one after another without tables; nullopt when `group` is no such
// group or `literal` no quoted literal.
std::optional<Variants> group_comparison(const std::string& group, const std::string& op, const std::string& literal,
                                         const Scope& scope) {
    const std::string_view text = support::strip_view(literal);
    if (op != "eq" && op != "ne") return std::nullopt;
    if (text.size() < 2 || (text.front() != '\'' && text.front() != '"') || text.back() != text.front()) return std::nullopt;
    const auto members = scope.index.group_members(group);
    if (members.empty()) return std::nullopt;
    const std::string value = strip_quotes(text);
    // A status is kept as one field with the full value. Split into members, "ne" would become
    // separate alternatives instead of one test on the touchpoint's result.
    if (auto whole = status_group(members, group, scope)) {
        FieldConstraint c{whole, op, {value}, scope.origin};
        c.status_of = status_source(*whole, scope);
        return Variants{{std::move(c)}};
    }
    // Starts as one empty conjunction. Comparing a group of two 2-byte members with 'AB12' gives
    // one variant {first = AB, second = 12} for "eq", and two variants {first not AB}, {second not
    // 12} for "ne".
    Variants out{{}};
    std::int64_t at = 0;
    for (const auto& member : members) {
        const auto& spec = member.spec;
        if (spec.usage != "DISPLAY" || spec.occurs != 1 || spec.storage_size != spec.size ||
            spec.offset != members.front().spec.offset + at) {
            return std::nullopt;
        }
        if (!is_fed(member, scope)) {
            reason(scope, "field not boundary-fed: " + spec.qualified_name);
            // An empty list, not nullopt: the group was recognised and its reason recorded, so
            // `build_relational` must stop here and not try the other side or add a second reason.
            return Variants{};
        }
        const std::string slice = support::rstrip(support::substr_cp(value, static_cast<std::size_t>(at), static_cast<std::size_t>(spec.size)));
        FieldConstraint c{std::make_shared<const ResolvedField>(member), op, {slice}, scope.origin};
        if (op == "eq") {
            // Equality needs all slices at once, so the conjuncts gather in a single variant.
            out.front().push_back(std::move(c));
        } else if (out.size() == 1 && out.front().empty()) {
            // The first difference goes into the initial empty conjunction. Left empty, that
            // conjunction would remain as an alternative that any input satisfies.
            out.front().push_back(std::move(c));
        } else {
            out.push_back({std::move(c)});
        }
        at += spec.size;
    }
    return out;
}

}  // namespace

// Both operands are raw text and either may be the field. Two fields become a constant test or a
// relation through `other`; one field is tested against the other side's text; with no field at
// all, a group against a literal is tried. An empty result has its reason recorded.
Variants build_relational(const std::string& left, std::string op, const std::string& right, const Scope& scope) {
    if (left.empty()) {
        reason(scope, "comparison missing left operand");
        return {};
    }
    auto left_field = resolve(scope, left);
    auto right_field = right.empty() ? nullptr : resolve(scope, right);
    if (left_field && right_field) {
        // A field that keeps its VALUE throughout is that value.
        auto against_constant = [&](const std::shared_ptr<const ResolvedField>& fed, const std::string& rel,
                                    const std::string& cell) -> Variants {
            // An empty cell of a non-numeric field stands for blanks, so it becomes a SPACES test,
            // which can express equality and inequality but no ordering.
            if (!cell.empty() || fed->spec.category == generators::data::FieldCategory::NUMERIC) {
                return {{FieldConstraint{fed, rel, {cell}, scope.origin}}};
            }
            if (rel != "eq" && rel != "ne") {
                reason(scope, "unsupported relational comparison against figurative constant");
                return {};
            }
            return {{FieldConstraint{fed, "figurative", {"SPACES"}, scope.origin, rel == "ne"}}};
        };
        // Used when exactly one side is an input. If the other side is no constant, control falls
        // through to the loop below, which reports that side as not boundary-fed.
        if (is_fed(*left_field, scope) && !is_fed(*right_field, scope)) {
            if (auto cell = constant_value(*right_field, scope)) return against_constant(left_field, op, *cell);
        } else if (is_fed(*right_field, scope) && !is_fed(*left_field, scope)) {
            if (auto cell = constant_value(*left_field, scope)) return against_constant(right_field, flipped_op(op), *cell);
        }
        // Both inputs: the relation is solved with both fields together.
        for (const auto* side : {&left_field, &right_field}) {
            if (!is_fed(**side, scope)) {
                reason(scope, "field not boundary-fed: " + (*side)->spec.qualified_name);
                return {};
            }
        }
        // Compares the fields by value, so two spellings of the same field are caught as well.
        // Such a relation does not depend on the input.
        if (*left_field == *right_field) {
            reason(scope, "comparison of a field with itself: " + left_field->spec.qualified_name);
            return {};
        }
        FieldConstraint c{left_field, op, {}, scope.origin};
        c.other = right_field;
        return {{std::move(c)}};
    }
    std::shared_ptr<const ResolvedField> field;
    std::string value;
    if (right_field) {
        field = right_field;
        value = left;
        // The constraint is written with the field on the left, so the operator turns with the
        // operands: 100 < IN-AMT becomes IN-AMT "gt" 100.
        op = flipped_op(op);
    } else if (left_field) {
        field = left_field;
        value = right;
    } else {
        if (auto slices = group_comparison(left, op, right, scope)) return std::move(*slices);
        if (auto slices = group_comparison(right, flipped_op(op), left, scope)) return std::move(*slices);
        reason(scope, "unresolvable operand(s) in comparison: " + support::repr(left) + " / " + support::repr(right));
        return {};
    }
    if (!is_fed(*field, scope)) {
        reason(scope, "field not boundary-fed: " + field->spec.qualified_name);
        return {};
    }
    if (value.empty()) {
        reason(scope, "comparison missing operand for field " + field->spec.qualified_name);
        return {};
    }
    // Has to come before the quotes are removed, or the literal 'ZERO' would be read as the
    // figurative constant.
    if (auto name = figurative_name(value)) {
        if (op != "eq" && op != "ne") {
            reason(scope, "unsupported relational comparison against figurative constant");
            return {};
        }
        return {{FieldConstraint{field, "figurative", {*name}, scope.origin, op == "ne"}}};
    }
    if (auto code = dfhresp_value(value)) return {{FieldConstraint{field, op, {*code}, scope.origin}}};
    // The sign is joined before unquoting, so "- 5" becomes "-5" while a quoted '- 5' keeps its
    // blank.
    return {{FieldConstraint{field, op, {strip_quotes(signed_literal(value))}, scope.origin}}};
}

Variants parse_relational_text(const std::optional<std::string>& text, const Scope& scope) {
    const std::string stripped = support::strip(text.value_or(""));
    if (stripped.empty()) {
        reason(scope, "SEARCH WHEN has no condition text");
        return {};
    }
    if (auto m = relational_text_re().match(stripped)) {
        std::string token;
        for (char c : support::upper(support::strip_view(m->group(2).value_or("")))) {
            if (!support::is_space(static_cast<unsigned char>(c))) token += c;
        }
        const std::string left = support::strip(m->group(1).value_or(""));
        auto op = text_op_canon().find(token);
        // An operator with nothing on its left is not a relation. The text then falls through to
        // the last reason, as the bare-identifier pattern admits no operator characters.
        if (op != text_op_canon().end() && !left.empty()) {
            return build_relational(left, std::string(op->second), support::strip(m->group(3).value_or("")), scope);
        }
    }
    if (bare_identifier_re().match(stripped)) return condition_name_value(stripped, false, scope);
    reason(scope, "SEARCH WHEN condition text not structurally parseable: " + stripped);
    return {};
}

Variants condition_name_value(const std::string& name, bool negate, const Scope& scope) {
    if (support::strip_view(name).empty()) {
        reason(scope, "condition-name test missing operand");
        return {};
    }
    auto field = resolve(scope, support::strip_view(name));
    if (!field) {
        reason(scope, "unresolvable operand: " + name);
        return {};
    }
    // A name that resolves to a field without level-88 values is no condition, so there is nothing
    // to test it against.
    if (field->spec.condition_values.empty()) {
        reason(scope, "bare condition name resolves to a non-condition field: " + field->spec.qualified_name);
        return {};
    }
    if (!is_fed(*field, scope)) {
        reason(scope, "field not boundary-fed: " + field->spec.qualified_name);
        return {};
    }
    // Single values form one set test; each THRU range is an interval of its own.
    std::vector<std::string> singles;
    std::vector<std::pair<std::string, std::string>> ranges;
    for (auto& entry : values_of_condition(*field, name)) {
        if (entry.size() == 2) {
            ranges.emplace_back(std::move(entry[0]), std::move(entry[1]));
        } else {
            singles.push_back(std::move(entry.front()));
        }
    }
    auto make = [&](const char* op, std::vector<std::string> values) { return FieldConstraint{field, op, std::move(values), scope.origin}; };
    // A condition with the values 1 and 5 THRU 9 gives two variants: {in_set 1} and {ge 5, le 9}.
    // The bounds of a range share a variant because both must hold.
    if (!negate) {
        Variants out;
        if (!singles.empty()) out.push_back({make("in_set", singles)});
        for (const auto& [lo, hi] : ranges) out.push_back({make("ge", {lo}), make("le", {hi})});
        return out;
    }
    // Outside every value: not one of the singles, and below or above each range.
    Variants out{{}};
    if (!singles.empty()) out.front().push_back(make("not_in_set", singles));
    for (const auto& [lo, hi] : ranges) {
        // Each range doubles the alternatives: not (1, 5 THRU 9) becomes {not_in_set 1, lt 5} and
        // {not_in_set 1, gt 9}. Eight ranges make 256 variants; a ninth would make 512 and is
        // refused.
        auto next = conjoin(out, {{make("lt", {lo})}, {make("gt", {hi})}});
        if (!next) {
            reason(scope, "condition has more than 256 alternatives; not modelled");
            return {};
        }
        out = std::move(*next);
    }
    return out;
}

// Turns a condition tree into a list of alternatives, each a conjunction that satisfies the
// condition, or its negation when `negate` is set. The tree is walked in post-order on an explicit
// stack: each finished node leaves exactly one entry in `results`, which its parent takes up. An
// empty list means that nothing could be modelled.
Variants extract_expr(const CobolExpression* root, bool negate, const Scope& scope) {
    // Reasons go to a local list first: a condition that overflows keeps only its own reason.
    std::vector<std::string> reasons;
    const Scope local{scope.index, scope.fed_names, scope.origin, reasons, scope.status_feeds, scope.changed_words, scope.resolved};
    Rope rope;
    struct Frame {
        const CobolExpression* node;
        bool negate;
        bool expanded = false;
    };
    std::vector<Frame> stack{{root, negate}};
    std::vector<std::vector<std::size_t>> results;
    bool overflow = false;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        // The node and its negation are copied out because pushing the children may move the
        // stack's storage and leave `frame` dangling.
        const CobolExpression* node = frame.node;
        const bool negated = frame.negate;
        const auto* logical = models::node_cast<LogicalExpression>(node);
        if (logical && logical->operator_ == "NOT" && logical->left_condition) {
            // NOT is pushed down: its operand stands in its place with the negation flipped.
            frame = {logical->left_condition.get(), !negated};
            continue;
        }
        if (logical && !frame.expanded && (logical->operator_ == "AND" || logical->operator_ == "OR")) {
            frame.expanded = true;
            // The right child goes in first, so the left one is finished first and its result lies
            // below the right one's. The combining step relies on this when it takes `right` off
            // before `left`.
            stack.push_back({logical->right_condition.get(), negated});
            stack.push_back({logical->left_condition.get(), negated});
            continue;
        }
        stack.pop_back();
        std::vector<std::size_t> result;
        if (!node) {
            reason(local, "missing condition expression");
        } else if (logical && (logical->operator_ == "AND" || logical->operator_ == "OR")) {
            std::vector<std::size_t> right = std::move(results.back());
            results.pop_back();
            std::vector<std::size_t> left = std::move(results.back());
            results.pop_back();
            // Negation swaps AND and OR while the operands carry their own negation: NOT (A OR B)
            // is handled as NOT A AND NOT B.
            const bool conjunction = (logical->operator_ == "AND") != negated;
            if (overflow) {
            } else if (conjunction) {
                // If one side could not be modelled, the whole conjunction is dropped, since the
                // other side alone would not guarantee the condition. An OR keeps the side it has,
                // because that side satisfies the condition by itself.
                if (!left.empty() && !right.empty()) {
                    // Checked before anything is joined: 17 variants against 16 would be 272 and
                    // set `overflow`. The walk still goes on, with empty results, so that
                    // `results` stays in step.
                    if (left.size() * right.size() > MAX_VARIANTS) {
                        overflow = true;
                    } else {
                        for (std::size_t l : left) {
                            for (std::size_t r : right) result.push_back(rope.join(l, r));
                        }
                    }
                }
            } else if (left.size() + right.size() > MAX_VARIANTS) {
                overflow = true;
            } else {
                result = std::move(left);
                result.insert(result.end(), right.begin(), right.end());
            }
        } else if (logical) {
            reason(local, "unsupported logical operator: " + logical->operator_);
        } else if (const auto* conditional = models::node_cast<ConditionalExpression>(node)) {
            for (auto& variant : comparison(*conditional, negated, local)) {
                std::size_t joined = SIZE_MAX;
                for (auto& c : variant) {
                    const std::size_t leaf = rope.leaf(std::move(c));
                    // The conjuncts of one variant are chained from the left, which keeps their
                    // order when flattened.
                    joined = joined == SIZE_MAX ? leaf : rope.join(joined, leaf);
                }
                if (joined != SIZE_MAX) result.push_back(joined);
            }
        } else {
            reason(local, "unsupported expression node: " + node->class_name());
        }
        results.push_back(std::move(result));
    }
    std::size_t total = 0;
    if (!overflow) {
        for (std::size_t v : results.back()) total += rope.nodes[v].size;
    }
    if (overflow || total > MAX_CONJUNCTS) {
        reason(scope, "condition has more than 256 alternatives; not modelled");
        return {};
    }
    scope.unsupported.insert(scope.unsupported.end(), reasons.begin(), reasons.end());
    Variants variants;
    for (std::size_t v : results.back()) variants.push_back(rope.flatten(v));
    mark_status_sources(variants, scope);
    return variants;
}

// Collects the operand texts of the leaves from left to right. They are neither resolved nor
// filtered, so literals and repeated names are in the list too.
std::vector<std::string> condition_field_names(const CobolExpression* root) {
    std::vector<std::string> names;
    std::vector<const CobolExpression*> stack{root};
    while (!stack.empty()) {
        const CobolExpression* node = stack.back();
        stack.pop_back();
        if (const auto* logical = models::node_cast<LogicalExpression>(node)) {
            stack.push_back(logical->right_condition.get());
            stack.push_back(logical->left_condition.get());
        } else if (const auto* conditional = models::node_cast<ConditionalExpression>(node)) {
            for (const auto* side : {&conditional->left_operand, &conditional->right_operand}) {
                const std::string* text = *side ? operand_text(**side) : nullptr;
                if (text && !support::strip_view(*text).empty()) names.push_back(support::strip(*text));
            }
        }
    }
    return names;
}

// Combines two lists so that both conditions hold: every left variant with every right one. A list
// holding one empty conjunction changes nothing, while an empty list makes the result empty.
// Nullopt means too large, which callers must keep apart from empty.
std::optional<Variants> conjoin(const Variants& a, const Variants& b) {
    if (a.size() * b.size() > MAX_VARIANTS) return std::nullopt;
    // Nested arms copy their prefix, so the joined size is bounded as well.
    std::size_t a_conjuncts = 0, b_conjuncts = 0;
    for (const auto& v : a) a_conjuncts += v.size();
    for (const auto& v : b) b_conjuncts += v.size();
    // The exact size of the result, as each left variant is copied once per right variant and the
    // reverse. Variants of 2 and 1 conjuncts joined with two of 1 give 3 * 2 + 2 * 2 = 10.
    if (a_conjuncts * b.size() + b_conjuncts * a.size() > MAX_JOINED_CONJUNCTS) return std::nullopt;
    Variants out;
    for (const auto& left : a) {
        for (const auto& right : b) {
            auto& both = out.emplace_back(left);
            both.insert(both.end(), right.begin(), right.end());
        }
    }
    return out;
}

// Inverts one constraint and keeps its field, values and status source. Applying it twice gives
// the constraint back.
FieldConstraint negated(FieldConstraint c) {
    if (c.op == "in_set") {
        c.op = "not_in_set";
    } else if (c.op == "not_in_set") {
        c.op = "in_set";
    } else if (c.op == "figurative" || c.op == "class_numeric" || c.op == "class_alphabetic") {
        c.negated = !c.negated;
    } else {
        c.op = negated_op(c.op);
    }
    return c;
}

// A conjunction fails when one of its members does, and all conjunctions must fail together. (A
// AND B) OR C becomes {not A, not C} and {not B, not C}. An empty list negates to one empty
// conjunction, which holds for every input, so a caller must first rule out that the list is empty
// because the condition was not modelled.
std::optional<Variants> negation(const Variants& variants) {
    Variants out{{}};
    for (const auto& conjunction : variants) {
        Variants any_fails;
        for (const auto& c : conjunction) any_fails.push_back({negated(c)});
        auto next = conjoin(out, any_fails);
        if (!next) return std::nullopt;
        out = std::move(*next);
    }
    return out;
}

// A single variant keeps the plain id; several become "id#1", "id#2" and so on. No variants
// register no arm. An arm that already has the same id is replaced through `set_arm`.
void register_variants(BranchConstraints& branch, const std::string& base_id, Variants variants) {
    if (variants.size() == 1) {
        branch.set_arm(base_id, std::move(variants.front()));
        return;
    }
    for (std::size_t i = 0; i < variants.size(); ++i) branch.set_arm(base_id + "#" + std::to_string(i + 1), std::move(variants[i]));
}

// For example "CHECK-IN@57:12". A missing or empty paragraph becomes "?", and a missing location
// "@?:?", so decisions without a location in the same paragraph get the same id.
std::string branch_id(const std::optional<std::string>& paragraph, const std::optional<models::SourceLocation>& location) {
    const std::string name = paragraph && !paragraph->empty() ? *paragraph : "?";
    if (!location) return name + "@?:?";
    // Where the decision's text stands: its line as labels show it ("57", "CUSTPROC.cpy:2").
    return name + "@" + location->line_label() + ":" + std::to_string(location->origin().column);
}

}  // namespace ferrowick::analysis::detail::constraints
