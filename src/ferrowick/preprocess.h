// Source preprocessing: fixed-format normalization, which turns the physical lines of a
// fixed-format program into free-format text that keeps every line number and column; and,
// from its units, the copybook errors and the directive and content checks of COPY expansion
// (preprocess/copybookerrors.h, preprocess/directives.h).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ferrowick/support/errors.h"
#include "ferrowick/preprocess/copybookerrors.h"
#include "ferrowick/preprocess/directives.h"
#include "ferrowick/preprocess/linewarning.h"
#include "ferrowick/support/text.h"

namespace ferrowick::preprocess {

// ---------------------------------------------------------------- fixed-format normalization

/// Fixed-format text that cannot be normalized: a continued alphanumeric literal whose
/// continuation line does not begin with the literal's delimiter. The tokenization pipeline
/// catches this kind alone and normalizes again without merging continued literals.
class FixedFormatError : public ValueError {
public:
    using ValueError::ValueError;
};

/// Normalizes fixed-format physical lines (without terminators) into free-format text, one
/// output line per physical line, each ended by a line feed:
/// - tabs are expanded to multiples of 8 first;
/// - a line shorter than 7 characters, or with the indicator "*", "/", "D" or "d" in column 7,
///   becomes an empty line (comment and debugging lines are restored by the pipeline), and no
///   other line is ever empty;
/// - every other line keeps columns 8-72 at their columns, with columns 1-7 blanked and
///   columns 73 on dropped, so token columns stay those of the file;
/// - a continuation line ("-" in column 7) joins the line it continues: an alphanumeric literal
///   open at column 72 goes on with the text after the continuation's delimiter (the blanks up
///   to column 72 belong to the literal), and a continued word goes on with the first text of
///   the continuation line. The part joined moves onto the line where the literal or word
///   starts and is blanked where it stood; whatever follows stays at its own columns.
/// With `merge_continued_literals` false a continued literal is left as written (each line's
/// part lexes as a literal of its own); continued words are still joined. Problems that do
/// not stop normalization are appended to `warnings` when given. Throws FixedFormatError for
/// a literal continuation without its delimiter when merging.
std::string normalize_fixed_format(const std::vector<std::string>& lines,
                                   bool merge_continued_literals = true,
                                   std::vector<std::string>* warnings = nullptr);
/// The same normalization of physical lines given as views, held compactly: its text is the
/// text above, and its lines those of the text without terminators, one per physical line.
/// `plain_ascii` says the caller found every line ASCII without tabs (`support::is_plain_ascii`
/// on the whole text), so that they are not tested one by one.
support::SourceLines normalize_fixed_format_lines(std::span<const std::string_view> lines,
                                                  bool merge_continued_literals = true,
                                                  std::vector<LineWarning>* warnings = nullptr,
                                                  bool plain_ascii = false);

/// What the front end lexes of fixed-format lines that this preparation produced: like
/// fixed-format normalization (one output line per line, columns 1-7 blanked, comment and
/// debugging lines empty, tabs expanded), except that nothing is cut at column 72 and no
/// continuation is joined (none is left). An unknown indicator is reported in `warnings`.
std::string normalize_prepared_fixed_format(const std::vector<std::string>& lines,
                                            std::vector<std::string>* warnings = nullptr);
std::string normalize_prepared_fixed_format(const std::vector<std::string>& lines, std::vector<LineWarning>* warnings);

/// `text` with its >>SOURCE directives (`>>SOURCE [FORMAT] [IS] FREE|FIXED`) applied: each
/// switches the reference format where it stands, and the result is free-format text in which
/// every fixed-format stretch is normalized as above (columns kept, comment lines empty,
/// continuation lines joined), every free-format stretch stands as written and each directive
/// line is empty, so every line keeps its number. `fixed_at_start` is the format before the
/// first directive. Absent when the text holds no >>SOURCE directive; a format that cannot be
/// read is reported in `warnings` and changes nothing. The warnings of the stretches are
/// reported only when the text is switched (else the front end normalizes it and warns).
std::optional<std::string> apply_source_format_directives(std::string_view text, bool fixed_at_start,
                                                          std::vector<LineWarning>* warnings = nullptr);

/// Tab expansion, as normalization does it (the one implementation is in support/text).
using support::expand_tabs;

}  // namespace ferrowick::preprocess
