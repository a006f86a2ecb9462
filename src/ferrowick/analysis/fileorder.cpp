// File I/O sequencing. The walk is a small machine over three kinds of frames (a run of
// paragraphs, one paragraph, one statement's subtree) on an explicit stack, so that neither a
// long chain of PERFORMs nor deep nesting grows the call stack.
//
// A performance of a range depends only on the range, the open and closed sets when it
// starts, and which of the ranges it can reach are running at that moment (those are skipped).
// A range can reach a running range only when both lie on one cycle of the graph "range A
// holds a PERFORM of range B", so the running ranges of the same strongly connected component
// complete the key. The effect of a performance (end state and the violations it recorded)
// is remembered under that key and replayed, which gives exactly the results of running it
// again without the exponential cost of PERFORM hierarchies.
#include "ferrowick/analysis/fileorder.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include "ferrowick/analysis/modelreads.h"
#include "ferrowick/analysis/textvalues.h"
#include "ferrowick/models/program.h"
#include "ferrowick/models/statements/call.h"
#include "ferrowick/models/statements/control.h"
#include "ferrowick/models/statements/hostcommands.h"
#include "ferrowick/models/statements/io.h"
#include "ferrowick/models/statements/misc.h"
#include "ferrowick/support/addressset.h"
#include "ferrowick/support/text.h"

namespace ferrowick::analysis {

namespace {

using detail::optional_text;
using detail::present;
using models::ASTNode;
using models::CobolParagraph;
using models::SourceLocation;
namespace st = models::statements;

bool is_blank(std::string_view text) { return support::strip(text).empty(); }

// STOP RUN and GOBACK wherever they stand report and forget every open file.
bool reports_open_files(const ASTNode& node) {
    if (models::node_cast<st::GobackStatement>(&node) != nullptr) return true;
    const auto* stop = models::node_cast<st::StopStatement>(&node);
    return stop != nullptr && stop->stop_type == "RUN";
}

// The statements whose effect the open-state checks see.
bool touches_files(const ASTNode& node) {
    return models::node_cast<st::IOOpenStatement>(&node) != nullptr ||
           models::node_cast<st::IOCloseStatement>(&node) != nullptr ||
           models::node_cast<st::IOReadStatement>(&node) != nullptr ||
           models::node_cast<st::IOWriteStatement>(&node) != nullptr ||
           models::node_cast<st::IORewriteStatement>(&node) != nullptr ||
           models::node_cast<st::IODeleteStatement>(&node) != nullptr ||
           models::node_cast<st::IOStartStatement>(&node) != nullptr;
}

// The alternative statement lists of a branch, and whether control can pass the statement
// without running any of them.
struct Arms {
    std::vector<const models::NodeList*> lists;
    bool can_be_passed_over = true;
    // The arms' statements and the WHEN clauses holding them: the children that are no plain
    // nested nodes.
    support::AddressSet members;
};

// The exception phrases of a statement, each an arm that may run or not.
constexpr st::ClauseName EXCEPTION_CLAUSES[] = {
    st::ClauseName::AT_END_CLAUSE,  st::ClauseName::NOT_AT_END_CLAUSE, st::ClauseName::INVALID_KEY_CLAUSE,
    st::ClauseName::NOT_INVALID_KEY_CLAUSE, st::ClauseName::AT_EOP_CLAUSE, st::ClauseName::NOT_AT_EOP_CLAUSE,
    st::ClauseName::ON_EXCEPTION,   st::ClauseName::NOT_ON_EXCEPTION,  st::ClauseName::ON_OVERFLOW,
    st::ClauseName::NOT_ON_OVERFLOW, st::ClauseName::ON_SIZE_ERROR,    st::ClauseName::NOT_ON_SIZE_ERROR,
};

// IF: THEN and ELSE; EVALUATE: each WHEN and WHEN OTHER; SEARCH: each WHEN and AT END; any
// other statement: its exception phrases. An inline PERFORM's body is no arm: it runs in place.
Arms branch_arms(const ASTNode& node) {
    Arms arms;
    auto add = [&arms](const models::NodeList& list) {
        arms.lists.push_back(&list);
        for (const auto& stmt : list) arms.members.insert(stmt.get());
    };
    if (const auto* branch = models::node_cast<st::IfStatement>(&node)) {
        add(branch->then_statements);
        add(branch->else_statements);
        arms.can_be_passed_over = false;
    } else if (const auto* evaluate = models::node_cast<st::EvaluateStatement>(&node)) {
        for (const auto& when : evaluate->when_clauses) {
            if (!when) continue;
            add(when->statements);
            arms.members.insert(when.get());
        }
        if (evaluate->default_when) {
            add(evaluate->default_when->statements);
            arms.members.insert(evaluate->default_when.get());
            arms.can_be_passed_over = false;
        }
    } else if (const auto* search = models::node_cast<st::SearchStatement>(&node)) {
        for (const auto& when : search->when_clauses) add(when.statements);
        if (const models::NodeList* at_end = search->clause(st::ClauseName::AT_END_CLAUSE)) {
            add(*at_end);
            arms.can_be_passed_over = false;
        }
    } else if (const auto* statement = models::node_cast<st::CobolStatement>(&node)) {
        for (st::ClauseName name : EXCEPTION_CLAUSES) {
            const models::NodeList* list = statement->clause(name);
            if (list != nullptr && !list->empty()) add(*list);
        }
    }
    return arms;
}

// The target of a GO TO that moves the walk: one that names a target and has no DEPENDING ON.
const st::GoStatement* moving_goto(const ASTNode& stmt) {
    const auto* go = models::node_cast<st::GoStatement>(&stmt);
    if (go == nullptr || !present(go->target_paragraph) || present(go->depending_on_variable)) return nullptr;
    return go;
}

// An out-of-line PERFORM: it names a target and has no inline body.
const st::PerformStatement* out_of_line_perform(const ASTNode& node) {
    const auto* perform = models::node_cast<st::PerformStatement>(&node);
    if (perform == nullptr || !present(perform->target_paragraph) || !perform->inline_statements.empty()) {
        return nullptr;
    }
    return perform;
}

std::int64_t line_or_zero(const ASTNode& node) { return node.location ? node.location->line : 0; }

using Range = std::pair<std::size_t, std::size_t>;

struct RangeHash {
    std::size_t operator()(const Range& r) const noexcept {
        return std::hash<std::size_t>{}(r.first) * 1000003u ^ std::hash<std::size_t>{}(r.second);
    }
};

// A well-mixed 64-bit value of a number (the finaliser of splitmix64).
std::uint64_t spread(std::uint64_t x) noexcept {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A second hash of a text, independent of std::hash (64-bit FNV-1a).
std::uint64_t fnv1a(std::string_view text) noexcept {
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (const char c : text) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
    return h;
}

// Sets of ranges, each numbered once whichever order its members came in: set 0 is empty, and
// `with(s, r)` is the number of s plus range r (not a member of s). A set is held as the set it
// grew from and the range added, so a chain of N nested performances costs N entries, not N^2;
// equal sets met by different paths are found by an order-free hash of their members, and
// compared member by member only when two hashes agree.
class RangeSets {
public:
    std::size_t with(std::size_t set, std::size_t range) {
        const auto [step, added] = steps_.emplace(Step{set, range}, sets_.size());
        if (!added) return step->second;
        const std::uint64_t hash = sets_[set].hash ^ spread(range);
        auto& same_hash = by_hash_[hash];
        if (!same_hash.empty()) {
            std::vector<std::size_t> wanted = members(set);
            wanted.push_back(range);
            std::sort(wanted.begin(), wanted.end());
            for (const std::size_t candidate : same_hash) {
                if (members(candidate) == wanted) return step->second = candidate;
            }
        }
        sets_.push_back({set, range, hash});
        same_hash.push_back(step->second);
        return step->second;
    }

private:
    struct Entry {
        std::size_t parent;
        std::size_t range;
        std::uint64_t hash;
    };
    struct Step {
        std::size_t set;
        std::size_t range;
        bool operator==(const Step&) const = default;
    };
    struct StepHash {
        std::size_t operator()(const Step& step) const noexcept {
            return static_cast<std::size_t>(spread(step.set) ^ (spread(step.range) >> 1));
        }
    };
    std::vector<std::size_t> members(std::size_t set) const {
        std::vector<std::size_t> out;
        for (; set != 0; set = sets_[set].parent) out.push_back(sets_[set].range);
        std::sort(out.begin(), out.end());
        return out;
    }

    std::vector<Entry> sets_{{0, 0, 0}};
    std::unordered_map<Step, std::size_t, StepHash> steps_;
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> by_hash_;
};

}  // namespace

std::string_view name(IOViolationKind kind) noexcept {
    switch (kind) {
        case IOViolationKind::READ_BEFORE_OPEN: return "READ_BEFORE_OPEN";
        case IOViolationKind::WRITE_BEFORE_OPEN: return "WRITE_BEFORE_OPEN";
        case IOViolationKind::REWRITE_BEFORE_OPEN: return "REWRITE_BEFORE_OPEN";
        case IOViolationKind::DELETE_BEFORE_OPEN: return "DELETE_BEFORE_OPEN";
        case IOViolationKind::START_BEFORE_OPEN: return "START_BEFORE_OPEN";
        case IOViolationKind::DOUBLE_OPEN: return "DOUBLE_OPEN";
        case IOViolationKind::CLOSE_NOT_OPEN: return "CLOSE_NOT_OPEN";
        case IOViolationKind::DOUBLE_CLOSE: return "DOUBLE_CLOSE";
        case IOViolationKind::FILE_LEFT_OPEN: return "FILE_LEFT_OPEN";
    }
    return "";
}

namespace detail::fileorder {

IOViolationKind op_to_violation(std::string_view verb) noexcept {
    struct Entry {
        std::string_view verb;
        IOViolationKind kind;
    };
    static constexpr Entry OP_TO_VIOLATION[] = {
        {"READ", IOViolationKind::READ_BEFORE_OPEN},       {"WRITE", IOViolationKind::WRITE_BEFORE_OPEN},
        {"REWRITE", IOViolationKind::REWRITE_BEFORE_OPEN}, {"DELETE", IOViolationKind::DELETE_BEFORE_OPEN},
        {"START", IOViolationKind::START_BEFORE_OPEN},
    };
    for (const Entry& entry : OP_TO_VIOLATION) {
        if (entry.verb == verb) return entry.kind;
    }
    return IOViolationKind::READ_BEFORE_OPEN;
}

}  // namespace detail::fileorder

Json FileorderViolation::to_dict() const {
    Json out = Json::object();
    out["kind"] = std::string(name(kind));
    out["file_name"] = file_name;
    out["location"] = location ? location->to_dict() : Json(nullptr);
    out["message"] = message;
    return out;
}

Json FileorderReport::to_dict() const {
    Json out = Json::object();
    out["has_violations"] = has_violations();
    out["violation_count"] = violations.size();
    Json list = Json::array();
    for (const FileorderViolation& violation : violations) list.push_back(violation.to_dict());
    out["violations"] = std::move(list);
    return out;
}

// ---------------------------------------------------------------------------------------------
// The walk

struct FileorderAnalyzer::Walk {
    // How a paragraph ended: it ran to its end, its path ended, or it went to another one.
    enum class Outcome : std::uint8_t { FALL, END, GOTO };

    // A run of paragraphs: the chain from the entry paragraph (`chain`), or one performance.
    struct RangeFrame {
        bool chain = false;
        std::size_t first = 0;
        std::size_t last = 0;
        std::size_t current = 0;
        std::unordered_set<std::size_t> visited;
        // How the last paragraph run ended, when one just ended (`ended`), with a GO TO's target.
        // Plain members rather than an optional pair, which GCC 12 at -O3 reports as maybe
        // uninitialized when the frame is moved.
        bool ended = false;
        Outcome outcome = Outcome::FALL;
        std::string target;
        // Performances only: the memory key and where its violations begin.
        std::string key;
        std::size_t violations_start = 0;
        std::size_t journal_start = 0;
        std::size_t component = 0;
    };
    // Statements run one after the other: a paragraph's (where a plain GO TO moves the walk)
    // or those nested in one statement or in one arm of a branch.
    struct SequenceFrame {
        std::vector<const ASTNode*> nodes;
        std::size_t next = 0;
        bool paragraph = false;
    };
    // One node: dispatched, its PERFORM run, its plain nested nodes, then its arms.
    struct NodeFrame {
        const ASTNode* node = nullptr;
        std::uint8_t stage = 0;
    };
    // The arms of a branch, each run from the state that reaches it. An arm whose path ends
    // leaves no trace on the state; the next arm and the statements after the branch go on
    // from the state of the last arm that ran to its end (or from the state before the branch).
    struct BranchFrame {
        Arms arms;
        std::size_t next = 0;
        bool any_arm_ran_through = false;
        // Where the journal stood in the state the next arm starts from.
        std::size_t mark = 0;
        // How the last arm whose path ended changed that state.
        std::vector<std::pair<std::string, FileStatus>> ended;
    };
    using Frame = std::variant<RangeFrame, SequenceFrame, NodeFrame, BranchFrame>;

    // Files and where they stand after some changes of the open state.
    using Changes = std::vector<std::pair<std::string, FileStatus>>;

    // A performance's effect: the changes it made to the state it started from (part of its
    // key), and its violations, those it appended to the analyzer's list, which only grows:
    // their place there is kept, not a copy.
    struct Effect {
        Changes changes;
        bool path_ended = false;
        std::size_t violations_start = 0;
        std::size_t violations_end = 0;
    };

    FileorderAnalyzer& a;
    std::vector<Frame> frames;
    // Ranges known from the program's PERFORMs, each with its component id; a component
    // none of whose ranges can reach a file statement or a path's end is inert.
    std::unordered_map<Range, std::size_t, RangeHash> range_id;
    std::vector<Range> ranges;
    std::vector<std::size_t> component_of;
    std::vector<bool> component_inert;
    // The ranges running now, and the sets of running ranges of each component, one per
    // running range of it (ranges end in the reverse order they start).
    std::unordered_set<Range, RangeHash> running;
    std::unordered_map<std::size_t, std::vector<std::size_t>> running_in_component;
    RangeSets range_sets;
    std::unordered_map<std::string, Effect> memory;

    explicit Walk(FileorderAnalyzer& analyzer) : a(analyzer) {}

    // The state as it was when the journal was `mark` long.
    void undo_to(std::size_t mark) {
        while (a._journal.size() > mark) {
            StateChange change = std::move(a._journal.back());
            a._journal.pop_back();
            a._set_status(change.name, change.before, true);
        }
    }

    // Where each file changed since the journal was `mark` long stands now.
    Changes changes_since(std::size_t mark) const {
        std::vector<std::string_view> names;
        for (std::size_t i = mark; i < a._journal.size(); ++i) names.push_back(a._journal[i].name);
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        Changes out;
        out.reserve(names.size());
        for (const std::string_view name : names) {
            std::string text(name);
            const FileStatus status = a._status(text);
            out.emplace_back(std::move(text), status);
        }
        return out;
    }

    void apply(const Changes& changes) {
        for (const auto& [name, status] : changes) a._set_status(name, status);
    }

    std::optional<std::size_t> first_index(const std::string& upper_name) const {
        auto it = a._name_first.find(upper_name);
        if (it == a._name_first.end()) return std::nullopt;
        return it->second;
    }

    // PERFORM target THRU thru as a range of `_linear`, or nothing for an unknown target.
    std::optional<Range> resolve(const std::string& target, const std::optional<std::string>& thru) const {
        const std::string target_key = support::upper(target);
        const auto first = first_index(target_key);
        if (!first) return std::nullopt;
        const std::string thru_key = present(thru) ? support::upper(*thru) : target_key;
        std::size_t last = *first;
        if (auto it = a._name_last.find(thru_key); it != a._name_last.end()) {
            last = it->second;
        } else if (auto own = a._name_last.find(target_key); own != a._name_last.end()) {
            last = own->second;
        }
        return Range{*first, std::max(last, *first)};
    }

    // Hands every node of a paragraph (its statements and their children) to `each`.
    template <class Each>
    static void each_node(const CobolParagraph& para, Each&& each) {
        std::vector<const ASTNode*> stack;
        for (auto it = para.statements.rbegin(); it != para.statements.rend(); ++it) {
            if (*it) stack.push_back(it->get());
        }
        support::AddressSet seen;
        while (!stack.empty()) {
            const ASTNode* node = stack.back();
            stack.pop_back();
            if (!seen.insert(node)) continue;
            each(*node);
            for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) {
                if (*it) stack.push_back(it->get());
            }
        }
    }

    // The ranges of every PERFORM, their strongly connected components (iterative Tarjan) and
    // which components are inert.
    void build_range_graph() {
        std::vector<std::vector<std::size_t>> performed_by_paragraph(a._linear.size());
        // active_before[i]: how many of the paragraphs before i hold a file statement or an end.
        std::vector<std::size_t> active_before(a._linear.size() + 1, 0);
        for (std::size_t i = 0; i < a._linear.size(); ++i) {
            bool active = false;
            each_node(*a._linear[i], [&](const ASTNode& node) {
                active = active || touches_files(node) || path_end_kind(node).has_value();
                const auto* perform = out_of_line_perform(node);
                if (perform == nullptr) return;
                const auto range = resolve(*perform->target_paragraph, perform->thru_paragraph);
                if (!range) return;
                auto [it, added] = range_id.emplace(*range, ranges.size());
                if (added) ranges.push_back(*range);
                performed_by_paragraph[i].push_back(it->second);
            });
            active_before[i + 1] = active_before[i] + (active ? 1 : 0);
        }
        const std::size_t n = ranges.size();
        constexpr std::size_t NONE = std::numeric_limits<std::size_t>::max();
        std::vector<std::size_t> index(n, NONE), low(n, 0);
        std::vector<bool> on_stack(n, false);
        std::vector<std::size_t> tarjan_stack;
        component_of.assign(n, NONE);
        // Tarjan completes a component after every component it reaches, so a component is
        // inert when its own paragraphs are and every edge leaves for an inert one.
        component_inert.clear();
        std::size_t counter = 0;
        // A range being explored, and where the enumeration of its successors stands (the
        // ranges performed from its paragraphs, in order), so that each edge is found once.
        struct Visit {
            std::size_t v;
            std::size_t paragraph;
            std::size_t offset;
        };
        std::vector<std::pair<std::size_t, std::size_t>> edges;
        for (std::size_t root = 0; root < n; ++root) {
            if (index[root] != NONE) continue;
            std::vector<Visit> calls{{root, ranges[root].first, 0}};
            index[root] = low[root] = counter++;
            tarjan_stack.push_back(root);
            on_stack[root] = true;
            while (!calls.empty()) {
                Visit& call = calls.back();
                const std::size_t v = call.v;
                // Next successor of v, walking its paragraphs in order.
                std::optional<std::size_t> w;
                while (call.paragraph <= ranges[v].second && call.paragraph < a._linear.size()) {
                    const auto& list = performed_by_paragraph[call.paragraph];
                    if (call.offset < list.size()) {
                        w = list[call.offset++];
                        break;
                    }
                    ++call.paragraph;
                    call.offset = 0;
                }
                if (w) {
                    edges.emplace_back(v, *w);
                    if (index[*w] == NONE) {
                        index[*w] = low[*w] = counter++;
                        tarjan_stack.push_back(*w);
                        on_stack[*w] = true;
                        calls.push_back({*w, ranges[*w].first, 0});
                    } else if (on_stack[*w]) {
                        low[v] = std::min(low[v], index[*w]);
                    }
                    continue;
                }
                if (low[v] == index[v]) {
                    bool inert = true;
                    std::size_t member;
                    const std::size_t id = component_inert.size();
                    do {
                        member = tarjan_stack.back();
                        tarjan_stack.pop_back();
                        on_stack[member] = false;
                        component_of[member] = id;
                        const std::size_t end = std::min(ranges[member].second + 1, a._linear.size());
                        inert = inert && active_before[end] == active_before[ranges[member].first];
                    } while (member != v);
                    component_inert.push_back(inert);
                }
                calls.pop_back();
                if (!calls.empty()) low[calls.back().v] = std::min(low[calls.back().v], low[v]);
            }
        }
        // Edges in discovery order do not follow the components' order: settle them by
        // component, the reached ones first.
        std::sort(edges.begin(), edges.end(), [&](const auto& x, const auto& y) {
            return component_of[x.first] < component_of[y.first];
        });
        for (const auto& [from, to] : edges) {
            if (!component_inert[component_of[to]]) component_inert[component_of[from]] = false;
        }
    }

    std::size_t component(const Range& range) const {
        auto it = range_id.find(range);
        // Every performed range is known; the fallback keeps an unknown one on its own.
        return it == range_id.end() ? std::numeric_limits<std::size_t>::max() - 1 : component_of[it->second];
    }

    bool inert(std::size_t comp) const { return comp < component_inert.size() && component_inert[comp]; }

    // The number of the set of the component's running ranges (0: none).
    std::size_t running_set(std::size_t comp) const {
        auto it = running_in_component.find(comp);
        return it == running_in_component.end() || it->second.empty() ? 0 : it->second.back();
    }

    // The range, the open state (by its sizes and its 128-bit hash) and the running set.
    std::string memory_key(const Range& range, std::size_t comp) const {
        std::string key = std::to_string(range.first) + "," + std::to_string(range.second) + "|";
        key += std::to_string(a._open_files.size()) + "," + std::to_string(a._closed_files.size()) + "," +
               std::to_string(a._state_hash[0]) + "," + std::to_string(a._state_hash[1]) + "|";
        key += std::to_string(running_set(comp));
        return key;
    }

    // PERFORM target THRU thru at its call site: nothing for an inert range, a replay of a
    // remembered performance, or a frame that runs it.
    void start_perform(const st::PerformStatement& perform) {
        const auto range = resolve(*perform.target_paragraph, perform.thru_paragraph);
        if (!range || running.contains(*range)) return;
        const std::size_t comp = component(*range);
        if (inert(comp)) return;
        std::string key = memory_key(*range, comp);
        if (auto it = memory.find(key); it != memory.end()) {
            const Effect& effect = it->second;
            apply(effect.changes);
            a._path_ended = a._path_ended || effect.path_ended;
            a._violations.reserve(a._violations.size() + (effect.violations_end - effect.violations_start));
            for (std::size_t i = effect.violations_start; i < effect.violations_end; ++i) {
                a._violations.push_back(a._violations[i]);
            }
            return;
        }
        running.insert(*range);
        if (auto id = range_id.find(*range); id != range_id.end()) {
            const std::size_t set = range_sets.with(running_set(comp), id->second);
            running_in_component[comp].push_back(set);
        }
        RangeFrame frame;
        frame.first = range->first;
        frame.last = range->second;
        frame.current = range->first;
        frame.key = std::move(key);
        frame.violations_start = a._violations.size();
        frame.journal_start = a._journal.size();
        frame.component = comp;
        frames.emplace_back(std::move(frame));
    }

    void finish_range(RangeFrame& frame) {
        if (!frame.chain) {
            Effect effect{changes_since(frame.journal_start), a._path_ended, frame.violations_start, a._violations.size()};
            memory.emplace(std::move(frame.key), std::move(effect));
            const Range range{frame.first, frame.last};
            running.erase(range);
            if (range_id.contains(range)) running_in_component[frame.component].pop_back();
        }
        frames.pop_back();
    }

    void step_range(RangeFrame& frame) {
        if (frame.ended) {
            frame.ended = false;
            const Outcome outcome = frame.outcome;
            const std::string target = std::move(frame.target);
            if (a._path_ended || outcome == Outcome::END) return finish_range(frame);
            if (outcome == Outcome::GOTO) {
                const auto next = first_index(target);
                if (!next) return finish_range(frame);
                if (!frame.chain && (*next < frame.first || *next > frame.last)) return finish_range(frame);
                frame.current = *next;
            } else {
                ++frame.current;
            }
        }
        // The chain never falls into a handler.
        const bool beyond = frame.chain ? frame.current >= a._linear.size() || a._handler[frame.current]
                                        : frame.current > frame.last;
        if (beyond || a._path_ended || !frame.visited.insert(frame.current).second) return finish_range(frame);
        SequenceFrame paragraph;
        paragraph.paragraph = true;
        for (const auto& stmt : a._linear[frame.current]->statements) {
            if (stmt) paragraph.nodes.push_back(stmt.get());
        }
        frames.emplace_back(std::move(paragraph));
    }

    // Ends a paragraph's sequence and hands its outcome to the range below it.
    void end_paragraph(Outcome outcome, std::string target = {}) {
        frames.pop_back();
        RangeFrame& range = std::get<RangeFrame>(frames.back());
        range.ended = true;
        range.outcome = outcome;
        range.target = std::move(target);
    }

    void step_sequence(SequenceFrame& frame) {
        const bool done = a._path_ended || frame.next >= frame.nodes.size();
        if (done && frame.paragraph) return end_paragraph(a._path_ended ? Outcome::END : Outcome::FALL);
        if (done) {
            frames.pop_back();
            return;
        }
        const ASTNode* node = frame.nodes[frame.next++];
        if (frame.paragraph) {
            if (const auto* go = moving_goto(*node)) return end_paragraph(Outcome::GOTO, support::upper(*go->target_paragraph));
        }
        frames.emplace_back(NodeFrame{node});
    }

    void step_node(NodeFrame& frame) {
        if (a._path_ended) {
            frames.pop_back();
            return;
        }
        const ASTNode& node = *frame.node;
        switch (frame.stage++) {
            case 0:
                a._dispatch(node);
                // Pushing a frame moves the frames: `frame` is not used afterwards.
                if (const auto* perform = out_of_line_perform(node)) start_perform(*perform);
                return;
            case 1: {
                Arms arms = branch_arms(node);
                SequenceFrame nested;
                for (const auto& child : node.children) {
                    if (child && !arms.members.contains(child.get())) nested.nodes.push_back(child.get());
                }
                // The branch runs after the plain nested nodes: it goes below them on the stack.
                if (!arms.lists.empty()) frames.emplace_back(BranchFrame{std::move(arms)});
                if (!nested.nodes.empty()) frames.emplace_back(std::move(nested));
                return;
            }
            default:
                if (path_end_kind(node).has_value()) a._path_ended = true;
                frames.pop_back();
        }
    }

    void step_branch(BranchFrame& frame) {
        if (frame.next == 0) {
            if (a._path_ended) {
                frames.pop_back();
                return;
            }
            frame.mark = a._journal.size();
        } else {
            // An arm just finished.
            if (a._path_ended) {
                a._path_ended = false;
                frame.ended = changes_since(frame.mark);
                undo_to(frame.mark);
            } else {
                frame.any_arm_ran_through = true;
                frame.mark = a._journal.size();
            }
        }
        if (frame.next < frame.arms.lists.size()) {
            SequenceFrame arm;
            for (const auto& stmt : *frame.arms.lists[frame.next]) {
                if (stmt) arm.nodes.push_back(stmt.get());
            }
            ++frame.next;
            frames.emplace_back(std::move(arm));
            return;
        }
        // Every arm's path ended and no arm can be passed over: so does the path of the branch,
        // with the state the last arm ended in.
        if (!frame.any_arm_ran_through && !frame.arms.can_be_passed_over) {
            a._path_ended = true;
            apply(frame.ended);
        }
        frames.pop_back();
    }

    void run_chain(std::size_t start_idx) {
        RangeFrame chain;
        chain.chain = true;
        chain.current = start_idx;
        frames.emplace_back(std::move(chain));
        while (!frames.empty()) {
            Frame& top = frames.back();
            if (auto* range = std::get_if<RangeFrame>(&top)) {
                step_range(*range);
            } else if (auto* sequence = std::get_if<SequenceFrame>(&top)) {
                step_sequence(*sequence);
            } else if (auto* node = std::get_if<NodeFrame>(&top)) {
                step_node(*node);
            } else {
                step_branch(std::get<BranchFrame>(top));
            }
        }
    }
};

FileorderAnalyzer::FileorderAnalyzer() = default;
FileorderAnalyzer::~FileorderAnalyzer() = default;

void FileorderAnalyzer::_reset() {
    _open_files.clear();
    _closed_files.clear();
    _journal.clear();
    _state_hash[0] = _state_hash[1] = 0;
    _violations.clear();
    _linear.clear();
    _name_first.clear();
    _name_last.clear();
    _handler.clear();
    _path_ended = false;
}

FileorderReport FileorderAnalyzer::analyze(const models::CobolProgram& ast) {
    _reset();
    if (const auto division = ast.procedure_division()) {
        _collect_procedures(*division);
        // The entry is the first paragraph that is no handler: the main line, when there is one.
        const auto entry = std::find(_handler.begin(), _handler.end(), false);
        if (entry != _handler.end()) {
            Walk walk(*this);
            walk.build_range_graph();
            walk.run_chain(static_cast<std::size_t>(entry - _handler.begin()));
        }
    }
    _report_open_files(std::nullopt, true);
    return FileorderReport{_violations};
}

void FileorderAnalyzer::_collect_procedures(const models::CobolDivision& proc_division) {
    std::vector<const ASTNode*> candidates;
    for (const auto& [key, section] : proc_division.section_table()) {
        if (section) candidates.push_back(section.get());
    }
    for (const auto& para : proc_division.paragraphs) {
        if (para) candidates.push_back(para.get());
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const ASTNode* x, const ASTNode* y) { return line_or_zero(*x) < line_or_zero(*y); });
    for (const ASTNode* candidate : candidates) {
        if (const auto* section = models::node_cast<models::CobolSection>(candidate)) {
            const std::string name = support::upper(section->section_name().value_or(""));
            const std::size_t start = _linear.size();
            // A declarative section runs when its USE condition arises, never in program order.
            const bool handler = section->get_metadata("declaratives") == true;
            for (const auto& para : section->paragraphs) {
                if (para) _register_paragraph(*para, handler);
            }
            if (!name.empty() && !section->paragraphs.empty() && _linear.size() > start) {
                _name_first.emplace(name, start);
                auto [it, added] = _name_last.emplace(name, start);
                it->second = std::max(it->second, _linear.size() - 1);
            }
        } else if (const auto* para = models::node_cast<CobolParagraph>(candidate)) {
            _register_paragraph(*para);
        }
    }
}

void FileorderAnalyzer::_register_paragraph(const CobolParagraph& para, bool handler) {
    const std::size_t index = _linear.size();
    _linear.push_back(&para);
    _handler.push_back(handler);
    const std::string name = support::upper(para.paragraph_name);
    if (!name.empty()) {
        _name_first.emplace(name, index);
        _name_last.emplace(name, index);
    }
}

FileorderAnalyzer::FileStatus FileorderAnalyzer::_status(const std::string& name) const {
    if (_open_files.contains(name)) return FileStatus::OPEN;
    return _closed_files.contains(name) ? FileStatus::CLOSED : FileStatus::NONE;
}

void FileorderAnalyzer::_set_status(const std::string& name, FileStatus status, bool undoing) {
    const FileStatus before = _status(name);
    if (before == status) return;
    if (!undoing) _journal.push_back({name, before});
    // Each (name, place) adds its hash to the state's; XOR takes it away again.
    const std::uint64_t h1 = std::hash<std::string>{}(name);
    const std::uint64_t h2 = fnv1a(name);
    const auto toggle = [&](FileStatus place) {
        const std::uint64_t salt = place == FileStatus::OPEN ? 1 : 2;
        _state_hash[0] ^= spread(h1 ^ (salt << 62));
        _state_hash[1] ^= spread(h2 + salt);
    };
    if (before == FileStatus::OPEN) _open_files.erase(name);
    if (before == FileStatus::CLOSED) _closed_files.erase(name);
    if (before != FileStatus::NONE) toggle(before);
    if (status == FileStatus::OPEN) _open_files.insert(name);
    if (status == FileStatus::CLOSED) _closed_files.insert(name);
    if (status != FileStatus::NONE) toggle(status);
}

void FileorderAnalyzer::_add(IOViolationKind kind, std::string file_name, std::optional<SourceLocation> loc,
                             std::string message) {
    _violations.push_back({kind, std::move(file_name), std::move(loc), std::move(message)});
}

void FileorderAnalyzer::_report_open_files(const std::optional<SourceLocation>& loc, bool at_program_end) {
    const char* tail = at_program_end ? "' is still open at end of program (missing CLOSE statement)"
                                      : "' is still open when program terminates (STOP RUN / GOBACK)";
    for (const std::string& key : _open_files) {
        _add(IOViolationKind::FILE_LEFT_OPEN, key, loc, "File '" + key + tail);
    }
}

void FileorderAnalyzer::_dispatch(const ASTNode& node) {
    const std::optional<SourceLocation>& loc = node.location;
    auto access = [&](const std::optional<std::string>& file_name, const char* verb) {
        _check_open(file_name.value_or(""), verb, loc);
    };
    if (const auto* open = models::node_cast<st::IOOpenStatement>(&node)) {
        _handle_open(*open, loc);
    } else if (const auto* close = models::node_cast<st::IOCloseStatement>(&node)) {
        _handle_close(*close, loc);
    } else if (const auto* read = models::node_cast<st::IOReadStatement>(&node)) {
        access(read->file_name, "READ");
    } else if (const auto* write = models::node_cast<st::IOWriteStatement>(&node)) {
        access(write->file_name, "WRITE");
    } else if (const auto* rewrite = models::node_cast<st::IORewriteStatement>(&node)) {
        access(rewrite->file_name, "REWRITE");
    } else if (const auto* del = models::node_cast<st::IODeleteStatement>(&node)) {
        access(del->file_name, "DELETE");
    } else if (const auto* start = models::node_cast<st::IOStartStatement>(&node)) {
        access(start->file_name, "START");
    } else if (reports_open_files(node)) {
        _report_open_files(loc, false);
        for (const std::set<std::string>* names : {&_open_files, &_closed_files}) {
            while (!names->empty()) {
                const std::string name = *names->begin();  // a copy: the element goes
                _set_status(name, FileStatus::NONE);
            }
        }
    }
}

void FileorderAnalyzer::_handle_open(const st::IOOpenStatement& node, const std::optional<SourceLocation>& loc) {
    for (const std::string& name : _get_open_files(node)) {
        if (is_blank(name)) continue;
        std::string key = support::upper(name);
        if (_open_files.contains(key)) {
            _add(IOViolationKind::DOUBLE_OPEN, name, loc, "File '" + name + "' is already open (duplicate OPEN)");
            continue;
        }
        _set_status(key, FileStatus::OPEN);
    }
}

void FileorderAnalyzer::_handle_close(const st::IOCloseStatement& node, const std::optional<SourceLocation>& loc) {
    const std::vector<std::string> names = _get_close_files(node);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        if (is_blank(name)) continue;
        // CLOSE REEL or UNIT ends one volume of the file; the file stays open.
        if (i < node.files.size() && node.files[i].file_name == name &&
            (node.files[i].flags.reel || node.files[i].flags.unit)) {
            continue;
        }
        std::string key = support::upper(name);
        if (_open_files.contains(key)) {
            _set_status(key, FileStatus::CLOSED);
        } else if (_closed_files.contains(key)) {
            _add(IOViolationKind::DOUBLE_CLOSE, name, loc,
                 "CLOSE of file '" + name + "' that is already closed (duplicate CLOSE)");
        } else {
            _add(IOViolationKind::CLOSE_NOT_OPEN, name, loc, "CLOSE of file '" + name + "' that was never opened");
        }
    }
}

void FileorderAnalyzer::_check_open(const std::string& file_name, const std::string& verb,
                                    const std::optional<SourceLocation>& loc) {
    if (file_name.empty() || _open_files.contains(support::upper(file_name))) return;
    _add(detail::fileorder::op_to_violation(verb), file_name, loc,
         verb + " on file '" + file_name + "' before it was OPENed");
}

namespace {

// The names of an older `open_files` list: texts, or maps naming the file under "file_name"
// or else "name".
std::vector<std::string> legacy_open_files(const Json& entries) {
    std::vector<std::string> names;
    if (!entries.is_array()) return names;
    auto text_form = [](const Json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); };
    auto non_empty = [](const Json& value) {
        return !value.is_null() && !(value.is_string() && value.get<std::string>().empty()) &&
               !(value.is_array() && value.empty()) && !(value.is_object() && value.empty()) && value != false;
    };
    for (const Json& entry : entries) {
        if (entry.is_object()) {
            if (entry.contains("file_name") && non_empty(entry["file_name"])) {
                names.push_back(text_form(entry["file_name"]));
            } else if (entry.contains("name") && non_empty(entry["name"])) {
                names.push_back(text_form(entry["name"]));
            }
        } else if (entry.is_string()) {
            names.push_back(entry.get<std::string>());
        }
    }
    return names;
}

}  // namespace

std::vector<std::string> FileorderAnalyzer::_get_open_files(const st::IOOpenStatement& node) {
    if (!node.file_names.empty()) return node.file_names;
    if (const auto field = node.field("open_files")) {
        std::vector<std::string> names;
        if (const auto* texts = std::get_if<std::vector<std::string>>(&*field)) names = *texts;
        if (const auto* json = std::get_if<Json>(&*field)) names = legacy_open_files(*json);
        if (!names.empty()) return names;
    }
    if (const auto file_name = node.field_text("file_name"); file_name && !file_name->empty()) return {*file_name};
    return node.operands;
}

std::vector<std::string> FileorderAnalyzer::_get_close_files(const st::IOCloseStatement& node) {
    if (!node.file_names.empty()) return node.file_names;
    if (const auto file_name = node.field_text("file_name"); file_name && !file_name->empty()) return {*file_name};
    return node.operands;
}

}  // namespace ferrowick::analysis
