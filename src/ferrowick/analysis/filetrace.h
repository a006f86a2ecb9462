#pragma once
// The inventory of a program's input and output operations: CALL and ENTRY linkage, embedded
// SQL, file I/O and console I/O, each as an operation with a category, a label, a data
// direction, the data names involved, a target and the source line.
//
//     IOLogReport log = Filetrace().analyze(program);
//     for (const IOOperation& op : log.inputs()) ...
//
// EXEC CICS file commands (READ, READNEXT, READPREV, STARTBR, WRITE, REWRITE, DELETE) are
// FILE-IO operations on their dataset, labelled "CICS READ" and so on.
// Operations stand in five groups, CALL, ENTRY, SQL, FILE-IO, CONSOLE-IO; within a group they
// follow the program's statement list. Nothing is merged or sorted. The dynamic CALL targets
// are read from the model when an earlier dynamic-call analysis left them there.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ferrowick/support/json.h"

namespace ferrowick::models {
class CobolProgram;
}

namespace ferrowick::analysis {

// A single input/output operation extracted from the AST.
struct IOOperation {
    std::string category;   // "CALL", "ENTRY", "SQL", "FILE-IO", "CONSOLE-IO"
    std::string operation;  // "CALL SUBPROG", "OPEN INPUT", "READ", "SELECT", ...
    std::string direction;  // "INPUT", "OUTPUT", "BIDIRECTIONAL"
    std::vector<std::string> variables{};
    std::optional<std::string> target{};
    std::optional<std::int64_t> line{};
    Json details = Json::object();

    bool operator==(const IOOperation&) const = default;
    // {"category", "operation", "direction", "variables", "target", "line", "details"}
    Json to_dict() const;
};

// Complete I/O report for a COBOL program.
struct IOLogReport {
    std::optional<std::string> program_name;
    std::vector<IOOperation> operations{};

    bool operator==(const IOLogReport&) const = default;

    // New lists of the matching operations, in order.
    std::vector<IOOperation> inputs() const;
    std::vector<IOOperation> outputs() const;
    std::vector<IOOperation> bidirectional() const;
    std::vector<IOOperation> calls() const;  // CALL and ENTRY
    std::vector<IOOperation> sql_operations() const;
    std::vector<IOOperation> file_operations() const;
    std::vector<IOOperation> console_operations() const;

    // {"program_name", "operations", "summary": {"total", "inputs", "outputs",
    // "bidirectional", "by_category": {"CALL", "ENTRY", "SQL", "FILE-IO", "CONSOLE-IO"}}}.
    // Without `with_operations` the "operations" list is left empty (the summary still counts
    // them), for a writer that writes them one at a time.
    Json to_dict(bool with_operations = true) const;
    std::string to_json(int indent = 2) const;
};

// Analyzer that extracts all I/O operations from a COBOL program AST.
class Filetrace {
public:
    Filetrace() = default;

    // Starts a new list; the report holds a copy.
    IOLogReport analyze(const models::CobolProgram& ast);

private:
    std::vector<IOOperation> _operations;

    template <class List>
    void _collect_call_operations(const List& statements);
    template <class List>
    void _collect_entry_operations(const List& statements);
    template <class List>
    void _collect_sql_operations(const List& statements);
    template <class List>
    void _collect_file_io_operations(const List& statements);
    template <class List>
    void _collect_console_io_operations(const List& statements);
};

}  // namespace ferrowick::analysis
