// Helpers shared by the lexer's tests: fixed-format cards and token lists in short form.
#pragma once

#include <string>
#include <vector>

#include "ferrowick/lexer.h"

namespace ferrowick::lexer_testing {

/// A fixed-format line: sequence number "000100", the indicator, the program text.
inline std::string card(char indicator, const std::string& text) {
    return "000100" + std::string(1, indicator) + text;
}

/// The lines, each ended by a line feed.
inline std::string join(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) out += line + "\n";
    return out;
}

inline std::vector<TokenType> kinds(const std::vector<Token>& tokens) {
    std::vector<TokenType> out;
    for (const auto& t : tokens) out.push_back(t.type);
    return out;
}

inline std::vector<std::string> values(const std::vector<Token>& tokens) {
    std::vector<std::string> out;
    for (const auto& t : tokens) out.push_back(t.value);
    return out;
}

}  // namespace ferrowick::lexer_testing
