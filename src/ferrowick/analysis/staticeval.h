#pragma once
// Constant folding for the test-data chain: one forward walk of a program's entry paragraph
// chain, seeded with one scenario's input cells, reporting the fields that a DISPLAY or WRITE
// shows whose value is then known exactly.
//
//     auto result = ConstantFolder().fold(program, index, {.seed_values = cells});
//     for (const auto& [qualified_name, value] : result.known) ...
//
// Exact by construction, or absent: non-looping PERFORMs are walked inline once; MOVE, ADD,
// SUBTRACT, MULTIPLY, DIVIDE and COMPUTE fold in exact decimal arithmetic and a result is kept
// only when it fits its field's PICTURE without rounding, truncation or a change of sign.
// Everything a statement might write without an exact value is removed ("poisoned"): loop
// bodies, IF, EVALUATE and SEARCH arms, handler bodies, CALL and EXEC SQL targets, SORT and
// MERGE procedures, and the paragraphs that control falls through to. A READ, an ACCEPT, the
// INTO variables of EXEC SQL and the BY REFERENCE, RETURNING and GIVING names of a CALL set
// the fields they fill back to their seeds (or poison them when unseeded).
//
// Bounds: the walk and the poisoning share a budget of 1,000,000 statements (past it nothing
// is reported as known); the poisoning enters each paragraph once per call; PERFORM chains use
// explicit stacks; `**` gives no value past 1,000 digits or for a non-integral exponent.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ferrowick/support/json.h"

namespace ferrowick::models {
class CobolProgram;
}
namespace ferrowick::generators::data {
class StoragemapIndex;
}

namespace ferrowick::analysis {

// Fields still knowable at a DISPLAY/WRITE site by the end of the walk: qualified name ->
// the value rendered for its field, in the order the fields were first observed.
struct ConstantFoldResult {
    std::vector<std::pair<std::string, std::string>> known;

    // The value under `qualified_name`, or nullptr.
    const std::string* find(std::string_view qualified_name) const;
    // {"known": {...}}
    Json to_dict() const;
};

struct FoldOptions {
    // Field name -> raw cell text, applied in order before the walk (a later entry for the
    // same field wins); absent or empty: no seeds.
    std::optional<std::vector<std::pair<std::string, std::string>>> seed_values;
};

// What every fold of one program shares (its paragraph directory, the storage extents of its
// data and the names looked up in its index), built once, so that a bundle folds each
// scenario without building them again.
// Keeps references to the program and the index: keep both alive.
class ProgramFold {
public:
    ProgramFold(const models::CobolProgram& ast, generators::data::StoragemapIndex& index);
    ~ProgramFold();
    ProgramFold(ProgramFold&&) noexcept;

    // One forward walk with these seeds; the same answer as ConstantFolder::fold. A walk looks
    // up the values of only some fields; seeds that agree with an earlier fold's on the fields
    // that fold looked up give its answer again without a walk.
    ConstantFoldResult fold(const FoldOptions& options = {});

private:
    struct Shared;
    std::unique_ptr<Shared> shared_;
};

// Forward-walks a program's entry paragraph chain, folding what it can.
class ConstantFolder {
public:
    // Reads the program and the index (whose `ambiguities` a lookup may extend); keeps nothing.
    ConstantFoldResult fold(const models::CobolProgram& ast, generators::data::StoragemapIndex& index,
                            const FoldOptions& options = {}) const;
};

}  // namespace ferrowick::analysis
