/*
 * Reads SORT and MERGE statements through one template, parse_ordering, which both parsers call
 * with their own node type. The file name comes first, then the key phrases, then a loop that
 * recognises the remaining phrases by their first word. The key and file-list scanners stop in
 * front of a word they do not own, and that unread word is how control returns to the loop and
 * picks the next phrase. The loop's last branch consumes any word it does not know, so reading
 * moves forward even on odd input.
 */
#include "ferrowick/parsers/statements/orderingverbs.h"

#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "ferrowick/lexer.h"
#include "ferrowick/parsers/statements/_utils.h"
#include "ferrowick/parsers/statements/plainverbs.h"
#include "ferrowick/parsers/statements/sumverbs.h"
#include "ferrowick/support/nodepool.h"

namespace ferrowick::parsers::statements {

namespace ms = models::statements;

namespace {

std::string _val(const Token* token) { return token_value_upper(token); }

// The words that end the fields of a key phrase, whatever kind the lexer gave them.
bool ends_key_fields(const std::string& word) {
    // ON is in the set so that a second key phrase written ON DESCENDING KEY C ends the fields
    // before it. KEY is not, as _parse_keys skips it before the fields begin.
    static const KeywordSet words = {"ASCENDING", "DESCENDING", "ON",     "WITH",   "COLLATING",
                                  "INPUT",     "OUTPUT",     "USING",  "GIVING", "DUPLICATES"};
    return words.count(word) != 0;
}

bool ends_file_list(const std::string& word) {
    return word == "GIVING" || word == "OUTPUT" || word == "INPUT" || word == "WITH" || word == "COLLATING";
}

// [PROCEDURE] [IS] name [{THRU | THROUGH} name], after INPUT or OUTPUT (consumed). nullopt
// when no procedure name follows; the words read are dropped then.
struct Procedure {
    std::string name;
    std::optional<std::string> thru;
};
// INPUT PROCEDURE IS P1 THRU P2 gives name P1 and thru P2. If no identifier follows THRU, the word
// is still consumed and thru stays empty, so the phrase counts as a single procedure.
std::optional<Procedure> parse_procedure_phrase(core::ITokenStream& ts) {
    skip_word(ts, "PROCEDURE");
    skip_word(ts, "IS");
    const Token* token = peek_live(ts);
    if (token == nullptr || token->type != TokenType::IDENTIFIER) return std::nullopt;
    Procedure procedure{ts.consume().value, std::nullopt};
    skip_whitespace(ts);
    if (next_word_is(ts, "THRU") || next_word_is(ts, "THROUGH")) {
        ts.consume();
        skip_whitespace(ts);
        if (const Token* last = peek_live(ts); last != nullptr && last->type == TokenType::IDENTIFIER) {
            procedure.thru = ts.consume().value;
            skip_whitespace(ts);
        }
    }
    return procedure;
}

// The shared reading of SORT and MERGE: file name, keys, then the phrase loop. MERGE has no
// WITH DUPLICATES and no INPUT PROCEDURE phrase; their words are dropped like any other.
template <class Node>
std::shared_ptr<Node> parse_ordering(core::ITokenStream& ts) {
    // A compile-time constant, so it can steer both the ordinary conditions and the if constexpr
    // branches below.
    constexpr bool is_sort = std::is_same_v<Node, ms::SortStatement>;
    auto node = support::make_pooled<Node>(token_location(ts.consume()));
    skip_whitespace(ts);
    // Whatever stands after the verb is taken as the file name unless it is a period; for a bare
    // "SORT ." the name stays unset and the loop below takes the period.
    if (const Token* name = peek_live(ts); name != nullptr && name->type != TokenType::PERIOD) {
        node->set_file_name(ts.consume().value);
    }
    skip_whitespace(ts);
    // Keys are read before the loop, which has no branch for ASCENDING or DESCENDING: a key phrase
    // placed after USING, for instance, adds no key.
    for (ms::SortKey& key : detail::orderingverbs::_parse_keys(ts)) {
        node->add_key(std::move(key.field), std::move(key.order));
    }

    while (!ts.is_empty()) {
        const Token* token = peek_live(ts);
        if (token == nullptr) break;
        const std::string word = _val(token);
        if (token->type == TokenType::PERIOD) {
            ts.consume();
            break;
        }
        // The boundary token is left unread, so the next statement still starts with its own verb.
        if (is_statement_boundary(*token)) break;
        // This test has to come before the phrase branches and the final one, which would
        // otherwise drop a following paragraph name as an unknown word.
        if (token->type == TokenType::IDENTIFIER && looks_like_paragraph_boundary(ts)) {
            warn_paragraph_boundary_swallowed(ts);
            break;
        }
        if (is_sort && word == "WITH") {
            ts.consume();
            skip_whitespace(ts);
            // WITH alone has no effect; the word after it goes through the loop again and may open
            // a phrase of its own.
            if (!next_word_is(ts, "DUPLICATES")) continue;
            ts.consume();
            // With if constexpr the assignment is not compiled for MERGE, so MergeStatement need
            // not have this member. A plain if would require it in both node types.
            if constexpr (is_sort) node->duplicates_in_order = true;
            skip_whitespace(ts);
            skip_word(ts, "IN");
            skip_word(ts, "ORDER");
        } else if (word == "COLLATING") {
            ts.consume();
            skip_whitespace(ts);
            skip_word(ts, "SEQUENCE");
            skip_word(ts, "IS");
            if (const Token* alphabet = peek_live(ts); alphabet != nullptr && alphabet->type != TokenType::PERIOD) {
                node->collating_sequence = ts.consume().value;
            }
        } else if (word == "USING" || word == "GIVING") {
            ts.consume();
            skip_whitespace(ts);
            // For USING A, B GIVING C this adds A and B and leaves GIVING in the stream, and the
            // next turn of the loop adds C as a giving file. A repeated phrase adds to the files
            // already held.
            for (std::string& file : detail::orderingverbs::_parse_file_list(ts)) {
                if (word == "USING") {
                    node->add_using_file(std::move(file));
                } else {
                    node->add_giving_file(std::move(file));
                }
            }
        } else if ((is_sort && word == "INPUT") || word == "OUTPUT") {
            ts.consume();
            skip_whitespace(ts);
            // Without a procedure name nothing is set, and the loop goes on from the token that
            // stood in its place.
            if (std::optional<Procedure> procedure = parse_procedure_phrase(ts)) {
                if (word == "OUTPUT") {
                    node->set_output_procedure(std::move(procedure->name), std::move(procedure->thru));
                } else if constexpr (is_sort) {
                    node->set_input_procedure(std::move(procedure->name), std::move(procedure->thru));
                }
            }
        } else {
            ts.consume();
            skip_whitespace(ts);
        }
    }
    return node;
}

}  // namespace

namespace detail::orderingverbs {

// The direction applies to the fields up to the next direction word. ON ASCENDING KEY A B
// DESCENDING C gives A and B as ASCENDING and C as DESCENDING: the inner loop stops at DESCENDING
// and the outer loop starts a new phrase with it.
std::vector<ms::SortKey> _parse_keys(core::ITokenStream& ts) {
    std::vector<ms::SortKey> keys;
    while (!ts.is_empty()) {
        const Token* token = peek_live(ts);
        if (token == nullptr) break;
        const std::string word = _val(token);
        // Both words are optional and may stand in front of a direction, so they are passed over
        // without ending the key list.
        if (word == "ON" || word == "KEY") {
            ts.consume();
            skip_whitespace(ts);
            continue;
        }
        if (word != "ASCENDING" && word != "DESCENDING") break;
        const std::string order = word;
        ts.consume();
        skip_whitespace(ts);
        skip_word(ts, "KEY");
        while (!ts.is_empty()) {
            const Token* field = peek_live(ts);
            if (field == nullptr) break;
            if (field->type == TokenType::COMMA) {
                ts.consume();
                skip_whitespace(ts);
                continue;
            }
            // The word is checked before the token type, because a phrase word typed as IDENTIFIER
            // would otherwise be stored as a key field.
            if (field->type == TokenType::PERIOD || ends_key_fields(_val(field))) break;
            if (field->type != TokenType::IDENTIFIER || is_statement_boundary(*field)) break;
            if (looks_like_paragraph_boundary(ts)) {
                warn_paragraph_boundary_swallowed(ts);
                break;
            }
            // A qualified field is read whole but stored by its first name only, so A OF REC gives
            // the key A.
            keys.push_back({detail::plainverbs::take_data_name(ts), order});
            skip_whitespace(ts);
        }
    }
    return keys;
}

std::vector<std::string> _parse_file_list(core::ITokenStream& ts) {
    std::vector<std::string> files;
    while (!ts.is_empty()) {
        const Token* token = peek_live(ts);
        if (token == nullptr) break;
        if (token->type == TokenType::COMMA) {
            ts.consume();
            skip_whitespace(ts);
            continue;
        }
        if (token->type == TokenType::PERIOD || ends_file_list(_val(token))) break;
        if (token->type == TokenType::IDENTIFIER) {
            // Only identifiers go through the boundary and paragraph tests; a string literal is
            // taken as a file name directly.
            if (is_statement_boundary(*token)) break;
            if (looks_like_paragraph_boundary(ts)) {
                warn_paragraph_boundary_swallowed(ts);
                break;
            }
        } else if (token->type != TokenType::STRING_LITERAL) {
            break;
        }
        files.push_back(ts.consume().value);
        skip_whitespace(ts);
    }
    return files;
}

}  // namespace detail::orderingverbs

bool SortStatementParser::matches(core::ITokenStream& token_stream) {
    return matches_keyword(token_stream, TokenType::SORT);
}
models::NodePtr SortStatementParser::parse(core::ITokenStream& token_stream, core::ParseContext* /*context*/) {
    return parse_ordering<ms::SortStatement>(token_stream);
}

bool MergeStatementParser::matches(core::ITokenStream& token_stream) {
    return matches_keyword(token_stream, TokenType::MERGE);
}
models::NodePtr MergeStatementParser::parse(core::ITokenStream& token_stream, core::ParseContext* /*context*/) {
    return parse_ordering<ms::MergeStatement>(token_stream);
}

}  // namespace ferrowick::parsers::statements
