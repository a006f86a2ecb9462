#pragma once
// The parsers of the file verbs OPEN, READ, WRITE, REWRITE and UNLOCK (CLOSE, DELETE and
// START have modules of their own).

#include <optional>
#include <string>
#include <string_view>

#include "ferrowick/core/interfaces.h"
#include "ferrowick/models/nodeframe.h"

namespace ferrowick::parsers::statements {

/// OPEN {INPUT | OUTPUT | I-O | EXTEND} file [REVERSED] [WITH NO REWIND] [,] ... (several
/// mode groups) [.]. Each file is recorded with the mode of its group; a file before any mode
/// word is reported and left out.
class OpenStatementParser : public core::IStatementParser {
public:
    bool matches(core::ITokenStream& token_stream) override;
    models::NodePtr parse(core::ITokenStream& token_stream, core::ParseContext* context = nullptr) override;
};

/// READ file [NEXT | PREVIOUS] [RECORD] [INTO item] [WITH [KEPT | NO] LOCK] [WITH WAIT]
/// [KEY [IS] name] [[AT] END ...] [NOT [AT] END ...] [INVALID [KEY] ...] [NOT INVALID [KEY] ...]
/// [END-READ] [.]. NEXT / PREVIOUS become `access_mode`; the phrases before the handlers are
/// read in any order.
class ReadStatementParser : public core::IStatementParser {
public:
    bool matches(core::ITokenStream& token_stream) override;
    models::NodePtr parse(core::ITokenStream& token_stream, core::ParseContext* context = nullptr) override;
};

/// WRITE record [FROM item] [{BEFORE | AFTER} [ADVANCING] {n [LINE | LINES] | item [LINE |
/// LINES] | PAGE | mnemonic}] [[AT] {END-OF-PAGE | EOP} ...] [NOT [AT] {END-OF-PAGE | EOP} ...]
/// [INVALID [KEY] ...] [NOT INVALID [KEY] ...] [END-WRITE] [.]. The advancing value is kept
/// as written ("2 LINES", "PAGE"); the file is the one whose FD holds the record, when the
/// program's FILE SECTION tells.
class WriteStatementParser : public core::IStatementParser {
public:
    bool matches(core::ITokenStream& token_stream) override;
    models::NodePtr parse(core::ITokenStream& token_stream, core::ParseContext* context = nullptr) override;
};

/// REWRITE record [FROM item] [INVALID [KEY] ...] [NOT INVALID [KEY] ...] [END-REWRITE] [.];
/// the file as for WRITE.
class RewriteStatementParser : public core::IStatementParser {
public:
    bool matches(core::ITokenStream& token_stream) override;
    models::NodePtr parse(core::ITokenStream& token_stream, core::ParseContext* context = nullptr) override;
};

/// UNLOCK file [RECORD | RECORDS] [.]
class UnlockStatementParser : public core::IStatementParser {
public:
    bool matches(core::ITokenStream& token_stream) override;
    models::NodePtr parse(core::ITokenStream& token_stream, core::ParseContext* context = nullptr) override;
};

namespace detail::fileverbs {

/// The file whose FD or SD entry holds the record `record_name` (compared ignoring case): the
/// metadata "fd_file_name" of the FILE SECTION record of that name in the host's current
/// program. nullopt without context, host, program, FILE SECTION or such a record.
std::optional<std::string> file_of_record(const core::ParseContext* context, std::string_view record_name);

}  // namespace detail::fileverbs

}  // namespace ferrowick::parsers::statements
