// `ferrowick fixtures FILE [-I DIR] [-o DIR] [--seed N]`: the fixture bundle of the program in
// FILE in mode "all" (one scenario per targeted or merged group of branch arms, then the
// empty-input, error-status and boundary-value families). COPY statements expand from the -I
// directories (repeatable, searched in order); callee sources are looked for beside FILE.
//
// Prints the seed, then per scenario its name, fixture count, rows and expectations, then the
// arm coverage (total, targeted, merged, missed) and the number of unresolved texts, then
// those texts. Without --seed a seed is drawn and printed, so the run can be repeated.
//
// With -o DIR (created when missing) it also writes:
//   DIR/bundle.json                      the bundle's JSON form (indent 2)
//   DIR/plan.json                        the scenario plan of the same program (indent 2)
//   DIR/NN-<scenario>/<category>-<key>.csv   one per data fixture: the layout's columns, then
//                                        one line per row (RFC 4180, CR LF)
// NN counts the scenarios from 01. Directory and file names hold only letters, digits, "-"
// and "_" (anything else becomes "_"), are cut to 64 characters and numbered on collision
// ("-2", "-3", ...), so no text from the program can name a path outside DIR. The bundle is
// written whole into a new directory beside DIR, which then takes DIR's place (an earlier
// bundle there is replaced as a whole; a DIR holding other files but no bundle is refused);
// the summary is printed only once it is written.
//
// The file's diagnostics go to standard error. Exit status: 0; 1 when the program has errors
// or the file holds none; 2 for bad usage (a --seed out of 64 bits), a missing or unreadable
// file, or an output directory that cannot be written.
#pragma once

#include <cstdint>
#include <string>

#include "commands/layouts.h"

namespace ferrowick::cli {

struct FixturesCommand : Command {
    std::string file;
    std::string output_dir;
    std::int64_t seed = 0;
    // -I DIR: COPY statements expand from these directories.
    CopybookOptions copybooks;

    const char* name() const override { return "fixtures"; }
    void attach(CLI::App& app) override;
    int run() const override;
    CommandOutcome fixtures() const;

private:
    CLI::Option* seed_option = nullptr;
    CLI::Option* output_option = nullptr;
};

// A name made of letters, digits, "-" and "_" only (other characters become "_"), at most 64
// characters; never empty ("_").
std::string safe_file_name(std::string_view text);

}  // namespace ferrowick::cli
