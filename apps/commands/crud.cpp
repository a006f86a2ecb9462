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
    subcommand = app.add_subcommand("crud", "Print the create/read/update/delete matrix of COBOL programs");
    subcommand->add_option("files", files, "COBOL source files")->required();
    subcommand->add_flag("--csv", csv, "Print CSV rows instead of JSON");
    copybooks.attach(*subcommand);
}

CrudOutcome CrudCommand::build() const {
    CrudOutcome outcome;
    Json matrices = Json::array();
    std::string rows = analysis::accessgrid_csv_header();
    for (const std::string& file : files) {
        LoadedFile loaded = load_program_file(file, copybooks);
        if (!loaded.result) {
            outcome.diagnostics += fmt::format("ferrowick: {}\n", loaded.read_error);
            outcome.status = std::max(outcome.status, EXIT_CANNOT_READ);
            continue;
        }
        const ParseResult& result = *loaded.result;
        outcome.diagnostics += diagnostic_lines(file, loaded);
        if (!result.errors.empty()) outcome.status = std::max(outcome.status, EXIT_PARSE_ERRORS);
        for (const auto& program : result.programs) {
            if (!program) continue;
            const analysis::Accessgrid grid = analysis::AccessgridGenerator().analyze(*program);
            if (csv) {
                grid.append_csv_rows(rows);
            } else {
                matrices.push_back(grid.to_dict());
            }
        }
    }
    outcome.text = csv ? rows : support::dumps(matrices, {.indent = 2}) + "\n";
    return outcome;
}

int CrudCommand::run() const {
    const CrudOutcome outcome = build();
    if (!outcome.diagnostics.empty()) fmt::print(stderr, "{}", outcome.diagnostics);
    fmt::print("{}", outcome.text);
    return outcome.status;
}

}  // namespace ferrowick::cli
