// A program outside the project that links the installed library.
#include <iostream>

#include "ferrowick/version.h"

int main() {
  std::cout << "linked ferrowick " << ferrowick::version() << "\n";
  return ferrowick::version().empty() ? 1 : 0;
}
