/*
 * Finds the data items of a program that no text kept in its model names. One walk over the tree
 * puts the upper-cased name tokens of the nodes it meets into a single set, and each section of
 * the DATA DIVISION is then checked against that set. The match is by spelling alone, so two items
 * of the same name both count as used once a text holds that name. The set has to be complete
 * before the first item is tested, since a reference may stand anywhere in the tree. Use is then
 * spread along the item hierarchy, and what stays unmarked is reported.
 */
#include "ferrowick/analysis/idlefields.h"

#include <array>
#include <memory>
#include <unordered_set>
#include <utility>
#include <variant>

#include "ferrowick/lexer.h"
#include "ferrowick/models/embedquery.h"
#include "ferrowick/models/fielddefs.h"
#include "ferrowick/models/statements.h"
#include "ferrowick/support/addressset.h"
#include "ferrowick/support/json.h"
#include "ferrowick/support/profiler.h"
#include "ferrowick/support/text.h"

namespace ferrowick::analysis {

namespace {

using namespace models::statements;
using models::ASTNode;
using models::CobolDataItem;

// The bytes of a name: ASCII letters and digits, '-', '_' and every byte of a multi-byte
// character. A table, since the token scan tests every byte of every text.
constexpr std::array<bool, 256> WORD_BYTES = [] {
    std::array<bool, 256> table{};
    // The counter is wider than a byte: an unsigned char would wrap from 255 to 0 and the loop
    // would not end.
    for (unsigned c = 0; c < 256; ++c) {
        table[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                   c == '_' || c >= 0x80;
    }
    return table;
}();

// The parameter is unsigned so that a byte from 0x80 up indexes the upper half of the table even
// where plain char is signed.
bool is_word_byte(unsigned char c) { return WORD_BYTES[c]; }

// The texts one node keeps, for the token scan.
class TextCollector {
public:
    // Shared by all nodes collected with this object. It only grows, and referenced_names moves it
    // out at the end.
    std::unordered_set<std::string> tokens;

    void add(std::string_view text) { detail::add_identifier_tokens(text, tokens); }
    // Needed beside the other overloads: a std::string converts equally well to a string_view and
    // to an optional, so the call would be ambiguous without it.
    void add(const std::string& text) { add(std::string_view(text)); }
    void add(const std::optional<std::string>& text) {
        if (text) add(*text);
    }
    void add(const std::vector<std::string>& texts) {
        for (const std::string& text : texts) add(text);
    }
    void add_operand(const std::optional<Operand>& operand) {
        if (!operand) return;
        // An operand for which operand_text gives a null pointer adds nothing.
        if (const std::string* text = operand_text(*operand)) add(*text);
    }
    // Every text of a JSON value (selector records), walked with a stack.
    void add_json(const Json& value) {
        std::vector<const Json*> stack{&value};
        while (!stack.empty()) {
            const Json* item = stack.back();
            stack.pop_back();
            if (item->is_string()) {
                add(item->get_ref<const std::string&>());
            } else if (item->is_structured()) {
                // Iterating over an object gives its values, so the keys of a selector record add
                // no tokens. The order of the walk does not matter, as everything ends in one set.
                for (const Json& element : *item) stack.push_back(&element);
            }
        }
    }

    // The tests are not exclusive: a node passes through every block whose class it has, so an
    // OperatorExpression adds its general operands and then its left and right ones. A text met
    // twice does no harm in a set. Child nodes are not visited here; referenced_names does that.
    void collect(const ASTNode& node) {
        if (const auto* statement = models::node_cast<CobolStatement>(&node)) collect_statement(*statement);
        if (const auto* expression = models::node_cast<CobolExpression>(&node)) {
            add(expression->operands);
            // The value is held in a local so that the text reference taken from it stays good
            // during the scan.
            const Json raw = expression->get_metadata("raw_condition");
            if (raw.is_string()) add(raw.get_ref<const std::string&>());
            if (const auto* op = models::node_cast<OperatorExpression>(&node)) {
                add_operand(op->left_operand);
                add_operand(op->right_operand);
            }
            if (const auto* call = models::node_cast<FunctionCall>(&node)) {
                for (const Operand& argument : call->arguments) add_operand(argument);
            }
        }
        if (const auto* clause = models::node_cast<WhenClause>(&node); clause && clause->selectors) {
            for (const Json& selector : *clause->selectors) add_json(selector);
        }
        // The item's own name is not added: if it were, each declared item would count as
        // referenced. Only the names by which it points at other items go in, so with B REDEFINES
        // A it is A that becomes used.
        if (const auto* item = models::node_cast<CobolDataItem>(&node)) {
            add(item->redefines);
            if (item->occurs_clause) {
                add(item->occurs_clause->depending_on);
                add(item->occurs_clause->indexed_by);
                add(item->occurs_clause->index_names);
                for (const auto& key : item->occurs_clause->key_clauses) add(key.keys);
            }
        }
        // PROCEDURE DIVISION USING names the items the caller passes.
        if (const auto* division = models::node_cast<models::CobolDivision>(&node)) {
            add_json(division->get_metadata("using_parameters"));
        }
        if (const auto* renames = models::node_cast<models::RenamesItem>(&node)) {
            add(renames->renames_from);
            add(renames->renames_through);
        }
        if (const auto* fd = models::node_cast<models::CobolFileDescription>(&node)) {
            add(fd->record_varying_depending_on);
            add(fd->data_record_names);
            for (const Json& value_of : fd->value_of) add_json(value_of);
            // The list holds pointers to optionals, hence the double dereference. A LINAGE value
            // held in another form than text names no item and is passed over.
            for (const auto* linage : {&fd->linage_value, &fd->linage_footing, &fd->linage_top, &fd->linage_bottom}) {
                if (*linage) {
                    if (const auto* text = std::get_if<std::string>(&**linage)) add(*text);
                }
            }
        }
    }

private:
    // The operands are taken for every statement. The chain below then adds the texts that a class
    // keeps in fields of its own, so a new statement class with such fields needs a branch here,
    // or items named only there would be reported as unused.
    void collect_statement(const CobolStatement& statement) {
        add(statement.operands);
        if (const auto* sql = models::node_cast<models::ExecSQLStatement>(&statement)) {
            add(sql->host_variables);
            add(sql->null_indicators);
        } else if (const auto* search = models::node_cast<SearchStatement>(&statement)) {
            add(search->table_name);
            add(search->varying_variable);
            for (const SearchWhenClause& when : search->when_clauses) add(when.condition);
        } else if (const auto* perform = models::node_cast<PerformStatement>(&statement)) {
            if (perform->times_count) {
                // A count held in another form than text cannot name an item.
                if (const auto* name = std::get_if<std::string>(&*perform->times_count)) add(*name);
            }
            if (perform->varying_clause) {
                add(perform->varying_clause->variable);
                add(perform->varying_clause->from_value);
                add(perform->varying_clause->by_value);
            }
            for (const AfterClause& after : perform->after_clauses) {
                add(after.variable);
                add(after.from_value);
                add(after.by_value);
            }
        } else if (const auto* compute = models::node_cast<ComputeStatement>(&statement)) {
            add(compute->targets);
            add(compute->expression_text());
        } else if (const auto* select = models::node_cast<SelectStatement>(&statement)) {
            add(select->record_key);
            add(select->relative_key);
            add(select->file_status);
            add(select->file_status_vsam);
            add(select->padding_character);
            add(select->password);
            for (const AlternateKey& key : select->alternate_keys) {
                add(key.key);
                add(key.password);
            }
        } else if (const auto* move = models::node_cast<MoveStatement>(&statement)) {
            add(move->source);
            add(move->targets);
        } else if (const auto* write = models::node_cast<IOWriteStatement>(&statement)) {
            add(write->advancing_value);
        } else if (const auto* start = models::node_cast<IOStartStatement>(&statement)) {
            add(start->key_condition);
        } else if (const auto* inspect = models::node_cast<InspectStatement>(&statement)) {
            for (const InspectTallying& tally : inspect->tallying_clauses) {
                add(tally.counter);
                add(tally.value);
                add(tally.before);
                add(tally.after);
            }
            for (const InspectReplacing& replacing : inspect->replacing_clauses) {
                add(replacing.from_value);
                add(replacing.to_value);
                add(replacing.before);
                add(replacing.after);
            }
            add(inspect->converting_from);
            add(inspect->converting_to);
        }
        // This test goes by the statement type text and stands outside the chain, so it is made
        // whichever branch above was taken.
        if (statement.statement_type == "EXEC-CICS") {
            if (auto options = statement.field("options")) {
                if (const auto* json = std::get_if<Json>(&*options)) add_json(*json);
            }
        }
    }
};

// Every referenced name of the program: the tokens of every node of the tree.
std::unordered_set<std::string> referenced_names(const models::CobolProgram& program) {
    // One collector serves the whole walk, which uses a stack of its own, so deep nesting does not
    // use up the call stack.
    TextCollector collector;
    std::vector<const ASTNode*> stack{&program};
    support::AddressSet seen;
    while (!stack.empty()) {
        const ASTNode* node = stack.back();
        stack.pop_back();
        // A node can be reached by more than one way, for example as a child and again through its
        // paragraph's statement list. The address set makes sure it is scanned once and that a
        // cycle could not keep the loop running. Null pointers are dropped here, so the pushes
        // below need no test.
        if (node == nullptr || !seen.insert(node)) continue;
        collector.collect(*node);
        for (const auto& child : node->children) stack.push_back(child.get());
        if (const auto* expression = models::node_cast<CobolExpression>(node)) {
            // Pushed by hand, as the walk does not rely on the condition tree being among the
            // children.
            stack.push_back(expression->condition_tree.get());
        }
        if (const auto* paragraph = models::node_cast<models::CobolParagraph>(node)) {
            for (const auto& statement : paragraph->statements) stack.push_back(statement.get());
        }
    }
    // The move is needed: a member of a local object is not moved on return by itself, and the
    // whole set would be copied.
    return std::move(collector.tokens);
}

// Decides both what is counted and what may be reported. An item that fails it still passes use on
// to its relatives.
bool is_named(const CobolDataItem& item) { return !item.name.empty() && !item.is_filler; }

}  // namespace

namespace detail {

const WordSet& NON_IDENTIFIER_WORDS() {
    // Built on the first call and kept for the life of the program; the language makes the
    // initialisation of a local static safe when several threads arrive at once.
    static const WordSet words = [] {
        std::vector<std::string_view> list;
        for (const auto& [word, type] : CobolLexer::KEYWORDS()) list.push_back(word);
        for (std::string_view word : CobolLexer::FIGURATIVE_CONSTANTS()) list.push_back(word);
        return WordSet(std::move(list));
    }();
    return words;
}

void add_identifier_tokens(std::string_view text, std::unordered_set<std::string>& out) {
    // The upper-cased token is built in one buffer kept by the thread, and copied into the set
    // only when it is new: most tokens are names met before.
    thread_local std::string key;
    // Nothing is filtered here: reserved words and numbers go in too, as a token matters only when
    // an item bears it. The text ws-x (IDX-1) = 'A-B' gives WS-X and IDX-1; the hyphen has no
    // blanks around it, so it belongs to the name, and the quoted part is skipped.
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\'' || c == '"') {
            // A doubled quote inside a literal needs no case of its own: 'IT''S' is read as two
            // literals side by side, and both are skipped.
            const std::size_t close = text.find(c, i + 1);
            // A quote that is never closed ends the scan. The tokens before it stay in the set,
            // and the rest of the text is taken as literal.
            if (close == std::string_view::npos) return;
            i = close + 1;
            continue;
        }
        if (!is_word_byte(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < text.size() && is_word_byte(static_cast<unsigned char>(text[i]))) ++i;
        support::upper_into(text.substr(start, i - start), key);
        if (!out.contains(key)) out.insert(key);
    }
}

}  // namespace detail

Json UnusedVariableItem::to_dict() const {
    Json out = Json::object();
    out["name"] = name;
    out["level"] = level;
    out["section"] = section;
    out["location"] = location.to_dict();
    return out;
}

Json UnusedVariableReport::to_dict() const {
    Json items = Json::array();
    for (const UnusedVariableItem& item : unused_items) items.push_back(item.to_dict());
    Json out = Json::object();
    out["unused_items"] = std::move(items);
    out["total_variables"] = total_variables;
    return out;
}

UnusedVariableReport UnusedVariableAnalyzer::analyze(const models::CobolProgram& program) const {
    FERROWICK_PROFILE_FUNCTION();
    UnusedVariableReport report;
    const auto data = program.data_division();
    // Without a DATA DIVISION the report stays empty with a total of 0, and the tree is not
    // walked.
    if (!data) return report;
    const std::unordered_set<std::string> used = referenced_names(program);
    // Tests the item itself and the level-88 names directly under it, not deeper descendants,
    // whose use arrives through the backward pass. A FILLER item can be used this way through a
    // condition name. Names are upper-cased because the tokens in the set are.
    auto directly_used = [&](const CobolDataItem& item) {
        if (is_named(item) && used.count(support::upper(item.name))) return true;
        for (const auto& child : item.children) {
            const auto* condition = models::node_cast<models::ConditionNameItem>(child.get());
            if (condition && used.count(support::upper(condition->name))) return true;
        }
        return false;
    };
    for (const auto& [key, section] : data->section_table()) {
        // Pre-order over each record, with the "an ancestor is used" mark carried down; the
        // "a descendant is used" mark then goes up in one backward pass, from each item to the
        // place of its parent (parents stand before their children).
        constexpr std::size_t NO_PARENT = static_cast<std::size_t>(-1);
        // One visited item. The parent is kept as an index rather than a pointer, because the
        // vector moves its entries as it grows.
        struct Entry {
            const CobolDataItem* item;
            std::size_t parent;  // its place in `order`
            bool ancestor_used;
        };
        std::vector<Entry> order;
        std::vector<bool> descendant_used;  // first: used itself
        std::vector<Entry> stack;
        // Pushed last to first, so that the first record is popped first and the report follows
        // the order of the data descriptions.
        for (auto it = section->fielddefs.rbegin(); it != section->fielddefs.rend(); ++it) {
            stack.push_back({it->get(), NO_PARENT, false});
        }
        while (!stack.empty()) {
            const Entry entry = stack.back();
            stack.pop_back();
            // Dropped before it takes a place in order, so no index ever points at a null item.
            if (entry.item == nullptr) continue;
            const bool used_here = directly_used(*entry.item);
            // Taken before the entry is added, so it is the entry's own index. The two vectors
            // grow together and share it.
            const std::size_t here = order.size();
            order.push_back(entry);
            descendant_used.push_back(used_here);
            const auto& children = entry.item->children;
            for (auto it = children.rbegin(); it != children.rend(); ++it) {
                if (const auto* child = models::node_cast<CobolDataItem>(it->get())) {
                    // The mark holds the use of the ancestors only, not of the item itself, which
                    // has its own in descendant_used.
                    stack.push_back({child, here, entry.ancestor_used || used_here});
                }
            }
        }
        // Take 01 REC with 05 GRP under it, holding 10 A and 10 B, where only A is named. The
        // places are 0 to 3 and the marks start as no, no, yes, no. Going backward, A marks GRP
        // and GRP marks REC. B stays unmarked and is reported, because a mark that came up from A
        // does not go down again to its sibling. The test comes before the decrement, so the
        // unsigned index ends at 0 without wrapping.
        for (std::size_t i = order.size(); i-- > 0;) {
            if (descendant_used[i] && order[i].parent != NO_PARENT) descendant_used[order[i].parent] = true;
        }
        for (std::size_t i = 0; i < order.size(); ++i) {
            const CobolDataItem& item = *order[i].item;
            // An unnamed item had its part in passing marks on, but is neither counted nor
            // reported.
            if (!is_named(item)) continue;
            ++report.total_variables;
            if (order[i].ancestor_used || descendant_used[i]) continue;
            // The name keeps its written case, unlike the upper-cased form used for the lookup. An
            // item with no location is reported at 0, 0.
            report.unused_items.push_back(
                {item.name, item.level, key, item.location.value_or(models::SourceLocation(0, 0))});
        }
    }
    return report;
}

}  // namespace ferrowick::analysis
