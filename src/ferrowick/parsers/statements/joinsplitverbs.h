#pragma once
// The parsers of STRING and UNSTRING, the verbs that join and split character data.

#include "ferrowick/core/interfaces.h"
#include "ferrowick/models/nodeframe.h"

namespace ferrowick::models::statements {
class UnstringStatement;
}

namespace ferrowick::parsers::statements {

/// STRING operand ... [DELIMITED BY delimiter] ... INTO target [WITH POINTER pointer]
/// [ON OVERFLOW ...] [NOT ON OVERFLOW ...] [END-STRING], the phrases in any order.
///
/// An operand, delimiter, target or pointer is one reference: a literal (string literals in
/// their operand text form), a figurative constant, a number, or an identifier with the
/// subscript group written right after it folded into its text ("A ( I )"); qualifiers
/// (OF / IN name) and further groups are consumed and not recorded. A token that belongs to
/// no phrase is dropped. Records nothing but the paragraph-boundary warning.
class StringStatementParser : public core::IStatementParser {
public:
    bool matches(core::ITokenStream& token_stream) override;
    models::NodePtr parse(core::ITokenStream& token_stream, core::ParseContext* context = nullptr) override;
};

/// UNSTRING source [DELIMITED BY [ALL] d [OR [ALL] d] ...] INTO target [DELIMITER IN d]
/// [COUNT IN c] [[,] target ...] ... [WITH POINTER p] [TALLYING IN t] [ON OVERFLOW ...]
/// [NOT ON OVERFLOW ...] [END-UNSTRING]. References are read as by the STRING parser, so
/// every receiving field of the INTO phrase is recorded, subscripted ones included.
class UnstringStatementParser : public core::IStatementParser {
public:
    bool matches(core::ITokenStream& token_stream) override;
    models::NodePtr parse(core::ITokenStream& token_stream, core::ParseContext* context = nullptr) override;

    /// Reads the receiving fields of one INTO phrase (the stream after INTO) onto `stmt`.
    static void _parse_into_targets(core::ITokenStream& token_stream, models::statements::UnstringStatement& stmt);
};

}  // namespace ferrowick::parsers::statements
