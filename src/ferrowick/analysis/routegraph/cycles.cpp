/*
 * Finds loops in a graph of named procedures and labels them by the edges between their nodes.
 * search_cycles turns names into indices in node-map order, has components_of number the strongly
 * connected components, then runs a second depth-first walk that credits each closing edge to its
 * component and, up to the cap, writes the loop out. detect_cycles keeps just the flat loop list,
 * which classify_cycles reads together with the edge list. Inside each call names are held as
 * string views, so the node map and the edges must stay unchanged until it returns.
 */
#include "ferrowick/analysis/routegraph/cycles.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "ferrowick/support/json.h"

namespace ferrowick::analysis::routegraph {

namespace {

// WHITE is not yet visited, GRAY is on the current search path, BLACK has had all its successors
// tried. An edge closes a loop only when it enters a GRAY node; one into a BLACK node is passed
// over.
enum class Color : std::uint8_t { WHITE, GRAY, BLACK };

// A mixing of one node index, summed over a set so that the hash ignores the order.
std::uint64_t mix(std::uint64_t x) {
    // Mixing comes before the sum because raw indices would collide at once: with the size added,
    // {0, 3} and {1, 2} would both hash to 2 + 3 = 5.
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// The node sets already reported, by an order-free hash; sets of equal hash are compared as
// sorted index lists, so a path slice is sorted only when its hash was seen before.
class SeenSets {
public:
    // True when the set of `members` is new (and records it).
    bool insert(const std::vector<std::size_t>& members) {
        // The unsigned sum wraps modulo 2^64 and stays independent of order, so the paths [1, 2]
        // and [2, 1] get the same hash and count as one set.
        std::uint64_t hash = members.size();
        for (std::size_t member : members) hash += mix(member);
        auto [first, last] = by_hash_.equal_range(hash);
        if (first == last) {
            by_hash_.emplace(hash, members);
            return true;
        }
        std::vector<std::size_t> sorted = members;
        std::sort(sorted.begin(), sorted.end());
        sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
        for (auto it = first; it != last; ++it) {
            std::vector<std::size_t> other = it->second;
            std::sort(other.begin(), other.end());
            other.erase(std::unique(other.begin(), other.end()), other.end());
            if (other == sorted) return false;
        }
        // Different sets that share a hash are kept side by side, which is why the container is a
        // multimap.
        by_hash_.emplace(hash, members);
        return true;
    }

private:
    std::unordered_multimap<std::uint64_t, std::vector<std::size_t>> by_hash_;
};

// Names of the edges' endpoints as small integers, for the hop table.
class NameIds {
public:
    // A new name takes the current size as its id, so ids run 0, 1, 2 without gaps; for a known
    // name emplace changes nothing and the old id comes back. The keys are views, so the strings
    // behind them must outlive the table.
    std::uint32_t id(std::string_view name) { return ids_.emplace(name, static_cast<std::uint32_t>(ids_.size())).first->second; }
    std::optional<std::uint32_t> find(std::string_view name) const {
        auto it = ids_.find(name);
        if (it == ids_.end()) return std::nullopt;
        return it->second;
    }

private:
    std::unordered_map<std::string_view, std::uint32_t> ids_;
};

// Source in the high half and target in the low half keep the direction: (1, 2) gives 0x100000002
// and (2, 1) gives 0x200000001.
std::uint64_t pair_key(std::uint32_t source, std::uint32_t target) {
    return (static_cast<std::uint64_t>(source) << 32) | target;
}

// The strongly connected component of every node reachable from the roots (Tarjan's
// algorithm with its own stack); nodes not reached keep NONE.
std::vector<std::size_t> components_of(const std::vector<std::vector<std::size_t>>& adj, const std::vector<std::size_t>& roots) {
    constexpr std::size_t NONE = static_cast<std::size_t>(-1);
    const std::size_t n = adj.size();
    std::vector<std::size_t> component(n, NONE);
    std::vector<std::size_t> order(n, NONE);
    // Smallest visit number found so far from a node among nodes still on the stack. For 0 -> 1 ->
    // 2 -> 0 the last edge sets low[2] to 0, which is handed back to 1; only node 0 then has low
    // equal to order, so it pops 2, 1 and 0 as one component.
    std::vector<std::size_t> low(n, 0);
    std::vector<bool> on_stack(n, false);
    std::vector<std::size_t> stack;
    struct Frame {
        std::size_t node;
        std::size_t cursor;
    };
    std::vector<Frame> frames;
    std::size_t counter = 0;
    std::size_t components = 0;
    for (std::size_t root : roots) {
        if (order[root] != NONE) continue;
        auto open = [&](std::size_t v) {
            order[v] = low[v] = counter++;
            stack.push_back(v);
            on_stack[v] = true;
            frames.push_back(Frame{v, 0});
        };
        open(root);
        while (!frames.empty()) {
            Frame& top = frames.back();
            const std::size_t v = top.node;
            if (top.cursor < adj[v].size()) {
                // The cursor moves on before open(w), which pushes a frame and may reallocate the
                // vector under `top`; after that call only the copy v may be used.
                const std::size_t w = adj[v][top.cursor++];
                if (order[w] == NONE) {
                    open(w);
                } else if (on_stack[w]) {
                    // Only nodes still on the stack count: a visited node off it belongs to a
                    // completed component, and lowering low[v] to it would keep v from closing its
                    // own.
                    low[v] = std::min(low[v], order[w]);
                }
                continue;
            }
            frames.pop_back();
            if (!frames.empty()) low[frames.back().node] = std::min(low[frames.back().node], low[v]);
            if (low[v] != order[v]) continue;
            std::size_t w = NONE;
            do {
                w = stack.back();
                stack.pop_back();
                on_stack[w] = false;
                component[w] = components;
            } while (w != v);
            ++components;
        }
    }
    return component;
}

}  // namespace

// "cycles_shown" is a count, not the loops themselves, and "closing_edges" can exceed it, since it
// also counts transfers past the cap and repeated node sets.
Json CycleComponent::to_dict() const {
    Json out = Json::object();
    out["nodes"] = Json(nodes);
    out["size"] = nodes.size();
    out["cycles_shown"] = cycles.size();
    out["closing_edges"] = closing_edges;
    return out;
}

CycleSearch search_cycles(const FlowNodeMap& nodes, const std::vector<FlowEdge>& edges,
                          const std::vector<std::string>& ordered_procedures) {
    std::vector<std::string_view> names;
    std::unordered_map<std::string_view, std::size_t> index;
    names.reserve(nodes.size());
    for (const auto& [name, node] : nodes) {
        index.emplace(name, names.size());
        names.push_back(name);
    }
    std::vector<std::vector<std::size_t>> adj(names.size());
    for (const FlowEdge& edge : edges) {
        if (!INTERNAL_EDGE_TYPES.contains(edge.edge_type)) continue;
        auto source = index.find(edge.source);
        auto target = index.find(edge.target);
        if (source == index.end() || target == index.end()) continue;
        // Parallel edges stay separate entries: two listed edges from C back to A raise
        // closing_edges by 2, while the second has the same node set and adds no loop.
        adj[source->second].push_back(target->second);
    }
    std::vector<std::size_t> roots;
    for (const std::string& name : ordered_procedures) {
        if (auto it = index.find(name); it != index.end()) roots.push_back(it->second);
    }
    // Uses the same roots and edges as the walk below, so every node that walk meets has a
    // component number to key `found_of` with.
    const std::vector<std::size_t> component = components_of(adj, roots);

    std::vector<Color> color(names.size(), Color::WHITE);
    std::vector<std::size_t> stack_pos(names.size(), 0);
    SeenSets seen_keys;
    std::vector<CycleComponent> found;
    std::vector<Cycle> cycles;
    std::unordered_map<std::size_t, std::size_t> found_of;  // component -> its entry in `found`
    std::vector<std::size_t> path;
    struct Frame {
        std::size_t node;
        std::size_t cursor;
    };
    std::vector<Frame> frame_stack;

    for (std::size_t start : roots) {
        if (color[start] != Color::WHITE) continue;
        path.assign(1, start);
        stack_pos[start] = 0;
        frame_stack.assign(1, Frame{start, 0});
        color[start] = Color::GRAY;
        while (!frame_stack.empty()) {
            Frame& top = frame_stack.back();
            const std::vector<std::size_t>& successors = adj[top.node];
            if (top.cursor >= successors.size()) {
                const std::size_t finished = top.node;
                frame_stack.pop_back();
                path.pop_back();
                color[finished] = Color::BLACK;
                continue;
            }
            const std::size_t next = successors[top.cursor++];
            if (color[next] == Color::GRAY) {
                // found.size() is the position a new entry will get, and one is appended only if
                // the component was unknown, so the stored index stays right. Both ends of a
                // closing edge lie in the same component.
                auto [entry, added] = found_of.emplace(component[next], found.size());
                if (added) found.emplace_back();
                CycleComponent& holder = found[entry->second];
                ++holder.closing_edges;
                // Tested after the count is raised, so closing_edges stays complete past the cap;
                // leaving here also spares copying a slice of a long path.
                if (holder.cycles.size() >= MAX_CYCLES_PER_COMPONENT) continue;
                // With path A, B, C and an edge from C to B, stack_pos[B] is 1 and the slice is B,
                // C. An edge from a node to itself gives a slice of one.
                std::vector<std::size_t> members(path.begin() + static_cast<std::ptrdiff_t>(stack_pos[next]), path.end());
                if (seen_keys.insert(members)) {
                    Cycle cycle;
                    cycle.reserve(members.size());
                    for (std::size_t member : members) cycle.emplace_back(names[member]);
                    holder.cycles.push_back(cycle);
                    cycles.push_back(std::move(cycle));
                }
            } else if (color[next] == Color::WHITE) {
                color[next] = Color::GRAY;
                path.push_back(next);
                stack_pos[next] = path.size() - 1;
                frame_stack.push_back(Frame{next, 0});
            }
        }
    }
    // Going by index lists a component's names in node-map order, including nodes that appear in
    // no written loop. Nodes that no root reaches and components without a closing edge are left
    // out.
    for (std::size_t node = 0; node < names.size(); ++node) {
        if (component[node] == static_cast<std::size_t>(-1)) continue;
        auto it = found_of.find(component[node]);
        if (it != found_of.end()) found[it->second].nodes.emplace_back(names[node]);
    }
    return CycleSearch{std::move(found), std::move(cycles)};
}

std::vector<Cycle> detect_cycles(const FlowNodeMap& nodes, const std::vector<FlowEdge>& edges,
                                 const std::vector<std::string>& ordered_procedures) {
    return search_cycles(nodes, edges, ordered_procedures).cycles;
}

std::vector<Json> classify_cycles(const std::vector<Cycle>& cycles, const std::vector<FlowEdge>& edges) {
    NameIds ids;
    std::unordered_map<std::uint64_t, EdgeTypeSet> hops;
    if (!cycles.empty()) {
        for (const FlowEdge& edge : edges) {
            if (INTERNAL_EDGE_TYPES.contains(edge.edge_type)) {
                // Edges of several kinds between the same two names merge into one set, so a
                // single hop can fit more than one category.
                hops[pair_key(ids.id(edge.source), ids.id(edge.target))].insert(edge.edge_type);
            }
        }
    }
    constexpr EdgeTypeSet FALL_THROUGH_ONLY{FlowEdgeType::FALL_THROUGH};
    std::vector<Json> out;
    out.reserve(cycles.size());
    std::vector<EdgeTypeSet> pair_sets;
    std::vector<std::optional<std::uint32_t>> cycle_ids;
    for (const Cycle& cycle : cycles) {
        const std::size_t n = cycle.size();
        pair_sets.clear();
        EdgeTypeSet all;
        cycle_ids.clear();
        for (const std::string& name : cycle) cycle_ids.push_back(ids.find(name));
        for (std::size_t i = 0; i < n; ++i) {
            const std::optional<std::uint32_t> source = cycle_ids[i];
            // The modulo closes the ring: in a loop of three the last hop runs from cycle_ids[2]
            // to cycle_ids[0], and in a loop of one the only hop runs from the node to itself.
            const std::optional<std::uint32_t> target = cycle_ids[(i + 1) % n];
            // Stays empty when no internal edge joins the two names; an empty set intersects no
            // category, so such a loop ends as MIXED.
            EdgeTypeSet hop_set;
            if (source && target) {
                if (auto hop = hops.find(pair_key(*source, *target)); hop != hops.end()) hop_set = hop->second;
            }
            pair_sets.push_back(hop_set);
            all |= hop_set;
        }
        std::string kind = "MIXED";
        // The first category that fits wins: hops {PERFORM, GOTO} and {PERFORM} give
        // PERFORM_RECURSION, while {PERFORM} followed by {GOTO} fits none and stays MIXED.
        if (detail::_cycle_closes(pair_sets, PERFORM_EDGE_TYPES)) {
            kind = "PERFORM_RECURSION";
        } else if (detail::_cycle_closes(pair_sets, GOTO_EDGE_TYPES)) {
            kind = "GOTO_LOOP";
        } else if (detail::_cycle_closes(pair_sets, FALL_THROUGH_ONLY)) {
            kind = "FALL_THROUGH";
        }
        std::vector<std::string> edge_types;
        for (FlowEdgeType type : all_flow_edge_types()) {
            if (all.contains(type)) edge_types.emplace_back(type.value());
        }
        // The kinds were collected in declaration order, where PERFORM precedes GOTO; sorting by
        // text puts GOTO first.
        std::sort(edge_types.begin(), edge_types.end());
        Json map = Json::object();
        map["nodes"] = Json(cycle);
        map["kind"] = kind;
        map["length"] = n;
        map["self_recursive"] = n == 1 && kind == "PERFORM_RECURSION";
        map["edge_types"] = Json(edge_types);
        out.push_back(std::move(map));
    }
    return out;
}

namespace detail {

bool _cycle_closes(const std::vector<EdgeTypeSet>& pair_sets, EdgeTypeSet category) {
    return std::all_of(pair_sets.begin(), pair_sets.end(), [&](EdgeTypeSet hop) { return hop.intersects(category); });
}

}  // namespace detail

}  // namespace ferrowick::analysis::routegraph
