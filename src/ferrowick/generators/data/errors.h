#pragma once
// The error of the layout index's loading from a file. A copybook failure behind it travels
// as the nested cause (std::throw_with_nested; std::rethrow_if_nested reaches it).

#include <stdexcept>
#include <string>

namespace ferrowick::generators::data {

class StoragemapError : public std::runtime_error {
public:
    explicit StoragemapError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace ferrowick::generators::data
