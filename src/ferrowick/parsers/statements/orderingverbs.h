#pragma once
// The SORT and MERGE statement parsers and the key and file-list scanners they share.
//
// Forgiving scanners: the file name, the key phrases, then the USING, GIVING, COLLATING,
// WITH DUPLICATES (SORT), INPUT PROCEDURE (SORT) and OUTPUT PROCEDURE phrases in any order
// and any number of times, up to the period (consumed), the next statement, a word that
// looks like a paragraph name (with the warning) or the end. A word that no phrase takes is
// dropped. Names are stored as written; only the key order is upper case.

#include <string>
#include <vector>

#include "ferrowick/core/interfaces.h"
#include "ferrowick/models/nodeframe.h"
#include "ferrowick/models/statements/misc.h"

namespace ferrowick::parsers::statements {

/// SORT file ON {ASCENDING | DESCENDING} [KEY] field ... [WITH DUPLICATES [IN] [ORDER]]
/// [COLLATING [SEQUENCE] [IS] alphabet] {USING file ... | INPUT [PROCEDURE] [IS] p [THRU q]}
/// {GIVING file ... | OUTPUT [PROCEDURE] [IS] p [THRU q]} .
class SortStatementParser : public core::IStatementParser {
public:
    bool matches(core::ITokenStream& token_stream) override;
    models::NodePtr parse(core::ITokenStream& token_stream, core::ParseContext* context = nullptr) override;
};

/// MERGE file ON {ASCENDING | DESCENDING} [KEY] field ... [COLLATING ...] USING file ...
/// {GIVING file ... | OUTPUT [PROCEDURE] [IS] p [THRU q]} .
class MergeStatementParser : public core::IStatementParser {
public:
    bool matches(core::ITokenStream& token_stream) override;
    models::NodePtr parse(core::ITokenStream& token_stream, core::ParseContext* context = nullptr) override;
};

namespace detail::orderingverbs {

/// Key phrases: [ON] {ASCENDING | DESCENDING} [KEY] field [[,] field] ..., repeated; each
/// field one identifier token. Stops, leaving the token, at anything else.
std::vector<models::statements::SortKey> _parse_keys(core::ITokenStream& ts);
/// File names (identifiers and string literals, commas passed over) up to GIVING, OUTPUT,
/// INPUT, WITH, COLLATING, a period, a statement boundary, an apparent paragraph name (with
/// the warning) or any other kind of token.
std::vector<std::string> _parse_file_list(core::ITokenStream& ts);

}  // namespace detail::orderingverbs

}  // namespace ferrowick::parsers::statements
