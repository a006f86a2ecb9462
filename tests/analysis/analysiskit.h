// Shared helpers of the analysis tests: a COBOL fixture written without its sequence area and
// indicator (each line gets seven leading blanks) parsed through the whole front end.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "ferrowick/analysis/edgeledger.h"
#include "ferrowick/generators/data/storagemap.h"
#include "ferrowick/models/program.h"
#include "ferrowick/parser.h"
#include "ferrowick/support/text.h"

namespace ferrowick::testing::analysis {

// Fixed-format text from lines written from column 8 on.
inline std::string fixed_format(std::string_view lines) {
    std::string out;
    for (const std::string& line : support::splitlines(lines)) out += line.empty() ? "\n" : "       " + line + "\n";
    return out;
}

// The first program of the fixture; the test fails when the parse records errors.
inline std::shared_ptr<models::CobolProgram> parse_fixture(std::string_view lines) {
    ParseResult result = parse_cobol(fixed_format(lines));
    EXPECT_TRUE(result.errors.empty()) << (result.errors.empty() ? "" : result.errors.front());
    EXPECT_NE(result.ast, nullptr);
    return result.ast;
}

// A parsed fixture with its layout index and touchpoint inventory.
struct Inventoried {
    std::shared_ptr<models::CobolProgram> program;
    generators::data::StoragemapIndex index;
    ferrowick::analysis::BoundaryReport report;
};

inline Inventoried inventoried(std::string_view lines) {
    auto program = parse_fixture(lines);
    auto index = generators::data::StoragemapIndex::build(program);
    auto report = ferrowick::analysis::EdgeledgerAnalyzer().analyze(*program, index);
    return {program, std::move(index), std::move(report)};
}

}  // namespace ferrowick::testing::analysis
