#pragma once
// Unused variables: the named data items (FILLER aside) of every DATA DIVISION section that
// nothing references. An item is referenced when its name, upper-cased, stands as an
// identifier token outside quotes in a text the model keeps for a statement (operands,
// conditions, subscripts, WHEN selectors, SEARCH conditions, VARYING phrases, COMPUTE
// expressions, EXEC SQL host variables, EXEC CICS options) or for a data or file entry
// (REDEFINES, OCCURS DEPENDING ON, KEY and INDEXED BY, RENAMES, SELECT keys and status, FD
// clauses), or when the PROCEDURE DIVISION header's USING names it. A group counts as used when a descendant is, a descendant when its group is, and
// an item when one of its level-88 names is.
//
//     UnusedVariableReport report = UnusedVariableAnalyzer().analyze(program);

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "ferrowick/models/program.h"
#include "ferrowick/support/jsonfwd.h"

namespace ferrowick {
class WordSet;
}

namespace ferrowick::analysis {

struct UnusedVariableItem {
    std::string name;  // as written
    std::int64_t level = 0;
    std::string section;  // the DATA DIVISION section ("WORKING-STORAGE", "LINKAGE", ...)
    models::SourceLocation location;

    bool operator==(const UnusedVariableItem&) const = default;
    // {"name", "level", "section", "location"}
    Json to_dict() const;
};

struct UnusedVariableReport {
    std::vector<UnusedVariableItem> unused_items;  // in data description order
    std::int64_t total_variables = 0;              // named, non-FILLER data items

    // {"unused_items": [...], "total_variables"}
    Json to_dict() const;
};

class UnusedVariableAnalyzer {
public:
    UnusedVariableAnalyzer() = default;
    // A new report; the model is only read.
    UnusedVariableReport analyze(const models::CobolProgram& program) const;
};

namespace detail {

// The words that are never names: the lexer's reserved words and figurative constants,
// upper case.
const WordSet& NON_IDENTIFIER_WORDS();

// Adds the upper-cased identifier tokens of `text` that stand outside quotes to `out` (a
// token met again costs one lookup and no copy).
void add_identifier_tokens(std::string_view text, std::unordered_set<std::string>& out);

}  // namespace detail

}  // namespace ferrowick::analysis
