// The I/O coverage reporter as a program:
//   accesstally --testrun-results FILE [--output PATH] [--catalog CSV] [--validate-only]
// The library's command line gives the status; a failure on its way is printed and gives 1.
#include <exception>
#include <iostream>

#include "ferrowick/analysis/accesstally.h"

int main(int argc, char** argv) {
    try {
        return ferrowick::analysis::accesstally::main(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return ferrowick::analysis::accesstally::EXIT_FAILED;
    }
}
