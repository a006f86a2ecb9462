#pragma once
// The external touchpoints of a program's PROCEDURE DIVISION: the eight file verbs, static and
// dynamic CALLs, EXEC SQL, EXEC CICS and DL/I commands and interactive ACCEPTs, each with its
// records, data direction (seen from the program), status field, handlers and reference key.
//
//     auto index = generators::data::StoragemapIndex::build(program);
//     BoundaryReport report = EdgeledgerAnalyzer().analyze(*program, index);
//
// The dynamic CALL tracker runs on the program first (it writes `possible_values` into the CALL
// nodes: the only change this analysis makes to the model). Names resolve through the layout
// index, so a run may add entries to its `ambiguities`. Reference keys are an external contract:
// an outside test-double tool derives the same (category, key) pairs on its own.
//
// A program with EXEC CICS commands gets, last, the boundary "CICS" "DFHEIBLK" (direction
// IN, no paragraph or line): the EXEC interface block the transaction starts it with.
//
// Two readings differ from a plain reading of the nodes:
//   - ACCEPT: the parser joins every FROM word ("DATE YYYYMMDD"), so the first word of the
//     source is what tells a run-time value (DATE, TIME, ...) from the operator.
//   - A callee's LINKAGE record for USING argument i is the one its PROCEDURE DIVISION USING
//     names at place i; only a callee without a USING list is matched by LINKAGE source order.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ferrowick/generators/data/storagemap.h"
#include "ferrowick/models/nodeframe.h"
#include "ferrowick/support/json.h"

namespace ferrowick::models {
class CobolDivision;
class CobolParagraph;
class CobolProgram;
}  // namespace ferrowick::models

namespace ferrowick::analysis {

using generators::data::StoragemapIndex;

struct BoundaryRef {
    std::string category;
    std::string key;
    std::optional<std::string> paragraph;
    std::optional<std::int64_t> line;

    bool operator==(const BoundaryRef&) const = default;
};

struct BoundaryRefHash {
    std::size_t operator()(const BoundaryRef& ref) const noexcept;
};

struct CallArg {
    std::string name;
    std::string passing_mode;  // "REFERENCE", "CONTENT", "VALUE", ...
    std::string direction;     // "IN", "OUT", "BIDIRECTIONAL"
    std::string provenance;    // the rule that decided the direction

    bool operator==(const CallArg&) const = default;
    // {"name", "passing_mode", "direction", "provenance"}
    Json to_dict() const;
};

struct Boundary {
    BoundaryRef ref;
    std::string direction;  // "IN", "OUT", "BIDIRECTIONAL", "STATUS_ONLY"; "" for CALLs
    std::vector<std::string> record_names;
    std::optional<std::string> status_field;
    std::vector<std::string> handlers;
    std::vector<CallArg> call_args;
    std::vector<std::string> unresolved;

    bool operator==(const Boundary&) const = default;
    // {"category", "key", "paragraph", "line", "direction", "record_names", "status_field",
    //  "handlers", "call_args", "unresolved"}
    Json to_dict() const;
};

struct BoundaryReport {
    std::optional<std::string> program_name;
    std::vector<Boundary> boundaries;
    std::vector<std::string> unresolved;

    bool operator==(const BoundaryReport&) const = default;
    // {"program_name", "boundaries", "unresolved"}
    Json to_dict() const;
};

// Called programs by their name in upper case.
using CalleeIndexes = std::map<std::string, const StoragemapIndex*>;
using CalleeAsts = std::map<std::string, std::shared_ptr<models::CobolProgram>>;

class EdgeledgerAnalyzer {
public:
    EdgeledgerAnalyzer() = default;

    BoundaryReport analyze(models::CobolProgram& ast, StoragemapIndex& index,
                           const CalleeIndexes* callee_indexes = nullptr, const CalleeAsts* callee_asts = nullptr);

    // The paragraphs outside sections, then each section's paragraphs.
    static std::vector<std::shared_ptr<models::CobolParagraph>> _all_paragraphs(const models::CobolDivision& division);
    // The statement lists nested directly in one statement, in walk order.
    static std::vector<const models::NodeList*> _nested_statement_lists(const models::ASTNode& statement);
    // The shortest leading run of words of `match_text` that no text of `others` begins with.
    static std::string _unique_prefix(std::string_view match_text, const std::vector<std::string>& others);
    // The collected texts of `category` without the first one equal to `text`.
    std::vector<std::string> _other_texts(std::string_view category, std::string_view text) const;
    // The layout name of a data name: the field's qualified name, else the record's name.
    static std::optional<std::string> _resolve_display_name(std::string_view name, StoragemapIndex& index);
    // The labels of the affirmative exception clauses the statement holds, in table order.
    static std::vector<std::string> _handlers_present(const models::ASTNode& statement);
    // The callee's answer for USING argument `position`: "IN", "OUT" or nullopt.
    static std::optional<std::string> _callee_source_direction(std::size_t position,
                                                               const StoragemapIndex& callee_index,
                                                               const models::CobolProgram& callee_ast);
    // (direction, provenance) from the CALL's sibling statements.
    static std::pair<std::string, std::string> _caller_dataflow_direction(std::string_view arg_name,
                                                                          StoragemapIndex& index,
                                                                          const models::NodeList& enclosing_statements,
                                                                          std::size_t position);

    std::map<std::string, std::vector<std::string>> _exec_texts;

private:
    struct Ref;
    struct Walk;
    // Sorted texts per category, to answer "does another text begin with this?" in log time.
    std::map<std::string, std::vector<std::string>> sorted_texts_;

    static std::map<std::string, std::vector<std::string>> _collect_exec_texts(const models::CobolDivision& division);
    std::string key_for(std::string_view category, const std::string& text) const;
    void _visit(const models::NodePtr& statement, Walk& walk, const models::NodeList& enclosing, std::size_t position);
    void _classify(const models::NodePtr& statement, Walk& walk, const models::NodeList& enclosing,
                   std::size_t position);
    void _classify_file_op(const models::ASTNode& statement, const std::string& category, const Ref& ref, Walk& walk);
    void _classify_call(const models::ASTNode& statement, const Ref& ref, Walk& walk, const models::NodeList& enclosing,
                        std::size_t position);
    void _classify_sql(const models::ASTNode& statement, const Ref& ref, Walk& walk);
    void _classify_cics(const models::ASTNode& statement, const Ref& ref, Walk& walk);
    void _classify_dli(const models::ASTNode& statement, const Ref& ref, Walk& walk);
    Boundary operand_boundary(const std::string& category, const std::vector<std::string>& operands,
                              const std::string& command, const std::string& rest, const Ref& ref, Walk& walk,
                              std::string_view note) const;
    void _classify_accept(const models::ASTNode& statement, const Ref& ref, Walk& walk);
};

namespace detail::edgeledger {
// The names a statement writes: targets, givings, target, into_target, into_targets names.
std::vector<std::string> _write_targets(const models::ASTNode& statement);
bool _is_write_shaped(const models::ASTNode& statement);
}  // namespace detail::edgeledger

}  // namespace ferrowick::analysis
