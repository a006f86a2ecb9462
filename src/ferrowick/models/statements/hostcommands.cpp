#include "ferrowick/models/statements/hostcommands.h"

#include <algorithm>

#include "ferrowick/models/statements.h"
#include "ferrowick/support/json.h"
#include "ferrowick/support/text.h"

namespace ferrowick::models::statements {

// ---------------------------------------------------------------- EXEC CICS

ExecCicsStatement::ExecCicsStatement(std::optional<SourceLocation> location_)
    : CobolStatement("EXEC-CICS", std::move(location_)) { set_kind(NodeKind::EXEC_CICS_STATEMENT); }

void ExecCicsStatement::set_command(std::string command) {
    std::string upper_command = support::upper(command);
    detail::set_leading_operand(
        *this, cics_command.empty() ? std::nullopt : std::optional<std::string>(cics_command),
        upper_command);
    cics_command = std::move(upper_command);
}

void ExecCicsStatement::add_option(std::string name, std::string value) {
    if (!value.empty()) add_operand(value);
    options.set(support::upper(name), std::move(value));
}

std::optional<FieldValue> ExecCicsStatement::field(std::string_view name) const {
    if (name == "cics_command") return FieldValue(cics_command);
    if (name == "cics_text") return FieldValue(cics_text);
    if (name == "options") return FieldValue(options.to_dict());
    return CobolStatement::field(name);
}

Json ExecCicsStatement::to_dict() const {
    Json out = CobolStatement::to_dict();
    out["cics_command"] = cics_command;
    out["cics_text"] = cics_text;
    out["options"] = options.to_dict();
    return out;
}

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::vector<ExecOption> read_exec_options(std::string_view text) {
    std::vector<ExecOption> options;
    const std::size_t size = text.size();
    // The end of the literal that opens at `i` (just past its closing quote, or the end).
    auto skip_literal = [&](std::size_t i) {
        const char quote = text[i];
        for (++i; i < size; ++i) {
            if (text[i] == quote) return i + 1;
        }
        return size;
    };
    // The offset of the parenthesis that closes the group opening at `i`, or the end.
    auto group_end = [&](std::size_t i) {
        std::size_t depth = 0;
        while (i < size) {
            const char c = text[i];
            if (c == '\'' || c == '"') {
                i = skip_literal(i);
                continue;
            }
            if (c == '(') ++depth;
            if (c == ')' && --depth == 0) return i;
            ++i;
        }
        return size;
    };

    std::size_t i = 0;
    while (i < size) {
        const char c = text[i];
        if (is_blank(c) || c == ',' || c == ')') {
            ++i;
        } else if (c == '(') {
            i = std::min(group_end(i) + 1, size);
        } else if (c == '\'' || c == '"') {
            i = skip_literal(i);
        } else {
            std::size_t j = i;
            while (j < size && !is_blank(text[j]) && text[j] != '(' && text[j] != ')' && text[j] != ',' &&
                   text[j] != '\'' && text[j] != '"') {
                ++j;
            }
            ExecOption option{std::string(text.substr(i, j - i)), std::nullopt, j};
            i = j;
            while (i < size && is_blank(text[i])) ++i;
            if (i < size && text[i] == '(') {
                const std::size_t close = group_end(i);
                option.value = support::strip(text.substr(i + 1, std::min(close, size) - i - 1));
                i = std::min(close + 1, size);
            }
            options.push_back(std::move(option));
        }
    }
    return options;
}

// ---------------------------------------------------------------- EXEC DLI / IMS

ExecImsStatement::ExecImsStatement(std::optional<SourceLocation> location_)
    : CobolStatement("EXEC-IMS", std::move(location_)) { set_kind(NodeKind::EXEC_IMS_STATEMENT); }

void ExecImsStatement::set_command(std::string command) {
    std::string upper_command = support::upper(command);
    detail::set_leading_operand(
        *this, ims_command.empty() ? std::nullopt : std::optional<std::string>(ims_command),
        upper_command);
    ims_command = std::move(upper_command);
}

void ExecImsStatement::add_argument(std::string argument) {
    add_operand(argument);
    arguments.push_back(std::move(argument));
}

std::vector<std::string> ExecImsStatement::segments() const {
    std::vector<std::string> out;
    for (ExecOption& option : read_exec_options(ims_text)) {
        if (option.value && support::upper(option.name) == "SEGMENT") out.push_back(std::move(*option.value));
    }
    return out;
}

std::optional<FieldValue> ExecImsStatement::field(std::string_view name) const {
    if (name == "ims_command") return FieldValue(ims_command);
    if (name == "ims_text") return FieldValue(ims_text);
    if (name == "arguments") return FieldValue(arguments);
    return CobolStatement::field(name);
}

Json ExecImsStatement::to_dict() const {
    Json out = CobolStatement::to_dict();
    out["ims_command"] = ims_command;
    out["ims_text"] = ims_text;
    out["arguments"] = arguments;
    return out;
}

}  // namespace ferrowick::models::statements
