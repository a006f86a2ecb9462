// The test data of whole programs reaches their status and EIB tests: the bundle carries a
// failed OPEN's status and expects no calls after it, a WRITE's status where a scenario sets
// it, and a CICS program's EXEC interface block is an input fixture whose EIBCALEN the
// scenario pins.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <variant>

#include "ferrowick/generators/rigmaker.h"
#include "ferrowick/support/json.h"
#include "programs/programkit.h"

namespace ferrowick::testing::programs {
namespace {

using generators::rigmaker::PlannedBundle;
using generators::rigmaker::ProgramFixtureGenerator;

PlannedBundle planned(const char* file) {
    const ProgramFixtureGenerator gen;
    auto analyzed = gen.analyze_from_file(data_path(file));
    return gen.generate_planned(*analyzed.ast, analyzed.index, analyzed.report, {.mode = "all", .seed = 7});
}

// Scenario name -> "CATEGORY:KEY" -> the call counts expected, in report order.
std::map<std::string, std::map<std::string, std::vector<std::int64_t>>> call_counts(const PlannedBundle& out) {
    std::map<std::string, std::map<std::string, std::vector<std::int64_t>>> counts;
    for (const auto& scenario : out.bundle.scenarios) {
        for (const auto& e : scenario.expectations) {
            if (e.kind != "call_count" || !e.value) continue;
            if (const auto* times = std::get_if<std::int64_t>(&*e.value)) counts[scenario.name][e.ref].push_back(*times);
        }
    }
    return counts;
}

// The fixture of `ref` in the scenario holding `arm`, as its bundle map.
Json fixture_for_arm(const PlannedBundle& out, const std::string& arm, const std::string& ref) {
    for (std::size_t i = 0; i < out.plan->scenarios.size(); ++i) {
        const auto& keys = out.plan->scenarios[i].arm_keys;
        if (std::find(keys.begin(), keys.end(), arm) == keys.end()) continue;
        for (const auto& fixture : out.bundle.scenarios[i].fixtures) {
            if (fixture.ref.category + ":" + fixture.ref.key == ref) return fixture.to_dict();
        }
    }
    return nullptr;
}

TEST(ProgramReach, AFailedOpenCarriesItsStatusAndEndsTheCallsThatFollow) {
    const auto out = planned("REACH.cbl");
    EXPECT_EQ(out.plan->coverage.missed, 0);
    const auto counts = call_counts(out);
    using Counts = std::map<std::string, std::vector<std::int64_t>>;
    // OPEN ACCT-FILE fails: the status test after it stops the run, so nothing is read or closed.
    const Counts stopped = {{"OPEN:ACCT-FILE", {1}}, {"OPEN:LIMIT-FILE", {1}}, {"CLOSE:ACCT-FILE", {0}},
                            {"CLOSE:LIMIT-FILE", {0}}, {"READ:ACCT-FILE", {0}}, {"READ:LIMIT-FILE", {0}}};
    EXPECT_EQ(counts.at("error status: OPEN ACCT-FILE not found"), stopped);
    EXPECT_EQ(counts.at("?: THEN"), stopped);
    // The program does not test LIMIT-FILE's OPEN: its failure keeps the happy path's counts.
    EXPECT_EQ(counts.at("error status: OPEN LIMIT-FILE not found").at("READ:ACCT-FILE"), (std::vector<std::int64_t>{4}));
    EXPECT_EQ(fixture_for_arm(out, "?@40:12/THEN", "OPEN:ACCT-FILE")["status"], Json::parse(R"({"ACCT-STATUS": "35"})"));
    EXPECT_EQ(fixture_for_arm(out, "2000-ACCOUNT@65:12/THEN", "READ:LIMIT-FILE")["status"],
              Json::parse(R"({"LIM-STATUS": "23"})"));
}

// WRITEST.cbl tests a WRITE's status in a paragraph it performs only for records of type A:
// the scenarios of that test give the WRITE the status as a fixture of its own and read
// records of type A; nothing else of the WRITE is generated.
TEST(ProgramReach, AWriteStatusIsAFixtureAndItsParagraphIsReachedThroughItsPerform) {
    const auto out = planned("WRITEST.cbl");
    EXPECT_EQ(out.plan->coverage.targeted, 4);
    EXPECT_EQ(out.plan->coverage.missed, 0);
    const Json failed = fixture_for_arm(out, "2000-STORE@47:12/THEN", "WRITE:OUT-REC");
    EXPECT_EQ(failed, Json::parse(R"({"ref": {"category": "WRITE", "key": "OUT-REC", "paragraph": "2000-STORE", "line": 44},
                                      "direction": "OUT", "sequence": [], "status": {"OUT-STATUS": "22"}})"));
    EXPECT_EQ(fixture_for_arm(out, "2000-STORE@47:12/ELSE", "WRITE:OUT-REC")["status"], Json::parse(R"({"OUT-STATUS": "00"})"));
    const Json records = fixture_for_arm(out, "2000-STORE@47:12/THEN", "READ:IN-FILE");
    ASSERT_TRUE(records.is_object());
    for (const auto& row : records["sequence"]) EXPECT_EQ(row["IN-REC.IN-TYPE"], "A");
    for (std::size_t i = 0; i < out.plan->scenarios.size(); ++i) {
        const auto& scenario = out.bundle.scenarios[i];
        const bool sets_status = out.plan->scenarios[i].status_overrides.find("WRITE:OUT-REC") != nullptr;
        const auto write = std::find_if(scenario.fixtures.begin(), scenario.fixtures.end(),
                                        [](const auto& f) { return f.ref.category == "WRITE"; });
        EXPECT_EQ(write != scenario.fixtures.end(), sets_status) << scenario.name;
    }
    // The INVALID KEY family fails the WRITE with a duplicate key.
    for (const auto& scenario : out.bundle.scenarios) {
        if (scenario.name != "error status: WRITE OUT-REC INVALID KEY") continue;
        const auto& last = scenario.fixtures.back();
        EXPECT_EQ(last.ref.category, "WRITE");
        EXPECT_EQ(last.to_dict()["status"], Json::parse(R"({"OUT-STATUS": "22"})"));
    }
}

TEST(ProgramReach, TheExecInterfaceBlockIsAnInputTheScenarioPins) {
    const auto out = planned("CICSINQ.cbl");
    EXPECT_EQ(out.plan->coverage.missed, 0);
    const Json first = fixture_for_arm(out, "0000-MAIN@18:12/THEN", "CICS:DFHEIBLK");
    ASSERT_TRUE(first.is_object());
    EXPECT_EQ(first["direction"], "IN");
    ASSERT_EQ(first["sequence"].size(), 1u);
    EXPECT_EQ(first["sequence"][0]["DFHEIBLK.EIBCALEN"], "0");
    const Json again = fixture_for_arm(out, "0000-MAIN@18:12/ELSE", "CICS:DFHEIBLK");
    ASSERT_TRUE(again.is_object());
    EXPECT_NE(again["sequence"][0]["DFHEIBLK.EIBCALEN"], "0");
    // RESP NOT = DFHRESP(NORMAL) after the READ: the READ answers NOTFND (13).
    EXPECT_EQ(fixture_for_arm(out, "1000-READ-CUSTOMER@40:12/THEN", "CICS:READ")["status"],
              Json::parse(R"({"WS-RESP": "13"})"));
    // The block is handed over, not called.
    for (const auto& [scenario, refs] : call_counts(out)) EXPECT_FALSE(refs.contains("CICS:DFHEIBLK")) << scenario;
}

}  // namespace
}  // namespace ferrowick::testing::programs
