/*
 * Holds the parsers of short statements whose phrases can be read straight from left to right, and
 * take_data_name, which the INVOKE and key-phrase readers use as well. A typical parse calls
 * start_statement to consume the verb and make the node, reads optional words and operands, then
 * takes the closing period if there is one. An absent operand leaves its field unset and is not
 * reported here. CANCEL, ALTER, RETURN and USE loop instead and must tell their own words from the
 * start of the next statement or paragraph. RETURN also parses nested statements, which may take
 * the period themselves.
 */
#include "ferrowick/parsers/statements/plainverbs.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "ferrowick/lexer.h"
#include "ferrowick/models/statements/call.h"
#include "ferrowick/models/statements/misc.h"
#include "ferrowick/parsers/statements/_utils.h"
#include "ferrowick/parsers/statements/jumpverb.h"
#include "ferrowick/parsers/statements/sumverbs.h"
#include "ferrowick/support/nodepool.h"

namespace ferrowick::parsers::statements {

namespace ms = models::statements;

namespace {

std::string _token_value_upper(const Token* token) { return token_value_upper(token); }

// Consumes the verb and builds the node at its location; layout after the verb skipped.
template <class Node>
std::shared_ptr<Node> start_statement(core::ITokenStream& stream) {
    // The next token is consumed without a check, so parse may be called only when matches has
    // accepted the stream.
    auto node = support::make_pooled<Node>(token_location(stream.consume()));
    skip_whitespace(stream);
    return node;
}

}  // namespace

namespace detail::plainverbs {

// Reads a whole operand but returns its first word only: for OBJ OF GRP the stream moves past GRP
// and the result is OBJ. A caller has to make sure that a token is next, since an exhausted stream
// raises logic_error.
std::string take_data_name(core::ITokenStream& stream) {
    const Token* token = stream.peek(0);
    if (token == nullptr) throw std::logic_error("take_data_name: no token is next");
    // The value is copied before anything is consumed, because the token pointer is not used once
    // the stream has moved.
    std::string name = token->value;
    // At least one token is consumed on either path, which the loops that call this function rely
    // on to make progress. A literal or number is a single token and skips the operand reader.
    if (token->type != TokenType::IDENTIFIER || !consume_operand_text(stream, false)) stream.consume();
    return name;
}

}  // namespace detail::plainverbs

using detail::plainverbs::take_data_name;

// ---------------------------------------------------------------- CONTINUE, EJECT, COMMIT, ROLLBACK

bool ContinueStatementParser::matches(core::ITokenStream& token_stream) {
    return matches_keyword(token_stream, TokenType::CONTINUE);
}
models::NodePtr ContinueStatementParser::parse(core::ITokenStream& token_stream, core::ParseContext* /*context*/) {
    auto node = start_statement<ms::ContinueStatement>(token_stream);
    consume_period(token_stream);
    return node;
}

bool EjectStatementParser::matches(core::ITokenStream& token_stream) {
    return matches_keyword(token_stream, TokenType::EJECT);
}
models::NodePtr EjectStatementParser::parse(core::ITokenStream& token_stream, core::ParseContext* /*context*/) {
    auto node = start_statement<ms::EjectStatement>(token_stream);
    consume_period(token_stream);
    return node;
}

bool CommitStatementParser::matches(core::ITokenStream& token_stream) {
    return matches_keyword(token_stream, TokenType::COMMIT);
}
models::NodePtr CommitStatementParser::parse(core::ITokenStream& token_stream, core::ParseContext* /*context*/) {
    auto node = start_statement<ms::CommitStatement>(token_stream);
    // COMMIT and COMMIT WORK give the same node, whereas ROLLBACK below records whether WORK was
    // written.
    skip_word(token_stream, "WORK");
    consume_period(token_stream);
    return node;
}

bool RollbackStatementParser::matches(core::ITokenStream& token_stream) {
    return matches_keyword(token_stream, TokenType::ROLLBACK);
}
models::NodePtr RollbackStatementParser::parse(core::ITokenStream& token_stream, core::ParseContext* /*context*/) {
    auto node = start_statement<ms::RollbackStatement>(token_stream);
    if (skip_word(token_stream, "WORK")) node->set_rollback_work(true);
    consume_period(token_stream);
    return node;
}

// ---------------------------------------------------------------- EXIT, GOBACK, CANCEL

bool ExitStatementParser::matches(core::ITokenStream& token_stream) {
    return matches_keyword(token_stream, TokenType::EXIT);
}
models::NodePtr ExitStatementParser::parse(core::ITokenStream& token_stream, core::ParseContext* /*context*/) {
    auto node = start_statement<ms::ExitStatement>(token_stream);
    // A plain EXIT, or one followed by another word, leaves the exit type unset, and that other
    // word is not consumed.
    if (const Token* token = peek_live(token_stream)) {
        std::string kind = _token_value_upper(token);
        if (kind == "PROGRAM" || kind == "SECTION" || kind == "PARAGRAPH" || kind == "PERFORM") {
            token_stream.consume();
            if (kind == "PERFORM") {
                skip_whitespace(token_stream);
                if (next_word_is(token_stream, "CYCLE")) {
                    token_stream.consume();
                    // The two words are joined into one type, so EXIT PERFORM CYCLE is stored as
                    // PERFORM CYCLE and EXIT PERFORM as PERFORM.
                    kind = "PERFORM CYCLE";
                }
            }
            node->set_exit_type(std::move(kind));
        }
    }
    skip_whitespace(token_stream);
    consume_period(token_stream);
    return node;
}

bool GobackStatementParser::matches(core::ITokenStream& token_stream) {
    return matches_keyword(token_stream, TokenType::GOBACK);
}
models::NodePtr GobackStatementParser::parse(core::ITokenStream& token_stream, core::ParseContext* /*context*/) {
    auto node = start_statement<ms::GobackStatement>(token_stream);
    if (next_word_is(token_stream, "RETURNING")) {
        token_stream.consume();
        skip_whitespace(token_stream);
        // With RETURNING but no operand after it, the keyword is consumed and the value stays
        // unset.
        if (peek_operand(token_stream) != nullptr) node->set_returning_value(token_stream.consume().value);
    }
    skip_whitespace(token_stream);
    consume_period(token_stream);
    return node;
}

bool CancelStatementParser::matches(core::ITokenStream& token_stream) {
    return matches_keyword(token_stream, TokenType::CANCEL);
}
models::NodePtr CancelStatementParser::parse(core::ITokenStream& token_stream, core::ParseContext* /*context*/) {
    auto node = start_statement<ms::CancelStatement>(token_stream);
    while (!token_stream.is_empty()) {
        const Token* token = peek_live(token_stream);
        if (token == nullptr) break;
        if (token->type == TokenType::PERIOD) {
            token_stream.consume();
            break;
        }
        // An identifier may be a program name, a statement verb or the next paragraph's name, so
        // both boundary tests run before it is stored. Literals need neither test.
        if (token->type == TokenType::IDENTIFIER) {
            if (is_statement_boundary(*token)) break;
            if (looks_like_paragraph_boundary(token_stream)) {
                warn_paragraph_boundary_swallowed(token_stream);
                break;
            }
        }
        if (token->type == TokenType::COMMA) {
            token_stream.consume();
        } else if (token->type == TokenType::IDENTIFIER || token->type == TokenType::STRING_LITERAL) {
            // CANCEL A, 'B' adds two names, A and the literal's token value; this code does not
            // strip the quotes.
            node->add_program_name(take_data_name(token_stream));
        } else {
            break;
        }
        skip_whitespace(token_stream);
    }
    return node;
}

// ---------------------------------------------------------------- ALTER, GENERATE

bool AlterStatementParser::matches(core::ITokenStream& token_stream) {
    return matches_keyword(token_stream, TokenType::ALTER);
}
// Collects pairs of procedure names. ALTER P1 TO PROCEED TO P2, P3 TO P4 gives the pairs P1, P2
// and P3, P4. A pair is added only when both names were read, so a statement that breaks off
// halfway keeps the complete pairs before it.
models::NodePtr AlterStatementParser::parse(core::ITokenStream& token_stream, core::ParseContext* /*context*/) {
    auto node = start_statement<ms::AlterStatement>(token_stream);
    while (!token_stream.is_empty()) {
        const Token* token = peek_live(token_stream);
        if (token == nullptr || token->type == TokenType::PERIOD) {
            consume_period(token_stream);
            break;
        }
        // Pairs may be separated by commas; procedure names may be numbers (ALTER 02 TO 77)
        // and may name their section (PARA-1 OF SECT-1, noted as GO TO notes it).
        if (token->type == TokenType::COMMA) {
            token_stream.consume();
            skip_whitespace(token_stream);
            continue;
        }
        if (!detail::jumpverb::is_procedure_name(token)) break;
        // The paragraph test waits until one pair is stored: the first name after ALTER belongs to
        // the statement, while a later one may be the label of the next paragraph.
        if (!node->alterations.empty() && looks_like_paragraph_boundary(token_stream)) {
            warn_paragraph_boundary_swallowed(token_stream);
            break;
        }
        std::string from_para = token_stream.consume().value;
        // The qualifier stands between the name and TO, so it has to be skipped here or the test
        // for TO would fail on OF SECT-1.
        detail::jumpverb::note_section_qualifier(*node, from_para, detail::jumpverb::skip_section_qualifier(token_stream));
        skip_whitespace(token_stream);
        if (!next_word_is(token_stream, "TO")) break;
        token_stream.consume();
        skip_whitespace(token_stream);
        // PROCEED and the TO after it are optional and are not recorded, so TO P2 and TO PROCEED
        // TO P2 give the same pair.
        if (next_word_is(token_stream, "PROCEED")) {
            token_stream.consume();
            skip_whitespace(token_stream);
            if (next_word_is(token_stream, "TO")) {
                token_stream.consume();
                skip_whitespace(token_stream);
            }
        }
        if (peek_operand(token_stream) == nullptr) break;
        std::string to_para = token_stream.consume().value;
        // The qualifier is noted before add_alteration, because both names are moved from there.
        detail::jumpverb::note_section_qualifier(*node, to_para, detail::jumpverb::skip_section_qualifier(token_stream));
        node->add_alteration(std::move(from_para), std::move(to_para));
        skip_whitespace(token_stream);
    }
    return node;
}

bool GenerateStatementParser::matches(core::ITokenStream& token_stream) {
    return matches_keyword(token_stream, TokenType::GENERATE);
}
models::NodePtr GenerateStatementParser::parse(core::ITokenStream& token_stream, core::ParseContext* /*context*/) {
    auto node = start_statement<ms::GenerateStatement>(token_stream);
    // The report name is optional here: GENERATE followed by a period gives a node without one.
    if (peek_operand(token_stream) != nullptr) node->set_report_name(token_stream.consume().value);
    skip_whitespace(token_stream);
    consume_period(token_stream);
    return node;
}

// ---------------------------------------------------------------- RELEASE, RETURN

bool ReleaseStatementParser::matches(core::ITokenStream& token_stream) {
    return matches_keyword(token_stream, TokenType::RELEASE);
}
models::NodePtr ReleaseStatementParser::parse(core::ITokenStream& token_stream, core::ParseContext* /*context*/) {
    auto node = start_statement<ms::ReleaseStatement>(token_stream);
    // Reading the whole qualified name matters for what follows: in RELEASE REC OF F FROM WS, FROM
    // is next only once OF F has been passed. The result is record REC and source WS.
    if (peek_operand(token_stream) != nullptr) node->set_record_name(take_data_name(token_stream));
    skip_whitespace(token_stream);
    if (next_word_is(token_stream, "FROM")) {
        token_stream.consume();
        skip_whitespace(token_stream);
        if (peek_operand(token_stream) != nullptr) node->set_from_source(take_data_name(token_stream));
    }
    skip_whitespace(token_stream);
    consume_period(token_stream);
    return node;
}

bool ReturnStatementParser::matches(core::ITokenStream& token_stream) {
    return matches_keyword(token_stream, TokenType::RETURN);
}

// Reads the fixed part first (file, RECORD, INTO), then the AT END and NOT AT END phrases in a
// loop that accepts them in either order. A nested statement may have taken the period that ends
// the whole RETURN, so the loop also stops when a body says so.
models::NodePtr ReturnStatementParser::parse(core::ITokenStream& token_stream, core::ParseContext* /*context*/) {
    auto node = start_statement<ms::ReturnStatement>(token_stream);
    if (peek_operand(token_stream) != nullptr) node->set_file_name(token_stream.consume().value);
    skip_whitespace(token_stream);
    if (next_word_is(token_stream, "RECORD")) {
        token_stream.consume();
        skip_whitespace(token_stream);
    }
    if (next_word_is(token_stream, "INTO")) {
        token_stream.consume();
        skip_whitespace(token_stream);
        if (peek_operand(token_stream) != nullptr) node->set_into_target(take_data_name(token_stream));
    }
    skip_whitespace(token_stream);

    // END and the body after AT or NOT [AT]; a body that yields statements goes to `setter`.
    // True when the body's last statement took the period.
    auto read_body = [&](void (ms::ReturnStatement::*setter)(models::NodeList)) {
        if (!next_word_is(token_stream, "END")) return false;
        token_stream.consume();
        skip_whitespace(token_stream);
        std::vector<models::NodePtr> body = _parse_clause_stmts(token_stream);
        // An empty body is not passed to the setter, so the node does not tell an empty phrase
        // from an absent one.
        if (body.empty()) return false;
        ((*node).*setter)(std::move(body));
        return period_consumed_last(token_stream);
    };
    while (!token_stream.is_empty()) {
        const Token* token = peek_live(token_stream);
        if (token == nullptr) break;
        if (token->type == TokenType::PERIOD) {
            token_stream.consume();
            break;
        }
        const std::string word = _token_value_upper(token);
        // Boundary words are tested first and left unread, so that a statement enclosing this
        // RETURN can act on them.
        if (CONTROL_FLOW_BOUNDARIES().count(word) != 0) break;
        if (word == "AT") {
            token_stream.consume();
            skip_whitespace(token_stream);
            // Going on after the body took the period would read the next sentence as part of this
            // RETURN.
            if (read_body(&ms::ReturnStatement::set_at_end_clause)) break;
        } else if (word == "NOT") {
            token_stream.consume();
            skip_whitespace(token_stream);
            // AT is optional after NOT, so NOT END and NOT AT END are read alike.
            if (next_word_is(token_stream, "AT")) {
                token_stream.consume();
                skip_whitespace(token_stream);
            }
            // The body of this phrase is read exactly as that of AT END; only the setter differs.
            if (read_body(&ms::ReturnStatement::set_not_at_end_clause)) break;
        } else if (STATEMENT_KEYWORDS().count(word) != 0) {
            break;
        } else {
            // An unknown word is dropped rather than ending the statement, which also keeps the
            // loop moving.
            token_stream.consume();
        }
        skip_whitespace(token_stream);
    }
    return node;
}

// Reads the statements of one AT END or NOT AT END phrase until a word that ends it. The ending
// token is not consumed, so the loop in parse sees the period or the NOT that opens the other
// phrase. The result is empty when no statement could be read.
std::vector<models::NodePtr> ReturnStatementParser::_parse_clause_stmts(core::ITokenStream& token_stream) {
    std::vector<models::NodePtr> statements;
    while (!token_stream.is_empty()) {
        skip_whitespace(token_stream);
        const Token* token = peek_live(token_stream);
        if (token == nullptr || token->type == TokenType::PERIOD) break;
        const std::string word = _token_value_upper(token);
        // NOT is tested before a nested parse is tried, since it opens the sibling phrase. In AT
        // END MOVE A TO B NOT AT END, the first body ends after the MOVE.
        if (word == "NOT" || word == "END-RETURN" || CONTROL_FLOW_BOUNDARIES().count(word) != 0) break;
        models::NodePtr statement = try_parse_nested_statement(token_stream);
        // A null result means no statement starts here, and stopping avoids trying the same token
        // again and again.
        if (!statement) break;
        statements.push_back(std::move(statement));
        if (period_consumed_last(token_stream)) break;  // GO TO P. took the period: the body ends
    }
    return statements;
}

// ---------------------------------------------------------------- USE

bool UseStatementParser::matches(core::ITokenStream& token_stream) {
    return matches_keyword(token_stream, TokenType::USE);
}

// Sorts the words after USE by meaning, without requiring an order. USE AFTER STANDARD ERROR
// PROCEDURE ON INPUT gives the use type ERROR and the single entry INPUT in the file list; the
// other words are passed over.
models::NodePtr UseStatementParser::parse(core::ITokenStream& token_stream, core::ParseContext* /*context*/) {
    auto node = start_statement<ms::UseStatement>(token_stream);
    // GLOBAL is recognised only directly after the verb; the loop below has no branch for it.
    if (next_word_is(token_stream, "GLOBAL")) {
        token_stream.consume();
        node->set_global(true);
        skip_whitespace(token_stream);
    }
    while (!token_stream.is_empty()) {
        const Token* token = peek_live(token_stream);
        if (token == nullptr) break;
        if (token->type == TokenType::PERIOD) {
            token_stream.consume();
            break;
        }
        const std::string word = _token_value_upper(token);
        // A statement verb ends the phrase even without a period and stays in the stream for the
        // next parser.
        if (CONTROL_FLOW_BOUNDARIES().count(word) != 0 || STATEMENT_KEYWORDS().count(word) != 0) break;
        if (word == "EXCEPTION" || word == "ERROR" || word == "DEBUGGING") {
            node->set_use_type(word);
        } else if (word == "INPUT" || word == "OUTPUT" || word == "I-O" || word == "EXTEND") {
            // Open modes share one list with real file names, so code that reads the list has to
            // tell INPUT, OUTPUT, I-O and EXTEND from a name.
            node->add_file_name(word);
        } else if (word == "AFTER" || word == "BEFORE" || word == "STANDARD" || word == "PROCEDURE" || word == "ON") {
            // noise words
        } else if (token->type == TokenType::IDENTIFIER) {
            node->add_file_name(token->value);
        }
        // Reached from each branch above, including those that store nothing, so one token is used
        // up per turn.
        token_stream.consume();
        skip_whitespace(token_stream);
    }
    return node;
}

}  // namespace ferrowick::parsers::statements
