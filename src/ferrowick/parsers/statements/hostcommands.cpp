/*
 * Reads an EXEC block and turns it into a statement node chosen by the word after EXEC.
 * read_exec_block prefers to cut the text out of the source lines, which keeps its spacing and
 * comments; without lines, or when they disagree with the tokens, it rebuilds the text from token
 * locations. Either way the tokens of the block are consumed. ExecStatementParser::parse then
 * reports a missing END-EXEC, hands SQL text to the SQL reader, and splits CICS and DLI text into
 * a command and its options. Another kind of block gives a warning and a null node.
 */
#include "ferrowick/parsers/statements/hostcommands.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "ferrowick/core/exceptions.h"
#include "ferrowick/lexer.h"
#include "ferrowick/models/embedquery.h"
#include "ferrowick/models/statements.h"
#include "ferrowick/parsers/statements/_utils.h"
#include "ferrowick/support/json.h"
#include "ferrowick/support/nodepool.h"
#include "ferrowick/support/text.h"

namespace ferrowick::parsers::statements {

// ---------------------------------------------------------------- source lines

const support::SourceLines* source_lines_of(const core::ITokenStream& token_stream) {
    // Null when the stream has no context, the context no host, or the host does not offer source
    // text; read_exec_block then works from the tokens alone.
    const core::ParseContext* context = get_parse_context(token_stream);
    if (context == nullptr || context->host == nullptr) return nullptr;
    const auto* host = dynamic_cast<const ISourceTextHost*>(context->host);
    return host == nullptr ? nullptr : host->source_lines();
}

// ---------------------------------------------------------------- EXEC blocks

namespace {

using Lines = support::SourceLines;

// Line `number` (1-based); the empty text outside the source.
std::string_view line_at(const Lines& lines, std::int64_t number) noexcept {
    // The test for numbers below 1 comes first, so the cast to unsigned never sees a negative
    // value.
    if (number < 1 || static_cast<std::uint64_t>(number) > lines.size()) return {};
    return lines[static_cast<std::size_t>(number - 1)];
}

// Gaps of rebuilt text are capped, so that odd token locations cannot blow up its size.
constexpr std::int64_t MAX_REBUILT_GAP = 4096;

// The hyphen counts as part of a word, so END-EXEC is not found inside MY-END-EXEC. Bytes from
// 0x80 up belong to multi-byte characters and count as word bytes too.
bool is_word_byte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

bool is_blank_byte(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool is_end_exec(const Token& token) {
    // A string literal that holds END-EXEC is data and ends nothing; the same word under another
    // token type does end the block.
    return token.type == TokenType::END_EXEC ||
           (token.type != TokenType::STRING_LITERAL && support::equals_ci(token.value, "END-EXEC"));
}

// A position in the source: 1-based line, 0-based byte offset in the line.
struct SourcePos {
    std::int64_t line = 0;
    std::size_t byte = 0;
};

// The byte offset of 1-based code-point column `column` in `line`, or nullopt when the line
// is shorter.
std::optional<std::size_t> column_byte(std::string_view line, std::int64_t column) {
    if (column < 1) return std::nullopt;
    const auto index = static_cast<std::size_t>(column - 1);
    const std::size_t byte = support::code_point_offset(line, index);
    // The column just past the last character is still valid: in the line ABC, column 4 gives byte
    // 3, while column 5 gives nullopt. A block whose text starts at the end of a line needs this.
    if (byte == line.size() && support::code_point_count(line) < index) return std::nullopt;
    return byte;
}

// True when the source holds `token`'s text at the token's location.
bool source_has(const Lines& source, const Token& token) {
    const std::string_view line = line_at(source, token.location.line);
    const std::optional<std::size_t> byte = column_byte(line, token.location.column);
    // The length is tested before the compare, so a token that would run past the end of its line
    // counts as a mismatch.
    return byte && *byte + token.value.size() <= line.size() &&
           support::equals_ci(line.substr(*byte, token.value.size()), token.value);
}

bool end_exec_at(std::string_view line, std::size_t i) {
    constexpr std::string_view word = "END-EXEC";
    // Matches END-EXEC as a whole word in either case: "end-exec." passes, END-EXEC-2 and
    // X-END-EXEC do not.
    if (i + word.size() > line.size() || !support::equals_ci(line.substr(i, word.size()), word)) return false;
    if (i > 0 && is_word_byte(line[i - 1])) return false;
    return i + word.size() == line.size() || !is_word_byte(line[i + word.size()]);
}

bool blank_after(std::string_view line, std::size_t i) {
    for (std::size_t j = i; j < line.size(); ++j) {
        if (!is_blank_byte(line[j])) return false;
    }
    return true;
}

// Where a block that starts at `from` ends in the source: the start of END-EXEC
// (`terminated`), a period that ends its line, or the end of the source.
struct SourceEnd {
    SourcePos at;
    // At most one of the two flags is set. With both false the source ran out, and the position is
    // the end of its last line.
    bool terminated = false;
    bool period = false;
};

SourceEnd find_block_end(const Lines& source, SourcePos from, bool sql) {
    const auto last_line = static_cast<std::int64_t>(source.size());
    for (std::int64_t number = from.line; number <= last_line; ++number) {
        const std::string_view line = line_at(source, number);
        // The quote state starts afresh on each line, so an unclosed quote hides an END-EXEC or a
        // period on its own line but not on later ones.
        char quote = 0;
        for (std::size_t i = number == from.line ? from.byte : 0; i < line.size(); ++i) {
            const char c = line[i];
            // Quoted text is skipped before the other tests, so a period, two hyphens or END-EXEC
            // inside a literal has no effect. A doubled quote closes the literal and opens it
            // again at once, which leaves the state right.
            if (quote != 0) {
                if (c == quote) quote = 0;
                continue;
            }
            if (c == '\'' || c == '"') {
                quote = c;
            } else if (sql && c == '-' && i + 1 < line.size() && line[i + 1] == '-') {
                break;  // a comment to the end of the line
            } else if ((c == 'E' || c == 'e') && end_exec_at(line, i)) {
                // Just a period with nothing but blanks after it ends the block; the one in T.COL
                // is part of the text.
                return {{number, i}, true, false};
            } else if (c == '.' && blank_after(line, i + 1)) {
                return {{number, i}, false, true};
            }
        }
    }
    const std::int64_t end_line = std::max<std::int64_t>(last_line, from.line);
    return {{end_line, line_at(source, end_line).size()}, false, false};
}

// Takes the text from the first position up to, but not including, the second. Lines are joined by
// a newline, and offsets beyond a line are cut back to its length.
std::string slice(const Lines& source, SourcePos from, SourcePos to) {
    std::string text;
    for (std::int64_t number = from.line; number <= to.line; ++number) {
        const std::string_view line = line_at(source, number);
        const std::size_t begin = number == from.line ? std::min(from.byte, line.size()) : 0;
        const std::size_t end = number == to.line ? std::min(to.byte, line.size()) : line.size();
        if (number != from.line) text += '\n';
        if (end > begin) text.append(line.substr(begin, end - begin));
    }
    return text;
}

bool before(const models::SourceLocation& location, std::int64_t line, std::int64_t column) {
    return location.line < line || (location.line == line && location.column < column);
}

// The source form of a token in rebuilt text.
std::string token_text(const Token& token) {
    if (token.type != TokenType::STRING_LITERAL) return token.value;
    // The raw spelling is preferred because it keeps the literal's own quotes. Without it the
    // value is put in single quotes with inner ones doubled: O'NEIL becomes 'O''NEIL'.
    if (token.raw_value && !token.raw_value->empty()) return *token.raw_value;
    std::string text = "'";
    for (char c : token.value) {
        text += c;
        if (c == '\'') text += '\'';
    }
    text += '\'';
    return text;
}

// The tokens laid out at their lines and columns, from `line`/`column` on.
std::string rebuild(const std::vector<const Token*>& tokens, std::int64_t line, std::int64_t column) {
    // line and column hold the place the text has reached, and each gap is the distance from there
    // to the next token. With column at 20 and a token at column 22, two spaces are added. After a
    // capped gap they still take the token's real location, so the cap does not distort later
    // gaps.
    std::string text;
    for (const Token* token : tokens) {
        if (token->location.line > line) {
            text.append(static_cast<std::size_t>(std::min(token->location.line - line, MAX_REBUILT_GAP)), '\n');
            line = token->location.line;
            column = 1;
        }
        if (token->location.column > column) {
            text.append(static_cast<std::size_t>(std::min(token->location.column - column, MAX_REBUILT_GAP)), ' ');
            column = token->location.column;
        } else if (!text.empty() && text.back() != '\n' && token->location.column < column) {
            text += ' ';  // the token overlaps the one before (a rebuilt literal grew): keep them apart
        }
        const std::string written = token_text(*token);
        text += written;
        // Advances by the characters written, not by the token's value, since a literal's quotes
        // take up columns as well.
        column += static_cast<std::int64_t>(support::code_point_count(written));
    }
    return text;
}

// The number of tokens standing before `line`/`column` (the end-of-input token never counts).
std::int64_t tokens_before(const core::ITokenStream& stream, std::int64_t line, std::int64_t column) {
    // Only peeks, and stops at the first token at or past the limit, so the count is also the
    // number of tokens to consume from the current position.
    std::int64_t count = 0;
    for (const Token* token = stream.peek(count);
         token != nullptr && token->type != TokenType::EOF_ && before(token->location, line, column);
         token = stream.peek(count)) {
        ++count;
    }
    return count;
}

// True when the tokens agree with the end the source shows: END-EXEC there (or a literal on
// its line that swallowed it), or the period there. Tokens that came from another text (a
// copied member, a stream that does not match the source) fail this and are read by tokens.
bool tokens_agree(const core::ITokenStream& stream, std::int64_t count, const SourceEnd& end, std::int64_t line,
                  std::int64_t column) {
    // With neither END-EXEC nor a closing period in the source there is no end token to compare,
    // so the count is accepted as it is.
    if (!end.terminated && !end.period) return true;
    const Token* last = count > 0 ? stream.peek(count - 1) : nullptr;
    if (last == nullptr) return false;
    const bool at_end = last->location.line == line && last->location.column == column;
    if (end.period) return at_end && last->type == TokenType::PERIOD;
    // An unbalanced quote can make the lexer take END-EXEC into a literal. Such a literal starts
    // on the same line, left of END-EXEC, and is accepted as the last token.
    return (at_end && is_end_exec(*last)) ||
           (last->type == TokenType::STRING_LITERAL && last->location.line == line && last->location.column < column);
}

}  // namespace

ExecBlock read_exec_block(core::ITokenStream& token_stream, const Lines* source) {
    skip_whitespace(token_stream);
    const Token* exec = token_stream.peek(0);
    if (exec == nullptr || !(exec->type == TokenType::EXEC || support::equals_ci(exec->value, "EXEC"))) {
        // A caller's error, not a fault in the parsed text: the stream must stand on EXEC, with at
        // most layout before it.
        throw std::logic_error("read_exec_block: EXEC is not the next token");
    }
    // exec, kind and the collected token pointers are read after their tokens are consumed, so
    // this function relies on the stream keeping consumed tokens in place.
    token_stream.consume();
    ExecBlock block;
    block.location = exec->location;

    // The block text starts right after the word after EXEC.
    const Token* word_token = exec;
    skip_whitespace(token_stream);
    const Token* kind = token_stream.peek(0);
    // A token that cannot name a kind stays in the stream: for EXEC directly followed by END-EXEC,
    // kind is empty and the block text starts right after EXEC.
    if (kind != nullptr && kind->type != TokenType::EOF_ && kind->type != TokenType::PERIOD &&
        kind->type != TokenType::STRING_LITERAL && !is_end_exec(*kind) && !kind->value.empty()) {
        block.kind = support::upper(kind->value);
        token_stream.consume();
        word_token = kind;
    }
    // The column is the first one after the word: SQL at column 17 gives 17 + 3 = 20.
    const std::int64_t start_line = word_token->location.line;
    const std::int64_t start_column =
        word_token->location.column + static_cast<std::int64_t>(support::code_point_count(word_token->value));

    // Both words must be found in the source at their locations. Otherwise the tokens come from
    // some other text, and a slice of these lines would be the wrong one.
    if (source != nullptr && source_has(*source, *exec) && source_has(*source, *word_token)) {
        const std::string_view line = line_at(*source, start_line);
        const SourcePos from{start_line, column_byte(line, start_column).value_or(line.size())};
        const SourceEnd end = find_block_end(*source, from, block.kind == "SQL");
        const std::string_view end_line = line_at(*source, end.at.line);
        // Turns the byte offset into a 1-based column, the unit of token locations. END-EXEC is 8
        // characters long: at column 12 the limit becomes 20, which counts the END-EXEC token but
        // leaves a period at column 20 for consume_period. A closing period is itself counted, by
        // the limit one column after it.
        const auto end_column = static_cast<std::int64_t>(
            support::code_point_index(end_line, std::min(end.at.byte, end_line.size())) + 1);
        // The tokens of the block: through END-EXEC or the period, or to the end of the source.
        const std::int64_t count = end.terminated ? tokens_before(token_stream, end.at.line, end_column + 8)
                                   : end.period   ? tokens_before(token_stream, end.at.line, end_column + 1)
                                                  : tokens_before(token_stream, end.at.line + 1, 1);
        // Nothing has been consumed since the kind word, so on a disagreement the token loop below
        // can start from the same place.
        if (tokens_agree(token_stream, count, end, end.at.line, end_column)) {
            block.text = slice(*source, from, end.at);
            block.terminated = end.terminated;
            // The text came from the source, but its tokens must still go, or the next statement
            // would start inside the block.
            for (std::int64_t i = 0; i < count; ++i) token_stream.consume();
            if (end.terminated) consume_period(token_stream);
            return block;
        }
    }

    // The reading by tokens: everything up to END-EXEC, a period that closes its line, or the end
    // of input is collected and laid out again.
    std::vector<const Token*> tokens;
    for (;;) {
        const Token* token = token_stream.peek(0);
        if (token == nullptr || token->type == TokenType::EOF_) break;
        if (is_end_exec(*token)) {
            token_stream.consume();
            skip_whitespace(token_stream);
            consume_period(token_stream);
            block.terminated = true;
            break;
        }
        if (token->type == TokenType::PERIOD) {
            const Token* next = token_stream.peek(1);
            // The counterpart of the period rule in find_block_end: a period followed by a token
            // on its own line is kept as part of the text.
            if (next == nullptr || next->type == TokenType::EOF_ || next->location.line > token->location.line) {
                token_stream.consume();
                break;
            }
        }
        // Layout tokens are dropped because rebuild restores the gaps from the token locations.
        if (!is_layout(token->type)) tokens.push_back(token);
        token_stream.consume();
    }
    block.text = rebuild(tokens, start_line, start_column);
    return block;
}

namespace {

// The command word of a CICS / DLI text and the rest after it, trimmed.
struct CommandText {
    std::string command;
    std::string rest;
    std::vector<ExecOption> options;  // after the command
};

// The first option read is the command, and rest is the text behind its name. SEND MAP('M1') ERASE
// gives the command SEND and the rest MAP('M1') ERASE, which options holds in split form. A text
// without options leaves all three empty.
CommandText split_command(std::string_view text) {
    CommandText out;
    std::vector<ExecOption> options = read_exec_options(text);
    if (options.empty()) return out;
    out.command = options.front().name;
    out.rest = support::strip(text.substr(options.front().name_end));
    out.options.assign(std::make_move_iterator(options.begin() + 1), std::make_move_iterator(options.end()));
    return out;
}

}  // namespace

bool ExecStatementParser::matches(core::ITokenStream& token_stream) {
    return matches_keyword(token_stream, TokenType::EXEC);
}

models::NodePtr ExecStatementParser::parse(core::ITokenStream& token_stream, core::ParseContext* context) {
    // The stream's own context wins; the argument is used only when the stream has none.
    core::ParseContext* ctx = get_parse_context(token_stream);
    if (ctx == nullptr) ctx = context;
    ExecBlock block = read_exec_block(token_stream, source_lines_of(token_stream));
    const SourceLocation location = block.location;
    const std::string name = block.kind.empty() ? std::string("EXEC") : "EXEC " + block.kind;
    // The error does not stop the parse: the text that was read still goes through the choice of
    // kind below.
    if (!block.terminated) {
        report_parse_error(ctx, name + " block has no END-EXEC: it was read up to the end of its sentence",
                           location);
    }

    if (block.kind == "SQL") {
        try {
            // The text is passed without a move because the handler below needs it when the SQL
            // cannot be read: the statement is then kept as a plain node with its text. Exceptions
            // of other types pass through.
            return models::parse_exec_sql(block.text, location);
        } catch (const ValueError& error) {
            report_parse_error(ctx, name + " block could not be read: " + error.what(),
                               location);
            auto plain = support::make_pooled<models::ExecSQLStatement>(location);
            plain->set_sql_text(block.text);
            return plain;
        }
    }
    if (block.kind == "CICS") {
        CommandText command = split_command(block.text);
        auto node = support::make_pooled<ExecCicsStatement>(location);
        if (!command.command.empty()) node->set_command(std::move(command.command));
        node->set_text(std::move(command.rest));
        // An option without a value is kept, with an empty text as its value.
        for (ExecOption& option : command.options) node->add_option(std::move(option.name), option.value.value_or(""));
        return node;
    }
    if (block.kind == "DLI") {
        CommandText command = split_command(block.text);
        auto node = support::make_pooled<ExecImsStatement>(location);
        if (!command.command.empty()) node->set_command(std::move(command.command));
        node->set_text(std::move(command.rest));
        for (ExecOption& option : command.options) {
            // Unlike the CICS branch, this one keeps only values that are not empty and drops the
            // option names; the names remain readable in the node's text.
            if (option.value && !option.value->empty()) node->add_argument(std::move(*option.value));
        }
        return node;
    }
    // The block's tokens are already consumed, so parsing can go on behind it; the null result
    // means that no node stands for it.
    report_warning(ctx, name + " block skipped: only EXEC SQL, EXEC CICS and EXEC DLI blocks are read", location);
    return nullptr;
}

}  // namespace ferrowick::parsers::statements
