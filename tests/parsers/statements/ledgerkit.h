#pragma once
// Helpers of the arithmetic, light-verb, SORT/MERGE and INITIALIZE/INSPECT parser tests: the
// statement harness over a registry of those parsers (and DISPLAY and MOVE for nested
// bodies), and one-statement parsing with a typed node.

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "ferrowick/parsers/statements/assignverb.h"
#include "ferrowick/parsers/statements/fillscanverbs.h"
#include "ferrowick/parsers/statements/orderingverbs.h"
#include "ferrowick/parsers/statements/plainverbs.h"
#include "ferrowick/parsers/statements/showverb.h"
#include "ferrowick/parsers/statements/sumverbs.h"
#include "tokenkit.h"

namespace ferrowick::testkit {

namespace ps = parsers::statements;

using LedgerHarness =
    Harness<ps::AddStatementParser, ps::SubtractStatementParser, ps::MultiplyStatementParser,
            ps::DivideStatementParser, ps::ComputeStatementParser, ps::ContinueStatementParser,
            ps::EjectStatementParser, ps::ExitStatementParser, ps::GobackStatementParser,
            ps::CancelStatementParser, ps::AlterStatementParser, ps::GenerateStatementParser,
            ps::ReleaseStatementParser, ps::ReturnStatementParser, ps::UseStatementParser,
            ps::CommitStatementParser, ps::RollbackStatementParser, ps::SortStatementParser,
            ps::MergeStatementParser, ps::InitializeStatementParser, ps::InspectStatementParser,
            ps::DisplayStatementParser, ps::MoveStatementParser>;

/// Parses the first statement of `stream` with `Parser` (whose `matches` must claim it).
template <class Parser, class Node>
struct LedgerParsed {
    explicit LedgerParsed(TokenStream s) : harness(std::make_unique<LedgerHarness>(std::move(s))) {
        Parser parser;
        claimed = parser.matches(harness->stream);
        if (claimed) {
            located_at = harness->stream.peek(0)->location;
            raw = parser.parse(harness->stream);
            node = std::dynamic_pointer_cast<Node>(raw);
        }
    }
    explicit LedgerParsed(std::string_view source) : LedgerParsed(lex(source)) {}

    const Node& operator*() const { return *node; }
    const Node* operator->() const { return node.get(); }
    std::string next() const { return next_value(harness->stream); }
    const std::vector<std::string>& errors() const { return harness->host.errors; }
    const std::vector<std::string>& warnings() const { return harness->host.warnings; }

    std::unique_ptr<LedgerHarness> harness;
    bool claimed = false;
    models::SourceLocation located_at;
    models::NodePtr raw;
    std::shared_ptr<Node> node;
};

/// Texts of an optional ("-" when absent).
inline std::string opt(const std::optional<std::string>& value) { return value ? *value : "-"; }

/// The texts joined by "|".
inline std::string joined(const std::vector<std::string>& texts) {
    std::string out;
    for (std::size_t i = 0; i < texts.size(); ++i) out += (i ? "|" : "") + texts[i];
    return out;
}

/// One statement, what its node recorded (in a test's own summary form), the token left
/// next and the number of warnings.
struct SummaryCase {
    const char* source;
    const char* summary;
    const char* next;
    std::size_t warnings = 0;
};
inline void PrintTo(const SummaryCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.source); }

/// Parses `c.source` with `Parser` and checks the summary `summarize(node)`, the token left
/// next, the warnings, no errors and the node's location at the verb.
template <class Parser, class Node, class Summarize>
void check_summary(const SummaryCase& c, Summarize summarize) {
    SCOPED_TRACE(c.source);
    LedgerParsed<Parser, Node> p(c.source);
    ASSERT_TRUE(p.claimed);
    ASSERT_NE(p.node, nullptr);
    EXPECT_EQ(summarize(*p), c.summary);
    EXPECT_EQ(p.next(), c.next);
    EXPECT_EQ(p.warnings().size(), c.warnings);
    EXPECT_TRUE(p.errors().empty());
    EXPECT_EQ(p->location, p.located_at);
}

/// The class names of statement nodes joined by "|".
inline std::string class_names_of(const models::NodeList& nodes) { return joined(class_names(nodes)); }

}  // namespace ferrowick::testkit
