// `ferrowick corpus DIR [--top N] [--jobs N]`: parses every program under DIR on N threads
// (every hardware thread by default) and reports totals, each file that had errors, and the
// verbs that met no statement parser. Exit status: 0; 1 when a file had errors; 2 when a file
// could not be read (or memory ran out on it).
#pragma once

#include <cstddef>
#include <string>

#include "commands/command.h"

namespace ferrowick::cli {

struct CorpusCommand : Command {
    std::string directory;
    std::size_t top = 20;
    // At most this many threads parse; 0: one per hardware thread.
    std::size_t jobs = 0;
    // -I DIR: COPY statements expand from these directories.
    CopybookOptions copybooks;

    const char* name() const override { return "corpus"; }
    void attach(CLI::App& app) override;
    int run() const override;
};

}  // namespace ferrowick::cli
