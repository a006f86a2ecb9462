// Lexing speed on a generated fixed-format program of about 50,000 lines: the whole pipeline
// (detection, normalization, free-format lexing, comment restoration), and its parts.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ferrowick/lexer.h"
#include "ferrowick/parser.h"
#include "ferrowick/preprocess.h"
#include "ferrowick/support/text.h"

namespace {

using namespace ferrowick;

/// One fixed-format card: sequence number, indicator, program text padded to column 72 and an
/// identification area.
std::string card(std::size_t number, char indicator, const std::string& text) {
    // Numbers go up in tens and wrap at a million, so card 12 becomes 000120 and card 100,000
    // becomes 000000. The remainder keeps at most six digits; a seventh would make the unsigned
    // padding length below wrap around.
    std::string seq = std::to_string((number * 10) % 1000000);
    seq.insert(0, 6 - seq.size(), '0');
    std::string line = seq + indicator + text;
    // The sequence number and indicator fill columns 1 to 7, which leaves 65 characters for the
    // text. Only shorter text is padded; longer text is not cut.
    if (line.size() < 72) line.append(72 - line.size(), ' ');
    return line + "BENCHPGM";
}

/// A program of a little over `target_lines` lines with the usual mix: comment lines, data
/// entries with pictures and VALUE literals, continued literals, and procedure statements.
std::string generate_program(std::size_t target_lines) {
    // Cards are collected first because both loops below use the number of lines so far as their
    // stopping test.
    std::vector<std::string> lines;
    std::size_t n = 0;
    // The counter is raised before use, so the first card carries 000010.
    const auto add = [&](char indicator, const std::string& text) { lines.push_back(card(++n, indicator, text)); };
    add('*', " GENERATED PROGRAM FOR LEXER TIMING");
    add(' ', "IDENTIFICATION DIVISION.");
    add(' ', "PROGRAM-ID. BENCHPGM.");
    add(' ', "DATA DIVISION.");
    add(' ', "WORKING-STORAGE SECTION.");
    // The five cards above count towards this third. The limit is tested only between groups of
    // seven cards, so for 50,000 lines the limit is 16,666 and the data part ends at 16,672.
    const std::size_t data_lines = target_lines / 3;
    for (std::size_t i = 0; lines.size() < data_lines; ++i) {
        const std::string id = std::to_string(i);
        add(' ', "01  WS-RECORD-" + id + ".");
        add(' ', "    05  WS-NAME-" + id + "        PIC X(30) VALUE 'NAME " + id + "'.");
        add(' ', "    05  WS-AMOUNT-" + id + "      PIC S9(7)V99 COMP-3 VALUE ZERO.");
        add(' ', "    05  WS-CODE-" + id + "        PIC XX VALUE X'1F'.");
        // The literal is left open here and resumes on the next card, whose hyphen in the
        // indicator column and fresh quote mark the continuation. Nothing may come between these
        // two cards.
        add(' ', "    05  WS-TEXT-" + id + "        PIC X(80) VALUE 'A LONG TEXT THAT DOES NOT FIT");
        add('-', "    ' ON ONE LINE AND GOES ON'.");
        add('*', " FIELD GROUP " + id + " ENDS HERE");
    }
    add(' ', "PROCEDURE DIVISION.");
    // Paragraphs come in whole groups of eight cards, so a target of 50,000 ends at 50,001 lines.
    for (std::size_t i = 0; lines.size() < target_lines; ++i) {
        const std::string id = std::to_string(i);
        add(' ', "P" + id + "-PARA.");
        add(' ', "    MOVE WS-NAME-" + id + " TO WS-TEXT-" + id);
        add(' ', "    COMPUTE WS-AMOUNT-" + id + " = WS-AMOUNT-" + id + " * 1.05 + 12");
        add(' ', "    IF WS-CODE-" + id + " = \"AB\" AND WS-AMOUNT-" + id + " > 100.50");
        add(' ', "        DISPLAY 'AMOUNT ' WS-AMOUNT-" + id + " *> floating remark");
        add(' ', "    ELSE");
        add(' ', "        PERFORM P" + id + "-PARA UNTIL WS-AMOUNT-" + id + " >= 99");
        add(' ', "    END-IF.");
    }
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

// Generated on the first call and shared. The benchmarks call it before their timed loops, so
// generation is not measured.
const std::string& program() {
    static const std::string text = generate_program(50000);
    return text;
}

// Takes the bytes and tokens of a single iteration. Bytes are multiplied by the iteration count
// here, while the counter flag does the same for tokens.
void report(benchmark::State& state, std::size_t bytes, std::size_t tokens) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["tokens_per_second"] =
        benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["tokens"] = static_cast<double>(tokens);
    state.counters["lines"] = static_cast<double>(support::splitlines(program()).size());
}

// Each iteration overwrites the token count, so the report gets the count of one run and not a
// sum.
void BM_LexerPipeline(benchmark::State& state) {
    const std::string& source = program();
    std::size_t tokens = 0;
    for (auto _ : state) {
        TokenizeResult result = _tokenize_source(source);
        tokens = result.tokens.size();
        benchmark::DoNotOptimize(result);
    }
    report(state, source.size(), tokens);
}
BENCHMARK(BM_LexerPipeline)->Unit(benchmark::kMillisecond);

void BM_LexerNormalize(benchmark::State& state) {
    const std::string& source = program();
    for (auto _ : state) {
        // Splitting into lines is inside the loop, so this time covers both the split and the
        // normalization.
        const auto lines = support::splitlines(source);
        benchmark::DoNotOptimize(preprocess::normalize_fixed_format(lines));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}
BENCHMARK(BM_LexerNormalize)->Unit(benchmark::kMillisecond);

void BM_LexerFreeFormat(benchmark::State& state) {
    // Normalized once before the loop, which leaves only the lexer to be timed.
    const std::string normalized = preprocess::normalize_fixed_format(support::splitlines(program()));
    std::size_t tokens = 0;
    for (auto _ : state) {
        // A new lexer is made for each iteration, so its construction and destruction are timed
        // too.
        CobolLexer lexer(normalized, "<bench>", plugins::DialectType::MAINFRAMEDIALECT, true);
        tokens = lexer.tokenize().size();
        benchmark::DoNotOptimize(lexer.tokens);
    }
    // The rate is based on the normalized text, whose size may differ from the source's, so
    // compare bytes per second with the other benchmarks with care.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * normalized.size()));
    state.counters["tokens_per_second"] =
        benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LexerFreeFormat)->Unit(benchmark::kMillisecond);

void BM_LexerFixedFormatDirect(benchmark::State& state) {
    const std::string& source = program();
    std::size_t tokens = 0;
    for (auto _ : state) {
        // Gets the fixed-format source as it stands, with the constructor's defaults, so its byte
        // rate has the same base as the whole pipeline's.
        CobolLexer lexer(source);
        tokens = lexer.tokenize().size();
        benchmark::DoNotOptimize(lexer.tokens);
    }
    report(state, source.size(), tokens);
}
BENCHMARK(BM_LexerFixedFormatDirect)->Unit(benchmark::kMillisecond);

// Times the format detection alone on the full text. It sets no byte or token counters, so only
// the time per call is reported.
void BM_DetectFixedFormat(benchmark::State& state) {
    const std::string& source = program();
    for (auto _ : state) benchmark::DoNotOptimize(_detect_fixed_format(source));
}
BENCHMARK(BM_DetectFixedFormat)->Unit(benchmark::kMicrosecond);

}  // namespace
