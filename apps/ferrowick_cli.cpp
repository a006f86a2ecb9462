// The ferrowick command line.
#include <CLI/CLI.hpp>
#include <fmt/core.h>

#include "ferrowick/version.h"

int main(int argc, char** argv) {
  CLI::App app{"ferrowick: static analysis of IBM Enterprise COBOL programs"};
  app.set_version_flag("--version", ferrowick::version());
  app.require_subcommand(0, 1);
  CLI11_PARSE(app, argc, argv);
  if (app.get_subcommands().empty()) {
    fmt::print("ferrowick {}\n", ferrowick::version());
  }
  return 0;
}
