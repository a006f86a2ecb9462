/*
 * Turns the token stream of a PROCEDURE DIVISION into plain entries first and into model nodes
 * afterwards. The division loop decides at each token whether a section, a named paragraph, a
 * loose statement or the end of the division stands there, and gives a named paragraph's body to
 * the paragraph loop. Both loops send statements through one dispatch step, which finds a parser
 * in the registry, attaches a context and passes failures to the recovery handler. That step moves
 * the stream by at least one token, and so the loops come to an end. The node builder runs last
 * and reads only the collected entries. Parsers share one registry, guarded by a lock.
 */
#include "ferrowick/parsers/divisions/procedure.h"

#include <mutex>
#include <typeinfo>

#include "ferrowick/_errors.h"
#include "ferrowick/core/nodeforge.h"
#include "ferrowick/core/registry.h"
#include "ferrowick/models/fielddefs.h"
#include "ferrowick/models/program.h"
#include "ferrowick/parsers/divisions/paragraphedges.h"
#include "ferrowick/parsers/divisions/verbcatalog.h"
#include "ferrowick/parsers/statements/_utils.h"
#include "ferrowick/support/json.h"
#include "ferrowick/support/logging.h"
#include "ferrowick/support/nodepool.h"
#include "ferrowick/support/text.h"

namespace ferrowick::parsers::divisions {

namespace {

const support::Logger& log() {
    static const support::Logger logger = support::get_logger("ferrowick.parsers.divisions.procedure");
    return logger;
}

// Returns a reference so that callers can fill or empty the slot. The static itself is initialised
// once by the language, but its content is not guarded here: hold shared_registry_lock() around
// each use.
std::unique_ptr<core::StatementParserRegistry>& shared_registry_slot() {
    static std::unique_ptr<core::StatementParserRegistry> registry;
    return registry;
}

// Held while the shared registry is made, taken or reset: parsers may start on several threads.
std::mutex& shared_registry_lock() {
    static std::mutex lock;
    return lock;
}

// typeid on a reference to a polymorphic object gives the dynamic class, so the debug line names
// the concrete parser and not the interface.
std::string parser_class_name(const core::IStatementParser& parser) {
    return core::detail::demangled_short_name(typeid(parser));
}

// Accepts the bare word as well as a whole header held in one token's text. The comparison is
// case-sensitive, so the caller passes the upper-cased word. PROCEDURE is not in the list.
bool is_division_word(std::string_view word) {
    return word == "IDENTIFICATION" || word == "ENVIRONMENT" || word == "DATA" || word == "IDENTIFICATION DIVISION" ||
           word == "ENVIRONMENT DIVISION" || word == "DATA DIVISION";
}

// The seven words that never open a paragraph.
bool is_reserved_header_word(std::string_view word) {
    return word == "SECTION" || word == "IDENTIFICATION" || word == "ENVIRONMENT" || word == "DATA" || word == "END" ||
           word == "PROGRAM" || word == "DIVISION";
}

models::SourceLocation location_or_zero(const Token& token) { return token.location; }

// The priority number after SECTION (S1 SECTION 00.): an unsigned integer standing before the
// header's period. Consumed and returned; nullopt and nothing consumed otherwise.
std::optional<std::int64_t> consume_section_priority(core::ITokenStream& token_stream) {
    // Both tokens are examined before anything is consumed, so a refusal leaves the stream where
    // it was. The period is only looked at here; the caller consumes it.
    const Token* number = token_stream.peek(0);
    const Token* period = token_stream.peek(1);
    if (number == nullptr || period == nullptr || period->type != TokenType::PERIOD) return std::nullopt;
    if (number->type != TokenType::NUMERIC_LITERAL && number->type != TokenType::LEVEL_NUMBER) return std::nullopt;
    if (!support::is_digit_text(number->value)) return std::nullopt;
    // "51" gives 0, 5, 51. "00" gives 0, which is still a written priority and differs from
    // nullopt. With "12345678" the loop stops after seven digits at 1234567; the largest possible
    // result is 10000009.
    std::int64_t value = 0;
    for (char digit : number->value) {
        if (value > 1'000'000) break;  // far beyond any priority; keeps the value in range
        value = value * 10 + (digit - '0');
    }
    token_stream.consume();
    return value;
}

// Drops trailing empty implicit paragraphs.
void clean_implicit(std::vector<ParagraphEntry>& paragraphs) {
    // An implicit paragraph is opened before its statement is parsed, so it stays empty when that
    // statement fails. Only the tail is trimmed: the loop stops at the first paragraph that is
    // named or holds a statement, and a named paragraph without statements is kept.
    while (!paragraphs.empty() && paragraphs.back()._is_implicit_paragraph && paragraphs.back().statements.empty()) {
        paragraphs.pop_back();
    }
}

// Builds the paragraph of `entry` as the next paragraph of `parent` (a division or a section).
// It joins the parent before its statements join it, so that each statement's subtree takes
// its division and section context once rather than again when the paragraph moves in.
template <class Parent>
void add_paragraph_node(Parent& parent, const ParagraphEntry& entry, const models::SourceLocation& fallback) {
    auto paragraph = support::make_pooled<models::CobolParagraph>(entry.name, entry.location.value_or(fallback));
    parent.add_paragraph(paragraph);
    for (const StatementEntry& statement : entry.statements) {
        if (statement.statement) paragraph->add_statement(statement.statement);
    }
}

}  // namespace

// ---------------------------------------------------------------- content

SectionEntry* ProcedureDivisionContent::find_section(const std::string& name) {
    // A linear search over a vector, which keeps the sections in source order. The returned
    // pointer is good only until the next section is added, since growth may move the entries.
    for (auto& [key, section] : sections) {
        if (key == name) return &section;
    }
    return nullptr;
}

// The non-const overload only reads, so casting the const away here modifies nothing.
const SectionEntry* ProcedureDivisionContent::find_section(const std::string& name) const {
    return const_cast<ProcedureDivisionContent*>(this)->find_section(name);
}

// ---------------------------------------------------------------- construction

ProcedureDivisionParser::ProcedureDivisionParser(core::IHostParser* host) : host_(host), recovery_(*this) {
    // The registry is built while the lock is held, so building it must not construct another
    // parser or call _SHARED_REGISTRY(): the mutex is not recursive. If building throws, the slot
    // stays null and the next construction tries again. The parser keeps a plain pointer; the slot
    // remains the owner.
    const std::lock_guard hold(shared_registry_lock());
    std::unique_ptr<core::StatementParserRegistry>& slot = shared_registry_slot();
    if (!slot) slot = _create_statement_registry();
    statement_registry_ = slot.get();
}

// The parser does not take ownership, so `registry` must outlive its use. With null, dispatch
// finds no parser and treats each statement as unsupported.
void detail::procedure::set_statement_registry(ProcedureDivisionParser& parser,
                                               core::StatementParserRegistry* registry) {
    parser.statement_registry_ = registry;
}

ProcedureDivisionParser::~ProcedureDivisionParser() = default;

core::StatementParserRegistry* ProcedureDivisionParser::_SHARED_REGISTRY() {
    const std::lock_guard hold(shared_registry_lock());
    return shared_registry_slot().get();
}

void ProcedureDivisionParser::reset_shared_registry() {
    const std::lock_guard hold(shared_registry_lock());
    shared_registry_slot().reset();
}

std::unique_ptr<core::StatementParserRegistry> ProcedureDivisionParser::_create_statement_registry() const {
    return create_statement_registry();
}

namespace {

// The DATA DIVISION of the host's current program, or null.
std::shared_ptr<models::CobolDivision> data_division_of(core::IHostParser* host) {
    // A missing host, a missing program and a missing DATA DIVISION all come out as null, so
    // callers have one case to test.
    models::CobolProgram* program = host == nullptr ? nullptr : host->current_program();
    return program == nullptr ? nullptr : program->data_division();
}

// Names are stored upper-cased, so lookups have to use upper-cased words too. Items without a name
// are left out.
core::NameSetPtr data_names_of(const models::CobolDivision& data) {
    auto names = std::make_shared<core::NameSet>();
    for (const models::NodePtr& node : data.find_all_by_type("CobolDataItem")) {
        const auto* item = dynamic_cast<const models::CobolDataItem*>(node.get());
        if (item == nullptr || item->name.empty()) continue;
        names->insert(support::upper(item->name));
    }
    return names;
}

}  // namespace

// Walks the DATA DIVISION at once on each call, whereas parse_division defers the same walk.
core::NameSetPtr ProcedureDivisionParser::_collect_known_data_names() const {
    const std::shared_ptr<models::CobolDivision> data = data_division_of(host_);
    return data ? data_names_of(*data) : core::empty_name_set();
}

// ---------------------------------------------------------------- the division loop

ProcedureDivisionContent ProcedureDivisionParser::parse_division(core::ITokenStream& token_stream) {
    ProcedureDivisionContent content;
    bool in_section = false;
    std::string current_section_name;
    // The active list is looked up afresh: a later section of the same name replaces the
    // entry, so a kept pointer could go stale.
    auto active_paragraphs = [&]() -> std::vector<ParagraphEntry>& {
        if (in_section) {
            if (SectionEntry* section = content.find_section(current_section_name)) return section->paragraphs;
        }
        return content.paragraphs;
    };

    // The names are those of the DATA DIVISION as it stands now (it is complete before this
    // division); the walk over it waits until a statement asks.
    if (std::shared_ptr<models::CobolDivision> data = data_division_of(host_)) {
        // The closure owns a share of the division, so the deferred walk still has its data if the
        // host moves on to another program before a statement asks.
        known_data_names_ = core::KnownDataNames::deferred([data = std::move(data)] { return data_names_of(*data); });
    } else {
        known_data_names_ = core::empty_name_set();
    }
    statements::skip_whitespace(token_stream);

    while (!token_stream.is_empty()) {
        statements::skip_whitespace(token_stream);
        const Token* token = token_stream.peek(0);
        if (token == nullptr || token->type == TokenType::EOF_) break;
        const core::UpperWord word(token->value);

        // A following division (or program) begins.
        if (is_division_word(word) || is_division_header(token->type)) break;
        // END closes the division only before PROGRAM or DIVISION. Any other END goes on through
        // the tests below; as a reserved header word it can't become a paragraph name.
        if (word == "END") {
            const Token* next = token_stream.peek(1);
            if (next != nullptr && !next->value.empty()) {
                if (keyword_is(*next, "PROGRAM") || keyword_is(*next, "DIVISION")) break;
            }
        }
        // Leftovers of a broken-off statement, and the periods at which the paragraph loop
        // stopped. Dropping them here keeps a stray ELSE from reaching the paragraph branch below
        // and being taken for a paragraph name.
        if (word == "ELSE" || word == "WHEN" || word == "END-IF" || word == "END-PERFORM" || word == "END-EVALUATE" ||
            token->value == ".") {
            token_stream.consume();
            continue;
        }
        // Has to be tested before the paragraph branch, which would otherwise take the section's
        // name as a paragraph name.
        if (is_section_marker(token_stream)) {
            SectionEntry section;
            section.name = word.str();
            section.location = location_or_zero(*token);
            token_stream.consume();
            // SECTION may stand one or two tokens behind the name, so whatever lies between is
            // passed over. The consume after the loop then takes SECTION itself.
            while (!token_stream.is_empty()) {
                const Token* part = token_stream.peek(0);
                if (part == nullptr || part->value.empty() || keyword_is(*part, "SECTION")) break;
                token_stream.consume();
            }
            if (!token_stream.is_empty()) token_stream.consume();
            // Read before the period is taken, because the number counts as a priority only while
            // the period still follows it: in "S1 SECTION 51." the stream stands on 51 here.
            section.priority = consume_section_priority(token_stream);
            if (!token_stream.is_empty()) {
                const Token* period = token_stream.peek(0);
                if (period != nullptr && period->value == ".") token_stream.consume();
            }
            // A name is listed once, at its first occurrence. Sections A, B, A give the order A,
            // B; the second A then overwrites the first entry, along with the paragraphs gathered
            // under it.
            if (std::find(content.section_order.begin(), content.section_order.end(), section.name) ==
                content.section_order.end()) {
                content.section_order.push_back(section.name);
            }
            // Copied before `section` is moved from below. From here on paragraphs go to this
            // section until another header comes; in_section never returns to false, so the
            // division's own list gets no more entries.
            current_section_name = section.name;
            in_section = true;
            if (SectionEntry* existing = content.find_section(section.name)) {
                *existing = std::move(section);
            } else {
                content.sections.emplace_back(current_section_name, std::move(section));
            }
            continue;
        }
        if (statements::is_statement_keyword_word(word)) {
            std::vector<ParagraphEntry>& paragraphs = active_paragraphs();
            // Consecutive loose statements share one unnamed paragraph. When the last paragraph is
            // a named one, a new unnamed paragraph is opened behind it, so the statement is not
            // added to the named one.
            if (paragraphs.empty() || !paragraphs.back()._is_implicit_paragraph) {
                ParagraphEntry implicit;
                implicit.location = location_or_zero(*token);
                implicit._is_implicit_paragraph = true;
                paragraphs.push_back(std::move(implicit));
            }
            dispatch_statement(token_stream, *token, active_paragraphs().back().statements, DispatchSite::DIVISION);
            continue;
        }
        // What is left is neither a verb nor a header word, so it names a paragraph, with or
        // without a period behind it. The name is consumed before the body is read, so the loop
        // advances even when the body is empty.
        if (!is_reserved_header_word(word)) {
            ParagraphEntry paragraph;
            paragraph.name = word.str();
            paragraph.location = location_or_zero(*token);
            token_stream.consume();
            if (!token_stream.is_empty()) {
                const Token* period = token_stream.peek(0);
                if (period != nullptr && period->value == ".") token_stream.consume();
            }
            paragraph.statements = _parse_paragraph_statements(token_stream);
            active_paragraphs().push_back(std::move(paragraph));
            continue;
        }
        // A reserved word that begins nothing here, such as a lone DIVISION, is dropped so that
        // the loop moves on.
        token_stream.consume();
    }

    clean_implicit(content.paragraphs);
    for (auto& [name, section] : content.sections) clean_implicit(section.paragraphs);
    return content;
}

// ---------------------------------------------------------------- the paragraph loop

std::vector<StatementEntry> ProcedureDivisionParser::_parse_paragraph_statements(core::ITokenStream& token_stream) {
    std::vector<StatementEntry> statements;
    while (!token_stream.is_empty()) {
        statements::skip_whitespace(token_stream);
        if (token_stream.is_empty()) break;
        const Token* token = token_stream.peek(0);
        if (token == nullptr) break;
        // Commas and semicolons between statements are separators.
        if (token->type == TokenType::COMMA || token->type == TokenType::SEMICOLON) {
            token_stream.consume();
            continue;
        }
        // Tested before dispatch, which would otherwise treat the next paragraph's name as a
        // statement. In "MOVE 1 TO X. P2." the loop can stop on the period after X; the division
        // loop drops that period and then reads P2.
        if (is_paragraph_or_section_start(token_stream)) break;
        if (!token->value.empty()) {
            const core::UpperWord word(token->value);
            // The paragraph ends at these words without consuming them. Whether END really closes
            // the division is decided in parse_division, which looks at the word after it.
            if (word == "END" || word == "IDENTIFICATION" || word == "ENVIRONMENT" || word == "DATA") break;
        }
        if (is_division_header(token->type)) break;
        if (log().is_enabled_for(support::LogLevel::DEBUG)) {
            log().debug("Looking for parser for token " + std::string(name(token->type)) + "=" +
                        support::repr(token->value));
        }
        dispatch_statement(token_stream, *token, statements, DispatchSite::PARAGRAPH);
    }
    return statements;
}

// Runs before each parse, so every statement starts with a new context carrying the same host,
// registry and data names. The member is set before the move, which leaves the local pointer
// empty.
void ProcedureDivisionParser::_attach_context(core::ITokenStream& token_stream) {
    auto context = std::make_shared<core::ParseContext>(host_, statement_registry_, nullptr);
    context->known_data_names = known_data_names_;
    // Held here as well, for a stream that only borrows its context.
    fallback_context_ = context;
    token_stream.attach_context(std::move(context));
}

void ProcedureDivisionParser::dispatch_statement(core::ITokenStream& token_stream, const Token& token,
                                                 std::vector<StatementEntry>& target, DispatchSite site) {
    // Kept to detect a standstill: if the stream still shows this same token object at the end,
    // nothing was consumed.
    const Token* start = token_stream.peek(0);
    core::IStatementParser* parser =
        statement_registry_ == nullptr ? nullptr : statement_registry_->find_parser(token_stream);
    if (parser != nullptr) {
        if (log().is_enabled_for(support::LogLevel::DEBUG)) {
            const std::string value = site == DispatchSite::PARAGRAPH ? support::repr(token.value) : token.value;
            log().debug("Dispatch " + value + " -> " + parser_class_name(*parser));
        }
        _attach_context(token_stream);
        // Handlers are tried in order: a ParseError goes to recovery unchanged, while other
        // exceptions, including those not derived from std::exception, are wrapped first. A failed
        // statement adds nothing to `target`.
        try {
            models::NodePtr statement = parser->parse(token_stream);
            if (statement) target.push_back({std::move(statement)});
        } catch (const plugins::ParseError& error) {
            recovery_.handle_statement_error(error, &token, token_stream);
        } catch (const std::exception& exc) {
            recovery_.handle_statement_error(recovery_.wrap_unexpected(exc, &token), &token, token_stream);
        } catch (...) {
            recovery_.handle_statement_error(recovery_.wrap_unexpected(std::current_exception(), &token), &token,
                                             token_stream);
        }
    } else {
        // A period between sentences matches no parser and is normal, so it is taken without an
        // unsupported-statement warning. The division loop removes its periods before it
        // dispatches.
        if (site == DispatchSite::PARAGRAPH && token.value == ".") {
            token_stream.consume();
            return;
        }
        if (log().is_enabled_for(support::LogLevel::DEBUG)) {
            log().debug("No statement parser matched " + std::string(name(token.type)) + "=" +
                        support::repr(token.value) + "; skipping");
        }
        recovery_.warn_unsupported_statement(&token);
        recovery_.skip_to_next_statement(token_stream);
    }
    // The dispatch never loops: when the statement (and its resynchronisation) consumed
    // nothing, one token is consumed.
    if (!token_stream.is_empty() && token_stream.peek(0) == start) token_stream.consume();
}

// ---------------------------------------------------------------- the division node

models::NodePtr ProcedureDivisionParser::_create_ast_node(const Token* division_token,
                                                          const ProcedureDivisionContent& division_content,
                                                          const models::SourceLocation& start_location) {
    (void)division_token;
    auto division = make_division_node(models::Division::PROCEDURE, start_location);
    for (const ParagraphEntry& entry : division_content.paragraphs) add_paragraph_node(*division, entry, start_location);

    // The list of names decides which section nodes are made and in what order. A listed name
    // without an entry still gives an empty section; the sections themselves supply the order only
    // when the list is empty.
    std::vector<std::string> order = division_content.section_order;
    if (order.empty()) {
        for (const auto& [name, section] : division_content.sections) order.push_back(name);
    }
    for (const std::string& name : order) {
        const SectionEntry* entry = division_content.find_section(name);
        const models::SourceLocation section_location =
            entry == nullptr ? start_location : entry->location.value_or(start_location);
        auto section = support::make_pooled<models::CobolSection>(name, section_location);
        // Tests whether a priority was written, not its value: SECTION 00 stores 0, and a header
        // without a number gets no "priority" key.
        if (entry != nullptr && entry->priority) section->set_metadata("priority", *entry->priority);
        division->add_section(section);  // before its paragraphs, for the same reason
        if (entry != nullptr) {
            for (const ParagraphEntry& paragraph : entry->paragraphs) add_paragraph_node(*section, paragraph, section_location);
        }
    }

    // The totals come from the entries, not the nodes, and include implicit paragraphs. One
    // leading paragraph with 2 statements and a section with paragraphs of 3 and 0 give 3
    // paragraphs, 1 section and 5 statements. A statement nested inside another has no entry of
    // its own and is not counted.
    std::int64_t paragraph_count = static_cast<std::int64_t>(division_content.paragraphs.size());
    std::int64_t statement_count = 0;
    for (const ParagraphEntry& paragraph : division_content.paragraphs) {
        statement_count += static_cast<std::int64_t>(paragraph.statements.size());
    }
    for (const auto& [name, section] : division_content.sections) {
        paragraph_count += static_cast<std::int64_t>(section.paragraphs.size());
        for (const ParagraphEntry& paragraph : section.paragraphs) {
            statement_count += static_cast<std::int64_t>(paragraph.statements.size());
        }
    }
    division->set_metadata("paragraph_count", paragraph_count);
    division->set_metadata("section_count", static_cast<std::int64_t>(division_content.sections.size()));
    division->set_metadata("statement_count", statement_count);
    return division;
}

}  // namespace ferrowick::parsers::divisions
