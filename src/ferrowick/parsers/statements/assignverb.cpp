/*
 * Turns one MOVE into a MoveStatement node by walking the stream once, left to right: verb,
 * optional CORRESPONDING, source, TO, targets. The parse consumes its first token without checking
 * it, so matches has to succeed first. Problems are reported through the context obtained from the
 * stream, and the node comes back even when it is incomplete.
 */
#include "ferrowick/parsers/statements/assignverb.h"

#include "ferrowick/core/nodeforge.h"
#include "ferrowick/models/statements/data.h"
#include "ferrowick/parsers/statements/_utils.h"

namespace ferrowick::parsers::statements {

namespace {

// Layout, and the commas COBOL allows between any two words.
void skip_separators(core::ITokenStream& stream) {
    // Layout may hide a comma and a comma may be followed by more layout, so both are skipped in
    // turn until neither stands next.
    for (;;) {
        skip_whitespace(stream);
        const Token* token = stream.peek(0);
        if (token == nullptr || token->type != TokenType::COMMA) return;
        stream.consume();
    }
}

}  // namespace

bool MoveStatementParser::matches(core::ITokenStream& token_stream) {
    return matches_keyword(token_stream, TokenType::MOVE);
}

models::NodePtr MoveStatementParser::parse(core::ITokenStream& token_stream, core::ParseContext* context) {
    (void)context;
    using models::statements::MoveStatement;
    const Token& verb = token_stream.consume();
    const models::SourceLocation location = token_location(verb);
    std::shared_ptr<MoveStatement> node = core::get_factory()->create<MoveStatement>(location);
    core::ParseContext* ctx = get_parse_context(token_stream);
    skip_separators(token_stream);

    if (next_word_is(token_stream, "CORRESPONDING") || next_word_is(token_stream, "CORR")) {
        token_stream.consume();
        node->set_corresponding(true);
        skip_separators(token_stream);
    }

    if (std::optional<std::string> source = consume_operand_text(token_stream)) {
        node->set_source(std::move(*source));
    } else {
        // Parsing goes on after this error, so TO and the targets are still read into the node.
        report_parse_error(ctx, "MOVE statement requires a source operand", location);
    }
    skip_separators(token_stream);
    const Token* to = token_stream.peek(0);
    // Returning here keeps a missing TO to one error; the check for empty targets at the end is
    // not reached.
    if (to == nullptr || (to->type != TokenType::TO && !word_is(*to, "TO"))) {
        report_parse_error(ctx, "MOVE statement missing TO clause", location);
        return node;
    }
    token_stream.consume();

    while (!token_stream.is_empty()) {
        skip_whitespace(token_stream);
        const Token* token = token_stream.peek(0);
        if (token == nullptr) break;
        if (token->type == TokenType::COMMA) {
            token_stream.consume();
            continue;
        }
        if (token->type != TokenType::IDENTIFIER || is_statement_boundary(*token)) break;
        // The first word after TO is taken as a target whatever it looks like; only later names
        // can be a paragraph header that ends the list.
        if (!node->targets.empty() && looks_like_paragraph_boundary(token_stream)) {
            warn_paragraph_boundary_swallowed(token_stream);
            break;
        }
        std::optional<std::string> target = consume_operand_text(token_stream);
        if (!target) break;
        node->add_target(std::move(*target));
    }
    if (node->targets.empty()) report_parse_error(ctx, "MOVE ... TO requires a target identifier", location);
    return node;
}

}  // namespace ferrowick::parsers::statements
