// The crud command.
#include "commands/crud.h"

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include <algorithm>

#include "ferrowick/analysis/accessgrid.h"
#include "ferrowick/models/program.h"
#include "ferrowick/support/json.h"

namespace ferrowick::cli {

void CrudCommand::attach(CLI::App& app) {
    subcommand = app.add_subcommand(name(), "Print the create/read/update/delete matrix of COBOL programs");
    subcommand->add_option("files", files, "COBOL source files")->required();
    subcommand->add_flag("--csv", csv, "Print CSV rows instead of JSON");
    copybooks.attach(*subcommand);
}

// Output and diagnostics are collected as text, so nothing is printed here and `run` decides where
// each goes.
CrudOutcome CrudCommand::build() const {
    CrudOutcome outcome;
    Json matrices = Json::array();
    std::string rows = analysis::accessgrid_csv_header();
    for (const std::string& file : files) {
        // The lambda's status covers one file: an unreadable one adds no matrix, and the loop goes
        // on with the next.
        const int status = for_file(file, outcome.diagnostics, [&] {
            const LoadedFile loaded = load_reporting(file, copybooks, outcome.diagnostics, max_diagnostics);
            if (!loaded.result) return EXIT_CANNOT_READ;
            const ParseResult& result = *loaded.result;
            for (const auto& program : result.programs) {
                if (!program) continue;
                const analysis::Accessgrid grid = analysis::AccessgridGenerator().analyze(*program);
                if (csv) {
                    grid.append_csv_rows(rows);
                } else {
                    matrices.push_back(grid.to_dict());
                }
            }
            // Taken after the matrices are added, so a file with parse errors still contributes
            // its programs.
            return status_of(loaded);
        });
        // The highest status wins: files giving 0, 2 and 1 end with 2, and a later good file
        // cannot lower it.
        outcome.status = std::max(outcome.status, status);
    }
    outcome.text = csv ? rows : support::dumps(matrices, {.indent = 2}) + "\n";
    return outcome;
}

int CrudCommand::run() const {
    const CrudOutcome outcome = build();
    // Diagnostics go to the standard error, which keeps the standard output pure JSON or CSV.
    if (!outcome.diagnostics.empty()) fmt::print(stderr, "{}", outcome.diagnostics);
    fmt::print("{}", outcome.text);
    return outcome.status;
}

}  // namespace ferrowick::cli
