/*
 * Parses INITIALIZE and INSPECT statements and compares each node with a one-line text summary.
 * The two summary() overloads flatten a node into that text, and check() passes the overload that
 * fits the node type to the shared check_summary helper. A case therefore holds the source, the
 * expected summary and the token left after the statement. The summary format and the expected
 * strings depend on each other, so a change of a separator or of the field order in summary()
 * means rewriting the tables.
 */
#include "ferrowick/parsers/statements/fillscanverbs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ferrowick/models/statements/data.h"
#include "ledgerkit.h"

namespace ferrowick::parsers::statements {
namespace {

namespace ms = models::statements;
using testkit::joined;
using testkit::opt;

using FillCase = testkit::SummaryCase;

// "targets F=filler R=category:value|..."
std::string summary(const ms::InitializeStatement& n) {
    std::vector<std::string> clauses;
    // Category and value are joined by a colon, and joined() then puts a bar between the clauses,
    // as in NUMERIC:ZERO|ALPHANUMERIC:SPACES.
    for (const ms::InitializeReplacing& r : n.replacing_clauses) clauses.push_back(r.category + ":" + r.value);
    return joined(n.targets) + " F=" + (n.with_filler ? "1" : "0") + " R=" + joined(clauses);
}

// "target type T=[counter for value before after]... R=[type from to before after]... C=from>to"
std::string summary(const ms::InspectStatement& n) {
    // An optional field that is unset shows as a hyphen, so INSPECT without any operand starts
    // with two hyphens.
    std::string out = opt(n.target) + " " + opt(n.inspect_type) + " T=";
    for (const ms::InspectTallying& t : n.tallying_clauses) {
        // Counter and type are plain strings, while value, before and after are optional. A value
        // that is present but blank stays visible as a blank: BEFORE INITIAL ' ' gives three
        // spaces in a row before the final hyphen, the middle one being the value.
        out += "[" + t.counter + " " + t.for_type + " " + opt(t.value) + " " + opt(t.before) + " " + opt(t.after) + "]";
    }
    out += " R=";
    for (const ms::InspectReplacing& r : n.replacing_clauses) {
        // Both operands are plain strings, so a missing one appears as nothing between two spaces
        // rather than as a hyphen. REPLACING ALL 'A' without BY thus gives ALL A, two spaces, and
        // two hyphens for before and after.
        out += "[" + r.replace_type + " " + r.from_value + " " + r.to_value + " " + opt(r.before) + " " +
               opt(r.after) + "]";
    }
    // Written even when there is no CONVERTING phrase; an unset pair then reads as two hyphens
    // around the > sign.
    out += " C=" + opt(n.converting_from) + ">" + opt(n.converting_to);
    return out;
}

// Ties a parser class to the node class it produces, so a test names the pair once.
template <class Parser, class Node>
void check(const testkit::SummaryCase& c) {
    // summary is overloaded, so its bare name cannot be passed as a callable on its own. The Node
    // parameter of the lambda selects the overload.
    testkit::check_summary<Parser, Node>(c, [](const Node& node) { return summary(node); });
}

// Has its own suite, separate from InspectParse, because both share the FillCase parameter type
// but need different parsers.
class InitializeParse : public ::testing::TestWithParam<FillCase> {};
TEST_P(InitializeParse, Forms) { check<InitializeStatementParser, ms::InitializeStatement>(GetParam()); }

// BY and DATA are optional: NUMERIC DATA BY ZERO and NUMERIC 0 both give a pair. The category is
// stored in upper case while the value keeps its spelling, hence NUMERIC-EDITED:zeros. A category
// without a value is dropped, as in NUMERIC BY followed by the period. ALL is not a category, so
// the clause loop stops and leaves it as the next token. WITH alone does not set the filler flag;
// the word FILLER has to follow.
INSTANTIATE_TEST_SUITE_P(
    Forms, InitializeParse,
    ::testing::Values(
        FillCase{"INITIALIZE A. X", "A F=0 R=", "X"}, FillCase{"INITIALIZE A, B C.", "A|B|C F=0 R=", ""},
        FillCase{"INITIALIZE A WITH FILLER. X", "A F=1 R=", "X"},
        FillCase{"INITIALIZE A REPLACING NUMERIC DATA BY ZERO ALPHANUMERIC BY SPACES. X",
                 "A F=0 R=NUMERIC:ZERO|ALPHANUMERIC:SPACES", "X"},
        FillCase{"initialize a replacing numeric-edited by zeros.", "a F=0 R=NUMERIC-EDITED:zeros", ""},
        FillCase{"INITIALIZE A REPLACING NUMERIC 0.", "A F=0 R=NUMERIC:0", ""},
        FillCase{"INITIALIZE A REPLACING NUMERIC BY. X", "A F=0 R=", "X"},
        FillCase{"INITIALIZE A REPLACING ALL BY SPACES.", "A F=0 R=", "ALL"},
        FillCase{"INITIALIZE A WITH FILLER REPLACING DBCS BY W-D EGCS BY 'X'.", "A F=1 R=DBCS:W-D|EGCS:X", ""},
        FillCase{"INITIALIZE A WITH REPLACING NUMERIC BY 1.", "A F=0 R=NUMERIC:1", ""},
        // qualified and subscripted targets are read whole, the name kept
        FillCase{"INITIALIZE 'LIT' A.", "LIT|A F=0 R=", ""}, FillCase{"INITIALIZE A (1) B. X", "A|B F=0 R=", "X"},
        FillCase{"INITIALIZE A OF B, C IN D (2) REPLACING NUMERIC BY 0. X", "A|C F=0 R=NUMERIC:0", "X"}, FillCase{"INITIALIZE A DISPLAY X.", "A F=0 R=", "DISPLAY"},
        FillCase{"INITIALIZE A\nNEXT-PARA.\nX", "A|NEXT-PARA F=0 R=", "X"}, FillCase{"INITIALIZE", " F=0 R=", ""},
        FillCase{"INITIALIZE. X", " F=0 R=", "X"}));

// Used by two instantiations, Tallying and ReplacingConverting, whose prefixes keep the test names
// apart.
class InspectParse : public ::testing::TestWithParam<FillCase> {};
TEST_P(InspectParse, Forms) { check<InspectStatementParser, ms::InspectStatement>(GetParam()); }

// BEFORE and AFTER may come in either order, and of two BEFORE phrases the first is kept, so Y
// wins over Z. A counter without FOR counts CHARACTERS. After FOR ALL A2 a further name B starts a
// new counter with that same default, whereas a literal 'B' cannot be a counter and adds nothing.
// FOR OTHER is no known type and yields no clause. A REPLACING phrase after the tally changes the
// type to TALLYING_REPLACING and fills both lists.
INSTANTIATE_TEST_SUITE_P(
    Tallying, InspectParse,
    ::testing::Values(
        FillCase{"INSPECT A TALLYING C FOR CHARACTERS. X", "A TALLYING T=[C CHARACTERS - - -] R= C=->-", "X"},
        FillCase{"INSPECT A TALLYING C FOR ALL 'X' BEFORE INITIAL 'Y' AFTER W.",
                 "A TALLYING T=[C ALL X Y W] R= C=->-", ""},
        // qualified data names in the phrases are read whole, the names kept
        FillCase{"INSPECT A TALLYING C OF G FOR ALL X OF G BEFORE INITIAL Y (1) AFTER W IN G.",
                 "A TALLYING T=[C ALL X Y W] R= C=->-", ""},
        FillCase{"INSPECT A TALLYING C FOR ALL 'X' AFTER W BEFORE INITIAL 'Y'.",
                 "A TALLYING T=[C ALL X Y W] R= C=->-", ""},
        FillCase{"INSPECT A TALLYING C FOR LEADING '0' BEFORE 'Y' BEFORE 'Z'.",
                 "A TALLYING T=[C LEADING 0 Y -] R= C=->-", ""},
        FillCase{"INSPECT A TALLYING C.", "A TALLYING T=[C CHARACTERS - - -] R= C=->-", ""},
        FillCase{"INSPECT A TALLYING C FOR ALL A2 B.", "A TALLYING T=[C ALL A2 - -][B CHARACTERS - - -] R= C=->-", ""},
        FillCase{"INSPECT A TALLYING C FOR ALL A2 'B'.", "A TALLYING T=[C ALL A2 - -] R= C=->-", ""},
        FillCase{"INSPECT A TALLYING C FOR OTHER.", "A TALLYING T= R= C=->-", ""},
        FillCase{"INSPECT A TALLYING C FOR ALL.", "A TALLYING T=[C ALL - - -] R= C=->-", ""},
        FillCase{"inspect a tallying c for all 'x' before initial ' '.", "a TALLYING T=[c ALL x   -] R= C=->-", ""},
        // Figurative constants and small integers are operands like literals.
        FillCase{"INSPECT A TALLYING C FOR ALL SPACE.", "A TALLYING T=[C ALL SPACE - -] R= C=->-", ""},
        FillCase{"INSPECT A TALLYING C FOR LEADING ZEROS BEFORE INITIAL SPACE.",
                 "A TALLYING T=[C LEADING ZEROS SPACE -] R= C=->-", ""},
        FillCase{"INSPECT A TALLYING C FOR ALL 5 AFTER 12.", "A TALLYING T=[C ALL 5 - 12] R= C=->-", ""},
        FillCase{"INSPECT A TALLYING C FOR ALL X REPLACING ALL 'A' BY 'B'.",
                 "A TALLYING_REPLACING T=[C ALL X - -] R=[ALL A B - -] C=->-", ""},
        FillCase{"INSPECT A TALLYING C FOR ALL X DISPLAY A.", "A TALLYING T=[C ALL X - -] R= C=->-", "DISPLAY"},
        FillCase{"INSPECT A TALLYING C FOR ALL X\nNEXT-PARA.\n", "A TALLYING T=[C ALL X - -] R= C=->-", "NEXT-PARA",
                 1}));

// CHARACTERS has no operand to replace, so its from value repeats the word CHARACTERS. One
// REPLACING may hold several clauses, as in FIRST, ALL and LEADING, but a second REPLACING keyword
// adds none, although the statement is still read to its period. CONVERTING sets both sides or
// neither: a missing TO, or the number 123 as the first operand, leaves the pair unset. Numbers
// are accepted in REPLACING, where LEADING 1 BY 2 is recorded.
INSTANTIATE_TEST_SUITE_P(
    ReplacingConverting, InspectParse,
    ::testing::Values(
        FillCase{"INSPECT X REPLACING ALL SPACES BY ZERO.", "X REPLACING T= R=[ALL SPACES ZERO - -] C=->-", ""},
        FillCase{"INSPECT X REPLACING ALL A OF G BY B (1) AFTER C IN G.", "X REPLACING T= R=[ALL A B - C] C=->-", ""},
        FillCase{"INSPECT X REPLACING CHARACTERS BY '0' BEFORE INITIAL QUOTE.",
                 "X REPLACING T= R=[CHARACTERS CHARACTERS 0 QUOTE -] C=->-", ""},
        FillCase{"INSPECT X REPLACING FIRST 'A' BY 'B' ALL 'C' BY 'D' LEADING 1 BY 2.",
                 "X REPLACING T= R=[FIRST A B - -][ALL C D - -][LEADING 1 2 - -] C=->-", ""},
        FillCase{"INSPECT X REPLACING ALL 'A'.", "X REPLACING T= R=[ALL A  - -] C=->-", ""},
        FillCase{"INSPECT X REPLACING ALL BY.", "X REPLACING T= R=[ALL   - -] C=->-", ""},
        FillCase{"INSPECT X REPLACING ALL HIGH-VALUES BY LOW-VALUE AFTER INITIAL NULL.",
                 "X REPLACING T= R=[ALL HIGH-VALUES LOW-VALUE - NULL] C=->-", ""},
        FillCase{"INSPECT X REPLACING ALL 'A' BY 'B' REPLACING ALL 'C' BY 'D'.",
                 "X REPLACING T= R=[ALL A B - -] C=->-", ""},
        FillCase{"INSPECT X CONVERTING 'abc' TO 'ABC'. Y", "X CONVERTING T= R= C=abc>ABC", "Y"},
        FillCase{"INSPECT X CONVERTING LOW-VALUES TO SPACES.", "X CONVERTING T= R= C=LOW-VALUES>SPACES", ""},
        FillCase{"INSPECT X CONVERTING 123 TO 'ABC'.", "X CONVERTING T= R= C=->-", ""},
        FillCase{"INSPECT X CONVERTING 'a' TO 'A' BEFORE INITIAL 'Z'.", "X CONVERTING T= R= C=a>A", ""},
        FillCase{"INSPECT X CONVERTING 'a' 'A'.", "X CONVERTING T= R= C=->-", ""},
        FillCase{"inspect x converting a-1 to b-1.", "x CONVERTING T= R= C=a-1>b-1", ""},
        // A subscripted or qualified target records the name only; the phrases after it are read.
        FillCase{"INSPECT A (1) TALLYING C FOR CHARACTERS.", "A TALLYING T=[C CHARACTERS - - -] R= C=->-", ""},
        FillCase{"INSPECT A OF B TALLYING C FOR CHARACTERS.", "A TALLYING T=[C CHARACTERS - - -] R= C=->-", ""},
        FillCase{"INSPECT. X", "- - T= R= C=->-", "X"}, FillCase{"INSPECT", "- - T= R= C=->-", ""},
        FillCase{"INSPECT A", "A - T= R= C=->-", ""}));

}  // namespace
}  // namespace ferrowick::parsers::statements
