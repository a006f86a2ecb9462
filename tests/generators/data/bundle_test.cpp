#include "ferrowick/generators/data/bundle.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ferrowick/support/json.h"

namespace ferrowick::generators::data {
namespace {

FieldSpec id_spec() {
    FieldSpec spec;
    spec.name = "CUST-ID";
    spec.column = "CUST-REC.CUST-ID";
    spec.qualified_name = "CUST-REC.CUST-ID";
    spec.path = {"CUST-REC", "CUST-ID"};
    spec.category = FieldCategory::NUMERIC;
    spec.size = 6;
    spec.integer_digits = 6;
    return spec;
}

// The JSON form is read by outside tools: member order, absent members left out, the shared
// layout written in both places.
TEST(FixtureBundle, JsonFormKeepsFieldOrderAndLeavesAbsentMembersOut) {
    auto layout = std::make_shared<const std::vector<FieldSpec>>(std::vector<FieldSpec>{id_spec()});
    BoundaryFixture data{.ref = {"READ", "CUSTFILE", "MAIN", 12}, .direction = "IN", .layout = layout};
    FixtureRow row;
    row["CUST-REC.CUST-ID"] = "000001";
    data.sequence.push_back(row);
    data.terminal = StatusMap{};
    (*data.terminal)["WS-FS"] = "10";
    data.status = StatusMap{};
    (*data.status)["WS-FS"] = "00";
    data.unresolved = std::vector<std::string>{};
    BoundaryFixture status_only{.ref = {"OPEN", "CUSTFILE", std::nullopt, std::nullopt}, .direction = "STATUS_ONLY"};
    status_only.status = StatusMap{};

    Scenario scenario{.name = "happy path", .intent = "every boundary", .entry = std::nullopt};
    scenario.fixtures = {data, status_only};
    scenario.expectations = {{"call_count", "READ:CUSTFILE", std::int64_t{2}, "n"},
                             {"field_equals", "WS-OUT", std::string("7"), "f"},
                             {"stub", "WRITE:OUTREC", std::nullopt, "s"}};
    FixtureBundle bundle{.program_name = "CUST", .seed = -3, .scenarios = {scenario}};
    bundle.layouts["CUST-REC"] = layout;
    bundle.coverage = {3, 2, 1};

    EXPECT_EQ(bundle.layouts.at("CUST-REC").get(), bundle.scenarios[0].fixtures[0].layout.get());
    const std::string expected =
        R"({"program_name": "CUST", "seed": -3, "scenarios": [{"name": "happy path", "intent": "every boundary", )"
        R"("fixtures": [{"ref": {"category": "READ", "key": "CUSTFILE", "paragraph": "MAIN", "line": 12}, )"
        R"("direction": "IN", "layout": [{"name": "CUST-ID", "column": "CUST-REC.CUST-ID", )"
        R"("qualified_name": "CUST-REC.CUST-ID", "path": ["CUST-REC", "CUST-ID"], "category": "NUMERIC", )"
        R"("size": 6, "usage": "DISPLAY", "storage_size": 0, "offset": 0, "is_signed": false, "integer_digits": 6, )"
        R"("decimal_digits": 0, "scaling": 0, "condition_values": [], )"
        R"("occurs": 1}], "sequence": [{"CUST-REC.CUST-ID": "000001"}], "terminal": {"WS-FS": "10"}, )"
        R"("status": {"WS-FS": "00"}, "unresolved": []}, {"ref": {"category": "OPEN", "key": "CUSTFILE"}, )"
        R"("direction": "STATUS_ONLY", "sequence": [], "status": {}}], "expectations": [)"
        R"({"kind": "call_count", "ref": "READ:CUSTFILE", "value": 2, "note": "n"}, )"
        R"({"kind": "field_equals", "ref": "WS-OUT", "value": "7", "note": "f"}, )"
        R"({"kind": "stub", "ref": "WRITE:OUTREC", "note": "s"}]}], "layouts": {"CUST-REC": [{"name": "CUST-ID", )"
        R"("column": "CUST-REC.CUST-ID", "qualified_name": "CUST-REC.CUST-ID", "path": ["CUST-REC", "CUST-ID"], )"
        R"("category": "NUMERIC", "size": 6, "usage": "DISPLAY", "storage_size": 0, "offset": 0, "is_signed": false, )"
        R"("integer_digits": 6, "decimal_digits": 0, "scaling": 0, "condition_values": [], "occurs": 1}]}, "coverage": {"total_boundaries": 3, "resolved_boundaries": 2, )"
        R"("unresolved_boundaries": 1}, "unresolved": []})";
    EXPECT_EQ(support::dumps(bundle.to_dict()), expected);
}

// The piecewise JSON text equals the whole document's indented text at the edges: no program
// name, no scenario, one, several, with and without the scenario coverage; escaped and
// non-ASCII text, short and long (a backslash, DEL and control bytes among them), rows of one
// column and of several, absent and empty members, both kinds of expectation value, a scenario
// whose fixtures and whose expectations are each longer than one piece of the stream, layouts
// longer than one piece; with every layout's text kept, with none, and with a budget that keeps
// some of them.
TEST(FixtureBundle, WriterPiecesJoinToTheIndentedDocument) {
    FieldSpec kind = id_spec();
    kind.name = "CUST-KIND";
    kind.column = "CUST-REC.CUST-KIND";
    kind.category = FieldCategory::ALPHANUMERIC;
    kind.is_signed = true;
    kind.usage = "COMP-3";
    kind.condition_values = {"A", "B\"C"};
    kind.value_clause = "'A'";
    auto layout = std::make_shared<const std::vector<FieldSpec>>(std::vector<FieldSpec>{id_spec(), kind});
    BoundaryFixture read{.ref = {"READ", "CUSTFILE", "MAIN", 12}, .direction = "IN", .layout = layout};
    read.sequence.emplace_back()["CUST-REC.CUST-ID"] = "000001";
    read.sequence.emplace_back()["CUST-REC.CUST-ID"] = "caf\xc3\xa9\x01";
    read.sequence.emplace_back()["CUST-REC.CUST-ID"] = "a cell longer than a short one, with \"quotes\" in it";
    read.sequence.emplace_back()["CUST-REC.CUST-ID"] = "a cell longer than a short one and plain throughout";
    FixtureRow& wide_row = read.sequence.emplace_back();
    wide_row["CUST-REC.CUST-ID"] = "000002";
    wide_row["CUST-REC.CUST-KIND"] = "";
    wide_row["CUST \"Q\""] = "B";
    read.terminal = StatusMap{};
    (*read.terminal)["WS-FS"] = "10";
    read.status = StatusMap{};
    read.unresolved = std::vector<std::string>{"READ CUSTFILE: why", ""};
    BoundaryFixture status_only{.ref = {"OPEN", "CUSTFILE", std::nullopt, std::nullopt}, .direction = "STATUS_ONLY"};
    status_only.unresolved = std::vector<std::string>{};
    Scenario first{.name = "a", .intent = "x", .entry = "MAIN"};
    first.fixtures = {read, status_only};
    first.expectations = {{"call_count", "READ:CUSTFILE", std::int64_t{-1}, "n"},
                          {"field_equals", "WS-OUT", std::string("7\t\\\x7f"), "f"},
                          {"stub", "WRITE:OUTREC", std::nullopt, "s"}};
    const Scenario empty{.name = "b \"q\"\n", .intent = "", .entry = std::nullopt};
    for (std::size_t count : {0u, 1u, 3u}) {
        for (const bool named : {false, true}) {
            SCOPED_TRACE(count * 2 + named);
            FixtureBundle bundle{.seed = 7};
            if (named) {
                bundle.program_name = "CUST";
                bundle.scenario_coverage = Json{{"total_arms", 0}, {"details", Json::array()}};
                bundle.layouts["CUST-REC"] = layout;
                bundle.layouts["NONE"] = nullptr;
                bundle.layouts["EMPTY"] = std::make_shared<const std::vector<FieldSpec>>();
                bundle.unresolved = {"READ X: why"};
            }
            for (std::size_t i = 0; i < count; ++i) bundle.scenarios.push_back(i % 2 ? empty : first);
            // A scenario and a tail whose texts are handed over in several pieces.
            if (count == 3) {
                bundle.scenarios[2].fixtures.assign(200, read);
                // A second, longer layout in every other fixture: a budget of 2000 bytes keeps
                // the first layout's text and not the second's.
                auto wide = std::make_shared<const std::vector<FieldSpec>>(10, id_spec());
                for (std::size_t i = 0; i < 200; i += 2) bundle.scenarios[2].fixtures[i].layout = wide;
                bundle.scenarios[2].expectations.assign(1000, first.expectations[1]);
                for (int i = 0; i < 300; ++i) bundle.layouts["REC-" + std::to_string(i)] = i % 7 ? layout : nullptr;
            }
            const std::string expected = support::dumps(bundle.to_dict(), {.indent = 2});
            for (const std::size_t budget : {BundleJsonWriter::LAYOUT_CACHE_BYTES, std::size_t{0}, std::size_t{2000}}) {
                SCOPED_TRACE(budget);
                std::ostringstream text;
                BundleJsonWriter writer(text, budget);
                writer.begin(bundle);
                for (const auto& scenario : bundle.scenarios) writer.scenario(scenario);
                writer.finish(bundle);
                EXPECT_EQ(text.str(), expected);
            }
        }
    }
}

// The layout texts a writer keeps (and those a maker sharing its cache has used) do not keep
// a layout alive once its fixtures are written and nothing else holds it; while one is held,
// its text is the one made first.
TEST(FixtureBundle, WrittenLayoutsAreLetGoAtTheScenarioEnd) {
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared);
        std::ostringstream text;
        BundleJsonWriter writer(text);
        FixtureBundle bundle{.seed = 1};
        writer.begin(bundle);
        std::vector<std::weak_ptr<const std::vector<FieldSpec>>> made;
        std::string first_text;
        for (int scenario = 0; scenario < 3; ++scenario) {
            auto layout = std::make_shared<const std::vector<FieldSpec>>(std::vector<FieldSpec>{id_spec()});
            made.push_back(layout);
            BoundaryFixture read{.ref = {"READ", "CUSTFILE", "MAIN", 12}, .direction = "IN", .layout = layout};
            read.sequence.emplace_back()["CUST-REC.CUST-ID"] = std::to_string(scenario);
            writer.begin_scenario(Scenario{.name = "s", .intent = "i"});
            if (shared) {
                FixtureTextMaker maker(writer.layout_texts());
                const std::string once = maker.text(read);
                EXPECT_EQ(maker.text(read), once);
                writer.fixture_text(once);
            } else {
                writer.fixture(read);
                writer.fixture(read);
            }
            layout.reset();
            read = {};
            writer.end_scenario(std::vector<Expectation>{});
            EXPECT_TRUE(made.back().expired()) << scenario;
        }
    }
}

// Rows of one fixture share their column list; a row that gains a column takes its own copy,
// short lists and indexed ones alike.
TEST(FixtureRows, SharedColumnsCopyOnAddAndLookUpPastTheIndexThreshold) {
    for (const std::size_t count : {std::size_t{3}, RowColumns::INDEXED_FROM - 1, RowColumns::INDEXED_FROM + 5}) {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < count; ++i) names.push_back("C" + std::to_string(i));
        names.push_back("C0");  // a repeat keeps its first place
        const auto columns = RowColumns::of(names);
        ASSERT_EQ(columns->names.size(), count);
        FixtureRow a(columns), b(columns);
        for (std::size_t i = 0; i < count; ++i) a["C" + std::to_string(i)] = std::to_string(i);
        EXPECT_EQ(a.size(), count);
        EXPECT_EQ(a.at("C" + std::to_string(count - 1)), std::to_string(count - 1));
        EXPECT_EQ(a.find("NONE"), nullptr);
        a["EXTRA"] = "x";
        EXPECT_EQ(a.size(), count + 1);
        EXPECT_EQ(b.size(), count);
        EXPECT_FALSE(b.contains("EXTRA"));
        EXPECT_EQ(columns->names.size(), count);
        std::vector<std::string> order;
        for (const auto& [column, cell] : a) order.push_back(column);
        EXPECT_EQ(order.front(), "C0");
        EXPECT_EQ(order.back(), "EXTRA");
        FixtureRow built;
        for (const auto& [column, cell] : a) built[column] = cell;
        EXPECT_EQ(built, a);
        EXPECT_NE(built, b);
    }
}

// A column list lists a layout only when it holds the layout's columns once each, in layout
// order (a repeated column in the list or the layout, another order, a missing or an extra
// column do not), short lists and indexed ones alike.
TEST(FixtureRows, ColumnListListsALayoutOnlyInItsOrder) {
    for (const std::size_t count : {std::size_t{3}, RowColumns::INDEXED_FROM + 5}) {
        SCOPED_TRACE(count);
        std::vector<FieldSpec> layout(count, id_spec());
        std::vector<std::string> names;
        for (std::size_t i = 0; i < count; ++i) {
            layout[i].column = "C" + std::to_string(i);
            names.push_back(layout[i].column);
        }
        const auto repeated = [&] {
            RowColumns out = *RowColumns::of(names);
            out.names.back() = "C0";  // the repeat a list built by hand may hold
            if (!out.positions.empty()) out.positions.erase(names.back());
            return out;
        };
        std::vector<FieldSpec> reordered = layout;
        std::swap(reordered.front(), reordered.back());
        std::vector<FieldSpec> with_repeat = layout;
        with_repeat.back().column = "C0";
        std::vector<FieldSpec> longer = layout;
        longer.push_back(id_spec());
        const struct {
            const char* name;
            RowColumns columns;
            const std::vector<FieldSpec>& layout;
            bool lists;
        } cases[] = {
            {"same order", *RowColumns::of(names), layout, true},
            {"other order", *RowColumns::of(names), reordered, false},
            {"repeat in the layout", *RowColumns::of(names), with_repeat, false},
            {"repeat in the list", repeated(), with_repeat, false},
            {"a column more in the layout", *RowColumns::of(names), longer, false},
        };
        for (const auto& c : cases) EXPECT_EQ(c.columns.lists(c.layout), c.lists) << c.name;
    }
}

}  // namespace
}  // namespace ferrowick::generators::data
