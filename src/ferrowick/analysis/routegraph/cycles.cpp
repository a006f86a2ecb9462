#include "ferrowick/analysis/routegraph/cycles.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "ferrowick/support/json.h"

namespace ferrowick::analysis::routegraph {

namespace {

enum class Color : std::uint8_t { WHITE, GRAY, BLACK };

// A node set as its sorted node indices, hashed once.
struct NodeSetKey {
    std::vector<std::size_t> members;
    std::size_t hash = 0;

    explicit NodeSetKey(std::vector<std::size_t> indices) : members(std::move(indices)) {
        std::sort(members.begin(), members.end());
        members.erase(std::unique(members.begin(), members.end()), members.end());
        for (std::size_t index : members) hash = hash * 1000003u ^ std::hash<std::size_t>{}(index);
    }
    bool operator==(const NodeSetKey& other) const { return members == other.members; }
};
struct NodeSetKeyHash {
    std::size_t operator()(const NodeSetKey& key) const noexcept { return key.hash; }
};

// The key of the ordered pair (source, target) in the hop table.
std::string pair_key(std::string_view source, std::string_view target) {
    std::string key;
    key.reserve(source.size() + target.size() + 1);
    key.append(source).push_back('\0');
    key.append(target);
    return key;
}

}  // namespace

std::vector<Cycle> detect_cycles(const FlowNodeMap& nodes, const std::vector<FlowEdge>& edges,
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
        adj[source->second].push_back(target->second);
    }

    std::vector<Color> color(names.size(), Color::WHITE);
    std::vector<std::size_t> stack_pos(names.size(), 0);
    std::unordered_set<NodeSetKey, NodeSetKeyHash> seen_keys;
    std::vector<Cycle> cycles;
    std::vector<std::size_t> path;
    struct Frame {
        std::size_t node;
        std::size_t cursor;
    };
    std::vector<Frame> frame_stack;

    for (const std::string& start_name : ordered_procedures) {
        auto start = index.find(start_name);
        if (start == index.end() || color[start->second] != Color::WHITE) continue;
        path.assign(1, start->second);
        stack_pos[start->second] = 0;
        frame_stack.assign(1, Frame{start->second, 0});
        color[start->second] = Color::GRAY;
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
                std::vector<std::size_t> members(path.begin() + static_cast<std::ptrdiff_t>(stack_pos[next]), path.end());
                if (seen_keys.insert(NodeSetKey(members)).second) {
                    Cycle cycle;
                    cycle.reserve(members.size());
                    for (std::size_t member : members) cycle.emplace_back(names[member]);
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
    return cycles;
}

std::vector<Json> classify_cycles(const std::vector<Cycle>& cycles, const std::vector<FlowEdge>& edges) {
    std::unordered_map<std::string, EdgeTypeSet> hops;
    if (!cycles.empty()) {
        for (const FlowEdge& edge : edges) {
            if (INTERNAL_EDGE_TYPES.contains(edge.edge_type)) hops[pair_key(edge.source, edge.target)].insert(edge.edge_type);
        }
    }
    constexpr EdgeTypeSet FALL_THROUGH_ONLY{FlowEdgeType::FALL_THROUGH};
    std::vector<Json> out;
    out.reserve(cycles.size());
    std::vector<EdgeTypeSet> pair_sets;
    for (const Cycle& cycle : cycles) {
        const std::size_t n = cycle.size();
        pair_sets.clear();
        EdgeTypeSet all;
        for (std::size_t i = 0; i < n; ++i) {
            auto hop = hops.find(pair_key(cycle[i], cycle[(i + 1) % n]));
            pair_sets.push_back(hop == hops.end() ? EdgeTypeSet{} : hop->second);
            all |= pair_sets.back();
        }
        std::string kind = "MIXED";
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
