#pragma once
// The edge kinds of the control-flow report and the sets of kinds that the loop analyses
// group them by. Kinds are compared as members; their `value()` texts appear only in maps,
// labels and the sorted "edge_types" of a cycle.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace ferrowick::analysis::routegraph {

// member, value text
#define FERROWICK_FLOW_EDGE_TYPES(X)                                  \
    X(PERFORM, "PERFORM")                                             \
    X(PERFORM_THRU, "PERFORM_THRU")                                   \
    X(GOTO, "GOTO")                                                   \
    X(GOTO_DEPENDING, "GOTO_DEPENDING")                               \
    X(CALL, "CALL")                                                   \
    X(CALL_DYNAMIC, "CALL_DYNAMIC")                                   \
    X(SORT_INPUT_PROCEDURE, "SORT_INPUT_PROCEDURE")                   \
    X(SORT_INPUT_PROCEDURE_THRU, "SORT_INPUT_PROCEDURE_THRU")         \
    X(SORT_OUTPUT_PROCEDURE, "SORT_OUTPUT_PROCEDURE")                 \
    X(SORT_OUTPUT_PROCEDURE_THRU, "SORT_OUTPUT_PROCEDURE_THRU")       \
    X(MERGE_OUTPUT_PROCEDURE, "MERGE_OUTPUT_PROCEDURE")               \
    X(MERGE_OUTPUT_PROCEDURE_THRU, "MERGE_OUTPUT_PROCEDURE_THRU")     \
    X(ALTER, "ALTER")                                                 \
    X(FALL_THROUGH, "FALL_THROUGH")                                   \
    X(IF_BRANCH, "IF_BRANCH")                                         \
    X(IF_THEN, "IF_THEN")                                             \
    X(IF_ELSE, "IF_ELSE")                                             \
    X(EVALUATE_BRANCH, "EVALUATE_BRANCH")                             \
    X(EVALUATE_WHEN, "EVALUATE_WHEN")                                 \
    X(EVALUATE_WHEN_OTHER, "EVALUATE_WHEN_OTHER")

// One kind of transfer between two nodes of the report. Compare with ==; `value()` is the
// member's text.
class FlowEdgeType {
public:
#define FERROWICK_X(member, text) member,
    enum class Member : std::uint8_t { FERROWICK_FLOW_EDGE_TYPES(FERROWICK_X) };
#undef FERROWICK_X

#define FERROWICK_X(member, text) static const FlowEdgeType member;
    FERROWICK_FLOW_EDGE_TYPES(FERROWICK_X)
#undef FERROWICK_X

    static constexpr std::size_t COUNT = 20;

    constexpr Member member() const noexcept { return member_; }
    constexpr std::size_t index() const noexcept { return static_cast<std::size_t>(member_); }
    // "PERFORM", "GOTO_DEPENDING", ... (the member's name and its value are the same text)
    constexpr std::string_view value() const noexcept {
        switch (member_) {
#define FERROWICK_X(member, text) \
    case Member::member: return text;
            FERROWICK_FLOW_EDGE_TYPES(FERROWICK_X)
#undef FERROWICK_X
        }
        return "";
    }
    constexpr std::string_view name() const noexcept { return value(); }
    // The member whose value() equals `value`, or nullopt.
    static std::optional<FlowEdgeType> from_value(std::string_view value) noexcept;

    constexpr bool operator==(const FlowEdgeType&) const = default;

private:
    constexpr explicit FlowEdgeType(Member member) noexcept : member_(member) {}
    Member member_;
};

#define FERROWICK_X(member, text) inline constexpr FlowEdgeType FlowEdgeType::member{FlowEdgeType::Member::member};
FERROWICK_FLOW_EDGE_TYPES(FERROWICK_X)
#undef FERROWICK_X

// Every member, in declaration order.
inline constexpr std::array<FlowEdgeType, FlowEdgeType::COUNT> all_flow_edge_types() noexcept {
#define FERROWICK_X(member, text) FlowEdgeType::member,
    return {FERROWICK_FLOW_EDGE_TYPES(FERROWICK_X)};
#undef FERROWICK_X
}

// A set of edge kinds (one bit per member).
class EdgeTypeSet {
public:
    constexpr EdgeTypeSet() noexcept = default;
    constexpr EdgeTypeSet(std::initializer_list<FlowEdgeType> types) noexcept {
        for (FlowEdgeType type : types) insert(type);
    }
    constexpr void insert(FlowEdgeType type) noexcept { bits_ |= bit(type); }
    constexpr bool contains(FlowEdgeType type) const noexcept { return (bits_ & bit(type)) != 0; }
    constexpr bool empty() const noexcept { return bits_ == 0; }
    constexpr bool intersects(EdgeTypeSet other) const noexcept { return (bits_ & other.bits_) != 0; }
    constexpr EdgeTypeSet& operator|=(EdgeTypeSet other) noexcept {
        bits_ |= other.bits_;
        return *this;
    }
    friend constexpr EdgeTypeSet operator|(EdgeTypeSet a, EdgeTypeSet b) noexcept { return a |= b; }
    constexpr bool operator==(const EdgeTypeSet&) const = default;

private:
    static constexpr std::uint32_t bit(FlowEdgeType type) noexcept { return std::uint32_t{1} << type.index(); }
    std::uint32_t bits_ = 0;
};

// The kinds that run a procedure and come back: PERFORM and the SORT / MERGE procedures.
inline constexpr EdgeTypeSet PERFORM_EDGE_TYPES{
    FlowEdgeType::PERFORM,
    FlowEdgeType::PERFORM_THRU,
    FlowEdgeType::SORT_INPUT_PROCEDURE,
    FlowEdgeType::SORT_INPUT_PROCEDURE_THRU,
    FlowEdgeType::SORT_OUTPUT_PROCEDURE,
    FlowEdgeType::SORT_OUTPUT_PROCEDURE_THRU,
    FlowEdgeType::MERGE_OUTPUT_PROCEDURE,
    FlowEdgeType::MERGE_OUTPUT_PROCEDURE_THRU,
};

// The kinds that transfer control for good: GO TO (also DEPENDING ON) and ALTER.
inline constexpr EdgeTypeSet GOTO_EDGE_TYPES{FlowEdgeType::GOTO, FlowEdgeType::GOTO_DEPENDING, FlowEdgeType::ALTER};

// The kinds of the internal control-flow graph: the two groups above and fall-through. CALLs
// of other programs and the branch kinds are not in it.
inline constexpr EdgeTypeSet INTERNAL_EDGE_TYPES =
    PERFORM_EDGE_TYPES | GOTO_EDGE_TYPES | EdgeTypeSet{FlowEdgeType::FALL_THROUGH};

}  // namespace ferrowick::analysis::routegraph
