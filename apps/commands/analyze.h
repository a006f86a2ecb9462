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
#include <functional>
#include <ostream>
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

// Where the analyses of one program go as they are made, so that no more than one section
// is held at a time: each section's map in the order they run, and each finding.
class AnalysisSink {
public:
    virtual ~AnalysisSink() = default;
    // Without, the section maps are not made, only the findings.
    virtual bool wants_sections() const = 0;
    virtual void section(const char* name, Json map) = 0;
    // Calls its argument with each item of a list in order.
    using ListItems = std::function<void(const std::function<void(Json)>&)>;
    // A section whose member `list` is one item per thing found in the program: `map` holds
    // that member empty, and `items` gives the items, which are written one at a time.
    virtual void section(const char* name, Json map, const char* list, const ListItems& items) = 0;
    virtual void finding(AnalysisFinding finding) = 0;
};

// Runs every analysis on `program` (the dynamic CALL tracker writes into it) and hands each
// section and finding to `sink`.
void analyze_program(models::CobolProgram& program, AnalysisSink& sink);

// Writes the members of the program's report object to `json` as each section is made:
// "program_name", then the sections.
void write_program_report(models::CobolProgram& program, support::JsonTextWriter& json);

// The report of one program held whole: {"program_name", <section>: <map>, ...} and its
// findings. Without `with_report` the report holds the program name alone.
struct ProgramAnalysis {
    Json report;
    std::vector<AnalysisFinding> findings;
};
ProgramAnalysis analyze_program(models::CobolProgram& program, bool with_report = true);

struct AnalyzeCommand : Command {
    std::vector<std::string> files;
    bool json = false;
    // -I DIR: COPY statements expand from these directories.
    CopybookOptions copybooks;

    const char* name() const override { return "analyze"; }
    void attach(CLI::App& app) override;
    // Analyses the files; prints the report and returns the exit status.
    int run() const override;
    // The same work written to `out` as it is made: with --json the document
    // {"files": [{"file", "programs": [...]}]}, else the report lines. The parse diagnostics
    // and unreadable files of each file go to `diagnostics` once the file is done.
    int analyze(std::ostream& out, std::ostream& diagnostics) const;
};

}  // namespace ferrowick::cli
