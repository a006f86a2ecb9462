// The line map of a text put together from several files (a program with its copybooks
// spliced in): for every line of the text, the file and line where it stands. Locations of a
// model parsed from such a text name their map by a small number (`SourceLocation::source_map`),
// so that every output can tell the file, line and column of each node without a file name
// in the node.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ferrowick::models {

/// The name of the main text in a line map.
inline constexpr std::string_view MAIN_TEXT = "<main>";

/// A run of consecutive lines of a text that come from consecutive lines of one file: line
/// `expanded_line` of the text is line `source_line` of `file` ("<main>" for the main text),
/// and so on up to the next run. A column of the text is `column_shift` columns left of the
/// same character in the file (a copybook put into the main text's format).
struct SourceRun {
    std::int64_t expanded_line = 1;
    std::string file;
    std::int64_t source_line = 1;
    std::int64_t column_shift = 0;
    bool operator==(const SourceRun&) const = default;
};

/// A piece of a text that a transformation replaced: bytes [from, to) of the text before
/// became bytes [out_from, out_to) of the text after. Edits come in text order and do not
/// overlap.
struct TextEdit {
    std::size_t from = 0;
    std::size_t to = 0;
    std::size_t out_from = 0;
    std::size_t out_to = 0;
    // Where the replacing text stands when it has a place of its own (a COPY statement's BY
    // operand): its first line on line `line` of `file`, and its columns `column_shift` left of
    // the same characters there. Line 0: no place of its own.
    std::string file;
    std::int64_t line = 0;
    std::int64_t column_shift = 0;
};

/// Where the lines of a text come from. Lines end at LF, CR LF or a lone CR, as the parser
/// reads them.
struct SourceMap {
    std::vector<SourceRun> runs;  // by ascending expanded_line, the first at line 1
    std::int64_t line_count = 0;

    struct Place {
        std::string file;
        std::int64_t line = 0;
        std::int64_t column_shift = 0;
        bool operator==(const Place&) const = default;
    };
    /// The file and line of line `line` (1-based) of the text; absent outside the text.
    std::optional<Place> locate(std::int64_t line) const;

    /// The map of a text that is line for line `text` of `file`.
    static SourceMap whole(std::string_view text, const std::string& file);
    /// The map of the text that `edits` make of `before`, a text this map describes: a line
    /// of the new text that begins inside a replacement stands where its text stands when the
    /// edit gives that place (after the replacement's first line), else where the replaced text
    /// began; every other line stands where it stood before.
    SourceMap after_edits(std::string_view before, const std::vector<TextEdit>& edits, std::string_view after) const;

    /// Appends a run for line `line` of the text, unless the last run already reaches it so.
    void begin(std::int64_t line, const std::string& file, std::int64_t source_line, std::int64_t column_shift = 0);

    bool operator==(const SourceMap&) const = default;
};

/// Lines of `text` as the parser counts them: ended by LF, CR LF or a lone CR; a last line
/// without an end counts too.
std::int64_t count_text_lines(std::string_view text);

/// Makes `map` known to the locations that name it: the number returned (never 0) goes into
/// their `source_map`, and answers while something holds the map.
std::uint32_t register_source_map(const std::shared_ptr<const SourceMap>& map);
/// The map registered under `id`; null for 0 or when nothing holds it any more.
std::shared_ptr<const SourceMap> find_source_map(std::uint32_t id);

}  // namespace ferrowick::models
