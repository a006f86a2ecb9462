// Fixture generation through the real analyses with fixed seeds: each boundary kind's fixture,
// statuses and overrides, terminals, row counts, pinned witnesses, layouts' first registration,
// CALL fixtures, callee resolution and the file search, expectations, seeds and the modes.
#include "ferrowick/generators/rigmaker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

// Before analysiskit.h: its namespace ferrowick::testing would hide ::testing in this header.
#include "temp_workdir.h"

#include "analysis/analysiskit.h"
#include "ferrowick/models/program.h"
#include "ferrowick/support/errors.h"
#include "ferrowick/support/json.h"
#include "ferrowick/support/text.h"

namespace ferrowick::generators::rigmaker {
namespace {

using Lines = std::vector<std::string>;
using testing::analysis::fixed_format;
using testing::analysis::parse_fixture;

// The files are chosen so that their READs differ: CUST-FILE has both FILE STATUS and AT END,
// HIST-FILE only AT END, LOG-FILE only FILE STATUS, and OUT-FILE is written but never read. Tests
// below rely on the order of the statements: 4 OPENs, 3 READs, the SQL, the WRITE and 4 CLOSEs
// make 13 boundaries, so fixtures[4] is the CUST-FILE READ and fixtures[7] the SQL row. The single
// IF gives the two branch arms that the mode tests count. A statement added here shifts those
// positions and counts.
constexpr std::string_view RIG = R"(IDENTIFICATION DIVISION.
PROGRAM-ID. RIG.
ENVIRONMENT DIVISION.
INPUT-OUTPUT SECTION.
FILE-CONTROL.
    SELECT CUST-FILE ASSIGN TO CUSTDD FILE STATUS IS WS-CUST-FS.
    SELECT HIST-FILE ASSIGN TO HISTDD.
    SELECT LOG-FILE ASSIGN TO LOGDD FILE STATUS IS WS-LOG-FS.
    SELECT OUT-FILE ASSIGN TO OUTDD.
DATA DIVISION.
FILE SECTION.
FD CUST-FILE.
01 CUST-REC.
   05 CUST-ID    PIC 9(5).
   05 CUST-NAME  PIC X(10).
   05 CUST-BAL   PIC S9(5)V99.
FD HIST-FILE.
01 HIST-REC.
   05 HIST-CODE  PIC XX.
FD LOG-FILE.
01 LOG-REC       PIC X(20).
FD OUT-FILE.
01 OUT-REC       PIC X(30).
WORKING-STORAGE SECTION.
01 WS-CUST-FS    PIC XX.
01 WS-LOG-FS     PIC XX.
01 WS-EOF        PIC X VALUE 'N'.
01 WS-RATE       PIC 9(3).
01 WS-TOTAL      PIC 9(5).
PROCEDURE DIVISION.
MAIN-PARA.
    OPEN INPUT CUST-FILE HIST-FILE LOG-FILE OUTPUT OUT-FILE
    READ CUST-FILE AT END MOVE 'Y' TO WS-EOF END-READ
    READ HIST-FILE AT END MOVE 'Y' TO WS-EOF END-READ
    READ LOG-FILE END-READ
    EXEC SQL SELECT RATE INTO :WS-RATE FROM RATES END-EXEC
    COMPUTE WS-TOTAL = WS-RATE + 1
    DISPLAY WS-TOTAL
    IF CUST-BAL > 100
       WRITE OUT-REC
    END-IF
    CLOSE CUST-FILE HIST-FILE LOG-FILE OUT-FILE
    STOP RUN.
)";

testing::analysis::Inventoried analysed(std::string_view text) { return testing::analysis::inventoried(text); }

// Tells an absent map ("none") from an empty one ("{}"), a difference the expected lines depend
// on: HIST-FILE has an empty status map but no terminal at all. Entries are joined without a
// separator, which reads well only for maps of one entry, such as "{SQLCODE=0}".
std::string map_text(const std::optional<data::StatusMap>& map) {
    if (!map) return "none";
    std::string out = "{";
    for (const auto& [k, v] : *map) out += k + "=" + v;
    return out + "}";
}

// One line per fixture ("CATEGORY KEY DIRECTION rows N terminal {...} status {...}") and per
// expectation ("kind ref value").
Lines rendered(const Scenario& scenario) {
    // All fixtures come before all expectations, whatever order the generator made them in, so a
    // position in this list is not a boundary's position in the program.
    Lines out;
    for (const auto& f : scenario.fixtures)
        out.push_back(f.ref.category + " " + f.ref.key + " " + f.direction + " rows " +
                      std::to_string(f.sequence.size()) + " terminal " + map_text(f.terminal) + " status " +
                      map_text(f.status));
    for (const auto& e : scenario.expectations) {
        std::string value;
        // The value is a variant, and one generic visitor formats a count and a text alike. An
        // expectation without a value ends after its ref, as in "stub WRITE:OUT-REC".
        if (e.value) value = std::visit([](const auto& v) { return fmt::format(" {}", v); }, *e.value);
        out.push_back(e.kind + " " + e.ref + value);
    }
    return out;
}

// Returns a reference into the report, which must therefore outlive it. Of several boundaries with
// the same category and key the first is given; an unknown pair throws, so a mistyped name ends
// the test instead of comparing against a default boundary.
const Boundary& boundary_of(const BoundaryReport& report, std::string_view category, std::string_view key) {
    for (const auto& b : report.boundaries)
        if (b.ref.category == category && b.ref.key == key) return b;
    throw std::out_of_range("no boundary " + std::string(category) + " " + std::string(key));
}

TEST(FixtureGenerator, HappyPathGivesEveryBoundaryKindItsFixtureAndExpectations) {
    auto p = analysed(RIG);
    const auto bundle = ProgramFixtureGenerator().generate(*p.program, p.index, p.report, 7);
    ASSERT_EQ(bundle.scenarios.size(), 1u);
    const Scenario& s = bundle.scenarios.front();
    EXPECT_EQ(s.name, "happy path");
    EXPECT_EQ(s.intent, "layout-valid values for every boundary, no branch targeting");
    EXPECT_EQ(s.entry, "MAIN-PARA");
    // Call counts follow from rows and AT END: CUST-FILE has 3 rows and one more READ that meets
    // the end, which makes 4, while LOG-FILE has no AT END and stays at 3. The WRITE has no
    // fixture line, only a stub. The last line cannot be a literal, because the rate is generated
    // from the seed; it is worked out from the SQL fixture's own row, where a rate of 041 would
    // give 42.
    const Lines expected = {
        "OPEN CUST-FILE STATUS_ONLY rows 0 terminal none status {WS-CUST-FS=00}",
        "OPEN HIST-FILE STATUS_ONLY rows 0 terminal none status {}",
        "OPEN LOG-FILE STATUS_ONLY rows 0 terminal none status {WS-LOG-FS=00}",
        "OPEN OUT-FILE STATUS_ONLY rows 0 terminal none status {}",
        // FILE STATUS and AT END; AT END without FILE STATUS; FILE STATUS without AT END.
        "READ CUST-FILE IN rows 3 terminal {WS-CUST-FS=10} status {WS-CUST-FS=00}",
        "READ HIST-FILE IN rows 3 terminal none status {}",
        "READ LOG-FILE IN rows 3 terminal none status {WS-LOG-FS=00}",
        "SQL SELECT IN rows 1 terminal none status {SQLCODE=0}",
        "CLOSE CUST-FILE STATUS_ONLY rows 0 terminal none status {WS-CUST-FS=00}",
        "CLOSE HIST-FILE STATUS_ONLY rows 0 terminal none status {}",
        "CLOSE LOG-FILE STATUS_ONLY rows 0 terminal none status {WS-LOG-FS=00}",
        "CLOSE OUT-FILE STATUS_ONLY rows 0 terminal none status {}",
        "call_count OPEN:CUST-FILE 1",
        "call_count OPEN:HIST-FILE 1",
        "call_count OPEN:LOG-FILE 1",
        "call_count OPEN:OUT-FILE 1",
        "call_count READ:CUST-FILE 4",
        "call_count READ:HIST-FILE 4",
        "call_count READ:LOG-FILE 3",
        "call_count SQL:SELECT 1",
        "stub WRITE:OUT-REC",
        "call_count CLOSE:CUST-FILE 1",
        "call_count CLOSE:HIST-FILE 1",
        "call_count CLOSE:LOG-FILE 1",
        "call_count CLOSE:OUT-FILE 1",
        // Seeded from the single SQL row: WS-RATE + 1.
        "field_equals WS-TOTAL " + std::to_string(std::stoi(s.fixtures[7].sequence[0].at("WS-RATE")) + 1),
    };
    EXPECT_EQ(rendered(s), expected);
    // The folded field_equals follows the expectations of the boundaries, so it is the last one.
    // Index 8 in the next check is the WRITE's stub, after 4 OPEN, 3 READ and 1 SQL call counts.
    EXPECT_EQ(s.expectations.back().note, "constant-folded from this scenario's own mock-supplied inputs");
    EXPECT_EQ(s.expectations[8].note, "value produced by the program under test");
    // The 13 boundaries include the WRITE, although it yields a stub and no fixture.
    EXPECT_EQ(bundle.coverage, (data::CoverageSummary{13, 13, 0}));
    // Scenario coverage belongs to the planned branch modes; a plain happy-path run leaves it
    // unset.
    EXPECT_FALSE(bundle.scenario_coverage);
    EXPECT_EQ(bundle.program_name, "RIG");
    EXPECT_EQ(bundle.seed, 7);
    // Layouts are registered by record name and shared with the fixtures, never copied.
    Lines keys;
    for (const auto& [key, layout] : bundle.layouts) keys.push_back(key);
    // OUT-REC is absent because the program only writes it. The SQL row has no record, so its
    // layout goes under the host variable WS-RATE.
    EXPECT_EQ(keys, (Lines{"CUST-REC", "HIST-REC", "LOG-REC", "WS-RATE"}));
    // Compares pointers, not contents: an equal copy of the layout would fail here.
    EXPECT_EQ(s.fixtures[4].layout.get(), bundle.layouts.at("CUST-REC").get());
    const auto& row = s.fixtures[4].sequence[0];
    Lines columns;
    for (const auto& [column, cell] : row) columns.push_back(column);
    // A field of a group is named with its record in front, and the group CUST-REC itself gets no
    // column. An elementary 01 item such as WS-RATE has just its own name.
    EXPECT_EQ(columns, (Lines{"CUST-REC.CUST-ID", "CUST-REC.CUST-NAME", "CUST-REC.CUST-BAL"}));
}

// Rows are drawn from a seed made of the bundle seed, the scenario name and the boundary's
// category and key, not from one running sequence. That is why boundaries can be built alone, in
// any order or beside new ones and keep their values.
TEST(FixtureGenerator, OneSeedGivesOneBundleAndABoundaryKeepsItsRowsWhenAnotherIsAdded) {
    auto p = analysed(RIG);
    const ProgramFixtureGenerator gen;
    const std::string first = support::dumps(gen.generate(*p.program, p.index, p.report, 99).to_dict());
    EXPECT_EQ(first, support::dumps(gen.generate(*p.program, p.index, p.report, 99).to_dict()));
    // The bundle's layout memo changes nothing: each boundary built on its own gives the same.
    const auto happy = gen.generate(*p.program, p.index, p.report, 99).scenarios[0];
    Layouts layouts;
    std::size_t at = 0;
    for (const auto& boundary : p.report.boundaries) {
        // No plan and no memo are passed, so each layout is resolved afresh. The scenario name
        // must be "happy path" as in the bundle, since it enters the seed.
        const auto build = gen._build_fixture(boundary, p.index, 99, layouts, "happy path");
        // The WRITE has no fixture. Counting up only for boundaries that have one keeps this loop
        // in step with the bundle's list of 12.
        if (!build.fixture) continue;
        ASSERT_LT(at, happy.fixtures.size());
        EXPECT_EQ(build.fixture->to_dict(), happy.fixtures[at++].to_dict()) << boundary.ref.key;
    }
    // Without this check the loop would also pass if the single builds gave fewer fixtures than
    // the bundle.
    EXPECT_EQ(at, happy.fixtures.size());
    EXPECT_NE(first, support::dumps(gen.generate(*p.program, p.index, p.report, 100).to_dict()));

    std::string more(RIG);
    // The ACCEPT is put in as a statement of its own before the READ of LOG-FILE, so the
    // boundaries after it all move down by one place.
    more.replace(more.find("    READ LOG-FILE"), 0, "    ACCEPT WS-EOF\n");
    auto q = analysed(more);
    // Makes sure the ACCEPT was really taken as a boundary; otherwise the comparison below would
    // be between two equal programs.
    ASSERT_EQ(q.report.boundaries.size(), p.report.boundaries.size() + 1);
    const auto a = gen.generate(*p.program, p.index, p.report, 99).scenarios[0];
    const auto b = gen.generate(*q.program, q.index, q.report, 99).scenarios[0];
    // Finds the fixture by name because its position may differ between the two programs. An
    // absent fixture gives an empty list, and two empty lists would compare equal, hence the check
    // that follows the comparison.
    auto cust = [](const Scenario& s) {
        for (const auto& f : s.fixtures)
            if (f.ref.key == "CUST-FILE" && f.ref.category == "READ") return f.sequence;
        return std::vector<data::FixtureRow>{};
    };
    EXPECT_EQ(cust(a), cust(b));
    EXPECT_FALSE(cust(a).empty());
}

TEST(FixtureGenerator, OverridesSetRowCountsStatusesAndPinWitnessesInEveryRow) {
    auto p = analysed(RIG);
    const ProgramFixtureGenerator gen;
    Layouts layouts;
    // The plan is filled by hand, so that each kind of override is tested without the planner.
    // Boundaries it does not name keep their defaults: HIST-FILE still has 3 rows.
    PlannedScenario planned{.name = "s", .intent = "i"};
    planned.sequence_constraints.push_back(
        {std::make_shared<const BoundaryRef>(boundary_of(p.report, "READ", "CUST-FILE").ref), std::int64_t{0}, "t"});
    planned.sequence_constraints.push_back(
        {std::make_shared<const BoundaryRef>(boundary_of(p.report, "READ", "LOG-FILE").ref), std::nullopt, "t"});
    planned.sequence_constraints.push_back(
        {std::make_shared<const BoundaryRef>(boundary_of(p.report, "READ", "LOG-FILE").ref), std::int64_t{2}, "t"});
    // Overrides are keyed "CATEGORY:KEY", the same form as the ref of a call_count expectation.
    // They replace only the value: the status field stays the one the boundary would use anyway,
    // SQLCODE for SQL and WS-CUST-FS for CUST-FILE.
    planned.status_overrides["SQL:SELECT"] = "100";
    planned.status_overrides["OPEN:CUST-FILE"] = "35";
    // A witness is keyed by the column name with its record, as it appears in the rows, and not by
    // a boundary.
    planned.witnesses["HIST-REC.HIST-CODE"] = "ZZ";

    struct Case {
        std::string category, key;
        std::size_t rows;
        std::string status;
        std::vector<Expectation> expectations;
    };
    // Builds the expected call count with the exact note the generator attaches, because
    // expectations are compared whole.
    auto count = [](std::string ref, std::int64_t n) {
        return Expectation{"call_count", ref, n, "derived from this scenario's own generated sequence length"};
    };
    // The status shown is the one for the successful calls, so a READ cut to no rows still reports
    // 00. Likewise SQLCODE 100 does not take the SQL's row away: rows and status are overridden
    // independently.
    const Case cases[] = {
        // An empty READ still registers its layout; AT END makes one invocation.
        {"READ", "CUST-FILE", 0, "{WS-CUST-FS=00}", {count("READ:CUST-FILE", 1)}},
        // A length-less constraint is passed over; the next one on the boundary decides.
        {"READ", "LOG-FILE", 2, "{WS-LOG-FS=00}", {count("READ:LOG-FILE", 2)}},
        {"READ", "HIST-FILE", 3, "{}", {count("READ:HIST-FILE", 4)}},
        {"SQL", "SELECT", 1, "{SQLCODE=100}", {count("SQL:SELECT", 1)}},
        {"OPEN", "CUST-FILE", 0, "{WS-CUST-FS=35}", {count("OPEN:CUST-FILE", 1)}},
    };
    // Built alone, through a bundle's memo, which indexes the scenario's constraints once, and
    // with a memo of another list, which the builds pass by.
    LayoutMemo memo(p.report.boundaries);
    // A list of one default boundary that none of the cases belongs to. A memo made for it must
    // not influence the result.
    const std::vector<Boundary> others(1);
    LayoutMemo elsewhere(others);
    // The cast gives the three entries one common type; with a bare nullptr the braced list could
    // not be deduced.
    for (LayoutMemo* with : {static_cast<LayoutMemo*>(nullptr), &memo, &elsewhere}) {
        for (const auto& c : cases) {
            // The same layouts map goes through all three passes. Later builds find their keys
            // taken, which must not change what they return.
            const auto build = gen._build_fixture(boundary_of(p.report, c.category, c.key), p.index, 5, layouts, "s",
                                                  &planned, with);
            // An ASSERT rather than an EXPECT, because the lines below dereference the fixture.
            ASSERT_TRUE(build.fixture) << c.key;
            EXPECT_EQ(build.fixture->sequence.size(), c.rows) << c.key << (with ? " (memo)" : "");
            EXPECT_EQ(map_text(build.fixture->status), c.status) << c.key;
            EXPECT_EQ(build.expectations, c.expectations) << c.key;
        }
    }
    // CUST-FILE was built with no rows in every pass, so its layout cannot have come from a row.
    EXPECT_TRUE(layouts.contains("CUST-REC"));
    const auto hist = gen._build_fixture(boundary_of(p.report, "READ", "HIST-FILE"), p.index, 5, layouts, "s", &planned);
    for (const auto& row : hist.fixture->sequence) EXPECT_EQ(row.at("HIST-REC.HIST-CODE"), "ZZ");
    // The scenario name is part of the seed.
    const auto other = gen._build_fixture(boundary_of(p.report, "READ", "LOG-FILE"), p.index, 5, layouts, "t");
    // Both builds have the same bundle seed, boundary and default row count and no plan; "s"
    // against "t" is the only difference.
    const auto same = gen._build_fixture(boundary_of(p.report, "READ", "LOG-FILE"), p.index, 5, layouts, "s");
    EXPECT_NE(other.fixture->sequence, same.fixture->sequence);
}

TEST(FixtureGenerator, BoundariesWithoutDataGiveReasonsNotErrors) {
    auto p = analysed(RIG);
    const ProgramFixtureGenerator gen;
    Layouts layouts;
    // A record name that the index cannot resolve leaves no fields to generate. The result is a
    // reason, added after those the boundary already carried, and neither a fixture nor an
    // exception.
    Boundary unknown{.ref = {"READ", "GHOST"}, .direction = "IN", .record_names = {"NO-SUCH-REC"}, .unresolved = {"own"}};
    auto build = gen._build_fixture(unknown, p.index, 1, layouts, "s");
    EXPECT_FALSE(build.fixture);
    EXPECT_TRUE(build.expectations.empty());
    EXPECT_EQ(build.unresolved, (Lines{"own", "READ GHOST: no generatable fields in resolved layout"}));

    // Without record names there is nothing to look up, so no reason is added to the boundary's
    // own. The direction alone still brings a stub for the OUT side, with nothing to count.
    Boundary nameless{.ref = {"ACCEPT", "X"}, .direction = "BIDIRECTIONAL", .unresolved = {"why"}};
    build = gen._build_fixture(nameless, p.index, 1, layouts, "s");
    EXPECT_FALSE(build.fixture);
    EXPECT_EQ(build.unresolved, Lines{"why"});
    ASSERT_EQ(build.expectations.size(), 1u);
    EXPECT_EQ(build.expectations[0].note, "bidirectional: OUT aspect not asserted in v1");

    // Two record names sharing a column: the column once, in the place of its first record.
    Boundary two{.ref = {"READ", "TWO"}, .direction = "BIDIRECTIONAL", .record_names = {"HIST-REC", "CUST-REC", "HIST-REC"}};
    build = gen._build_fixture(two, p.index, 1, layouts, "s");
    ASSERT_TRUE(build.fixture);
    // One column from HIST-REC and three from CUST-REC make 4; the second HIST-REC adds none.
    EXPECT_EQ(build.fixture->layout->size(), 4u);
    EXPECT_EQ(build.expectations.back().kind, "stub");
    // The first registration of a key wins.
    Boundary hist_again{.ref = {"READ", "OTHER"}, .direction = "IN", .record_names = {"HIST-REC"}};
    gen._build_fixture(hist_again, p.index, 1, layouts, "s");
    // The layout is registered under the boundary's first record name, so TWO stored its 4 columns
    // as "HIST-REC". OTHER would have stored 1 column under the same key; the size of 4 shows that
    // the earlier entry stayed.
    EXPECT_EQ(layouts.at("HIST-REC")->size(), 4u);
}

// INNER ends before END PROGRAM CALLER and is therefore contained in it, which lets its name be
// resolved without a file. PAYCALC is called twice, in different case and with different quotes,
// to check that both calls lead to one callee. SUB has group, numeric and text arguments.
constexpr std::string_view CALLER = R"(IDENTIFICATION DIVISION.
PROGRAM-ID. CALLER.
DATA DIVISION.
WORKING-STORAGE SECTION.
01 ARG-A.
   05 A-CODE PIC X(3).
   05 A-AMT  PIC 9(3).
01 ARG-B PIC 9(4).
01 ARG-C PIC X(2).
PROCEDURE DIVISION.
MAIN-PARA.
    CALL 'SUB' USING ARG-A ARG-B ARG-C
    CALL 'paycalc' USING ARG-B
    CALL "PAYCALC" USING ARG-B
    CALL 'INNER' USING ARG-C
    STOP RUN.
IDENTIFICATION DIVISION.
PROGRAM-ID. INNER.
DATA DIVISION.
LINKAGE SECTION.
01 L-C PIC X(2).
PROCEDURE DIVISION USING L-C.
INNER-PARA.
    MOVE 'XY' TO L-C
    GOBACK.
END PROGRAM INNER.
END PROGRAM CALLER.
)";

TEST(CallFixtures, ArgumentsByDirection) {
    auto p = analysed(CALLER);
    const ProgramFixtureGenerator gen;
    Layouts layouts;
    // Built by hand so that every direction is fixed here and does not hang on what the analysis
    // finds out about SUB. ARG-B comes twice, first BIDIRECTIONAL and then IN, and NO-SUCH has no
    // entry in the index.
    Boundary call{.ref = {"CALL", "SUB"},
                  .direction = "",
                  .call_args = {{"ARG-A", "REFERENCE", "IN", "callee-source"},
                                {"ARG-B", "REFERENCE", "BIDIRECTIONAL", "assumed-bidirectional"},
                                {"ARG-C", "CONTENT", "OUT", "by-content-rule"},
                                {"NO-SUCH", "REFERENCE", "OUT", "caller-dataflow"},
                                {"ARG-B", "REFERENCE", "IN", "callee-source"}},
                  .unresolved = {"own"}};
    const auto build = gen._build_fixture(call, p.index, 3, layouts, "s");
    ASSERT_TRUE(build.fixture);
    Lines layout;
    for (const auto& spec : *build.fixture->layout) layout.push_back(spec.column);
    // The group ARG-A is spread into its two fields, and ARG-B appears once per argument. ARG-C is
    // absent because an OUT argument is supplied by the program and gets no generated value.
    EXPECT_EQ(layout, (Lines{"ARG-A.A-CODE", "ARG-A.A-AMT", "ARG-B", "ARG-B"}));
    ASSERT_EQ(build.fixture->sequence.size(), 1u);
    // Four specs but three cells: a row is keyed by column, so the two ARG-B specs share one cell.
    EXPECT_EQ(build.fixture->sequence[0].size(), 3u);
    // The fixture keeps the reasons the boundary came with. The one about NO-SUCH, found while
    // building, is reported only in the build's own list, as checked further down.
    EXPECT_EQ(build.fixture->unresolved, Lines{"own"});
    // A CALL has no status field, so the map is absent and not merely empty.
    EXPECT_FALSE(build.fixture->status);
    // Only the bidirectional ARG-B has a stub; its second, IN occurrence adds none. The provenance
    // of an argument is repeated in its note, so a reader can see how the direction was decided.
    const std::vector<Expectation> expected = {
        {"call_count", "CALL:SUB", std::int64_t{1}, "derived from this scenario's own generated sequence length"},
        {"stub", "ARG-B", std::nullopt,
         "bidirectional: the OUT aspect (value the caller supplies) is not asserted in v1 (provenance=assumed-bidirectional)"},
        {"stub", "ARG-C", std::nullopt,
         "value supplied by the program under test, not mock-generated (provenance=by-content-rule)"},
    };
    EXPECT_EQ(build.expectations, expected);
    EXPECT_EQ(build.unresolved, (Lines{"own", "CALL SUB: argument NO-SUCH not resolvable in layout index"}));
    // A CALL's layout is keyed by the name of the callee, unlike a READ's, which is keyed by its
    // record.
    EXPECT_TRUE(layouts.contains("SUB"));

    // Only OUT arguments: no fixture and no call count, the stubs still come back.
    Boundary out_only{.ref = {"DYNCALL", "WS-PGM"}, .call_args = {{"ARG-C", "CONTENT", "OUT", "by-content-rule"}}};
    // With nothing to feed in there is no row, hence no sequence length from which a call count
    // could be derived.
    const auto none = gen._build_fixture(out_only, p.index, 3, layouts, "s");
    EXPECT_FALSE(none.fixture);
    ASSERT_EQ(none.expectations.size(), 1u);
    EXPECT_EQ(none.expectations[0].kind, "stub");
}

// The tests create their files under relative names such as d1/SUB and look them up by the same
// names, so they need a working directory of their own.
class CalleeFiles : public testing_support::InTempWorkdir {};

TEST_F(CalleeFiles, SearchOrderRefusedNamesAndContainedPrograms) {
    write("d1/PAYCALC", "x");
    write("d1/PAYCALC.cbl", "x");
    write("d1/sub.cob", "x");
    write("d2/SUB", "x");
    // Named like a callee, to check that the search asks for a file and not just for an existing
    // path.
    std::filesystem::create_directories("d1/DIRNAME");
    using G = ProgramFixtureGenerator;
    struct Case {
        std::string name;
        std::optional<std::string> found;
    };
    // Names come from program text, so those that are no plain file name must find nothing: "."
    // and "..", a name with a slash even though d1/PAYCALC exists, and one with a NUL. The last
    // needs its length of 9 (7 letters, the NUL and the X); without it the string would stop at
    // the NUL and become "PAYCALC", which is found.
    const Case cases[] = {
        {"PAYCALC", "d1/PAYCALC"},  // the bare name before any ending
        {"SUB", "d1/sub.cob"},      // the lower-case name in the first directory wins over d2
        {"DIRNAME", std::nullopt},  // a directory is no callee file
        {"NONE", std::nullopt},
        {"..", std::nullopt},
        {".", std::nullopt},
        {"d1/PAYCALC", std::nullopt},
        {std::string("PAYCALC\0X", 9), std::nullopt},
    };
    for (const auto& c : cases) {
        auto found = G::_find_callee_file(c.name, {"d1", "d2"});
        // Paths are turned into optional strings so that "not found" and a found path compare in
        // one step. repr makes the NUL in the last name visible in a message.
        EXPECT_EQ(found ? std::optional(found->string()) : std::nullopt, c.found) << support::repr(c.name);
    }

    // paycalc and "PAYCALC" are one callee; INNER is the contained program, never a file; a
    // file that does not parse is skipped without a word.
    write("d1/PAYCALC", fixed_format("IDENTIFICATION DIVISION.\nPROGRAM-ID. PAYCALC.\nPROCEDURE DIVISION.\nP.\n    GOBACK.\n"));
    // Lies in the search directory on purpose: if the file were preferred to the contained
    // program, INNER could not be parsed and would drop out of the map.
    write("d1/INNER.cbl", "not cobol at all");
    write("d1/SUB.cbl", "not cobol at all");
    auto p = analysed(CALLER);
    const auto maps = G()._resolve_callees(*p.program, std::vector<std::string>{"d1"});
    Lines names;
    for (const auto& [name, ast] : maps.asts) names.push_back(name);
    // Keys are in upper case, so the call to 'paycalc' is found under "PAYCALC". SUB is called
    // too, but its files do not parse, and it is left out.
    EXPECT_EQ(names, (Lines{"INNER", "PAYCALC"}));
    EXPECT_EQ(maps.indexes.size(), 2u);
    // The same node as in the calling program, not a second parse or a copy.
    EXPECT_EQ(maps.asts.at("INNER"), p.program->contained_programs.at(0));
    EXPECT_EQ(maps.asts.at("PAYCALC")->program_name, "PAYCALC");
    // Without directories only contained programs are mapped.
    EXPECT_EQ(G()._resolve_callees(*p.program, std::nullopt).asts.size(), 1u);
}

TEST_F(CalleeFiles, FileEntryPointsPassTheIndexErrorsOn) {
    const ProgramFixtureGenerator gen;
    // Written out instead of using EXPECT_THROW because the message is checked too.
    try {
        gen.generate_from_file("missing.cbl");
        FAIL() << "no error";
    } catch (const data::StoragemapError& error) {
        EXPECT_STREQ(error.what(), "missing.cbl: no such file");
    }
    write("RIG.cbl", fixed_format(RIG));
    write("COPYER.cbl", fixed_format("IDENTIFICATION DIVISION.\nPROGRAM-ID. C.\nDATA DIVISION.\nWORKING-STORAGE SECTION.\nCOPY NOPE.\n"));
    // The copybook NOPE is not in the directory given; the failure surfaces as the index's error
    // type, the same one a file that does not exist gives.
    EXPECT_THROW(gen.generate_from_file("COPYER.cbl", {.copybook_paths = std::vector<std::string>{"."}}),
                 data::StoragemapError);
    const auto from_file = gen.generate_with_scenarios_from_file("RIG.cbl", {.mode = "all", .seed = 3});
    auto p = analysed(RIG);
    const auto direct = gen.generate_with_scenarios(*p.program, p.index, p.report, {.mode = "all", .seed = 3});
    // Reading from disk must add nothing of its own to the bundle, such as the path.
    EXPECT_EQ(support::dumps(from_file.to_dict()), support::dumps(direct.to_dict()));
    // The file is read before the mode is checked.
    EXPECT_THROW(gen.generate_with_scenarios_from_file("missing.cbl", {.mode = "bad"}), data::StoragemapError);
    // Here the file is good, so the mode check is reached and its error is the one seen.
    EXPECT_THROW(gen.generate_with_scenarios_from_file("RIG.cbl", {.mode = "bad"}), ValueError);
}

TEST(FixtureModes, ModeCheckSeedsAndScenarioCoverage) {
    auto p = analysed(RIG);
    const ProgramFixtureGenerator gen;
    // Modes are matched exactly: neither other capitals nor a longer or empty word falls back to a
    // known mode.
    for (const char* mode : {"Branches", "HAPPY", "", "every"}) {
        detail::rigmaker::reset_process_random_source();
        try {
            gen.generate_with_scenarios(*p.program, p.index, p.report, {.mode = mode});
            FAIL() << mode;
        } catch (const ValueError& error) {
            EXPECT_EQ(error.what(), "unknown scenario mode: " + support::repr(mode) +
                                        " (expected one of ('happy', 'branches', 'all'))");
        }
    }
    detail::rigmaker::reset_process_random_source();
    EXPECT_THROW(gen.generate_with_scenarios(*p.program, p.index, p.report, {.mode = "Branches"}), ValueError);

    // Zero is a seed like any other and must not be taken for "no seed given". No mode is named
    // either, and the result equals a plain generate, so the default is the happy path.
    const auto happy = gen.generate_with_scenarios(*p.program, p.index, p.report, {.seed = 0});
    EXPECT_EQ(happy.seed, 0);
    EXPECT_EQ(support::dumps(happy.to_dict()), support::dumps(gen.generate(*p.program, p.index, p.report, 0).to_dict()));
    // With no seed given, one is drawn and recorded in the bundle, so the run can be repeated. The
    // range is 0 to 2147483647, the largest signed 32-bit number.
    for (int i = 0; i < 20; ++i) {
        const auto drawn = gen.generate(*p.program, p.index, p.report);
        EXPECT_GE(drawn.seed, 0);
        EXPECT_LE(drawn.seed, 2147483647);
    }

    const auto all = gen.generate_with_scenarios(*p.program, p.index, p.report, {.mode = "all", .seed = 11});
    Lines names;
    for (const auto& s : all.scenarios) names.push_back(s.name);
    // Branch arms come first, then the empty input, the status errors and the value limits. Only
    // CUST-FILE and LOG-FILE have an OPEN error, since HIST-FILE and OUT-FILE declare no FILE
    // STATUS through which the program could see one.
    EXPECT_EQ(names, (Lines{"MAIN-PARA: ELSE", "MAIN-PARA: THEN", "empty input", "error status: OPEN CUST-FILE not found",
                            "error status: OPEN LOG-FILE not found", "boundary values: minimum",
                            "boundary values: maximum"}));
    ASSERT_TRUE(all.scenario_coverage);
    EXPECT_EQ((*all.scenario_coverage)["total_arms"], 2);
    // Boundary coverage describes the program and does not grow with the number of scenarios.
    EXPECT_EQ(all.coverage, happy.coverage);
    // Even the empty input keeps a fixture for every boundary that has one; only the row counts
    // change.
    for (const auto& s : all.scenarios) EXPECT_EQ(s.fixtures.size(), happy.scenarios[0].fixtures.size()) << s.name;
    // The THEN witness is pinned in every row of its READ.
    const auto& then = all.scenarios[1];
    std::set<std::string> pinned, free;
    for (const auto& row : then.fixtures[4].sequence) pinned.insert(row.at("CUST-REC.CUST-BAL"));
    for (const auto& row : happy.scenarios[0].fixtures[4].sequence) free.insert(row.at("CUST-REC.CUST-BAL"));
    // One distinct value means that every row holds the witness, and also that there is at least
    // one row. The happy path's three rows have three different balances, which shows the equality
    // is due to the pin and not to the generator.
    EXPECT_EQ(pinned.size(), 1u);
    EXPECT_EQ(free.size(), 3u);

    // A program without branches plans nothing in mode "branches".
    auto flat = analysed("IDENTIFICATION DIVISION.\nPROGRAM-ID. FLAT.\nPROCEDURE DIVISION.\nP.\n    STOP RUN.\n");
    const auto none = gen.generate_with_scenarios(*flat.program, flat.index, flat.report, {.mode = "branches", .seed = 1});
    // No scenario means no fixture is built, and layouts are registered only by building fixtures,
    // so that map is empty as well. The coverage is still present, with a total of 0.
    EXPECT_TRUE(none.scenarios.empty());
    EXPECT_TRUE(none.layouts.empty());
    EXPECT_EQ((*none.scenario_coverage)["total_arms"], 0);
}

// A streamed run hands over the same scenarios, in order, as the bundle of a whole run holds,
// each as it is made with the program name and seed already set, and keeps none of them; the
// JSON writer fed with them gives the whole bundle's text byte for byte, and so does a stream
// that takes each scenario a fixture at a time.
TEST(FixtureModes, StreamedScenariosAreTheWholeBundlesAndTheWriterGivesItsText) {
    auto rig = analysed(RIG);
    auto flat = analysed("IDENTIFICATION DIVISION.\nPROGRAM-ID. FLAT.\nPROCEDURE DIVISION.\nP.\n    STOP RUN.\n");
    const ProgramFixtureGenerator gen;
    struct Case {
        testing::analysis::Inventoried* program;
        const char* mode;
        std::size_t scenarios;
    };
    // RIG gives 1, 2 and 7 scenarios in the three modes. FLAT gives none, which tests the path on
    // which the sink is never called and the writer has to be begun afterwards.
    for (const Case& c : {Case{&rig, "happy", 1}, Case{&rig, "branches", 2}, Case{&rig, "all", 7},
                          Case{&flat, "branches", 0}, Case{&flat, "all", 0}}) {
        SCOPED_TRACE(c.mode);
        auto& p = *c.program;
        // Without a sink the scenarios are kept in the bundle; this run is the reference for both
        // streamed ones.
        const auto whole = gen.generate_planned(*p.program, p.index, p.report, {.mode = c.mode, .seed = 5});
        std::ostringstream text;
        data::BundleJsonWriter writer(text);
        Lines streamed;
        const auto piecewise = gen.generate_planned(
            *p.program, p.index, p.report, {.mode = c.mode, .seed = 5},
            [&](const FixtureBundle& bundle, const Scenario& scenario) {
                EXPECT_EQ(bundle.program_name, whole.bundle.program_name);
                EXPECT_EQ(bundle.seed, 5);
                EXPECT_TRUE(bundle.scenarios.empty());
                // The bundle's opening text may be written once only, and the first scenario is
                // the earliest moment at which the bundle is at hand.
                if (streamed.empty()) writer.begin(bundle);
                writer.scenario(scenario);
                // Turned into text at once, because the scenario is only lent for the call and is
                // not kept in the bundle.
                streamed.push_back(support::dumps(scenario.to_dict()));
            });
        // Covers a run without scenarios; finish needs the bundle to have been begun in either
        // case.
        if (streamed.empty()) writer.begin(piecewise.bundle);
        writer.finish(piecewise.bundle);
        Lines kept;
        for (const auto& scenario : whole.bundle.scenarios) kept.push_back(support::dumps(scenario.to_dict()));
        EXPECT_EQ(kept.size(), c.scenarios);
        EXPECT_EQ(streamed, kept);
        EXPECT_TRUE(piecewise.bundle.scenarios.empty());
        EXPECT_EQ(text.str(), support::dumps(whole.bundle.to_dict(), {.indent = 2}));
        EXPECT_EQ(piecewise.plan.has_value(), whole.plan.has_value());

        // A fixture at a time: the head comes without fixtures or expectations, then each
        // fixture, then the expectations; the writer's pieces give the same text.
        struct Pieces final : generators::rigmaker::ScenarioStream {
            data::BundleJsonWriter writer;
            Lines scenarios;
            // Put together again from the pieces, so the pieces can be compared with the whole
            // scenarios and not only by the written text.
            Scenario current;
            bool begun = false;
            explicit Pieces(std::ostream& out) : writer(out) {}
            // Called once for each scenario, whereas the bundle's opening belongs before the first
            // one only; the flag keeps the two apart. The head already has name, intent and entry
            // but no content.
            void begin(const FixtureBundle& bundle, const Scenario& head) override {
                EXPECT_TRUE(head.fixtures.empty() && head.expectations.empty());
                if (!begun) writer.begin(bundle);
                begun = true;
                writer.begin_scenario(head);
                current = head;
            }
            void fixture(BoundaryFixture&& fixture) override {
                // Written before it is moved into the scenario below; in the opposite order the
                // writer would get an emptied fixture.
                writer.fixture(fixture);
                current.fixtures.push_back(std::move(fixture));
            }
            void end(std::vector<data::Expectation> expectations) override {
                writer.end_scenario(expectations);
                current.expectations = std::move(expectations);
                scenarios.push_back(support::dumps(current.to_dict()));
            }
        };
        std::ostringstream pieces_text;
        Pieces pieces(pieces_text);
        const auto streamed_pieces = gen.generate_planned(*p.program, p.index, p.report, {.mode = c.mode, .seed = 5}, pieces);
        if (!pieces.begun) pieces.writer.begin(streamed_pieces.bundle);
        pieces.writer.finish(streamed_pieces.bundle);
        EXPECT_EQ(pieces.scenarios, kept);
        EXPECT_EQ(pieces_text.str(), text.str());
    }
}

// A program of many files, its main line before the first paragraph: enough boundaries and
// scenarios that the builds run on several threads in many runs.
std::string many_files(int files) {
    // Each file f brings its own F, D, S, R, K, N and A names, so nothing is shared but WS-TOTAL.
    // With 30 files there are 30 OPENs and 30 READs, 60 fixtures in a scenario, and 30 IFs with
    // two arms each.
    std::string text = "IDENTIFICATION DIVISION.\nPROGRAM-ID. MANYIO.\nENVIRONMENT DIVISION.\n"
                       "INPUT-OUTPUT SECTION.\nFILE-CONTROL.\n";
    for (int f = 0; f < files; ++f) text += fmt::format("    SELECT F{0} ASSIGN TO D{0} FILE STATUS IS S{0}.\n", f);
    text += "DATA DIVISION.\nFILE SECTION.\n";
    for (int f = 0; f < files; ++f) {
        text += fmt::format("FD F{0}.\n01 R{0}.\n   05 K{0} PIC 9(4).\n   05 N{0} PIC X(8).\n   05 A{0} PIC S9(5)V99 COMP-3.\n", f);
    }
    text += "WORKING-STORAGE SECTION.\n01 WS-TOTAL PIC 9(7) VALUE 0.\n";
    for (int f = 0; f < files; ++f) text += fmt::format("01 S{0} PIC XX.\n", f);
    text += "PROCEDURE DIVISION.\n";
    // These statements stand before any paragraph, so the program's main line has no name of its
    // own.
    for (int f = 0; f < files; ++f) text += fmt::format("    OPEN INPUT F{0}\n", f);
    text += "    PERFORM READ-ALL\n    STOP RUN.\nREAD-ALL.\n";
    for (int f = 0; f < files; ++f) {
        // The limit differs per file, for example K3 > 30 for file 3, so each branch needs a
        // witness of its own.
        text += fmt::format("    READ F{0} AT END DISPLAY 'END' END-READ\n"
                            "    IF K{0} > {1} ADD 1 TO WS-TOTAL ELSE DISPLAY N{0} END-IF\n",
                            f, f * 10);
    }
    // Holds the only full stop in READ-ALL after its name: all the READs and IFs form one
    // sentence, which is why each needs its END-READ or END-IF.
    text += "    DISPLAY WS-TOTAL.\n";
    return text;
}

// Writes the bundle's JSON a fixture at a time, taking the fixtures' texts prepared on the
// building threads; `fail_at` makes the preparers throw at that fixture.
struct PreparingStream final : generators::rigmaker::ScenarioStream {
    struct Preparer final : generators::rigmaker::FixturePreparer {
        generators::rigmaker::FixtureJsonPreparer json;
        // A reference to the stream's counter, shared by all preparers. They run on several
        // threads at once, so it has to be atomic.
        std::atomic<int>& prepared;
        int fail_at;
        Preparer(data::LayoutTextCache& layouts, std::atomic<int>& count, int fail)
            : json(layouts), prepared(count), fail_at(fail) {}
        bool out_of_memory = false;
        std::string prepare(const BoundaryFixture& fixture) override {
            // The atomic increment hands each call a different number, so exactly one call fails
            // however the threads interleave. The count starts at 1, so a fail_at of 0 never
            // matches.
            if (++prepared == fail_at) {
                if (out_of_memory) throw std::bad_alloc();
                throw std::runtime_error("preparing failed");
            }
            return json.prepare(fixture);
        }
    };
    std::ostringstream text;
    // Declared after the text it writes to, because members are initialised in order of
    // declaration and the writer takes the stream at once.
    data::BundleJsonWriter writer{text};
    bool begun = false;
    std::atomic<int> made{0};  // texts prepared
    int fail_at = 0;
    bool out_of_memory = false;  // the failure is std::bad_alloc

    void begin(const FixtureBundle& bundle, const Scenario& head) override {
        // exchange sets the flag and returns its former value, so the bundle is begun at the first
        // scenario only.
        if (!std::exchange(begun, true)) writer.begin(bundle);
        writer.begin_scenario(head);
    }
    // Takes a fixture that arrives without a prepared text. Both ways feed the same writer, so the
    // two kinds may be mixed as long as they come in order.
    void fixture(BoundaryFixture&& fixture) override { writer.fixture(fixture); }
    // Every preparer shares the writer's cache of layout texts and the counter, so this stream has
    // to outlive the preparers it hands out.
    std::unique_ptr<generators::rigmaker::FixturePreparer> preparer() override {
        auto preparer = std::make_unique<Preparer>(writer.layout_texts(), made, fail_at);
        preparer->out_of_memory = out_of_memory;
        return preparer;
    }
    // The fixture comes along with its text, but the text alone is enough for writing.
    void prepared(BoundaryFixture&&, std::string_view json) override { writer.fixture_text(json); }
    void end(std::vector<data::Expectation> expectations) override { writer.end_scenario(expectations); }
    // The expectations arrive in two parts: texts already made while preparing, then those still
    // to be written, in that order. The parameter made hides the counter of the same name.
    void prepared_end(const std::vector<std::string>& made, std::size_t, std::vector<data::Expectation> more) override {
        writer.end_scenario(made, more);
    }
    // To be called once, after the run, with the bundle the run returned. It also begins the
    // bundle if no scenario did.
    std::string finish(const FixtureBundle& bundle) {
        if (!std::exchange(begun, true)) writer.begin(bundle);
        writer.finish(bundle);
        return text.str();
    }
};

// However many threads build the fixtures, the bundle is the one the calling thread alone
// makes, byte for byte, whether it is kept whole, handed over a scenario at a time or written
// from texts prepared on the building threads.
TEST(FixtureThreads, TheBundleIsTheSameWhateverTheThreads) {
    auto p = analysed(many_files(30));
    const ProgramFixtureGenerator gen;
    for (const char* mode : {"happy", "all"}) {
        SCOPED_TRACE(mode);
        // The reference for every other run: one thread, and the bundle kept whole.
        const auto alone = gen.generate_planned(*p.program, p.index, p.report, {.mode = mode, .seed = 9, .threads = 1});
        const std::string expected = support::dumps(alone.bundle.to_dict(), {.indent = 2});
        if (std::string_view(mode) == "all") {
            // Guards the test itself: with few scenarios there might be too little work to spread
            // over threads.
            ASSERT_GT(alone.bundle.scenarios.size(), 30u);
        }
        for (std::size_t threads : {2, 3, 8, 0}) {
            SCOPED_TRACE(threads);
            const auto whole =
                gen.generate_planned(*p.program, p.index, p.report, {.mode = mode, .seed = 9, .threads = threads});
            EXPECT_EQ(support::dumps(whole.bundle.to_dict(), {.indent = 2}), expected);
            PreparingStream stream;
            const auto streamed =
                gen.generate_planned(*p.program, p.index, p.report, {.mode = mode, .seed = 9, .threads = threads}, stream);
            EXPECT_EQ(stream.finish(streamed.bundle), expected);
            // For a thread count of 0 only the text is compared, without a claim that texts were
            // prepared on other threads.
            if (threads > 1) {
                EXPECT_GT(stream.made, 0) << "the building threads prepare the texts";
            }
        }
    }
}

// An error while a fixture is built or prepared on another thread reaches the caller, as one
// on the calling thread does, and no thread is left behind.
TEST(FixtureThreads, AnErrorOnABuildingThreadReachesTheCaller) {
    auto p = analysed(many_files(30));
    const ProgramFixtureGenerator gen;
    // The first fixture, one some way in and a late one. With 60 fixtures in each of more than 30
    // scenarios there are over 1800, so the 900th is reached.
    for (int fail_at : {1, 200, 900}) {
        PreparingStream stream;
        stream.fail_at = fail_at;
        // The type thrown by the preparer must come through unchanged.
        EXPECT_THROW(gen.generate_planned(*p.program, p.index, p.report, {.mode = "all", .seed = 9, .threads = 4}, stream),
                     std::runtime_error)
            << fail_at;
    }
    // A building thread out of memory (its arena may find no address space where the calling
    // thread's still has room) hands its runs to the calling thread: the same bundle.
    const auto alone = gen.generate_planned(*p.program, p.index, p.report, {.mode = "all", .seed = 9, .threads = 1});
    for (int fail_at : {1, 200, 900}) {
        PreparingStream stream;
        stream.fail_at = fail_at;
        stream.out_of_memory = true;
        const auto made = gen.generate_planned(*p.program, p.index, p.report, {.mode = "all", .seed = 9, .threads = 4}, stream);
        // The run whose preparer failed must be neither lost nor written twice, wherever in the
        // output it falls; comparing the whole text shows either.
        EXPECT_EQ(stream.finish(made.bundle), support::dumps(alone.bundle.to_dict(), {.indent = 2})) << fail_at;
    }
    // The stream itself failing on the calling thread stops the builds too.
    struct Failing final : generators::rigmaker::ScenarioStream {
        int fixtures = 0;
        void begin(const FixtureBundle&, const Scenario&) override {}
        void fixture(BoundaryFixture&&) override {
            // The 100th fixture is the 40th of the second scenario, so the failure comes in the
            // middle of a scenario while builds are still under way.
            if (++fixtures == 100) throw std::runtime_error("cannot write");
        }
        void end(std::vector<data::Expectation>) override {}
    } failing;
    EXPECT_THROW(gen.generate_planned(*p.program, p.index, p.report, {.mode = "all", .seed = 9, .threads = 4}, failing),
                 std::runtime_error);
    // A stream whose preparers make the expectations' texts but that cannot take them.
    struct Halfway final : generators::rigmaker::ScenarioStream {
        std::ostringstream text;
        data::BundleJsonWriter writer{text};
        void begin(const FixtureBundle&, const Scenario&) override {}
        void fixture(BoundaryFixture&&) override {}
        void end(std::vector<data::Expectation>) override {}
        // Offers prepared texts but overrides neither prepared nor prepared_end. The run has to
        // end with a logic_error, since going on would silently drop what was prepared.
        std::unique_ptr<generators::rigmaker::FixturePreparer> preparer() override {
            return std::make_unique<generators::rigmaker::FixtureJsonPreparer>(writer.layout_texts());
        }
    } halfway;
    EXPECT_THROW(gen.generate_planned(*p.program, p.index, p.report, {.mode = "all", .seed = 9, .threads = 4}, halfway),
                 std::logic_error);
}

TEST(FixtureSeeds, SubSeedIsTheCrcXorTheSeedBits) {
    // With seed 0 the XOR changes nothing, so the value is the plain CRC of the joined names. It
    // is greater than 2147483647 and would turn negative in a signed 32-bit type.
    EXPECT_EQ(_sub_seed(0, "happy path", "READ", "CUSTFILE"), 3253999608);
    EXPECT_EQ(_sub_seed(0, "a", "b", "c"), 1610330002);
    // All 64 bits of -1 are set, so every bit of the widened CRC is inverted and the result is
    // negative. A seed of 42 touches only low bits and gives 3253999570.
    EXPECT_EQ(_sub_seed(-1, "happy path", "READ", "CUSTFILE"), ~std::int64_t{3253999608});
    EXPECT_EQ(_sub_seed(42, "happy path", "READ", "CUSTFILE"), 3253999608 ^ 42);
    // Names past the joining buffer give the CRC of the same joined text.
    EXPECT_EQ(_sub_seed(0, "a", "b", std::string(200, 'K')), 1495465446);
    // Here the long name is the category and not the key, so the limit is passed in the middle of
    // the joined text.
    EXPECT_EQ(_sub_seed(0, "happy path", std::string(130, 'R'), "CUSTFILE"), 2821400459);
    const auto e = _call_count_expectation({"READ", "CUSTFILE"}, 3);
    EXPECT_EQ(e.to_dict(), Json::parse(R"({"kind": "call_count", "ref": "READ:CUSTFILE", "value": 3,
                                          "note": "derived from this scenario's own generated sequence length"})"));
}

TEST(FixtureExpectations, FieldEqualsSeedsAndEntryParagraph) {
    auto p = analysed(RIG);
    Scenario scenario{.name = "s", .intent = "i"};
    // One layout with the single field WS-RATE, shared by all fixtures of the cases below, as a
    // bundle would share it.
    auto layout = std::make_shared<const std::vector<data::FieldSpec>>(
        std::vector<data::FieldSpec>{p.index.resolve("WS-RATE")->spec});
    // Makes one row per cell given, so the number of arguments decides whether the fixture can
    // seed the fold: only exactly one row fixes a single value for WS-RATE.
    auto fixture = [&](std::vector<std::string> cells) {
        BoundaryFixture f{.ref = {"SQL", "SELECT"}, .direction = "IN", .layout = layout};
        for (auto& cell : cells) {
            data::FixtureRow row;
            row["WS-RATE"] = cell;
            f.sequence.push_back(row);
        }
        return f;
    };
    struct Case {
        std::vector<BoundaryFixture> fixtures;
        std::vector<Expectation> expected;
    };
    const std::string note = "constant-folded from this scenario's own mock-supplied inputs";
    const Case cases[] = {
        {{fixture({"5"})}, {{"field_equals", "WS-TOTAL", std::string("6"), note}}},
        // The later single-row fixture wins; fixtures of 0 or 2 rows seed nothing.
        {{fixture({"5"}), fixture({"8"}), fixture({}), fixture({"1", "2"})},
         {{"field_equals", "WS-TOTAL", std::string("9"), note}}},
        {{fixture({}), fixture({"1", "2"})}, {}},
    };
    // One fold serves all the cases. The last case expects nothing although the one before it
    // folded WS-TOTAL to 9, so a seed left over from an earlier scenario would show.
    analysis::ProgramFold fold(*p.program, p.index);
    for (const auto& c : cases) {
        scenario.fixtures = c.fixtures;
        auto got = ProgramFixtureGenerator::_tier2_expectations(fold, scenario);
        EXPECT_EQ(got, c.expected) << c.fixtures.size();
    }

    struct EntryCase {
        std::string procedure;
        std::optional<std::string> entry;
    };
    // Without a PROCEDURE DIVISION there is no entry. A paragraph before the first section wins
    // over those inside sections, and a section without paragraphs, like S0, is passed over until
    // one is found.
    const EntryCase entries[] = {
        {"", std::nullopt},
        {"PROCEDURE DIVISION.\nFIRST-PARA.\n    DISPLAY 'A'.\nS1 SECTION.\nIN-S1.\n    DISPLAY 'B'.\n", "FIRST-PARA"},
        {"PROCEDURE DIVISION.\nS0 SECTION.\nS1 SECTION.\nIN-S1.\n    DISPLAY 'B'.\n", "IN-S1"},
    };
    for (const auto& c : entries) {
        auto program = parse_fixture("IDENTIFICATION DIVISION.\nPROGRAM-ID. E.\n" + c.procedure);
        EXPECT_EQ(ProgramFixtureGenerator::_entry_paragraph(*program), c.entry) << c.procedure;
    }
}

// Two boundaries fill WS-RATE, the CALL twice over (a repeated column): in a generated bundle
// the fold is seeded with the later fixture's value, as when the scenario's fixtures are
// folded on their own.
TEST(FixtureExpectations, FieldEqualsTakesTheLastSeedAcrossLayouts) {
    auto p = analysed(R"(IDENTIFICATION DIVISION.
PROGRAM-ID. SEEDS.
DATA DIVISION.
WORKING-STORAGE SECTION.
01 WS-RATE       PIC 9(3).
01 WS-TOTAL      PIC 9(5).
PROCEDURE DIVISION.
MAIN-PARA.
    CALL 'GETRATE' USING WS-RATE WS-RATE
    EXEC SQL SELECT RATE INTO :WS-RATE FROM RATES END-EXEC
    COMPUTE WS-TOTAL = WS-RATE + 1
    DISPLAY WS-TOTAL
    STOP RUN.
)");
    const auto bundle = ProgramFixtureGenerator().generate(*p.program, p.index, p.report, 3);
    const Scenario& s = bundle.scenarios.front();
    // Both boundaries must have a fixture, in program order, since the checks below take them by
    // position.
    ASSERT_EQ(s.fixtures.size(), 2u);
    EXPECT_EQ(s.fixtures[0].ref.category, "CALL");
    EXPECT_EQ(s.fixtures[1].ref.category, "SQL");
    const std::string& first = s.fixtures[0].sequence.at(0).at("WS-RATE");
    const std::string& last = s.fixtures[1].sequence.at(0).at("WS-RATE");
    ASSERT_NE(first, last);  // else the seed does not tell the two apart
    // Only the SQL row may count: with 120 from the CALL and 7 from the SQL, WS-TOTAL has to be 8
    // and not 121.
    const std::vector<Expectation> expected = {{"field_equals", "WS-TOTAL", std::to_string(std::stoi(last) + 1),
                                                "constant-folded from this scenario's own mock-supplied inputs"}};
    // Takes just the last expectation; those before it belong to the two boundaries.
    const std::vector<Expectation> folded(s.expectations.end() - 1, s.expectations.end());
    EXPECT_EQ(folded, expected);
    analysis::ProgramFold fold(*p.program, p.index);
    // Folding the finished scenario by itself gives the field_equals alone, and it must agree with
    // what the bundle got while it was being built.
    EXPECT_EQ(ProgramFixtureGenerator::_tier2_expectations(fold, s), expected);
}

}  // namespace
}  // namespace ferrowick::generators::rigmaker
