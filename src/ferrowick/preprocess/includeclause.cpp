// COPY statements: the reader that finds them in one pass over a text, and the hash of a
// REPLACING clause.
#include "ferrowick/preprocess/includeclause.h"

#include <deque>
#include <functional>

#include "ferrowick/preprocess/textscanner.h"
#include "ferrowick/support/text.h"

namespace ferrowick::preprocess {

using namespace detail::includeclause;

// Operator== of an operand ignores `location` and `place`, so both stay out of the hash too. Equal
// clauses written in different places must hash alike; mixing a position in would break hash
// containers that use ReplacingClauseHash as their hasher.
std::size_t ReplacingClause::hash() const noexcept {
    const std::hash<std::string> text_hash;
    std::size_t h = text_hash(replaced.text);
    // Multiplication binds tighter than ^, so the first hash is scaled before the second is mixed
    // in. Swapping the two texts therefore normally gives another value. The unsigned arithmetic
    // simply wraps around.
    h = h * 1000003U ^ text_hash(replacement.text);
    // Kinds and mode enter as small weights: a LITERAL (1) replaced by a WORD (2) with LEADING (1)
    // adds 1*7 + 2*3 + 1 = 14. Different combinations can give the same sum, so equality still has
    // to decide between clauses.
    h = h * 31U + static_cast<std::size_t>(replaced.kind) * 7U + static_cast<std::size_t>(replacement.kind) * 3U +
        static_cast<std::size_t>(mode);
    return h;
}

// ---------------------------------------------------------------- COPY statements

CopyStatementLexer::CopyStatementLexer(std::string_view text, std::optional<std::size_t> indicator_position)
    : text_(text), indicator_position_(indicator_position) {}

// Works through read(), where the null second list selects COPY mode. REPLACE statements are then
// passed over like other words.
std::vector<CopyStatement> CopyStatementLexer::tokenize_copy_statements() {
    std::vector<CopyStatement> statements;
    read(&statements, nullptr);
    return statements;
}

// A non-null `replaces` switches read() to REPLACE mode, in which COPY and EXEC SQL INCLUDE are
// neither collected nor warned about.
std::vector<ReplaceStatement> CopyStatementLexer::tokenize_replace_statements() {
    std::vector<ReplaceStatement> statements;
    read(nullptr, &statements);
    return statements;
}

// Exactly one of the two lists must be non-null, as both callers ensure; `replaces` alone decides
// the mode. The lambdas below share the scanner and the `pending` queue, so whichever of them
// takes a token must push it back if the token belongs to what follows.
void CopyStatementLexer::read(std::vector<CopyStatement>* copies, std::vector<ReplaceStatement>* replaces) {
    Scanner scanner(text_, indicator_position_, true);
    // Tokens read ahead or given back, the next one at the front. Giving back several means
    // pushing the last of them first, or they come out in the wrong order.
    std::deque<Token> pending;
    const auto take = [&] {
        if (!pending.empty()) {
            Token token = pending.front();
            pending.pop_front();
            return token;
        }
        return scanner.next();
    };
    // Looks one token ahead without consuming it. Text is scanned only when nothing is pending, so
    // repeated calls return the same token.
    const auto peek = [&] {
        if (pending.empty()) pending.push_back(scanner.next());
        return pending.front();
    };
    // The kind is tested before the text, so a literal that spells a keyword is not taken for that
    // keyword.
    const auto is_word = [&](const Token& token, std::string_view word) {
        return token.kind == Token::Kind::WORD && same_word(scanner.text(token), word);
    };
    const auto is_name = [](const Token& token) {
        return token.kind == Token::Kind::WORD || token.kind == Token::Kind::LITERAL;
    };
    const auto name_of = [&](const Token& token) {
        return token.kind == Token::Kind::LITERAL ? unquote(scanner.text(token)) : std::string(scanner.text(token));
    };
    // A warning about the statement that begins at `token`, which stands there.
    const auto warn = [&](const Token& token, std::string message) {
        // Columns count code points, not bytes, from the start of the token's line: seven
        // characters in front of the token give column 8.
        const auto column = support::code_point_count(text_.substr(token.line_start, token.start - token.line_start));
        warnings.push_back({static_cast<std::int64_t>(token.line), static_cast<std::int64_t>(column) + 1, std::move(message)});
    };
    // Where the text that begins `skip` bytes into `token` stands in the text read.
    const auto location_in = [&](const Token& token, std::size_t skip) {
        const auto column = support::code_point_count(text_.substr(token.line_start, token.start + skip - token.line_start));
        return models::SourceLocation(static_cast<std::int64_t>(token.line), static_cast<std::int64_t>(column) + 1);
    };
    // Absent for a token that can't be an operand, such as a period, punctuation or the end of the
    // text. For a word it also consumes the qualifiers and subscript that follow, so the next
    // token taken is the one after the whole identifier.
    const auto operand_of = [&](const Token& token) -> std::optional<ReplacingOperand> {
        const std::string_view text = scanner.text(token);
        switch (token.kind) {
            case Token::Kind::PSEUDO:
                // The token includes both "==" pairs: ==:TAG:== has 9 bytes, and substr(2, 5)
                // leaves :TAG:. The location skips the same two bytes, so it points at the text
                // and not at the delimiter.
                return ReplacingOperand{ReplacingOperand::Kind::PSEUDO_TEXT, std::string(text.substr(2, text.size() - 4)),
                                        location_in(token, 2)};
            case Token::Kind::LITERAL:
                return ReplacingOperand{ReplacingOperand::Kind::LITERAL, std::string(text), location_in(token, 0)};
            case Token::Kind::WORD: {
                // An identifier: qualifiers (OF/IN name) and a subscript belong to it.
                std::size_t end = token.end;
                while (true) {
                    const Token next = peek();
                    if (is_word(next, "OF") || is_word(next, "IN")) {
                        take();
                        const Token qualifier = peek();
                        // OF or IN with no name behind it isn't part of the identifier. The peeked
                        // token is still pending, so putting `next` in front of it restores the
                        // written order.
                        if (qualifier.kind != Token::Kind::WORD || is_word(qualifier, "BY")) {
                            pending.push_front(next);
                            break;
                        }
                        end = take().end;
                        continue;
                    }
                    if (next.kind == Token::Kind::PUNCT && scanner.text(next) == "(") {
                        // Parentheses may nest inside a subscript: for A (B (1)) the depth goes 1,
                        // 2, 1, 0 and the operand ends at the last parenthesis.
                        std::size_t depth = 0;
                        while (true) {
                            const Token part = take();
                            // An unclosed parenthesis stops here. The period or end goes back
                            // because the statement loops need it to close the statement;
                            // swallowing it would carry the subscript on into later text.
                            if (part.kind == Token::Kind::END || part.kind == Token::Kind::PERIOD) {
                                pending.push_front(part);
                                break;
                            }
                            end = part.end;
                            if (part.kind == Token::Kind::PUNCT && scanner.text(part) == "(") ++depth;
                            if (part.kind == Token::Kind::PUNCT && scanner.text(part) == ")" && --depth == 0) break;
                        }
                        continue;
                    }
                    break;
                }
                // Cut from the source as one piece, so blanks and line breaks between the
                // identifier's tokens stay in the operand text. pattern_of() later splits it into
                // words again.
                return ReplacingOperand{ReplacingOperand::Kind::WORD,
                                        std::string(text_.substr(token.start, end - token.start)), location_in(token, 0)};
            }
            default:
                return std::nullopt;
        }
    };
    const auto finish = [&](CopyStatement& statement, const Token& first, std::size_t end) {
        statement.start_index = first.start;
        statement.end_index = end;
        statement.original_text = std::string(text_.substr(first.start, end - first.start));
        const auto column = support::code_point_count(text_.substr(first.line_start, first.start - first.line_start));
        statement.source_location = models::SourceLocation(static_cast<std::int64_t>(first.line),
                                                           static_cast<std::int64_t>(column) + 1, 1);
    };

    // REPLACING clauses (of a COPY, or the operands of a REPLACE: `owner` names it in
    // messages, `phrase` its operand list) up to the first token that opens none; false when
    // reading stopped at a fault.
    const auto read_replacing = [&](std::vector<ReplacingClause>& clauses, const std::string& owner,
                                    const std::string& phrase, const Token& at, std::size_t& end) {
        bool first_clause = true;
        while (true) {
            Token a = take();
            ReplacingClause clause;
            // LEADING and TRAILING count as a mode only directly in front of pseudo-text;
            // elsewhere they are ordinary words and may be operands themselves.
            if ((is_word(a, "LEADING") || is_word(a, "TRAILING")) && peek().kind == Token::Kind::PSEUDO) {
                clause.mode = is_word(a, "LEADING") ? ReplacingClause::Mode::LEADING : ReplacingClause::Mode::TRAILING;
                a = take();
            }
            if (a.kind == Token::Kind::PSEUDO_UNCLOSED) {
                warn(at, "Unclosed pseudo-text in " + phrase + ": the phrase is read up to it");
                return false;
            }
            const std::optional<ReplacingOperand> replaced = operand_of(a);
            if (!replaced || (a.kind == Token::Kind::WORD && is_word(a, "BY"))) {
                if (first_clause) warn(at, "REPLACING without operands in " + owner);
                // Not an operand, so it belongs to the caller, which typically finds the closing
                // period here. This is also the normal way out after the last clause; the warning
                // is given only when no clause came before.
                pending.push_front(a);
                return true;
            }
            const Token by = take();
            if (!is_word(by, "BY")) {
                warn(at, "REPLACING operand without BY in " + owner + ": the phrase is read up to it");
                pending.push_front(by);
                return false;
            }
            const Token b = take();
            if (b.kind == Token::Kind::PSEUDO_UNCLOSED) {
                warn(at, "Unclosed pseudo-text in " + phrase + ": the phrase is read up to it");
                return false;
            }
            const std::optional<ReplacingOperand> replacement = operand_of(b);
            if (!replacement) {
                warn(at, "REPLACING BY without an operand in " + owner);
                pending.push_front(b);
                return false;
            }
            clause.replaced = *replaced;
            clause.replacement = *replacement;
            clauses.push_back(std::move(clause));
            end = b.end;
            first_clause = false;
        }
    };

    // REPLACE [ALSO] operands. and REPLACE [LAST] OFF.
    const auto read_replace = [&](const Token& replace) {
        ReplaceStatement statement;
        std::size_t end = replace.end;
        if (is_word(peek(), "LAST")) {
            statement.last = true;
            end = take().end;
            if (!is_word(peek(), "OFF")) {
                warn(replace, "REPLACE LAST without OFF: not applied");
                return;
            }
        }
        if (is_word(peek(), "OFF")) {
            statement.off = true;
            end = take().end;
        } else {
            if (is_word(peek(), "ALSO")) {
                statement.also = true;
                end = take().end;
            }
            if (!read_replacing(statement.clauses, "REPLACE", "the REPLACE statement", replace, end) ||
                statement.clauses.empty()) {
                return;  // left as written: the front end reports it
            }
        }
        // Stricter than COPY, which is still recorded without its period: a REPLACE acts on all
        // the text behind it, so one with an uncertain end is not applied.
        if (peek().kind != Token::Kind::PERIOD) {
            warn(replace, "REPLACE has no closing period: not applied");
            return;
        }
        end = take().end;
        statement.start_index = replace.start;
        statement.end_index = end;
        const auto column = support::code_point_count(text_.substr(replace.line_start, replace.start - replace.line_start));
        statement.source_location = models::SourceLocation(static_cast<std::int64_t>(replace.line),
                                                           static_cast<std::int64_t>(column) + 1, 1);
        replaces->push_back(std::move(statement));
    };

    while (true) {
        const Token token = take();
        if (token.kind == Token::Kind::END) break;
        if (replaces != nullptr) {
            if (is_word(token, "REPLACE")) read_replace(token);
            continue;
        }
        if (is_word(token, "COPY")) {
            const Token member = take();
            if (!is_name(member)) {
                warn(token, "COPY names no member: not expanded");
                // Given back because it may be the end of the text, which the main loop must see
                // to stop.
                pending.push_front(member);
                continue;
            }
            CopyStatement statement;
            statement.member_name = name_of(member);
            std::size_t end = member.end;
            bool closed = false;
            // Library, SUPPRESS and REPLACING are accepted in any order until a period or a token
            // that fits none of them. `end` follows what was accepted, so the statement's extent
            // is right even without a period.
            while (true) {
                const Token next = take();
                if (next.kind == Token::Kind::PERIOD) {
                    end = next.end;
                    closed = true;
                    break;
                }
                if (is_word(next, "OF") || is_word(next, "IN")) {
                    const Token library = take();
                    if (is_name(library)) {
                        statement.library_qualifier = name_of(library);
                        end = library.end;
                        continue;
                    }
                    warn(token, "COPY " + statement.member_name + ": OF/IN names no library");
                    pending.push_front(library);
                    break;
                }
                if (is_word(next, "SUPPRESS")) {
                    statement.suppress = true;
                    end = next.end;
                    continue;
                }
                if (is_word(next, "REPLACING")) {
                    end = next.end;
                    if (read_replacing(statement.replacing_clauses, "COPY " + statement.member_name,
                                       "the REPLACING phrase of COPY " + statement.member_name, token, end)) {
                        continue;
                    }
                    break;
                }
                // The foreign token may open the next statement. In "COPY A COPY B." the first
                // statement ends after A with a warning, and the second COPY is read by the main
                // loop as usual.
                pending.push_front(next);
                break;
            }
            if (!closed) {
                warn(token, "COPY " + statement.member_name + " has no closing period: the statement ends at its last word");
            }
            finish(statement, token, end);
            copies->push_back(std::move(statement));
            continue;
        }
        // SQL is only peeked at, so other EXEC blocks lose no token. Statements such as EXEC SQL
        // SELECT are left at the `continue` below.
        if (is_word(token, "EXEC") && is_word(peek(), "SQL")) {
            take();
            if (!is_word(peek(), "INCLUDE")) continue;
            take();
            const Token member = take();
            // When the member is no name, no further token is taken: `end_exec` is then that same
            // token, and the branch below gives it back once.
            const Token end_exec = is_name(member) ? take() : member;
            if (!is_name(member) || !is_word(end_exec, "END-EXEC")) {
                warn(token, "EXEC SQL INCLUDE is not closed by END-EXEC: not expanded");
                pending.push_front(end_exec);
                continue;
            }
            CopyStatement statement;
            statement.member_name = name_of(member);
            statement.sql_include = true;
            std::size_t end = end_exec.end;
            // The period after END-EXEC is optional. When present it becomes part of the
            // statement, so replacing [start_index, end_index) leaves no stray period behind.
            if (peek().kind == Token::Kind::PERIOD) end = take().end;
            finish(statement, token, end);
            copies->push_back(std::move(statement));
        }
    }
}


}  // namespace ferrowick::preprocess
