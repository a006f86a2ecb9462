// The test-data chain on each program of a parsed input, in mode "all" with a fixed seed:
// layout index, touchpoints, plan and fixtures; every cell of every data fixture fits its data
// item's PICTURE (the check the fixture corpus test makes).
#include "harness.h"

#include <exception>
#include <string>

#include "ferrowick/analysis/edgeledger.h"
#include "ferrowick/generators/rigmaker.h"
#include "ferrowick/parser.h"
#include "generators/data/cellfit.h"

namespace ferrowick::fuzz {

void testdata(std::string_view input) {
    const ParseResult result = parse_cobol(input, {.filename = "FUZZ.cbl"});
    if (!result.ast) return;
    const generators::rigmaker::ProgramFixtureGenerator generator;
    try {
        auto index = generators::data::StoragemapIndex::build(result.ast);
        const auto report = analysis::EdgeledgerAnalyzer().analyze(*result.ast, index);
        const auto bundle = generator.generate_with_scenarios(*result.ast, index, report, {.mode = "all", .seed = 1});
        for (const auto& scenario : bundle.scenarios)
            for (const auto& fixture : scenario.fixtures) {
                if (!fixture.layout) continue;
                for (const auto& row : fixture.sequence)
                    for (const auto& spec : *fixture.layout) {
                        const std::string* cell = row.find(spec.column);
                        if (!cell) fail("a row without the layout's column " + spec.column);
                        const std::string why = testing::cellfit::field_misfit(index, spec, *cell);
                        if (!why.empty()) fail(spec.qualified_name + " = '" + *cell + "': " + why);
                    }
            }
    } catch (const generators::data::StoragemapError&) {
        // a program the layout index refuses: an expected outcome
    } catch (const std::exception& error) {
        fail(std::string("the test-data chain threw: ") + error.what());
    }
}

}  // namespace ferrowick::fuzz
