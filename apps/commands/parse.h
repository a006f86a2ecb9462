// `ferrowick parse FILE... [--json]`: one summary line per program, or one JSON document for
// the whole run.
#pragma once

#include <string>
#include <vector>

#include "commands/command.h"

namespace ferrowick::cli {

struct ParseCommand : Command {
    std::vector<std::string> files;
    bool json = false;
    // -I DIR: COPY statements expand from these directories.
    CopybookOptions copybooks;

    void attach(CLI::App& app) override;
    int run() const override;
};

}  // namespace ferrowick::cli
