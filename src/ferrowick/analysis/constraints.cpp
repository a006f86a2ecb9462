// The constraint extraction: the statement walk, the arms of IF, EVALUATE and SEARCH, the
// end-of-file loops and the boundary-fed names.

#include "ferrowick/analysis/constraints.h"

#include <cctype>
#include <deque>
#include <iterator>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "ferrowick/analysis/constraints/internal.h"
#include "ferrowick/analysis/edgeledger.h"
#include "ferrowick/analysis/modelreads.h"
#include "ferrowick/analysis/programreads.h"
#include "ferrowick/generators/data/storagemap.h"
#include "ferrowick/models/embedquery.h"
#include "ferrowick/models/program.h"
#include "ferrowick/models/statements/call.h"
#include "ferrowick/models/statements/control.h"
#include "ferrowick/models/statements/data.h"
#include "ferrowick/models/statements/hostcommands.h"
#include "ferrowick/models/statements/io.h"
#include "ferrowick/models/statements/misc.h"
#include "ferrowick/support/text.h"
#include "ferrowick/support/profiler.h"

namespace ferrowick::analysis {

using generators::data::StoragemapIndex;
using models::NodeList;
using namespace models::statements;
namespace dc = detail::constraints;

namespace {

// The nested lists of a statement in walk order.
constexpr ClauseName NESTED_CLAUSES[] = {
    ClauseName::THEN_STATEMENTS,  ClauseName::ELSE_STATEMENTS,   ClauseName::INLINE_STATEMENTS,
    ClauseName::AT_END_CLAUSE,    ClauseName::NOT_AT_END_CLAUSE, ClauseName::INVALID_KEY_CLAUSE,
    ClauseName::NOT_INVALID_KEY_CLAUSE, ClauseName::AT_EOP_CLAUSE, ClauseName::NOT_AT_EOP_CLAUSE,
    ClauseName::ON_EXCEPTION,     ClauseName::NOT_ON_EXCEPTION,  ClauseName::ON_OVERFLOW,
    ClauseName::NOT_ON_OVERFLOW,  ClauseName::ON_SIZE_ERROR,     ClauseName::NOT_ON_SIZE_ERROR,
};

// Whether a statement list holds, at its own level, a statement that ends the run.
bool holds_path_end(const NodeList& list) {
    return std::any_of(list.begin(), list.end(), [](const models::NodePtr& node) { return node && path_end_kind(*node); });
}

std::vector<const NodeList*> nested_lists(const CobolStatement& stmt) {
    std::vector<const NodeList*> lists;
    for (ClauseName clause : NESTED_CLAUSES) {
        if (const NodeList* list = stmt.clause(clause); list && !list->empty()) lists.push_back(list);
    }
    if (const auto* evaluate = models::node_cast<EvaluateStatement>(&stmt)) {
        for (const auto& when : evaluate->when_clauses) {
            if (when && !when->statements.empty()) lists.push_back(&when->statements);
        }
        if (evaluate->default_when && !evaluate->default_when->statements.empty()) lists.push_back(&evaluate->default_when->statements);
    } else if (const auto* search = models::node_cast<SearchStatement>(&stmt)) {
        for (const auto& when : search->when_clauses) {
            if (!when.statements.empty()) lists.push_back(&when.statements);
        }
    }
    return lists;
}

// Calls `visit` with every statement of the list and of the lists nested in it.
template <typename Visit>
void for_each_statement(const NodeList& list, Visit&& visit) {
    std::vector<const NodeList*> stack{&list};
    while (!stack.empty()) {
        const NodeList* nodes = stack.back();
        stack.pop_back();
        for (const auto& node : *nodes) {
            const auto* stmt = models::node_cast<CobolStatement>(node.get());
            if (!stmt) continue;
            visit(*stmt);
            for (const NodeList* nested : nested_lists(*stmt)) stack.push_back(nested);
        }
    }
}

std::string line_text(const CobolStatement& stmt) { return stmt.location ? stmt.location->line_label() : "None"; }

// A selector value as text: strings as they are, other JSON values in their text form.
std::string json_text(const Json& map, const char* key) {
    if (!map.is_object() || !map.contains(key)) return "";
    const Json& value = map[key];
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return "None";
    return value.dump();
}

std::string type_text(const Json& selector) {
    if (!selector.contains("type") || selector["type"].is_null()) return "None";
    const Json& type = selector["type"];
    return type.is_string() ? support::repr(type.get<std::string>()) : type.dump();
}

std::unordered_set<std::string> boundary_fed_names(const BoundaryReport& report) {
    std::unordered_set<std::string> names;
    auto feeds = [](const std::string& direction) { return direction == "IN" || direction == "BIDIRECTIONAL"; };
    for (const auto& boundary : report.boundaries) {
        if (feeds(boundary.direction)) {
            for (const auto& record : boundary.record_names) names.insert(support::upper(record));
        }
        for (const auto& arg : boundary.call_args) {
            if (feeds(arg.direction)) names.insert(support::upper(arg.name));
        }
    }
    return names;
}

// Per paragraph (upper case), the statements that set a status field, in source order: an
// I/O touchpoint, or a PERFORM of a paragraph whose last such I/O it stands for.
struct StatusEvent {
    std::int64_t line;
    std::string field;
    std::shared_ptr<const BoundaryRef> ref;
    std::string qualified;  // the field's qualified name in upper case, when it resolves
};
using StatusEvents = std::unordered_map<std::string, std::vector<StatusEvent>>;

// The status field a touchpoint's result lands in: its FILE STATUS or RESP item, SQLCODE.
std::optional<std::string> status_field_of(const Boundary& boundary) {
    if (boundary.ref.category == "SQL") return std::string("SQLCODE");
    if (boundary.status_field && !boundary.status_field->empty()) return support::upper(*boundary.status_field);
    return std::nullopt;
}

StatusEvents collect_status_events(const BoundaryReport& report, const models::CobolDivision& division,
                                   StoragemapIndex& index) {
    StatusEvents events;
    std::unordered_map<std::string, std::string> qualified;
    for (const auto& boundary : report.boundaries) {
        auto field = status_field_of(boundary);
        if (!field || !boundary.ref.paragraph || !boundary.ref.line) continue;
        auto [known, fresh] = qualified.emplace(*field, std::string());
        if (fresh) {
            if (auto resolved = index.resolve(*field)) known->second = support::upper(resolved->spec.qualified_name);
        }
        events[support::upper(*boundary.ref.paragraph)].push_back(
            {*boundary.ref.line, *field, std::make_shared<const BoundaryRef>(boundary.ref), known->second});
    }
    // The last I/O of each field in each paragraph, before PERFORMs add theirs.
    std::unordered_map<std::string, std::unordered_map<std::string, StatusEvent>> last;
    for (const auto& [paragraph, list] : events) {
        for (const auto& event : list) {
            auto& slot = last[paragraph][event.field];
            if (!slot.ref || slot.line <= event.line) slot = event;
        }
    }
    std::vector<std::shared_ptr<models::CobolParagraph>> paragraphs = division.paragraphs;
    for (const auto& [name, section] : division.section_table()) {
        if (section) paragraphs.insert(paragraphs.end(), section->paragraphs.begin(), section->paragraphs.end());
    }
    for (const auto& paragraph : paragraphs) {
        if (!paragraph) continue;
        for_each_statement(paragraph->statements, [&](const CobolStatement& stmt) {
            const auto* perform = models::node_cast<PerformStatement>(&stmt);
            if (!perform || !perform->target_paragraph || !stmt.location) return;
            if (auto it = last.find(support::upper(*perform->target_paragraph)); it != last.end()) {
                for (const auto& [field, event] : it->second) {
                    events[support::upper(paragraph->paragraph_name)].push_back({stmt.location->line, field, event.ref});
                }
            }
        });
    }
    return events;
}

// The touchpoints run from the program's entry up to each decision ("CATEGORY:KEY"): one walk
// in an approximate execution order (statements in order, both arms of a branch, each
// performed range once where it is first performed, fall-through to the next paragraph until
// an end of the run outside any arm). What an arm that ends the run calls is not counted for
// what comes after it. Explicit stacks, each paragraph walked once.
class TouchpointOrder {
public:
    std::vector<std::string> keys;                                  // in the order first reached
    std::unordered_map<const CobolStatement*, std::size_t> before;  // IF -> how many keys precede it

    TouchpointOrder(const models::CobolDivision& division, const BoundaryReport& report) {
        for (const auto& b : report.boundaries) {
            const std::string key = b.ref.category + ":" + b.ref.key;
            if (!b.ref.paragraph || !b.ref.line) {
                hit(key);  // the transaction's entry
            } else {
                at_[*b.ref.line][support::upper(*b.ref.paragraph)].push_back(key);
            }
        }
        order_ = division.paragraphs;
        for (const auto& [name, section] : division.section_table()) {
            if (section) order_.insert(order_.end(), section->paragraphs.begin(), section->paragraphs.end());
        }
        std::stable_sort(order_.begin(), order_.end(), [](const auto& a, const auto& b) {
            const auto line = [](const auto& p) { return p && p->location ? p->location->line : std::int64_t{0}; };
            return line(a) < line(b);
        });
        for (std::size_t i = 0; i < order_.size(); ++i) {
            if (order_[i]) position_.emplace(support::upper(order_[i]->paragraph_name), i);
        }
        walk();
    }

    // The paragraphs in line order, and whether the walk from the entry ran into one in
    // sequence (the main line falling through) rather than by a PERFORM.
    const std::vector<std::shared_ptr<models::CobolParagraph>>& paragraphs() const { return order_; }
    bool entered_in_sequence(std::size_t i) const { return in_sequence_[i]; }
    std::optional<std::size_t> position(const std::string& name) const {
        auto it = position_.find(support::upper(name));
        return it == position_.end() ? std::nullopt : std::optional{it->second};
    }

    // The paragraphs [first, last) an out-of-line PERFORM runs; empty for any other statement.
    std::pair<std::size_t, std::size_t> range_of(const CobolStatement& stmt) const {
        const auto* perform = models::node_cast<PerformStatement>(&stmt);
        if (!perform || !perform->target_paragraph || !perform->inline_statements.empty()) return {0, 0};
        auto first = position_.find(support::upper(*perform->target_paragraph));
        if (first == position_.end()) return {0, 0};
        std::size_t last = first->second;
        if (perform->thru_paragraph) {
            if (auto thru = position_.find(support::upper(*perform->thru_paragraph)); thru != position_.end() && thru->second >= last)
                last = thru->second;
        }
        return {first->second, last + 1};
    }

    // The keys of the touchpoints a statement list calls, with the ranges it performs.
    std::vector<std::string> keys_within(const NodeList& list, const std::string& paragraph) const {
        std::vector<std::string> out;
        std::unordered_set<std::size_t> walked;
        std::vector<std::pair<const NodeList*, const std::string*>> stack{{&list, &paragraph}};
        while (!stack.empty()) {
            auto [nodes, name] = stack.back();
            stack.pop_back();
            for (const auto& node : *nodes) {
                const auto* stmt = models::node_cast<CobolStatement>(node.get());
                if (!stmt) continue;
                for (const auto& key : keys_at(*name, *stmt)) {
                    if (std::find(out.begin(), out.end(), key) == out.end()) out.push_back(key);
                }
                for (const NodeList* nested : nested_lists(*stmt)) stack.push_back({nested, name});
                auto [first, last] = range_of(*stmt);
                for (std::size_t i = first; i < last; ++i) {
                    if (!order_[i] || !walked.insert(i).second) continue;
                    stack.push_back({&order_[i]->statements, &order_[i]->paragraph_name});
                }
            }
        }
        return out;
    }

private:
    // line -> PARAGRAPH -> keys of the touchpoints there
    std::unordered_map<std::int64_t, std::unordered_map<std::string, std::vector<std::string>>> at_;
    std::vector<std::shared_ptr<models::CobolParagraph>> order_;
    std::unordered_map<std::string, std::size_t> position_;
    std::vector<bool> in_sequence_;
    std::set<std::string> seen_;

    void hit(const std::string& key) {
        if (seen_.insert(key).second) keys.push_back(key);
    }

    const std::vector<std::string>& keys_at(const std::string& paragraph, const CobolStatement& stmt) const {
        static const std::vector<std::string> none;
        if (!stmt.location) return none;
        // Most statements call no touchpoint: the line alone answers them.
        auto line = at_.find(stmt.location->line);
        if (line == at_.end()) return none;
        auto it = line->second.find(support::upper(paragraph));
        return it == line->second.end() ? none : it->second;
    }

    void walk() {
        std::vector<bool> walked(order_.size(), false);
        in_sequence_.assign(order_.size(), false);
        struct Frame {
            const NodeList* list;
            std::size_t next;
            const std::string* paragraph;
            bool top;
            bool counted;  // false inside an arm that ends the run
        };
        std::vector<Frame> stack;
        auto enter = [&](std::size_t i, bool top, bool counted) {
            if (i >= order_.size() || walked[i] || !order_[i]) return;
            walked[i] = true;
            in_sequence_[i] = top;
            stack.push_back({&order_[i]->statements, 0, &order_[i]->paragraph_name, top, counted});
        };
        bool ended = false;
        for (std::size_t start = 0; start < order_.size() && !ended; ++start) {
            enter(start, true, true);
            while (!stack.empty()) {
                Frame& frame = stack.back();
                if (frame.next >= frame.list->size()) {
                    stack.pop_back();
                    continue;
                }
                const auto* stmt = models::node_cast<CobolStatement>((*frame.list)[frame.next++].get());
                if (!stmt) continue;
                const std::string& paragraph = *frame.paragraph;
                const bool top = frame.top, counted = frame.counted;
                if (models::node_cast<IfStatement>(stmt) || models::node_cast<EvaluateStatement>(stmt)) before.emplace(stmt, keys.size());
                if (counted) {
                    for (const auto& key : keys_at(paragraph, *stmt)) hit(key);
                }
                if (top && path_end_kind(*stmt)) {
                    ended = true;
                    stack.clear();
                    break;
                }
                auto lists = nested_lists(*stmt);
                for (auto it = lists.rbegin(); it != lists.rend(); ++it) {
                    const bool ends = holds_path_end(**it);
                    stack.push_back({*it, 0, &paragraph, false, counted && !ends});
                }
                // Pushed last to first, so the range runs in order.
                auto [first, last] = range_of(*stmt);
                for (std::size_t i = last; i-- > first;) enter(i, false, counted);
            }
        }
    }
};

// The words of every statement that may change storage (all but IF, EVALUATE and DISPLAY),
// EXEC texts and write targets included, upper case.
std::unordered_set<std::string> changed_words(const models::CobolProgram& ast) {
    std::unordered_set<std::string> words;
    auto add = [&words](std::string_view text) {
        std::string word;
        for (char c : text) {
            const auto u = static_cast<unsigned char>(c);
            if (std::isalnum(u) || c == '-' || c == '_' || u >= 0x80) {
                word += static_cast<char>(std::toupper(u));
            } else if (!word.empty()) {
                words.insert(std::move(word));
                word.clear();
            }
        }
        if (!word.empty()) words.insert(std::move(word));
    };
    for (const auto& node : detail::statements_of(ast)) {
        const auto* stmt = models::node_cast<CobolStatement>(node.get());
        if (!stmt || models::node_cast<IfStatement>(stmt) || models::node_cast<EvaluateStatement>(stmt) ||
            models::node_cast<DisplayStatement>(stmt)) {
            continue;
        }
        for (const auto& operand : stmt->operands) add(operand);
        for (const auto& target : detail::edgeledger::_write_targets(*stmt)) add(target);
        if (const auto* cics = models::node_cast<ExecCicsStatement>(stmt)) add(cics->cics_text);
        if (const auto* sql = models::node_cast<models::ExecSQLStatement>(stmt)) add(sql->sql_text);
    }
    return words;
}

}  // namespace

bool dc::ChangedWords::contains(const std::string& word) const {
    if (!words_) words_ = changed_words(program_);
    return words_->contains(word);
}

namespace {

using EofFlags = std::unordered_map<std::string, std::vector<std::optional<std::string>>>;

EofFlags collect_eof_flags(const models::CobolProgram& ast) {
    EofFlags flags;
    for (const auto& node : detail::statements_of(ast)) {
        const auto* read = models::node_cast<IOReadStatement>(node.get());
        const NodeList* at_end = read ? read->at_end_clause() : nullptr;
        if (!at_end) continue;
        for (const auto& inner : *at_end) {
            if (const auto* move = models::node_cast<MoveStatement>(inner.get())) {
                for (const auto& target : move->targets) flags[support::upper(target)].push_back(read->file_name);
            }
        }
    }
    return flags;
}

std::shared_ptr<const BoundaryRef> read_boundary_ref(const BoundaryReport& report, const std::optional<std::string>& file_name) {
    if (!file_name || file_name->empty()) return nullptr;
    const std::string key = support::upper(*file_name);
    for (const auto& boundary : report.boundaries) {
        if (boundary.ref.category == "READ" && boundary.ref.key == key) return std::make_shared<const BoundaryRef>(boundary.ref);
    }
    return nullptr;
}

// What holds on the way into a list of statements: the alternatives of the conjuncts of the
// arms that enclose it, or the origin of an enclosing arm that is not modelled (then nothing
// inside can be shown to be reached by the data).
struct Reach {
    dc::Variants prefix{{}};
    std::optional<std::string> unmodelled;
};

// The statement lists that are arms of a decision, with what holds inside each.
using ArmReaches = std::vector<std::pair<const NodeList*, Reach>>;

// What holds on the way into each paragraph. A paragraph that only PERFORM statements run
// (named alone or inside a THRU range) is reached only where one of them is: its decisions
// carry the alternatives of those statements' reaches. A paragraph entered any other way (the
// main line running into it, a GO TO or ALTER that leaves the PERFORM range it is made in and
// the paragraphs it then runs into, a SORT or MERGE procedure, a section, an ENTRY point) is
// taken as reached whenever its decisions are. A paragraph's way in is known once every
// paragraph holding one of its PERFORMs is walked, so `next` hands the callers out first; the
// paragraphs of a PERFORM cycle are then taken as reached, in line order.
class WaysIn {
public:
    WaysIn(const TouchpointOrder& order, const models::CobolDivision& division) : order_(order) {
        const auto& paragraphs = order.paragraphs();
        const std::size_t n = paragraphs.size();
        ways_.resize(n);
        std::unordered_set<const models::CobolParagraph*> top_level;
        for (const auto& paragraph : division.paragraphs) top_level.insert(paragraph.get());
        std::vector<bool> other(n, false);  // entered otherwise than by a PERFORM
        std::vector<std::size_t> range_end(n, NONE);
        std::vector<std::pair<std::size_t, std::size_t>> jumps;
        bool entry_points = false;
        for (std::size_t i = 0; i < n; ++i) {
            if (!paragraphs[i]) continue;
            other[i] = !top_level.contains(paragraphs[i].get()) || order.entered_in_sequence(i);
            const auto jump = [&](const std::optional<std::string>& name) {
                if (auto to = name ? order.position(*name) : std::nullopt) jumps.emplace_back(i, *to);
            };
            for_each_statement(paragraphs[i]->statements, [&](const CobolStatement& stmt) {
                auto [first, last] = order.range_of(stmt);
                for (std::size_t p = first; p < last; ++p) ++ways_[p].pending;
                if (first < last && (range_end[first] == NONE || range_end[first] < last - 1)) range_end[first] = last - 1;
                if (const auto* go = models::node_cast<GoStatement>(&stmt)) {
                    jump(go->target_paragraph);
                    for (const auto& target : go->target_paragraphs) jump(target);
                } else if (const auto* alter = models::node_cast<AlterStatement>(&stmt)) {
                    for (const auto& alteration : alter->alterations) jump(alteration.to_paragraph);
                } else if (const auto* sort = models::node_cast<SortStatement>(&stmt)) {
                    mark_procedure(other, sort->input_procedure, sort->input_procedure_thru);
                    mark_procedure(other, sort->output_procedure, sort->output_procedure_thru);
                } else if (const auto* merge = models::node_cast<MergeStatement>(&stmt)) {
                    mark_procedure(other, merge->output_procedure, merge->output_procedure_thru);
                } else if (models::node_cast<EntryStatement>(&stmt)) {
                    entry_points = true;
                }
            });
        }
        // A jump inside a THRU range that holds both ends returns at the range's end; any other
        // enters its target in sequence, and control runs on into the paragraphs after it.
        for (std::size_t i = 1; i < n; ++i) {
            if (range_end[i - 1] != NONE && range_end[i - 1] >= i && (range_end[i] == NONE || range_end[i] < range_end[i - 1]))
                range_end[i] = range_end[i - 1];
        }
        for (const auto& [from, to] : jumps) {
            const std::size_t low = std::min(from, to);
            if (range_end[low] == NONE || range_end[low] < std::max(from, to)) other[to] = true;
        }
        for (std::size_t i = 1; i < n; ++i) {
            if (other[i - 1] && paragraphs[i - 1] && !ends_in_place(*paragraphs[i - 1])) other[i] = true;
        }
        for (std::size_t i = 0; i < n; ++i) {
            Way& way = ways_[i];
            way.reached = entry_points || other[i] || way.pending == 0;
            if (way.reached) way.pending = 0;
            if (way.pending == 0 && paragraphs[i]) ready_.push_back(i);
        }
    }

    // The next paragraph to walk, callers before the paragraphs they PERFORM.
    std::optional<std::size_t> next() {
        while (true) {
            if (!ready_.empty()) {
                const std::size_t i = ready_.front();
                ready_.pop_front();
                return i;
            }
            // A cycle of PERFORMs: the first paragraph left is taken as reached.
            while (cycle_from_ < ways_.size() && (ways_[cycle_from_].pending == 0 || !order_.paragraphs()[cycle_from_]))
                ++cycle_from_;
            if (cycle_from_ == ways_.size()) return std::nullopt;
            ways_[cycle_from_].reached = true;
            ways_[cycle_from_].pending = 0;
            ready_.push_back(cycle_from_);
        }
    }

    // What holds on the way into paragraph `i`, or nullptr when it is taken as reached.
    const Reach* entry(std::size_t i) const { return ways_[i].reached ? nullptr : &ways_[i].reach; }

    // A PERFORM of the paragraphs [first, last) stands where `local` holds in a paragraph
    // entered under `entry`.
    void perform(std::pair<std::size_t, std::size_t> range, const Reach* entry, const Reach& local) {
        Reach site = through(entry, local);
        for (std::size_t p = range.first; p < range.second; ++p) {
            Way& way = ways_[p];
            if (way.pending == 0) continue;  // taken as reached
            if (!way.reach.unmodelled) {
                if (site.unmodelled) {
                    way.reach = {{}, site.unmodelled};
                } else if (site.prefix.size() == 1 && site.prefix.front().empty()) {
                    way.always = true;
                } else if (way.reach.prefix.size() + site.prefix.size() > dc::MAX_VARIANTS) {
                    way.reach = {{}, "a way in with more than 256 alternatives"};
                } else {
                    way.reach.prefix.insert(way.reach.prefix.end(), site.prefix.begin(), site.prefix.end());
                }
            }
            if (--way.pending == 0) {
                way.reached = way.always;
                ready_.push_back(p);
            }
        }
    }

    // `local` joined with the way into its paragraph.
    static Reach through(const Reach* entry, const Reach& local) {
        if (!entry) return local;
        if (entry->unmodelled) return {{}, entry->unmodelled};
        if (local.unmodelled) return {{}, local.unmodelled};
        auto joined = dc::conjoin(entry->prefix, local.prefix);
        if (!joined) return {{}, "a way in with more than 256 alternatives"};
        return {std::move(*joined), std::nullopt};
    }

private:
    static constexpr std::size_t NONE = static_cast<std::size_t>(-1);

    struct Way {
        Reach reach{{}, std::nullopt};  // the alternatives gathered so far (none yet)
        std::size_t pending = 0;        // PERFORMs of it not walked yet
        bool always = false;            // one PERFORM of it is reached unconditionally
        bool reached = false;           // taken as reached
    };

    const TouchpointOrder& order_;
    std::vector<Way> ways_;
    std::deque<std::size_t> ready_;
    std::size_t cycle_from_ = 0;

    void mark_procedure(std::vector<bool>& other, const std::optional<std::string>& first,
                        const std::optional<std::string>& thru) const {
        auto from = first ? order_.position(*first) : std::nullopt;
        if (!from) return;
        auto to = thru ? order_.position(*thru) : std::nullopt;
        for (std::size_t p = *from; p <= (to && *to >= *from ? *to : *from); ++p) other[p] = true;
    }

    // The paragraph's own statements end control: a STOP RUN, GOBACK or plain GO TO at its end.
    static bool ends_in_place(const models::CobolParagraph& paragraph) {
        if (paragraph.statements.empty() || !paragraph.statements.back()) return false;
        const auto& last = *paragraph.statements.back();
        const auto* go = models::node_cast<GoStatement>(&last);
        return path_end_kind(last) || (go && go->target_paragraph && !go->depending_on_variable);
    }
};

struct Extraction {
    StoragemapIndex& index;
    const std::unordered_set<std::string>& fed;
    const EofFlags& eof_flags;
    const BoundaryReport& boundaries;
    ConstraintReport& report;
    const StatusEvents& status_events;
    const TouchpointOrder& order;
    const dc::ChangedWords& changed;
    dc::ResolvedFields& resolved;
    WaysIn& ways;
    const Reach* entry;  // the way into the paragraph walked; nullptr when it is taken as reached

    // An arm that ends the run and whose variant tests only one touchpoint's status.
    void note_run_end(const CobolStatement& decision, const std::string& paragraph, const NodeList& arm_list,
                      const dc::Variants& variants) const {
        const bool ends = holds_path_end(arm_list);
        auto reached = order.before.find(&decision);
        if (!ends || reached == order.before.end()) return;
        const auto first = order.keys.begin();
        std::vector<std::string> keys(first, first + static_cast<std::ptrdiff_t>(reached->second));
        for (auto& key : order.keys_within(arm_list, paragraph)) {
            if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(std::move(key));
        }
        for (const auto& variant : variants) {
            if (variant.empty() || !variant.front().status_of) continue;
            const auto& ref = variant.front().status_of;
            const bool one = std::all_of(variant.begin(), variant.end(), [&](const FieldConstraint& c) {
                return c.status_of && *c.status_of == *ref && !c.other;
            });
            if (one) report.run_ends.push_back({ref, variant, keys});
        }
    }

    dc::Scope scope(const std::string& origin, std::vector<std::string>& unsupported, const dc::StatusFeeds* feeds = nullptr) const {
        return {index, fed, origin, unsupported, feeds, &changed, &resolved};
    }

    // The status fields the decision at `stmt` can test and the I/O whose result each holds:
    // the last one before it in its paragraph.
    dc::StatusFeeds feeds_at(const CobolStatement& stmt, const std::string& paragraph) const {
        dc::StatusFeeds feeds;
        auto it = status_events.find(support::upper(paragraph));
        if (it == status_events.end() || !stmt.location) return feeds;
        std::unordered_map<std::string, std::int64_t> at;
        for (const auto& event : it->second) {
            if (event.line >= stmt.location->line) continue;
            auto [slot, fresh] = at.emplace(event.field, event.line);
            if (!fresh && slot->second > event.line) continue;
            slot->second = event.line;
            feeds[event.field] = event.ref;
            if (!event.qualified.empty()) feeds[event.qualified] = event.ref;
        }
        return feeds;
    }

    BranchConstraints start(const CobolStatement& stmt, const std::string& paragraph) const {
        BranchConstraints branch;
        branch.branch_id = dc::branch_id(paragraph, stmt.location);
        branch.parent_proc = paragraph;
        if (stmt.location) {
            branch.line = stmt.location->line;
            branch.column = stmt.location->column;
            branch.line_label = stmt.location->line_label();
        }
        return branch;
    }

    void finish(BranchConstraints branch) const {
        if (branch.arms.empty() && branch.unsupported.empty()) return;
        report.branches.push_back(std::move(branch));
    }

    // Registers arm `id` as its own variants joined with those of the enclosing arms, and gives
    // what holds inside it. An arm whose own condition or whose way in is not modelled is not
    // registered: no data can be shown to reach it.
    Reach arm(BranchConstraints& branch, const std::string& id, const std::string& origin, const dc::Variants& own,
              const Reach& outer) const {
        if (outer.unmodelled) {
            if (!own.empty()) {
                branch.unsupported.push_back(origin + ": not guaranteed: the enclosing arm " + *outer.unmodelled +
                                             " is not modelled");
            }
            return {{}, outer.unmodelled};
        }
        if (own.empty()) return {{}, origin};
        auto joined = dc::conjoin(outer.prefix, own);
        if (!joined) {
            branch.unsupported.push_back(origin + ": condition has more than 256 alternatives; not modelled");
            return {{}, origin};
        }
        if (!entry) {
            dc::register_variants(branch, id, *joined);
        } else if (Reach way = WaysIn::through(entry, {*joined, std::nullopt}); way.unmodelled) {
            branch.unsupported.push_back(origin + ": not guaranteed: the way into " + branch.parent_proc.value_or("") + " is not modelled");
        } else {
            dc::register_variants(branch, id, way.prefix);
        }
        return {std::move(*joined), std::nullopt};
    }

    // Only a decision outside every arm is reached whenever its touchpoint runs.
    static bool outside_arms(const Reach& outer) {
        return !outer.unmodelled && outer.prefix.size() == 1 && outer.prefix.front().empty();
    }

    ArmReaches extract_if(const IfStatement& stmt, const std::string& paragraph, const Reach& outer) const {
        BranchConstraints branch = start(stmt, paragraph);
        const std::string then_origin = "IF@" + line_text(stmt);
        const std::string else_origin = then_origin + "/ELSE";
        const auto feeds = feeds_at(stmt, paragraph);
        auto then_arm = dc::extract_expr(stmt.condition.get(), false, scope(then_origin, branch.unsupported, &feeds));
        auto else_arm = dc::extract_expr(stmt.condition.get(), true, scope(else_origin, branch.unsupported, &feeds));
        ArmReaches reaches;
        reaches.emplace_back(&stmt.then_statements, arm(branch, "THEN", then_origin, then_arm, outer));
        reaches.emplace_back(&stmt.else_statements, arm(branch, "ELSE", else_origin, else_arm, outer));
        if (outside_arms(outer)) {
            note_run_end(stmt, paragraph, stmt.then_statements, then_arm);
            note_run_end(stmt, paragraph, stmt.else_statements, else_arm);
        }
        finish(std::move(branch));
        return reaches;
    }

    // WHEN n is taken when its selector holds and no earlier one did; WHEN OTHER when none did.
    ArmReaches extract_evaluate(const EvaluateStatement& stmt, const std::string& paragraph, const Reach& outer) const {
        BranchConstraints branch = start(stmt, paragraph);
        ArmReaches reaches;
        if (stmt.subjects.size() != 1) {
            branch.unsupported.push_back("multi-subject EVALUATE (ALSO) not supported");
            report.branches.push_back(std::move(branch));
            return reaches;
        }
        const EvaluateSubject& subject = stmt.subjects.front();
        const auto* subject_text = std::get_if<std::string>(&subject);
        const bool true_form = subject_text && support::upper(support::strip_view(*subject_text)) == "TRUE";
        const std::string head = "EVALUATE@" + line_text(stmt);
        const auto feeds = feeds_at(stmt, paragraph);
        std::optional<dc::Variants> none_before = dc::Variants{{}};  // nullopt once an earlier WHEN is not modelled
        auto not_taken = [&](const std::string& origin) -> Reach {
            branch.unsupported.push_back(origin + ": not guaranteed: a prior WHEN arm is not modelled");
            return {{}, origin};
        };
        for (std::size_t n = 0; n < stmt.when_clauses.size(); ++n) {
            const std::string origin = head + "/WHEN#" + std::to_string(n + 1);
            const auto& clause = stmt.when_clauses[n];
            const dc::Scope when_scope = scope(origin, branch.unsupported, &feeds);
            auto own = selector(clause ? clause->selectors : nullptr, subject_text, true_form, when_scope);
            dc::mark_status_sources(own, when_scope);
            Reach inside;
            if (!none_before) {
                inside = own.empty() ? Reach{{}, origin} : not_taken(origin);
            } else if (none_before->empty()) {
                branch.unsupported.push_back(origin + ": never taken: a prior WHEN arm always holds");
                inside = {{}, origin};
            } else if (own.empty()) {
                inside = {{}, origin};
                none_before.reset();
            } else {
                auto taken = dc::conjoin(own, *none_before);
                auto not_this = dc::negation(own);
                auto still_none = not_this ? dc::conjoin(*none_before, *not_this) : std::nullopt;
                inside = arm(branch, "WHEN_" + std::to_string(n + 1), origin, taken.value_or(dc::Variants{}), outer);
                if (taken && clause && outside_arms(outer)) note_run_end(stmt, paragraph, clause->statements, *taken);
                if (!taken) branch.unsupported.push_back(origin + ": condition has more than 256 alternatives; not modelled");
                none_before = std::move(still_none);
                if (!none_before) branch.unsupported.push_back(origin + ": later arms have more than 256 alternatives; not modelled");
            }
            if (clause) reaches.emplace_back(&clause->statements, std::move(inside));
        }
        if (stmt.default_when) {
            const std::string origin = head + "/OTHER";
            Reach inside;
            if (!none_before) {
                inside = not_taken(origin);
            } else if (none_before->empty()) {
                branch.unsupported.push_back(origin + ": never taken: a prior WHEN arm always holds");
                inside = {{}, origin};
            } else {
                inside = arm(branch, "WHEN_OTHER", origin, *none_before, outer);
                if (outside_arms(outer)) note_run_end(stmt, paragraph, stmt.default_when->statements, *none_before);
            }
            reaches.emplace_back(&stmt.default_when->statements, std::move(inside));
        }
        finish(std::move(branch));
        return reaches;
    }

    // One WHEN clause's variants, or none with a reason. Literal and Range values lose one pair
    // of quotes, as relation texts do; a figurative literal becomes a figurative test; ANY is
    // one variant without conjuncts.
    dc::Variants selector(const SelectorList& selectors, const std::string* subject, bool true_form, const dc::Scope& s) const {
        auto fail = [&](const std::string& message) {
            s.unsupported.push_back(s.origin + ": " + message);
            return dc::Variants{};
        };
        if (!selectors || selectors->empty()) return fail("WHEN clause has no selectors");
        const Json& first = selectors->front();
        if (!first.is_object()) return fail("malformed selector");
        const std::string type = first.contains("type") && first["type"].is_string() ? first["type"].get<std::string>() : "";
        if (type == "Any") return {{}};
        if (true_form) {
            if (type == "Literal") return dc::condition_name_value(json_text(first, "value"), false, s);
            if (type == "Condition" && !first.contains("operator")) return dc::parse_relational_text(json_text(first, "text"), s);
            return fail("EVALUATE TRUE selector type " + type_text(first) + " not supported");
        }
        if (type == "Condition") return fail("compound WHEN condition text not structurally parseable");
        if (!subject) return fail("EVALUATE subject is a computed expression, not a bare field reference");
        auto field = dc::resolve_field(s, support::strip_view(*subject));
        if (!field) return fail("unresolvable EVALUATE subject: " + *subject);
        if (!dc::is_fed(*field, s)) return fail("field not boundary-fed: " + field->spec.qualified_name);
        if (type == "Literal") {
            // A selector literal is a relation against the subject, read as IF subject = literal is.
            return dc::build_relational(field->spec.qualified_name, "eq", support::strip(json_text(first, "value")), s);
        }
        if (type == "Range") {
            return {{FieldConstraint{field, "ge", {dc::strip_quotes(json_text(first, "start"))}, s.origin},
                     FieldConstraint{field, "le", {dc::strip_quotes(json_text(first, "end"))}, s.origin}}};
        }
        return fail("unrecognized selector type: " + type_text(first));
    }

    ArmReaches extract_search(const SearchStatement& stmt, const std::string& paragraph, const Reach& outer) const {
        BranchConstraints branch = start(stmt, paragraph);
        ArmReaches reaches;
        const auto feeds = feeds_at(stmt, paragraph);
        for (std::size_t n = 0; n < stmt.when_clauses.size(); ++n) {
            const std::string origin = "SEARCH@" + line_text(stmt) + "/WHEN#" + std::to_string(n + 1);
            const dc::Scope when_scope = scope(origin, branch.unsupported, &feeds);
            auto own = dc::parse_relational_text(stmt.when_clauses[n].condition, when_scope);
            dc::mark_status_sources(own, when_scope);
            reaches.emplace_back(&stmt.when_clauses[n].statements, arm(branch, "WHEN_" + std::to_string(n + 1), origin, own, outer));
        }
        if (const NodeList* at_end = stmt.at_end_clause(); at_end && !at_end->empty()) {
            reaches.emplace_back(at_end, arm(branch, "AT_END", "SEARCH@" + line_text(stmt) + "/AT-END", {{}}, outer));
        }
        finish(std::move(branch));
        return reaches;
    }

    void extract_perform_until(const PerformStatement& stmt) const {
        const std::string origin = "PERFORM-UNTIL@" + line_text(stmt);
        const CobolExpression* tree = stmt.until_condition ? stmt.until_condition->condition_tree.get() : nullptr;
        for (const auto& name : dc::condition_field_names(tree)) {
            auto it = eof_flags.find(support::upper(name));
            if (it == eof_flags.end() || it->second.empty()) continue;
            if (auto ref = read_boundary_ref(boundaries, it->second.front())) {
                report.sequence_constraints.push_back({std::move(ref), std::nullopt, origin});
                return;
            }
        }
        if (!tree) {
            if (stmt.until_condition && !stmt.until_condition->operands.empty()) {
                report.unsupported.push_back(origin + ": condition has no structural decomposition available");
            }
            return;
        }
        std::vector<std::string> local;
        if (!dc::extract_expr(tree, false, scope(origin, local)).empty()) {
            report.unsupported.push_back(origin +
                                         ": condition touches a boundary-fed field but matches no recognized EOF/loop-flag "
                                         "pattern; not modeled as a sequence constraint");
            return;
        }
        for (auto& reason : local) {
            if (reason.find("field not boundary-fed") == std::string::npos && reason.find("unresolvable operand") == std::string::npos) {
                report.unsupported.push_back(std::move(reason));
            }
        }
    }

    ArmReaches visit(const CobolStatement& stmt, const std::string& paragraph, const Reach& outer) const {
        if (const auto* branch = models::node_cast<IfStatement>(&stmt)) {
            if (branch->condition) return extract_if(*branch, paragraph, outer);
        } else if (const auto* evaluate = models::node_cast<EvaluateStatement>(&stmt)) {
            return extract_evaluate(*evaluate, paragraph, outer);
        } else if (const auto* search = models::node_cast<SearchStatement>(&stmt)) {
            return extract_search(*search, paragraph, outer);
        } else if (const auto* perform = models::node_cast<PerformStatement>(&stmt)) {
            if (perform->perform_type == "UNTIL" && perform->until_condition) extract_perform_until(*perform);
        }
        return {};
    }

    // Pre-order over a paragraph's statements and everything nested in them; a list that is an
    // arm of a decision is walked with what holds inside that arm, any other with what holds
    // around its statement.
    void walk(const models::CobolParagraph& paragraph) const {
        std::deque<Reach> reaches(1);
        struct Entry {
            const NodeList* list;
            std::size_t next;
            const Reach* reach;
        };
        std::vector<Entry> stack{{&paragraph.statements, 0, &reaches.front()}};
        while (!stack.empty()) {
            Entry& top = stack.back();
            if (top.next >= top.list->size()) {
                stack.pop_back();
                continue;
            }
            const models::NodePtr node = (*top.list)[top.next++];
            const Reach* around = top.reach;
            const auto* stmt = models::node_cast<CobolStatement>(node.get());
            if (!stmt) continue;
            ArmReaches arms = visit(*stmt, paragraph.paragraph_name, *around);
            if (auto range = order.range_of(*stmt); range.first < range.second) ways.perform(range, entry, *around);
            auto lists = nested_lists(*stmt);
            for (auto it = lists.rbegin(); it != lists.rend(); ++it) {
                const Reach* inside = around;
                for (auto& [list, reach] : arms) {
                    if (list == *it) {
                        inside = &reaches.emplace_back(std::move(reach));
                        break;
                    }
                }
                stack.push_back({*it, 0, inside});
            }
        }
    }
};

}  // namespace

ConstraintReport ConstraintExtractor::extract(const models::CobolProgram& ast, StoragemapIndex& index,
                                              const BoundaryReport& boundary_report) const {
    FERROWICK_PROFILE_FUNCTION();
    ConstraintReport report;
    const auto division = ast.get_division("PROCEDURE");
    if (!division) return report;
    const auto fed = boundary_fed_names(boundary_report);
    const auto eof_flags = collect_eof_flags(ast);
    const auto status_events = collect_status_events(boundary_report, *division, index);
    const TouchpointOrder order(*division, boundary_report);
    const dc::ChangedWords changed(ast);
    dc::ResolvedFields resolved;
    // Callers are walked before the paragraphs they PERFORM; the report keeps the division's
    // order (its paragraphs, then each section's).
    WaysIn ways(order, *division);
    const auto& paragraphs = order.paragraphs();
    std::vector<ConstraintReport> parts(paragraphs.size());
    while (auto i = ways.next()) {
        const Extraction extraction{index, fed,     eof_flags, boundary_report, parts[*i], status_events,
                                    order, changed, resolved,  ways,            ways.entry(*i)};
        extraction.walk(*paragraphs[*i]);
    }
    std::unordered_map<const models::CobolParagraph*, std::size_t> part_of;
    for (std::size_t i = 0; i < paragraphs.size(); ++i) part_of.emplace(paragraphs[i].get(), i);
    const auto add = [&](const std::shared_ptr<models::CobolParagraph>& paragraph) {
        if (!paragraph) return;
        ConstraintReport& part = parts[part_of.at(paragraph.get())];
        const auto append = [](auto& into, auto& from) { std::move(from.begin(), from.end(), std::back_inserter(into)); };
        append(report.branches, part.branches);
        append(report.sequence_constraints, part.sequence_constraints);
        append(report.unsupported, part.unsupported);
        append(report.run_ends, part.run_ends);
    };
    for (const auto& paragraph : division->paragraphs) add(paragraph);
    for (const auto& [name, section] : division->section_table()) {
        if (!section) continue;
        for (const auto& paragraph : section->paragraphs) add(paragraph);
    }
    return report;
}

}  // namespace ferrowick::analysis
