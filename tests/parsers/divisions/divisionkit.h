#pragma once
// Helpers of the PROCEDURE DIVISION tests: a host with a recovery mode and a current
// program, and statement parsers that misbehave on purpose.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "../statements/tokenkit.h"
#include "ferrowick/models/program.h"
#include "ferrowick/models/statements/base.h"

namespace ferrowick::testkit {

/// A recording host that also has a recovery mode and a current program, and keeps the
/// errors themselves (for `_already_recorded`).
class ModeHost : public RecordingHost {
public:
    std::optional<plugins::ErrorRecoveryMode> error_recovery() const override { return mode; }
    models::CobolProgram* current_program() const override { return program.get(); }
    void add_error(const plugins::ParseError& error) override {
        RecordingHost::add_error(error);
        recorded.push_back(error);
    }

    std::optional<plugins::ErrorRecoveryMode> mode;
    std::shared_ptr<models::CobolProgram> program;
    std::vector<plugins::ParseError> recorded;
};

/// Claims the word `word`; its behaviour is chosen per test.
class ProbeParser : public core::IStatementParser {
public:
    enum class Action { CONSUME_VERB, CONSUME_NOTHING, THROW_PARSE_ERROR, THROW_OTHER, THROW_RECORDED };
    ProbeParser() = default;

    bool matches(core::ITokenStream& stream) override {
        const Token* token = stream.peek(0);
        return token != nullptr && token->value == word;
    }
    models::NodePtr parse(core::ITokenStream& stream, core::ParseContext* context) override {
        (void)context;
        contexts.push_back(stream.context());
        registries.push_back(stream.context() == nullptr ? nullptr : stream.context()->registry);
        switch (action) {
            case Action::CONSUME_NOTHING: break;
            case Action::THROW_PARSE_ERROR: throw plugins::ParseError("probe failed", models::SourceLocation(7, 8));
            case Action::THROW_OTHER: throw std::runtime_error("boom");
            case Action::THROW_RECORDED: {
                plugins::ParseError error("already told");
                error._already_recorded = true;
                throw error;
            }
            case Action::CONSUME_VERB: stream.consume(); break;
        }
        return std::make_shared<models::statements::CobolStatement>(word, models::SourceLocation(1, 1));
    }

    std::string word = "PROBE";
    Action action = Action::CONSUME_VERB;
    std::vector<core::ParseContext*> contexts;
    /// The registry of each statement's context.
    std::vector<core::StatementParserRegistry*> registries;
};

}  // namespace ferrowick::testkit
