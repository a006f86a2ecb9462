#pragma once
// The statement parsers of EVALUATE and NEXT SENTENCE.
//
// EVALUATE subject [ALSO subject]... {WHEN selector [ALSO selector]... statements}...
// [WHEN OTHER statements] [END-EVALUATE]. Subjects are kept as texts ("TRUE", "WS-CODE",
// "A + 1"). Each WHEN gives one WhenClause whose selectors (one per subject) are records:
//   {"type": "Any"}                                   WHEN ANY
//   {"type": "Literal", "value": text}                WHEN 1, WHEN 'A' (quotes kept), WHEN SPACES,
//                                                     WHEN TRUE / FALSE, and a condition name
//                                                     under a TRUE or FALSE subject
//   {"type": "Identifier", "value": text}             WHEN WS-LIMIT (subscripts kept)
//   {"type": "Range", "start": text, "end": text}     WHEN 1 THRU 10 (or THROUGH)
//   {"type": "Condition", "text": text[, "operator": "AND"|"OR"]}
//                                                     a condition (under TRUE / FALSE, or a
//                                                     relation such as WHEN > 5); "operator" is
//                                                     the lowest-binding connective, when any
//   {"type": "Expression", "value": text}             WHEN A + 1
//   {"type": "Not", "value": text, "selector": record} WHEN NOT 5 under a value subject
// WHEN lines that follow each other share the statements of the last one; the earlier
// clauses have none and carry the metadata "falls_through": true. The statement stops
// before the next verb or any token that no statement takes (ELSE of an enclosing IF, say),
// consumes END-EVALUATE and leaves the period in the stream.

#include "ferrowick/core/interfaces.h"

namespace ferrowick::parsers::statements {

class EvaluateStatementParser : public core::IStatementParser {
public:
    models::NodePtr parse(core::ITokenStream& token_stream, core::ParseContext* context = nullptr) override;
    bool matches(core::ITokenStream& token_stream) override;
};

/// NEXT SENTENCE: consumes both words; the period stays.
class NextSentenceStatementParser : public core::IStatementParser {
public:
    models::NodePtr parse(core::ITokenStream& token_stream, core::ParseContext* context = nullptr) override;
    /// NEXT followed by SENTENCE.
    bool matches(core::ITokenStream& token_stream) override;
};

}  // namespace ferrowick::parsers::statements
