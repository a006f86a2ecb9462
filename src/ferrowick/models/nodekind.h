// The kind of a node: one per model class, from the list in nodekinds.def. Every node carries
// its class's kind, so "is this node an IfStatement (or derived)" is one compare of that kind
// with the range of IfStatement's kinds, where a dynamic_cast walks the class's type
// information. `node_cast` is that test and the cast in one; dynamic_cast stays valid too.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <type_traits>

namespace ferrowick::models {

enum class NodeKind : std::uint16_t {
#define FERROWICK_NODE_KIND(kind, scope, name, base) kind,
#include "ferrowick/models/nodekinds.def"
#undef FERROWICK_NODE_KIND
};

inline constexpr std::size_t NODE_KIND_COUNT = 0
#define FERROWICK_NODE_KIND(kind, scope, name, base) +1
#include "ferrowick/models/nodekinds.def"
#undef FERROWICK_NODE_KIND
    ;

namespace detail::nodekind {

inline constexpr std::array<std::string_view, NODE_KIND_COUNT> CLASS_NAMES = {
#define FERROWICK_NODE_KIND(kind, scope, name, base) #name,
#include "ferrowick/models/nodekinds.def"
#undef FERROWICK_NODE_KIND
};

inline constexpr std::array<NodeKind, NODE_KIND_COUNT> BASES = {
#define FERROWICK_NODE_KIND(kind, scope, name, base) NodeKind::base,
#include "ferrowick/models/nodekinds.def"
#undef FERROWICK_NODE_KIND
};

// True when `kind` is `ancestor` or derives from it.
constexpr bool derives_from(std::size_t kind, std::size_t ancestor) {
    while (kind != ancestor && kind != 0) kind = static_cast<std::size_t>(BASES[kind]);
    return kind == ancestor;
}

// The last kind of the range that starts at `kind`: the classes derived from it follow it.
constexpr std::size_t range_end(std::size_t kind) {
    std::size_t last = kind;
    while (last + 1 < NODE_KIND_COUNT && derives_from(last + 1, kind)) ++last;
    return last;
}

// The list keeps every class's kinds together: each base comes before its classes, and no
// class derived from a kind stands after the end of that kind's range.
constexpr bool ranges_hold() {
    for (std::size_t kind = 1; kind < NODE_KIND_COUNT; ++kind) {
        if (static_cast<std::size_t>(BASES[kind]) >= kind) return false;
    }
    for (std::size_t kind = 0; kind < NODE_KIND_COUNT; ++kind) {
        for (std::size_t other = range_end(kind) + 1; other < NODE_KIND_COUNT; ++other) {
            if (derives_from(other, kind)) return false;
        }
    }
    return true;
}
static_assert(ranges_hold(), "nodekinds.def: a class must follow its base and the classes derived from it");

// The end of every kind's range, by kind.
inline constexpr std::array<std::size_t, NODE_KIND_COUNT> RANGE_ENDS = [] {
    std::array<std::size_t, NODE_KIND_COUNT> ends{};
    for (std::size_t kind = 0; kind < NODE_KIND_COUNT; ++kind) ends[kind] = range_end(kind);
    return ends;
}();

}  // namespace detail::nodekind

// The class name of a kind ("IfStatement").
constexpr std::string_view node_kind_name(NodeKind kind) noexcept {
    return detail::nodekind::CLASS_NAMES[static_cast<std::size_t>(kind)];
}

// The kind of a model class, for the classes of the list only (a class derived from them
// outside the list has no kind of its own: its nodes carry its base's kind).
template <class T>
struct NodeKindOf;

}  // namespace ferrowick::models

#define FERROWICK_NODE_KIND(kind, scope, name, base) \
    namespace ferrowick::scope {                     \
    class name;                                      \
    }
#include "ferrowick/models/nodekinds.def"
#undef FERROWICK_NODE_KIND

namespace ferrowick::models {

#define FERROWICK_NODE_KIND(kind, scope, name, base)                             \
    template <>                                                                  \
    struct NodeKindOf<::ferrowick::scope::name> {                                \
        static constexpr std::size_t first = static_cast<std::size_t>(NodeKind::kind); \
        static constexpr std::size_t last = detail::nodekind::RANGE_ENDS[first];   \
    };
#include "ferrowick/models/nodekinds.def"
#undef FERROWICK_NODE_KIND

// The node as a T (keeping its constness) when it is one (a T or of a class derived from T),
// else null; so is a null node. T is a class of the list.
template <class T, class From>
auto* node_cast(From* node) noexcept {
    using Kind = NodeKindOf<std::remove_const_t<T>>;
    using Target = std::conditional_t<std::is_const_v<From>, const T, T>;
    if (node == nullptr || static_cast<std::size_t>(node->kind()) - Kind::first > Kind::last - Kind::first) {
        return static_cast<Target*>(nullptr);
    }
    return static_cast<Target*>(node);
}

// The same for a shared node: a pointer sharing its ownership, or null.
template <class T, class From>
std::shared_ptr<T> node_cast(const std::shared_ptr<From>& node) noexcept {
    if (node_cast<T>(node.get()) == nullptr) return nullptr;
    return std::static_pointer_cast<T>(node);
}

}  // namespace ferrowick::models
