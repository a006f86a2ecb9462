/*
 * Checks the kind tag carried by syntax tree nodes against their real C++ classes. One list of
 * factories builds the sample nodes, and both the kind test and the cast test run over it, so a
 * kind that gets no factory there makes the first of them fail. A local subclass stands for
 * classes defined outside the model: casts have to treat it as its base, while look-ups by type
 * name have to tell the two apart. The tests share a constant location and nothing that changes,
 * so they can run in any order.
 */
#include "ferrowick/models/nodekind.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "ferrowick/models/embedquery.h"
#include "ferrowick/models/fielddefs.h"
#include "ferrowick/models/program.h"
#include "ferrowick/models/statements.h"
#include "ferrowick/support/json.h"

namespace ferrowick::models {
namespace {

using namespace statements;

// One location serves all nodes here, so a test cannot tell two nodes apart by where they stand;
// it has to compare pointers or class names.
const SourceLocation AT(1, 1);

// One node of every model class that can be made on its own (OperatorExpression is only ever
// a base).
std::vector<NodePtr> one_of_each() {
    // The entries are factories and not finished nodes, so every call hands out fresh objects that
    // a test may extend freely. The lambdas return shared pointers of different types;
    // std::function converts each to NodePtr, while the object behind it keeps the class named in
    // make_shared, and that class is what the tests examine.
    const std::vector<std::function<NodePtr()>> makers = {
        [] { return std::make_shared<ASTNode>("Custom", AT); },
        [] { return std::make_shared<PictureClause>("X(3)", AT); },
        [] { return std::make_shared<OccursClause>(AT); },
        [] { return std::make_shared<ConditionNameItem>("OK", AT); },
        [] { return std::make_shared<RenamesItem>("R", "A", AT); },
        [] { return std::make_shared<CobolDataItem>("A", 1, AT); },
        [] { return std::make_shared<CobolSection>("S", AT); },
        [] { return std::make_shared<CobolDivision>("DATA", AT); },
        [] { return std::make_shared<CobolParagraph>("P", AT); },
        [] { return std::make_shared<CobolProgram>("PROG", AT); },
        [] { return std::make_shared<CobolFileDescription>("F", AT); },
        [] { return std::make_shared<WhenClause>(nullptr, AT); },
        [] { return std::make_shared<CobolExpression>("OPERAND", AT); },
        [] { return std::make_shared<ArithmeticExpression>("+", AT); },
        [] { return std::make_shared<ConditionalExpression>("EQUAL", AT); },
        [] { return std::make_shared<FunctionCall>("LENGTH", AT); },
        [] { return std::make_shared<LogicalExpression>("AND", AT); },
        [] { return std::make_shared<CobolStatement>("CUSTOM", AT); },
        [] { return std::make_shared<ArithmeticStatement>("ADD", AT); },
        [] { return std::make_shared<AddStatement>(AT); },
        [] { return std::make_shared<SubtractStatement>(AT); },
        [] { return std::make_shared<MultiplyStatement>(AT); },
        [] { return std::make_shared<DivideStatement>(AT); },
        [] { return std::make_shared<ComputeStatement>(AT); },
        [] { return std::make_shared<MoveStatement>(AT); },
        [] { return std::make_shared<SetStatement>(AT); },
        [] { return std::make_shared<DisplayStatement>(AT); },
        [] { return std::make_shared<InitializeStatement>(AT); },
        [] { return std::make_shared<InspectStatement>(AT); },
        [] { return std::make_shared<StringStatement>(AT); },
        [] { return std::make_shared<UnstringStatement>(AT); },
        [] { return std::make_shared<CallStatement>(AT); },
        [] { return std::make_shared<EntryStatement>(AT); },
        [] { return std::make_shared<CancelStatement>(AT); },
        [] { return std::make_shared<ExecCicsStatement>(AT); },
        [] { return std::make_shared<ExecImsStatement>(AT); },
        [] { return std::make_shared<EvaluateStatement>(AT); },
        [] { return std::make_shared<IfStatement>(AT); },
        [] { return std::make_shared<PerformStatement>(AT); },
        [] { return std::make_shared<GoStatement>(AT); },
        [] { return std::make_shared<StopStatement>(AT); },
        [] { return std::make_shared<SearchStatement>(AT); },
        [] { return std::make_shared<IOOpenStatement>(AT); },
        [] { return std::make_shared<IOCloseStatement>(AT); },
        [] { return std::make_shared<IOReadStatement>(AT); },
        [] { return std::make_shared<IOWriteStatement>(AT); },
        [] { return std::make_shared<IORewriteStatement>(AT); },
        [] { return std::make_shared<IODeleteStatement>(AT); },
        [] { return std::make_shared<IOStartStatement>(AT); },
        [] { return std::make_shared<IOUnlockStatement>(AT); },
        [] { return std::make_shared<IOAcceptStatement>(AT); },
        [] { return std::make_shared<AlterStatement>(AT); },
        [] { return std::make_shared<ExitStatement>(AT); },
        [] { return std::make_shared<GobackStatement>(AT); },
        [] { return std::make_shared<SortStatement>(AT); },
        [] { return std::make_shared<MergeStatement>(AT); },
        [] { return std::make_shared<ReleaseStatement>(AT); },
        [] { return std::make_shared<ReturnStatement>(AT); },
        [] { return std::make_shared<UseStatement>(AT); },
        [] { return std::make_shared<ContinueStatement>(AT); },
        [] { return std::make_shared<EjectStatement>(AT); },
        [] { return std::make_shared<CommitStatement>(AT); },
        [] { return std::make_shared<RollbackStatement>(AT); },
        [] { return std::make_shared<NextSentenceStatement>(AT); },
        [] { return std::make_shared<GenerateStatement>(AT); },
        [] { return std::make_shared<InvokeStatement>(AT); },
        [] { return std::make_shared<XmlJsonStatement>("XML", "GENERATE", AT); },
        [] { return std::make_shared<SelectStatement>(AT); },
        [] { return std::make_shared<ExecSQLStatement>(AT); },
        [] { return std::make_shared<DeclareCursorStatement>(AT); },
        [] { return std::make_shared<DeclareTableStatement>(AT); },
        [] { return std::make_shared<FetchStatement>(AT); },
        [] { return std::make_shared<DynamicSQLStatement>(AT); },
        [] { return std::make_shared<TransactionControlStatement>(AT); },
    };
    std::vector<NodePtr> nodes;
    for (const auto& make : makers) nodes.push_back(make());
    return nodes;
}

// A class derived from a model class outside the list, under a name of its own.
class LocalMove : public MoveStatement {
public:
    // The constructor hands over a location and no kind, so apart from its C++ type class_name()
    // is all that distinguishes this node from a plain MoveStatement.
    LocalMove() : MoveStatement(AT) {}
    std::string class_name() const override { return "LocalMove"; }
};

TEST(NodeKindTest, EveryModelClassCarriesItsOwnKind) {
    // The views stored here come from node_kind_name, not from class_name(), which returns a
    // temporary string. The nodes themselves are gone after the first loop, while the second loop
    // still reads this set.
    std::set<std::string_view> made;
    for (const NodePtr& node : one_of_each()) {
        // A class that passes on its base's kind by mistake is caught here: an AddStatement tagged
        // as ArithmeticStatement would give two different names.
        EXPECT_EQ(node_kind_name(node->kind()), node->class_name());
        made.insert(node_kind_name(node->kind()));
    }
    // Goes the other way, from kinds to nodes, so that a kind without a factory is noticed. The
    // cast requires kinds to be numbered from 0 without gaps up to NODE_KIND_COUNT.
    for (std::size_t kind = 0; kind < NODE_KIND_COUNT; ++kind) {
        const std::string_view name = node_kind_name(static_cast<NodeKind>(kind));
        if (name != "OperatorExpression") {
            EXPECT_TRUE(made.count(name)) << name << " has no node above";
        }
    }
}

// node_cast answers as dynamic_cast does, for every node against each target.
template <class... Targets>
void expect_casts_agree(const std::vector<NodePtr>& nodes) {
    // The target class travels as a std::type_identity argument, from which T is deduced without
    // creating any T. The comma fold below runs the lambda once per target, left to right.
    auto agree = [&]<class T>(std::type_identity<T>) {
        for (const NodePtr& node : nodes) {
            const ASTNode* plain = node.get();
            // Used in the failure text alone; it names the target by the first kind that
            // NodeKindOf lists for it.
            const std::string_view target = node_kind_name(static_cast<NodeKind>(NodeKindOf<T>::first));
            // Compares addresses, so a wrong hit, a wrong miss and a wrongly adjusted pointer all
            // show up. The list may hold a null entry, hence the check before class_name() in the
            // message.
            EXPECT_EQ(node_cast<T>(plain), dynamic_cast<const T*>(plain))
                << (node ? node->class_name() : "null") << " as " << target;
            // Equality of shared pointers also compares just the addresses; whether ownership is
            // shared is left to the next test.
            EXPECT_EQ(node_cast<T>(node), std::dynamic_pointer_cast<T>(node));
        }
    };
    (agree(std::type_identity<Targets>{}), ...);
}

TEST(NodeKindTest, CastsAgreeWithDynamicCast) {
    std::vector<NodePtr> nodes = one_of_each();
    // The cast has to succeed for MoveStatement and its bases and fail for the other branches,
    // although this class is not in the list of factories.
    nodes.push_back(std::make_shared<LocalMove>());
    // dynamic_cast turns a null pointer into a null pointer, so node_cast must accept one too
    // instead of reading its kind.
    nodes.push_back(nullptr);
    // Bases with several levels below them, leaves, and classes of other branches.
    expect_casts_agree<ASTNode, CobolStatement, ArithmeticStatement, DivideStatement, MoveStatement, CobolExpression,
                       OperatorExpression, LogicalExpression, ExecSQLStatement, TransactionControlStatement,
                       CobolDataItem, CobolParagraph, WhenClause>(nodes);
}

TEST(NodeKindTest, CastKeepsConstnessAndOwnership) {
    const NodePtr node = std::make_shared<IfStatement>(AT);
    const ASTNode& read_only = *node;
    // Both assertions are settled at compile time and never run the cast. The second yields a
    // non-const pointer although `node` is const, because constness of a shared pointer does not
    // extend to the object it points to.
    static_assert(std::is_same_v<decltype(node_cast<IfStatement>(&read_only)), const IfStatement*>);
    static_assert(std::is_same_v<decltype(node_cast<IfStatement>(node.get())), IfStatement*>);
    const std::shared_ptr<IfStatement> shared = node_cast<IfStatement>(node);
    EXPECT_EQ(shared.get(), node.get());
    // The two owners are `node` and `shared`. A cast that built a new control block from the raw
    // pointer would leave this count at 1 and later delete the statement twice.
    EXPECT_EQ(node.use_count(), 2);
}

TEST(NodeKindTest, TypeLookUpsTellADerivedClassFromItsBase) {
    auto paragraph = std::make_shared<CobolParagraph>("P", AT);
    paragraph->add_child(std::make_shared<MoveStatement>(AT));
    paragraph->add_child(std::make_shared<LocalMove>());
    struct Case {
        std::string_view type_name;
        std::vector<std::string> classes;
    };
    // "MoveStatement" must not report the LocalMove, although that class derives from it, whereas
    // "Statement" covers both, in child order. The paragraph the search starts from appears in no
    // result, and an unknown name gives an empty list, not an error.
    const std::vector<Case> cases = {
        {"MoveStatement", {"MoveStatement"}},
        {"LocalMove", {"LocalMove"}},
        {"Statement", {"MoveStatement", "LocalMove"}},
        {"Paragraph", {}},
        {"NoSuchType", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> found;
        for (const NodePtr& node : paragraph->find_all_by_type(c.type_name)) found.push_back(node->class_name());
        EXPECT_EQ(found, c.classes) << c.type_name;
    }
}

}  // namespace
}  // namespace ferrowick::models
