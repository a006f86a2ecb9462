#pragma once
// The clause list of one FD or SD entry of the FILE SECTION, read into a JSON-ready map:
// BLOCK CONTAINS, RECORD [VARYING], LABEL RECORDS, RECORDING MODE, CODE-SET, DATA RECORDS,
// LINAGE, VALUE OF, GLOBAL and EXTERNAL.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ferrowick/core/interfaces.h"
#include "ferrowick/support/jsonfwd.h"

namespace ferrowick::parsers::divisions {

/// Clause word (upper case) -> the values, as written, of the words that followed it, in the
/// order in which the clauses first appeared. A clause written twice keeps one entry.
using FdClauseMap = std::vector<std::pair<std::string, std::vector<std::string>>>;

/// Reader of the clauses of an FD or SD entry; the DATA DIVISION reader hands it the stream
/// just after the entry's file name. Keeps no state; never reports nor throws of its own.
class FileDescriptionClauseParser {
public:
    /// Walks the clauses up to and including the terminating period, or up to the level number
    /// that begins the first record description, the next FD or SD entry, a section or
    /// division header or the end of the stream, and returns the structured map (keys in the
    /// order the clauses first appear).
    Json parse_fd_clauses(core::ITokenStream& token_stream) const;

    /// Whether the level number at the stream's position begins a record description: the next
    /// token after it that is no NEWLINE is an identifier or FILLER. Consumes nothing.
    static bool _level_starts_record(const core::ITokenStream& token_stream);

    /// The clause map turned into the result map.
    static Json _structure_fd_clauses(const FdClauseMap& raw);

    /// The words of `tokens` that read as (optionally signed) integers, converted; others skipped.
    static std::vector<std::int64_t> _ints(const std::vector<std::string>& tokens);
};

}  // namespace ferrowick::parsers::divisions
