#pragma once
// The conditional phrases that close a statement (AT END, NOT INVALID KEY, ON EXCEPTION,
// AT END-OF-PAGE, ...): a table of phrases read in any order, each body handed to a setter of
// the node, so that the node's own setter makes the body statements its children.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ferrowick/core/interfaces.h"
#include "ferrowick/models/nodeframe.h"

namespace ferrowick {
struct Token;
}

namespace ferrowick::parsers::statements {

/// The token's value upper-cased when it can be a keyword; the empty text for a null token
/// and for literals ('END' is no keyword).
std::string keyword_text(const Token* token);

/// One word of a phrase: its upper-case spelling, an optional second spelling (END-OF-PAGE /
/// EOP), and whether the word may be left out (the AT of AT END, the KEY of INVALID KEY).
struct PhraseWord {
    std::string_view word;
    std::string_view alternative = {};
    bool optional = false;
};

/// A phrase: its words in order and what receives its body.
struct HandlerPhrase {
    std::vector<PhraseWord> words;
    std::function<void(models::NodeList)> store;
};

/// What `parse_handler_phrases` read.
struct HandlerPhrasesRead {
    int phrases = 0;
    /// A body statement consumed the period that ends the sentence: the statement owning the
    /// phrases is complete and must not read on (no END-x, no period).
    bool sentence_ended = false;
};

/// Reads the phrases of `phrases` standing next, in any order and as often as they come:
/// each phrase's words are consumed and the statements of its body (`collect_clause_stmts`,
/// stopping also before the first word of any phrase of the table and before `end_word`) go
/// to its `store`. A body that ended the sentence ends the phrases. A phrase whose required
/// words are not all there consumes nothing.
HandlerPhrasesRead parse_handler_phrases(core::ITokenStream& token_stream, const std::vector<HandlerPhrase>& phrases,
                                         std::string_view end_word);

}  // namespace ferrowick::parsers::statements
