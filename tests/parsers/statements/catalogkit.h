#pragma once
// Helpers of the CALL, SET, file verb and EXEC parser tests: the statement harness over the
// library's whole statement catalog, its host offering the normalized source (and a program
// for the FD map when a test gives one), and checks of clause bodies.

#include <string>
#include <string_view>
#include <vector>

#include "ferrowick/parsers/divisions/verbcatalog.h"
#include "ferrowick/support/text.h"
#include "tokenkit.h"

namespace ferrowick::testkit {

/// The stream of free-format `source` with the library's whole statement catalog attached; with
/// `with_source` the host offers `source` as the normalized text.
struct CatalogHarness : StatementHarness {
    explicit CatalogHarness(std::string_view source, bool with_source = true)
        : StatementHarness(parsers::divisions::create_statement_registry(), lex(source)) {
        if (with_source) host.lines = support::SourceLines(support::splitlines(source));
    }
};

/// The class names of a clause's statements ("" list when the clause is absent).
inline std::vector<std::string> clause_classes(const models::NodeList* clause) {
    return clause == nullptr ? std::vector<std::string>() : class_names(*clause);
}

/// True when every statement of the clause is a child of `owner`.
inline bool clause_is_children(const models::ASTNode& owner, const models::NodeList* clause) {
    if (clause == nullptr) return true;
    for (const models::NodePtr& node : *clause) {
        bool found = false;
        for (const models::NodePtr& child : owner.children) found = found || child == node;
        if (!found) return false;
    }
    return true;
}

}  // namespace ferrowick::testkit
