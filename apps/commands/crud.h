// `ferrowick crud FILE... [--csv]`: the create/read/update/delete matrix of every outermost
// program. JSON (two-space indent): the list of the matrices' maps in file order. `--csv`: one
// header row, then the rows of every matrix in file order, each matrix's rows sorted by program
// and resource name. Exit status 0; 1 when a file had parse errors (its programs still get
// their matrix); 2 for usage errors and unreadable files.
#pragma once

#include <string>
#include <vector>

#include "commands/command.h"

namespace ferrowick::cli {

// The document and diagnostics of one run.
struct CrudOutcome {
    std::string text;
    std::string diagnostics;
    int status = 0;
};

struct CrudCommand : Command {
    std::vector<std::string> files;
    bool csv = false;
    // -I DIR: COPY statements expand from these directories.
    CopybookOptions copybooks;

    const char* name() const override { return "crud"; }
    void attach(CLI::App& app) override;
    int run() const override;
    // The same work without printing.
    CrudOutcome build() const;
};

}  // namespace ferrowick::cli
