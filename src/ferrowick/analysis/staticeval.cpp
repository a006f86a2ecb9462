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
    // The positions [first, last] a PERFORM target [THRU end] covers, in source order: none
    // for an unknown target or a backward range; the target alone when the end is unknown.
    std::optional<std::pair<std::size_t, std::size_t>> span(const std::optional<std::string>& target,
                                                            const std::optional<std::string>& thru) const {
        if (!present(target)) return std::nullopt;
        auto start = find(support::upper(*target));
        if (!start) return std::nullopt;
        auto end = present(thru) ? find(support::upper(*thru)) : start;
        if (!end) return std::pair{*start, *start};
        if (*end < *start) return std::nullopt;
        return std::pair{*start, *end};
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
        for (const auto& paragraph : item.section->paragraphs) {
            if (paragraph) dir.add(*paragraph);
        }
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

class Fold {
public:
    Fold(StoragemapIndex& index, const Directory& dir) : index_(index), dir_(dir) {}

    std::unordered_map<std::string, Value> env;
    std::unordered_map<std::string, Value> seeds;
    std::vector<std::pair<std::string, FieldSpec>> observed;
    bool stopped = false;
    bool exhausted = false;

    std::optional<ResolvedField> safe_resolve(const std::optional<std::string>& name) {
        if (!name || name->empty()) return std::nullopt;
        const auto first = name->find_first_not_of(" .");
        if (first == std::string::npos) return std::nullopt;
        return index_.resolve(*name);
    }

    void seed(const std::string& name, const std::string& raw) {
        auto field = safe_resolve(name);
        if (!field) return;
        if (auto value = seed_value(raw, field->spec)) {
            env[field->spec.qualified_name] = *value;
            seeds[field->spec.qualified_name] = *value;
        }
    }

    // Walks the entry paragraph's statements; PERFORMed bodies on an explicit frame stack.
    void walk(const CobolParagraph& entry) {
        struct Frame {
            std::vector<const NodeList*> lists;
            std::size_t list = 0;
            std::size_t next = 0;
            std::optional<std::string> name;
        };
        std::unordered_set<std::string> visiting;
        if (!entry.paragraph_name.empty()) visiting.insert(support::upper(entry.paragraph_name));
        std::vector<Frame> stack;
        stack.push_back({{&entry.statements}});
        while (!stack.empty() && !stopped && !exhausted) {
            Frame& top = stack.back();
            while (top.list < top.lists.size() && top.next >= top.lists[top.list]->size()) {
                ++top.list;
                top.next = 0;
            }
            if (top.list >= top.lists.size()) {
                if (top.name) visiting.erase(*top.name);
                stack.pop_back();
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
            stack.push_back({std::move(request->lists), 0, 0, request->name});
        }
    }

    // Control falls through from the entry paragraph: whatever the paragraphs after it could
    // write is unknown.
    void fall_through(const CobolParagraph& entry) {
        std::optional<std::size_t> at;
        if (!entry.paragraph_name.empty()) {
            at = dir_.find(support::upper(entry.paragraph_name));
            if (at && dir_.paragraphs[*at] != &entry) at.reset();
        }
        std::vector<std::size_t> rest;
        for (std::size_t i = at ? *at + 1 : 0; i < dir_.paragraphs.size(); ++i) {
            if (dir_.paragraphs[i] != &entry) rest.push_back(i);
        }
        poison_paragraphs(rest);
    }

    std::optional<std::string> render(const std::string& name, const FieldSpec& spec) const {
        auto it = env.find(name);
        if (it == env.end()) return std::nullopt;
        if (const auto* number = std::get_if<Decimal>(&it->second)) return numbers::render_numeric(*number, spec);
        return std::get<std::string>(it->second);
    }

private:
    struct Request {
        std::optional<std::string> name;
        std::vector<const NodeList*> lists;
    };

    StoragemapIndex& index_;
    const Directory& dir_;
    std::size_t walked_ = 0;
    std::unordered_set<std::string> observed_names_;

    bool charge() {
        if (++walked_ > WALK_BUDGET) exhausted = true;
        return !exhausted;
    }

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

    // ------------------------------------------------------------ one statement

    std::optional<Request> walk_one(const CobolStatement& stmt) {
        auto request = dispatch(stmt);
        for (ClauseName clause : HANDLER_BODY_CLAUSES) {
            if (const NodeList* body = stmt.clause(clause); body && !body->empty()) poison_lists({body});
        }
        return request;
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
            poison_lists({&branch->then_statements, &branch->else_statements});
        } else if (const auto* evaluate = models::node_cast<EvaluateStatement>(&stmt)) {
            poison_lists(evaluate_arms(*evaluate));
        } else if (const auto* search = models::node_cast<SearchStatement>(&stmt)) {
            poison_lists(search_arms(*search));
        } else if (models::node_cast<GoStatement>(&stmt) || models::node_cast<StopStatement>(&stmt) ||
                   models::node_cast<GobackStatement>(&stmt)) {
            stopped = true;
        } else if (const auto* exit = models::node_cast<ExitStatement>(&stmt); exit && exit->exit_type == "PROGRAM") {
            stopped = true;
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
                poison_lists({&perform.inline_statements});
            } else {
                poison_paragraphs(dir_.range(perform.target_paragraph, perform.thru_paragraph));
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

    void poison_names(const std::vector<std::string>& names) {
        for (const auto& name : names) {
            if (auto field = safe_resolve(name)) env.erase(field->spec.qualified_name);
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

    void poison_paragraphs(const std::vector<std::size_t>& positions) {
        std::vector<const NodeList*> lists;
        std::unordered_set<std::size_t> entered;
        for (std::size_t i : positions) {
            if (entered.insert(i).second) lists.push_back(&dir_.paragraphs[i]->statements);
        }
        poison(std::move(lists), std::move(entered));
    }

    // Removes from `env` every field the lists, their nested lists and the paragraphs they
    // PERFORM could write. Each paragraph is entered once per call: removal is idempotent, so
    // a second route through it would change nothing.
    void poison(std::vector<const NodeList*> lists, std::unordered_set<std::size_t> entered) {
        std::vector<std::pair<const NodeList*, std::size_t>> stack;
        for (auto it = lists.rbegin(); it != lists.rend(); ++it) stack.emplace_back(*it, 0);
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
        auto enter_span = [&](const std::optional<std::pair<std::size_t, std::size_t>>& span) {
            if (!span) return;
            for (std::size_t i = open_from(span->first); i <= span->second; i = open_from(i + 1)) {
                next_open[i] = i + 1;
                stack.emplace_back(&dir_.paragraphs[i]->statements, 0);
            }
        };
        auto enter = [&](const std::vector<std::size_t>& positions) {
            for (std::size_t i : positions) enter_span(std::pair{i, i});
        };
        while (!stack.empty()) {
            auto& [list, next] = stack.back();
            if (next >= list->size()) {
                stack.pop_back();
                continue;
            }
            const models::NodePtr node = (*list)[next++];
            if (!charge()) return;
            const auto* stmt = models::node_cast<CobolStatement>(node.get());
            if (!stmt) continue;
            if (const auto* perform = models::node_cast<PerformStatement>(stmt)) {
                if (!perform->inline_statements.empty()) {
                    stack.emplace_back(&perform->inline_statements, 0);
                } else {
                    enter_span(dir_.span(perform->target_paragraph, perform->thru_paragraph));
                }
                continue;
            }
            poison_names(write_targets(*stmt));
            const Fill fill = fill_of(*stmt);
            for (const auto& field : fill.exact) env.erase(field.spec.qualified_name);
            for (const auto& name : fill.loose) env.erase(name);
            enter(procedure_positions(*stmt));
            for (ClauseName clause : NESTED_CLAUSES) {
                if (const NodeList* nested = stmt->clause(clause)) stack.emplace_back(nested, 0);
            }
            if (const auto* evaluate = models::node_cast<EvaluateStatement>(stmt)) {
                for (const NodeList* arm : evaluate_arms(*evaluate)) stack.emplace_back(arm, 0);
            } else if (const auto* search = models::node_cast<SearchStatement>(stmt)) {
                for (const NodeList* arm : search_arms(*search)) stack.emplace_back(arm, 0);
            }
        }
    }

    // ------------------------------------------------------------ fields filled from outside

    void fill_name(const std::optional<std::string>& name, Fill& fill) {
        if (!present(name)) return;
        if (auto field = safe_resolve(name)) {
            fill.exact.push_back(std::move(*field));
            return;
        }
        if (auto record = index_.record_named(*name)) {
            auto fields = index_.fields_of(*record);
            fill.exact.insert(fill.exact.end(), fields.begin(), fields.end());
            return;
        }
        // A group inside a record: every field below a group of that name, wherever it is.
        std::string group = support::upper(support::strip(*name));
        if (auto cut = group.find(' '); cut != std::string::npos) group.resize(cut);
        for (std::string_view section : {"file", "working_storage", "local_storage", "linkage"}) {
            for (const auto& record : index_.section_records(section)) {
                if (!record) continue;
                for (const auto& field : index_.fields_of(*record)) {
                    const auto& path = field.spec.path;
                    if (std::any_of(path.begin(), path.end(), [&](const std::string& p) { return support::upper(p) == group; })) {
                        fill.loose.push_back(field.spec.qualified_name);
                    }
                }
            }
        }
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
        Fill fill = fill_of(stmt);
        for (const auto& field : fill.exact) {
            const auto& name = field.spec.qualified_name;
            if (auto it = seeds.find(name); it != seeds.end()) {
                env[name] = it->second;
            } else {
                env.erase(name);
            }
        }
        for (const auto& name : fill.loose) env.erase(name);
    }

    // ------------------------------------------------------------ folds

    std::optional<Decimal> resolve_operand(const std::string& token) {
        if (auto literal = numbers::numeric_literal(token)) return literal;
        auto field = safe_resolve(token);
        if (!field) return std::nullopt;
        auto it = env.find(field->spec.qualified_name);
        if (it == env.end()) return std::nullopt;
        if (const auto* number = std::get_if<Decimal>(&it->second)) return *number;
        return std::nullopt;
    }

    void write_numeric(const std::string& name, const Decimal& value) {
        auto field = safe_resolve(name);
        if (!field) return;
        if (numbers::fits_exactly(value, field->spec)) {
            env[field->spec.qualified_name] = value;
        } else {
            env.erase(field->spec.qualified_name);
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
            auto field = safe_resolve(target);
            if (!field) continue;
            const auto& spec = field->spec;
            const Decimal* number = source ? std::get_if<Decimal>(&*source) : nullptr;
            const std::string* text = source ? std::get_if<std::string>(&*source) : nullptr;
            if (number && spec.category == FieldCategory::NUMERIC && numbers::fits_exactly(*number, spec)) {
                env[spec.qualified_name] = *number;
            } else if (text && is_text_category(spec.category)) {
                const auto size = static_cast<std::size_t>(std::max<std::int64_t>(spec.size, 0));
                env[spec.qualified_name] =
                    size > 0 ? text->substr(0, support::code_point_offset(*text, size)) : *text;
            } else {
                env.erase(spec.qualified_name);
            }
        }
    }

    std::optional<Value> move_source(const std::string& source) {
        if (auto number = numbers::numeric_literal(source)) return Value(*number);
        if (auto text = quoted_literal(source)) return Value(*text);
        auto field = safe_resolve(source);
        if (!field) return std::nullopt;
        auto it = env.find(field->spec.qualified_name);
        if (it == env.end()) return std::nullopt;
        return it->second;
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

ConstantFoldResult ConstantFolder::fold(const models::CobolProgram& ast, StoragemapIndex& index, const FoldOptions& options) const {
    ConstantFoldResult result;
    const auto division = ast.get_division("PROCEDURE");
    const Directory dir = division ? ordered_paragraphs(*division) : Directory{};
    Fold walk(index, dir);
    if (options.seed_values) {
        for (const auto& [name, raw] : *options.seed_values) walk.seed(name, raw);
    }
    const CobolParagraph* entry = division ? entry_paragraph(*division) : nullptr;
    if (!entry) return result;
    walk.walk(*entry);
    if (!walk.stopped && !walk.exhausted) walk.fall_through(*entry);
    if (walk.exhausted) return result;
    for (const auto& [name, spec] : walk.observed) {
        if (auto value = walk.render(name, spec)) result.known.emplace_back(name, std::move(*value));
    }
    return result;
}

}  // namespace ferrowick::analysis
