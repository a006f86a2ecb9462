/*
 * Turns the tokens of a DATA DIVISION body into a tree of sections, file descriptions, data items,
 * condition names, RENAMES entries and embedded SQL nodes. `Reader::run` takes one construct at a
 * time, and `read_next` picks its reader from the first token. The readers share the current
 * section, the stack of open entries that decides an item's parent, and the file whose records are
 * being read. PICTURE and VALUE texts are cut from the source lines where these are at hand and
 * rebuilt from tokens otherwise. `parse_division` fills the content and its counts;
 * `_create_ast_node` must come after it, as it copies the counts onto the division node.
 */
#include "ferrowick/parsers/divisions/data.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "ferrowick/models/embedquery.h"
#include "ferrowick/models/fielddefs.h"
#include "ferrowick/models/program.h"
#include "ferrowick/parsers/divisions/fieldphrases.h"
#include "ferrowick/parsers/divisions/recordblocks.h"
#include "ferrowick/parsers/statements/_utils.h"
#include "ferrowick/parsers/statements/hostcommands.h"
#include "ferrowick/plugins/core.h"
#include "ferrowick/support/integers.h"
#include "ferrowick/support/json.h"
#include "ferrowick/support/logging.h"
#include "ferrowick/support/nodepool.h"
#include "ferrowick/support/text.h"

namespace ferrowick::parsers::divisions {

namespace {

using statements::token_value_upper;
using statements::may_begin_with;
using statements::UpperWord;
using statements::word_is;

const support::Logger& log() {
    static const support::Logger logger = support::get_logger("ferrowick.parsers.divisions.data");
    return logger;
}

// These words can form a usage clause without the word USAGE in front, as in `05 A COMP-3`.
// `read_clauses` looks here after its table of clause words has given no match.
const WordSet& USAGE_WORDS() {
    static const WordSet words({"COMP",            "COMP-1",          "COMP-2",          "COMP-3",
                                "COMP-4",          "COMP-5",          "COMPUTATIONAL",   "COMPUTATIONAL-1",
                                "COMPUTATIONAL-2", "COMPUTATIONAL-3", "COMPUTATIONAL-4", "COMPUTATIONAL-5",
                                "BINARY",          "PACKED-DECIMAL",  "DISPLAY",         "DISPLAY-1",
                                "INDEX",           "POINTER",         "PROCEDURE-POINTER", "FUNCTION-POINTER",
                                "NATIONAL",        "POINTER-32",      "UTF-8"});
    return words;
}

// Words that begin a clause of a data description entry (the usage words too).
const WordSet& CLAUSE_WORDS() {
    // A word listed here but absent from `ENTRY_CLAUSES`, such as BASED or TYPEDEF, cannot be
    // taken as a data name and ends a value list, yet `read_clauses` reports it as unrecognised
    // and skips it.
    static const WordSet words({"PIC",       "PICTURE",   "USAGE",       "VALUE",    "VALUES", "OCCURS",
                                "REDEFINES", "SIGN",      "LEADING",     "TRAILING", "SYNC",   "SYNCHRONIZED",
                                "JUST",      "JUSTIFIED", "BLANK",       "EXTERNAL", "GLOBAL", "RENAMES",
                                "IS",        "GROUP-USAGE", "DYNAMIC",   "VOLATILE", "BASED",  "TYPEDEF",
                                "TYPE"});
    return words;
}

bool is_clause_word(std::string_view word) {
    // One look-up in the union of the two sets (views of the same texts).
    static const WordSet words = [] {
        // `WordSet` holds views, so the texts have to outlive this set; they are string literals
        // and do.
        std::vector<std::string_view> all(CLAUSE_WORDS().begin(), CLAUSE_WORDS().end());
        all.insert(all.end(), USAGE_WORDS().begin(), USAGE_WORDS().end());
        return WordSet(std::move(all));
    }();
    return words.contains(word);
}

// The clauses that the entry reader acts on by their first word (the usage words aside).
enum class EntryClause { PICTURE, USAGE, VALUE, OCCURS, REDEFINES, SIGN, LEADING, TRAILING, SYNC, JUST, BLANK, EXTERNAL, GLOBAL, IS };
// The row count is part of the type and has to change together with the rows. Spellings of one
// clause, such as PIC and PICTURE, share a kind, so the switch in `read_clauses` needs one case
// for both.
constexpr statements::WordTable<EntryClause, 18> ENTRY_CLAUSES(std::array<statements::WordKind<EntryClause>, 18>{{
    {"PIC", EntryClause::PICTURE},
    {"PICTURE", EntryClause::PICTURE},
    {"USAGE", EntryClause::USAGE},
    {"VALUE", EntryClause::VALUE},
    {"VALUES", EntryClause::VALUE},
    {"OCCURS", EntryClause::OCCURS},
    {"REDEFINES", EntryClause::REDEFINES},
    {"SIGN", EntryClause::SIGN},
    {"LEADING", EntryClause::LEADING},
    {"TRAILING", EntryClause::TRAILING},
    {"SYNC", EntryClause::SYNC},
    {"SYNCHRONIZED", EntryClause::SYNC},
    {"JUST", EntryClause::JUST},
    {"JUSTIFIED", EntryClause::JUST},
    {"BLANK", EntryClause::BLANK},
    {"EXTERNAL", EntryClause::EXTERNAL},
    {"GLOBAL", EntryClause::GLOBAL},
    {"IS", EntryClause::IS},
}});

// `support::parse_int(text)`, with the one- or two-digit text of a level number read directly.
std::optional<std::int64_t> level_number_of(std::string_view text) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // "5" gives 5 here, and "05" gives 0 * 10 + 5 = 5 on the next line, so both spellings open the
    // same level. Longer or non-numeric text goes to the general parser.
    if (text.size() == 1 && digit(text[0])) return text[0] - '0';
    if (text.size() == 2 && digit(text[0]) && digit(text[1])) return (text[0] - '0') * 10 + (text[1] - '0');
    return support::parse_int(text);
}

// Room reserved for the value groups of a level-88 entry, which are seldom more.
constexpr std::size_t SHORT_VALUE_GROUPS = 4;

bool is_literal(const Token& token) {
    // LEVEL_NUMBER counts as a literal because a number used as an operand can carry that type, as
    // the 10 in `OCCURS 10 TIMES`. Without it `read_integer` would refuse such a number and the
    // value readers would treat it as a word.
    return token.type == TokenType::STRING_LITERAL || token.type == TokenType::NUMERIC_LITERAL ||
           token.type == TokenType::BOOLEAN_LITERAL || token.type == TokenType::LEVEL_NUMBER;
}

// A token that can stand as a data name: a word that is no literal and no punctuation.
bool is_name_token(const Token& token) {
    if (token.value.empty() || is_literal(token) || token.type == TokenType::EOF_) return false;
    switch (token.type) {
        case TokenType::PERIOD: case TokenType::COMMA: case TokenType::SEMICOLON: case TokenType::COLON:
        case TokenType::LEFT_PAREN: case TokenType::RIGHT_PAREN: case TokenType::PLUS: case TokenType::MINUS:
        case TokenType::MULTIPLY_OP: case TokenType::DIVIDE_OP: case TokenType::POWER: case TokenType::ASSIGN:
        case TokenType::QUOTATION_MARK: case TokenType::APOSTROPHE: case TokenType::INVALID_TOKEN:
            return false;
        // Keyword tokens pass too, so that a keyword can serve as a name. Callers for which a
        // clause word must not be a name test `is_clause_word` themselves.
        default:
            return true;
    }
}

// The letters that the words of the stop tests begin with.
constexpr statements::Letters STOP_WORD_LEADS("dps");  // DIVISION, PROGRAM, SECTION
// A cheap filter in front of the FD and SD comparisons in `at_entry_end`. A further word tested
// there needs its first letter added here, or it would be filtered out.
constexpr statements::Letters FILE_ENTRY_LEADS("fs");  // FD, SD


// The position just past the token, counted in code points as the columns are: a value of three
// characters at column 20 ends at column 23. The length is that of `value`, not of `raw_value`.
models::SourceLocation end_of(const Token& token) {
    return {token.location.line,
            token.location.column + static_cast<std::int64_t>(support::code_point_count(token.value))};
}

}  // namespace

// ---------------------------------------------------------------- source text

std::string SourceText::slice(const models::SourceLocation& from, const models::SourceLocation& to,
                              bool join_lines) const {
    // Columns count from 1 and `to` is exclusive. From column 12 to column 20 of one line, `begin`
    // is 11 and `count` is 19 - 11 = 8, which covers columns 12 to 19.
    if (!available()) return {};
    const auto line_count = static_cast<std::int64_t>(lines_->size());
    // Line numbers outside the text are pulled to its first or last line, which keeps the index
    // `line - 1` below within the vector.
    const std::int64_t first = std::clamp<std::int64_t>(from.line, 1, line_count);
    const std::int64_t last = std::clamp<std::int64_t>(to.line, 1, line_count);
    // An empty or reversed range gives an empty string, which callers take as a sign to fall back
    // on the tokens.
    if (last < first || (last == first && to.column <= from.column)) return {};
    std::string out;
    for (std::int64_t line = first; line <= last; ++line) {
        const std::string_view text = (*lines_)[static_cast<std::size_t>(line - 1)];
        const std::size_t begin = line == first ? static_cast<std::size_t>(std::max<std::int64_t>(from.column - 1, 0)) : 0;
        // The counts are unsigned, so `begin` is capped at the end column before the subtraction;
        // otherwise an end before the start would wrap to a huge count. On a later last line
        // `begin` is 0 and the count is simply `to.column - 1`.
        const std::size_t count =
            line == last ? static_cast<std::size_t>(std::max<std::int64_t>(to.column - 1, 0)) - std::min(begin, static_cast<std::size_t>(std::max<std::int64_t>(to.column - 1, 0)))
                         : support::npos;
        if (line != first) out += join_lines ? " " : "\n";
        out += support::substr_cp(text, begin, count);
    }
    return out;
}

std::string SourceText::word_at(const models::SourceLocation& at) const {
    // A position outside the text gives an empty word, which makes `read_picture` join tokens
    // instead.
    if (!available() || at.line < 1 || at.line > static_cast<std::int64_t>(lines_->size()) || at.column < 1) return {};
    const std::string_view rest =
        support::substr_cp((*lines_)[static_cast<std::size_t>(at.line - 1)], static_cast<std::size_t>(at.column - 1));
    std::size_t end = 0;
    while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t') ++end;
    // From the 9 in `PIC 9(5)V99.` the word is `9(5)V99.` and its period is dropped. A comma
    // inside, as in `ZZ,ZZ9`, stays because the word runs on to a blank. The size test keeps a
    // word that is nothing but a period.
    std::string_view word = rest.substr(0, end);
    // A period, comma or semicolon followed by a blank or the end of the line is a separator.
    if (word.size() > 1 && (word.back() == '.' || word.back() == ',' || word.back() == ';')) word.remove_suffix(1);
    return std::string(word);
}

// ---------------------------------------------------------------- the reader

struct DataDivisionParser::Reader {
    // `parse_division` initialises these members by position, so adding or moving one changes that
    // list too. The three references bind to objects that have to outlive the reader, which lasts
    // for one call.
    DataDivisionParser& owner;
    core::ITokenStream& stream;
    DataDivisionContent& content;
    // Null until the first section header or until `ensure_section` makes a section for an entry
    // that stands in none.
    std::shared_ptr<models::CobolSection> section;
    // What an entry hands on to its members: the USAGE and SIGN clauses written on a group
    // apply to every member below it that writes none of its own.
    struct Inherited {
        std::optional<std::string> usage;
        std::optional<std::string> sign;
    };
    // `inherited` holds what this entry passes to its members, after its own clauses have been
    // combined with those of its group.
    struct Open {
        std::int64_t level;
        std::shared_ptr<models::CobolDataItem> item;
        Inherited inherited;
    };
    std::vector<Open> open;  // the entries that may still take subordinates, levels rising
    // The clauses are kept beside the node because `attach` copies them onto the level-01 records
    // that follow the file description.
    struct FileEntry {
        std::shared_ptr<models::CobolFileDescription> node;
        Json clauses;
    };
    // Stays set from one record to the next, so two 01 entries after one FD both become records of
    // that file. A new section clears it and the next FD or SD replaces it.
    std::optional<FileEntry> file;

    // A warning about the text at `at`: it stands there, and its message names no place.
    void warn(const models::SourceLocation& at, const std::string& message) const {
        if (owner.host_ != nullptr && owner.host_->has_add_warning()) {
            // The host gets the place as a separate argument, while the log has just the message,
            // so the line number is written into the text there.
            owner.host_->add_warning_at(at, core::DiagnosticKind::OTHER, {}, message);
        } else {
            log().warning("line " + std::to_string(at.line) + ": " + message);
        }
    }
    void warn(const Token& at, const std::string& message) const { warn(at.location, message); }

    const Token* peek(std::int64_t offset = 0) const { return detail::peek_before_end(stream, offset); }

    bool at_section_header() const {
        const Token* token = peek();
        const Token* next = peek(1);
        // The first word may be any name, so a section with an unfamiliar name still starts a
        // section. The last condition keeps the word SECTION itself from being taken as that name.
        return token != nullptr && next != nullptr && is_name_token(*token) && keyword_is(*next, "SECTION") &&
               !word_is(*token, "SECTION");
    }

    // Where no entry may run on: the end, a division header, END PROGRAM or a section header.
    bool at_hard_stop() const {
        const Token* token = peek();
        if (token == nullptr) return true;
        // Asked before nearly every token of an entry, so the usual answer comes from one look
        // at the token after: apart from a division header, every stop is a word followed by
        // DIVISION, PROGRAM or SECTION. Layout tokens take the full tests.
        if (!is_layout(token->type) && !is_division_header(token->type)) {
            const Token* next = stream.peek(1);
            if (next != nullptr && !is_layout(next->type)) {
                // In `PIC X(10)`, standing at PIC, the next word begins with none of the three
                // letters and the answer is false at once. A next word like PIC shares the letter
                // P with PROGRAM and goes on to the full comparisons.
                if (!may_begin_with(*next, STOP_WORD_LEADS)) return false;
                // A literal with the text SECTION must not end an entry, so literals leave before
                // the words are compared.
                if (is_literal(next->type)) return false;
                if (!word_is(*next, "DIVISION") && !word_is(*next, "PROGRAM") && !word_is(*next, "SECTION")) return false;
            }
        }
        return at_division_boundary(stream) || at_end_program(stream) || at_section_header();
    }

    // A level number that begins a line and is followed by a name: the next entry, after an
    // entry whose period is missing.
    bool at_next_entry_start() const {
        const Token* token = peek();
        const Token* previous = stream.peek(-1);
        if (token == nullptr || token->type != TokenType::LEVEL_NUMBER) return false;
        // A number on the same line as the token before it is an operand of that clause. With no
        // token before it, the number counts as beginning a line.
        if (previous != nullptr && previous->location.line >= token->location.line) return false;
        // As the FD/SD clause reader tells a record from a clause operand (OCCURS 10 TIMES).
        const Token* next = peek(1);
        if (next == nullptr) return false;
        const UpperWord word(next->value);
        // `20 THRU 30` or `10 TIMES` on a fresh line continues a clause, hence the excluded words.
        // With `05 NEXT-ITEM` on a fresh line the entry before it ends. FILLER is tested by its
        // text because its token need not be an IDENTIFIER.
        return (next->type == TokenType::IDENTIFIER && word != "THRU" && word != "THROUGH" && word != "TIMES") ||
               word == "FILLER";
    }

    bool at_entry_end() const {
        const Token* token = peek();
        // The clause loops run on this test, so whatever is true here stays in the stream for
        // `finish_entry` or `run`. EXEC is among the ends because an embedded block is read by its
        // own reader and not as part of an entry.
        if (token == nullptr) return true;
        if (token->type == TokenType::PERIOD) return true;
        return at_hard_stop() || (may_begin_with(*token, FILE_ENTRY_LEADS) && (keyword_is(*token, "FD") || keyword_is(*token, "SD"))) ||
               token->type == TokenType::EXEC || at_next_entry_start();
    }

    // Ends an entry: consumes its period, or warns that it is missing.
    void finish_entry(const Token& start) {
        // With the period missing nothing is consumed: the current token already belongs to what
        // comes next. The entry itself is kept, and the warning points at its level number.
        const Token* token = peek();
        if (token != nullptr && token->type == TokenType::PERIOD) {
            stream.consume();
            return;
        }
        warn(start, "Data description entry has no terminating period");
    }

    // Skips through the next period; stops before a hard stop or the start of another entry.
    // Consumes at least one token when it can.
    void skip_to_period() {
        // The first token is taken without a stop test. A caller may stand on a token that is
        // itself a stop, such as a level number that begins a line; returning there with nothing
        // consumed would make `run` meet the same token without end.
        bool first = true;
        while (const Token* token = peek()) {
            if (!first && (at_hard_stop() || at_next_entry_start())) return;
            first = false;
            stream.consume();
            if (token->type == TokenType::PERIOD) return;
        }
    }

    void start_section() {
        // The caller has tested `at_section_header`, so the two tokens consumed here are the
        // section name and the word SECTION. The period after them may be absent.
        const Token& word = stream.consume();
        stream.consume();  // SECTION
        if (const Token* period = peek(); period != nullptr && period->type == TokenType::PERIOD) stream.consume();
        section = support::make_pooled<models::CobolSection>(token_value_upper(word), word.location);
        content.division->add_section(section);
        // A section ends the records and the file before it; left in place, a level 05 at the
        // start of the new section would become a member of the last record of the old one.
        open.clear();
        file.reset();
        // The listener hears of the section before its first entry is read, and before a REPORT
        // SECTION is passed over.
        if (owner.on_section_) owner.on_section_(section->section_name());
        if (section->section_name() == "REPORT") skip_report_section();
    }

    // The report writer's descriptions are not data items: the REPORT SECTION is passed over
    // up to the next section or division, with one warning per RD entry.
    void skip_report_section() {
        // True at the beginning and after a period, so RD counts as a report entry just where an
        // entry can start and not as a word inside another one.
        bool entry_start = true;
        while (!at_hard_stop()) {
            const Token& token = stream.consume();
            if (entry_start && word_is(token, "RD")) {
                const Token* name = peek();
                const std::string report = name != nullptr && is_name_token(*name) ? name->value : std::string("(unnamed)");
                warn(token, "Report description " + report + " skipped: the REPORT SECTION is not analysed");
            }
            entry_start = token.type == TokenType::PERIOD;
        }
    }

    models::CobolSection& ensure_section(const Token& at) {
        // The section made here stays current, so a run of entries without a header gives one
        // warning and not one per entry.
        if (!section) {
            warn(at, "Data description entry stands in no section; taken as WORKING-STORAGE");
            section = support::make_pooled<models::CobolSection>("WORKING-STORAGE", at.location);
            content.division->add_section(section);
            if (owner.on_section_) owner.on_section_(section->section_name());
        }
        return *section;
    }

    // ---- FD / SD entries

    void read_file_description() {
        const Token& keyword = stream.consume();
        models::CobolSection& target = ensure_section(keyword);
        const std::string kind = word_is(keyword, "SD") ? "SD" : "FD";
        std::string file_name;
        // A missing name still gives a node, with an empty file name, so that the records below
        // have a file description to belong to.
        if (const Token* name = peek(); name != nullptr && is_name_token(*name) && name->type != TokenType::PERIOD) {
            file_name = name->value;
            stream.consume();
        } else {
            warn(keyword, kind + " entry has no file name");
        }
        Json clauses = FileDescriptionClauseParser().parse_fd_clauses(stream);
        auto node = support::make_pooled<models::CobolFileDescription>(file_name, keyword.location, kind);
        apply_fd_clauses(*node, clauses);
        target.add_child(node);
        ++content.file_description_count;
        // The file description closes the open records, so the next 01 starts afresh. A level 05
        // directly after an FD finds the stack empty and is taken as a record with a warning.
        open.clear();
        // Comes last because `node` and `clauses` are moved from, after the node has joined the
        // section and taken its clauses.
        file = FileEntry{std::move(node), std::move(clauses)};
    }

    // A missing key is read as a null Json by the callers, and null or text gives nullopt here, so
    // an absent number stays absent and does not turn into 0.
    static std::optional<std::int64_t> int_of(const Json& value) {
        if (value.is_number_integer()) return value.get<std::int64_t>();
        return std::nullopt;
    }
    static std::optional<std::string> text_of(const Json& value) {
        if (value.is_string()) return value.get<std::string>();
        return std::nullopt;
    }

    // A size clause's {"min", "max"}: one count, or a range when there is a minimum or the
    // clause varies.
    static models::CobolFileDescription::SizeClause sizes_of(const Json& clause, bool ranged) {
        // {"max": 80} sets `count` to 80, while {"min": 20, "max": 80} sets the range 20 to 80.
        // With `ranged` and just a maximum of 80, `max_count` is 80 and `min_count` stays empty.
        const auto min = int_of(clause.value("min", Json()));
        const auto max = int_of(clause.value("max", Json()));
        models::CobolFileDescription::SizeClause sizes;
        if (min || ranged) {
            sizes.min_count = min;
            sizes.max_count = max;
        } else {
            sizes.count = max;
        }
        return sizes;
    }

    static void apply_fd_clauses(models::CobolFileDescription& fd, const Json& clauses) {
        if (!clauses.is_object()) return;
        if (auto it = clauses.find("block_contains"); it != clauses.end() && it->is_object()) {
            // A block clause counts as a range just when it has a minimum; the record clause below
            // can also be one through its `varying` flag.
            fd.set_block_contains(sizes_of(*it, false), text_of(it->value("unit", Json())));
        }
        if (auto it = clauses.find("record"); it != clauses.end() && it->is_object()) {
            fd.set_record_contains(sizes_of(*it, it->value("varying", false)), text_of(it->value("depending_on", Json())));
        }
        if (auto it = clauses.find("label_records"); it != clauses.end() && it->is_string()) {
            fd.set_label_records(it->get<std::string>());
        }
        if (auto it = clauses.find("recording_mode"); it != clauses.end() && it->is_string()) {
            fd.set_recording_mode(it->get<std::string>());
        }
        if (auto it = clauses.find("code_set"); it != clauses.end() && it->is_string()) {
            fd.set_code_set(it->get<std::string>());
        }
        if (auto it = clauses.find("data_records"); it != clauses.end() && it->is_array()) {
            for (const Json& name : *it) {
                if (name.is_string()) fd.data_record_names.push_back(name.get<std::string>());
            }
        }
        if (auto it = clauses.find("linage"); it != clauses.end() && it->is_string()) apply_linage(fd, it->get<std::string>());
        if (auto it = clauses.find("value_of"); it != clauses.end()) fd.value_of.push_back(*it);
        // The presence of the key is what counts for these two flags; its value is not looked at.
        if (clauses.contains("global")) fd.set_global(true);
        if (clauses.contains("external")) fd.set_external(true);
    }

    // LINAGE IS n [LINES] [WITH FOOTING [AT] f] [LINES AT TOP t] [LINES AT BOTTOM b]
    static void apply_linage(models::CobolFileDescription& fd, const std::string& text) {
        using Value = models::CobolFileDescription::LinageValue;
        std::optional<Value> body, footing, top, bottom;
        // A number belongs to the last keyword before it, and to the body when none came. `66 WITH
        // FOOTING AT 60 LINES AT TOP 3` gives body 66, footing 60 and top 3, with bottom left
        // empty.
        std::optional<Value>* target = &body;
        for (const std::string& word : support::split(text)) {
            const std::string upper_word = support::upper(word);
            if (upper_word == "FOOTING") { target = &footing; continue; }
            if (upper_word == "TOP") { target = &top; continue; }
            if (upper_word == "BOTTOM") { target = &bottom; continue; }
            if (upper_word == "IS" || upper_word == "LINES" || upper_word == "WITH" || upper_word == "AT") continue;
            // The first value of a part wins, and further words are passed over until the next
            // keyword moves the target.
            if (target == nullptr || *target) continue;
            // A word that is no integer is kept as text, so a part can be given by a data name.
            if (auto number = support::parse_int(word)) {
                *target = Value(*number);
            } else {
                *target = Value(word);
            }
        }
        // Text with no usable value leaves the file description without a LINAGE instead of giving
        // it an empty one.
        if (body || footing || top || bottom) fd.set_linage(body, footing, top, bottom);
    }

    // ---- EXEC blocks

    void read_exec() {
        // The same block reader as the PROCEDURE DIVISION's: the end is found in the source
        // outside literals and SQL comments, so a quote in a `--` comment cannot hide END-EXEC.
        const models::SourceLocation exec_location = peek()->location;
        statements::ExecBlock block = statements::read_exec_block(stream, owner.source_.lines());
        const std::string& kind_word = block.kind;
        if (!block.terminated) {
            warn(exec_location, "EXEC " + kind_word + " has no END-EXEC");
            return;
        }
        // Line breaks kept; the blanks that pad fixed-format lines to column 72 dropped.
        std::string text;
        // Blank lines at the front add nothing, because the break is written once there is text
        // before it. Later blank lines keep their break, so line positions within the SQL text are
        // preserved from its first written line on.
        for (const std::string& line : support::split(block.text, "\n")) {
            if (!text.empty()) text += '\n';
            text += support::rstrip(line);
        }
        text = support::strip(text);
        // Reached after the whole block has been consumed, so skipping a block of another kind
        // leaves the stream at what follows it.
        if (kind_word != "SQL") {
            warn(exec_location, "EXEC " + kind_word + " in the DATA DIVISION skipped");
            return;
        }
        models::NodePtr node;
        try {
            node = models::parse_exec_sql(text, exec_location);
        } catch (const plugins::ParseError&) {
            // A ParseError goes through to the caller of the division parser. Other failures cost
            // this block alone, and the stream already stands past it, so no further skipping is
            // needed.
            throw;
        } catch (const std::exception& failure) {
            record_entry_error(owner.host_, std::string("EXEC SQL block skipped: ") + failure.what(),
                               exec_location);
            return;
        }
        if (!node) return;
        // SQL before the first section hangs on the division itself and does not bring a
        // WORKING-STORAGE section into being. The open entries are left alone, so members that
        // follow a block still find their group.
        if (section) {
            section->add_child(node);
        } else {
            content.division->add_child(node);
        }
        ++content.exec_sql_count;
    }

    // ---- data description entries

    void read_entry() {
        const Token& level_token = stream.consume();
        const std::optional<std::int64_t> level = level_number_of(level_token.value);
        // Levels 1 to 49 build records, and 66, 77 and 88 have rules of their own. A text such as
        // "00" or "50" parses as a number but fails here.
        const bool valid = level && ((*level >= 1 && *level <= 49) || *level == 66 || *level == 77 || *level == 88);
        if (!valid) {
            warn(level_token, "Data description entry has the invalid level number '" + level_token.value +
                                  "'; skipped to its period");
            skip_to_period();
            return;
        }
        // Stands when the entry writes no name: in `05 PIC X(3)` the word after the level is a
        // clause word, so it stays in the stream for `read_clauses`.
        std::string name = "FILLER";
        if (const Token* token = peek();
            token != nullptr && is_name_token(*token) && !is_clause_word(UpperWord(token->value)) && !at_entry_end()) {
            name = token->value;
            stream.consume();
        }
        models::CobolSection& target = ensure_section(level_token);
        // Levels 88 and 66 leave here because they attach by their own rules and do not join the
        // stack of open entries, so they cannot become the parent of a later item.
        if (*level == 88) return read_condition_name(level_token, name);
        if (*level == 66) return read_renames(level_token, name);

        auto item = support::make_pooled<models::CobolDataItem>(name, *level, level_token.location);
        const bool usage_written = read_clauses(*item, level_token);
        finish_entry(level_token);
        Inherited own;
        // The flag from `read_clauses` decides, not the mere presence of a usage on the item. A
        // usage that the node held without a written clause would otherwise hide the one its group
        // hands on.
        if (usage_written) own.usage = item->usage;
        own.sign = item->sign_clause;
        // Attaching waits until the clauses are read, because inheritance depends on whether the
        // entry wrote a USAGE or SIGN and on its picture.
        attach(target, item, *level, level_token, own);
    }

    // Gives `item` the USAGE and SIGN its group hands on where it writes none, and returns
    // what the item hands on to its own members. SIGN applies to signed numeric members
    // only, but a group passes it through.
    static Inherited inherit(models::CobolDataItem& item, Inherited own, const Inherited& from_group) {
        // Under `01 R COMP-3`, an item without a usage gets COMP-3 and hands it on. A subgroup
        // that writes DISPLAY keeps DISPLAY and hands that on, so the nearest written clause wins.
        if (!own.usage && from_group.usage) {
            item.set_usage(*from_group.usage);
            own.usage = from_group.usage;
        }
        if (!own.sign && from_group.sign) {
            // With SIGN LEADING on the group, a member `PIC S9(4)` takes it, a member `PIC 9(4)`
            // neither takes it nor hands it on, and a member without a picture, as a group is,
            // hands it on without taking it.
            const bool signed_numeric = item.picture_clause && item.picture_clause->is_signed;
            if (signed_numeric) item.sign_clause = from_group.sign;
            if (signed_numeric || !item.picture_clause) own.sign = from_group.sign;
        }
        return own;
    }

    // Finds the parent by closing the open entries whose level is not lower than the new one. With
    // 01, 05 and 10 open, a new 05 closes the 10 and the old 05 and becomes a member of the 01. An
    // open 77 is closed whatever the new level, as it has no members.
    void attach(models::CobolSection& target, const std::shared_ptr<models::CobolDataItem>& item, std::int64_t level,
                const Token& at, const Inherited& own) {
        ++content.data_item_count;
        if (level == 1 || level == 77) {
            open.clear();
            // A level 77 is no record of a file, so just the 01 entries are tied to the file
            // description.
            if (file && level == 1) {
                item->set_metadata("fd_file_name", file->node->file_name);
                item->set_metadata("fd_record_type", file->node->record_type);
                item->set_metadata("fd_clauses", file->clauses);
                file->node->data_records.push_back(item);
            }
            target.add_data_item(item);
            open.push_back({level, item, own});
            return;
        }
        while (!open.empty() && (open.back().level >= level || open.back().level == 77)) open.pop_back();
        if (open.empty()) {
            warn(at, "Data description entry " + item->name + " (level " + std::to_string(level) +
                         ") has no record above it; taken as a record");
            target.add_data_item(item);
            // Pushed like a real record, so the deeper entries after it nest below it and do not
            // each become a record of their own.
            open.push_back({level, item, own});
            return;
        }
        open.back().item->add_child(item);
        const Inherited handed_on = inherit(*item, own, open.back().inherited);
        open.push_back({level, item, handed_on});
    }

    void read_condition_name(const Token& level_token, const std::string& name) {
        auto condition = support::make_pooled<models::ConditionNameItem>(name, level_token.location);
        // Shared by the whole entry through `report_unknown`, so a stretch of unreadable text
        // gives one warning.
        bool unknown_reported = false;
        while (!at_entry_end()) {
            const UpperWord word(peek()->value);
            if (word == "VALUE" || word == "VALUES") {
                stream.consume();
                for (std::string& value : read_value_groups()) condition->add_value(std::move(value));
                continue;
            }
            // In `VALUE 'Y' WHEN SET TO FALSE IS 'N'`, the value reader stops at WHEN, the next
            // three words are passed over here one by one, and FALSE then reads 'N' as the false
            // value.
            if (word == "WHEN" || word == "SET" || word == "TO") {
                stream.consume();
                continue;
            }
            if (word == "FALSE") {
                // WHEN SET TO FALSE IS literal: the value SET ... TO FALSE moves.
                stream.consume();
                std::vector<std::string> values = read_value_groups();
                // One literal is stored; further values after FALSE are read but not kept.
                if (!values.empty()) condition->set_metadata("false_value", values.front());
                continue;
            }
            report_unknown(*peek(), name, unknown_reported);
            stream.consume();
        }
        finish_entry(level_token);
        // Tested after the entry has been read to its end, so a skipped condition name leaves
        // nothing of its text for `run`.
        if (open.empty()) {
            warn(level_token, "Condition name " + name + " follows no data item; skipped");
            return;
        }
        // The last open entry is the data item written just before. A level 88 does not change the
        // stack, so several in a row attach to the same item.
        open.back().item->add_child(condition);
        ++content.data_item_count;
    }

    void read_renames(const Token& level_token, const std::string& name) {
        std::optional<std::string> from, through;
        if (const Token* token = peek(); token != nullptr && word_is(*token, "RENAMES")) {
            stream.consume();
            from = read_qualified_name();
            if (const Token* thru = peek(); thru != nullptr && (word_is(*thru, "THRU") || word_is(*thru, "THROUGH"))) {
                stream.consume();
                through = read_qualified_name();
            }
        }
        // Text after the names, or an entry without the word RENAMES, is dropped up to the entry's
        // end, so that `finish_entry` finds the period.
        if (!at_entry_end()) {
            warn(level_token, "Unrecognised text in RENAMES entry " + name + " skipped");
            while (!at_entry_end()) stream.consume();
        }
        finish_entry(level_token);
        if (!from || open.empty()) {
            warn(level_token, "RENAMES entry " + name + (from ? " follows no record" : " names no item") + "; skipped");
            return;
        }
        // Attached to the outermost open entry, unlike a condition name: a RENAMES regroups items
        // of the whole record, not of the last group in it.
        open.front().item->add_child(support::make_pooled<models::RenamesItem>(name, *from, level_token.location, through));
        ++content.data_item_count;
    }

    // A data name with its OF / IN qualifiers, as written.
    std::optional<std::string> read_qualified_name() {
        const Token* token = peek();
        if (token == nullptr || !is_name_token(*token) || at_entry_end()) return std::nullopt;
        std::string text = stream.consume().value;
        // `A OF G IN R` becomes that text with single blanks, whatever the spacing in the source.
        // An OF or IN without a name after it stays in the stream for the caller to deal with.
        while (const Token* qualifier = peek()) {
            const UpperWord word(qualifier->value);
            const Token* next = peek(1);
            if ((word != "OF" && word != "IN") || next == nullptr || !is_name_token(*next)) break;
            stream.consume();
            // `qualifier` was consumed on the line before and is read here, so the stream must not
            // discard consumed tokens.
            text += " " + qualifier->value + " " + stream.consume().value;
        }
        return text;
    }

    void report_unknown(const Token& token, const std::string& name, bool& reported) const {
        if (reported) return;
        reported = true;
        warn(token, "Unrecognised word '" + token.value + "' in the data description entry " + name + " skipped");
    }

    // Reads the clauses of an entry; true when it writes a USAGE clause.
    bool read_clauses(models::CobolDataItem& item, const Token& level_token) {
        bool unknown_reported = false;
        bool usage_written = false;
        (void)level_token;
        while (!at_entry_end()) {
            const Token& token = *peek();
            // A literal is never a clause word, whatever its text.
            const bool literal = is_literal(token);
            // Each way through the loop has to consume a token or the loop would not end. LEADING
            // and TRAILING are the case to watch: they are consumed within their branch and not at
            // its start.
            const std::optional<EntryClause> clause = literal ? std::nullopt : statements::word_kind(token, ENTRY_CLAUSES);
            if (!clause) {
                if (!literal && USAGE_WORDS().contains(UpperWord(token.value))) {
                    item.set_usage(normalize_usage(stream.consume().value));
                    usage_written = true;
                } else if (token.type == TokenType::COMMA || token.type == TokenType::SEMICOLON) {
                    stream.consume();
                } else {
                    report_unknown(token, item.name, unknown_reported);
                    stream.consume();
                }
                continue;
            }
            switch (*clause) {
                case EntryClause::PICTURE:
                    stream.consume();
                    skip_word("IS");
                    read_picture(item);
                    break;
                case EntryClause::USAGE:
                    stream.consume();
                    skip_word("IS");
                    // USAGE with no name token after it records nothing, and `usage_written` stays
                    // as it was, so the group's usage can still apply.
                    if (const Token* usage = peek(); usage != nullptr && !at_entry_end() && is_name_token(*usage)) {
                        item.set_usage(normalize_usage(stream.consume().value));
                        usage_written = true;
                    }
                    break;
                case EntryClause::VALUE: {
                    stream.consume();
                    const Token* first = nullptr;
                    const Token* last = nullptr;
                    read_values(first, last);
                    // `first` stays null when VALUE is followed by no literal or word, and the
                    // item then gets no value clause.
                    if (first != nullptr) item.set_value_clause(value_text(*first, *last));
                    break;
                }
                case EntryClause::OCCURS:
                    // The keyword token goes along because it gives the clause its location and
                    // the warning about a missing number its place.
                    read_occurs(item, stream.consume());
                    break;
                case EntryClause::REDEFINES:
                    stream.consume();
                    if (auto target = read_qualified_name()) item.set_redefines(*target);
                    break;
                case EntryClause::SIGN:
                case EntryClause::LEADING:
                case EntryClause::TRAILING: {
                    // The word SIGN may be left out. LEADING or TRAILING is then both the clause
                    // word and the position, so it is left for the position test below. `SIGN IS
                    // LEADING SEPARATE CHARACTER` and `LEADING SEPARATE` both give "LEADING
                    // SEPARATE".
                    if (*clause == EntryClause::SIGN) {
                        stream.consume();
                        skip_word("IS");
                    }
                    std::string sign;
                    if (const Token* position = peek(); position != nullptr && !at_entry_end()) {
                        if (word_is(*position, "LEADING") || word_is(*position, "TRAILING")) {
                            sign = token_value_upper(*position);
                            stream.consume();
                        }
                    }
                    if (skip_word("SEPARATE")) {
                        sign += sign.empty() ? "SEPARATE" : " SEPARATE";
                        skip_word("CHARACTER");
                    }
                    // SIGN with neither a position nor SEPARATE leaves the item without a sign
                    // clause of its own, so it can still take the group's.
                    if (!sign.empty()) item.sign_clause = sign;
                    break;
                }
                case EntryClause::SYNC:
                    stream.consume();
                    item.synchronized = true;
                    // The side is passed over and not stored; RIGHT is tried just when LEFT was
                    // not there.
                    if (!skip_word("LEFT")) skip_word("RIGHT");
                    break;
                case EntryClause::JUST:
                    stream.consume();
                    item.justified = true;
                    skip_word("RIGHT");
                    break;
                case EntryClause::BLANK:
                    stream.consume();
                    skip_word("WHEN");
                    // The three spellings are tried in turn, and at most one of them is consumed.
                    if (!skip_word("ZERO") && !skip_word("ZEROS")) skip_word("ZEROES");
                    item.blank_when_zero = true;
                    break;
                case EntryClause::EXTERNAL:
                    stream.consume();
                    item.is_external = true;
                    break;
                case EntryClause::GLOBAL:
                    stream.consume();
                    item.is_global = true;
                    break;
                case EntryClause::IS:
                    stream.consume();
                    break;
            }
        }
        return usage_written;
    }

    bool skip_word(std::string_view word) {
        const Token* token = peek();
        // An optional word is left alone when it begins a section or another hard stop, since
        // consuming it would hide that stop from the main loop.
        if (token == nullptr || !word_is(*token, word) || at_hard_stop()) return false;
        stream.consume();
        return true;
    }

    void read_picture(models::CobolDataItem& item) {
        const Token* start = peek();
        if (start == nullptr || at_entry_end()) {
            // At the end of the stream there is no token to point at, so the item's own location
            // is used, or 0, 0 when it has none.
            warn(start == nullptr ? item.location.value_or(models::SourceLocation(0, 0)) : models::SourceLocation(start->location),
                 "PICTURE without a character-string in the data description entry " + item.name);
            return;
        }
        std::string pattern = owner.source_.word_at(start->location);
        const models::SourceLocation location = start->location;
        if (pattern.empty()) {
            // No source text: join the tokens of the string (they stand next to each other).
            models::SourceLocation next = start->location;
            while (const Token* token = peek()) {
                // Tokens belong to the string as long as each begins exactly where the one before
                // ended. After a token of two characters at column 20 the next must stand at
                // column 22; one at column 23 has a blank before it and ends the string.
                if (token->location != next || token->type == TokenType::PERIOD || at_hard_stop()) break;
                // A comma within `ZZ,ZZ9` is part of the picture, while a comma with a blank after
                // it separates clauses.
                if ((token->type == TokenType::COMMA || token->type == TokenType::SEMICOLON) && ends_string(*token)) break;
                pattern += token->raw_value.value_or(token->value);
                next = end_of(*token);
                stream.consume();
            }
        } else {
            // Drops the tokens that the source word covers. `9(5)V99` at column 20 has seven
            // characters and so ends at column 27: tokens that start at columns 20 to 26 go, and a
            // period at column 27 stays for `finish_entry`. A period inside the picture is covered
            // and goes as well.
            const std::int64_t end_column = location.column + static_cast<std::int64_t>(support::code_point_count(pattern));
            while (const Token* token = peek()) {
                if (token->location.line != location.line || token->location.column >= end_column) break;
                if (token->type == TokenType::EOF_) break;
                stream.consume();
            }
        }
        item.set_picture_clause(support::make_pooled<models::PictureClause>(pattern, location));
    }

    // Whether a comma or semicolon of a character-string is a separator: nothing follows it
    // on its line without a blank between.
    bool ends_string(const Token& separator) const {
        const Token* after = peek(1);
        return after == nullptr || after->location != end_of(separator);
    }

    // The tokens of a VALUE clause's literals (commas passed over), up to the next clause or
    // the end of the entry; `first` and `last` are the first and the last taken.
    void read_values(const Token*& first, const Token*& last) {
        skip_word("IS");
        skip_word("ARE");
        while (!at_entry_end()) {
            const Token& token = *peek();
            const UpperWord word(token.value);
            // Words that are no clause words, such as ZERO or SPACES, are taken as values. IS is
            // let through although it is in the clause set, so it does not cut the list short.
            if (!is_literal(token) && is_clause_word(word) && word != "IS") break;
            stream.consume();
            if (token.type == TokenType::COMMA || token.type == TokenType::SEMICOLON) continue;
            // These pointers are used by `value_text` after the tokens are consumed, so they
            // depend on the stream keeping its tokens in place.
            if (first == nullptr) first = &token;
            last = &token;
        }
    }

    // The text of the literals from `first` to `last` as written.
    std::string value_text(const Token& first, const Token& last) const {
        if (owner.source_.available()) {
            const Token* after = peek();
            // The start of the next token bounds the text, which keeps the quotes and spacing of
            // the source. For `VALUE 'A', 'B'.` the slice runs from the first quote up to the
            // period and gives `'A', 'B'`.
            models::SourceLocation to = after != nullptr ? after->location.source() : end_of(last);
            if (after == nullptr || after->location.line != last.location.line) {
                // The rest of the last literal's line, without what follows it there.
                to = models::SourceLocation(last.location.line, std::numeric_limits<std::int32_t>::max());
            }
            // Lines are joined with a blank, so a list of literals over several lines becomes one
            // line of text.
            std::string text = support::strip(owner.source_.slice(first.location, to, true));
            while (!text.empty() && (text.back() == ',' || text.back() == ';')) text = support::rstrip(text.substr(0, text.size() - 1));
            // An empty slice falls through to the texts of the tokens themselves.
            if (!text.empty()) return text;
        }
        std::string text = statements::literal_operand_text(first);
        if (&first != &last) {
            text += ' ';
            text += statements::literal_operand_text(last);
        }
        return text;
    }

    // Level-88 values: each literal, or literal THRU literal, as one text.
    std::vector<std::string> read_value_groups() {
        skip_word("IS");
        skip_word("ARE");
        std::vector<std::vector<const Token*>> groups;
        groups.reserve(SHORT_VALUE_GROUPS);
        // True after THRU, a sign or ALL, when the next token still belongs to the current group.
        // For `1 THRU 5, 7` the groups are 1 THRU 5 and 7. For `-5 THRU -1` the signs and THRU
        // keep the five tokens together in one group.
        bool joining = false;
        while (!at_entry_end()) {
            const Token& token = *peek();
            const UpperWord upper(token.value);
            const std::string_view word = upper;  // compared as a view: lengths first, no strlen
            // FALSE and WHEN end the list so that `read_condition_name` can read the false value
            // apart from the true ones.
            if (!is_literal(token) && ((is_clause_word(word) && word != "IS") || word == "FALSE" || word == "WHEN")) break;
            stream.consume();
            // A comma leaves `joining` unchanged; it is the next literal that opens a new group.
            if (token.type == TokenType::COMMA || token.type == TokenType::SEMICOLON) continue;
            const bool thru = !is_literal(token) && (word == "THRU" || word == "THROUGH");
            const bool sign = token.type == TokenType::PLUS || token.type == TokenType::MINUS ||
                              (!is_literal(token) && word == "ALL");
            if (groups.empty() || (!joining && !thru)) {
                groups.emplace_back();
            }
            groups.back().push_back(&token);
            joining = thru || sign;
        }
        std::vector<std::string> values;
        values.reserve(groups.size());
        for (const auto& group : groups) {
            const Token* after = nullptr;
            // The token that follows the group in the stream bounds its text.
            if (owner.source_.available()) {
                // A group is created just before its first token is pushed, so none is empty and
                // `front` and `back` are valid.
                const Token& last = *group.back();
                std::string text;
                // Found by address, which works because the loop takes references into the vector;
                // a loop over copies would break both this test and the step to the next group
                // below.
                if (&group == &groups.back()) {
                    after = peek();
                } else {
                    // The next group's first token is the bound: for `1 THRU 5, 7` the first slice
                    // is `1 THRU 5, `, and the trimming below takes off the blank and the comma.
                    after = (&group + 1)->front();
                }
                // When what follows stands on another line, the text runs to the end of the line
                // that holds the group's last token.
                models::SourceLocation to = after != nullptr && after->location.line == last.location.line
                                                ? after->location.source()
                                                : models::SourceLocation(last.location.line, std::numeric_limits<std::int32_t>::max());
                text = support::strip(owner.source_.slice(group.front()->location, to, true));
                while (!text.empty() && (text.back() == ',' || text.back() == ';')) text = support::rstrip(text.substr(0, text.size() - 1));
                if (!text.empty()) {
                    values.push_back(std::move(text));
                    continue;
                }
            }
            std::string text;
            for (const Token* token : group) {
                if (!text.empty() && token->type != TokenType::NUMERIC_LITERAL && token->type != TokenType::LEVEL_NUMBER) text += ' ';
                text += statements::literal_operand_text(*token);
            }
            values.push_back(std::move(text));
        }
        return values;
    }

    std::optional<std::int64_t> read_integer() {
        const Token* token = peek();
        if (token == nullptr || at_entry_end() || !is_literal(*token)) return std::nullopt;
        const auto value = support::parse_int(token->value);
        // A literal that is no integer stays in the stream, so the caller's loop can report or
        // read it.
        if (value) stream.consume();
        return value;
    }

    std::vector<std::string> read_names() {
        std::vector<std::string> names;
        while (const Token* token = peek()) {
            if (at_entry_end() || !is_name_token(*token)) break;
            const UpperWord word(token->value);
            // Names are listed without a closing mark, so the words that begin another phrase or
            // clause have to end the list: `ASCENDING KEY IS A B INDEXED BY I` gives A and B and
            // leaves INDEXED to `read_occurs`.
            if (is_clause_word(word) || word == "ASCENDING" || word == "DESCENDING" || word == "INDEXED" ||
                word == "DEPENDING" || word == "KEY") {
                break;
            }
            // The tests above match those of `read_qualified_name`, so it returns a name here and
            // consumes at least one token, which keeps the loop moving.
            if (auto name = read_qualified_name()) names.push_back(std::move(*name));
            if (const Token* comma = peek(); comma != nullptr && comma->type == TokenType::COMMA) stream.consume();
        }
        return names;
    }

    void read_occurs(models::CobolDataItem& item, const Token& keyword) {
        auto occurs = support::make_pooled<models::OccursClause>(keyword.location);
        // `OCCURS 1 TO 10 TIMES DEPENDING ON N` gives first 1, second 10 and depending N. `OCCURS
        // 10` gives first 10 and no second, which is the fixed form.
        const std::optional<std::int64_t> first = read_integer();
        std::optional<std::int64_t> second;
        if (skip_word("TO")) second = read_integer();
        skip_word("TIMES");
        std::optional<std::string> depending;
        // The phrases may come in varied order and may repeat. Another word ends the loop
        // unconsumed, since it may be the next clause of the entry, which `read_clauses` reads.
        while (!at_entry_end()) {
            const UpperWord word(peek()->value);
            if (word == "DEPENDING") {
                stream.consume();
                skip_word("ON");
                depending = read_qualified_name();
            } else if (word == "ASCENDING" || word == "DESCENDING") {
                stream.consume();
                skip_word("KEY");
                skip_word("IS");
                occurs->add_key_clause(word.view(), read_names());
            } else if (word == "INDEXED") {
                stream.consume();
                skip_word("BY");
                for (std::string& name : read_names()) occurs->add_index_name(std::move(name));
            } else {
                break;
            }
        }
        if (second) {
            // The variable form needs both bounds and the DEPENDING name. If one is missing, as in
            // `OCCURS 1 TO 10`, the parts that were read are stored one by one and the rest stay
            // empty.
            if (first && depending) {
                occurs->set_variable_occurs(*first, *second, *depending);
            } else {
                occurs->min_times = first;
                occurs->max_times = second;
                occurs->depending_on = depending;
            }
        } else if (first) {
            occurs->set_fixed_occurs(*first);
            occurs->depending_on = depending;
        } else {
            // The clause is still set on the item, without a count, so the keys and index names
            // read above are kept.
            warn(keyword, "OCCURS without a number in the data description entry " + item.name);
        }
        item.set_occurs_clause(std::move(occurs));
    }

    // ---- the division loop

    void run() {
        while (true) {
            statements::skip_whitespace(stream);
            const Token* token = peek();
            // A section header does not end the loop; `read_next` handles it. A division header
            // and END PROGRAM stay in the stream for the caller.
            if (token == nullptr || at_division_boundary(stream) || at_end_program(stream)) break;
            // A failure inside one entry or block costs that entry only.
            try {
                read_next(*token);
            } catch (const plugins::ParseError&) {
                // Not turned into a skipped entry, because `record_entry_error` throws this type
                // under FAIL_FAST and it has to reach the caller.
                throw;
            } catch (const std::exception& failure) {
                record_entry_error(owner.host_,
                                   std::string("Data description entry skipped: ") + failure.what(),
                                   token->location);
                const Token* last = stream.peek(-1);
                // A failure after the entry's period was consumed needs no skipping; skipping
                // would then lose the next entry. If the stream still stands at `token`, nothing
                // was consumed and a period before it belongs to an earlier entry, so the skip
                // must run, which also moves the loop on.
                const bool ended = peek() != token && last != nullptr && last->type == TokenType::PERIOD;
                if (!ended) skip_to_period();
            }
        }
    }

    // Reads the entry, header or block that begins at `token`.
    void read_next(const Token& token) {
        if (token.type == TokenType::PERIOD) {
            // A stray period, such as a second one after an entry, is dropped without a warning.
            stream.consume();
        } else if (at_section_header()) {
            start_section();
        } else if (token.type == TokenType::FD || token.type == TokenType::SD || keyword_is(token, "FD") ||
                   keyword_is(token, "SD")) {
            read_file_description();
        } else if (token.type == TokenType::LEVEL_NUMBER ||
                   (token.type == TokenType::NUMERIC_LITERAL && support::parse_int(token.value))) {
            // A level may come as a plain numeric literal too. Whether the number is a valid level
            // is settled in `read_entry`, which warns and skips if it is not.
            read_entry();
        } else if (token.type == TokenType::EXEC || keyword_is(token, "EXEC")) {
            read_exec();
        } else {
            warn(token, "Unexpected '" + token.value + "' in the DATA DIVISION skipped to its period");
            skip_to_period();
        }
    }
};

// ---------------------------------------------------------------- the parser

DataDivisionParser::DataDivisionParser(core::IHostParser* host, SourceText source, SectionListener on_section)
    : host_(host), source_(source), on_section_(std::move(on_section)) {}

std::string DataDivisionParser::normalize_usage(std::string_view word) {
    std::string usage = support::upper(word);
    // "computational-3" becomes "COMP-3" and "COMPUTATIONAL" becomes "COMP", so the long and short
    // spellings compare equal later. Other words, such as BINARY, are just put in upper case.
    if (usage.starts_with("COMPUTATIONAL")) usage = "COMP" + usage.substr(std::string_view("COMPUTATIONAL").size());
    return usage;
}

DataDivisionContent DataDivisionParser::parse_division(core::ITokenStream& token_stream) {
    DataDivisionContent content;
    // The header's position is not passed to this method, so the node starts with a default
    // location and `_create_ast_node` puts in the real one.
    content.division = make_division_node(models::Division::DATA, models::SourceLocation());
    Reader reader{*this, token_stream, content, nullptr, {}, std::nullopt};
    reader.run();
    // An empty name tells the listener that the last section has ended.
    if (on_section_) on_section_(std::nullopt);
    return content;
}

models::NodePtr DataDivisionParser::_create_ast_node(const Token* /*division_token*/,
                                                     const DataDivisionContent& division_content,
                                                     const models::SourceLocation& start_location) {
    std::shared_ptr<models::CobolDivision> division = division_content.division;
    // Content that was built without a division node still gives an empty DATA division here, not
    // a null one.
    if (!division) division = make_division_node(models::Division::DATA, start_location);
    division->location = start_location;
    division->set_metadata("data_item_count", division_content.data_item_count);
    division->set_metadata("file_description_count", division_content.file_description_count);
    division->set_metadata("exec_sql_count", division_content.exec_sql_count);
    return division;
}

}  // namespace ferrowick::parsers::divisions
