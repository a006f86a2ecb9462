/*
 * Renders the message of each copybook error and stores the values it names in the object's
 * fields. The message goes to the CopybookError base, so what() gives the full text while the
 * fields keep the separate values. Two helpers compose the messages whose wording depends on what
 * was given. The place of the COPY statement is not set here: file, line and column keep the
 * base's defaults, empty and 0.
 */
#include "ferrowick/preprocess/copybookerrors.h"

#include <utility>

#include "ferrowick/support/text.h"

namespace ferrowick::preprocess {

namespace {

// An absent message selects the default wording; one that is present but empty still selects the
// second form.
std::string traversal_message(const std::string& path, const std::optional<std::string>& message) {
    if (!message) return "Path traversal refused: '" + path + "' leaves the copybook search directories";
    return "Path traversal refused for '" + path + "': " + *message;
}

// With no directories the text says that none was given instead of listing nothing, and the "did
// you mean" part appears only when there are suggestions.
std::string not_found_message(const std::string& member, const std::vector<std::string>& directories,
                              const std::vector<std::string>& suggestions) {
    std::string text = "Copybook '" + member + "' not found in ";
    text += directories.empty() ? std::string("any directory (no copybook directory given)")
                                : "directories: " + support::join(directories, ", ");
    if (!suggestions.empty()) text += " (did you mean " + support::join(suggestions, ", ") + "?)";
    return text;
}

}  // namespace

// The base is initialized before the members, so the message is built while `path_` and `message_`
// still hold their values; moving them earlier would empty the message.
PathTraversalError::PathTraversalError(std::string path_, std::optional<std::string> message_, std::exception_ptr cause_)
    : CopybookError(traversal_message(path_, message_)),
      path(std::move(path_)),
      message(std::move(message_)),
      cause(std::move(cause_)) {}

CopybookSizeExceededError::CopybookSizeExceededError(std::string path_, std::uint64_t size_, std::uint64_t limit_)
    : CopybookError("Copybook '" + path_ + "' is " + std::to_string(size_) + " bytes, over the limit of " +
                    std::to_string(limit_) + " bytes"),
      path(std::move(path_)),
      size(size_),
      limit(limit_) {}

CopybookNotFoundError::CopybookNotFoundError(std::string member_, std::vector<std::string> directories_,
                                             std::vector<std::string> suggestions_)
    : CopybookError(not_found_message(member_, directories_, suggestions_)),
      member(std::move(member_)),
      directories(std::move(directories_)),
      suggestions(std::move(suggestions_)) {}

NestingDepthError::NestingDepthError(std::int64_t depth_, std::int64_t limit_)
    : CopybookError("Copybook nesting depth " + std::to_string(depth_) + " exceeds the limit of " +
                    std::to_string(limit_)),
      depth(depth_),
      limit(limit_) {}

TotalExpansionSizeExceededError::TotalExpansionSizeExceededError(std::uint64_t total_, std::uint64_t limit_)
    : CopybookError("Copybook expansion reached " + std::to_string(total_) + " bytes, over the limit of " +
                    std::to_string(limit_) + " bytes"),
      total(total_),
      limit(limit_) {}

// The chain is joined in the order given: A, B, A renders as "A -> B -> A".
CircularReferenceError::CircularReferenceError(std::vector<std::string> chain_)
    : CopybookError("Circular copybook reference: " + support::join(chain_, " -> ")), chain(std::move(chain_)) {}

EncodingError::EncodingError(std::string label_, std::string message_, std::exception_ptr cause_)
    : CopybookError(label_ + ": " + message_), label(std::move(label_)), message(std::move(message_)), cause(std::move(cause_)) {}

}  // namespace ferrowick::preprocess
