#pragma once
// COPY statements and the text functions of COPY expansion: finding COPY statements (and
// EXEC SQL INCLUDE, read as a COPY of its member), REPLACING, and the preparation of
// fixed-format text (comment lines, sequence area, continuation lines).
//
// Texts are UTF-8 with LF or CR LF line ends; results end lines with LF. Offsets are byte
// offsets into the text given. Every function here keeps the number of lines: a line it
// takes out (a comment line, a continuation line joined to the line it continues) becomes an
// empty line, so line numbers survive preparation. An `indicator_position` names the column
// (0-based, in code points) of the fixed-format indicator in each line; absent, the text is
// free format and has no indicator.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ferrowick/models/nodeframe.h"
#include "ferrowick/models/sourcemap.h"
#include "ferrowick/preprocess/linewarning.h"

namespace ferrowick::preprocess {

/// One operand of a REPLACING clause: pseudo-text (`text` without its "==" delimiters), a
/// literal (`text` with its quotes) or a word.
struct ReplacingOperand {
    enum class Kind { PSEUDO_TEXT, LITERAL, WORD };
    Kind kind = Kind::WORD;
    std::string text;
    // Where `text` begins in the text read (line, column in code points), and where that line
    // stands in its file once the expansion has placed it.
    models::SourceLocation location;
    std::optional<models::SourceMap::Place> place;
    // Operands are equal when they say the same, wherever they are written.
    bool operator==(const ReplacingOperand& other) const { return kind == other.kind && text == other.text; }
};

/// `replaced BY replacement`; LEADING and TRAILING replace the start or the end of a word.
struct ReplacingClause {
    enum class Mode { ALL, LEADING, TRAILING };
    ReplacingOperand replaced;
    ReplacingOperand replacement;
    Mode mode = Mode::ALL;
    bool operator==(const ReplacingClause&) const = default;
    std::size_t hash() const noexcept;
};

struct ReplacingClauseHash {
    std::size_t operator()(const ReplacingClause& clause) const noexcept { return clause.hash(); }
};

/// A COPY statement as written: it occupies [start_index, end_index) of the text read.
struct CopyStatement {
    std::string member_name;                       // a literal member without its quotes
    std::optional<std::string> library_qualifier;  // absent without OF/IN
    std::vector<ReplacingClause> replacing_clauses;
    std::size_t start_index = 0;
    std::size_t end_index = 0;
    std::string original_text;
    models::SourceLocation source_location;  // line and column (code points, 1-based) of COPY
    bool sql_include = false;                // EXEC SQL INCLUDE member END-EXEC
    bool suppress = false;
};

/// A REPLACE statement as written, occupying [start_index, end_index) of the text read: its
/// clauses (ALSO adds them to the ones in force), or OFF, which ends every replacement, or
/// LAST OFF, which ends the clauses of the latest statement and restores those it added to.
struct ReplaceStatement {
    std::vector<ReplacingClause> clauses;
    bool also = false;
    bool off = false;
    bool last = false;
    std::size_t start_index = 0;
    std::size_t end_index = 0;
    models::SourceLocation source_location;  // line and column (code points, 1-based) of REPLACE
};

/// Finds the COPY statements of a text in one pass. COPY in comment lines, floating comments
/// ("*>"), literals and pseudo-text is no COPY; member and library may be literals. What cannot
/// be read (a COPY without member or period, unclosed pseudo-text) is reported in `warnings`
/// and the rest of the text is still read.
class CopyStatementLexer {
public:
    explicit CopyStatementLexer(std::string_view text, std::optional<std::size_t> indicator_position = 0);

    /// The statements in order of appearance (one pass; a second call reads afresh).
    std::vector<CopyStatement> tokenize_copy_statements();
    /// The REPLACE statements, in order of appearance, read as COPY REPLACING is; one that
    /// cannot be read is reported in `warnings` and left out.
    std::vector<ReplaceStatement> tokenize_replace_statements();

    /// What could not be read, at the line and column of the text where its statement begins.
    std::vector<LineWarning> warnings;

private:
    void read(std::vector<CopyStatement>* copies, std::vector<ReplaceStatement>* replaces);

    std::string_view text_;
    std::optional<std::size_t> indicator_position_;
};

/// Line ends of every kind (CR LF, CR, VT, FF, U+001C-U+001E, NEL, U+2028, U+2029) as LF.
std::string normalize_line_ends(std::string_view text);

/// Comment lines as empty lines: in fixed format a line with "*", "/", "D" or "d" in column 7
/// (debugging lines are comments, as the front end reads them); in free format a line whose
/// text begins with "*>".
std::string remove_comment_lines(std::string_view text, bool fixed_format = true);

/// Each fixed-format line without columns 1-6 and without columns 73 on (tabs expanded first),
/// so that the indicator is the first character of a line and no identification-area text
/// remains to be joined into a continued line.
std::string strip_sequence_area(std::string_view text);

/// Continuation lines ("-" at the indicator) joined to the line they continue: a literal open
/// at the end of that line goes on after the continuation's delimiter (the line is first filled
/// with blanks to column 72), a continued word goes on with the continuation's first text. The
/// continuation line becomes empty. Free-format text comes back unchanged.
std::string normalize_continuation_lines(std::string_view text, std::optional<std::size_t> indicator_position = 0);

/// `text` with the REPLACING clauses applied in one pass, as COBOL does: the operand's text
/// words are matched against the text's words (separators, comment lines and floating comments
/// ignored; words compared without regard to case, literals exactly); at each word the first
/// clause that matches replaces the words it matched, and replaced text is not matched again.
/// ":" and parentheses are words of their own, so ==:TAG:== replaces the tag inside :TAG:-NAME.
/// Each replacement made is appended to `edits` when given, so that a line map can follow;
/// one whose operand has a place carries it.
std::string apply_replacing_clauses(std::string_view text, const std::vector<ReplacingClause>& clauses,
                                    std::optional<std::size_t> indicator_position = 0,
                                    std::vector<models::TextEdit>* edits = nullptr);

/// Gives each BY operand of several lines among `clauses` the place where its text stands:
/// the line of its `location` in the text that `lines` maps, its columns `column_shift`
/// further right there. True when one got a place.
bool place_replacements(std::vector<ReplacingClause>& clauses, const models::SourceMap& lines,
                        std::int64_t column_shift = 0);

/// `text` with its REPLACE statements applied, as COBOL does to the text after COPY
/// expansion: each statement is blanked (its line breaks kept) and its clauses replace, as
/// REPLACING does, in the text after it up to the next REPLACE statement (ALSO adds to the
/// clauses in force, OFF ends them all). Absent when the text holds no REPLACE statement that
/// could be read; what could not be read is reported in `warnings` (at lines of `text`). The
/// statements become blanks (their line ends kept); each replacement made is appended to
/// `edits` when given, so that a line map can follow; with `lines`, the map of `text`, a BY
/// operand of several lines gives its edits the place where it stands.
std::optional<std::string> apply_replace_statements(std::string_view text,
                                                    std::optional<std::size_t> indicator_position = 0,
                                                    std::vector<LineWarning>* warnings = nullptr,
                                                    std::vector<models::TextEdit>* edits = nullptr,
                                                    const models::SourceMap* lines = nullptr);

}  // namespace ferrowick::preprocess
