/*
 * Exercises ASTNodeFactory through small node classes built to pass or fail one particular check.
 * A creation runs the node's constructor, then counts the node, then checks its location and type,
 * so a failure lands in the error list with or without raising the count. The shared default
 * factory, swapped with set_factory, is what create_node uses. The field checks read nodes through
 * the virtual field method, which is why LooseNode overrides it. Later expectations in a test
 * build on counts and errors left by earlier lines, so the order of calls matters.
 */
#include "ferrowick/core/nodeforge.h"

#include <gtest/gtest.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "ferrowick/models/statements/base.h"
#include "ferrowick/models/statements/control.h"

namespace ferrowick::core {
namespace {

using models::SourceLocation;
using models::statements::CobolStatement;

// Test node classes: one whose constructor accepts an absent location, one that throws, one
// whose node type is empty, and one with a field that may hold nothing.
class LooseNode : public models::ASTNode {
public:
    explicit LooseNode(std::optional<SourceLocation> location, std::string label = "")
        : ASTNode("Loose", location), label(std::move(label)) {}
    std::string class_name() const override { return "LooseNode"; }
    std::string label;
    std::optional<std::string> note;
    // An absent note is returned as monostate, while an unknown name goes to the base class; the
    // factory reports the first as a field that is None and the second as one that does not exist.
    std::optional<models::FieldValue> field(std::string_view name) const override {
        if (name == "label") return label;
        if (name == "note") return note ? models::FieldValue(*note) : models::FieldValue(std::monostate{});
        return ASTNode::field(name);
    }
};

class ThrowingNode : public models::ASTNode {
public:
    explicit ThrowingNode(SourceLocation location) : ASTNode("Throwing", location) {
        throw std::invalid_argument("constructor refused");
    }
};

class UntypedNode : public models::ASTNode {
public:
    explicit UntypedNode(SourceLocation location) : ASTNode("", location) {}
    std::string class_name() const override { return "UntypedNode"; }
};

// Classes the factory refuses are refused at compile time.
class NotANode {
public:
    // Takes the right argument, so the missing ASTNode base is what gets it refused.
    explicit NotANode(SourceLocation) {}
};
class NameFirst : public models::ASTNode {
public:
    // A real node, but a lone SourceLocation cannot construct it because the name comes first.
    NameFirst(std::string name, SourceLocation location) : ASTNode(std::move(name), location) {}
};
static_assert(!FactoryNode<NotANode, SourceLocation>);
static_assert(!FactoryNode<NameFirst, SourceLocation>);
static_assert(!FactoryNode<LooseNode, int>);
static_assert(FactoryNode<LooseNode, SourceLocation, std::string>);
static_assert(FactoryNode<models::statements::IfStatement, SourceLocation>);

TEST(ASTNodeFactory, CountsRecordsAndRethrows) {
    ASTNodeFactory factory;
    EXPECT_EQ(factory.to_string(), "ASTNodeFactory(created=0, errors=0)");

    auto node = factory.create<LooseNode>(SourceLocation(4, 8), std::string("x"));
    EXPECT_EQ(node->label, "x");
    EXPECT_EQ(node->location, SourceLocation(4, 8));
    EXPECT_EQ(factory.get_creation_count(), 1);

    // A constructor that throws: recorded, rethrown unchanged, not counted.
    EXPECT_THROW(factory.create<ThrowingNode>(SourceLocation(1, 1)), std::invalid_argument);
    EXPECT_EQ(factory.get_creation_count(), 1);

    // The post-creation check counts the node, records and throws.
    try {
        factory.create<LooseNode>(std::optional<SourceLocation>{});
        FAIL() << "absent location accepted";
    } catch (const ValidationError& error) {
        EXPECT_EQ(error.subject, "LooseNode");
        EXPECT_EQ(error.message, "Node location must be set");
    }
    EXPECT_THROW(factory.create<UntypedNode>(SourceLocation(1, 1)), ValidationError);
    // One good node plus the two that failed after construction make three; ThrowingNode adds
    // nothing.
    EXPECT_EQ(factory.get_creation_count(), 3);

    auto errors = factory.get_validation_errors();
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0], "constructor refused");
    EXPECT_NE(errors[1].find("Node location must be set"), std::string::npos);
    EXPECT_NE(errors[2].find("Node type must be set"), std::string::npos);
    // This empties a local copy, so the factory must still report three errors.
    errors.clear();
    EXPECT_EQ(factory.get_validation_errors().size(), 3u);
    std::ostringstream printed;
    printed << factory;
    EXPECT_EQ(printed.str(), "ASTNodeFactory(created=3, errors=3)");
    factory.clear_validation_errors();
    EXPECT_TRUE(factory.get_validation_errors().empty());
    EXPECT_EQ(factory.get_creation_count(), 3);
}

TEST(ASTNodeFactory, DefaultFactoryAndShorthand) {
    // Dropping the current default first makes the next get_factory build a new one, so counts
    // from earlier use cannot leak into this test.
    set_factory(nullptr);
    auto fresh = get_factory();
    EXPECT_EQ(fresh->get_creation_count(), 0);
    EXPECT_EQ(get_factory(), fresh);
    auto mine = std::make_shared<ASTNodeFactory>();
    set_factory(mine);
    auto node = create_node<models::statements::IfStatement>(SourceLocation(3, 12));
    EXPECT_EQ(mine->get_creation_count(), 1);
    EXPECT_EQ(fresh->get_creation_count(), 0);  // still usable by whoever holds it
    set_factory(nullptr);
    // The test still holds mine, so a new factory cannot reuse its address and the comparison is
    // meaningful.
    EXPECT_NE(get_factory(), mine);

    // Registering the same name twice replaces the earlier value, so strict ends up true.
    ASTNodeFactory::register_validator("Statement", Json{{"strict", false}});
    ASTNodeFactory::register_validator("Statement", Json{{"strict", true}});
    ASSERT_NE(ASTNodeFactory::registered_validator("Statement"), nullptr);
    EXPECT_EQ((*ASTNodeFactory::registered_validator("Statement"))["strict"], true);
    EXPECT_EQ(ASTNodeFactory::registered_validator("Other"), nullptr);
}

TEST(ASTNodeFactory, NodeAndFieldChecks) {
    ASTNodeFactory factory;
    auto if_node = std::make_shared<models::statements::IfStatement>(SourceLocation(1, 1));
    // A derived node satisfies a check for its base class: IfStatement counts as a CobolStatement.
    EXPECT_TRUE(factory.validate_node_type<CobolStatement>(*if_node));
    try {
        factory.validate_node_type<LooseNode>(*if_node);
        FAIL();
    } catch (const NodeTypeError& error) {
        EXPECT_EQ(error.subject, "LooseNode");
        EXPECT_EQ(error.message, "Expected node type LooseNode, got IfStatement");
    }

    LooseNode node(SourceLocation(1, 1), "label");
    EXPECT_TRUE(factory.validate_required_fields(node, {}));
    // LooseNode does not know node_type itself; the name is found through ASTNode::field.
    EXPECT_TRUE(factory.validate_required_fields(node, {"label", "node_type"}));
    try {
        // Fields are checked in the order given and the first failure stops the check, so other is
        // never mentioned. The optional last argument becomes the error's subject and adds "in
        // Loose" to the message.
        factory.validate_required_fields(node, {"label", "missing", "other"}, "Loose");
        FAIL();
    } catch (const FieldValidationError& error) {
        EXPECT_EQ(error.subject, "Loose");
        EXPECT_EQ(error.message, "Field 'missing' validation failed in Loose: field does not exist");
    }
    try {
        // With no type name given, the field name serves as the subject.
        factory.validate_required_fields(node, {"note"});
        FAIL();
    } catch (const FieldValidationError& error) {
        EXPECT_EQ(error.subject, "note");
        EXPECT_EQ(error.message, "Field 'note' validation failed: field is None");
    }

    // Type checking passes over a field that is missing or holds nothing; validate_required_fields
    // is the check that rejects those.
    EXPECT_TRUE(factory.validate_field_types(
        node, {{"missing", FieldKind::INTEGER}, {"note", FieldKind::INTEGER}, {"label", FieldKind::LIST_OF_TEXT},
               {"label", FieldKind::TEXT}}));
    EXPECT_THROW(factory.validate_field_types(node, {{"label", FieldKind::INTEGER}}, "Loose"), FieldValidationError);
    try {
        factory.validate_field_types(node, {{"label", FieldKind::INTEGER}});
    } catch (const FieldValidationError& error) {
        EXPECT_EQ(error.message, "Field 'label' validation failed: expected integer, got text");
    }
}

TEST(ASTNodeFactory, MetadataAndContextReturnTheSameNode) {
    ASTNodeFactory factory;
    auto node = factory.create<LooseNode>(SourceLocation(2, 2));
    auto same = factory.with_metadata(node, Json{{"b", 1}, {"a", 2}});
    EXPECT_EQ(same, node);
    EXPECT_EQ(node->metadata(), (Json{{"b", 1}, {"a", 2}}));
    EXPECT_EQ(factory.with_metadata(node, Json::object()), node);
    // Only the division is given, so the section must stay unset.
    factory.with_context(node, "PROCEDURE");
    EXPECT_EQ(node->context_division(), "PROCEDURE");
    EXPECT_EQ(node->context_section(), std::nullopt);
}

}  // namespace
}  // namespace ferrowick::core
