// The generated program shapes of the scaling benchmarks, N paragraphs each (see
// analysis_scaling_bench.cpp for what each shape is), as fixed-format card decks; also written
// to files by ferrowick_write_program, so that the command line can be measured on them.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "benchcards.h"

namespace ferrowick::bench {

// Builds one COBOL program as text from a shape and a paragraph count n. shape_program writes the
// divisions and MAIN-PARA, then paragraphs 0 to n - 1 whose bodies depend on the shape; para forms
// the name both where a paragraph is defined and where it is referred to. shape_named finds a
// shape by its position in SHAPE_NAMES, so the enumerators and the names must stay in the same
// order.
enum Shape : int { CYCLE, GOTO_WEB, CHAIN, DIAMOND, CLONES, FILES, BRANCHES };

inline std::string para(std::size_t i) { return "P" + std::to_string(i); }

inline std::string shape_program(Shape shape, std::size_t n) {
    CardDeck deck("SCALING");
    const auto add = [&](const std::string& text) { deck.add(text); };
    // MAIN-PARA opens F0 in every shape, so the shapes other than FILES still need one file.
    const std::size_t files = shape == FILES ? n : 1;
    add("IDENTIFICATION DIVISION.");
    add("PROGRAM-ID. SCALING.");
    add("ENVIRONMENT DIVISION.");
    add("INPUT-OUTPUT SECTION.");
    add("FILE-CONTROL.");
    for (std::size_t f = 0; f < files; ++f) add("    SELECT F" + std::to_string(f) + " ASSIGN TO D" + std::to_string(f) + ".");
    add("DATA DIVISION.");
    add("FILE SECTION.");
    for (std::size_t f = 0; f < files; ++f) {
        add("FD  F" + std::to_string(f) + ".");
        add("01  R" + std::to_string(f) + " PIC X(80).");
    }
    add("WORKING-STORAGE SECTION.");
    add("01  WS-K PIC 9.");
    add("01  WS-A PIC X(10).");
    add("01  WS-B PIC 9(5).");
    add("PROCEDURE DIVISION.");
    add("MAIN-PARA.");
    add("    OPEN INPUT F0");
    if (shape == FILES) {
        // P0 opens F0 itself in this shape, so the main line closes it before the first PERFORM.
        add("    CLOSE F0");
        for (std::size_t i = 0; i < n; ++i) add("    PERFORM " + para(i));
    } else {
        add("    PERFORM " + para(0));
    }
    add("    CLOSE F0");
    add("    STOP RUN.");
    for (std::size_t i = 0; i < n; ++i) {
        add(para(i) + ".");
        switch (shape) {
            case CYCLE:
                add("    READ F0");
                // The modulo closes the ring: with n = 1000, P999 performs P0.
                add("    PERFORM " + para((i + 1) % n) + ".");
                break;
            case GOTO_WEB:
                // WS-K runs from 0 to 3: 1 to 3 pick a target, 0 picks none and control drops out
                // of the end of the paragraph. With n = 1000, P2 lists P15, P31 and P73 and goes
                // to P31.
                add("    MOVE " + std::to_string(i % 4) + " TO WS-K");
                add("    GO TO " + para((i * 7 + 1) % n) + " " + para((i * 13 + 5) % n) + " " +
                    para((i * 31 + 11) % n) + " DEPENDING ON WS-K.");
                break;
            case CHAIN:
                add("    READ F0");
                // The last paragraph performs nothing, as the next name would not exist.
                if (i + 1 < n) add("    PERFORM " + para(i + 1));
                add("    GOBACK.");
                break;
            case DIAMOND:
                add("    READ F0");
                // The number of paths grows like the Fibonacci numbers: 5 lead from P0 to P4. A
                // walk that follows each path separately takes exponential time.
                if (i + 1 < n) add("    PERFORM " + para(i + 1));
                if (i + 2 < n) add("    PERFORM " + para(i + 2));
                add("    GOBACK.");
                break;
            case CLONES: {
                // Every third paragraph differs in its names only; the others are exact copies.
                const std::string a = i % 3 == 0 ? "WS-A" : "WS-B";
                add("    MOVE 1 TO " + a);
                add("    ADD 2 TO " + a);
                add("    DISPLAY " + a);
                add("    GOBACK.");
                break;
            }
            case FILES: {
                const std::string f = "F" + std::to_string(i);
                add("    OPEN INPUT " + f);
                add("    READ " + f + " AT END DISPLAY 'END' END-READ");
                add("    CLOSE " + f + ".");
                break;
            }
            case BRANCHES:
                // The modulo keeps the literal at 8999 or less, within the five digits of WS-B;
                // P9001 compares with 1.
                add("    IF WS-B > " + std::to_string(i % 9000));
                add("        MOVE 'A' TO WS-A");
                add("    ELSE");
                add("        DISPLAY 'B'");
                add("    END-IF");
                add("    EVALUATE WS-K");
                add("        WHEN 1 MOVE 1 TO WS-B");
                add("        WHEN 2 DISPLAY WS-B");
                add("        WHEN OTHER CONTINUE");
                add("    END-EVALUATE.");
                break;
        }
    }
    return deck.text();
}

// The shapes by the names the comment of the scaling benchmarks gives them.
inline constexpr std::array<std::string_view, 7> SHAPE_NAMES = {"cycle", "goto_web", "chain", "diamond",
                                                                  "clones", "files", "branches"};

// The match is exact and case-sensitive. Any other word, "boundaries" included, gives nullopt, and
// ferrowick_write_program then decides what that word means.
inline std::optional<Shape> shape_named(std::string_view name) {
    for (std::size_t i = 0; i < SHAPE_NAMES.size(); ++i) {
        if (SHAPE_NAMES[i] == name) return static_cast<Shape>(i);
    }
    return std::nullopt;
}

}  // namespace ferrowick::bench
