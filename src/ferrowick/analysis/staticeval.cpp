// Constant folding: the seeded forward walk, statement dispatch, poisoning and the folds.

#include "ferrowick/analysis/staticeval.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include "ferrowick/analysis/staticeval/numbers.h"
#include "ferrowick/analysis/staticeval/storage.h"
#include "ferrowick/generators/data/storagemap.h"
#include "ferrowick/models/embedquery.h"
#include "ferrowick/models/fielddefs.h"
#include "ferrowick/models/program.h"
#include "ferrowick/models/statements/arithmetic.h"
#include "ferrowick/models/statements/call.h"
#include "ferrowick/models/statements/control.h"
#include "ferrowick/models/statements/data.h"
#include "ferrowick/models/statements/io.h"
#include "ferrowick/models/statements/misc.h"
#include "ferrowick/support/profiler.h"
#include "ferrowick/support/text.h"

namespace ferrowick::analysis {

using generators::data::FieldCategory;
using generators::data::FieldSpec;
using generators::data::ResolvedField;
using generators::data::StoragemapIndex;
using models::CobolParagraph;
using models::NodeList;
using namespace models::statements;
using detail::staticeval::Decimal;
namespace numbers = detail::staticeval;

const std::string* ConstantFoldResult::find(std::string_view qualified_name) const {
    for (const auto& [name, value] : known) {
        if (name == qualified_name) return &value;
    }
    return nullptr;
}

Json ConstantFoldResult::to_dict() const {
    Json map = Json::object();
    for (const auto& [name, value] : known) map[name] = value;
    return Json{{"known", std::move(map)}};
}

namespace {

constexpr std::size_t WALK_BUDGET = 1'000'000;

// The handler bodies: they may or may not run, so whatever they could write is poisoned.
constexpr ClauseName HANDLER_BODY_CLAUSES[] = {
    ClauseName::AT_END_CLAUSE,  ClauseName::NOT_AT_END_CLAUSE, ClauseName::INVALID_KEY_CLAUSE,
    ClauseName::NOT_INVALID_KEY_CLAUSE, ClauseName::AT_EOP_CLAUSE, ClauseName::NOT_AT_EOP_CLAUSE,
    ClauseName::ON_SIZE_ERROR,  ClauseName::NOT_ON_SIZE_ERROR, ClauseName::ON_OVERFLOW,
    ClauseName::NOT_ON_OVERFLOW, ClauseName::ON_EXCEPTION,     ClauseName::NOT_ON_EXCEPTION,
};
// Every nested list a statement holds: the handlers and the IF and PERFORM lists.
constexpr ClauseName NESTED_CLAUSES[] = {
    ClauseName::THEN_STATEMENTS, ClauseName::ELSE_STATEMENTS, ClauseName::INLINE_STATEMENTS,
    ClauseName::AT_END_CLAUSE,   ClauseName::NOT_AT_END_CLAUSE, ClauseName::INVALID_KEY_CLAUSE,
    ClauseName::NOT_INVALID_KEY_CLAUSE, ClauseName::AT_EOP_CLAUSE, ClauseName::NOT_AT_EOP_CLAUSE,
    ClauseName::ON_SIZE_ERROR,   ClauseName::NOT_ON_SIZE_ERROR, ClauseName::ON_OVERFLOW,
    ClauseName::NOT_ON_OVERFLOW, ClauseName::ON_EXCEPTION,     ClauseName::NOT_ON_EXCEPTION,
};

bool is_text_category(FieldCategory c) {
    return c == FieldCategory::ALPHANUMERIC || c == FieldCategory::ALPHABETIC || c == FieldCategory::NATIONAL;
}

bool present(const std::optional<std::string>& text) { return text && !text->empty(); }

// The text between the quotes of a literal that opens and closes with the same quote.
std::optional<std::string> quoted_literal(std::string_view text) {
    if (text.size() < 2 || (text.front() != '"' && text.front() != '\'') || text.back() != text.front()) return std::nullopt;
    return std::string(text.substr(1, text.size() - 2));
}

using Value = std::variant<Decimal, std::string>;

// The source-ordered paragraph directory: upper-case names, each once, first paragraph wins.
struct Directory {
    std::vector<std::string> ordered_names;
    std::unordered_map<std::string, std::size_t> position;
    std::vector<const CobolParagraph*> paragraphs;  // by position
    // Upper-case section name -> the positions of its first and last paragraph.
    std::unordered_map<std::string, std::pair<std::size_t, std::size_t>> sections;

    void add(const CobolParagraph& paragraph) {
        if (paragraph.paragraph_name.empty()) return;
        std::string name = support::upper(paragraph.paragraph_name);
        if (position.contains(name)) return;
        position.emplace(name, ordered_names.size());
        ordered_names.push_back(std::move(name));
        paragraphs.push_back(&paragraph);
    }
    std::optional<std::size_t> find(const std::string& upper_name) const {
        auto it = position.find(upper_name);
        if (it == position.end()) return std::nullopt;
        return it->second;
    }
    // The positions a procedure name covers: a paragraph its own, a section its paragraphs'.
    std::optional<std::pair<std::size_t, std::size_t>> procedure(const std::string& upper_name) const {
        if (auto at = find(upper_name)) return std::pair{*at, *at};
        if (auto it = sections.find(upper_name); it != sections.end()) return it->second;
        return std::nullopt;
    }
    // The positions [first, last] a PERFORM target [THRU end] covers, in source order: none
    // for an unknown target or a backward range; the target alone when the end is unknown.
    std::optional<std::pair<std::size_t, std::size_t>> span(const std::optional<std::string>& target,
                                                            const std::optional<std::string>& thru) const {
        if (!present(target)) return std::nullopt;
        auto start = procedure(support::upper(*target));
        if (!start) return std::nullopt;
        auto end = present(thru) ? procedure(support::upper(*thru)) : start;
        if (!end) return start;
        if (end->second < start->first) return std::nullopt;
        return std::pair{start->first, end->second};
    }
    std::vector<std::size_t> range(const std::optional<std::string>& target, const std::optional<std::string>& thru) const {
        std::vector<std::size_t> out;
        if (auto s = span(target, thru)) {
            for (std::size_t i = s->first; i <= s->second; ++i) out.push_back(i);
        }
        return out;
    }
};

std::int64_t line_of(const models::ASTNode& node) { return node.location ? node.location->line : 0; }

Directory ordered_paragraphs(const models::CobolDivision& division) {
    struct Item {
        std::int64_t line;
        const models::CobolSection* section;
        const CobolParagraph* paragraph;
    };
    std::vector<Item> items;
    for (const auto& [name, section] : division.section_table()) {
        if (section) items.push_back({line_of(*section), section.get(), nullptr});
    }
    for (const auto& paragraph : division.paragraphs) {
        if (paragraph) items.push_back({line_of(*paragraph), nullptr, paragraph.get()});
    }
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.line < b.line; });
    Directory dir;
    for (const auto& item : items) {
        if (item.paragraph) {
            dir.add(*item.paragraph);
            continue;
        }
        std::optional<std::pair<std::size_t, std::size_t>> covered;
        for (const auto& paragraph : item.section->paragraphs) {
            if (!paragraph) continue;
            const std::size_t before = dir.paragraphs.size();
            dir.add(*paragraph);
            if (dir.paragraphs.size() == before) continue;
            if (!covered) covered = std::pair{before, before};
            covered->second = before;
        }
        const auto name = item.section->section_name();
        if (covered && name && !name->empty()) dir.sections.try_emplace(support::upper(*name), *covered);
    }
    return dir;
}

const CobolParagraph* entry_paragraph(const models::CobolDivision& division) {
    if (!division.paragraphs.empty()) return division.paragraphs.front().get();
    for (const auto& [name, section] : division.section_table()) {
        if (section && !section->paragraphs.empty()) return section->paragraphs.front().get();
    }
    return nullptr;
}

// Fields a statement fills from outside: `exact` ones go back to their seeds, `loose` ones
// (members of a group found by name only) are poisoned.
struct Fill {
    std::vector<ResolvedField> exact;
    std::vector<std::string> loose;
};

// Names looked up in the index: what each stands for, or null. A lookup gives the same field
// every time, so the folds of one program share them. Most names a walk looks up stand for no
// field (file and procedure names among them), so an answer is held behind a pointer.
using Resolved = std::unordered_map<std::string, std::unique_ptr<const ResolvedField>>;

class Fold {
    struct Request {
        std::optional<std::string> name;
        std::vector<const NodeList*> lists;
        std::vector<std::size_t> positions;  // the paragraph of each list; empty for inline bodies
    };
    // A statement list being walked: a PERFORMed range (one list per paragraph, with their
    // positions), an inline body or the entry paragraph.
    struct Frame {
        std::vector<const NodeList*> lists;
        std::vector<std::size_t> positions;
        std::size_t list = 0;
        std::size_t next = 0;
        std::optional<std::string> name;
    };
    // What a conditionally run body can do to the walk's path besides writing fields.
    struct Exits {
        std::vector<const GoStatement*> go_tos;
        bool paragraph = false;  // EXIT PARAGRAPH of the paragraph being walked
        bool other = false;      // EXIT SECTION or EXIT PERFORM
    };

public:
    Fold(StoragemapIndex& index, const Directory& dir, const numbers::StorageExtents& storage, Resolved& resolved)
        : index_(index), dir_(dir), storage_(storage), resolved_(resolved) {}

    std::unordered_map<std::string, Value> env;
    std::unordered_map<std::string, Value> seeds;
    std::vector<std::pair<std::string, FieldSpec>> observed;
    bool stopped = false;
    bool exhausted = false;
    // Every field whose value the walk has read: the walk decides nothing on any other
    // field's value (its path does not depend on values at all), so a field that is only
    // filled back from its seed, and never read, leaves the answer as it is.
    std::unordered_set<std::string> consulted;

    // The one field a name stands for whole: none for a stray "." operand, and none for a
    // subscripted or reference-modified name, which stands for a part of its field.
    const ResolvedField* safe_resolve(const std::optional<std::string>& name) {
        if (!name || !writable(*name) || partial(*name)) return nullptr;
        auto it = resolved_.find(*name);
        if (it == resolved_.end()) {
            auto field = index_.resolve(*name);
            it = resolved_.emplace(*name, field ? std::make_unique<const ResolvedField>(std::move(*field)) : nullptr).first;
        }
        return it->second.get();
    }

    // The value a seed text gives the field: none for a text the field cannot start from.
    static std::optional<Value> seed_value(const std::string& raw, const FieldSpec& spec) {
        if (spec.category == FieldCategory::NUMERIC) {
            auto value = Decimal::from_text(raw);
            // Only finite values of a size a field can hold a part of; "1E999999999" would
            // make every later exact operation as long as its exponent.
            if (!value || !value->is_finite() || numbers::plain_digits(*value) > numbers::MAX_POWER_DIGITS) return std::nullopt;
            return *value;
        }
        if (is_text_category(spec.category)) return raw;
        return std::nullopt;
    }

    void seed(const std::string& qualified_name, const Value& value) {
        env[qualified_name] = value;
        seeds[qualified_name] = value;
    }

    // Walks the entry paragraph's statements; PERFORMed bodies on an explicit frame stack.
    void walk(const CobolParagraph& entry) {
        std::unordered_set<std::string> visiting;
        if (!entry.paragraph_name.empty()) visiting.insert(support::upper(entry.paragraph_name));
        frames_.clear();
        frames_.push_back({{&entry.statements}, {}});
        if (auto at = entry_position(entry)) frames_.back().positions.push_back(*at);
        while (!frames_.empty() && !stopped && !exhausted) {
            Frame& top = frames_.back();
            while (top.list < top.lists.size() && top.next >= top.lists[top.list]->size()) {
                ++top.list;
                top.next = 0;
            }
            if (top.list >= top.lists.size()) {
                if (top.name) visiting.erase(*top.name);
                frames_.pop_back();
                continue;
            }
            const models::NodePtr node = (*top.lists[top.list])[top.next++];
            if (!charge()) break;
            const auto* stmt = models::node_cast<CobolStatement>(node.get());
            if (!stmt) continue;
            auto request = walk_one(*stmt);
            if (!request) continue;
            if (request->name) {
                if (visiting.contains(*request->name)) continue;
                visiting.insert(*request->name);
            }
            frames_.push_back({std::move(request->lists), std::move(request->positions), 0, 0, request->name});
        }
    }

    std::optional<std::size_t> entry_position(const CobolParagraph& entry) const {
        if (entry.paragraph_name.empty()) return std::nullopt;
        auto at = dir_.find(support::upper(entry.paragraph_name));
        if (at && dir_.paragraphs[*at] != &entry) at.reset();
        return at;
    }

    // Control falls through from the entry paragraph: whatever the paragraphs after it could
    // write is unknown.
    void fall_through(const CobolParagraph& entry) {
        const std::optional<std::size_t> at = entry_position(entry);
        std::vector<std::size_t> rest;
        for (std::size_t i = at ? *at + 1 : 0; i < dir_.paragraphs.size(); ++i) {
            if (dir_.paragraphs[i] != &entry) rest.push_back(i);
        }
        poison_paragraphs(rest);
    }

    std::optional<std::string> render(const std::string& name, const FieldSpec& spec) {
        const Value* value = known(name);
        if (!value) return std::nullopt;
        if (const auto* number = std::get_if<Decimal>(value)) return numbers::render_numeric(*number, spec);
        return std::get<std::string>(*value);
    }

private:
    StoragemapIndex& index_;
    const Directory& dir_;
    const numbers::StorageExtents& storage_;
    Resolved& resolved_;
    std::vector<Frame> frames_;
    std::size_t walked_ = 0;
    std::unordered_set<std::string> observed_names_;

    // The field's value, or nullptr when it is unknown.
    const Value* known(const std::string& qualified_name) {
        consulted.insert(qualified_name);
        auto it = env.find(qualified_name);
        return it == env.end() ? nullptr : &it->second;
    }

    bool charge() {
        if (++walked_ > WALK_BUDGET) exhausted = true;
        return !exhausted;
    }

    // ------------------------------------------------------------ one statement

    std::optional<Request> walk_one(const CobolStatement& stmt) {
        auto request = dispatch(stmt);
        std::vector<const NodeList*> handlers;
        for (ClauseName clause : HANDLER_BODY_CLAUSES) {
            if (const NodeList* body = stmt.clause(clause); body && !body->empty()) handlers.push_back(body);
        }
        if (!handlers.empty()) poison_conditional(std::move(handlers));
        return request;
    }

    // ------------------------------------------------------------ leaving the straight path

    // Bodies that may or may not run: what they write is unknown, and where they may jump
    // the walk follows only when every jump lands later in the paragraphs being walked.
    // `loop_body`: the lists are the body of an inline PERFORM, which an EXIT PERFORM leaves.
    void poison_conditional(std::vector<const NodeList*> lists, bool loop_body = false) {
        Exits exits;
        poison(std::move(lists), {}, &exits, loop_body);
        settle(exits);
    }

    void poison_conditional_paragraphs(const std::vector<std::size_t>& positions) {
        Exits exits;
        poison_paragraphs(positions, &exits);
        settle(exits);
    }

    void settle(const Exits& exits) {
        if (exits.go_tos.empty() && !exits.paragraph && !exits.other) return;
        Frame& top = frames_.back();
        std::optional<std::size_t> land;
        bool inside = !exits.other && !top.positions.empty();
        if (exits.paragraph) land = top.list + 1;
        for (const GoStatement* go : exits.go_tos) {
            auto at = later_list(top, *go);
            if (!at) inside = false;
            if (!inside) break;
            land = std::max(land.value_or(0), *at);
        }
        if (!inside || !land) {
            for (const GoStatement* go : exits.go_tos) poison_paragraphs(from_targets(*go));
            transfer();
            return;
        }
        // Every path meets again at the latest landing; what lies before it may not run.
        poison_frame_rest(top, *land);
        top.list = *land;
        top.next = 0;
    }

    // The list of `frame` that a GO TO of one paragraph lands on, when that is a later one.
    std::optional<std::size_t> later_list(const Frame& frame, const GoStatement& go) const {
        const auto targets = go_targets(go);
        if (targets.size() != 1) return std::nullopt;
        auto at = dir_.find(support::upper(targets.front()));
        if (!at) return std::nullopt;
        for (std::size_t j = frame.list + 1; j < frame.positions.size(); ++j) {
            if (frame.positions[j] == *at) return j;
        }
        return std::nullopt;
    }

    static std::vector<std::string> go_targets(const GoStatement& go) {
        if (!go.target_paragraphs.empty()) return go.target_paragraphs;
        if (present(go.target_paragraph)) return {*go.target_paragraph};
        return {};
    }

    // Poisons what `frame` still holds from its next statement up to list `end` (exclusive).
    void poison_frame_rest(const Frame& frame, std::size_t end) {
        std::vector<const NodeList*> lists;
        NodeList rest;
        if (frame.list < frame.lists.size() && frame.list < end) {
            const NodeList& current = *frame.lists[frame.list];
            rest.assign(current.begin() + static_cast<std::ptrdiff_t>(std::min(frame.next, current.size())), current.end());
            lists.push_back(&rest);
        }
        for (std::size_t j = frame.list + 1; j < std::min(end, frame.lists.size()); ++j) lists.push_back(frame.lists[j]);
        poison_lists(std::move(lists));
    }

    // Control leaves the path the walk can follow: everything still to run on the frames may
    // or may not run, and the walk ends.
    void transfer() {
        for (const Frame& frame : frames_) poison_frame_rest(frame, frame.lists.size());
        stopped = true;
    }

    // An unconditional GO TO: followed when it lands later in the paragraphs being walked;
    // otherwise the paragraphs from its target on may run, and the walk ends.
    void go_to(const GoStatement& go) {
        Frame& top = frames_.back();
        if (auto at = later_list(top, go)) {
            top.list = *at;
            top.next = 0;
            return;
        }
        poison_paragraphs(from_targets(go));
        transfer();
    }

    // The positions from the first target of a GO TO to the last paragraph; every position
    // for a GO TO without a known target (an ALTERed one).
    std::vector<std::size_t> from_targets(const GoStatement& go) const {
        std::optional<std::size_t> first;
        for (const auto& target : go_targets(go)) {
            auto span = dir_.span(target, std::nullopt);
            if (span) first = std::min(first.value_or(span->first), span->first);
        }
        std::vector<std::size_t> out;
        for (std::size_t i = first.value_or(0); i < dir_.paragraphs.size(); ++i) out.push_back(i);
        return out;
    }

    // An unconditional EXIT PARAGRAPH goes on with the next paragraph of the range; other
    // exits leave the path the walk follows.
    void exit_statement(const std::string& kind) {
        Frame& top = frames_.back();
        if (kind == "PARAGRAPH" && !top.positions.empty()) {
            top.list += 1;
            top.next = 0;
            return;
        }
        transfer();
    }

    std::optional<Request> dispatch(const CobolStatement& stmt) {
        if (const auto* move = models::node_cast<MoveStatement>(&stmt)) {
            fold_move(*move);
        } else if (const auto* add = models::node_cast<AddStatement>(&stmt)) {
            fold_add_subtract(*add, true);
        } else if (const auto* subtract = models::node_cast<SubtractStatement>(&stmt)) {
            fold_add_subtract(*subtract, false);
        } else if (const auto* multiply = models::node_cast<MultiplyStatement>(&stmt)) {
            fold_multiply(*multiply);
        } else if (const auto* divide = models::node_cast<DivideStatement>(&stmt)) {
            fold_divide(*divide);
        } else if (const auto* compute = models::node_cast<ComputeStatement>(&stmt)) {
            fold_compute(*compute);
        } else if (const auto* display = models::node_cast<DisplayStatement>(&stmt)) {
            for (const auto& item : display->display_items) mark_observed(item);
        } else if (const auto* write = models::node_cast<IOWriteStatement>(&stmt)) {
            if (present(write->record_name)) mark_observed(*write->record_name);
        } else if (models::node_cast<IOAcceptStatement>(&stmt) || models::node_cast<IOReadStatement>(&stmt)) {
            refill(stmt);
        } else if (const auto* perform = models::node_cast<PerformStatement>(&stmt)) {
            return walk_perform(*perform);
        } else if (const auto* branch = models::node_cast<IfStatement>(&stmt)) {
            poison_conditional({&branch->then_statements, &branch->else_statements});
        } else if (const auto* evaluate = models::node_cast<EvaluateStatement>(&stmt)) {
            poison_conditional(evaluate_arms(*evaluate));
        } else if (const auto* search = models::node_cast<SearchStatement>(&stmt)) {
            poison_conditional(search_arms(*search));
        } else if (const auto* go = models::node_cast<GoStatement>(&stmt)) {
            go_to(*go);
        } else if (models::node_cast<StopStatement>(&stmt) || models::node_cast<GobackStatement>(&stmt)) {
            stopped = true;
        } else if (const auto* exit = models::node_cast<ExitStatement>(&stmt); exit && exit->exit_type == "PROGRAM") {
            stopped = true;
        } else if (exit && exit->exit_type && *exit->exit_type != "PROGRAM") {
            exit_statement(*exit->exit_type);
        } else {
            // CALL, EXEC SQL, SORT, MERGE and every verb not modelled: what they could write
            // becomes unknown; fields filled from outside go back to their seeds.
            poison_names(stmt.operands);
            poison_names(write_targets(stmt));
            poison_paragraphs(procedure_positions(stmt));
            refill(stmt);
        }
        return std::nullopt;
    }

    std::optional<Request> walk_perform(const PerformStatement& perform) {
        if (perform.perform_type != "SIMPLE") {
            if (!perform.inline_statements.empty()) {
                poison_conditional({&perform.inline_statements}, true);
            } else {
                poison_conditional_paragraphs(dir_.range(perform.target_paragraph, perform.thru_paragraph));
            }
            return std::nullopt;
        }
        if (!perform.inline_statements.empty()) return Request{std::nullopt, {&perform.inline_statements}};
        if (!present(perform.target_paragraph)) return std::nullopt;
        Request request{support::upper(*perform.target_paragraph), {}};
        // Each paragraph of the range costs a step, so empty ranges walked again and again
        // still meet the budget.
        for (std::size_t i : dir_.range(perform.target_paragraph, perform.thru_paragraph)) {
            if (!charge()) return std::nullopt;
            request.lists.push_back(&dir_.paragraphs[i]->statements);
            request.positions.push_back(i);
        }
        return request;
    }

    void mark_observed(const std::string& operand) {
        auto field = safe_resolve(operand);
        if (!field) return;
        if (observed_names_.insert(field->spec.qualified_name).second) {
            observed.emplace_back(field->spec.qualified_name, field->spec);
        }
    }

    // ------------------------------------------------------------ poisoning

    // A text made only of blanks and full stops (a stray "." operand) names nothing.
    static bool writable(const std::string& name) { return name.find_first_not_of(" .") != std::string::npos; }

    // The field and every field sharing its storage become unknown.
    void forget_field(const std::string& qualified_name) {
        for (const std::string* overlapped : storage_.overlapping_field(qualified_name)) env.erase(*overlapped);
        env.erase(qualified_name);
    }

    // The field takes the value; every other field sharing its storage becomes unknown.
    void assign(const std::string& qualified_name, Value value) {
        forget_field(qualified_name);
        env[qualified_name] = std::move(value);
    }

    // A name written in part (a subscript or a reference modifier) or as a group: whatever
    // its storage holds becomes unknown.
    static bool partial(const std::string& name) { return name.find('(') != std::string::npos; }

    void poison_names(const std::vector<std::string>& names) {
        for (const auto& name : names) {
            if (!writable(name)) continue;
            for (const std::string* overlapped : storage_.overlapping_name(name)) env.erase(*overlapped);
            if (auto field = safe_resolve(name)) forget_field(field->spec.qualified_name);
        }
    }

    static std::vector<const NodeList*> evaluate_arms(const EvaluateStatement& evaluate) {
        std::vector<const NodeList*> arms;
        for (const auto& clause : evaluate.when_clauses) {
            if (clause) arms.push_back(&clause->statements);
        }
        if (evaluate.default_when) arms.push_back(&evaluate.default_when->statements);
        return arms;
    }

    static std::vector<const NodeList*> search_arms(const SearchStatement& search) {
        std::vector<const NodeList*> arms;
        for (const auto& clause : search.when_clauses) arms.push_back(&clause.statements);
        return arms;
    }

    // The paragraphs a SORT or MERGE runs as its INPUT and OUTPUT PROCEDUREs.
    std::vector<std::size_t> procedure_positions(const CobolStatement& stmt) const {
        std::vector<std::size_t> out;
        auto add = [&](const std::optional<std::string>& first, const std::optional<std::string>& last) {
            auto range = dir_.range(first, last);
            out.insert(out.end(), range.begin(), range.end());
        };
        if (const auto* sort = models::node_cast<SortStatement>(&stmt)) {
            add(sort->input_procedure, sort->input_procedure_thru);
            add(sort->output_procedure, sort->output_procedure_thru);
        } else if (const auto* merge = models::node_cast<MergeStatement>(&stmt)) {
            add(merge->output_procedure, merge->output_procedure_thru);
        }
        return out;
    }

    // The names a statement could write, besides the fields it fills from outside.
    static std::vector<std::string> write_targets(const CobolStatement& stmt) {
        if (const auto* move = models::node_cast<MoveStatement>(&stmt)) return move->targets;
        if (const auto* divide = models::node_cast<DivideStatement>(&stmt)) {
            auto names = divide->targets;
            names.insert(names.end(), divide->givings.begin(), divide->givings.end());
            if (divide->remainder) names.push_back(*divide->remainder);
            return names;
        }
        if (const auto* arithmetic = models::node_cast<ArithmeticStatement>(&stmt)) {
            auto names = arithmetic->targets;
            names.insert(names.end(), arithmetic->givings.begin(), arithmetic->givings.end());
            return names;
        }
        if (const auto* compute = models::node_cast<ComputeStatement>(&stmt)) return compute->targets;
        if (const auto* read = models::node_cast<IOReadStatement>(&stmt); read && present(read->into_target)) {
            return {*read->into_target};
        }
        if (const auto* call = models::node_cast<CallStatement>(&stmt)) {
            std::vector<std::string> names;
            for (const auto& parameter : call->using_parameters) names.push_back(parameter.name);
            if (present(call->returning_parameter)) names.push_back(*call->returning_parameter);
            if (present(call->giving_parameter)) names.push_back(*call->giving_parameter);
            return names;
        }
        if (const auto* sql = models::node_cast<models::ExecSQLStatement>(&stmt)) {
            auto names = sql->host_variables;
            names.insert(names.end(), sql->into_variables.begin(), sql->into_variables.end());
            return names;
        }
        return stmt.operands;
    }

    void poison_lists(std::vector<const NodeList*> lists) { poison(std::move(lists), {}); }

    void poison_paragraphs(const std::vector<std::size_t>& positions, Exits* exits = nullptr) {
        std::vector<const NodeList*> lists;
        std::unordered_set<std::size_t> entered;
        for (std::size_t i : positions) {
            if (entered.insert(i).second) lists.push_back(&dir_.paragraphs[i]->statements);
        }
        poison(std::move(lists), std::move(entered), exits);
    }

    // Removes from `env` every field the lists, their nested lists and the paragraphs they
    // PERFORM or GO TO could write. Each paragraph is entered once per call: removal is
    // idempotent, so a second route through it would change nothing. With `exits`, records the
    // GO TOs and EXITs of the lists themselves (not of the paragraphs they PERFORM) and marks
    // a GO TO out of a PERFORMed range as leaving for good.
    void poison(std::vector<const NodeList*> lists, std::unordered_set<std::size_t> entered, Exits* exits = nullptr,
                bool loop_body = false) {
        using Span = std::optional<std::pair<std::size_t, std::size_t>>;
        struct Item {
            const NodeList* list;
            std::size_t next;
            Span span;        // the PERFORMed range the list belongs to
            bool performed;   // inside a paragraph entered here
            bool inline_body; // inside an inline PERFORM body met here
        };
        std::vector<Item> stack;
        // Lists given with their paragraphs' positions are paragraphs themselves.
        Span given;
        if (!entered.empty()) {
            given = std::pair{*std::min_element(entered.begin(), entered.end()), *std::max_element(entered.begin(), entered.end())};
        }
        for (auto it = lists.rbegin(); it != lists.rend(); ++it) stack.push_back({*it, 0, given, given.has_value(), loop_body});
        // next_open[i]: a position at or after i that may not be entered yet (path-halving
        // skips), so a THRU range met again costs only its new paragraphs.
        std::unordered_map<std::size_t, std::size_t> next_open;
        auto open_from = [&](std::size_t i) {
            while (true) {
                auto it = next_open.find(i);
                if (it == next_open.end()) return i;
                auto further = next_open.find(it->second);
                if (further != next_open.end()) it->second = further->second;
                i = it->second;
            }
        };
        for (std::size_t i : entered) next_open[i] = i + 1;
        auto enter_span = [&](const Span& span) {
            if (!span) return;
            for (std::size_t i = open_from(span->first); i <= span->second; i = open_from(i + 1)) {
                next_open[i] = i + 1;
                stack.push_back({&dir_.paragraphs[i]->statements, 0, span, true, false});
            }
        };
        auto enter = [&](const std::vector<std::size_t>& positions) {
            for (std::size_t i : positions) enter_span(std::pair{i, i});
        };
        while (!stack.empty()) {
            Item& top = stack.back();
            if (top.next >= top.list->size()) {
                stack.pop_back();
                continue;
            }
            const models::NodePtr node = (*top.list)[top.next++];
            const Item here = top;
            if (!charge()) return;
            const auto* stmt = models::node_cast<CobolStatement>(node.get());
            if (!stmt) continue;
            if (const auto* perform = models::node_cast<PerformStatement>(stmt)) {
                if (!perform->inline_statements.empty()) {
                    stack.push_back({&perform->inline_statements, 0, here.span, here.performed, true});
                } else {
                    enter_span(dir_.span(perform->target_paragraph, perform->thru_paragraph));
                }
                continue;
            }
            if (const auto* go = models::node_cast<GoStatement>(stmt)) {
                if (!here.performed && exits) {
                    exits->go_tos.push_back(go);
                    continue;
                }
                // Within its own PERFORMed range a GO TO changes nothing here; out of it,
                // control runs on from the target and does not come back.
                const auto targets = from_targets(*go);
                const bool within = here.span && !targets.empty() && targets.front() >= here.span->first &&
                                    targets.front() <= here.span->second && go_targets(*go).size() == 1;
                if (within) continue;
                if (!targets.empty()) enter_span(std::pair{targets.front(), targets.back()});
                if (exits) exits->other = true;
                continue;
            }
            if (const auto* exit = models::node_cast<ExitStatement>(stmt); exit && exit->exit_type && !here.performed) {
                const std::string& kind = *exit->exit_type;
                if (exits && kind == "PARAGRAPH") exits->paragraph = true;
                if (exits && (kind == "SECTION" || (!here.inline_body && kind.starts_with("PERFORM")))) exits->other = true;
            }
            poison_names(write_targets(*stmt));
            forget(fill_of(*stmt));
            enter(procedure_positions(*stmt));
            auto nest = [&](const NodeList* nested) { stack.push_back({nested, 0, here.span, here.performed, here.inline_body}); };
            for (ClauseName clause : NESTED_CLAUSES) {
                if (const NodeList* nested = stmt->clause(clause)) nest(nested);
            }
            if (const auto* evaluate = models::node_cast<EvaluateStatement>(stmt)) {
                for (const NodeList* arm : evaluate_arms(*evaluate)) nest(arm);
            } else if (const auto* search = models::node_cast<SearchStatement>(stmt)) {
                for (const NodeList* arm : search_arms(*search)) nest(arm);
            }
        }
    }

    // ------------------------------------------------------------ fields filled from outside

    void fill_name(const std::optional<std::string>& name, Fill& fill) {
        if (!present(name)) return;
        if (auto field = safe_resolve(name)) {
            fill.exact.push_back(*field);
            return;
        }
        if (auto record = index_.record_named(*name)) {
            auto fields = index_.fields_of(*record);
            fill.exact.insert(fill.exact.end(), fields.begin(), fields.end());
            return;
        }
        // A group inside a record, or a name written in part: what its storage holds.
        for (const std::string* overlapped : storage_.overlapping_name(*name)) fill.loose.push_back(*overlapped);
    }

    Fill fill_of(const CobolStatement& stmt) {
        Fill fill;
        if (const auto* read = models::node_cast<IOReadStatement>(&stmt)) {
            if (present(read->file_name)) {
                for (const auto& record : index_.records_for_file(*read->file_name)) {
                    if (!record) continue;
                    auto fields = index_.fields_of(*record);
                    fill.exact.insert(fill.exact.end(), fields.begin(), fields.end());
                }
            }
            fill_name(read->into_target, fill);
        } else if (const auto* accept = models::node_cast<IOAcceptStatement>(&stmt)) {
            fill_name(accept->target, fill);
        } else if (const auto* sql = models::node_cast<models::ExecSQLStatement>(&stmt)) {
            for (const auto& name : sql->into_variables) fill_name(name, fill);
        } else if (const auto* call = models::node_cast<CallStatement>(&stmt)) {
            // The callee can change what it gets BY REFERENCE (the default), never BY CONTENT
            // or BY VALUE.
            for (const auto& parameter : call->using_parameters) {
                const std::string mode = parameter.passing_mode ? support::upper(*parameter.passing_mode) : "";
                if (mode != "CONTENT" && mode != "VALUE") fill_name(parameter.name, fill);
            }
            fill_name(call->returning_parameter, fill);
            fill_name(call->giving_parameter, fill);
        }
        return fill;
    }

    // The fields a statement fills go back to their seeds: the seeds stand for what the test
    // doubles deliver there, so an earlier MOVE does not survive.
    void refill(const CobolStatement& stmt) {
        const Fill fill = fill_of(stmt);
        forget(fill);
        for (const auto& field : fill.exact) {
            const auto& name = field.spec.qualified_name;
            if (auto it = seeds.find(name); it != seeds.end()) env[name] = it->second;
        }
    }

    // What the fields a statement fills held, and everything sharing their storage, is gone.
    void forget(const Fill& fill) {
        for (const auto& field : fill.exact) forget_field(field.spec.qualified_name);
        for (const auto& name : fill.loose) env.erase(name);
    }

    // ------------------------------------------------------------ folds

    std::optional<Decimal> resolve_operand(const std::string& token) {
        if (auto literal = numbers::numeric_literal(token)) return literal;
        auto field = safe_resolve(token);
        if (!field) return std::nullopt;
        const Value* value = known(field->spec.qualified_name);
        if (!value) return std::nullopt;
        if (const auto* number = std::get_if<Decimal>(value)) return *number;
        return std::nullopt;
    }

    void write_numeric(const std::string& name, const Decimal& value) {
        auto field = safe_resolve(name);
        if (field && numbers::fits_exactly(value, field->spec)) {
            assign(field->spec.qualified_name, value);
        } else {
            poison_names({name});
        }
    }

    void fold_move(const MoveStatement& move) {
        if (move.is_corresponding) {
            poison_names(move.targets);
            return;
        }
        std::optional<Value> source;
        if (present(move.source)) source = move_source(*move.source);
        for (const auto& target : move.targets) {
            // A group, a record or a part of a field: whatever its storage holds is unknown.
            auto field = safe_resolve(target);
            if (!field) {
                poison_names({target});
                continue;
            }
            const auto& spec = field->spec;
            const Decimal* number = source ? std::get_if<Decimal>(&*source) : nullptr;
            const std::string* text = source ? std::get_if<std::string>(&*source) : nullptr;
            if (number && spec.category == FieldCategory::NUMERIC && numbers::fits_exactly(*number, spec)) {
                assign(spec.qualified_name, *number);
            } else if (text && is_text_category(spec.category)) {
                const auto size = static_cast<std::size_t>(std::max<std::int64_t>(spec.size, 0));
                assign(spec.qualified_name, size > 0 ? text->substr(0, support::code_point_offset(*text, size)) : *text);
            } else {
                forget_field(spec.qualified_name);
            }
        }
    }

    std::optional<Value> move_source(const std::string& source) {
        if (auto number = numbers::numeric_literal(source)) return Value(*number);
        if (auto text = quoted_literal(source)) return Value(*text);
        auto field = safe_resolve(source);
        if (!field) return std::nullopt;
        const Value* value = known(field->spec.qualified_name);
        if (!value) return std::nullopt;
        return *value;
    }

    static std::vector<std::string> joined(const std::vector<std::string>& a, const std::vector<std::string>& b) {
        auto out = a;
        out.insert(out.end(), b.begin(), b.end());
        return out;
    }

    // The operands of `stmt` not among `reserved` (exact text), in order.
    static std::vector<std::string> operands_except(const CobolStatement& stmt, const std::vector<std::string>& reserved) {
        std::vector<std::string> out;
        for (const auto& operand : stmt.operands) {
            if (std::find(reserved.begin(), reserved.end(), operand) == reserved.end()) out.push_back(operand);
        }
        return out;
    }

    // The sum of the tokens' values, or nullopt when a token has none or there is none.
    std::optional<Decimal> sum_of(const std::vector<std::string>& tokens) {
        if (tokens.empty()) return std::nullopt;
        Decimal total;
        for (const auto& token : tokens) {
            auto value = resolve_operand(token);
            if (!value) return std::nullopt;
            total = total + *value;
        }
        return total;
    }

    // ADD and SUBTRACT read their sending operands as written: a name that is also a receiving
    // operand still counts as an addend (ADD X, Y TO X gives 2X + Y).
    void fold_add_subtract(const ArithmeticStatement& stmt, bool add) {
        const auto receiving = joined(stmt.targets, stmt.givings);
        if (stmt.rounded || stmt.is_corresponding) {
            poison_names(receiving);
            return;
        }
        const bool giving_form = !stmt.givings.empty();
        const auto addends = !stmt.sending_operands.empty()
                                 ? stmt.sending_operands
                                 : operands_except(stmt, giving_form ? receiving : stmt.targets);
        const auto total = sum_of(addends);
        if (giving_form) {
            if (!total || stmt.targets.size() > 1) {
                poison_names(stmt.givings);
                return;
            }
            Decimal base;
            if (stmt.targets.size() == 1) {
                auto value = resolve_operand(stmt.targets.front());
                if (!value) {
                    poison_names(stmt.givings);
                    return;
                }
                base = *value;
            }
            const Decimal result = add ? base + *total : base - *total;
            for (const auto& giving : stmt.givings) write_numeric(giving, result);
            return;
        }
        if (!total) {
            poison_names(stmt.targets);
            return;
        }
        for (const auto& target : stmt.targets) {
            auto current = resolve_operand(target);
            if (!current) {
                poison_names({target});
                continue;
            }
            write_numeric(target, add ? *current + *total : *current - *total);
        }
    }

    void fold_multiply(const MultiplyStatement& stmt) {
        const auto receiving = joined(stmt.targets, stmt.givings);
        if (stmt.rounded) {
            poison_names(receiving);
            return;
        }
        const auto factors = operands_except(stmt, stmt.givings);
        std::optional<Decimal> first, second;
        if (factors.size() == 2) {
            first = resolve_operand(factors[0]);
            second = resolve_operand(factors[1]);
        }
        if (!first || !second) {
            poison_names(receiving);
            return;
        }
        const Decimal product = *first * *second;
        for (const auto& name : stmt.givings.empty() ? stmt.targets : stmt.givings) write_numeric(name, product);
    }

    void fold_divide(const DivideStatement& stmt) {
        if (stmt.remainder) poison_names({*stmt.remainder});
        const auto receiving = joined(stmt.targets, stmt.givings);
        const std::string mode = stmt.division_mode.value_or("");
        if (stmt.rounded || (mode != "BY" && mode != "INTO")) {
            poison_names(receiving);
            return;
        }
        if (!stmt.givings.empty()) {
            auto reserved = stmt.givings;
            if (stmt.remainder) reserved.push_back(*stmt.remainder);
            const auto operands = operands_except(stmt, reserved);
            std::optional<Decimal> quotient;
            if (operands.size() == 2) {
                auto first = resolve_operand(operands[0]);
                auto second = resolve_operand(operands[1]);
                if (first && second) quotient = mode == "BY" ? numbers::exact_divide(*first, *second) : numbers::exact_divide(*second, *first);
            }
            if (!quotient) {
                poison_names(stmt.givings);
                return;
            }
            for (const auto& giving : stmt.givings) write_numeric(giving, *quotient);
            return;
        }
        const auto divisors = operands_except(stmt, stmt.targets);
        std::optional<Decimal> divisor;
        if (mode == "INTO" && divisors.size() == 1) divisor = resolve_operand(divisors.front());
        if (!divisor) {
            poison_names(stmt.targets);
            return;
        }
        for (const auto& target : stmt.targets) {
            auto current = resolve_operand(target);
            auto quotient = current ? numbers::exact_divide(*current, *divisor) : std::nullopt;
            if (!quotient) {
                poison_names({target});
                continue;
            }
            write_numeric(target, *quotient);
        }
    }

    void fold_compute(const ComputeStatement& stmt) {
        std::optional<Decimal> value;
        if (!stmt.rounded && stmt.expression_tree) value = eval(Operand(models::NodePtr(stmt.expression_tree)), 0);
        if (!value) {
            poison_names(stmt.targets);
            return;
        }
        for (const auto& target : stmt.targets) write_numeric(target, *value);
    }

    // The exact value of an expression; recursion over the tree, whose depth the parser caps
    // (a hand-built tree deeper than 1,000 levels gives no value).
    std::optional<Decimal> eval(const Operand& operand, std::size_t depth) {
        if (depth > 1'000) return std::nullopt;
        if (const std::string* text = operand_text(operand)) return resolve_operand(*text);
        const models::NodePtr node = operand_node(operand);
        if (!node || models::node_cast<FunctionCall>(node.get())) return std::nullopt;
        if (const auto* arithmetic = models::node_cast<ArithmeticExpression>(node.get())) {
            auto side = [&](const std::optional<Operand>& o) -> std::optional<Decimal> {
                return o ? eval(*o, depth + 1) : std::nullopt;
            };
            const std::string& op = arithmetic->operator_;
            if (op == "NEGATE") {
                auto right = side(arithmetic->right_operand);
                return right ? std::optional<Decimal>(-*right) : std::nullopt;
            }
            auto left = side(arithmetic->left_operand);
            if (!left) return std::nullopt;
            auto right = side(arithmetic->right_operand);
            if (!right) return std::nullopt;
            if (op == "+") return *left + *right;
            if (op == "-") return *left - *right;
            if (op == "*") return *left * *right;
            if (op == "/") return numbers::exact_divide(*left, *right);
            if (op == "**") return numbers::integral_power(*left, *right);
            return std::nullopt;
        }
        if (const auto* expression = models::node_cast<CobolExpression>(node.get());
            expression && expression->expression_type == "OPERAND" && !expression->operands.empty()) {
            return resolve_operand(expression->operands.front());
        }
        return std::nullopt;
    }
};

}  // namespace

// Past folds grouped by the fields they consulted: within a group, the seeds those fields
// start with (as text) decide the answer.
struct FoldGroup {
    std::vector<std::string> consulted;  // in name order
    std::unordered_map<std::string, ConstantFoldResult> by_seeds;
};

// Groups kept per program: past it, a fold that consults fields no group has is not kept.
constexpr std::size_t MAX_FOLD_GROUPS = 16;

struct ProgramFold::Shared {
    const models::CobolProgram& ast;
    StoragemapIndex& index;
    Directory dir;
    numbers::StorageExtents storage;
    const CobolParagraph* entry;
    Resolved resolved;
    std::vector<FoldGroup> groups;
};

ProgramFold::ProgramFold(const models::CobolProgram& ast, StoragemapIndex& index) {
    const auto division = ast.get_division("PROCEDURE");
    shared_ = std::make_unique<Shared>(Shared{ast, index, division ? ordered_paragraphs(*division) : Directory{},
                                              numbers::StorageExtents(index),
                                              division ? entry_paragraph(*division) : nullptr, {}, {}});
}

ProgramFold::~ProgramFold() = default;
ProgramFold::ProgramFold(ProgramFold&&) noexcept = default;

namespace {

// The seed texts one fold is given for a field, in the order given: the last one the field can
// start from is its seed. None is read before a fold needs it.
struct SeedTexts {
    const FieldSpec* spec = nullptr;
    std::vector<const std::string*> texts;
    bool settled = false;
    const std::string* text = nullptr;  // once settled: the seed's text, or null
    std::optional<Value> value;

    const std::string* seed_text() {
        if (!settled) {
            settled = true;
            for (auto it = texts.rbegin(); it != texts.rend() && !text; ++it) {
                if ((value = Fold::seed_value(**it, *spec))) text = *it;
            }
        }
        return text;
    }
};

using GivenSeeds = std::unordered_map<std::string, SeedTexts>;

// The seeds of the consulted fields, each as its length-prefixed name and text, by name.
std::string seed_key(GivenSeeds& given, const std::vector<std::string>& consulted) {
    std::string key;
    for (const auto& name : consulted) {
        auto it = given.find(name);
        if (it == given.end()) continue;
        const std::string* text = it->second.seed_text();
        if (!text) continue;
        key.append(std::to_string(name.size())).append(":").append(name);
        key.append(std::to_string(text->size())).append(":").append(*text);
    }
    return key;
}

}  // namespace

ConstantFoldResult ProgramFold::fold(const FoldOptions& options) {
    FERROWICK_PROFILE_FUNCTION();
    Fold walk(shared_->index, shared_->dir, shared_->storage, shared_->resolved);
    GivenSeeds given;
    if (options.seed_values) {
        for (const auto& [name, raw] : *options.seed_values) {
            const ResolvedField* field = walk.safe_resolve(name);
            if (!field) continue;
            SeedTexts& texts = given[field->spec.qualified_name];
            texts.spec = &field->spec;
            texts.texts.push_back(&raw);
        }
    }
    // A walk reads no field outside `consulted`, so seeds that agree on it walk the same way.
    for (const auto& group : shared_->groups) {
        auto it = group.by_seeds.find(seed_key(given, group.consulted));
        if (it != group.by_seeds.end()) return it->second;
    }
    ConstantFoldResult result;
    for (auto& [name, texts] : given) {
        if (texts.seed_text()) walk.seed(name, *texts.value);
    }
    const CobolParagraph* entry = shared_->entry;
    if (entry) {
        walk.walk(*entry);
        if (!walk.stopped && !walk.exhausted) walk.fall_through(*entry);
        if (!walk.exhausted) {
            for (const auto& [name, spec] : walk.observed) {
                if (auto value = walk.render(name, spec)) result.known.emplace_back(name, std::move(*value));
            }
        }
    }
    std::vector<std::string> consulted(walk.consulted.begin(), walk.consulted.end());
    std::sort(consulted.begin(), consulted.end());
    auto group = std::find_if(shared_->groups.begin(), shared_->groups.end(),
                              [&](const FoldGroup& g) { return g.consulted == consulted; });
    if (group == shared_->groups.end() && shared_->groups.size() < MAX_FOLD_GROUPS) {
        group = shared_->groups.insert(shared_->groups.end(), FoldGroup{std::move(consulted), {}});
    }
    if (group != shared_->groups.end()) group->by_seeds.emplace(seed_key(given, group->consulted), result);
    return result;
}

ConstantFoldResult ConstantFolder::fold(const models::CobolProgram& ast, StoragemapIndex& index, const FoldOptions& options) const {
    FERROWICK_PROFILE_FUNCTION();
    return ProgramFold(ast, index).fold(options);
}

}  // namespace ferrowick::analysis
