// The profiling scope: its rows (recursion, ties, top_n), peak memory, CPU times, both JSON
// forms, the dump and its reading back, repeated scopes, failures inside and while leaving, and
// the guards at the library's entry points.
#include "ferrowick/profiling.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "ferrowick/analysis/assignfit.h"
#include "ferrowick/analysis/assignwatch.h"
#include "ferrowick/analysis/callableservices.h"
#include "ferrowick/analysis/callargaudit.h"
#include "ferrowick/analysis/edgeledger.h"
#include "ferrowick/analysis/embedbinding.h"
#include "ferrowick/analysis/hierdbprobe.h"
#include "ferrowick/analysis/idlefields.h"
#include "ferrowick/analysis/redundancy.h"
#include "ferrowick/analysis/reentryhazard.h"
#include "ferrowick/analysis/routegraph.h"
#include "ferrowick/analysis/unreachables.h"
#include "ferrowick/core/exceptions.h"
#include "ferrowick/generators/data/storagemap.h"
#include "ferrowick/generators/rigmaker.h"
#include "ferrowick/parser.h"
#include "ferrowick/support/alloctrace.h"
#include "ferrowick/support/json.h"
#include "ferrowick/support/profiler.h"
#include "temp_workdir.h"

namespace ferrowick {
namespace {

namespace fs = std::filesystem;
using support::FunctionStats;

// Recurses `depth` more times below the first call, so one outside call makes depth + 1 calls.
int recurse(int depth) {
    // The guard records each entry, nested ones included, while a scope is recording. It must come
    // before the recursion for the inner calls to count as non-primitive.
    FERROWICK_PROFILE_FUNCTION();
    return depth == 0 ? 0 : 1 + recurse(depth - 1);
}

// A guarded function with no work of its own, so tests can count exactly which calls a scope
// recorded.
void leaf() { FERROWICK_PROFILE_FUNCTION(); }

// Row labels have the form file:line(name). Matching the closing part with both parentheses keeps
// `parse_cobol` from finding the row of `parse_cobol_file`. The pointer leads into `result` and is
// good only while that result is neither replaced nor destroyed; a missing row gives null.
const FunctionProfile* row_named(const ProfilingResult& result, std::string_view name) {
    for (const FunctionProfile& row : result.top_functions) {
        if (row.function.ends_with("(" + std::string(name) + ")")) return &row;
    }
    return nullptr;
}

using ProfilerContextTest = testing_support::InTempWorkdir;

TEST_F(ProfilerContextTest, RecursionCountsCallsAndOnePrimitiveCall) {
    ProfilerContext context;
    // `run` hands back what the callable returns. recurse(9) adds 1 at nine levels, so it returns
    // 9 after 10 calls.
    EXPECT_EQ(context.run([] { return recurse(9); }), 9);
    ASSERT_TRUE(context.result);
    const FunctionProfile* row = row_named(*context.result, "ferrowick::{anonymous}::recurse");
    ASSERT_NE(row, nullptr) << context.result->to_json();
    EXPECT_EQ(row->calls, 10);
    // Cumulative time is divided by primitive calls, of which there is one, so the two are exactly
    // equal. Own time is divided by all 10 calls.
    EXPECT_EQ(row->per_call_cumul_s, row->cumul_time_s);
    EXPECT_DOUBLE_EQ(row->per_call_total_s, row->total_time_s / 10);
    // The small allowance covers rounding when own times are summed over the calls.
    EXPECT_LE(row->total_time_s, row->cumul_time_s + 1e-12);
    EXPECT_NE(row->function.find("tests/profiling_test.cpp:"), std::string::npos) << row->function;
    EXPECT_GE(context.result->wall_clock_s, row->cumul_time_s);
}

TEST(ProfilerRows, OrderTiesTopNAndZeroCounts) {
    const auto stats = [](const char* name, std::int64_t primitive, std::int64_t calls, double total, double cumul) {
        return FunctionStats{"jobs/scan.src", 12, name, primitive, calls, total, cumul};
    };
    // b shows both divisors: 1.0 own time over 4 calls is 0.25, and 3.0 cumulative over 2
    // primitive calls is 1.5. These values are exact in binary, so whole rows can be compared for
    // equality.
    const std::vector<FunctionStats> listed = {stats("a", 1, 1, 0.5, 1.0), stats("b", 2, 4, 1.0, 3.0),
                                               stats("c", 1, 1, 0.25, 1.0), stats("d", 0, 0, 0.0, 0.0)};
    const std::vector<FunctionProfile> all = top_function_rows(listed, 50);
    ASSERT_EQ(all.size(), 4U);
    // Most cumulative time first; equal times keep the profiler's order (a before c).
    EXPECT_EQ(all[0], (FunctionProfile{"jobs/scan.src:12(b)", 4, 1.0, 3.0, 0.25, 1.5}));
    EXPECT_EQ(all[1].function, "jobs/scan.src:12(a)");
    EXPECT_EQ(all[2].function, "jobs/scan.src:12(c)");
    // Zero counts give 0.0 per call, without dividing.
    EXPECT_EQ(all[3], (FunctionProfile{"jobs/scan.src:12(d)", 0, 0.0, 0.0, 0.0, 0.0}));
    // The cut comes after sorting, and a zero or negative limit gives no rows instead of failing.
    EXPECT_EQ(top_function_rows(listed, 2).size(), 2U);
    EXPECT_TRUE(top_function_rows(listed, 0).empty());
    EXPECT_TRUE(top_function_rows(listed, -3).empty());
}

TEST(ProfilerRows, CpuDifferenceNeverBelowZero) {
    EXPECT_EQ(detail::cpu_delta(1.0, 1.5), 0.5);
    EXPECT_EQ(detail::cpu_delta(1.0, 1.0), 0.0);
    // A later reading below the earlier one would give -0.75; it is held at 0.0.
    EXPECT_EQ(detail::cpu_delta(1.0, 0.25), 0.0);
}

TEST(ProfilingResultJson, BothFormsAndKeyOrder) {
    // The initializer has the rows before the dump path, but the JSON writes `prof_file` ahead of
    // `top_functions`. The key order is part of what is checked.
    const ProfilingResult result{1.5, std::nullopt, std::nullopt, 0.5,
                                 {FunctionProfile{"f.cpp:3(g)", 2, 1e-05, 2.0, 5e-06, 2.0}}, "out/p.json"};
    // The compact form has no blanks. Whole numbers keep their ".0", small ones use a two-digit
    // exponent, and CPU times that are not there become null.
    EXPECT_EQ(result.to_json(true),
              R"json({"wall_clock_s":1.5,"cpu_user_s":null,"cpu_system_s":null,"peak_memory_mb":0.5,)json"
              R"json("prof_file":"out/p.json","top_functions":[{"function":"f.cpp:3(g)","calls":2,)json"
              R"json("total_time_s":1e-05,"cumul_time_s":2.0,"per_call_total_s":5e-06,"per_call_cumul_s":2.0}]})json");
    EXPECT_EQ(result.to_json(),
              "{\n  \"wall_clock_s\": 1.5,\n  \"cpu_user_s\": null,\n  \"cpu_system_s\": null,\n"
              "  \"peak_memory_mb\": 0.5,\n  \"prof_file\": \"out/p.json\",\n  \"top_functions\": [\n    {\n"
              "      \"function\": \"f.cpp:3(g)\",\n      \"calls\": 2,\n      \"total_time_s\": 1e-05,\n"
              "      \"cumul_time_s\": 2.0,\n      \"per_call_total_s\": 5e-06,\n      \"per_call_cumul_s\": 2.0\n"
              "    }\n  ]\n}");
    // A CPU time of 0.0 is a measured value and must be written as a number, not as null.
    const ProfilingResult empty{0.0, 0.25, 0.0, 0.0, {}, std::nullopt};
    EXPECT_EQ(empty.to_json(true),
              R"({"wall_clock_s":0.0,"cpu_user_s":0.25,"cpu_system_s":0.0,"peak_memory_mb":0.0,)"
              R"("prof_file":null,"top_functions":[]})");
    // In the indented form an empty list stays on one line as well.
    EXPECT_NE(empty.to_json().find("\"top_functions\": []"), std::string::npos);
}

TEST_F(ProfilerContextTest, PeakMemoryOfTracedBlocks) {
    ProfilerContext context;
    // The block escapes through a volatile pointer, so that no optimiser drops the allocation.
    static char* volatile escaped = nullptr;
    context.run([] {
        // The block is 1048576 bytes and is freed when the lambda ends, so a reading of current
        // memory on leaving would miss it. Only the recorded peak shows it.
        const auto block = std::make_unique<char[]>(1048576);
        escaped = block.get();
    });
    EXPECT_NE(escaped, nullptr);
    ASSERT_TRUE(context.result);
    EXPECT_GE(context.result->peak_memory_mb, 1.0);
    // The upper bound leaves less than 0.05 for whatever else is allocated inside the scope, the
    // profiler's own records included if they are traced.
    EXPECT_LT(context.result->peak_memory_mb, 1.05);
    EXPECT_FALSE(support::alloctrace::is_tracing());
    // With the facility, both CPU times are there and not negative.
    ASSERT_TRUE(detail::CPU_TIMES_AVAILABLE);
    // Both optionals are asserted before they are dereferenced below.
    ASSERT_TRUE(context.result->cpu_user_s && context.result->cpu_system_s);
    EXPECT_GE(*context.result->cpu_user_s, 0.0);
    EXPECT_GE(*context.result->cpu_system_s, 0.0);
}

// The test program uses the library's allocation functions, so the profiler has nothing to say.
TEST_F(ProfilerContextTest, TracingIsInEffectForAProgramLinkedAsUsual) {
    EXPECT_TRUE(support::alloctrace::in_effect());
}

TEST_F(ProfilerContextTest, TracingStartedOutsideStaysOnAndKeepsItsPeak) {
    support::alloctrace::start();
    // These two megabytes are allocated and freed before the scope begins. They can show in its
    // result only if entering does not reset a peak from tracing that was already on.
    auto before = std::make_unique<char[]>(2 * 1048576);
    before.reset();
    ProfilerContext context;
    context.run([] {});
    // The scope stops only tracing that it started itself.
    EXPECT_TRUE(support::alloctrace::is_tracing());
    EXPECT_GE(context.result->peak_memory_mb, 2.0);
    // Tracing belongs to the test here, so the test must end it; otherwise it would stay on for
    // tests that expect it off.
    support::alloctrace::stop();
    EXPECT_FALSE(support::alloctrace::is_tracing());
}

TEST_F(ProfilerContextTest, DumpIsWrittenAndReadsBack) {
    // Neither directory exists yet, so leaving the scope has to create both before it writes the
    // dump.
    ProfilerContext context(0, "deep/er/prof.json");
    context.run([] { leaf(); });
    ASSERT_TRUE(context.result);
    EXPECT_TRUE(context.result->top_functions.empty());  // top_n 0: no rows, the dump all the same
    EXPECT_EQ(context.result->prof_file, "deep/er/prof.json");
    // The dump holds the profiler's full statistics, not the rows cut by top_n, which is why leaf
    // is found although `top_functions` is empty.
    const std::vector<FunctionStats> stats = support::load_stats("deep/er/prof.json");
    ASSERT_EQ(stats.size(), 1U);
    EXPECT_EQ(stats[0].function, "ferrowick::{anonymous}::leaf");
    EXPECT_EQ(stats[0].calls, 1);
    EXPECT_EQ(stats[0].primitive_calls, 1);
    EXPECT_TRUE(stats[0].file.ends_with("tests/profiling_test.cpp")) << stats[0].file;

    // A scope that recorded no guarded call still writes a dump, and that dump reads back as an
    // empty list.
    ProfilerContext bare(5, "bare.json");
    bare.run([] {});
    EXPECT_TRUE(fs::is_regular_file("bare.json"));
    EXPECT_TRUE(support::load_stats("bare.json").empty());
    ProfilerContext none(5, "");
    none.run([] {});
    EXPECT_EQ(none.result->prof_file, "");
    // Counts the top level only, so deep/er/prof.json adds one entry, and the third context must
    // add none.
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 2);  // deep, bare.json
}

TEST_F(ProfilerContextTest, LoadStatsRejectsOtherFiles) {
    write("other.json", R"({"format": "something else"})");
    // The header is accepted, but the row has a number for its file and lacks the other fields, so
    // the rows need checking of their own.
    write("rows.json", R"({"format": "ferrowick-function-profile", "version": 1, "functions": [{"file": 1}]})");
    write("text.txt", "not json");
    EXPECT_THROW(support::load_stats("other.json"), ValueError);
    EXPECT_THROW(support::load_stats("rows.json"), ValueError);
    // Text that is not JSON fails in the JSON reader with its own error type, before the format is
    // looked at. A file that cannot be opened gives a system error instead.
    EXPECT_THROW(support::load_stats("text.txt"), support::JsonError);
    EXPECT_THROW(support::load_stats("missing.json"), std::system_error);
}

TEST_F(ProfilerContextTest, SecondScopeAccumulatesAndReplacesTheResult) {
    ProfilerContext context(50, "p.json");
    context.run([] { leaf(); });
    // A copy, because the next run replaces `context.result`.
    const ProfilingResult first = *context.result;
    context.run([] {
        leaf();
        leaf();
    });
    EXPECT_EQ(row_named(first, "ferrowick::{anonymous}::leaf")->calls, 1);
    // Statistics add up over the scopes of one context: 1 call from the first and 2 from the
    // second. The dump is overwritten with the same total.
    EXPECT_EQ(row_named(*context.result, "ferrowick::{anonymous}::leaf")->calls, 3);
    EXPECT_EQ(support::load_stats("p.json")[0].calls, 3);
    EXPECT_NE(*context.result, first);
}

TEST_F(ProfilerContextTest, ExceptionInsideTheScope) {
    ProfilerContext context;
    EXPECT_THROW(context.run([] {
        leaf();
        throw std::runtime_error("inside");
    }),
                 std::runtime_error);
    ASSERT_TRUE(context.result);
    // The result is made even though the callable threw, and the call before the throw is in it.
    EXPECT_EQ(row_named(*context.result, "ferrowick::{anonymous}::leaf")->calls, 1);
    EXPECT_FALSE(support::alloctrace::is_tracing());
    leaf();  // the profiler is off again
    // An empty scope rebuilds the result from what was gathered so far. If the call made between
    // the scopes had been recorded, the count would be 2.
    context.run([] {});
    EXPECT_EQ(row_named(*context.result, "ferrowick::{anonymous}::leaf")->calls, 1);
}

TEST_F(ProfilerContextTest, LeavingFailureReachesTheCallerInPlaceOfTheScopes) {
    // A regular file named plain makes it impossible to create the directory plain/sub, so the
    // dump fails while the scope is being left.
    write("plain", "x");
    ProfilerContext context(50, "plain/sub/p.json");
    EXPECT_THROW(context.run([] { leaf(); }), fs::filesystem_error);
    // A failed leave publishes no result, but tracing must still have been switched off.
    EXPECT_FALSE(context.result);
    EXPECT_FALSE(support::alloctrace::is_tracing());
    // The scope's own failure gives way to the leaving failure.
    EXPECT_THROW(context.run([] { throw std::runtime_error("inside"); }), fs::filesystem_error);
    EXPECT_FALSE(context.result);
    leaf();
    // The context stays usable once the dump can be written.
    fs::remove("plain");
    context.run([] {});
    ASSERT_TRUE(context.result);
    // The one call comes from the first scope, whose statistics survive its failed dump. The
    // second scope threw without calling leaf, and the call after it was outside.
    EXPECT_EQ(row_named(*context.result, "ferrowick::{anonymous}::leaf")->calls, 1);
}

TEST_F(ProfilerContextTest, EnterAndLeaveMustAlternate) {
    ProfilerContext context;
    EXPECT_THROW(context.leave(), std::logic_error);
    context.enter();
    // The refused second enter leaves the open scope as it was, so the leave that follows still
    // succeeds and produces a result.
    EXPECT_THROW(context.enter(), std::logic_error);
    context.leave();
    EXPECT_TRUE(context.result);
    {
        ProfilerContext abandoned;
        // Never left: the destructor at the end of the block has to end the scope, tracing
        // included.
        abandoned.enter();
    }
    EXPECT_FALSE(support::alloctrace::is_tracing());
    // A guarded call after the abandoned context is gone. There is nothing to compare; the call
    // just has to return normally.
    leaf();
}

TEST_F(ProfilerContextTest, NestedContextsHandRecordingBack) {
    ProfilerContext outer;
    ProfilerContext inner;
    outer.run([&] {
        leaf();
        // While the inner scope runs, recording belongs to it alone, and it returns to the outer
        // one afterwards. The three calls are split 1 to 2 and none is counted twice.
        inner.run([] { leaf(); });
        leaf();
    });
    EXPECT_EQ(row_named(*inner.result, "ferrowick::{anonymous}::leaf")->calls, 1);
    EXPECT_EQ(row_named(*outer.result, "ferrowick::{anonymous}::leaf")->calls, 2);
    EXPECT_FALSE(support::alloctrace::is_tracing());
}

TEST_F(ProfilerContextTest, LibraryEntryPointsAreGuarded) {
    write("SMALL.cbl",
          "       IDENTIFICATION DIVISION.\n       PROGRAM-ID. SMALL.\n       PROCEDURE DIVISION.\n"
          "       MAIN-PARA.\n           DISPLAY 'HI'\n           STOP RUN.\n");
    ProfilerContext context;
    // The parse result passes through `run` unchanged, so the scope can wrap the call directly.
    const ParseResult parsed = context.run([] { return parse_cobol_file("SMALL.cbl"); });
    ASSERT_NE(parsed.ast, nullptr);
    const ProfilingResult& result = *context.result;
    // Reading a file goes through `parse_cobol` and the tokenizer, so one outside call must show
    // as one call in each of the three rows.
    for (const char* name : {"ferrowick::parse_cobol_file", "ferrowick::parse_cobol",
                             "ferrowick::detail::CobolLexerPure::tokenize"}) {
        const FunctionProfile* row = row_named(result, name);
        ASSERT_NE(row, nullptr) << name << " in " << result.to_json();
        EXPECT_EQ(row->calls, 1) << name;
    }
    // The outermost call comes first: its cumulative time holds the others'.
    EXPECT_TRUE(result.top_functions[0].function.ends_with("(ferrowick::parse_cobol_file)"));
    const std::string& label = result.top_functions[0].function;
    // The path is searched for anywhere in the label, while the next check refuses one that climbs
    // out with "../".
    EXPECT_NE(label.find("src/ferrowick/parser/frontend.cpp:"), std::string::npos) << label;
    EXPECT_FALSE(label.starts_with("../")) << label;
}

// Each analysis's public entry shows as one row per program it was run on.
TEST(ProfilerContextAnalyses, AnalysisEntryPointsAreGuarded) {
    // Parsed before the scope opens, which keeps the parser's rows out of the result.
    const ParseResult parsed = parse_cobol(
        "       IDENTIFICATION DIVISION.\n       PROGRAM-ID. SMALL.\n       PROCEDURE DIVISION.\n"
        "       MAIN-PARA.\n           CALL 'SUB'\n           STOP RUN.\n");
    ASSERT_NE(parsed.ast, nullptr);
    models::CobolProgram& program = *parsed.ast;
    // A limit of 100 leaves room for nested analyses too, so that no expected row is cut off.
    ProfilerContext context(100);
    context.run([&] {
        analysis::Assignfit().check(program);
        analysis::DynamicCallAnalyzer().analyze(program);
        analysis::LanguageEnvironmentAnalyzer().analyze(program);
        analysis::Callargaudit().check(program);
        analysis::HostVariableResolver().resolve(parsed.ast);
        analysis::Hierdbprobe().analyze(program);
        analysis::UnusedVariableAnalyzer().analyze(program);
        analysis::RedundancyAnalyzer().analyze(program);
        analysis::ReentryhazardAnalyzer().analyze(program);
    });
    const ProfilingResult& result = *context.result;
    // Calls made by other analyses count too: redundancy runs the unreachable-code analysis,
    // which reads the control-flow report, and the hazard analysis runs the tracker and the
    // report.
    const std::pair<const char*, std::int64_t> rows[] = {
        {"ferrowick::analysis::Assignfit::check", 1},
        {"ferrowick::analysis::DynamicCallAnalyzer::analyze", 2},
        {"ferrowick::analysis::LanguageEnvironmentAnalyzer::analyze", 1},
        {"ferrowick::analysis::Callargaudit::check", 1},
        {"ferrowick::analysis::HostVariableResolver::resolve", 1},
        {"ferrowick::analysis::Hierdbprobe::analyze", 1},
        {"ferrowick::analysis::UnusedVariableAnalyzer::analyze", 2},
        {"ferrowick::analysis::RedundancyAnalyzer::analyze", 1},
        {"ferrowick::analysis::UnreachablesAnalyzer::analyze", 1},
        {"ferrowick::analysis::routegraph::RoutegraphAnalyzer::analyze", 2},
        {"ferrowick::analysis::ReentryhazardAnalyzer::analyze", 1},
    };
    // The unreachable-code and route graph analyzers are not called in the scope itself; their
    // rows come only from other analyses. The counts therefore change when one analysis starts or
    // stops using another.
    for (const auto& [name, calls] : rows) {
        const FunctionProfile* row = row_named(result, name);
        ASSERT_NE(row, nullptr) << name << " in " << result.to_json();
        EXPECT_EQ(row->calls, calls) << name;
    }
}

// Each step of the test-data chain shows as its own row when a bundle is generated.
TEST(ProfilerContextAnalyses, TestDataChainStepsAreGuarded) {
    // The ACCEPT and the comparison with 5 give the chain an input field and a branch to work on.
    const ParseResult parsed = parse_cobol(
        "       IDENTIFICATION DIVISION.\n       PROGRAM-ID. SMALL.\n       DATA DIVISION.\n"
        "       WORKING-STORAGE SECTION.\n       01 WS-Q PIC 9(3).\n       PROCEDURE DIVISION.\n"
        "       MAIN-PARA.\n           ACCEPT WS-Q\n           IF WS-Q > 5 DISPLAY WS-Q END-IF\n"
        "           STOP RUN.\n");
    ASSERT_NE(parsed.ast, nullptr);
    ProfilerContext context(100);
    context.run([&] {
        // The order matters: the ledger needs the storage index, and the generator takes both the
        // index and the report.
        auto index = generators::data::StoragemapIndex::build(parsed.ast);
        auto report = analysis::EdgeledgerAnalyzer().analyze(*parsed.ast, index);
        generators::rigmaker::ProgramFixtureGenerator().generate_with_scenarios(*parsed.ast, index, report,
                                                                                {.mode = "all", .seed = 1});
    });
    const ProfilingResult& result = *context.result;
    // Only the presence of each row is checked, not how often a step ran. A missing name does not
    // stop the loop, so one run lists them all.
    for (const char* name : {"ferrowick::generators::data::StoragemapIndex::build",
                             "ferrowick::analysis::EdgeledgerAnalyzer::analyze",
                             "ferrowick::analysis::ConstraintExtractor::extract", "ferrowick::analysis::solve",
                             "ferrowick::analysis::ProgramFold::fold",
                             "ferrowick::generators::scenarios::ScenarioPlanner::plan",
                             "ferrowick::generators::rigmaker::ProgramFixtureGenerator::generate_with_scenarios"}) {
        EXPECT_NE(row_named(result, name), nullptr) << name << " in " << result.to_json();
    }
}

TEST(ProfilerNames, ShortFunctionNames) {
    // The name is what stands between the return type and the parameter list. Blanks and commas
    // inside angle brackets, a nested parameter list as in `ns::h`, a trailing const and a "[with
    // ...]" part must not mislead the cut. A signature without parentheses, such as main, comes
    // back whole.
    const std::pair<const char*, const char*> cases[] = {
        {"ferrowick::ParseResult ferrowick::parse_cobol(std::string_view, const ferrowick::ParseOptions&)",
         "ferrowick::parse_cobol"},
        {"std::vector<ferrowick::Token>& ferrowick::detail::CobolLexerPure::tokenize()",
         "ferrowick::detail::CobolLexerPure::tokenize"},
        {"int {anonymous}::recurse(int)", "{anonymous}::recurse"},
        {"std::map<int, int> ns::f(std::pair<int, int>) const", "ns::f"},
        {"void ns::g(T) [with T = std::vector<int>]", "ns::g"},
        {"int* ns::h(void (*)(int))", "ns::h"},
        {"main", "main"},
    };
    for (const auto& [signature, name] : cases) EXPECT_EQ(support::short_function_name(signature), name) << signature;
}

}  // namespace
}  // namespace ferrowick
