#pragma once
// The copybook errors of COPY expansion. Each is constructed by position with the values it
// names, keeps them as readable fields, and renders a message that names every value.

#include <cstdint>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ferrowick::preprocess {

/// The common base: a copybook could not be expanded.
class CopybookError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    /// Where the COPY statement that failed stands: its file (empty: the main text), line and
    /// column; line 0 when the error arose outside any COPY statement.
    std::string file;
    std::int64_t line = 0;
    std::int64_t column = 0;
};

/// A path that leaves its search directory (an absolute member, a ".." segment, a link out).
class PathTraversalError : public CopybookError {
public:
    explicit PathTraversalError(std::string path, std::optional<std::string> message = std::nullopt,
                                std::exception_ptr cause = nullptr);
    std::string path;
    std::optional<std::string> message;
    std::exception_ptr cause;
};

/// A copybook file larger than the size limit.
class CopybookSizeExceededError : public CopybookError {
public:
    CopybookSizeExceededError(std::string path, std::uint64_t size, std::uint64_t limit);
    std::string path;
    std::uint64_t size;
    std::uint64_t limit;
};

/// A member found in none of the search directories; `member` as written in the COPY.
class CopybookNotFoundError : public CopybookError {
public:
    CopybookNotFoundError(std::string member, std::vector<std::string> directories, std::vector<std::string> suggestions);
    std::string member;
    std::vector<std::string> directories;
    std::vector<std::string> suggestions;
};

/// Copybooks nested deeper than the limit.
class NestingDepthError : public CopybookError {
public:
    NestingDepthError(std::int64_t depth, std::int64_t limit);
    std::int64_t depth;
    std::int64_t limit;
};

/// More copybook text in one expansion than the limit, in UTF-8 bytes.
class TotalExpansionSizeExceededError : public CopybookError {
public:
    TotalExpansionSizeExceededError(std::uint64_t total, std::uint64_t limit);
    std::uint64_t total;
    std::uint64_t limit;
};

/// A copybook that includes itself, directly or through others; `chain` ends with the repeat.
class CircularReferenceError : public CopybookError {
public:
    explicit CircularReferenceError(std::vector<std::string> chain);
    std::vector<std::string> chain;
};

/// A file that cannot be read or decoded; `label` names it, `cause` is the failure beneath.
class EncodingError : public CopybookError {
public:
    EncodingError(std::string label, std::string message, std::exception_ptr cause = nullptr);
    std::string label;
    std::string message;
    std::exception_ptr cause;
};

}  // namespace ferrowick::preprocess
