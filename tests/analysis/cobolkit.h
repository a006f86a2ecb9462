// Small COBOL programs for the analysis tests: a PROCEDURE DIVISION (and optionally DATA
// DIVISION entries) written as plain lines, laid out in fixed format and parsed.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ferrowick/models/program.h"
#include "ferrowick/parser.h"

namespace ferrowick::testing::analysis {

using Lines = std::vector<std::string>;

// The lines in fixed format: each starts in column 8 (Area A); indent statements yourself.
inline std::string fixed_format(const Lines& lines) {
    std::string text;
    for (const std::string& line : lines) text += "       " + line + "\n";
    return text;
}

// A program PROG with the given WORKING-STORAGE entries and PROCEDURE DIVISION lines; the
// test fails when the parse records errors.
inline std::shared_ptr<models::CobolProgram> cobol_program(const Lines& procedure, const Lines& storage = {},
                                                           std::string_view name = "PROG") {
    Lines lines{"IDENTIFICATION DIVISION.", "PROGRAM-ID. " + std::string(name) + ".", "DATA DIVISION.",
                "WORKING-STORAGE SECTION."};
    lines.insert(lines.end(), storage.begin(), storage.end());
    lines.push_back("PROCEDURE DIVISION.");
    lines.insert(lines.end(), procedure.begin(), procedure.end());
    ParseResult result = parse_cobol(fixed_format(lines));
    EXPECT_TRUE(result.errors.empty()) << (result.errors.empty() ? "" : result.errors.front());
    return result.ast;
}

// The line of the first procedure line, for tests that name lines.
inline constexpr int FIRST_PROCEDURE_LINE = 6;

}  // namespace ferrowick::testing::analysis
