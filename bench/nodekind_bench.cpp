// A kind test on every node of the generated 50,000-line program: the chain of class tests an
// analysis runs per statement, by node_cast (a kind compare) and by dynamic_cast (a walk of the
// type information), and the look-up of every statement by type name. The parse happens once,
// outside the timing.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "benchkit.h"
#include "ferrowick/models/program.h"
#include "ferrowick/models/statements.h"
#include "ferrowick/parser.h"

namespace {

using namespace ferrowick;
using namespace ferrowick::models::statements;

struct Parsed {
    std::shared_ptr<models::CobolProgram> program;
    std::vector<const models::ASTNode*> nodes;
};

const Parsed& parsed() {
    static const Parsed once = [] {
        Parsed out;
        out.program = parse_cobol(ferrowick::bench::program(50000), {.filename = "PARSEBEN.cbl"}).ast;
        out.program->traverse_depth_first([&](const models::ASTNode& node) { out.nodes.push_back(&node); });
        return out;
    }();
    return once;
}

// Which of eight statement classes a node is (0 for none), tested in a fixed order.
template <class Test>
int class_of(const models::ASTNode* node, Test&& is) {
    if (is(std::type_identity<MoveStatement>{}, node)) return 1;
    if (is(std::type_identity<ComputeStatement>{}, node)) return 2;
    if (is(std::type_identity<IfStatement>{}, node)) return 3;
    if (is(std::type_identity<DisplayStatement>{}, node)) return 4;
    if (is(std::type_identity<IOReadStatement>{}, node)) return 5;
    if (is(std::type_identity<PerformStatement>{}, node)) return 6;
    if (is(std::type_identity<AddStatement>{}, node)) return 7;
    if (is(std::type_identity<CallStatement>{}, node)) return 8;
    return 0;
}

template <class Test>
void run_dispatch(benchmark::State& state, Test&& is) {
    const auto& nodes = parsed().nodes;
    for (auto _ : state) {
        int sum = 0;
        for (const models::ASTNode* node : nodes) sum += class_of(node, is);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["nodes/s"] = benchmark::Counter(static_cast<double>(nodes.size()),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

void BM_DispatchByNodeCast(benchmark::State& state) {
    run_dispatch(state, []<class T>(std::type_identity<T>, const models::ASTNode* node) {
        return models::node_cast<T>(node) != nullptr;
    });
}
BENCHMARK(BM_DispatchByNodeCast)->Unit(benchmark::kMillisecond);

void BM_DispatchByDynamicCast(benchmark::State& state) {
    run_dispatch(state, []<class T>(std::type_identity<T>, const models::ASTNode* node) {
        return dynamic_cast<const T*>(node) != nullptr;
    });
}
BENCHMARK(BM_DispatchByDynamicCast)->Unit(benchmark::kMillisecond);

void BM_FindAllStatementsByTypeName(benchmark::State& state) {
    const auto procedure = parsed().program->procedure_division();
    for (auto _ : state) benchmark::DoNotOptimize(procedure->find_all_by_type("Statement").size());
}
BENCHMARK(BM_FindAllStatementsByTypeName)->Unit(benchmark::kMillisecond);

}  // namespace
