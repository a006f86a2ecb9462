#pragma once
// Statement summaries: a compact one-line, COBOL-like text for any PROCEDURE DIVISION
// statement ("MOVE 'Y' TO WS-FLAG"), so that branch arms can show what they do. The common
// opening statements of an arm are rebuilt from their fields; every other statement shows its
// type and its raw operands. Most texts are shortened to `MAX_SUMMARY_LEN` characters.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ferrowick/models/nodeframe.h"

namespace ferrowick::analysis::routegraph {

namespace detail {

// The greatest length of a shortened summary, in characters.
inline constexpr std::size_t MAX_SUMMARY_LEN = 48;

// `text` when it has at most 48 characters; else its first 45 characters, trailing white
// space removed, and "...".
std::string _truncate(std::string_view text);

// The texts joined with ", ".
std::string _join(const std::vector<std::string>& items);

}  // namespace detail

// The summary of one statement (any node; one that is no statement shows its class name).
std::string summarize_statement(const models::ASTNode& stmt);

// The summary of an arm's first statement; absent for a null or empty list.
std::optional<std::string> summarize_arm(const models::NodeList* statements);
inline std::optional<std::string> summarize_arm(const models::NodeList& statements) {
    return summarize_arm(&statements);
}

}  // namespace ferrowick::analysis::routegraph
