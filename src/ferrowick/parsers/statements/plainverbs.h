#pragma once
// Parsers of the verbs with little syntax: CONTINUE, EJECT, EXIT, GOBACK, CANCEL, ALTER,
// GENERATE, RELEASE, RETURN, USE, COMMIT and ROLLBACK.
//
// They are forgiving scanners: no messages of their own; a missing operand leaves its setter
// uncalled and a word they cannot place is left for the caller (or, in RETURN and USE, passed
// over up to the period). Keywords after the verb are compared on the upper-cased token
// text; names and literals are stored as the token's own text.

#include <string>
#include <vector>

#include "ferrowick/core/interfaces.h"
#include "ferrowick/models/nodeframe.h"

namespace ferrowick::parsers::statements {

/// CONTINUE [.]
class ContinueStatementParser : public core::IStatementParser {
public:
    bool matches(core::ITokenStream& token_stream) override;
    models::NodePtr parse(core::ITokenStream& token_stream, core::ParseContext* context = nullptr) override;
};

/// EJECT [.] (a listing directive, parsed so that it is not taken for a paragraph name)
class EjectStatementParser : public core::IStatementParser {
public:
    bool matches(core::ITokenStream& token_stream) override;
    models::NodePtr parse(core::ITokenStream& token_stream, core::ParseContext* context = nullptr) override;
};

/// EXIT [PROGRAM | SECTION | PARAGRAPH | PERFORM [CYCLE]] [.]
class ExitStatementParser : public core::IStatementParser {
public:
    bool matches(core::ITokenStream& token_stream) override;
    models::NodePtr parse(core::ITokenStream& token_stream, core::ParseContext* context = nullptr) override;
};

/// GOBACK [RETURNING item] [.]
class GobackStatementParser : public core::IStatementParser {
public:
    bool matches(core::ITokenStream& token_stream) override;
    models::NodePtr parse(core::ITokenStream& token_stream, core::ParseContext* context = nullptr) override;
};

/// CANCEL name [[,] name] ... [.] (identifiers and string literals)
class CancelStatementParser : public core::IStatementParser {
public:
    bool matches(core::ITokenStream& token_stream) override;
    models::NodePtr parse(core::ITokenStream& token_stream, core::ParseContext* context = nullptr) override;
};

/// ALTER p1 TO [PROCEED [TO]] p2 [p3 TO ... p4] ... [.]
class AlterStatementParser : public core::IStatementParser {
public:
    bool matches(core::ITokenStream& token_stream) override;
    models::NodePtr parse(core::ITokenStream& token_stream, core::ParseContext* context = nullptr) override;
};

/// GENERATE report-name [.]
class GenerateStatementParser : public core::IStatementParser {
public:
    bool matches(core::ITokenStream& token_stream) override;
    models::NodePtr parse(core::ITokenStream& token_stream, core::ParseContext* context = nullptr) override;
};

/// RELEASE record [FROM item] [.]
class ReleaseStatementParser : public core::IStatementParser {
public:
    bool matches(core::ITokenStream& token_stream) override;
    models::NodePtr parse(core::ITokenStream& token_stream, core::ParseContext* context = nullptr) override;
};

/// RETURN file [RECORD] [INTO item] [AT END body] [NOT AT END body] ... [END-RETURN] [.]
class ReturnStatementParser : public core::IStatementParser {
public:
    bool matches(core::ITokenStream& token_stream) override;
    models::NodePtr parse(core::ITokenStream& token_stream, core::ParseContext* context = nullptr) override;
    /// The statements of one AT END / NOT AT END body, up to a period, NOT, END-RETURN, a
    /// clause boundary word or a token no parser claims (all left in the stream).
    static std::vector<models::NodePtr> _parse_clause_stmts(core::ITokenStream& token_stream);
};

/// USE [GLOBAL] AFTER STANDARD {EXCEPTION | ERROR} PROCEDURE ON {file ... | open mode} . and
/// USE FOR DEBUGGING ON ... . A word scanner up to the period.
class UseStatementParser : public core::IStatementParser {
public:
    bool matches(core::ITokenStream& token_stream) override;
    models::NodePtr parse(core::ITokenStream& token_stream, core::ParseContext* context = nullptr) override;
};

/// COMMIT [WORK] [.]
class CommitStatementParser : public core::IStatementParser {
public:
    bool matches(core::ITokenStream& token_stream) override;
    models::NodePtr parse(core::ITokenStream& token_stream, core::ParseContext* context = nullptr) override;
};

/// ROLLBACK [WORK] [.]
class RollbackStatementParser : public core::IStatementParser {
public:
    bool matches(core::ITokenStream& token_stream) override;
    models::NodePtr parse(core::ITokenStream& token_stream, core::ParseContext* context = nullptr) override;
};

namespace detail::plainverbs {

/// Consumes the token next (there must be one: std::logic_error otherwise) and returns its
/// value. After an identifier its qualifiers (A OF B IN C) and subscript or reference-
/// modification groups are consumed too and not recorded, so that a qualified data name in
/// a one-name slot leaves nothing behind for the caller.
std::string take_data_name(core::ITokenStream& stream);

}  // namespace detail::plainverbs

}  // namespace ferrowick::parsers::statements
