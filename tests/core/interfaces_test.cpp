/*
 * Exercises the layer between statement parsers and the parser that hosts them. A ParseContext
 * sends nested statements to a registry or to the host, and errors to the host or to the log,
 * depending on what the host says it offers. The test doubles record what reaches them: a parser
 * for one verb, a host whose members can be switched off, and a stream with the base accessors.
 * The later tests cover the defaults of the base host and the way a token stream moves.
 */
#include "ferrowick/core/interfaces.h"

#include <gtest/gtest.h>

#include <vector>

#include "ferrowick/core/exceptions.h"
#include "ferrowick/core/registry.h"
#include "ferrowick/lexer.h"
#include "ferrowick/parser.h"
#include "ferrowick/models/statements/base.h"
#include "ferrowick/plugins/core.h"
#include "ferrowick/support/logging.h"
#include "ferrowick/support/text.h"

namespace ferrowick::core {
namespace {

using models::SourceLocation;

using ListStream = TokenStream;

// A stream that keeps the base context accessors.
class PlainStream : public TokenStream {
public:
    using TokenStream::TokenStream;
    // Calls the base versions explicitly, undoing the overrides in TokenStream that do store a
    // context.
    ParseContext* context() const override { return ITokenStream::context(); }
    void context(ParseContext* value) override { ITokenStream::context(value); }
};

// The column is fixed at 12, which the expected locations and log texts below rely on.
Token word(const std::string& value, std::int64_t line = 3) {
    return Token(TokenType::IDENTIFIER, value, SourceLocation(line, 12));
}

// Claims statements whose first word is `verb`; parse consumes the verb.
class VerbParser : public IStatementParser {
public:
    // The verb has to be given in upper case: the token is converted before the comparison and the
    // verb is not.
    explicit VerbParser(std::string verb) : verb_(std::move(verb)) {}
    // Takes the next token without checking it, so matches must have said yes first. An empty
    // stream would make consume throw.
    models::NodePtr parse(ITokenStream& stream, ParseContext* context = nullptr) override {
        seen_context = context;
        const Token& token = stream.consume();
        return std::make_shared<models::statements::CobolStatement>(support::upper(token.value), token.location);
    }
    // Only peeks, so a parser that declines leaves the stream as it was for others.
    bool matches(ITokenStream& stream) override {
        ++asked;
        const Token* next = stream.peek();
        return next != nullptr && support::upper(next->value) == verb_;
    }
    int asked = 0;
    ParseContext* seen_context = nullptr;

private:
    std::string verb_;
};

// A host that offers exactly the members it is told to, and records every call.
class RecordingHost : public IHostParser {
public:
    // A new host offers everything; a test turns off what it wants to be absent. These flags only
    // change the answers of the has_ methods, and the members themselves keep working, so a call
    // made in spite of a "no" would show up in the records.
    bool offers_create = true, offers_add_error = true, offers_add_warning = true, offers_parse = true;
    std::optional<std::string> section, division;

    std::vector<std::pair<std::string, std::optional<SourceLocation>>> created;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
    int parse_calls = 0;

    std::optional<std::string> current_section() const override { return section; }
    std::optional<std::string> current_division() const override { return division; }
    bool has_create_error() const override { return offers_create; }
    plugins::ParseError create_error(const std::string& message, const SourceLocation* location) override {
        // The location is copied, since the pointer may be null and need not outlive the call.
        created.emplace_back(message, location ? std::optional(*location) : std::nullopt);
        return location ? plugins::ParseError(message, *location) : plugins::ParseError(message);
    }
    bool has_add_error() const override { return offers_add_error; }
    void add_error(const plugins::ParseError& error) override { errors.push_back(error.what()); }
    bool has_add_warning() const override { return offers_add_warning; }
    void add_warning(const std::string& message) override { warnings.push_back(message); }
    bool has_parse_statement() const override { return offers_parse; }
    models::NodePtr parse_statement() override {
        // The count tells whether the host was asked at all, and FROM-HOST marks nodes that did
        // not come from a registered parser.
        ++parse_calls;
        return std::make_shared<models::statements::CobolStatement>("FROM-HOST", SourceLocation(0, 0));
    }
};

TEST(ParseContext, ConstructionKeepsWhatItIsGiven) {
    RecordingHost host;
    ParseContext only_host(&host);
    EXPECT_EQ(only_host.host, &host);
    EXPECT_EQ(only_host.parser, &host);
    EXPECT_EQ(only_host.registry, nullptr);
    EXPECT_TRUE(only_host.known_data_names->empty());
    // Contexts made without names point to one shared empty set, so reading through the pointer
    // needs no null check.
    EXPECT_EQ(only_host.known_data_names, empty_name_set());

    auto names = std::make_shared<const NameSet>(NameSet{"WS-TOTAL"});
    StatementParserRegistry registry;
    ParseContext full(&host, &registry, names);
    EXPECT_EQ(full.known_data_names, names);  // the very set, not a copy
    EXPECT_EQ(full.registry, &registry);
}

TEST(ParseContext, DeferredDataNamesAreMadeOnceOnTheFirstRead) {
    int made = 0;
    const auto names = std::make_shared<const NameSet>(NameSet{"WS-TOTAL"});
    ParseContext context(nullptr);
    // The function captures locals by reference and runs at the first read, so both have to be
    // alive at that time.
    context.known_data_names = KnownDataNames::deferred([&] {
        ++made;
        return names;
    });
    // Copied before anything has been read: if each copy ran the function for itself, made would
    // reach 2 by the end.
    const KnownDataNames copy = context.known_data_names;  // shares the making
    EXPECT_EQ(made, 0);
    EXPECT_EQ(context.known_data_names->count("WS-TOTAL"), 1u);
    EXPECT_EQ(copy, names);
    const NameSetPtr held = context.known_data_names;
    EXPECT_EQ(held, names);
    EXPECT_EQ(made, 1);

    ParseContext empty(nullptr);
    empty.known_data_names = KnownDataNames::deferred([] { return NameSetPtr(); });
    EXPECT_FALSE(empty.known_data_names);  // a null set reads as none, as the pointer did
}

TEST(ParseContext, NestedDispatchPrefersTheRegistryAndFallsBackToTheHost) {
    RecordingHost host;
    StatementParserRegistry registry;
    registry.register_parser(std::make_unique<VerbParser>("MOVE"), {"MOVE"});
    ParseContext context(&host, &registry);

    // The stream starts with a line break and the verb is in lower case; dispatch has to skip the
    // first and ignore the case of the second.
    ListStream stream({Token(TokenType::NEWLINE, "\n", SourceLocation(2, 1)), word("move"), word("X")});
    auto node = context.parse_nested_statement(&stream);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(static_cast<models::statements::CobolStatement&>(*node).statement_type, "MOVE");
    EXPECT_EQ(static_cast<VerbParser&>(*registry.parsers()[0]).seen_context, &context);
    EXPECT_EQ(host.parse_calls, 0);

    // No parser claims X: none, and the host is not asked.
    EXPECT_EQ(context.parse_nested_statement(&stream), nullptr);
    EXPECT_EQ(host.parse_calls, 0);
    // The line break and "move" have been consumed, and the refused X is still next.
    EXPECT_EQ(stream.position(), 2u);

    // Without a stream, or without a registry, the host parses.
    EXPECT_NE(context.parse_nested_statement(), nullptr);
    ParseContext no_registry(&host);
    ListStream untouched({word("MOVE")});
    EXPECT_NE(no_registry.parse_nested_statement(&untouched), nullptr);
    // The host was asked instead and gets no stream from the context, so the one passed in stays
    // at its start.
    EXPECT_EQ(untouched.position(), 0u);
    EXPECT_EQ(host.parse_calls, 2);

    host.offers_parse = false;
    // A host that does not offer parsing leads to a null node, the same result as having no host.
    EXPECT_EQ(no_registry.parse_nested_statement(&untouched), nullptr);
    ParseContext nothing(nullptr);
    EXPECT_EQ(nothing.parse_nested_statement(&untouched), nullptr);
}

TEST(ParseContext, ErrorsReachHostsThatOfferTheMembers) {
    const Token token = word("BAD", 7);
    const auto node = std::make_shared<models::statements::CobolStatement>("MOVE", SourceLocation(9, 8));
    const SourceLocation place(11, 20);

    // No error is dropped: built here without create_error, logged without add_error.
    struct Case {
        const char* name;
        bool with_host, offers_create, offers_add_error;
        std::size_t created, recorded, logged;
    };
    // The two offers are independent, which gives four combinations and the case without a host.
    // Making the error depends on create_error, and recording or logging it depends on add_error.
    // With only create_error offered, for example, the host makes the error once, records none,
    // and one message is logged.
    const Case cases[] = {
        {"full host", true, true, true, 1, 1, 0},
        {"no add_error: made and logged", true, true, false, 1, 0, 1},
        {"no create_error: built here and recorded", true, false, true, 0, 1, 0},
        {"neither: built here and logged", true, false, false, 0, 0, 1},
        {"no host: logged", false, false, false, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Host and capture are new in each round, so the counts belong to a single case.
        RecordingHost host;
        host.offers_create = c.offers_create;
        host.offers_add_error = c.offers_add_error;
        support::LogCapture capture("ferrowick.core.interfaces", support::LogLevel::WARNING);
        ParseContext context(c.with_host ? &host : nullptr);
        context.error("bad token", &token);
        EXPECT_EQ(host.created.size(), c.created);
        EXPECT_EQ(host.errors.size(), c.recorded);
        if (c.recorded == 1) {
            EXPECT_EQ(host.errors[0], "bad token");
        }
        // Has to be an ASSERT, because the line after it indexes the messages.
        ASSERT_EQ(capture.messages().size(), c.logged);
        if (c.logged == 1) {
            // The log text has the place appended, while a host receives the bare message and gets
            // the place separately.
            EXPECT_EQ(capture.messages()[0], "bad token (line 7, column 12)");
        }
        if (c.created == 1) {
            EXPECT_EQ(host.created[0].first, "bad token");
            EXPECT_EQ(host.created[0].second, SourceLocation(7, 12));
        }
    }

    RecordingHost host;
    ParseContext context(&host);
    // A node, a location or nothing can stand where the token did above. The place comes from the
    // node's own location, from the location itself, or stays empty.
    context.error("at node", node.get());
    context.error("at place", &place);
    context.error("nowhere");
    ASSERT_EQ(host.created.size(), 3u);
    EXPECT_EQ(host.created[0].second, SourceLocation(9, 8));
    EXPECT_EQ(host.created[1].second, place);
    EXPECT_EQ(host.created[2].second, std::nullopt);
    EXPECT_EQ(host.errors, (std::vector<std::string>{"at node", "at place", "nowhere"}));
}

TEST(ParseContext, SectionAndDivisionComeFromTheHost) {
    RecordingHost host;
    host.section = "MAIN-SECTION";
    host.division = "PROCEDURE";
    ParseContext context(&host);
    EXPECT_EQ(context.current_section(), "MAIN-SECTION");
    EXPECT_EQ(context.current_division(), "PROCEDURE");
    ParseContext without(nullptr);
    EXPECT_EQ(without.current_section(), std::nullopt);
    EXPECT_EQ(without.current_division(), std::nullopt);
}

TEST(IHostParser, AWarningWithAKindReachesAHostThatKeepsTextsOnly) {
    RecordingHost host;
    // The base version passes only the text on to add_warning, so a host that overrides just that
    // one still gets the warning, without its kind and subject.
    host.add_warning_of(DiagnosticKind::UNSUPPORTED_STATEMENT, "SEND", "Unsupported statement 'SEND'");
    EXPECT_EQ(host.warnings, std::vector<std::string>{"Unsupported statement 'SEND'"});
}

TEST(IHostParser, TheBaseHostLacksEverything) {
    // Overrides nothing, so what it answers is the default of the interface.
    class Bare : public IHostParser {};
    Bare host;
    EXPECT_FALSE(host.has_add_error());
    EXPECT_FALSE(host.has_add_warning());
    EXPECT_FALSE(host.has_create_error());
    EXPECT_FALSE(host.has_parse_statement());
    EXPECT_EQ(host.current_program(), nullptr);
    EXPECT_EQ(host.error_recovery(), std::nullopt);
    // The adding members throw unless they are overridden, so a caller has to ask the matching
    // has_ method first. ParseContext does so, which is why the error call below does not throw.
    EXPECT_THROW(host.add_warning("w"), std::logic_error);
    EXPECT_THROW(host.add_warning_of(DiagnosticKind::UNSUPPORTED_STATEMENT, "SEND", "w"), std::logic_error);
    EXPECT_THROW(host.add_error(plugins::ParseError("e")), std::logic_error);
    // A context over such a host raises nothing; its errors go to the log.
    ParseContext context(&host);
    support::LogCapture capture("ferrowick.core.interfaces", support::LogLevel::WARNING);
    EXPECT_NO_THROW(context.error("logged"));
    // With no place given, the logged text has no line and column after it.
    EXPECT_EQ(capture.messages(), std::vector<std::string>{"logged"});
    EXPECT_EQ(context.parse_nested_statement(), nullptr);
}

TEST(ITokenStream, BaseContextAccessorsCarryNothing) {
    PlainStream plain({word("A")});
    ParseContext context(nullptr);
    plain.context(&context);
    // The base setter drops the value, so a stream that relies on it reads back null even after a
    // context was set.
    EXPECT_EQ(plain.context(), nullptr);

    ListStream stream({word("A"), word("b")});
    stream.context(&context);
    EXPECT_EQ(stream.context(), &context);
    EXPECT_EQ(stream.peek(), stream.peek(0));
    // Offsets count from the current position. At the start of a two-token stream, -1 and 2 lie
    // outside it and give null, not an exception.
    EXPECT_EQ(stream.peek(-1), nullptr);
    EXPECT_EQ(stream.peek(2), nullptr);
    // The comparison ignores case: "a" accepts "A", and the token comes back as it was written.
    // The stream moves on, so -1 now finds that token.
    EXPECT_EQ(stream.expect("a").value, "A");
    EXPECT_EQ(stream.peek(-1)->value, "A");
    // A mismatch throws without consuming, so the next peek still sees "b" and a caller can try
    // something else.
    EXPECT_THROW(stream.expect("."), TokenMismatch);
    EXPECT_EQ(stream.peek()->value, "b");
    stream.consume();
    EXPECT_TRUE(stream.is_empty());
    // Past the end, peek gives null but consume throws.
    EXPECT_THROW(stream.consume(), UnexpectedEndOfInput);
}

}  // namespace
}  // namespace ferrowick::core
