// Writes a bundle's JSON a piece at a time, as `fixtures -o` writes bundle.json: the bundle's
// head before the first scenario, each fixture as soon as it is built, then the rest.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "ferrowick/generators/data/bundle.h"
#include "ferrowick/generators/rigmaker.h"

namespace ferrowick::bench {

class BundleJsonStream : public generators::rigmaker::ScenarioStream {
public:
    explicit BundleJsonStream(generators::data::BundleJsonWriter& writer) : writer_(writer) {}

    void begin(const generators::data::FixtureBundle& bundle, const generators::data::Scenario& head) override {
        if (!std::exchange(begun_, true)) writer_.begin(bundle);
        ++scenarios;
        writer_.begin_scenario(head);
    }
    void fixture(generators::data::BoundaryFixture&& fixture) override { writer_.fixture(fixture); }
    std::unique_ptr<generators::rigmaker::FixturePreparer> preparer() override {
        return std::make_unique<generators::rigmaker::FixtureJsonPreparer>(writer_.layout_texts());
    }
    void prepared(generators::data::BoundaryFixture&&, std::string_view json) override { writer_.fixture_text(json); }
    void end(std::vector<generators::data::Expectation> expectations) override { writer_.end_scenario(expectations); }
    void prepared_end(const std::vector<std::string>& made, std::size_t,
                      std::vector<generators::data::Expectation> more) override {
        writer_.end_scenario(made, more);
    }

    // The layouts, coverage and unresolved texts, once the last scenario is written.
    void finish(const generators::data::FixtureBundle& bundle) {
        if (!std::exchange(begun_, true)) writer_.begin(bundle);
        writer_.finish(bundle);
    }

    std::size_t scenarios = 0;

private:
    generators::data::BundleJsonWriter& writer_;
    bool begun_ = false;
};

}  // namespace ferrowick::bench
