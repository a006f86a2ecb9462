/*
 * Joins three findings into one report: procedures that are not reached, data items that nothing
 * names, and paragraphs that repeat each other. For the last, the nested statements of each
 * paragraph are flattened into a fingerprint that can be hashed and compared by value. Paragraphs
 * are first grouped on their texts as rendered. Those without an exact twin then get their names
 * replaced by numbered placeholders and are grouped again, so that copies with renamed items match
 * too. The second grouping overwrites the fingerprints used by the first, so the order of the two
 * is fixed.
 */
#include "ferrowick/analysis/redundancy.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <unordered_set>
#include <utility>
#include <variant>

#include "ferrowick/analysis/routegraph/guardphrase.h"
#include "ferrowick/lexer.h"
#include "ferrowick/models/statements/control.h"
#include "ferrowick/support/json.h"
#include "ferrowick/support/profiler.h"
#include "ferrowick/support/text.h"

namespace ferrowick::analysis {

namespace {

using namespace models::statements;
using models::ASTNode;
using routegraph::render_guardphrase;

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// A digit or hyphen can continue a token but not start one, since replace_names enters a token
// only at a letter. An underscore or a byte from 0x80 up ends it.
bool is_token_char(char c) { return is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '-'; }

// The text form of a selector entry: a text as it is, a number in decimal, nothing for null.
std::string text_form(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return {};
    return support::dumps(value);
}

// A missing key and a null value both give the empty text, so selectors that differ only in this
// have the same fingerprint text.
std::string entry_text(const Json& map, const char* key) {
    auto it = map.find(key);
    return it == map.end() ? std::string() : text_form(*it);
}

// The shifted seed goes into each step, so the result depends on the order of the values and not
// just on which ones occur.
void hash_combine(std::size_t& seed, std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

}  // namespace

// ---------------------------------------------------------------- fingerprint values

std::size_t FingerprintBuilder::text(std::string text) {
    value_.marks_.push_back(Fingerprint::Mark::TEXT);
    value_.texts_.push_back(std::move(text));
    // The index counts texts, not marks. It is the slot number by which fill and text_at reach
    // this text later.
    return value_.texts_.size() - 1;
}

// Must come after the last fill, since the hash covers the texts as they stand now. The value is
// moved out, so the builder is spent afterwards.
Fingerprint FingerprintBuilder::finish() {
    std::size_t seed = value_.marks_.size();
    for (Fingerprint::Mark mark : value_.marks_) hash_combine(seed, static_cast<std::size_t>(mark));
    for (const std::string& text : value_.texts_) hash_combine(seed, std::hash<std::string>{}(text));
    value_.hash_ = seed;
    return std::move(value_);
}

// The marks OPEN, TEXT, OPEN, CLOSE, ABSENT, CLOSE with the one text IF give ('IF', (), None). The
// texts are stored apart from the marks, so each TEXT mark takes the next one in turn.
std::string Fingerprint::to_string() const {
    std::string out;
    std::size_t text = 0;
    bool first = true;  // no separator right after an opening parenthesis
    for (Mark mark : marks_) {
        if (mark == Mark::CLOSE) {
            out += ')';
            first = false;
            continue;
        }
        if (!first) out += ", ";
        first = mark == Mark::OPEN;
        switch (mark) {
            case Mark::OPEN: out += '('; break;
            case Mark::ABSENT: out += "None"; break;
            case Mark::TEXT: out += support::repr(texts_[text++]); break;
            // Handled before the switch; the case is here so that the switch covers the whole
            // enum.
            case Mark::CLOSE: break;
        }
    }
    return out;
}

// ---------------------------------------------------------------- fingerprinter

namespace detail {

namespace {

// `text` with every name outside quotes replaced: `append_placeholder(out, name)` appends the
// placeholder of the name (upper case) to `out`. Reserved words and quoted literals stay.
template <class AppendPlaceholder>
std::string replace_names(std::string_view text, AppendPlaceholder&& append_placeholder) {
    std::string out;
    out.reserve(text.size());
    std::string key;  // the upper-cased token, one buffer for the whole text
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\'' || c == '"') {
            const std::size_t close = text.find(c, i + 1);
            // A quote with no partner is no literal. It falls through, is copied as an ordinary
            // character, and the names after it are still replaced.
            if (close != std::string_view::npos) {
                out.append(text.substr(i, close + 1 - i));
                i = close + 1;
                continue;
            }
        }
        // Digits, blanks and signs are copied one at a time until a letter starts a token, so in
        // 12AB the 12 is copied and AB is the token.
        if (!is_ascii_letter(c)) {
            out += c;
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < text.size() && is_token_char(text[i])) ++i;
        const std::string_view token = text.substr(start, i - start);
        key.assign(token);
        for (char& b : key) b = support::ascii_upper(b);
        // The upper-cased key serves only for the lookup. A reserved word is copied in its written
        // case, so the same word in another case remains a different text.
        if (NON_IDENTIFIER_WORDS().contains(key)) {
            out.append(token);
            continue;
        }
        append_placeholder(out, key);
    }
    return out;
}

// Appends "ID1", "ID2", ... for name number `number`.
void append_placeholder(std::string& out, std::size_t number) {
    // Room for the 20 digits of the largest 64-bit number. to_chars writes no terminating null, so
    // the end pointer marks where the digits stop.
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), number).ptr;
    out += "ID";
    out.append(digits, end);
}

}  // namespace

std::string Fingerprinter::_normalize_text(std::string_view text, bool type2,
                                           std::unordered_map<std::string, std::string>& id_map) {
    // With type2 off, or for an empty text, the text is returned unchanged and no name is
    // numbered.
    if (text.empty() || !type2) return std::string(text);
    return replace_names(text, [&](std::string& out, const std::string& name) {
        // Numbers follow first appearance and live in the caller's map, so texts normalised with
        // the same map share them. From an empty map, WS-A + WS-B > WS-A becomes ID1 + ID2 > ID1.
        // The size is read before the new entry goes in, hence the + 1.
        auto it = id_map.find(name);
        if (it == id_map.end()) {
            std::string placeholder;
            append_placeholder(placeholder, id_map.size() + 1);
            it = id_map.emplace(name, std::move(placeholder)).first;
        }
        out.append(it->second);
    });
}

// Works like _normalize_text but numbers names through the object's own list, so a name keeps its
// placeholder across all texts handled by one Fingerprinter.
std::string Fingerprinter::_norm(std::string_view text) {
    if (text.empty() || !_type2) return std::string(text);
    return replace_names(text, [&](std::string& out, const std::string& name) {
        append_placeholder(out, _name_number(name));
    });
}

// Gives the number of a name, counted from 1 in order of first sight; it is always the name's
// place in _names plus one. Short lists are searched directly, and from 16 names on a hash index
// takes over.
std::size_t Fingerprinter::_name_number(const std::string& name) {
    constexpr std::size_t FEW = 16;
    if (_names.size() < FEW) {
        const auto it = std::find(_names.begin(), _names.end(), name);
        if (it != _names.end()) return static_cast<std::size_t>(it - _names.begin()) + 1;
    } else {
        // Filled once, at the first call that finds 16 names in the list. After that each new name
        // goes into both the index and the list, which keeps them in step.
        if (_name_index.empty()) {
            for (std::size_t i = 0; i < _names.size(); ++i) _name_index.emplace(_names[i], i + 1);
        }
        // The size is read before the name is added. With 16 names known, a new one gets 17, while
        // the fifth is found and gives 5.
        const auto [it, added] = _name_index.emplace(name, _names.size() + 1);
        if (!added) return it->second;
    }
    _names.push_back(name);
    return _names.size();
}

// Renders a WHEN selector as one text, with a prefix for its kind so that a range and a condition
// do not read alike. A Range from 1 to 5 gives RANGE:1..5. A selector that is no object is taken
// by its plain text form.
std::string Fingerprinter::_selector_text(const Json& selector) {
    if (!selector.is_object()) return text_form(selector);
    const std::string type = entry_text(selector, "type");
    if (type == "Range") return "RANGE:" + entry_text(selector, "start") + ".." + entry_text(selector, "end");
    if (type == "Condition") return "COND:" + entry_text(selector, "text");
    return type + ":" + entry_text(selector, "value");
}

// The statement tree is walked with a stack of steps in fingerprint order, so texts are
// normalised (and placeholders numbered) in the order the design fixes, without recursion.
// A step's text is a view into the model, into a literal or into `made`, which keeps the
// texts rendered here (a deque, so that they stay where they are while it grows).
Fingerprint Fingerprinter::fingerprint_paragraph(const models::CobolParagraph& para) {
    struct Step {
        // RAW text enters the fingerprint unchanged and NORM text goes through _norm. STATEMENT is
        // replaced by the steps of its node when popped. SLOT reserves a place for a text that the
        // matching FILL supplies later.
        enum class Kind : std::uint8_t { OPEN, CLOSE, ABSENT, RAW, NORM, STATEMENT, SLOT, FILL } kind;
        std::string_view text;
        const ASTNode* node = nullptr;
    };
    FingerprintBuilder out;
    std::deque<std::string> made;
    std::vector<Step> stack;
    std::vector<Step> steps;  // the steps of one statement, in order
    std::vector<std::size_t> slots;  // reserved UNTIL texts, innermost last
    auto keep = [&](std::string text) -> std::string_view { return made.emplace_back(std::move(text)); };
    // Adds a bracketed list of statements. An empty list and a null one both give an empty pair of
    // brackets.
    auto statements = [&](const models::NodeList* list) {
        steps.push_back({Step::Kind::OPEN, {}});
        if (list) {
            for (const auto& statement : *list) steps.push_back({Step::Kind::STATEMENT, {}, statement.get()});
        }
        steps.push_back({Step::Kind::CLOSE, {}});
    };
    auto raw = [&](std::string_view text) { steps.push_back({Step::Kind::RAW, text}); };
    auto norm = [&](std::string_view text) { steps.push_back({Step::Kind::NORM, text}); };
    auto open = [&] { steps.push_back({Step::Kind::OPEN, {}}); };
    auto close = [&] { steps.push_back({Step::Kind::CLOSE, {}}); };

    out.reserve(64, 16);  // a paragraph of a few statements grows no buffer
    // Only the slot list starts afresh. Name numbers and leaf_count carry on from an earlier call,
    // which is why _fingerprint_all makes a new Fingerprinter for each paragraph.
    _normalised_slots.clear();
    statements(&para.statements);
    // Reversed, because the stack is popped from its end and the steps have to come off in
    // fingerprint order.
    stack.assign(steps.rbegin(), steps.rend());
    while (!stack.empty()) {
        const Step step = stack.back();
        stack.pop_back();
        switch (step.kind) {
            case Step::Kind::OPEN: out.open(); continue;
            case Step::Kind::CLOSE: out.close(); continue;
            case Step::Kind::ABSENT: out.absent(); continue;
            case Step::Kind::RAW: out.text(std::string(step.text)); continue;
            // The slot is recorded in the order of normalising, which renormalised later repeats
            // to arrive at the same numbers.
            case Step::Kind::NORM: _normalised_slots.push_back(out.text(_norm(step.text))); continue;
            case Step::Kind::SLOT: slots.push_back(out.text({})); continue;
            case Step::Kind::FILL:
                // Inline PERFORMs nest, and each one fills its slot after its whole body, so the
                // last slot still open is the one that belongs to this step.
                out.fill(slots.back(), _norm(step.text));
                _normalised_slots.push_back(slots.back());
                slots.pop_back();
                continue;
            case Step::Kind::STATEMENT: break;
        }
        // A null statement leaves no trace in the fingerprint and is not counted.
        if (step.node == nullptr) continue;
        const ASTNode& node = *step.node;
        const auto* statement = models::node_cast<CobolStatement>(&node);
        steps.clear();
        // Both branches are written even when empty, so moving a statement from THEN to ELSE
        // changes the fingerprint.
        if (const auto* branch = models::node_cast<IfStatement>(&node)) {
            open();
            raw("IF");
            norm(keep(render_guardphrase(branch->condition)));
            statements(&branch->then_statements);
            statements(&branch->else_statements);
            close();
        } else if (const auto* evaluate = models::node_cast<EvaluateStatement>(&node)) {
            open();
            raw("EVALUATE");
            open();
            for (const EvaluateSubject& subject : evaluate->subjects) {
                // A subject is either a text, used where it stands in the model, or an expression,
                // which has to be rendered and kept.
                const auto* text = std::get_if<std::string>(&subject);
                norm(text ? std::string_view(*text) : keep(render_guardphrase(std::get<ExpressionPtr>(subject).get())));
            }
            close();
            open();
            for (const WhenClausePtr& clause : evaluate->when_clauses) {
                open();
                open();
                // A null clause still writes its brackets, with no selectors and no statements, so
                // the clauses after it keep their places.
                if (clause && clause->selectors) {
                    for (const Json& selector : *clause->selectors) norm(keep(_selector_text(selector)));
                }
                close();
                statements(clause ? &clause->statements : nullptr);
                close();
            }
            close();
            // No default clause gives the ABSENT mark, while a default clause without statements
            // gives empty brackets, so the two do not match.
            if (evaluate->default_when) {
                statements(&evaluate->default_when->statements);
            } else {
                steps.push_back({Step::Kind::ABSENT, {}});
            }
            close();
        } else if (const auto* search = models::node_cast<SearchStatement>(&node)) {
            open();
            raw("SEARCH");
            open();
            // Each WHEN pairs its condition with its own statements; the AT END list follows after
            // all of them.
            for (const SearchWhenClause& when : search->when_clauses) {
                open();
                norm(when.condition);
                statements(&when.statements);
                close();
            }
            close();
            statements(search->at_end_clause());
            close();
        } else if (const auto* perform = models::node_cast<PerformStatement>(&node);
                   perform && !perform->inline_statements.empty()) {
            // The UNTIL text stands before the body but is normalised after it.
            open();
            // Only a PERFORM with statements of its own comes here; one without them is treated as
            // a leaf below.
            raw("PERFORM_INLINE");
            raw(perform->perform_type);
            steps.push_back({Step::Kind::SLOT, {}});
            statements(&perform->inline_statements);
            // For a loop until WS-EOF whose body names only WS-REC, WS-REC becomes ID1 and WS-EOF
            // ID2, though the UNTIL text stands first. Without a condition the slot is filled with
            // an empty text, so that each SLOT still has its FILL.
            steps.push_back({Step::Kind::FILL, perform->until_condition ? keep(render_guardphrase(perform->until_condition)) : ""});
            close();
        } else {
            // Only leaves are counted: an IF around two MOVE statements adds 2, not 3. This number
            // becomes the statement count of a clone group.
            ++leaf_count;
            open();
            // The type is written raw, so placeholders never hide what kind of statement it is. A
            // node without a type text goes by its class name.
            raw(statement && !statement->statement_type.empty() ? std::string_view(statement->statement_type)
                                                                : keep(node.class_name()));
            open();
            if (statement) {
                for (const std::string& operand : statement->operands) norm(operand);
            }
            close();
            close();
        }
        // The steps of this statement go on top of what is left, so a nested body is finished
        // before the statement after it begins.
        stack.insert(stack.end(), steps.rbegin(), steps.rend());
    }
    return out.finish();
}

// Rewrites a finished fingerprint without walking the tree again. The slots must come in the order
// in which the first pass recorded them and the texts must still be as rendered; names then get
// the numbers that a full walk with type2 on would give. It needs a Fingerprinter that has
// numbered no names yet.
Fingerprint Fingerprinter::renormalised(Fingerprint exact, const std::vector<std::size_t>& slots) {
    FingerprintBuilder out(std::move(exact));
    for (const std::size_t slot : slots) out.fill(slot, _norm(out.text_at(slot)));
    _normalised_slots = slots;
    return out.finish();
}

// Rounds through decimal text, so the result is the double that a reader gets from the printed
// digits: 1/3 at 4 places gives 0.3333. The buffer is ample for the ratios passed here, but a
// value of great magnitude would be cut short.
double round_places(double value, int places) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", places, value);
    return std::strtod(buffer, nullptr);
}

}  // namespace detail

}  // namespace ferrowick::analysis

namespace ferrowick::analysis {

// ---------------------------------------------------------------- records

Json CloneMember::to_dict() const {
    Json out = Json::object();
    out["name"] = name;
    out["location"] = location.to_dict();
    return out;
}

Json CloneGroup::to_dict() const {
    Json list = Json::array();
    for (const CloneMember& member : members) list.push_back(member.to_dict());
    Json out = Json::object();
    out["clone_type"] = clone_type;
    out["statement_count"] = statement_count;
    out["members"] = std::move(list);
    return out;
}

double RedundancyReport::dead_ratio() const noexcept {
    // A program without procedures gives 0 rather than the NaN of 0/0.
    return total_procedures == 0 ? 0.0 : static_cast<double>(dead_items.size()) / static_cast<double>(total_procedures);
}

double RedundancyReport::unused_ratio() const noexcept {
    return total_variables == 0 ? 0.0 : static_cast<double>(unused_items.size()) / static_cast<double>(total_variables);
}

std::int64_t RedundancyReport::cloned_statement_count() const noexcept {
    std::int64_t total = 0;
    // Counts the statements of all copies, with none set aside as the original: 3 members of 5
    // statements each add 15.
    for (const CloneGroup& group : clone_groups) total += group.statement_count * static_cast<std::int64_t>(group.members.size());
    return total;
}

Json RedundancyReport::to_dict() const {
    auto dicts = [](const auto& records) {
        Json list = Json::array();
        for (const auto& record : records) list.push_back(record.to_dict());
        return list;
    };
    Json summary = Json::object();
    summary["total_procedures"] = total_procedures;
    summary["dead_procedure_count"] = dead_items.size();
    // Rounding is done only for this output; dead_ratio itself returns the full value.
    summary["dead_ratio"] = detail::round_places(dead_ratio(), 4);
    summary["total_variables"] = total_variables;
    summary["unused_variable_count"] = unused_items.size();
    summary["unused_ratio"] = detail::round_places(unused_ratio(), 4);
    summary["clone_group_count"] = clone_groups.size();
    summary["cloned_statement_count"] = cloned_statement_count();
    Json out = Json::object();
    out["program_name"] = program_name;
    out["unreachables"] = dicts(dead_items);
    out["idlefields"] = dicts(unused_items);
    out["clone_groups"] = dicts(clone_groups);
    out["summary"] = std::move(summary);
    return out;
}

// ---------------------------------------------------------------- analyzer

RedundancyReport RedundancyAnalyzer::analyze(const models::CobolProgram& ast, const RedundancyOptions& options,
                                             const routegraph::RoutegraphReport* flow_report) const {
    FERROWICK_PROFILE_FUNCTION();
    UnreachablesReport dead = UnreachablesAnalyzer().analyze(ast, flow_report);
    UnusedVariableReport unused = UnusedVariableAnalyzer().analyze(ast);
    RedundancyReport report;
    report.program_name = ast.program_name;
    report.dead_items = std::move(dead.dead_items);
    // Still readable after the move above, which took only the dead_items member.
    report.total_procedures = dead.total_procedures;
    report.unused_items = std::move(unused.unused_items);
    report.total_variables = unused.total_variables;
    // Without a PROCEDURE DIVISION the list of clone groups stays empty.
    if (const auto proc_division = ast.procedure_division()) {
        report.clone_groups = _find_clone_groups(*proc_division, options.min_clone_statements);
    }
    return report;
}

std::vector<std::shared_ptr<models::CobolParagraph>> RedundancyAnalyzer::_collect_paragraphs(
    const models::CobolDivision& proc_division) {
    // Paragraphs inside sections come first, then those directly under the division. This order
    // decides how the members of a group are listed and which one is first.
    std::vector<std::shared_ptr<models::CobolParagraph>> out;
    for (const auto& [key, section] : proc_division.section_table()) {
        if (section) out.insert(out.end(), section->paragraphs.begin(), section->paragraphs.end());
    }
    out.insert(out.end(), proc_division.paragraphs.begin(), proc_division.paragraphs.end());
    return out;
}

std::vector<CloneGroup> RedundancyAnalyzer::_find_clone_groups(const models::CobolDivision& proc_division,
                                                               std::int64_t min_clone_statements) const {
    std::vector<Fingerprinted> fingerprinted = _fingerprint_all(_collect_paragraphs(proc_division));
    std::vector<Fingerprinted*> all;
    // The pointers lead into fingerprinted, which must not grow or be moved from while they are in
    // use.
    for (Fingerprinted& each : fingerprinted) all.push_back(&each);
    // The list is passed by value, as it is needed again below to pick the remaining paragraphs.
    std::vector<CloneGroup> type1 = _group(all, false);
    std::unordered_set<std::string> exact;
    for (const CloneGroup& group : type1) {
        // A group of one is no clone, so its paragraph stays open for the second grouping. The
        // minimum size is not applied yet, so members of an exact group too short to be reported
        // are held back as well.
        if (group.members.size() < 2) continue;
        for (const CloneMember& member : group.members) exact.insert(member.name);
    }
    std::vector<Fingerprinted*> remaining;
    for (Fingerprinted* each : all) {
        // Upper-cased because _group stores member names in that form.
        if (!exact.count(support::upper(each->paragraph->paragraph_name))) remaining.push_back(each);
    }
    std::vector<CloneGroup> type2 = _group(std::move(remaining), true);
    std::vector<CloneGroup> out;
    // Exact groups are listed before renamed ones, each kind in the order that _group gave it.
    // With a minimum of 5, a pair of paragraphs of 4 leaves is dropped here.
    for (std::vector<CloneGroup>* groups : {&type1, &type2}) {
        for (CloneGroup& group : *groups) {
            if (group.members.size() > 1 && group.statement_count >= min_clone_statements) out.push_back(std::move(group));
        }
    }
    return out;
}

std::vector<RedundancyAnalyzer::Fingerprinted> RedundancyAnalyzer::_fingerprint_all(
    const std::vector<std::shared_ptr<models::CobolParagraph>>& paragraphs) {
    std::vector<Fingerprinted> out;
    for (const auto& paragraph : paragraphs) {
        if (!paragraph || paragraph->paragraph_name.empty()) continue;
        detail::Fingerprinter fingerprinter(false);
        Fingerprint fingerprint = fingerprinter.fingerprint_paragraph(*paragraph);
        // A paragraph without leaves is left out; otherwise all empty paragraphs would match each
        // other and form a group.
        if (fingerprinter.leaf_count == 0) continue;
        // The raw pointer relies on the model to keep the paragraph alive, since the list
        // collected by _find_clone_groups is gone once this call returns.
        out.push_back({paragraph.get(), std::move(fingerprint), fingerprinter.normalised_slots(), fingerprinter.leaf_count});
    }
    return out;
}

std::vector<CloneGroup> RedundancyAnalyzer::_group_by_fingerprint(
    const std::vector<std::shared_ptr<models::CobolParagraph>>& paragraphs, bool type2) {
    std::vector<Fingerprinted> fingerprinted = _fingerprint_all(paragraphs);
    std::vector<Fingerprinted*> all;
    for (Fingerprinted& each : fingerprinted) all.push_back(&each);
    // The result is unfiltered: it holds groups of one and takes no account of a minimum size.
    return _group(std::move(all), type2);
}

std::vector<CloneGroup> RedundancyAnalyzer::_group(std::vector<Fingerprinted*> paragraphs, bool type2) {
    // Fingerprints are looked up where they stand; the Type-2 ones replace the Type-1 ones.
    struct ByValue {
        // Hash and equality follow the pointer, so two paragraphs meet in one bucket when their
        // fingerprints have equal content, not the same address.
        std::size_t operator()(const Fingerprint* value) const noexcept { return value->hash(); }
        bool operator()(const Fingerprint* a, const Fingerprint* b) const { return *a == *b; }
    };
    if (type2) {
        for (Fingerprinted* each : paragraphs) {
            // Has to be done for all paragraphs before the map is filled, because a key must not
            // change while the map points at it. Each paragraph gets a new Fingerprinter, so
            // numbering starts at ID1 each time. Operands WS-A, WS-B and WS-X, WS-Y both become
            // ID1, ID2 and match, while WS-X, WS-X becomes ID1, ID1 and does not.
            each->exact = detail::Fingerprinter(true).renormalised(std::move(each->exact), each->normalised_slots);
        }
    }
    std::unordered_map<const Fingerprint*, std::size_t, ByValue, ByValue> bucket_of;
    std::vector<CloneGroup> groups;
    for (const Fingerprinted* each : paragraphs) {
        // For a new fingerprint the stored number is the place of the group pushed on the next
        // line; for a known one, emplace changes nothing and gives the place stored before.
        auto [it, added] = bucket_of.emplace(&each->exact, groups.size());
        if (added) groups.push_back(CloneGroup{type2 ? "TYPE_2" : "TYPE_1", 0, {}});
        CloneGroup& group = groups[it->second];
        group.statement_count = each->leaf_count;
        const models::CobolParagraph& paragraph = *each->paragraph;
        group.members.push_back(
            {support::upper(paragraph.paragraph_name), paragraph.location.value_or(models::SourceLocation(0, 0))});
    }
    // Larger groups come first, and groups of equal size go by the name of their first member,
    // which is the first in paragraph order and not in the alphabet. Each group received a member
    // right after it was made, so front is valid. Groups equal in both keep the order in which
    // they were found.
    std::stable_sort(groups.begin(), groups.end(), [](const CloneGroup& a, const CloneGroup& b) {
        if (a.members.size() != b.members.size()) return a.members.size() > b.members.size();
        return a.members.front().name < b.members.front().name;
    });
    return groups;
}

}  // namespace ferrowick::analysis
