/*
 * Checks the SORT and MERGE parsers by flattening each parsed node into one line of text and
 * comparing it with the line expected for the source. The summary overloads build that line, and
 * check ties a parser and its node type to the matching overload before handing the case to the
 * shared check_summary helper. Because a slot is printed even when its clause is missing, a row
 * also proves that a clause did not set something else by accident.
 */
#include "ferrowick/parsers/statements/orderingverbs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ferrowick/models/statements/misc.h"
#include "ledgerkit.h"

namespace ferrowick::parsers::statements {
namespace {

namespace ms = models::statements;
using testkit::joined;
using testkit::opt;

// Each key prints as its field and the first letter of its order, so K-1 ascending and K-3
// descending give "K-1:A|K-3:D". An empty order is harmless, since substr(0, 1) accepts an empty
// string.
std::string keys_of(const std::vector<ms::SortKey>& keys) {
    std::vector<std::string> texts;
    for (const ms::SortKey& key : keys) texts.push_back(key.field + ":" + key.order.substr(0, 1));
    return joined(texts);
}

// A range prints as "P-1>P-2" and a single procedure as "P-1". With no name the text is "-", which
// keeps a missing procedure visible.
std::string procedure(const std::optional<std::string>& name, const std::optional<std::string>& thru) {
    return opt(name) + (thru ? ">" + *thru : "");
}

// "file keys dup collating using giving input output", one field per slot.
std::string summary(const ms::SortStatement& n) {
    return opt(n.file_name) + " K=" + keys_of(n.keys) + " D=" + (n.duplicates_in_order ? "1" : "0") +
           " C=" + opt(n.collating_sequence) + " U=" + joined(n.using_files) + " G=" + joined(n.giving_files) +
           " I=" + procedure(n.input_procedure, n.input_procedure_thru) +
           " O=" + procedure(n.output_procedure, n.output_procedure_thru);
}
// There are no D= and I= slots here, so rows for MERGE cannot be copied from SORT rows unchanged.
std::string summary(const ms::MergeStatement& n) {
    return opt(n.file_name) + " K=" + keys_of(n.keys) + " C=" + opt(n.collating_sequence) +
           " U=" + joined(n.using_files) + " G=" + joined(n.giving_files) +
           " O=" + procedure(n.output_procedure, n.output_procedure_thru);
}

using OrderCase = testkit::SummaryCase;

// The lambda lets the type of Node select the summary overload, so one template serves both
// statements.
template <class Parser, class Node>
void check(const testkit::SummaryCase& c) {
    testkit::check_summary<Parser, Node>(c, [](const Node& node) { return summary(node); });
}

class SortParse : public ::testing::TestWithParam<OrderCase> {};
TEST_P(SortParse, Forms) { check<SortStatementParser, ms::SortStatement>(GetParam()); }

// A direction applies to the fields after it until another direction comes: K-1 and K-2 are both
// A, then K-3 is D. Qualifiers such as OF REC-1 are skipped and the next field is still read. Keys
// are taken only straight after the file name; once USING has been read, a later KEY phrase adds
// nothing, though GIVING after it is still found. The word after SORT is the file name even if it
// is ON.
INSTANTIATE_TEST_SUITE_P(
    Keys, SortParse,
    ::testing::Values(
        OrderCase{"SORT SORT-WORK ON ASCENDING KEY K-1 K-2 ON DESCENDING KEY K-3 USING IN-1 IN-2 GIVING OUT-1. X",
                  "SORT-WORK K=K-1:A|K-2:A|K-3:D D=0 C=- U=IN-1|IN-2 G=OUT-1 I=- O=-", "X"},
        OrderCase{"SORT F ON DESCENDING A, B.", "F K=A:D|B:D D=0 C=- U= G= I=- O=-", ""},
        OrderCase{"SORT F DESCENDING KEY A B.", "F K=A:D|B:D D=0 C=- U= G= I=- O=-", ""},
        OrderCase{"SORT F ASCENDING A DESCENDING B ASCENDING C.", "F K=A:A|B:D|C:A D=0 C=- U= G= I=- O=-", ""},
        OrderCase{"sort f on ascending key k-1 using i giving o.", "f K=k-1:A D=0 C=- U=i G=o I=- O=-", ""},
        // A field that is no identifier ends the keys; the clause loop drops the words.
        OrderCase{"SORT F ON ASCENDING KEY 12 K-1 GIVING O.", "F K= D=0 C=- U= G=O I=- O=-", ""},
        OrderCase{"SORT F ON ASCENDING KEY K-1 OF REC-1 GIVING O.", "F K=K-1:A D=0 C=- U= G=O I=- O=-", ""},
        OrderCase{"SORT F ON ASCENDING KEY K-1 OF REC-1 K-2 IN REC-1 GIVING O.", "F K=K-1:A|K-2:A D=0 C=- U= G=O I=- O=-",
                  ""},
        OrderCase{"SORT ON ASCENDING KEY A USING B GIVING C.", "ON K=A:A D=0 C=- U=B G=C I=- O=-", ""},
        OrderCase{"SORT. X", "- K= D=0 C=- U= G= I=- O=-", "X"},
        OrderCase{"SORT F USING I ON ASCENDING KEY K GIVING O.", "F K= D=0 C=- U=I G=O I=- O=-", ""}));

INSTANTIATE_TEST_SUITE_P(
    Phrases, SortParse,
    ::testing::Values(
        OrderCase{"SORT F ON ASCENDING K WITH DUPLICATES IN ORDER USING I GIVING O.",
                  "F K=K:A D=1 C=- U=I G=O I=- O=-", ""},
        OrderCase{"SORT F WITH DUPLICATES ORDER.", "F K= D=1 C=- U= G= I=- O=-", ""},
        OrderCase{"SORT F WITH DUPLICATES.", "F K= D=1 C=- U= G= I=- O=-", ""},
        OrderCase{"SORT F DUPLICATES IN ORDER.", "F K= D=0 C=- U= G= I=- O=-", ""},
        OrderCase{"SORT F WITH USING I.", "F K= D=0 C=- U=I G= I=- O=-", ""},
        OrderCase{"SORT F COLLATING SEQUENCE IS SEQ-1.", "F K= D=0 C=SEQ-1 U= G= I=- O=-", ""},
        OrderCase{"SORT F COLLATING seq-1.", "F K= D=0 C=seq-1 U= G= I=- O=-", ""},
        OrderCase{"SORT F COLLATING SEQUENCE USING I.", "F K= D=0 C=USING U= G= I=- O=-", ""},
        OrderCase{"SORT F COLLATING A1 COLLATING A2.", "F K= D=0 C=A2 U= G= I=- O=-", ""},
        OrderCase{"SORT F INPUT PROCEDURE IS P-1 THRU P-2.", "F K= D=0 C=- U= G= I=P-1>P-2 O=-", ""},
        OrderCase{"SORT F INPUT PROCEDURE P-1 THROUGH P-2.", "F K= D=0 C=- U= G= I=P-1>P-2 O=-", ""},
        OrderCase{"SORT F INPUT P-1 THRU P-2 OUTPUT PROCEDURE IS P-3.", "F K= D=0 C=- U= G= I=P-1>P-2 O=P-3", ""},
        OrderCase{"SORT F INPUT PROCEDURE IS P-1 THRU. X", "F K= D=0 C=- U= G= I=P-1 O=-", "X"},
        OrderCase{"SORT F INPUT PROCEDURE IS 'P'. X", "F K= D=0 C=- U= G= I=- O=-", "X"},
        OrderCase{"SORT F USING I-1 'I-2' input procedure p.", "F K= D=0 C=- U=I-1|I-2 G= I=p O=-", ""},
        OrderCase{"SORT F USING A USING B.", "F K= D=0 C=- U=A|B G= I=- O=-", ""},
        OrderCase{"SORT F USING A 5 B.", "F K= D=0 C=- U=A G= I=- O=-", ""},
        OrderCase{"SORT F GIVING OUT-1 DISPLAY X.", "F K= D=0 C=- U= G=OUT-1 I=- O=-", "DISPLAY"},
        OrderCase{"SORT F GIVING OUT-1\nNEXT-PARA.\n", "F K= D=0 C=- U= G=OUT-1 I=- O=-", "NEXT-PARA", 2},
        OrderCase{"SORT F ON ASCENDING KEY K-1\nNEXT-PARA.\n", "F K=K-1:A D=0 C=- U= G= I=- O=-", "NEXT-PARA", 2},
        OrderCase{"SORT F USING", "F K= D=0 C=- U= G= I=- O=-", ""},
        OrderCase{"SORT F INPUT PROCEDURE", "F K= D=0 C=- U= G= I=- O=-", ""}));

// A separate fixture is needed although the parameter type is the same, because the fixture
// decides which parser its rows run through.
class MergeParse : public ::testing::TestWithParam<OrderCase> {};
TEST_P(MergeParse, Forms) { check<MergeStatementParser, ms::MergeStatement>(GetParam()); }

// MERGE follows SORT in its keys, file lists and COLLATING, including the case where USING is
// taken as the sequence name and F1 F2 are then lost. PROCEDURE and IS may be left out after
// OUTPUT. If no name follows them, the slot stays "-" and the period is still consumed, so X is
// next.
INSTANTIATE_TEST_SUITE_P(
    Forms, MergeParse,
    ::testing::Values(
        OrderCase{"MERGE M ON ASCENDING KEY K1 USING F1 F2 GIVING F3. X", "M K=K1:A C=- U=F1|F2 G=F3 O=-", "X"},
        OrderCase{"merge m on ascending key k1 using f1 f2 giving f3.", "m K=k1:A C=- U=f1|f2 G=f3 O=-", ""},
        OrderCase{"MERGE M ON DESCENDING K1 K2.", "M K=K1:D|K2:D C=- U= G= O=-", ""},
        OrderCase{"MERGE M COLLATING SEQUENCE IS A1.", "M K= C=A1 U= G= O=-", ""},
        OrderCase{"MERGE M COLLATING IS A1 COLLATING A2.", "M K= C=A2 U= G= O=-", ""},
        OrderCase{"MERGE M COLLATING SEQUENCE USING F1 F2.", "M K= C=USING U= G= O=-", ""},
        OrderCase{"MERGE M OUTPUT PROCEDURE IS P1 THRU P2.", "M K= C=- U= G= O=P1>P2", ""},
        OrderCase{"MERGE M OUTPUT P1 THROUGH P2.", "M K= C=- U= G= O=P1>P2", ""},
        OrderCase{"MERGE M OUTPUT P1.", "M K= C=- U= G= O=P1", ""},
        OrderCase{"MERGE M OUTPUT PROCEDURE IS. X", "M K= C=- U= G= O=-", "X"},
        OrderCase{"MERGE M USING A USING B.", "M K= C=- U=A|B G= O=-", ""},
        OrderCase{"MERGE M USING A ON ASCENDING KEY K GIVING O.", "M K= C=- U=A G=O O=-", ""},
        // No WITH DUPLICATES and no INPUT PROCEDURE in MERGE: their words are dropped.
        OrderCase{"MERGE M ON ASCENDING K WITH DUPLICATES IN ORDER INPUT PROCEDURE P GIVING O.",
                  "M K=K:A C=- U= G=O O=-", ""},
        OrderCase{"MERGE. X", "- K= C=- U= G= O=-", "X"},
        OrderCase{"MERGE M USING A DISPLAY X.", "M K= C=- U=A G= O=-", "DISPLAY"},
        OrderCase{"MERGE M GIVING O\nNEXT-PARA.\n", "M K= C=- U= G=O O=-", "NEXT-PARA", 2},
        OrderCase{"MERGE M ON ASCENDING K USING A", "M K=K:A C=- U=A G= O=-", ""}));

}  // namespace
}  // namespace ferrowick::parsers::statements
