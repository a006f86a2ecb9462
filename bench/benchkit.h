// Generated programs shared by the benchmarks: a large batch program of fixed-format lines
// (data entries, then paragraphs of MOVE, COMPUTE, IF, READ and PERFORM VARYING).
#pragma once

#include <map>
#include <string>
#include <vector>

namespace ferrowick::bench {

// Returns one card without a newline; the caller adds it. Text starts in column 8, after six
// digits and a blank indicator, so it has 65 columns before the tag in 73-80. Longer text isn't
// cut and would push the tag right.
inline std::string card(std::size_t number, const std::string& text) {
    // Steps of ten wrap to stay within six digits: card 1 gives 10, padded to 000010, and card
    // 100000 gives 1000000, which wraps to 000000. The padding count below therefore can't go
    // negative.
    std::string seq = std::to_string((number * 10) % 1000000);
    seq.insert(0, 6 - seq.size(), '0');
    std::string line = seq + ' ' + text;
    if (line.size() < 72) line.append(72 - line.size(), ' ');
    return line + "PARSEBEN";
}

// Headers come first, then records up to a third of the target, then paragraphs up to the target.
// Each loop checks the size only between whole groups, so the result can exceed the target, by at
// most 12 lines once the paragraph loop runs.
inline std::string generate_program(std::size_t target_lines) {
    std::vector<std::string> lines;
    std::size_t n = 0;
    const auto add = [&](const std::string& text) { lines.push_back(card(++n, text)); };
    add("IDENTIFICATION DIVISION.");
    add("PROGRAM-ID. PARSEBEN.");
    add("ENVIRONMENT DIVISION.");
    add("INPUT-OUTPUT SECTION.");
    add("FILE-CONTROL.");
    // The count of 20 recurs in the FD loop, the FS- loop and the modulus that picks a file for
    // READ; change them together, or statements will name undeclared files.
    for (int f = 0; f < 20; ++f) {
        add("    SELECT FILE-" + std::to_string(f) + " ASSIGN TO DD" + std::to_string(f));
        add("        ORGANIZATION IS INDEXED ACCESS MODE IS DYNAMIC");
        add("        RECORD KEY IS FK-" + std::to_string(f) + " FILE STATUS IS FS-" + std::to_string(f) + ".");
    }
    add("DATA DIVISION.");
    add("FILE SECTION.");
    for (int f = 0; f < 20; ++f) {
        add("FD  FILE-" + std::to_string(f) + " RECORD CONTAINS 80 CHARACTERS.");
        add("01  FILE-REC-" + std::to_string(f) + ".");
        add("    05  FK-" + std::to_string(f) + "    PIC X(10).");
        add("    05  FILLER  PIC X(70).");
    }
    add("WORKING-STORAGE SECTION.");
    for (int f = 0; f < 20; ++f) add("01  FS-" + std::to_string(f) + "  PIC XX.");
    // The lines before the records already number 168, so a target whose third is no more than
    // that gets no WS-RECORD groups.
    const std::size_t data_lines = target_lines / 3;
    for (std::size_t i = 0; lines.size() < data_lines; ++i) {
        const std::string id = std::to_string(i);
        add("01  WS-RECORD-" + id + ".");
        add("    05  WS-NAME-" + id + "        PIC X(30) VALUE 'NAME " + id + "'.");
        add("    05  WS-AMOUNT-" + id + "      PIC S9(7)V99 COMP-3 VALUE ZERO.");
        add("    05  WS-EDITED-" + id + "      PIC ZZ,ZZZ,ZZ9.99-.");
        add("    05  WS-CODE-" + id + "        PIC XX VALUE SPACES.");
        add("        88  WS-CODE-OK-" + id + "   VALUE 'OK' 'OX' THRU 'OZ'.");
        add("    05  WS-TABLE-" + id + " OCCURS 10 TIMES INDEXED BY WS-IX-" + id + ".");
        add("        10  WS-CELL-" + id + "    PIC 9(4) COMP.");
    }
    add("PROCEDURE DIVISION.");
    for (std::size_t i = 0; lines.size() < target_lines; ++i) {
        const std::string id = std::to_string(i);
        const std::string file = std::to_string(i % 20);
        add("P" + id + "-PARA.");
        add("    MOVE WS-NAME-" + id + " TO WS-EDITED-" + id);
        add("    COMPUTE WS-AMOUNT-" + id + " = WS-AMOUNT-" + id + " * 1.05 + 12");
        add("    IF WS-CODE-OK-" + id + " AND WS-AMOUNT-" + id + " > 100.50");
        add("        DISPLAY 'AMOUNT ' WS-AMOUNT-" + id);
        add("    ELSE");
        add("        READ FILE-" + file + " KEY IS FK-" + file);
        add("            INVALID KEY PERFORM P0-PARA");
        add("        END-READ");
        add("    END-IF");
        // The longest statement made here: 56 characters plus the id twice, so a four-digit id
        // takes 64 of the 65 text columns.
        add("    PERFORM VARYING WS-IX-" + id + " FROM 1 BY 1 UNTIL WS-IX-" + id + " > 10");
        add("        ADD 1 TO WS-CELL-" + id + " (WS-IX-" + id + ")");
        add("    END-PERFORM.");
    }
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// The generated programs by size, made once each.
inline const std::string& program(std::size_t lines) {
    // Map nodes don't move, so references returned earlier stay valid when another size is added.
    static std::map<std::size_t, std::string> programs;
    auto it = programs.find(lines);
    // Looking up first matters: emplace evaluates its arguments, so calling it directly would
    // generate the text again even for a known size.
    if (it == programs.end()) it = programs.emplace(lines, generate_program(lines)).first;
    return it->second;
}

}  // namespace ferrowick::bench
