// The many-boundary program of the test-data chain benchmarks, as text (no library needed, so
// that ferrowick_write_program can write it too).
#pragma once

#include <string>

#include "benchcards.h"

namespace ferrowick::bench {

inline constexpr int BOUNDARY_FILES = 20;

// Twenty files read with AT END; paragraphs that ACCEPT two fields of their own and branch
// on them (IF/ELSE and a two-WHEN EVALUATE), READ one of the files and now and then run an
// SQL SELECT or CALL a subprogram; the first paragraph of each file branches on its record.
// Arms on distinct fields merge, so the scenarios stay few while boundaries and arms are
// many.
inline std::string boundary_program(std::size_t target_lines) {
    CardDeck deck("FIXBENCH");
    const auto add = [&](const std::string& text) { deck.add(text); };
    for (const char* line : {"IDENTIFICATION DIVISION.", "PROGRAM-ID. FIXBENCH.", "ENVIRONMENT DIVISION.",
                             "INPUT-OUTPUT SECTION.", "FILE-CONTROL."})
        add(line);
    for (int f = 0; f < BOUNDARY_FILES; ++f)
        add("    SELECT FILE-" + std::to_string(f) + " ASSIGN TO DD" + std::to_string(f) + " FILE STATUS IS FS-" +
            std::to_string(f) + ".");
    add("DATA DIVISION.");
    add("FILE SECTION.");
    for (int f = 0; f < BOUNDARY_FILES; ++f) {
        const std::string n = std::to_string(f);
        add("FD  FILE-" + n + ".");
        add("01  REC-" + n + ".");
        add("    05  R" + n + "-ID     PIC 9(8).");
        add("    05  R" + n + "-NAME   PIC X(20).");
        add("    05  R" + n + "-AMT    PIC S9(7)V99.");
        add("    05  R" + n + "-CODE   PIC X.");
        add("    05  R" + n + "-DATE   PIC 9(8).");
    }
    add("WORKING-STORAGE SECTION.");
    for (int f = 0; f < BOUNDARY_FILES; ++f) add("01  FS-" + std::to_string(f) + "  PIC XX.");
    add("01  WS-EOF      PIC X.");
    add("01  WS-RATE     PIC S9(3)V99.");
    add("01  WS-TOTAL    PIC S9(9)V99.");
    const std::size_t paragraphs = target_lines / 24;
    for (std::size_t i = 0; i < paragraphs; ++i) {
        const std::string id = std::to_string(i);
        add("01  WS-QTY-" + id + "   PIC 9(4).");
        add("01  WS-KIND-" + id + "  PIC X(2).");
    }
    add("PROCEDURE DIVISION.");
    add("MAIN-PARA.");
    for (int f = 0; f < BOUNDARY_FILES; ++f) add("    OPEN INPUT FILE-" + std::to_string(f));
    add("    PERFORM P0-PARA");
    add("    DISPLAY WS-TOTAL");
    add("    STOP RUN.");
    for (std::size_t i = 0; deck.size() < target_lines; ++i) {
        const std::string id = std::to_string(i % paragraphs);
        const std::string f = std::to_string(i % BOUNDARY_FILES);
        add("P" + std::to_string(i) + "-PARA.");
        add("    ACCEPT WS-QTY-" + id);
        add("    ACCEPT WS-KIND-" + id);
        add("    IF WS-QTY-" + id + " > " + std::to_string(i % 900 + 10));
        add("        ADD 1 TO WS-TOTAL");
        add("    ELSE");
        add("        SUBTRACT 1 FROM WS-TOTAL");
        add("    END-IF");
        add("    EVALUATE WS-KIND-" + id);
        add("        WHEN 'AA' ADD 2 TO WS-TOTAL");
        add("        WHEN 'BB' ADD 3 TO WS-TOTAL");
        add("    END-EVALUATE");
        add("    READ FILE-" + f + " AT END MOVE 'Y' TO WS-EOF END-READ");
        if (i < BOUNDARY_FILES) {
            add("    IF R" + f + "-CODE = 'X'");
            add("        ADD R" + f + "-AMT TO WS-TOTAL");
            add("    END-IF");
        }
        if (i % 10 == 0) {
            add("    EXEC SQL SELECT RATE INTO :WS-RATE FROM RATES");
            add("        WHERE ID = :R" + f + "-ID END-EXEC");
            add("    CALL 'SUBPGM' USING REC-" + f);
        }
        add("    PERFORM P" + std::to_string(i + 1) + "-PARA.");
    }
    add("P-LAST-PARA.");
    add("    CONTINUE.");
    return deck.text();
}

}  // namespace ferrowick::bench
