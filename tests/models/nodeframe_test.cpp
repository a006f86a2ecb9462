/*
 * Exercises the base tree node: attaching children, passing context down, metadata, traversal,
 * named fields and release, along with source locations and validation results. Attaching links a
 * child to its parent and hands it the parent's division and section, so several tests build the
 * same tree in different orders and expect one result. Small local node classes answer with names
 * of their own or keep nodes in a private list, which reaches the virtual hooks. Very deep chains,
 * some released on a small thread stack, show that walking, context spreading and destruction do
 * not need one nested call per level.
 */
#include "ferrowick/models/nodeframe.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ferrowick/models/statements/control.h"
#include "ferrowick/support/json.h"

namespace ferrowick::models {
namespace {

// Small stand-ins for the structural nodes: a division answers with its own division name, a
// section and a paragraph with their own section name.
class Division : public ASTNode {
public:
    // Sets its own context too, so the division node reports its name from context as well as from
    // the hook below.
    explicit Division(std::string name) : ASTNode("Division", SourceLocation(1, 1)), name_(name) {
        set_division_context(name_);
    }
    std::string class_name() const override { return "TestDivision"; }

protected:
    // Gives out a pointer to the member, so it is valid only as long as the node lives and its
    // name is unchanged.
    const std::string* own_division_name() const noexcept override { return &name_; }

private:
    std::string name_;
};

class Named : public ASTNode {
public:
    Named(std::string node_type, std::string name)
        : ASTNode(std::move(node_type), SourceLocation(1, 1)), name_(std::move(name)) {}
    // Differs from the node type on purpose, so that a search by class name can be told from a
    // search by type.
    std::string class_name() const override { return "TestNamed"; }

protected:
    const std::string* own_section_name() const noexcept override { return &name_; }

private:
    std::string name_;
};

// The line number serves as an identity mark in tests that need to know which of many equal nodes
// they reached.
NodePtr leaf(const std::string& type = "Statement", int64_t line = 1) {
    return std::make_shared<ASTNode>(type, SourceLocation(line, 1));
}

// Turns a node list into text, so that a failed comparison shows the order found instead of
// pointers.
std::vector<std::string> types_of(const NodeList& nodes) {
    std::vector<std::string> out;
    for (const auto& n : nodes) out.push_back(n->node_type());
    return out;
}

TEST(SourceLocationTest, DefaultsEqualityAndForms) {
    SourceLocation def;
    EXPECT_EQ(def.line, 1);
    EXPECT_EQ(def.column, 1);
    // Giving the third argument as 1 compares equal to leaving it out.
    EXPECT_EQ(SourceLocation(3, 7, 1), SourceLocation(3, 7));
    EXPECT_NE(SourceLocation(3, 7), SourceLocation(3, 8));
    EXPECT_NE(SourceLocation(3, 7), SourceLocation(4, 7));

    Json d = SourceLocation(12, 8).to_dict();
    EXPECT_EQ(support::dumps(d), R"({"line": 12, "column": 8})");
    EXPECT_EQ(SourceLocation(12, 8).to_string(), "12:8");
    // Zero is a position like the others here and is not raised to the default of 1.
    EXPECT_EQ(SourceLocation(0, 0).to_string(), "0:0");
}

TEST(SourceLocationTest, PositionsBeyondThirtyTwoBitsReadAsTheNearestBound) {
    constexpr std::int64_t top = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t bottom = std::numeric_limits<std::int32_t>::min();
    // Values outside the 32-bit range are clamped, not cut off: 2147483648 becomes 2147483647,
    // where plain truncation would give a negative column.
    const SourceLocation far(std::numeric_limits<std::int64_t>::max(), top + 1, bottom - 1);
    EXPECT_EQ(far.line, top);
    EXPECT_EQ(far.column, top);
    EXPECT_EQ(far.to_string(), "2147483647:2147483647");
    // The two bounds themselves are in range and must come through unchanged.
    const SourceLocation edge(top, bottom);
    EXPECT_EQ(edge.line, top);
    EXPECT_EQ(edge.column, bottom);
}

TEST(ASTNodeTest, AddChildSetsParentAndKeepsOrder) {
    auto root = leaf("Root");
    auto a = leaf("A");
    auto b = leaf("B");
    root->add_child(a);
    root->add_child(b);
    root->add_child(nullptr);  // ignored
    ASSERT_EQ(root->children.size(), 2u);
    EXPECT_EQ(root->children[0], a);
    EXPECT_EQ(root->children[1], b);
    // The child's link to its parent is weak, so parent_node() gives a shared pointer made on
    // request, or null for a root.
    EXPECT_EQ(a->parent_node(), root);
    EXPECT_EQ(root->parent_node(), nullptr);
}

// Refuses the node itself, its grandparent and its parent. A cycle of owning child links would
// keep its nodes alive for good.
TEST(ASTNodeTest, AddChildRefusesCycles) {
    auto root = leaf("Root");
    auto mid = leaf("Mid");
    auto low = leaf("Low");
    root->add_child(mid);
    mid->add_child(low);
    EXPECT_THROW(root->add_child(root), std::logic_error);
    EXPECT_THROW(low->add_child(root), std::logic_error);
    EXPECT_THROW(low->add_child(mid), std::logic_error);
    // The refusal comes before any change, so the failed calls leave no half-attached child
    // behind.
    EXPECT_EQ(low->children.size(), 0u);
}

// The context a statement ends up with, for the different orders in which the tree can be
// assembled: attach-then-fill and fill-then-attach must agree.
TEST(ASTNodeTest, ContextReachesStatementsWhateverTheBuildOrder) {
    // The two flags give four build plans. Each must leave the same context on the statements.
    struct Case {
        const char* name;
        bool statement_first;
        bool paragraph_in_section;
    };
    const Case cases[] = {
        {"top-down, paragraph in section", false, true},
        {"bottom-up, paragraph in section", true, true},
        {"top-down, paragraph in division", false, false},
        {"bottom-up, paragraph in division", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto division = std::make_shared<Division>("PROCEDURE");
        auto section = std::make_shared<Named>("Section", "MAIN-SECTION");
        auto paragraph = std::make_shared<Named>("Paragraph", "P-100");
        auto nested_if = leaf("Statement");
        auto inner = leaf("Statement");
        // The cast gives both branches of the conditional the common base type, as the two node
        // classes are otherwise unrelated.
        ASTNode& holder = c.paragraph_in_section ? static_cast<ASTNode&>(*section) : *division;
        if (c.statement_first) {
            // Here the statements are joined while nothing above them has a name yet, so the later
            // attachments must push the context down through the whole subtree.
            nested_if->add_child(inner);
            paragraph->add_child(nested_if);
            if (c.paragraph_in_section) section->add_child(paragraph);
            if (c.paragraph_in_section) division->add_child(section);
            else division->add_child(paragraph);
        } else {
            // Here the parent already knows its context when a child arrives, so each attachment
            // needs to hand over just one step.
            if (c.paragraph_in_section) division->add_child(section);
            holder.add_child(paragraph);
            paragraph->add_child(nested_if);
            nested_if->add_child(inner);
        }
        EXPECT_EQ(paragraph->division_name(), "PROCEDURE");
        for (const NodePtr& stmt : {nested_if, inner}) {
            EXPECT_EQ(stmt->division_name(), "PROCEDURE");
            // A paragraph answers with its own name, so its statements carry it.
            EXPECT_EQ(stmt->section_name(), "P-100");
        }
        if (c.paragraph_in_section) {
            // context_section() is what the paragraph received from above, while section_name()
            // puts the node's own name first. For this paragraph the two differ: MAIN-SECTION
            // against P-100.
            EXPECT_EQ(paragraph->context_section(), "MAIN-SECTION");
        } else {
            EXPECT_EQ(paragraph->context_section(), std::nullopt);
        }
    }
}

TEST(ASTNodeTest, AbsentParentContextLeavesChildContext) {
    auto child = leaf();
    child->set_division_context("DATA", "FILE");
    auto bare = leaf("Group");
    // The group has no context to give, and that absence must not wipe out what the child already
    // knows.
    bare->add_child(child);
    EXPECT_EQ(child->division_name(), "DATA");
    EXPECT_EQ(child->section_name(), "FILE");

    auto division = std::make_shared<Division>("PROCEDURE");
    division->add_child(child);
    // Division and section are replaced separately: PROCEDURE takes the place of DATA while FILE
    // stays.
    EXPECT_EQ(child->division_name(), "PROCEDURE");
    EXPECT_EQ(child->section_name(), "FILE");  // the division answers no section
}

// Siblings and nested statements end up with the same context; changing one node's context
// afterwards, or moving one subtree under another paragraph, leaves the others as they were.
TEST(ASTNodeTest, ContextOfOneNodeChangesAloneAfterItWasHandedOut) {
    auto division = std::make_shared<Division>("PROCEDURE");
    auto paragraph = std::make_shared<Named>("Paragraph", "P-1");
    division->add_child(paragraph);
    auto first = leaf(), second = leaf(), nested = leaf();
    // Nested before its parent has a context, so it gets its own from the walk over the subtree
    // when the parent is attached.
    second->add_child(nested);
    paragraph->add_child(first);
    paragraph->add_child(second);
    for (const NodePtr& stmt : {first, second, nested}) {
        EXPECT_EQ(stmt->context_division(), "PROCEDURE");
        EXPECT_EQ(stmt->context_section(), "P-1");
    }

    // Siblings may share one stored context, so a change here must give this node its own and not
    // write through to the others.
    first->set_division_context("DATA", "FILE");
    EXPECT_EQ(first->context_section(), "FILE");
    EXPECT_EQ(second->context_division(), "PROCEDURE");
    EXPECT_EQ(nested->context_section(), "P-1");

    auto other = std::make_shared<Named>("Paragraph", "P-2");
    // The move reaches the nested statement too. P-2 is not under a division itself, so it
    // replaces P-1 and leaves the PROCEDURE received earlier.
    other->add_child(second);
    EXPECT_EQ(second->context_section(), "P-2");
    EXPECT_EQ(nested->context_section(), "P-2");
    EXPECT_EQ(nested->context_division(), "PROCEDURE");  // P-2 answers no division
    EXPECT_EQ(first->context_section(), "FILE");

    // Unlike the absent context of a parent, an explicit empty division clears the node, including
    // the section set before.
    first->set_division_context(std::nullopt);
    EXPECT_EQ(first->context_division(), std::nullopt);
    EXPECT_EQ(first->context_section(), std::nullopt);
    EXPECT_EQ(first->division_name(), std::nullopt);
}


// Runs both orders, since storing one of the two must not drop the other, and then changes and
// clears the context under existing metadata.
TEST(ASTNodeTest, MetadataAndContextKeepEachOtherWhicheverComesFirst) {
    auto division = std::make_shared<Division>("PROCEDURE");
    auto paragraph = std::make_shared<Named>("Paragraph", "P-1");
    division->add_child(paragraph);
    // Metadata first, then a context from a parent; then the context again from another one.
    auto early = leaf();
    early->set_metadata("raw_condition", "A > 1");
    paragraph->add_child(early);
    EXPECT_EQ(early->context_section(), "P-1");
    EXPECT_EQ(early->get_metadata("raw_condition"), "A > 1");
    auto other = std::make_shared<Named>("Paragraph", "P-2");
    other->add_child(early);
    EXPECT_EQ(early->context_section(), "P-2");
    EXPECT_EQ(early->context_division(), "PROCEDURE");
    // A context first, then metadata of each form; a sibling that takes the context after it
    // shares the context and not the metadata.
    auto late = leaf();
    paragraph->add_child(late);
    late->set_metadata("raw_condition", "B = 2");
    // The non-const accessor returns a reference into the node, so writing through it adds the key
    // in place.
    late->metadata()["level"] = 3;
    auto sibling = leaf();
    paragraph->add_child(sibling);
    EXPECT_EQ(late->context_section(), "P-1");
    EXPECT_EQ(late->metadata().dump(), R"({"raw_condition":"B = 2","level":3})");
    EXPECT_EQ(sibling->context_section(), "P-1");
    EXPECT_FALSE(sibling->has_any_metadata());
    late->set_division_context("DATA", "FILE");
    EXPECT_EQ(late->context_division(), "DATA");
    EXPECT_EQ(late->get_metadata("level"), 3);
    // Clearing the context takes the section along but must leave the metadata, which the check on
    // raw_condition confirms.
    late->set_division_context(std::nullopt);
    EXPECT_EQ(late->context_section(), std::nullopt);
    EXPECT_TRUE(late->has_metadata("raw_condition"));
    EXPECT_EQ(sibling->context_section(), "P-1");
}
TEST(ASTNodeTest, MetadataKeepsInsertionOrderAndPlaceOnReassignment) {
    auto node = leaf();
    EXPECT_FALSE(node->has_any_metadata());
    // A missing key reads as null, or as the caller's default when one is given.
    EXPECT_TRUE(node->get_metadata("missing").is_null());
    EXPECT_EQ(node->get_metadata("missing", Json(7)), Json(7));
    // std::as_const selects the const overload, which shows an empty object and adds nothing to
    // the node.
    EXPECT_EQ(support::dumps(std::as_const(*node).metadata()), "{}");

    node->set_metadata("zeta", 1);
    node->set_metadata("alpha", "x");
    node->set_metadata("mid", Json::array({1, 2}));
    // A new value takes over the old one's place, so "zeta" stays in front although it was written
    // last.
    node->set_metadata("zeta", true);  // keeps first place
    node->metadata()["alpha"] = "y";   // in-place access
    EXPECT_EQ(support::dumps(node->metadata()), R"({"zeta": true, "alpha": "y", "mid": [1, 2]})");
    EXPECT_TRUE(node->has_metadata("mid"));
    EXPECT_EQ(node->get_metadata("alpha"), Json("y"));
    // A stored null is present and comes back as null, not as the default.
    node->set_metadata("none", nullptr);
    EXPECT_TRUE(node->has_metadata("none"));
    EXPECT_TRUE(node->get_metadata("none", Json(5)).is_null());
}

// A node whose first metadata is a text keeps it in a lighter form; every way of reading and
// changing it gives what an object would.
TEST(ASTNodeTest, MetadataThatStartsWithOneTextReadsLikeAnObject) {
    struct Case {
        const char* name;
        std::function<void(ASTNode&)> change;  // after set_metadata("raw", "A = B")
        const char* expected;
    };
    // Each row takes another way out of the single-text form, or stays in it, and names the object
    // that must be visible afterwards.
    const std::vector<Case> cases = {
        {"text alone", [](ASTNode&) {}, R"({"raw": "A = B"})"},
        {"text replaced", [](ASTNode& n) { n.set_metadata("raw", "C"); }, R"({"raw": "C"})"},
        {"other kind on the same key", [](ASTNode& n) { n.set_metadata("raw", 3); }, R"({"raw": 3})"},
        {"second key after it",
         [](ASTNode& n) {
             // The second key is where one text no longer suffices. The first must keep its place
             // in front and remain replaceable after the change.
             n.set_metadata("next", "N");
             n.set_metadata("raw", "again");
         },
         R"({"raw": "again", "next": "N"})"},
        {"object asked for and changed", [](ASTNode& n) { n.metadata()["raw"] = false; }, R"({"raw": false})"},
        {"const view first, then a change",
         [](ASTNode& n) {
             // Reading through the const accessor first gives the node a chance to keep an object
             // view. The change that follows must show up in later reads rather than an old view.
             EXPECT_EQ(support::dumps(std::as_const(n).metadata()), R"({"raw": "A = B"})");
             n.set_metadata("more", 1);
         },
         R"({"raw": "A = B", "more": 1})"},
        {"const view first, then the text replaced",
         [](ASTNode& n) {
             EXPECT_EQ(support::dumps(std::as_const(n).metadata()), R"({"raw": "A = B"})");
             n.set_metadata("raw", "D");
         },
         R"({"raw": "D"})"},
    };
    for (const Case& c : cases) {
        auto node = leaf();
        node->set_metadata("raw", "A = B");
        c.change(*node);
        // Goes through every reader after the change, because each could take its own path to the
        // stored text.
        EXPECT_EQ(support::dumps(std::as_const(*node).metadata()), c.expected) << c.name;
        EXPECT_EQ(support::dumps(node->to_dict()["metadata"]), c.expected) << c.name;
        EXPECT_TRUE(node->has_any_metadata()) << c.name;
        EXPECT_TRUE(node->has_metadata("raw")) << c.name;
        EXPECT_FALSE(node->has_metadata("missing")) << c.name;
        EXPECT_EQ(node->get_metadata("raw"), Json::parse(c.expected)["raw"]) << c.name;
        EXPECT_EQ(node->get_metadata("missing", Json(7)), Json(7)) << c.name;
    }
}

TEST(ASTNodeTest, ConstMetadataOfOneTextIsTheSameObjectOnEveryThread) {
    auto node = leaf();
    node->set_metadata("raw", "X > 1");
    const ASTNode& reader = *node;
    // Sized in advance with one slot per thread, so the threads write to different elements and
    // need no lock.
    std::vector<const Json*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // The index is captured by value because the loop goes on changing it; the rest is
        // captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, i] {
            EXPECT_EQ(reader.get_metadata("raw"), Json("X > 1"));
            seen[i] = &reader.metadata();
        });
    }
    // All threads have to finish before the slots are read, since joining is what makes their
    // writes visible here.
    for (auto& thread : threads) thread.join();
    // Equal addresses mean that threads asking at the same time still got one object, so a
    // reference handed out earlier stays good.
    for (const Json* object : seen) EXPECT_EQ(object, seen.front());
    EXPECT_EQ(support::dumps(*seen.front()), R"({"raw": "X > 1"})");
}

// Tree:  R(A(A1, A2(A2x)), B, C(C1))
struct TreeFixture : ::testing::Test {
    NodePtr r = leaf("R"), a = leaf("A"), a1 = leaf("A1"), a2 = leaf("A2"), a2x = leaf("A2x"),
            b = leaf("B"), c = leaf("C"), c1 = leaf("C1");
    // Runs before each test on fresh nodes, so a test may rearrange the tree without affecting the
    // others.
    void SetUp() override {
        r->add_child(a);
        a->add_child(a1);
        a->add_child(a2);
        a2->add_child(a2x);
        r->add_child(b);
        r->add_child(c);
        c->add_child(c1);
    }
};

TEST_F(TreeFixture, TraversalIsPreOrderFromTheNodeItself) {
    const std::vector<std::string> expected{"R", "A", "A1", "A2", "A2x", "B", "C", "C1"};
    EXPECT_EQ(types_of(r->traverse_depth_first()), expected);

    std::vector<std::string> seen;
    // The callback form works on a const node and must visit in the same order as the list form.
    std::as_const(*r).traverse_depth_first([&](const ASTNode& n) { seen.push_back(n.node_type()); });
    EXPECT_EQ(seen, expected);

    EXPECT_EQ(types_of(a2->traverse_depth_first()), (std::vector<std::string>{"A2", "A2x"}));
}

TEST_F(TreeFixture, SharedChildIsVisitedOnceAndCyclesEnd) {
    // The node now sits in two child lists while its parent link points to B. It must be visited
    // once, at its first place under A.
    b->add_child(a1);  // a1 now under A and B
    EXPECT_EQ(types_of(r->traverse_depth_first()),
              (std::vector<std::string>{"R", "A", "A1", "A2", "A2x", "B", "C", "C1"}));
    // A cycle that the parent links cannot see (a1's parent is now B): traversal still ends.
    a1->children.push_back(a);
    // The cycle leads back to a node already visited, so the count stays at the tree's 8 nodes.
    EXPECT_EQ(r->traverse_depth_first().size(), 8u);
    // The cycle is made of owning pointers, from A to A1 and back, and would leak if it were not
    // broken here.
    a1->children.clear();
}

TEST_F(TreeFixture, FindAllByTypeMatchesNodeTypeOrClassNameAmongDescendants) {
    auto named = std::make_shared<Named>("Paragraph", "P");
    c1->add_child(named);
    EXPECT_EQ(types_of(r->find_all_by_type("A2x")), (std::vector<std::string>{"A2x"}));
    // "TestNamed" is a class name and "Paragraph" a node type; both searches lead to the same
    // node.
    EXPECT_EQ(r->find_all_by_type("TestNamed").size(), 1u);
    EXPECT_EQ(r->find_all_by_type("Paragraph").front(), named);
    EXPECT_TRUE(r->find_all_by_type("R").empty());  // the node itself is not a descendant
    // Of the 8 fixture nodes the root is not counted, and the added paragraph has another class
    // name, which leaves 7.
    EXPECT_EQ(r->find_all_by_type("ASTNode").size(), 7u);
}

TEST(ASTNodeTest, TraversalOfAVeryDeepTreeDoesNotRecurse) {
    constexpr int depth = 200000;
    auto root = leaf("Root");
    NodePtr tip = root;
    for (int i = 0; i < depth; ++i) {
        auto next = leaf("Statement", i + 2);
        tip->add_child(next);
        tip = next;
    }
    auto all = root->traverse_depth_first();
    ASSERT_EQ(all.size(), static_cast<size_t>(depth) + 1);
    EXPECT_EQ(all.back()->location->line, depth + 1);
    EXPECT_EQ(root->find_all_by_type("Statement").size(), static_cast<size_t>(depth));
    // The list owns every node, and tip owns the last. Both must let go first, or resetting the
    // root would not release the chain.
    all.clear();
    tip.reset();
    root.reset();  // releasing the chain must not recurse either
}

TEST(ASTNodeTest, AttachingADeepSubtreeBuiltBottomUpGivesEveryNodeTheContext) {
    constexpr int depth = 200000;
    NodePtr top = leaf("Statement");
    NodePtr bottom = top;
    for (int i = 0; i < depth; ++i) {
        // Each new node wraps what exists so far, so the chain is complete before a named parent
        // is added. The two attachments at the end each have to reach the bottom.
        auto outer = leaf("Statement");
        outer->add_child(top);
        top = outer;
    }
    auto division = std::make_shared<Division>("PROCEDURE");
    auto paragraph = std::make_shared<Named>("Paragraph", "DEEP");
    paragraph->add_child(top);
    division->add_child(paragraph);
    EXPECT_EQ(bottom->division_name(), "PROCEDURE");
    EXPECT_EQ(bottom->section_name(), "DEEP");
}

TEST(ASTNodeTest, AttachingAWideSubtreeGivesEveryNodeTheContext) {
    // Wider than the walk's first buffer at several levels at once.
    NodePtr top = leaf("Statement");
    NodeList all;
    for (int i = 0; i < 40; ++i) {
        auto branch = leaf("Expression");
        for (int j = 0; j < 20; ++j) {
            auto twig = leaf("Expression");
            twig->add_child(leaf("Expression"));
            branch->add_child(twig);
        }
        top->add_child(branch);
    }
    // Collected before the subtree is attached, so the checks below run over every node and do not
    // depend on a later walk.
    top->traverse_depth_first([&](ASTNode& node) { all.push_back(node.shared_from_this()); });
    auto division = std::make_shared<Division>("PROCEDURE");
    auto paragraph = std::make_shared<Named>("Paragraph", "WIDE");
    division->add_child(paragraph);
    paragraph->add_child(top);
    // One top, then 40 branches, each counted with 20 twigs and the one leaf under each twig: 1 +
    // 40 * 41 = 1641.
    ASSERT_EQ(all.size(), 1u + 40u * (1u + 20u * 2u));
    for (const NodePtr& node : all) {
        EXPECT_EQ(node->division_name(), "PROCEDURE");
        EXPECT_EQ(node->section_name(), "WIDE");
    }
}

// A node class that keeps nodes in a list of its own, apart from its children, and hands
// them to the iterative release.
class Holder : public ASTNode {
public:
    Holder() : ASTNode("Holder", SourceLocation(1, 1)) {}
    // The call belongs in this destructor. By the time the base destructor runs, the held list is
    // gone and a virtual call would no longer reach the override below.
    ~Holder() override { release_subtree(); }
    NodeList held;

protected:
    // Moves ownership out, so the caller can release the nodes in a loop instead of through nested
    // destructors. The base version then adds the ordinary children.
    void release_owned_nodes(NodeList& out) override {
        for (NodePtr& node : held) out.push_back(std::move(node));
        // Moving leaves null pointers behind in the list; clearing it leaves the node with no
        // stale entries.
        held.clear();
        ASTNode::release_owned_nodes(out);
    }
};

// Runs `work` on a thread with a small stack (256 KiB), so that work that recurses once per
// tree level overflows it whatever the optimisation level.
void run_on_small_stack(const std::function<void()>& work) {
    // The ASSERT checks need a function returning void, and a failure leaves only this helper, not
    // the calling test.
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, 256 * 1024), 0);
    pthread_t thread;
    // The plus turns the captureless lambda into the plain function pointer that pthread_create
    // takes.
    auto run = +[](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    // The argument has to be a plain void pointer, so const is cast away here and put back inside
    // the thread. Passing an address is fine because the join keeps the caller waiting.
    ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

// Each of these trees overflows the small stack when its nodes are released by nested
// destructor calls; coming back from each release is the test.
TEST(ASTNodeTest, ReleasingDeepTreesDoesNotRecurse) {
    {
        // A children chain, every link with a leaf beside it.
        NodePtr root = leaf("Root");
        NodePtr tip = root;
        for (int i = 0; i < 200000; ++i) {
            auto next = leaf();
            // The extra leaf gives each link two children, so a release that handles just
            // single-child chains would not be enough.
            tip->add_child(leaf("Leaf"));
            tip->add_child(next);
            tip = next;
        }
        tip.reset();
        // The last owner is dropped inside the small thread, so the whole release happens on its
        // stack.
        run_on_small_stack([&] { root.reset(); });
        EXPECT_EQ(root, nullptr);
    }
    {
        // Nested IFs, each in the THEN or the ELSE branch of the one around it, built inside
        // out as the IF parser builds them.
        using statements::IfStatement;
        std::shared_ptr<IfStatement> outer;
        for (int i = 0; i < 100000; ++i) {
            auto around = std::make_shared<IfStatement>(SourceLocation(100000 - i, 1));
            around->set_condition(std::make_shared<statements::CobolExpression>("CONDITION", SourceLocation(1, 4)));
            if (!outer) {
                outer = around;
                continue;
            }
            // Alternates the branches, so that the release has to follow nodes held in the THEN
            // list as well as the ELSE list.
            if (i % 2 == 0) {
                around->add_then_statement(outer);
            } else {
                around->add_else_statement(outer);
            }
            outer = around;
        }
        // The search leaves out the outermost IF itself, so 100000 statements give 99999. This
        // confirms the full depth before the release.
        ASSERT_EQ(outer->find_all_by_type("IfStatement").size(), 99999u);
        run_on_small_stack([&] { outer.reset(); });
        EXPECT_EQ(outer, nullptr);
    }
    {
        // Nodes held only in a list of the node class's own.
        auto root = std::make_shared<Holder>();
        std::shared_ptr<Holder> tip = root;
        for (int i = 0; i < 100000; ++i) {
            auto next = std::make_shared<Holder>();
            // Goes into the private list and not through add_child, so only the override of
            // release_owned_nodes can hand these nodes on.
            tip->held.push_back(next);
            tip = next;
        }
        tip.reset();
        run_on_small_stack([&] { root.reset(); });
        EXPECT_EQ(root, nullptr);
    }
}

TEST(ASTNodeTest, ReleasingATreeKeepsSubtreesHeldElsewhere) {
    NodePtr root = leaf("Root");
    NodePtr tip = root;
    NodePtr kept;
    for (int i = 1; i <= 1000; ++i) {
        auto next = leaf("Statement", i);
        tip->add_child(next);
        tip = next;
        // A second owner in the middle of the chain: the release from above has to stop here and
        // leave this subtree whole.
        if (i == 500) kept = next;
    }
    tip.reset();
    // A weak pointer watches the root without keeping it alive.
    std::weak_ptr<ASTNode> watch_root = root;
    root.reset();
    EXPECT_TRUE(watch_root.expired());
    ASSERT_TRUE(kept);
    // The node that was its parent is gone, and the link says so instead of dangling.
    EXPECT_TRUE(kept->parent.expired());
    // The kept node and the 500 nodes below it are all there, in order.
    NodeList below = kept->traverse_depth_first();
    ASSERT_EQ(below.size(), 501u);
    EXPECT_EQ(below.back()->location->line, 1000);
    EXPECT_EQ(below[1]->location->line, 501);
}

TEST(ASTNodeTest, TraversalListNeedsSharedOwnership) {
    ASTNode on_stack("Root", std::nullopt);
    // The list form returns owning pointers, which a node on the stack cannot supply. The callback
    // form passes references and works there too.
    EXPECT_THROW(on_stack.traverse_depth_first(), std::logic_error);
    int visited = 0;
    on_stack.traverse_depth_first([&](ASTNode&) { ++visited; });
    EXPECT_EQ(visited, 1);
}

TEST(ASTNodeTest, ToDictKeyOrderLocationAndChildren) {
    auto root = std::make_shared<ASTNode>("Root", SourceLocation(4, 9));
    auto kid = std::make_shared<ASTNode>("Kid", std::nullopt);
    root->add_child(kid);
    root->set_metadata("k", "v");
    // Unlike metadata entries, the four keys are there even when they have nothing to say: the kid
    // shows a null location, an empty child list and an empty object.
    EXPECT_EQ(support::dumps(root->to_dict()),
              R"({"node_type": "Root", "location": {"line": 4, "column": 9}, "children": )"
              R"([{"node_type": "Kid", "location": null, "children": [], "metadata": {}}], )"
              R"("metadata": {"k": "v"}})");
}

TEST(ASTNodeTest, FieldsByName) {
    auto node = leaf("Thing");
    node->set_division_context("DATA");
    ASSERT_TRUE(node->field("node_type"));
    EXPECT_EQ(std::get<std::string>(*node->field("node_type")), "Thing");
    EXPECT_EQ(std::get<std::string>(*node->field("division_name")), "DATA");
    // The node knows this field but has no section, which differs from the unknown name on the
    // next line.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(*node->field("section_name")));
    EXPECT_FALSE(node->field("no_such_field").has_value());
    EXPECT_EQ(std::get<Json>(*node->field("location")), SourceLocation(1, 1).to_dict());
    ASTNode nowhere("X", std::nullopt);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(*nowhere.field("location")));
}

// Node types are looked up by the text's address first: one buffer holding different texts
// in turn must still give each node its own text, and one text at different addresses one type.
TEST(ASTNodeTest, NodeTypeFollowsTheTextNotItsAddress) {
    char buffer[] = "Alpha";
    ASTNode first(std::string_view(buffer), std::nullopt);
    // Overwrites the same five bytes, leaving the terminator. A lookup that trusted the address
    // alone would now give the second node the type "Alpha".
    std::copy_n("Omega", 5, buffer);
    ASTNode second(std::string_view(buffer), std::nullopt);
    // The same address again with a shorter length, so the text must be taken from the view's
    // bounds and not up to the terminator.
    second.set_node_type(std::string_view(buffer, 3));
    const std::string copy = "Alpha";
    ASTNode third(copy, std::nullopt);
    EXPECT_EQ(first.node_type(), "Alpha");
    EXPECT_EQ(second.node_type(), "Ome");
    EXPECT_EQ(third.node_type(), "Alpha");
    // Compares addresses of the returned strings: equal types share one stored text, even when
    // they came from different buffers.
    EXPECT_EQ(&first.node_type(), &third.node_type());
    // A default view has a null data pointer, so this also covers a type without any text to look
    // at.
    ASTNode empty(std::string_view(), std::nullopt);
    EXPECT_EQ(empty.node_type(), "");
}

// A node kind with fields of every shape, read through the typed helpers.
class FieldHolder : public ASTNode {
public:
    FieldHolder() : ASTNode("Holder", std::nullopt) {}
    NodePtr single = leaf("One");
    // Names not listed here go on to the base class, which is how "node_type" and "children" are
    // still answered.
    std::optional<FieldValue> field(std::string_view name) const override {
        if (name == "flag") return FieldValue(true);
        if (name == "count") return FieldValue(std::int64_t{3});
        if (name == "names") return FieldValue(std::vector<std::string>{"A", "B"});
        if (name == "one") return FieldValue(single);
        if (name == "unset") return FieldValue(std::monostate{});
        return ASTNode::field(name);
    }
};

TEST(ASTNodeTest, TypedFieldReads) {
    FieldHolder h;
    h.add_child(leaf("Kid"));
    EXPECT_EQ(h.field_bool("flag"), true);
    EXPECT_EQ(h.field_int("count"), 3);
    EXPECT_EQ(h.field_texts("names"), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(h.field_text("node_type"), "Holder");
    // Wrong kind, no value and no field all read as absent.
    EXPECT_EQ(h.field_text("flag"), std::nullopt);
    EXPECT_EQ(h.field_bool("unset"), std::nullopt);
    EXPECT_EQ(h.field_int("missing"), std::nullopt);
    // A field holding one node reads as a list of one, so callers can loop over either shape.
    EXPECT_EQ(h.field_nodes("one"), NodeList{h.single});
    EXPECT_EQ(h.field_nodes("children").size(), 1u);
    // Fields of another kind and unset ones give an empty list, so these readers need no separate
    // check for absence.
    EXPECT_TRUE(h.field_nodes("names").empty());
    EXPECT_TRUE(h.field_nodes("unset").empty());
}

TEST(ValidationResultTest, CollectsInOrderAndExtends) {
    ValidationResult r;
    EXPECT_TRUE(r.is_valid());
    r.add_warning("w1");
    // Warnings alone leave the result valid; only errors change that.
    EXPECT_TRUE(r.is_valid());
    r.add_error("e1");
    ValidationResult more;
    more.add_error("e2");
    more.add_warning("w2");
    // Appends after the existing entries, keeping errors and warnings apart, so e2 follows e1 and
    // w2 follows w1.
    r.extend(more);
    EXPECT_FALSE(r.is_valid());
    EXPECT_EQ(r.errors, (std::vector<std::string>{"e1", "e2"}));
    EXPECT_EQ(r.warnings, (std::vector<std::string>{"w1", "w2"}));
    EXPECT_EQ(support::dumps(r.to_dict()),
              R"({"is_valid": false, "errors": ["e1", "e2"], "warnings": ["w1", "w2"]})");
}

}  // namespace
}  // namespace ferrowick::models
