#pragma once
// Text checks and compiler directives around COPY expansion: conditional compilation
// (>>DEFINE, >>IF, >>EVALUATE), and the warnings about a copybook's content and about its
// first level number against the entry open before its COPY statement.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ferrowick/preprocess/linewarning.h"

namespace ferrowick::preprocess {

/// `text` with its conditional compilation applied. A directive line begins with ">>" (after
/// blanks at the line start, or behind columns 1-6 of a fixed-format line, whatever they
/// hold). >>DEFINE name [AS] value (OFF undefines) enters `symbols`; >>IF reads `name [IS] [NOT]
/// DEFINED`, `NOT name DEFINED`, `name = value`, `name <> value` and `name NOT = value`; >>ELSE
/// and >>END-IF close it. >>EVALUATE name takes the first >>WHEN value equal to the symbol's
/// value, >>EVALUATE TRUE the first >>WHEN condition (read as >>IF's) that holds, and >>WHEN
/// OTHER when none did, up to >>END-EVALUATE. Blocks nest. Directive lines and the lines of
/// untaken branches become empty lines, so every other line keeps its number; other ">>"
/// directives stay as written. What cannot be read (an unknown condition, which counts as
/// false; a closing directive without its opening one; a block left open) is reported in
/// `warnings` when given, at the directive's line and column (a block left open: at the
/// directive that opened the outermost one).
std::string preprocess_conditional_compilation(std::string_view text, std::map<std::string, std::string>& symbols,
                                               std::vector<LineWarning>* warnings);
/// The same with each warning in its text form ("Line N: " and the message).
std::string preprocess_conditional_compilation(std::string_view text, std::map<std::string, std::string>& symbols,
                                               std::vector<std::string>* warnings = nullptr);

/// Warnings about a prepared copybook text: a division header inside it, and pseudo-text
/// delimiters ("==") that do not pair up. `raw_content`, the decoded file, is checked for
/// control characters that no COBOL source holds. A division header's warning stands at its
/// line and column of `content`; the others concern the whole copybook (line 0).
std::vector<LineWarning> validate_copybook_content_at(std::string_view content, std::string_view path,
                                                      std::string_view raw_content = {});
/// The same as texts: "Line N: " and the message for a warning that has a line.
std::vector<std::string> validate_copybook_content(std::string_view content, std::string_view path,
                                                   std::string_view raw_content = {});

/// A warning when the first entry of the copybook `text` has a level number that cannot
/// follow the data entry still open at the end of `pre_context` (the text before its COPY):
/// inside an open entry of level L, a copybook must begin below it (a level above L, not 01,
/// 66 or 77). Empty when nothing is open or the copybook does not begin with a level number.
std::vector<std::string> validate_level_numbers(std::string_view pre_context, std::string_view text,
                                                std::string_view path);

}  // namespace ferrowick::preprocess
