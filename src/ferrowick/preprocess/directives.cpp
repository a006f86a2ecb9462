/*
 * Applies conditional compilation directives to a text line by line and runs the content and level
 * checks on copybooks. The conditional pass keeps a stack of open blocks and one flag that says
 * whether the current line is kept; a dropped line leaves its terminator behind, so line numbers
 * do not move. Symbols live in the caller's map, which >>DEFINE changes as the pass goes on, so a
 * directive sees just the definitions above it. The checks split their text into words with a
 * small scanner and return warnings without changing anything.
 */
#include "ferrowick/preprocess/directives.h"

#include <algorithm>
#include <optional>

#include "ferrowick/support/integers.h"
#include "ferrowick/support/text.h"

namespace ferrowick::preprocess {

namespace {

// The directive text of a line (after ">>"), or absent when the line holds no directive: ">>"
// after leading blanks, or from column 7 on behind a sequence area of digits or blanks.
std::optional<std::string_view> directive_of(std::string_view line) {
    // The view returned points into `line` itself, which the caller relies on when it works out
    // the directive's column from the two data pointers.
    const auto from = [line](std::size_t start) -> std::optional<std::string_view> {
        std::size_t p = start;
        while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
        if (p + 1 < line.size() && line[p] == '>' && line[p + 1] == '>') return line.substr(p + 2);
        return std::nullopt;
    };
    if (auto directive = from(0)) return directive;
    // Behind a sequence area, which may hold any text.
    if (line.size() > 6) return from(support::code_point_offset(line, 6));
    return std::nullopt;
}

// Takes off one pair of matching quotes: "A" and 'A' both give A, while a lone quote or a
// mismatched pair comes back unchanged.
std::string unquote(const std::string& value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// An open >>IF or >>EVALUATE block.
struct Frame {
    // Whether the text around the block was being kept when it opened; no branch can be active
    // when this is false, and the end directive restores it.
    bool parent_active;
    bool taken;  // a branch of the block was taken
    // Set by the first >>ELSE, so that a second one in the same block is refused.
    bool in_else;
    // Tells the two kinds of block apart, so that >>ELSE and >>END-IF never act on an >>EVALUATE,
    // nor >>WHEN and >>END-EVALUATE on an >>IF.
    bool evaluate = false;
    // >>EVALUATE's subject: a symbol's name, or empty for TRUE (each >>WHEN a condition).
    std::string subject;
    // Where its opening directive stands.
    std::int64_t line = 0;
    std::int64_t column = 0;
};

// Evaluates a condition of >>IF or >>WHEN, whose words begin at `words[1]`; absent when it
// cannot be read.
std::optional<bool> evaluate(const std::vector<std::string>& words, const std::vector<std::string>& raw,
                             const std::map<std::string, std::string>& symbols) {
    // `words` and `raw` share their indexes: the upper-cased words serve for keywords and names,
    // the raw ones for values, whose case counts.
    std::size_t i = 1;  // words[0] is IF or WHEN
    bool negate = false;
    if (i < words.size() && words[i] == "NOT") {
        negate = true;
        ++i;
    }
    if (i >= words.size()) return std::nullopt;
    const std::string& name = words[i];
    // The name searched is upper-cased, so a symbol the caller puts in the map is found only under
    // an upper-case key.
    const auto symbol = symbols.find(name);
    ++i;
    if (i < words.size() && words[i] == "IS") ++i;
    bool negate_test = false;
    if (i < words.size() && words[i] == "NOT") {
        negate_test = true;
        ++i;
    }
    if (i + 1 == words.size() && words[i] == "DEFINED") {
        // Two NOTs cancel out: with X defined, "NOT X IS NOT DEFINED" gives true != (true !=
        // true), which is true, and "X IS NOT DEFINED" gives true != (false != true), which is
        // false.
        return (symbol != symbols.end()) != (negate != negate_test);
    }
    bool equal_test = true;
    if (i < words.size() && words[i] == "<>") {
        equal_test = false;
        ++i;
    } else if (i < words.size() && (words[i] == "=" || words[i] == "EQUAL")) {
        ++i;
        if (i < words.size() && words[i] == "TO") ++i;
    } else {
        return std::nullopt;
    }
    // Exactly one word must be left as the value, and a leading NOT is accepted with DEFINED only.
    if (i + 1 != words.size() || negate) return std::nullopt;
    // An undefined symbol makes every comparison false, "<>" and NOT included.
    if (symbol == symbols.end()) return false;
    const bool same = unquote(symbol->second) == unquote(raw[i]);
    // With X holding A, "X <> B" gives (false == false) != false, true; "X NOT = A" gives (true ==
    // true) != true, false.
    return (same == equal_test) != negate_test;
}

}  // namespace

std::string preprocess_conditional_compilation(std::string_view text, std::map<std::string, std::string>& symbols,
                                               std::vector<std::string>* warnings) {
    // The cast picks the LineWarning overload; a bare nullptr would fit both overloads equally and
    // not compile.
    if (warnings == nullptr) return preprocess_conditional_compilation(text, symbols, static_cast<std::vector<LineWarning>*>(nullptr));
    std::vector<LineWarning> found;
    std::string out = preprocess_conditional_compilation(text, symbols, &found);
    append_texts(found, *warnings);
    return out;
}

// Each line is split from its terminator, tested for a directive, and then copied or blanked.
// Blocks opened in dropped text are still pushed, so that their end directives pair with them and
// not with an outer block.
std::string preprocess_conditional_compilation(std::string_view text, std::map<std::string, std::string>& symbols,
                                               std::vector<LineWarning>* warnings) {
    std::int64_t line_number = 0;
    std::int64_t directive_column = 0;
    // A warning about the directive on the current line.
    const auto warn = [&](std::string message) {
        if (warnings) warnings->push_back({line_number, directive_column, std::move(message)});
    };
    // Every directive begins with ">>": a text without one comes back as it is.
    if (text.find(">>") == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::vector<Frame> frames;
    bool active = true;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Lines end at LF, CR LF or a lone CR, as the parser reads them; each keeps its own end.
        const std::size_t end = std::min(text.find_first_of("\r\n", pos), text.size());
        const std::string_view body = text.substr(pos, end - pos);
        // The terminator takes 0 bytes at the end of the text, 2 for CR LF and 1 for a lone LF or
        // CR; counting CR LF as one end keeps the line number right.
        const std::size_t end_size = end == text.size() ? 0 : text.substr(end, 2) == "\r\n" ? 2 : 1;
        const std::string_view line_end = text.substr(end, end_size);
        pos = end + end_size;
        ++line_number;
        const std::optional<std::string_view> directive = directive_of(body);
        // Starts from the state before this line's directive acts. A line whose verb is none of
        // those below is not blanked but treated as ordinary text.
        bool keep = active;
        if (directive) {
            // The ">>" stands two bytes before the directive's text.
            const std::size_t at = static_cast<std::size_t>(directive->data() - body.data()) - 2;
            // Counted in code points from 1: a ">>" behind six characters stands at column 7, even
            // when some of them take several bytes.
            directive_column = static_cast<std::int64_t>(support::code_point_count(body.substr(0, at))) + 1;
            const std::vector<std::string> raw = support::split(*directive);
            std::vector<std::string> words;
            for (const std::string& word : raw) words.push_back(support::upper(support::rstrip(word, ".")));
            const std::string verb = words.empty() ? std::string() : words[0];
            if (verb == "DEFINE") {
                keep = false;
                // A definition in a dropped branch has no effect on the symbols.
                if (active) {
                    if (words.size() < 2) {
                        warn(">>DEFINE without a name ignored");
                    } else if (words.size() >= 3 && words[2] == "OFF") {
                        symbols.erase(words[1]);
                    } else {
                        std::size_t v = 2;
                        if (v < words.size() && words[v] == "AS") ++v;
                        // For `>>DEFINE X AS "a"` the index steps over AS and the value is stored
                        // with its case and quotes, which come off only in comparisons. Without a
                        // value the symbol is defined as empty, which still counts as DEFINED.
                        symbols[words[1]] = v < raw.size() ? support::rstrip(raw[v], ".") : std::string();
                    }
                }
            } else if (verb == "IF") {
                keep = false;
                bool value = false;
                // In dropped text the condition is not evaluated, so it cannot raise a warning
                // either.
                if (active) {
                    const std::optional<bool> result = evaluate(words, raw, symbols);
                    if (!result) warn(">>IF condition cannot be read: taken as false");
                    value = result.value_or(false);
                }
                // The surrounding state is saved before `active` changes in the next statement;
                // `taken` starts as the condition's result, which >>ELSE looks at.
                frames.push_back({active, value, false, false, {}, line_number, directive_column});
                active = active && value;
            } else if (verb == "ELSE") {
                keep = false;
                if (frames.empty() || frames.back().in_else || frames.back().evaluate) {
                    warn(">>ELSE without >>IF ignored");
                } else {
                    frames.back().in_else = true;
                    // Needs both an active surrounding and an untaken first branch: an >>IF nested
                    // in dropped text has `taken` false, and without `parent_active` its >>ELSE
                    // would switch the text back on.
                    active = frames.back().parent_active && !frames.back().taken;
                }
            } else if (verb == "END-IF") {
                keep = false;
                if (frames.empty() || frames.back().evaluate) {
                    warn(">>END-IF without >>IF ignored");
                } else {
                    // Goes back to the state around the block, which may itself be dropped.
                    active = frames.back().parent_active;
                    frames.pop_back();
                }
            } else if (verb == "EVALUATE") {
                keep = false;
                Frame frame{active, false, false, true, {}, line_number, directive_column};
                if (words.size() < 2) {
                    if (active) warn(">>EVALUATE without a subject: no branch is taken");
                    // Marking a branch as taken shuts out every >>WHEN of the block; the empty
                    // subject alone would read as TRUE.
                    frame.taken = true;
                } else if (words[1] != "TRUE") {
                    frame.subject = words[1];
                }
                frames.push_back(std::move(frame));
                // Lines between >>EVALUATE and its first >>WHEN belong to no branch and are
                // dropped.
                active = false;
            } else if (verb == "WHEN") {
                keep = false;
                if (frames.empty() || !frames.back().evaluate) {
                    warn(">>WHEN without >>EVALUATE ignored");
                } else {
                    Frame& frame = frames.back();
                    bool value = false;
                    // The first branch that matches wins. Later ones are dropped without reading
                    // their conditions, and so without warnings.
                    if (!frame.parent_active || frame.taken) {
                        value = false;
                    } else if (words.size() == 2 && words[1] == "OTHER") {
                        // OTHER matches wherever it is reached with no branch taken, so a >>WHEN
                        // placed after it is never chosen.
                        value = true;
                    } else if (frame.subject.empty()) {
                        const std::optional<bool> result = evaluate(words, raw, symbols);
                        if (!result) warn(">>WHEN condition cannot be read: taken as false");
                        value = result.value_or(false);
                    } else if (words.size() == 2) {
                        const auto symbol = symbols.find(frame.subject);
                        // The subject names a symbol, and its value is compared with quotes
                        // removed on both sides and case kept. An undefined subject matches no
                        // value, leaving only OTHER.
                        value = symbol != symbols.end() && unquote(symbol->second) == unquote(support::rstrip(raw[1], "."));
                    } else {
                        warn(">>WHEN value cannot be read: taken as false");
                    }
                    // `taken` stays true once set, while `active` follows this branch alone, which
                    // also ends the branch before it.
                    frame.taken = frame.taken || value;
                    active = value;
                }
            } else if (verb == "END-EVALUATE") {
                keep = false;
                if (frames.empty() || !frames.back().evaluate) {
                    warn(">>END-EVALUATE without >>EVALUATE ignored");
                } else {
                    active = frames.back().parent_active;
                    frames.pop_back();
                }
            }
        }
        if (keep) out.append(body);
        // Written for dropped lines too; this is what keeps the number of lines unchanged.
        out.append(line_end);
    }
    if (!frames.empty()) {
        // `warn` reads these two variables by reference, so setting them moves the warning from
        // the last line to the opening of the outermost open block. One warning covers all the
        // open blocks and gives their count.
        line_number = frames.front().line;
        directive_column = frames.front().column;
        warn(">>IF or >>EVALUATE without its end at the end of the text: " + std::to_string(frames.size()) +
             " block(s) left open");
    }
    return out;
}

namespace {

constexpr std::string_view DIVISION_NAMES[] = {"IDENTIFICATION", "ID", "ENVIRONMENT", "DATA", "PROCEDURE"};

// Words of a text outside literals, each with its line number and the byte where it begins;
// periods end words.
struct Word {
    std::string text;
    std::size_t line;
    // True when a period follows the word, directly or after separators.
    bool ends_sentence;
    std::size_t at = 0;
};

// A literal becomes one word with its quotes, so words inside it cannot be mistaken for headers or
// level numbers. Blanks, tabs, commas and semicolons only separate words.
std::vector<Word> words_of(std::string_view text) {
    std::vector<Word> words;
    std::size_t line = 1;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            ++i;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == ',' || c == ';') {
            ++i;
            continue;
        }
        if (c == '.') {
            // A period before the first word has nothing to end and is skipped.
            if (!words.empty()) words.back().ends_sentence = true;
            ++i;
            continue;
        }
        if (c == '"' || c == '\'') {
            std::size_t j = i + 1;
            while (j < text.size() && text[j] != c && text[j] != '\n') ++j;
            words.push_back({std::string(text.substr(i, j - i + 1)), line, false, i});
            i = j + 1;
            continue;
        }
        std::size_t j = i;
        // A period ends a word only before a blank, a line break or the end of the text, so 9.5
        // stays one word while "REC." gives REC. The first character is no separator, quote or
        // period here, so the word has at least one character and the scan moves on.
        while (j < text.size() && text[j] != ' ' && text[j] != '\t' && text[j] != '\n' && text[j] != '\r' &&
               text[j] != ',' && text[j] != ';' && !(text[j] == '.' && (j + 1 == text.size() || text[j + 1] == ' ' ||
                                                                           text[j + 1] == '\n' || text[j + 1] == '\r'))) {
            ++j;
        }
        words.push_back({std::string(text.substr(i, j - i)), line, false, i});
        i = j;
    }
    return words;
}

// Accepts 1 to 49, 66, 77 and 88 in at most two characters: "05" gives 5, while "005" and "50"
// give nothing.
std::optional<std::int64_t> level_of(const std::string& word) {
    if (word.empty() || word.size() > 2) return std::nullopt;
    const std::optional<std::int64_t> value = support::parse_int(word);
    if (!value) return std::nullopt;
    if ((*value >= 1 && *value <= 49) || *value == 66 || *value == 77 || *value == 88) return value;
    return std::nullopt;
}

}  // namespace

std::vector<std::string> validate_copybook_content(std::string_view content, std::string_view path,
                                                   std::string_view raw_content) {
    std::vector<std::string> texts;
    for (const LineWarning& warning : validate_copybook_content_at(content, path, raw_content)) {
        texts.push_back(warning.line > 0 ? warning.text() : warning.message);
    }
    return texts;
}

std::vector<LineWarning> validate_copybook_content_at(std::string_view content, std::string_view path,
                                                      std::string_view raw_content) {
    std::vector<LineWarning> warnings;
    const std::vector<Word> words = words_of(content);
    // Written as `i + 1 < size` because the size is unsigned: `size - 1` would wrap to a huge
    // number for a text without words.
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        if (!support::equals_ci(words[i + 1].text, "DIVISION")) continue;
        const std::string name = support::upper(words[i].text);
        if (std::find(std::begin(DIVISION_NAMES), std::end(DIVISION_NAMES), name) == std::end(DIVISION_NAMES)) continue;
        // The header stands where its first word does.
        const std::size_t at = words[i].at;
        // A header at byte 0 has no line feed before it, and `at - 1` would wrap round and make
        // the search cover the whole content.
        const std::size_t newline = at == 0 ? std::string_view::npos : content.rfind('\n', at - 1);
        const std::size_t from = newline == std::string_view::npos ? 0 : newline + 1;
        const auto column = static_cast<std::int64_t>(support::code_point_count(content.substr(from, at - from))) + 1;
        warnings.push_back({static_cast<std::int64_t>(words[i].line), column,
                            "Copybook " + std::string(path) + " holds a " + name + " DIVISION header"});
    }
    // Pseudo-text delimiters outside literals.
    std::size_t delimiters = 0;
    std::optional<char> quote;
    for (std::size_t i = 0; i < content.size(); ++i) {
        const char c = content[i];
        // A literal left open ends with its line, so one stray quote cannot hide the delimiters on
        // the lines after it.
        if (c == '\n') quote.reset();
        if (quote) {
            if (c == *quote) quote.reset();
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '=' && i + 1 < content.size() && content[i + 1] == '=') {
            ++delimiters;
            // Steps over the second "=", so that "====" counts as two delimiters, an empty
            // pseudo-text, and not as three overlapping ones.
            ++i;
        }
    }
    // Only the parity is tested: "==A== BY ==B==" has 4 delimiters and passes, while a missing one
    // leaves 3 and is reported.
    if (delimiters % 2 != 0) {
        warnings.push_back({0, 0, "Copybook " + std::string(path) + " holds unbalanced pseudo-text delimiters (" +
                                      std::to_string(delimiters) + " '==')"});
    }
    for (const char c : raw_content) {
        // Where char is signed, bytes from 0x80 up are negative and would pass for control
        // characters; the cast keeps non-ASCII text from being reported.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 && c != '\n' && c != '\r' && c != '\t' && c != '\f') {
            warnings.push_back({0, 0, "Copybook " + std::string(path) + " holds control characters that no COBOL source holds"});
            // One warning is enough, however many such characters there are.
            break;
        }
    }
    return warnings;
}

// Compares the level that a copybook begins with to the data entry its COPY would continue, and
// returns at most one warning.
std::vector<std::string> validate_level_numbers(std::string_view pre_context, std::string_view text,
                                                std::string_view path) {
    const std::vector<Word> before = words_of(pre_context);
    // The entry open at the end of the pre-context: a level number at an entry start with no
    // period after it.
    std::optional<std::int64_t> open_level;
    // Walks back from the last word to the start of its entry. For "01 REC. 05 GRP" it passes GRP
    // and stops at 05, the first word after a period, giving level 5. If the last word ends with a
    // period, no entry is open. The decrement inside the test lets the unsigned index reach 0
    // without wrapping.
    for (std::size_t i = before.size(); i-- > 0;) {
        if (before[i].ends_sentence) break;
        const bool at_start = i == 0 || before[i - 1].ends_sentence;
        if (at_start) {
            open_level = level_of(before[i].text);
            break;
        }
    }
    // Open entries of level 66, 77 or 88 are not checked.
    if (!open_level || *open_level > 49) return {};
    const std::vector<Word> inside = words_of(text);
    if (inside.empty()) return {};
    const std::optional<std::int64_t> first = level_of(inside.front().text);
    // Text that begins with no level number may simply continue the open entry, and a level 88 is
    // accepted under any level.
    if (!first || *first == 88) return {};
    // A deeper level is accepted: after an open 05, a copybook beginning with 10 passes, while 05,
    // 01, 66 or 77 falls through to the warning.
    if (*first > *open_level && *first <= 49) return {};
    return {"Copybook " + std::string(path) + " begins with level " + std::to_string(*first) +
            ", which cannot follow the level " + std::to_string(*open_level) + " entry open before its COPY"};
}

}  // namespace ferrowick::preprocess
