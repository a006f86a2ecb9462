#include "ferrowick/parsers/statements/fileverbs.h"

#include <memory>
#include <string>
#include <vector>

#include "ferrowick/lexer.h"
#include "ferrowick/models/fielddefs.h"
#include "ferrowick/models/program.h"
#include "ferrowick/models/statements/io.h"
#include "ferrowick/parsers/statements/_utils.h"
#include "ferrowick/parsers/statements/callverb.h"
#include "ferrowick/parsers/statements/handlerphrases.h"
#include "ferrowick/support/json.h"
#include "ferrowick/support/text.h"

namespace ferrowick::parsers::statements {

using models::statements::IOOpenStatement;
using models::statements::IOReadStatement;
using models::statements::IORewriteStatement;
using models::statements::IOUnlockStatement;
using models::statements::IOWriteStatement;

namespace {

// A file or record name standing next: an identifier that begins no other statement.
const Token* name_next(const core::ITokenStream& stream) {
    const Token* token = stream.peek(0);
    if (token == nullptr || token->type != TokenType::IDENTIFIER || token->value.empty() ||
        is_statement_boundary(*token)) {
        return nullptr;
    }
    return token;
}

void consume_word(core::ITokenStream& stream) {
    stream.consume();
    skip_whitespace(stream);
}

// The record after WRITE / REWRITE, and the file the FD map gives for it.
template <class Statement>
void read_record_name(core::ITokenStream& stream, Statement& stmt, const char* verb, const Token& verb_token) {
    core::ParseContext* context = get_parse_context(stream);
    if (name_next(stream) == nullptr) {
        report_parse_error(context, std::string(verb) + " statement requires a record name", token_location(verb_token));
        return;
    }
    std::optional<std::string> record = consume_operand_text(stream);
    if (!record) return;
    stmt.set_record_name(*record);
    if (std::optional<std::string> file = detail::fileverbs::file_of_record(context, *record)) {
        stmt.set_file_name(std::move(*file));
    }
}

// FROM item, when FROM is next.
template <class Statement>
bool read_from(core::ITokenStream& stream, Statement& stmt) {
    if (keyword_text(stream.peek(0)) != "FROM") return false;
    consume_word(stream);
    if (std::optional<std::string> item = detail::callverb::read_item(stream)) {
        stmt.set_from_clause(std::move(*item));
    } else {
        report_parse_error(get_parse_context(stream), "FROM requires a data item", token_location(stream.peek(0)));
    }
    return true;
}

// Appends the INVALID KEY phrases of `stmt`. The phrases hold the plain pointer (small enough
// for std::function to keep in place): they serve only while the statement is parsed.
template <class Statement>
void add_invalid_key_phrases(std::vector<HandlerPhrase>& phrases, Statement* stmt) {
    phrases.push_back({{{"INVALID"}, {"KEY", {}, true}},
                       [stmt](models::NodeList body) { stmt->set_invalid_key_clause(std::move(body)); }});
    phrases.push_back({{{"NOT"}, {"INVALID"}, {"KEY", {}, true}},
                       [stmt](models::NodeList body) { stmt->set_not_invalid_key_clause(std::move(body)); }});
}

// The handler phrases, then END-x and the period unless a body already ended the sentence.
void finish(core::ITokenStream& stream, const std::vector<HandlerPhrase>& phrases, std::string_view end_word) {
    if (parse_handler_phrases(stream, phrases, end_word).sentence_ended) return;
    consume_end_keyword_and_period(stream, end_word);
}

bool is_open_mode(const std::string& word) {
    return word == "INPUT" || word == "OUTPUT" || word == "I-O" || word == "EXTEND";
}

}  // namespace

std::optional<std::string> detail::fileverbs::file_of_record(const core::ParseContext* context,
                                                            std::string_view record_name) {
    if (context == nullptr || context->host == nullptr || record_name.empty()) return std::nullopt;
    const models::CobolProgram* program = context->host->current_program();
    if (program == nullptr) return std::nullopt;
    const std::shared_ptr<models::CobolDivision> data = program->data_division();
    if (!data) return std::nullopt;
    const std::shared_ptr<models::CobolSection> file_section = data->find_section("FILE");
    if (!file_section) return std::nullopt;
    for (const std::shared_ptr<models::CobolDataItem>& record : file_section->fielddefs) {
        if (!record || !support::equals_ci(record->name, record_name)) continue;
        const Json file = record->get_metadata("fd_file_name");
        if (file.is_string() && !file.get_ref<const std::string&>().empty()) return file.get<std::string>();
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- OPEN

bool OpenStatementParser::matches(core::ITokenStream& token_stream) {
    return matches_keyword(token_stream, TokenType::OPEN);
}

models::NodePtr OpenStatementParser::parse(core::ITokenStream& token_stream, core::ParseContext* /*context*/) {
    const CreatedStatement<IOOpenStatement> created = create_statement<IOOpenStatement>(token_stream);
    const std::shared_ptr<IOOpenStatement> stmt = created.node;
    const Token* verb = created.verb;
    core::ParseContext* context = get_parse_context(token_stream);
    std::optional<std::string> mode;
    while (!token_stream.is_empty()) {
        skip_whitespace(token_stream);
        const Token* token = token_stream.peek(0);
        if (token == nullptr) break;
        if (token->type == TokenType::COMMA || token->type == TokenType::SEMICOLON) {
            token_stream.consume();
            continue;
        }
        const std::string word = keyword_text(token);
        if (is_open_mode(word)) {
            mode = word;
            if (!stmt->open_mode) stmt->set_open_mode(word);
            consume_word(token_stream);
            continue;
        }
        if (word == "REVERSED") {
            consume_word(token_stream);
            continue;
        }
        if (word == "WITH" || word == "NO") {  // [WITH] NO REWIND
            if (word == "WITH") consume_word(token_stream);
            if (keyword_text(token_stream.peek(0)) == "NO") consume_word(token_stream);
            if (keyword_text(token_stream.peek(0)) == "REWIND") consume_word(token_stream);
            continue;
        }
        if (name_next(token_stream) == nullptr) break;
        if ((mode || !stmt->file_names.empty()) && looks_like_paragraph_boundary(token_stream)) {
            warn_paragraph_boundary_swallowed(token_stream);
            break;
        }
        if (mode) {
            stmt->add_file(token->value, *mode);
        } else {
            report_parse_error(context, "OPEN file '" + token->value + "' has no INPUT, OUTPUT, I-O or EXTEND phrase",
                               token_location(*token));
        }
        token_stream.consume();
    }
    if (stmt->file_names.empty() && mode) {
        report_parse_error(context, "OPEN statement names no file", token_location(*verb));
    } else if (!mode && stmt->file_names.empty()) {
        report_parse_error(context, "OPEN statement requires INPUT, OUTPUT, I-O or EXTEND and a file",
                           token_location(*verb));
    }
    consume_period(token_stream);
    return stmt;
}

// ---------------------------------------------------------------- READ

bool ReadStatementParser::matches(core::ITokenStream& token_stream) {
    return matches_keyword(token_stream, TokenType::READ);
}

models::NodePtr ReadStatementParser::parse(core::ITokenStream& token_stream, core::ParseContext* /*context*/) {
    const CreatedStatement<IOReadStatement> created = create_statement<IOReadStatement>(token_stream);
    const std::shared_ptr<IOReadStatement> stmt = created.node;
    const Token* verb = created.verb;
    core::ParseContext* context = get_parse_context(token_stream);
    skip_whitespace(token_stream);
    if (const Token* file = name_next(token_stream)) {
        stmt->set_file_name(file->value);
        consume_word(token_stream);
    } else {
        report_parse_error(context, "READ statement requires a file name", token_location(*verb));
    }

    for (;;) {
        skip_whitespace(token_stream);
        const std::string word = keyword_text(token_stream.peek(0));
        if (word == "NEXT" || word == "PREVIOUS") {
            stmt->set_access_mode(word);
            consume_word(token_stream);
        } else if (word == "RECORD") {
            consume_word(token_stream);
        } else if (word == "INTO") {
            consume_word(token_stream);
            if (std::optional<std::string> item = detail::callverb::read_item(token_stream)) {
                stmt->set_into_target(std::move(*item));
            } else {
                report_parse_error(context, "READ INTO requires a data item", token_location(token_stream.peek(0)));
            }
        } else if (word == "WITH") {  // WITH [KEPT | NO] LOCK, WITH WAIT
            consume_word(token_stream);
            const std::string what = keyword_text(token_stream.peek(0));
            if (what == "KEPT" || what == "NO") consume_word(token_stream);
            const std::string last = keyword_text(token_stream.peek(0));
            if (last == "LOCK" || last == "WAIT") consume_word(token_stream);
        } else if (word == "KEY") {
            consume_key_is(token_stream);
            if (name_next(token_stream) != nullptr) {
                if (std::optional<std::string> key = consume_operand_text(token_stream)) {
                    stmt->set_key_name(std::move(*key));
                }
            } else {
                report_parse_error(context, "READ KEY requires a data name", token_location(token_stream.peek(0)));
            }
        } else {
            break;
        }
    }

    IOReadStatement* node = stmt.get();
    std::vector<HandlerPhrase> phrases;
    phrases.reserve(4);
    phrases.push_back({{{"AT", {}, true}, {"END"}}, [node](models::NodeList body) { node->set_at_end_clause(std::move(body)); }});
    phrases.push_back({{{"NOT"}, {"AT", {}, true}, {"END"}},
                       [node](models::NodeList body) { node->set_not_at_end_clause(std::move(body)); }});
    add_invalid_key_phrases(phrases, node);
    finish(token_stream, phrases, "END-READ");
    return stmt;
}

// ---------------------------------------------------------------- WRITE

bool WriteStatementParser::matches(core::ITokenStream& token_stream) {
    return matches_keyword(token_stream, TokenType::WRITE);
}

models::NodePtr WriteStatementParser::parse(core::ITokenStream& token_stream, core::ParseContext* /*context*/) {
    const CreatedStatement<IOWriteStatement> created = create_statement<IOWriteStatement>(token_stream);
    const std::shared_ptr<IOWriteStatement> stmt = created.node;
    const Token* verb = created.verb;
    core::ParseContext* context = get_parse_context(token_stream);
    skip_whitespace(token_stream);
    read_record_name(token_stream, *stmt, "WRITE", *verb);

    for (;;) {
        skip_whitespace(token_stream);
        if (read_from(token_stream, *stmt)) continue;
        const std::string timing = keyword_text(token_stream.peek(0));
        if (timing != "BEFORE" && timing != "AFTER") break;
        consume_word(token_stream);
        if (keyword_text(token_stream.peek(0)) == "ADVANCING") consume_word(token_stream);
        std::string value;
        const Token* what = token_stream.peek(0);
        if (keyword_text(what) == "PAGE") {
            value = what->value;
            consume_word(token_stream);
        } else if (std::optional<std::string> amount = consume_operand_text(token_stream)) {
            value = std::move(*amount);
            skip_whitespace(token_stream);
            const Token* unit = token_stream.peek(0);
            if (const std::string word = keyword_text(unit); word == "LINE" || word == "LINES") {
                value += " " + unit->value;
                consume_word(token_stream);
            }
        } else {
            report_parse_error(context, "WRITE " + timing + " ADVANCING requires PAGE, a number or a data item",
                               token_location(what));
        }
        stmt->set_advancing(timing, std::move(value));
    }

    IOWriteStatement* node = stmt.get();
    std::vector<HandlerPhrase> phrases;
    phrases.reserve(4);
    phrases.push_back({{{"AT", {}, true}, {"END-OF-PAGE", "EOP"}},
                       [node](models::NodeList body) { node->set_at_eop_clause(std::move(body)); }});
    phrases.push_back({{{"NOT"}, {"AT", {}, true}, {"END-OF-PAGE", "EOP"}},
                       [node](models::NodeList body) { node->set_not_at_eop_clause(std::move(body)); }});
    add_invalid_key_phrases(phrases, node);
    finish(token_stream, phrases, "END-WRITE");
    return stmt;
}

// ---------------------------------------------------------------- REWRITE

bool RewriteStatementParser::matches(core::ITokenStream& token_stream) {
    return matches_keyword(token_stream, TokenType::REWRITE);
}

models::NodePtr RewriteStatementParser::parse(core::ITokenStream& token_stream, core::ParseContext* /*context*/) {
    const CreatedStatement<IORewriteStatement> created = create_statement<IORewriteStatement>(token_stream);
    const std::shared_ptr<IORewriteStatement> stmt = created.node;
    const Token* verb = created.verb;
    skip_whitespace(token_stream);
    read_record_name(token_stream, *stmt, "REWRITE", *verb);
    skip_whitespace(token_stream);
    read_from(token_stream, *stmt);
    std::vector<HandlerPhrase> phrases;
    phrases.reserve(2);
    add_invalid_key_phrases(phrases, stmt.get());
    finish(token_stream, phrases, "END-REWRITE");
    return stmt;
}

// ---------------------------------------------------------------- UNLOCK

bool UnlockStatementParser::matches(core::ITokenStream& token_stream) {
    return matches_keyword(token_stream, TokenType::UNLOCK);
}

models::NodePtr UnlockStatementParser::parse(core::ITokenStream& token_stream, core::ParseContext* /*context*/) {
    const CreatedStatement<IOUnlockStatement> created = create_statement<IOUnlockStatement>(token_stream);
    const std::shared_ptr<IOUnlockStatement> stmt = created.node;
    const Token* verb = created.verb;
    skip_whitespace(token_stream);
    if (const Token* file = name_next(token_stream)) {
        stmt->set_file_name(file->value);
        consume_word(token_stream);
        const std::string scope = keyword_text(token_stream.peek(0));
        if (scope == "RECORD" || scope == "RECORDS") {
            stmt->set_record_scope(scope);
            consume_word(token_stream);
        }
    } else {
        report_parse_error(get_parse_context(token_stream), "UNLOCK statement requires a file name",
                           token_location(*verb));
    }
    consume_period(token_stream);
    return stmt;
}

}  // namespace ferrowick::parsers::statements
