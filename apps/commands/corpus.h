// `ferrowick corpus DIR [--top N]`: parses every program under DIR and reports totals, with
// the verbs that met no statement parser.
#pragma once

#include <cstddef>
#include <string>

#include "commands/command.h"

namespace ferrowick::cli {

struct CorpusCommand : Command {
    std::string directory;
    std::size_t top = 20;
    // -I DIR: COPY statements expand from these directories.
    CopybookOptions copybooks;

    void attach(CLI::App& app) override;
    int run() const override;
};

}  // namespace ferrowick::cli
