#pragma once
// The four divisions of a COBOL program as a kind. Code compares kinds; the text (the
// division's header word, "DATA") appears only where the model stores or prints it.

#include <optional>
#include <string_view>

namespace ferrowick::models {

enum class Division { IDENTIFICATION, ENVIRONMENT, DATA, PROCEDURE };

/// The division's header word in upper case: "IDENTIFICATION", "ENVIRONMENT", "DATA",
/// "PROCEDURE" (the text that CobolDivision stores).
constexpr std::string_view name(Division division) noexcept {
    switch (division) {
        case Division::IDENTIFICATION: return "IDENTIFICATION";
        case Division::ENVIRONMENT: return "ENVIRONMENT";
        case Division::DATA: return "DATA";
        case Division::PROCEDURE: return "PROCEDURE";
    }
    return {};
}

/// The division that an upper-case header word opens ("ID" opens the IDENTIFICATION
/// DIVISION); absent for any other word.
constexpr std::optional<Division> division_of_word(std::string_view word) noexcept {
    if (word == "ID" || word == "IDENTIFICATION") return Division::IDENTIFICATION;
    if (word == "ENVIRONMENT") return Division::ENVIRONMENT;
    if (word == "DATA") return Division::DATA;
    if (word == "PROCEDURE") return Division::PROCEDURE;
    return std::nullopt;
}

}  // namespace ferrowick::models
