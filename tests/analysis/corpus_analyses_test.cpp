// Every analysis of the control-flow and code-quality family runs over every program of the
// shared COBOL corpus without an exception, and the control-flow report agrees with the
// unreachable-procedure analysis (skipped when the corpus is not present).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "programs/programkit.h"
#include "ferrowick/analysis/assignfit.h"
#include "ferrowick/analysis/constraints.h"
#include "ferrowick/analysis/domains.h"
#include "ferrowick/analysis/edgeledger.h"
#include "ferrowick/analysis/staticeval.h"
#include "ferrowick/generators/data/storagemap.h"
#include "ferrowick/support/text.h"
#include "ferrowick/analysis/idlefields.h"
#include "ferrowick/analysis/redundancy.h"
#include "ferrowick/analysis/routegraph.h"
#include "ferrowick/analysis/unreachables.h"
#include "ferrowick/parser.h"

namespace ferrowick::analysis {
namespace {

TEST(CorpusAnalyses, EveryProgramIsAnalysed) {
    if (!std::filesystem::is_directory(testing::programs::nist_directory())) {
        GTEST_SKIP() << testing::programs::nist_directory() << " not present";
    }
    const std::vector<std::filesystem::path> files = testing::programs::nist_program_files();
    ASSERT_FALSE(files.empty());
    std::size_t with_cycles = 0;
    for (const auto& file : files) {
        const ParseResult result = parse_cobol_file(file);
        if (!result.ast) continue;
        const models::CobolProgram& program = *result.ast;
        RoutegraphReport flow;
        UnreachablesReport dead;
        ASSERT_NO_THROW(flow = RoutegraphAnalyzer().analyze(program)) << file;
        ASSERT_NO_THROW(dead = UnreachablesAnalyzer().analyze(program)) << file;
        ASSERT_NO_THROW(RedundancyAnalyzer().analyze(program)) << file;
        ASSERT_NO_THROW(Assignfit().check(program)) << file;
        EXPECT_EQ(flow.nodes.size(), static_cast<std::size_t>(dead.total_procedures)) << file;
        EXPECT_EQ(flow.unreachable_nodes.size(), dead.dead_count()) << file;
        if (!flow.cycle_details.empty()) ++with_cycles;
    }
    EXPECT_GT(with_cycles, 0u);
}

// A witness is valid for its field: digits and sign within the PICTURE, a text within its size.
bool valid_for(const std::string& value, const generators::data::FieldSpec& spec) {
    using generators::data::FieldCategory;
    if (spec.category == FieldCategory::NUMERIC || spec.category == FieldCategory::NUMERIC_EDITED) {
        auto number = support::Decimal::from_text(value);
        if (!number || !number->is_finite()) return false;
        if (number->is_negative() && !number->is_zero() && !spec.is_signed) return false;
        const auto magnitude = number->abs();
        const auto scaled = magnitude * support::Decimal::power_of_ten(spec.decimal_digits);
        return scaled == scaled.quantize(0) && magnitude < support::Decimal::power_of_ten(spec.integer_digits);
    }
    if (spec.category == FieldCategory::FLOAT) return support::Decimal::from_text(value).has_value();
    return static_cast<std::int64_t>(support::code_point_count(value)) <= std::max<std::int64_t>(spec.size, 1);
}

TEST(CorpusAnalyses, ConstraintsWitnessesAndFoldsOnEveryProgram) {
    if (!std::filesystem::is_directory(testing::programs::nist_directory())) {
        GTEST_SKIP() << testing::programs::nist_directory() << " not present";
    }
    std::size_t branches = 0, witnesses = 0;
    for (const auto& file : testing::programs::nist_program_files()) {
        ParseResult result = parse_cobol_file(file);
        if (!result.ast) continue;
        auto index = generators::data::StoragemapIndex::build(result.ast);
        BoundaryReport boundaries;
        ASSERT_NO_THROW(boundaries = EdgeledgerAnalyzer().analyze(*result.ast, index)) << file;
        ConstraintReport report;
        ASSERT_NO_THROW(report = ConstraintExtractor().extract(*result.ast, index, boundaries)) << file;
        ASSERT_NO_THROW(ConstantFolder().fold(*result.ast, index)) << file;
        branches += report.branches.size();
        for (const auto& branch : report.branches) {
            for (const auto& [arm, conjuncts] : branch.arms) {
                for (const auto& c : conjuncts) {
                    std::vector<FieldConstraint> same_field;
                    for (const auto& other : conjuncts) {
                        if (other.field->spec.qualified_name == c.field->spec.qualified_name) same_field.push_back(other);
                    }
                    const auto solved = solve(c.field->spec, same_field);
                    if (const auto* w = std::get_if<Witness>(&solved)) {
                        ++witnesses;
                        EXPECT_TRUE(valid_for(w->value, c.field->spec)) << file << " " << branch.branch_id << " " << arm << ": '"
                                                                        << w->value << "' for " << c.field->spec.qualified_name;
                    }
                }
            }
        }
    }
    EXPECT_GT(branches, 0u);
    EXPECT_GT(witnesses, 0u);
}

}  // namespace
}  // namespace ferrowick::analysis
