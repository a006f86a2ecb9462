// The library's argument errors (a wrong value, a wrong kind) and its file-not-found error. A leaf, so that every layer
// (models, the preprocessor, the parsers) raises them without reaching up to core/.
#pragma once

#include <stdexcept>

namespace ferrowick {

// A wrong argument value. `what()` is the message exactly.
class ValueError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// An argument of the wrong kind. `what()` is the message exactly.
class TypeError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// A file or directory that was asked for does not exist. `what()` is the message exactly.
class FileNotFoundError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace ferrowick
