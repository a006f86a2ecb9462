// `ferrowick analyze FILE... [--json]`: parses each file and runs the analyses on every
// outermost program of it, one report per program.
//
// Sections, in the order they run (the dynamic CALL tracker first, so that the later sections
// see the targets it writes into the model): "structure", "dynamic_calls", "ims", "linkage",
// "language_environment", then control flow and code quality: "control_flow" (counts of
// procedures, edges and branches, and the classified cycles), "recursion_hazards",
// "unreachable", "redundancy" (unreachable procedures, unused data items, clones) and
// "move_types"; then file and data access: "file_order", "crud", "io_log". Findings are
// results, not failures: the exit status is 0, 1 when a file had parse errors (its programs are
// still analysed as far as they parsed), 2 for usage errors and unreadable files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "commands/command.h"
#include "ferrowick/support/json.h"

namespace ferrowick::models {
class CobolProgram;
}

namespace ferrowick::cli {

// One line of the terminal report: `file:line: section: message`, where the finding's text
// stands (`file` empty: the program's file; `line` 0: the finding has no place).
struct AnalysisFinding {
    std::string file;
    std::int64_t line = 0;
    std::string section;
    std::string message;
};

// The report of one program: {"program_name", <section>: <map>, ...} and its findings.
struct ProgramAnalysis {
    Json report;
    std::vector<AnalysisFinding> findings;
};

// Runs every analysis on `program` (the dynamic CALL tracker writes into it). Without
// `with_report` only the findings are made and the report holds the program name alone.
ProgramAnalysis analyze_program(models::CobolProgram& program, bool with_report = true);

// The analyses of the files: the JSON document {"files": [{"file", "programs": [...]}]}, the
// text report, and the exit status.
struct AnalyzeOutcome {
    Json document;
    std::string text;
    std::string diagnostics;  // parse diagnostics and unreadable files, for standard error
    int status = 0;
};

struct AnalyzeCommand : Command {
    std::vector<std::string> files;
    bool json = false;
    // -I DIR: COPY statements expand from these directories.
    CopybookOptions copybooks;

    const char* name() const override { return "analyze"; }
    void attach(CLI::App& app) override;
    // Analyses the files; prints the report and returns the exit status.
    int run() const override;
    // The same work without printing. The document's programs hold their section maps with
    // --json only (the text report does not show them); each is {"program_name"} without.
    AnalyzeOutcome analyze() const;
};

}  // namespace ferrowick::cli
