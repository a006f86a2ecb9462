/*
 * Builds, queries and serializes the tree of a parsed COBOL program: divisions hold sections and
 * paragraphs, which hold data items and statements. The add methods record a node twice, among the
 * generic children and in a typed list or table, because tree walks read the first and most
 * lookups by name the second. Queries by statement type or content start from get_all_statements,
 * which walks the PROCEDURE division, appends contained programs and caches the list until a
 * division or contained program is added. Writing goes through to_dict, while from_json checks a
 * document's shape and restores only the program's outline.
 */
#include "ferrowick/models/program.h"

#include <algorithm>
#include <stdexcept>
#include <typeinfo>

#include <nlohmann/json.hpp>

#include "ferrowick/models/embedquery.h"
#include "ferrowick/models/fielddefs.h"
#include "ferrowick/models/serialization.h"
#include "ferrowick/models/statements/base.h"
#include "ferrowick/models/statements.h"
#include "ferrowick/models/statements/call.h"
#include "ferrowick/support/addressset.h"
#include "ferrowick/support/errors.h"
#include "ferrowick/support/json.h"
#include "ferrowick/support/regex.h"
#include "ferrowick/support/text.h"
#include "ferrowick/support/wildcard.h"

namespace ferrowick::models {

using statements::ClauseName;
using statements::CobolStatement;

namespace {

// Location given to containers that are made on demand (WORKING-STORAGE, MAIN) and so have no
// source line of their own.
SourceLocation origin() { return SourceLocation(1, 1); }

// Model containers hold real nodes only.
template <class T>
void require_node(const std::shared_ptr<T>& node, const char* operation) {
    // Runs first in each add method, before anything is changed, so a refused node leaves the
    // children and the typed lists as they were. The operation name in the message tells which
    // container got the null.
    if (!node) throw std::invalid_argument(std::string(operation) + ": the node is null");
}

// The map forms of the children of `node` that are of kind T, in child order.
template <class T>
Json child_maps_of(const ASTNode& node) {
    Json maps = Json::array();
    for (const auto& child : node.children) {
        if (node_cast<T>(child.get()) != nullptr) maps.push_back(child->to_dict());
    }
    return maps;
}

// The entries a section or division holds as children only: the FILE-CONTROL SELECT entries
// and the EXEC SQL blocks of the DATA DIVISION, each list only when it has entries.
void add_child_entries(Json& out, const ASTNode& node) {
    Json selects = child_maps_of<statements::SelectStatement>(node);
    if (!selects.empty()) out["select_statements"] = std::move(selects);
    Json blocks = child_maps_of<ExecSQLStatement>(node);
    if (!blocks.empty()) out["exec_sql_statements"] = std::move(blocks);
}

// Contained programs nest at most this deep in the statement collection.
constexpr std::size_t MAX_PROGRAM_NESTING = 256;

}  // namespace

// ------------------------------------------------------------------ CobolSection

CobolSection::CobolSection(std::string section_name, SourceLocation location)
    : ASTNode("Section", std::move(location)), own_section_name_(std::move(section_name)) { set_kind(NodeKind::COBOL_SECTION); }

// The child list takes a copy of the pointer before the typed list takes the pointer itself by
// move; swapped, add_child would receive a null. Both lists then share the same node.
void CobolSection::add_paragraph(std::shared_ptr<CobolParagraph> paragraph) {
    require_node(paragraph, "CobolSection::add_paragraph");
    add_child(paragraph);
    paragraphs.push_back(std::move(paragraph));
}

// Holds top-level entries of the section only. Entries nested below an item are reached through
// that item, as get_fielddefs does.
void CobolSection::add_data_item(std::shared_ptr<CobolDataItem> data_item) {
    require_node(data_item, "CobolSection::add_data_item");
    add_child(data_item);
    fielddefs.push_back(std::move(data_item));
}

// Compares the name exactly, including case, and returns the first match in insertion order, so a
// later paragraph of the same name is not reachable this way.
std::shared_ptr<CobolParagraph> CobolSection::get_paragraph_by_name(std::string_view name) const {
    for (const auto& paragraph : paragraphs) {
        if (paragraph && paragraph->paragraph_name == name) return paragraph;
    }
    return nullptr;
}

Json CobolSection::to_dict() const {
    // Nine is the six entries written each time plus the three optional ones: the SELECT entries,
    // the EXEC SQL blocks and the RENAMES items.
    Json out = object_with_room(9);
    out["node_type"] = node_type();
    out["section_name"] = own_section_name_;
    out["location"] = location_dict();
    Json paragraph_maps = Json::array();
    for (const auto& paragraph : paragraphs) paragraph_maps.push_back(paragraph->to_dict());
    out["paragraphs"] = std::move(paragraph_maps);
    Json entry_maps = Json::array();
    for (const auto& entry : fielddefs) entry_maps.push_back(entry->to_dict());
    out["fielddefs"] = std::move(entry_maps);
    out["metadata"] = metadata_dict();
    add_child_entries(out, *this);
    // RENAMES items are held as children only and are picked by their node type text, so they do
    // not appear under "fielddefs". The key is left out when there are none.
    Json renames = Json::array();
    for (const auto& child : children) {
        if (child && child->node_type() == "RenamesItem") renames.push_back(child->to_dict());
    }
    if (!renames.empty()) out["renames_items"] = std::move(renames);
    return out;
}

// ------------------------------------------------------------------ CobolDivision

CobolDivision::CobolDivision(std::string division_name, SourceLocation location)
    : ASTNode("Division", std::move(location)), own_division_name_(std::move(division_name)) {
    set_kind(NodeKind::COBOL_DIVISION);
    set_division_context(own_division_name_, std::nullopt);
}

// For a PROCEDURE division without sections the direct paragraphs stand in for them, so a caller
// can iterate one list either way. With sections A and B the result is A, B, and the direct
// paragraphs are not included. Code that needs real sections only must use the section table or
// find_section.
std::vector<CobolProcedure> CobolDivision::sections() const {
    std::vector<CobolProcedure> out;
    if (own_division_name_ == "PROCEDURE" && sections_.empty()) {
        out.assign(paragraphs.begin(), paragraphs.end());
        return out;
    }
    out.reserve(sections_.size());
    for (const auto& [name, section] : sections_) out.push_back(section);
    return out;
}

void CobolDivision::add_section(std::shared_ptr<CobolSection> section) {
    require_node(section, "CobolDivision::add_section");
    add_child(section);
    // The key is read before the pointer is moved into the table. A section without a name is
    // filed under the empty string, so two such sections share one entry.
    std::string key = section->section_name().value_or("");
    // A repeated name takes over the existing entry at its old position, which keeps names unique
    // and the table in order of first appearance. The earlier section leaves the table but stays
    // among the children, so walks over the children still meet it.
    for (auto& entry : sections_) {
        if (entry.first == key) {
            entry.second = std::move(section);
            return;
        }
    }
    sections_.emplace_back(std::move(key), std::move(section));
}

void CobolDivision::add_paragraph(std::shared_ptr<CobolParagraph> paragraph) {
    require_node(paragraph, "CobolDivision::add_paragraph");
    add_child(paragraph);
    paragraphs.push_back(std::move(paragraph));
}

// Data items handed straight to a division go to its WORKING-STORAGE section, created on the first
// such call. The check has to come before the lookup: it is what guarantees that find_section
// returns a section to dereference.
void CobolDivision::add_data_item(std::shared_ptr<CobolDataItem> data_item) {
    require_node(data_item, "CobolDivision::add_data_item");
    if (!has_section("WORKING-STORAGE")) add_section(std::make_shared<CobolSection>("WORKING-STORAGE", origin()));
    find_section("WORKING-STORAGE")->add_data_item(std::move(data_item));
}

// Appends to the last paragraph held directly by the division; paragraphs inside its sections are
// not considered. When there is none, a paragraph named MAIN is created first, so back() is never
// called on an empty list.
void CobolDivision::add_statement(NodePtr statement) {
    require_node(statement, "CobolDivision::add_statement");
    if (paragraphs.empty()) add_paragraph(std::make_shared<CobolParagraph>("MAIN", origin()));
    paragraphs.back()->add_statement(std::move(statement));
}

// Sorts a procedure by its kind into the matching add method. A node of another kind is passed
// over without an error.
void CobolDivision::add_procedure(const NodePtr& procedure) {
    if (auto paragraph = node_cast<CobolParagraph>(procedure)) {
        add_paragraph(std::move(paragraph));
    } else if (auto section = node_cast<CobolSection>(procedure)) {
        add_section(std::move(section));
    }
}

// Looks at real sections only, by exact name. The paragraph fallback for PROCEDURE belongs to
// get_section_by_name, so has_section can be false for a name that get_section_by_name finds.
std::shared_ptr<CobolSection> CobolDivision::find_section(std::string_view name) const {
    for (const auto& [key, section] : sections_) {
        if (key == name) return section;
    }
    return nullptr;
}

// A real section wins over a direct paragraph of the same name, because the section table is
// searched first. The result can therefore be of either kind and needs a node_cast before section
// members are used.
CobolProcedure CobolDivision::get_section_by_name(std::string_view name) const {
    if (auto section = find_section(name)) return section;
    if (own_division_name_ == "PROCEDURE") {
        for (const auto& paragraph : paragraphs) {
            if (paragraph->paragraph_name == name) return paragraph;
        }
    }
    return nullptr;
}

bool CobolDivision::has_section(std::string_view name) const { return find_section(name) != nullptr; }

Json CobolDivision::to_dict() const {
    Json out = object_with_room(8);
    out["node_type"] = node_type();
    out["division_name"] = own_division_name_;
    out["location"] = location_dict();
    // Written from the section table, not from sections(), so for a PROCEDURE division with
    // paragraphs only this object stays empty and the paragraphs appear once, under their own key.
    Json section_maps = Json::object();
    for (const auto& [key, section] : sections_) section_maps[key] = section->to_dict();
    out["sections"] = std::move(section_maps);
    Json paragraph_maps = Json::array();
    for (const auto& paragraph : paragraphs) paragraph_maps.push_back(paragraph->to_dict());
    out["paragraphs"] = std::move(paragraph_maps);
    out["metadata"] = metadata_dict();
    add_child_entries(out, *this);
    return out;
}

// ------------------------------------------------------------------ CobolParagraph

CobolParagraph::CobolParagraph(std::string name, SourceLocation location)
    : ASTNode("Paragraph", std::move(location)), paragraph_name(name), own_section_name_(std::move(name)) { set_kind(NodeKind::COBOL_PARAGRAPH); }

// The statement ends up in both the children and the statement list. collect_statements reads both
// and drops the repeat by address.
void CobolParagraph::add_statement(NodePtr statement) {
    require_node(statement, "CobolParagraph::add_statement");
    add_child(statement);
    statements.push_back(std::move(statement));
}

Json CobolParagraph::to_dict() const {
    Json out = object_with_room(5);
    out["node_type"] = node_type();
    out["paragraph_name"] = paragraph_name;
    out["location"] = location_dict();
    Json statement_maps = Json::array();
    // The statement list is open to direct changes that bypass add_statement, so a null entry is
    // written as JSON null and the positions of the others are kept.
    for (const auto& statement : statements) statement_maps.push_back(statement ? statement->to_dict() : Json(nullptr));
    out["statements"] = std::move(statement_maps);
    out["metadata"] = metadata_dict();
    return out;
}

// ------------------------------------------------------------------ CobolProgram: divisions

CobolProgram::CobolProgram(std::string name, SourceLocation location)
    : ASTNode("Program", std::move(location)), program_name(std::move(name)) { set_kind(NodeKind::COBOL_PROGRAM); }

// Divisions come in the order in which their names were first added, which need not be the
// standard COBOL order; validate depends on that order being preserved.
std::vector<std::shared_ptr<CobolDivision>> CobolProgram::divisions() const {
    std::vector<std::shared_ptr<CobolDivision>> out;
    out.reserve(divisions_.size());
    for (const auto& [name, division] : divisions_) out.push_back(division);
    return out;
}

void CobolProgram::add_division(std::shared_ptr<CobolDivision> division) {
    require_node(division, "CobolProgram::add_division");
    add_child(division);
    std::string key = division->division_name().value_or("");
    // A division with a known name replaces the table entry in place, so names stay unique and the
    // order that validate checks does not shift. Unnamed divisions share the empty key.
    auto hit = std::find_if(divisions_.begin(), divisions_.end(), [&](const auto& entry) { return entry.first == key; });
    if (hit != divisions_.end()) {
        hit->second = std::move(division);
    } else {
        divisions_.emplace_back(std::move(key), std::move(division));
    }
    // The cached list was collected from the previous set of divisions; without this reset,
    // queries would go on answering from it.
    cached_all_statements_.reset();
}

void CobolProgram::add_contained_program(std::shared_ptr<CobolProgram> program) {
    require_node(program, "CobolProgram::add_contained_program");
    add_child(program);
    contained_programs.push_back(std::move(program));
    // Statements of contained programs are part of this program's list, so adding one outdates the
    // cache as well.
    cached_all_statements_.reset();
}

std::shared_ptr<CobolDivision> CobolProgram::get_division(std::string_view name) const {
    for (const auto& [key, division] : divisions_) {
        if (key == name) return division;
    }
    return nullptr;
}

bool CobolProgram::has_division(std::string_view name) const { return get_division(name) != nullptr; }

// ------------------------------------------------------------------ statement collection

namespace {

// What the statement walk needs to know of a node's class: whether it is a statement, and
// whether it is one of the model's own classes whose field() answers no clause name (so the
// walk need not ask it 17 times). Both follow from the exact class alone, so each class is
// looked at once per walk; a subclass of those classes may answer clause names and is asked.
class ClassFacts {
public:
    struct Facts {
        bool is_statement;
        bool no_clause_fields;
    };

    // Finds the facts by a linear search over the classes met so far, which stays short since a
    // tree has few distinct classes. The returned reference points into a growing vector, so it is
    // good only until the next call that meets a new class; the walk asks once per node and
    // finishes with the answer before asking again.
    const Facts& of(const ASTNode& node) {
        // Types are compared by address. Should one class have two type_info objects, the second
        // is simply looked up and stored again with equal facts, so the result does not change.
        const std::type_info* type = &typeid(node);
        for (const auto& [known, facts] : known_) {
            if (known == type) return facts;
        }
        const Facts facts{node_cast<CobolStatement>(&node) != nullptr, answers_no_clause_name(*type)};
        return known_.emplace_back(type, facts).second;
    }

private:
    // A class may stand here only while its field() gives no value for any clause name. If one of
    // them starts to answer such a name, it must leave this list, or the walk will no longer reach
    // the nodes held there. Exact types are compared, so subclasses do not match.
    static bool answers_no_clause_name(const std::type_info& type) {
        using namespace statements;
        return type == typeid(ConditionalExpression) || type == typeid(ArithmeticExpression) ||
               type == typeid(LogicalExpression) || type == typeid(CobolExpression) ||
               type == typeid(FunctionCall) || type == typeid(CobolParagraph) || type == typeid(CobolSection) ||
               type == typeid(CobolDivision) || type == typeid(CobolProgram);
    }

    std::vector<std::pair<const std::type_info*, Facts>> known_;
};

// Pre-order walk of the PROCEDURE division: a node, then its children, then (for a paragraph)
// its statement list, then the lists held under the clause names. Each node once, at the first
// place it is reached. Keeps its own stack, so deep nesting cannot exhaust the call stack.
// The walk holds plain addresses (every node stays owned by the tree while it runs); only the
// statements it keeps take a share of their node.
void collect_statements(const NodePtr& root, StatementList& out) {
    support::AddressSet visited;
    ClassFacts classes;
    std::vector<const ASTNode*> stack{root.get()};
    std::vector<const ASTNode*> next;  // what the current node leads to, in walk order
    // Keeps nodes obtained from field() alive to the end of the walk. If such a node were freed
    // earlier, its address could dangle on the stack, or be reused by another node that `visited`
    // would then wrongly take as seen.
    NodeList kept;
    auto lead_to = [&](const NodeList& nodes) {
        for (const NodePtr& each : nodes) next.push_back(each.get());
    };
    while (!stack.empty()) {
        const ASTNode* node = stack.back();
        stack.pop_back();
        // Nodes are marked when taken off the stack, not when put on it. A node can wait there
        // twice, once as a later sibling and once deeper under an earlier one; marking on the way
        // out lets the place that comes first in pre-order win.
        if (node == nullptr || !visited.insert(node)) continue;
        const ClassFacts::Facts& facts = classes.of(*node);
        const auto* statement = facts.is_statement ? static_cast<const CobolStatement*>(node) : nullptr;
        if (statement != nullptr) {
            // The list needs a shared handle, which the plain address cannot give, so the node
            // hands out its own. This requires nodes to be owned by a shared_ptr. The const_cast
            // only undoes the const view used by the walk.
            NodePtr owned = std::const_pointer_cast<ASTNode>(node->shared_from_this());
            out.push_back(std::static_pointer_cast<CobolStatement>(std::move(owned)));
        }

        next.clear();
        lead_to(node->children);
        // Children were queued just before, so statements present in both lists keep their place
        // among the children; this adds those that are in the statement list alone.
        if (auto* paragraph = node_cast<CobolParagraph>(node); paragraph && node->node_type() == "Paragraph") {
            lead_to(paragraph->statements);
        }
        // Clause lists are visited in the order of their index, which fixes the order of nested
        // statements in the result. Statements offer each list by pointer without a copy; other
        // nodes are asked through field() by name.
        for (std::size_t i = 0; i < statements::CLAUSE_COUNT; ++i) {
            if (statement != nullptr) {
                if (const NodeList* held = statement->clause(static_cast<ClauseName>(i)); held && !held->empty()) {
                    lead_to(*held);
                }
                // A statement never goes on to the field() lookup below: clause() has already
                // answered for this index, and a null or empty list just means there is nothing to
                // follow.
                continue;
            }
            if (facts.no_clause_fields) break;
            auto value = node->field(statements::CLAUSE_NAMES[i]);
            if (!value) continue;
            // A value handed out by name is a copy: its nodes are kept for the rest of the walk.
            if (auto* list = std::get_if<NodeList>(&*value)) {
                lead_to(*list);
                kept.insert(kept.end(), list->begin(), list->end());
            } else if (auto* single = std::get_if<NodePtr>(&*value); single && *single) {
                next.push_back(single->get());
                kept.push_back(*single);
            }
        }
        // Pushed back to front so that the first entry is popped first. With next = A, B the stack
        // receives B, then A; A and all below it are handled before B. Null entries are dropped
        // here, and the visited check merely saves stack space, as the test after popping decides.
        for (auto it = next.rbegin(); it != next.rend(); ++it) {
            if (*it && !visited.contains(*it)) stack.push_back(*it);
        }
    }
}

// Counts how many contained-program calls are active on this thread and limits the recursion of
// get_all_statements and to_dict, which call themselves once per level. Both share the one
// counter. It must live as a local variable for the whole call, so that the count falls again on
// return and on an exception.
class NestingGuard {
public:
    NestingGuard() {
        if (++depth() > MAX_PROGRAM_NESTING) {
            // An exception from a constructor means the destructor will not run, so the increment
            // has to be taken back here; otherwise the thread would keep a count too high. With
            // the limit of 256, the 256th level is accepted and the 257th throws.
            --depth();
            throw std::length_error("contained programs nest deeper than " + std::to_string(MAX_PROGRAM_NESTING) +
                                    " levels");
        }
    }
    ~NestingGuard() { --depth(); }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    static std::size_t& depth() {
        thread_local std::size_t value = 0;  // each thread parses on its own
        return value;
    }
};

}  // namespace

// Gives this program's own statements in walk order, followed by those of each contained program
// in the order they were added. Only adding a division or contained program to this very program
// drops its cache, so the tree, including the contained programs, should be complete before the
// first call.
SharedStatementList CobolProgram::get_all_statements() const {
    if (cached_all_statements_) return cached_all_statements_;
    // Placed after the cache test, so a cached answer costs no nesting level and cannot fail on
    // depth.
    NestingGuard guard;
    auto result = std::make_shared<StatementList>();
    if (auto procedure = get_division("PROCEDURE")) collect_statements(procedure, *result);
    for (const auto& program : contained_programs) {
        if (!program) continue;
        auto nested = program->get_all_statements();
        result->insert(result->end(), nested->begin(), nested->end());
    }
    // Stored only once the list is complete: if a contained program throws, no partial list is
    // left behind. From here on the caller and the cache share one list.
    cached_all_statements_ = result;
    return result;
}

}  // namespace ferrowick::models

namespace ferrowick::models {

// ------------------------------------------------------------------ queries

std::vector<std::shared_ptr<CobolDataItem>> CobolProgram::get_fielddefs() const {
    std::vector<std::shared_ptr<CobolDataItem>> out;
    auto data = get_division("DATA");
    if (!data) return out;
    for (const auto& [key, section] : data->section_table()) {
        out.insert(out.end(), section->fielddefs.begin(), section->fielddefs.end());
        for (const auto& entry : section->fielddefs) {
            auto below = entry->get_all_children();
            out.insert(out.end(), below.begin(), below.end());
        }
    }
    return out;
}

// Both filters are optional and an item must pass those that are given; with neither, the whole
// get_fielddefs list is returned. The pattern is built once, ahead of the loop, and the items are
// moved because the list being read is a temporary one.
std::vector<std::shared_ptr<CobolDataItem>> CobolProgram::find_fielddefs(const std::optional<std::string>& name_pattern,
                                                                        std::optional<std::int64_t> level) const {
    std::optional<support::WildcardPattern> pattern;
    if (name_pattern) pattern.emplace(*name_pattern);
    std::vector<std::shared_ptr<CobolDataItem>> out;
    for (auto& entry : get_fielddefs()) {
        if (pattern && !pattern->matches(entry->name)) continue;
        if (level && entry->level != *level) continue;
        out.push_back(std::move(entry));
    }
    return out;
}

// Order matters to callers of find_procedures too: sections first, then the division's direct
// paragraphs, then the paragraphs inside each section. Reading the section table rather than
// sections() keeps direct paragraphs from being listed twice when there are no sections.
std::vector<CobolProcedure> CobolProgram::get_procedures() const {
    std::vector<CobolProcedure> out;
    auto procedure = get_division("PROCEDURE");
    if (!procedure) return out;
    for (const auto& [key, section] : procedure->section_table()) out.push_back(section);
    out.insert(out.end(), procedure->paragraphs.begin(), procedure->paragraphs.end());
    for (const auto& [key, section] : procedure->section_table()) {
        out.insert(out.end(), section->paragraphs.begin(), section->paragraphs.end());
    }
    return out;
}

std::vector<CobolProcedure> CobolProgram::find_procedures(const std::optional<std::string>& proc_type,
                                                          const std::optional<std::string>& name_pattern) const {
    std::optional<support::WildcardPattern> pattern;
    if (name_pattern) pattern.emplace(*name_pattern);
    std::vector<CobolProcedure> out;
    for (auto& procedure : get_procedures()) {
        auto* paragraph = node_cast<CobolParagraph>(procedure.get());
        auto* section = node_cast<CobolSection>(procedure.get());
        // Only the exact texts PARAGRAPH and SECTION filter by kind. An absent type, or another
        // text, equals neither and lets both kinds through.
        if (proc_type == "PARAGRAPH" && paragraph == nullptr) continue;
        if (proc_type == "SECTION" && section == nullptr) continue;
        if (pattern) {
            // A paragraph is matched by its own name first; a section, or a paragraph with an
            // empty name, by section_name(). A procedure that still has no name cannot be tested
            // and is kept in the result.
            std::optional<std::string> name;
            if (paragraph != nullptr && !paragraph->paragraph_name.empty()) {
                name = paragraph->paragraph_name;
            } else {
                name = procedure->section_name();
            }
            if (name && !name->empty() && !pattern->matches(*name)) continue;
        }
        out.push_back(std::move(procedure));
    }
    return out;
}

// Without a type the shared cached list itself is returned, not a copy; with a type a new list is
// built. The type must match the statement's text exactly, for example EXEC-SQL with the hyphen.
SharedStatementList CobolProgram::find_statements(const std::optional<std::string>& stmt_type) const {
    auto all = get_all_statements();
    if (!stmt_type) return all;
    auto out = std::make_shared<StatementList>();
    for (const auto& statement : *all) {
        if (statement->statement_type == *stmt_type) out->push_back(statement);
    }
    return out;
}

// Searches by substring and case-sensitively: looking for AMT also finds a statement whose operand
// is TOTAL-AMT. An empty name matches each statement that has at least one operand.
StatementList CobolProgram::find_statements_using_variable(std::string_view variable_name) const {
    StatementList out;
    // The pointer returned here is a temporary; it is the program's cache that keeps the list
    // alive during the loop. Nothing in the body may therefore reset that cache, as adding a
    // division would.
    for (const auto& statement : *get_all_statements()) {
        for (const auto& operand : statement->operands) {
            if (operand.find(variable_name) != std::string::npos) {
                out.push_back(statement);
                // One matching operand is enough; going on could add the same statement again.
                break;
            }
        }
    }
    return out;
}

std::vector<NodePtr> CobolProgram::get_nodes_in_division(std::string_view division_name,
                                                         const std::optional<std::string>& node_type) const {
    std::vector<NodePtr> out;
    // The traversal that yields owning pointers starts from a shared handle, so the program must
    // itself be held by a shared_ptr; otherwise shared_from_this throws.
    auto self = std::const_pointer_cast<ASTNode>(shared_from_this());
    for (auto& node : self->traverse_depth_first()) {
        // The division is read from the context recorded on the node itself, not worked out from
        // its position in the tree. A node that has no division recorded does not match.
        if (node->division_name() != division_name) continue;
        if (node_type && node->node_type() != *node_type) continue;
        out.push_back(std::move(node));
    }
    return out;
}

// Differs from get_all_statements in its route: it follows the general depth-first traversal and
// filters by recorded division, it works for divisions other than PROCEDURE, and it is computed
// anew on each call.
StatementList CobolProgram::get_statements_in_division(std::string_view division_name) const {
    StatementList out;
    auto self = std::const_pointer_cast<ASTNode>(shared_from_this());
    for (auto& node : self->traverse_depth_first()) {
        // The kind is checked first because the static cast below is only valid for nodes that
        // really are statements.
        if (node_cast<CobolStatement>(node.get()) == nullptr) continue;
        if (node->division_name() != division_name) continue;
        out.push_back(std::static_pointer_cast<CobolStatement>(node));
    }
    return out;
}

// ------------------------------------------------------------------ embedded technologies

namespace {

bool any_of_type(const StatementList& list, std::string_view type) {
    return std::any_of(list.begin(), list.end(), [&](const StatementPtr& s) { return s->statement_type == type; });
}

StatementList all_of_type(const StatementList& list, std::string_view type) {
    StatementList out;
    for (const auto& statement : list) {
        if (statement->statement_type == type) out.push_back(statement);
    }
    return out;
}

// Looks for the interface names in any operand of a CALL, upper-cased and by substring, so quotes
// do not matter: 'cbltdli' becomes 'CBLTDLI' and matches.
bool passes_ims_interface(const CobolStatement& statement) {
    if (statement.statement_type != "CALL") return false;
    for (const auto& operand : statement.operands) {
        const std::string up = support::upper(operand);
        for (std::string_view name : {"CBLTDLI", "AIBTDLI", "CEETDLI"}) {
            if (up.find(name) != std::string::npos) return true;
        }
    }
    return false;
}

// The text of a field when the statement has it and it holds a text.
std::optional<std::string> text_field(const CobolStatement& statement, std::string_view name) {
    // Two cases give no text: the statement does not know the field, or the field holds something
    // other than a string. Callers need not tell them apart.
    auto value = statement.field(name);
    if (!value) return std::nullopt;
    if (auto* text = std::get_if<std::string>(&*value)) return *text;
    return std::nullopt;
}

// Quotes are stripped first, since the prefix test would otherwise see the quote: "'ceedays'"
// becomes CEEDAYS and passes. Any name starting with CEE counts, including CEETDLI, which
// passes_ims_interface recognizes too, so one CALL can appear in both results.
bool is_cee(std::string_view name) {
    return support::upper(support::strip_view(name, "\"'")).starts_with("CEE");
}

// The target name decides first. Only when it does not start with CEE and the call is dynamic are
// the possible values consulted, and one match among them is enough.
bool targets_le_service(const CobolStatement& statement) {
    if (statement.statement_type != "CALL") return false;
    std::optional<std::string> called;
    bool dynamic = false;
    std::vector<std::string> possible;
    // A CallStatement is read through its members. A CALL represented by another statement class
    // is read through field(), where a missing value or one of another type leaves the default: no
    // name, not dynamic, no possible values.
    if (auto* call = node_cast<statements::CallStatement>(&statement)) {
        called = call->called_program;
        dynamic = call->is_dynamic;
        possible = call->possible_values;
    } else {
        called = text_field(statement, "called_program");
        if (auto value = statement.field("is_dynamic")) {
            if (auto* flag = std::get_if<bool>(&*value)) dynamic = *flag;
        }
        if (auto value = statement.field("possible_values")) {
            if (auto* list = std::get_if<std::vector<std::string>>(&*value)) possible = *list;
        }
    }
    if (called && is_cee(*called)) return true;
    if (!dynamic) return false;
    return std::any_of(possible.begin(), possible.end(), [](const std::string& v) { return is_cee(v); });
}

}  // namespace

bool CobolProgram::has_sql() const { return any_of_type(*get_all_statements(), "EXEC-SQL"); }
bool CobolProgram::has_cics() const { return any_of_type(*get_all_statements(), "EXEC-CICS"); }
// True for EXEC IMS blocks and also for a program with a DLITCBL entry point. In the second case
// get_ims_statements can still be empty, as it lists EXEC IMS statements only.
bool CobolProgram::has_ims() const {
    return any_of_type(*get_all_statements(), "EXEC-IMS") || is_ims_dlitcbl_program();
}
StatementList CobolProgram::get_embedquery() const { return all_of_type(*get_all_statements(), "EXEC-SQL"); }
StatementList CobolProgram::get_cics_statements() const { return all_of_type(*get_all_statements(), "EXEC-CICS"); }
StatementList CobolProgram::get_ims_statements() const { return all_of_type(*get_all_statements(), "EXEC-IMS"); }

bool CobolProgram::uses_ims_interface() const {
    const auto all = get_all_statements();
    return std::any_of(all->begin(), all->end(), [](const StatementPtr& s) { return passes_ims_interface(*s); });
}

StatementList CobolProgram::get_ims_interface_calls() const {
    StatementList out;
    for (const auto& statement : *get_all_statements()) {
        if (passes_ims_interface(*statement)) out.push_back(statement);
    }
    return out;
}

StatementList CobolProgram::get_entry_statements() const {
    StatementList out;
    for (const auto& statement : *get_all_statements()) {
        if (node_cast<statements::EntryStatement>(statement.get()) != nullptr) out.push_back(statement);
    }
    return out;
}

// The static cast is valid because get_entry_statements keeps EntryStatement nodes only. An entry
// without a name is compared as an empty text, and the whole upper-cased name must equal DLITCBL.
bool CobolProgram::is_ims_dlitcbl_program() const {
    for (const auto& statement : get_entry_statements()) {
        const auto& entry = static_cast<const statements::EntryStatement&>(*statement);
        if (support::upper(entry.entry_name.value_or("")) == "DLITCBL") return true;
    }
    return false;
}

StatementList CobolProgram::get_le_callable_service_calls() const {
    StatementList out;
    for (const auto& statement : *get_all_statements()) {
        if (targets_le_service(*statement)) out.push_back(statement);
    }
    return out;
}

bool CobolProgram::uses_language_environment() const { return !get_le_callable_service_calls().empty(); }

// Lists one upper-cased name per use, in statement order, so a function used in two statements
// appears twice. For the text "FUNCTION MAX(A FUNCTION MIN(B C))" the matches are MAX and MIN.
std::vector<std::string> CobolProgram::get_intrinsic_function_usages() const {
    // Static, so the pattern is compiled once, on the first call. The space after FUNCTION is
    // optional in the pattern, so operand text written without it is recognized as well.
    static const support::Regex FUNCTION_RE(R"(FUNCTION\s*([A-Z][A-Z0-9-]*))", support::RegexFlags::IGNORECASE);
    std::vector<std::string> out;
    std::vector<std::string> texts;
    for (const auto& statement : *get_all_statements()) {
        texts.clear();
        // An operand, the expression and the source of one statement can hold the same text;
        // skipping equal texts keeps one use from being counted twice. The list is cleared for
        // each statement, so repeats across statements do count.
        auto collect = [&](const std::string& text) {
            if (text.empty() || std::find(texts.begin(), texts.end(), text) != texts.end()) return;
            texts.push_back(text);
        };
        for (const auto& operand : statement->operands) collect(operand);
        if (auto expression = text_field(*statement, "expression")) collect(*expression);
        if (auto source = text_field(*statement, "source")) collect(*source);
        for (const auto& text : texts) {
            for (const auto& match : FUNCTION_RE.finditer(text)) {
                out.push_back(support::upper(match.group_or(1, "")));
            }
        }
    }
    return out;
}

bool CobolProgram::uses_intrinsic_functions() const { return !get_intrinsic_function_usages().empty(); }

// ------------------------------------------------------------------ validation and statistics

namespace {
constexpr std::string_view STANDARD_ORDER[] = {"IDENTIFICATION", "ENVIRONMENT", "DATA", "PROCEDURE"};

std::string list_text(const std::vector<std::string>& names) {
    std::string out = "[";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += ", ";
        out += "'" + names[i] + "'";
    }
    return out + "]";
}
}  // namespace

// Errors mark what a program cannot lack, warnings what is unusual; all findings are gathered
// instead of stopping at the first. A missing IDENTIFICATION division is reported alone, without a
// second error for the missing PROGRAM-ID that belongs in it.
ValidationResult CobolProgram::validate() const {
    ValidationResult result;
    if (!has_division("IDENTIFICATION")) {
        result.add_error("Missing required IDENTIFICATION DIVISION");
    } else if (program_name.empty()) {
        result.add_error("Missing PROGRAM-ID in IDENTIFICATION DIVISION");
    }
    std::vector<std::string> found;
    for (const auto& [key, division] : divisions_) {
        if (std::find(std::begin(STANDARD_ORDER), std::end(STANDARD_ORDER), key) != std::end(STANDARD_ORDER)) {
            found.push_back(key);
        }
    }
    // The same divisions as in `found`, but in standard order, so the two lists differ only if the
    // order does. With DATA added before IDENTIFICATION, found is ['DATA', 'IDENTIFICATION'] and
    // expected the reverse, which gives the warning. Divisions with other names are in neither
    // list.
    std::vector<std::string> expected;
    for (auto name : STANDARD_ORDER) {
        if (has_division(name)) expected.emplace_back(name);
    }
    if (found != expected) {
        result.add_warning("Divisions not in standard order. Found: " + list_text(found) +
                           ", Expected: " + list_text(expected));
    }
    for (const auto& [key, division] : divisions_) result.extend(_validate_division(*division));
    return result;
}

// Checks only DATA and PROCEDURE; other divisions give an empty result. A DATA division needs a
// real section here, as sections() falls back to paragraphs for PROCEDURE alone.
ValidationResult CobolProgram::_validate_division(const CobolDivision& division) const {
    ValidationResult result;
    const auto name = division.division_name();
    if (name == "DATA") {
        if (division.sections().empty()) result.add_warning("DATA DIVISION has no sections");
    } else if (name == "PROCEDURE") {
        if (division.paragraphs.empty() && division.sections().empty()) {
            result.add_warning("PROCEDURE DIVISION is empty");
        }
    }
    return result;
}

// The counts are taken on the first call and kept, so the tree should be complete by then. The
// reference points into the stored object owned by this program.
const Json& CobolProgram::get_statistics() const {
    if (!statistics_) _calculate_statistics();
    return *statistics_;
}

void CobolProgram::_calculate_statistics() const {
    std::int64_t total_lines = 0, data_items = 0, procedures = 0, statement_count = 0;
    traverse_depth_first([&](const ASTNode& node) {
        if (node.location) total_lines = std::max<std::int64_t>(total_lines, node.location->line);
        // The kinds are tested in a chain, so a node is counted at most once. Sections and
        // paragraphs both count as procedures.
        if (node_cast<CobolDataItem>(&node) != nullptr) {
            ++data_items;
        } else if (node_cast<CobolParagraph>(&node) != nullptr ||
                   node_cast<CobolSection>(&node) != nullptr) {
            ++procedures;
        } else if (node.node_type() == "Statement") {
            ++statement_count;
        }
    });
    auto stats = std::make_shared<Json>(Json::object());
    (*stats)["total_lines"] = total_lines;
    (*stats)["data_item_count"] = data_items;
    (*stats)["procedure_count"] = procedures;
    (*stats)["statement_count"] = statement_count;
    (*stats)["division_count"] = static_cast<std::int64_t>(divisions_.size());
    // Stored only after the object is filled, so get_statistics never sees a half-built one. The
    // method is const and can still fill this cache.
    statistics_ = std::move(stats);
}

// ------------------------------------------------------------------ serialization

Json CobolProgram::to_dict() const { return to_dict(SerializationConfig{}); }

Json CobolProgram::to_dict(const SerializationConfig& config) const {
    // Contained programs are written by a recursive call below; the guard turns too deep a nesting
    // into an exception.
    NestingGuard guard;
    Json out = object_with_room(5);
    out["node_type"] = node_type();
    out["program_name"] = program_name;
    Json division_maps = Json::object();
    for (const auto& [key, division] : divisions_) division_maps[key] = division->to_dict();
    out["divisions"] = std::move(division_maps);
    if (!contained_programs.empty()) {
        Json programs = Json::array();
        // The same configuration is handed down, so locations and metadata are present or absent
        // at all levels alike.
        for (const auto& program : contained_programs) programs.push_back(program->to_dict(config));
        out["contained_programs"] = std::move(programs);
    }
    if (config.include_source_locations) out["location"] = location_dict();
    if (config.include_metadata) {
        Json meta = Json::object();
        meta["statistics"] = get_statistics();
        meta["parser_version"] = "1.0.0";
        meta["created_at"] = "2024-01-01T00:00:00Z";
        // The program's own metadata is written after the defaults, so an entry with the same key,
        // such as parser_version, replaces the default. The source_locations mark is set last and
        // wins over both.
        for (const auto& [key, value] : metadata().items()) meta[key] = value;
        if (config.include_source_locations) meta["source_locations"] = true;
        out["metadata"] = std::move(meta);
    }
    return out;
}

std::string CobolProgram::to_json() const { return to_json(2); }

// An indent may be chosen only together with the default configuration; the overload that takes a
// configuration fixes the indent at 2.
std::string CobolProgram::to_json(int indent) const {
    return support::dumps(to_dict(SerializationConfig{}), {.indent = indent});
}

std::string CobolProgram::to_json(const SerializationConfig& config) const {
    return support::dumps(to_dict(config), {.indent = 2});
}

namespace {

// Documents are read with this nesting limit. Reading never recurses on the document, and a
// program's own map nests one level per term of an AND/OR chain, which the parser does not
// bound; so the limit only guards memory and stands far above any program of real size.
constexpr std::size_t FROM_JSON_MAX_DEPTH = std::size_t{1} << 20;
// The parts the reader keeps (the program's metadata) are copied and rendered again later,
// which recurses per level: they may nest no deeper than this.
constexpr std::size_t KEPT_VALUE_MAX_DEPTH = support::JSON_MAX_DEPTH;

// How deep `value` nests (a scalar is 0), measured without recursion.
std::size_t nesting_depth(const Json& value) {
    // Uses its own work list because the documents it measures may be nested far deeper than the
    // call stack allows. An empty list has depth 1; {"a": [1]} has depth 2: the object at level 0
    // gives 1, the list at level 1 gives 2, and the number adds nothing.
    std::size_t deepest = 0;
    std::vector<std::pair<const Json*, std::size_t>> work{{&value, 0}};
    while (!work.empty()) {
        // Copied out before pop_back, which destroys the entry.
        auto [node, depth] = work.back();
        work.pop_back();
        if (!node->is_structured()) continue;
        deepest = std::max(deepest, depth + 1);
        for (const Json& child : *node) work.emplace_back(&child, depth + 1);
    }
    return deepest;
}

const Json& member_object(const Json& holder, const char* key, const char* where) {
    // The key must be present: at() throws the JSON library's own exception otherwise, so callers
    // test contains() first. The returned reference points into `holder`, which must outlive it.
    const Json& value = holder.at(key);
    if (!value.is_object()) {
        throw ValueError(std::string("'") + key + "' of " + where + " must be a JSON object, got " + value.type_name());
    }
    return value;
}

SourceLocation read_location(const Json& holder, const char* where) {
    if (!holder.contains("location")) return SourceLocation(1, 1);
    const Json& location = member_object(holder, "location", where);
    auto coordinate = [&](const char* key) -> std::int64_t {
        if (!location.contains(key)) throw ValueError(std::string("'location' of ") + where + " has no '" + key + "'");
        const Json& value = location.at(key);
        if (!value.is_number_integer()) {
            throw ValueError(std::string("'") + key + "' of the location of " + where + " must be an integer, got " +
                             value.type_name());
        }
        // Values above the signed maximum are stored as unsigned and would change their value in
        // the conversion below. 9223372036854775807 is accepted, 9223372036854775808 is refused.
        if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
            throw ValueError(std::string("'") + key + "' of the location of " + where + " is out of range");
        }
        return value.get<std::int64_t>();
    };
    std::int64_t line = coordinate("line");
    std::int64_t column = coordinate("column");
    return SourceLocation(line, column);
}

}  // namespace

std::shared_ptr<CobolProgram> CobolProgram::from_json(std::string_view json_str) {
    // Outside the try block, so errors raised while parsing the text reach the caller as
    // support::loads throws them; only errors from reading the parsed document are converted
    // below.
    Json data = support::loads(json_str, FROM_JSON_MAX_DEPTH);
    try {
        return program_from_document(data);
    } catch (const Json::exception& e) {
        // Not expected after the shape checks; still no error of the JSON library escapes.
        throw ValueError(std::string("a program document of the wrong shape: ") + e.what());
    }
}

// Restores the name, the location, the divisions with their names and locations, and the program's
// metadata. Sections, paragraphs, statements and contained programs in the document are not
// rebuilt, so a restored DATA division has no sections and validate warns about it. The document
// is taken by non-const reference because metadata values are moved out of it.
std::shared_ptr<CobolProgram> CobolProgram::program_from_document(Json& data) {
    if (!data.is_object()) throw ValueError(std::string("a program document must be a JSON object, got ") + data.type_name());
    std::string name;
    if (data.contains("program_name")) {
        const Json& value = data.at("program_name");
        // A null name is treated like an absent one: the program gets an empty name, which
        // validate then reports if there is an IDENTIFICATION division.
        if (value.is_null()) {
            // a program written without a name
        } else if (!value.is_string()) throw ValueError(std::string("'program_name' must be a text, got ") + value.type_name());
        else name = value.get<std::string>();
    }
    auto program = std::make_shared<CobolProgram>(std::move(name), read_location(data, "the program"));
    if (data.contains("divisions")) {
        for (const auto& [division_name, division_map] : member_object(data, "divisions", "the program").items()) {
            if (!division_map.is_object()) {
                throw ValueError("division '" + division_name + "' must be a JSON object, got " + division_map.type_name());
            }
            // A named local, because read_location takes a C string and the text behind it must
            // last for the whole call.
            const std::string where = "division '" + division_name + "'";
            program->add_division(std::make_shared<CobolDivision>(division_name, read_location(division_map, where.c_str())));
        }
    }
    if (data.contains("metadata")) {
        // Called for its type check only. The loop below needs a non-const reference in order to
        // move values out, which member_object does not give.
        member_object(data, "metadata", "the program");
        Json& metadata_map = data.at("metadata");
        for (auto it = metadata_map.begin(); it != metadata_map.end(); ++it) {
            const std::string& key = it.key();
            Json& value = it.value();
            // to_dict produces these four keys itself; taking them over as metadata would let old
            // statistics replace the freshly computed ones on the next write.
            if (key == "statistics" || key == "parser_version" || key == "created_at" || key == "source_locations") continue;
            // Depth equal to the limit is already refused, so the deepest value accepted nests one
            // level less. The check comes before the move, as later copying and rendering recurse
            // on the value.
            if (nesting_depth(value) >= KEPT_VALUE_MAX_DEPTH) {
                throw support::JsonError("metadata '" + key + "' nested deeper than " +
                                             std::to_string(KEPT_VALUE_MAX_DEPTH) + " levels",
                                         0);
            }
            program->set_metadata(key, std::move(value));  // moved: a copy recurses per level
        }
    }
    return program;
}

// ------------------------------------------------------------------ CobolFileDescription

CobolFileDescription::CobolFileDescription(std::string name, SourceLocation location, std::string type)
    : ASTNode("FileDescription", std::move(location)), file_name(std::move(name)), record_type(std::move(type)) { set_kind(NodeKind::COBOL_FILE_DESCRIPTION); }

// Stores a range only when both bounds are known, and the plain count otherwise, which may itself
// be unset. The form not chosen keeps its earlier value, and to_dict gives the plain count
// precedence.
void CobolFileDescription::set_block_contains(const SizeClause& sizes, std::optional<std::string> unit) {
    if (sizes.min_count && sizes.max_count) {
        block_contains_min = sizes.min_count;
        block_contains_max = sizes.max_count;
    } else {
        block_contains = sizes.count;
    }
    block_contains_unit = std::move(unit);
}

// Follows the same choice between range and count as set_block_contains. The DEPENDING ON name is
// stored in both cases but written by to_dict only with a range.
void CobolFileDescription::set_record_contains(const SizeClause& sizes, std::optional<std::string> depending_on) {
    if (sizes.min_count && sizes.max_count) {
        record_contains_min = sizes.min_count;
        record_contains_max = sizes.max_count;
    } else {
        record_contains = sizes.count;
    }
    record_varying_depending_on = std::move(depending_on);
}

void CobolFileDescription::set_label_records(std::string value) { label_records = std::move(value); }

void CobolFileDescription::set_linage(std::optional<LinageValue> value, std::optional<LinageValue> footing,
                                      std::optional<LinageValue> top, std::optional<LinageValue> bottom) {
    linage_value = std::move(value);
    linage_footing = std::move(footing);
    linage_top = std::move(top);
    linage_bottom = std::move(bottom);
}

void CobolFileDescription::set_code_set(std::string code_set_name, std::optional<std::string> for_alphanumeric,
                                        std::optional<std::string> for_national) {
    code_set = std::move(code_set_name);
    code_set_for_alphanumeric = std::move(for_alphanumeric);
    code_set_for_national = std::move(for_national);
}

// Stored in upper case, so readers can compare it without regard to how the source spelled it.
void CobolFileDescription::set_recording_mode(std::string_view mode) { recording_mode = support::upper(mode); }

namespace {
using statements::detail::int_json;
using statements::detail::text_json;
Json opt(const std::optional<std::int64_t>& v) { return int_json(v); }
Json opt(const std::optional<std::string>& v) { return text_json(v); }
Json opt(const std::optional<CobolFileDescription::LinageValue>& v) {
    // An unset value becomes JSON null, which keeps the key present inside groups such as
    // "linage". The visit then writes whichever type the value holds.
    if (!v) return nullptr;
    return std::visit([](const auto& x) { return Json(x); }, *v);
}
// An empty text counts as absent, so to_dict leaves the key out just as for an unset value.
bool filled(const std::optional<std::string>& v) { return v && !v->empty(); }
}  // namespace

Json CobolFileDescription::to_dict() const {
    Json out = Json::object();
    out["node_type"] = node_type();
    out["file_name"] = file_name;
    out["record_type"] = record_type;
    // Holds the number of records; the records themselves follow under "data_record_details".
    // field("data_records"), by contrast, returns the nodes.
    out["data_records"] = static_cast<std::int64_t>(data_records.size());
    Json details = Json::array();
    for (const auto& record : data_records) details.push_back(record ? record->to_dict() : Json(nullptr));
    out["data_record_details"] = std::move(details);
    out["location"] = location_dict();
    out["metadata"] = metadata_dict();
    // Exactly one form is written: the count if it is set, otherwise the range, which is
    // recognized by its lower bound. With neither, the key is left out, and the unit with it.
    if (block_contains) {
        out["block_contains"] = Json{{"count", *block_contains}, {"unit", opt(block_contains_unit)}};
    } else if (block_contains_min) {
        out["block_contains"] = Json{{"min", *block_contains_min}, {"max", opt(block_contains_max)}, {"unit", opt(block_contains_unit)}};
    }
    if (record_contains) {
        out["record_contains"] = Json{{"count", *record_contains}};
    } else if (record_contains_min) {
        out["record_contains"] = Json{{"min", *record_contains_min},
                                      {"max", opt(record_contains_max)},
                                      {"depending_on", opt(record_varying_depending_on)}};
    }
    if (filled(label_records)) out["label_records"] = *label_records;
    if (!value_of.empty()) out["value_of"] = value_of;
    if (!data_record_names.empty()) out["data_record_names"] = data_record_names;
    // The LINAGE value decides for the whole group; without it the footing, top and bottom are not
    // written. With it, each missing part appears as null.
    if (linage_value) {
        out["linage"] = Json{{"value", opt(linage_value)}, {"footing", opt(linage_footing)},
                             {"top", opt(linage_top)}, {"bottom", opt(linage_bottom)}};
    }
    if (filled(code_set)) {
        out["code_set"] = Json{{"name", *code_set}, {"for_alphanumeric", opt(code_set_for_alphanumeric)},
                               {"for_national", opt(code_set_for_national)}};
    }
    if (filled(recording_mode)) out["recording_mode"] = *recording_mode;
    if (is_external) out["is_external"] = true;
    if (is_global) out["is_global"] = true;
    if (!report_names.empty()) out["report_names"] = report_names;
    return out;
}

// ------------------------------------------------------------------ fields by name

namespace {
using statements::detail::int_field;
using statements::detail::text_field;

template <class T>
NodeList as_nodes(const std::vector<std::shared_ptr<T>>& list) {
    // Makes a new list of base-class pointers sharing the same nodes. Changing that list does not
    // alter the container it came from.
    return NodeList(list.begin(), list.end());
}

FieldValue linage_field(const std::optional<CobolFileDescription::LinageValue>& v) {
    // An unset value is returned as an empty FieldValue, not as nullopt: the field exists but
    // holds nothing.
    if (!v) return std::monostate{};
    return std::visit([](const auto& x) { return FieldValue(x); }, *v);
}
}  // namespace

// Answers the names of this class's own lists and leaves the rest to the base class. The field()
// methods below follow the same pattern, so a new member stays unreachable by name until it is
// added here.
std::optional<FieldValue> CobolSection::field(std::string_view field_name) const {
    if (field_name == "paragraphs") return as_nodes(paragraphs);
    if (field_name == "fielddefs") return as_nodes(fielddefs);
    return ASTNode::field(field_name);
}

std::optional<FieldValue> CobolDivision::field(std::string_view field_name) const {
    if (field_name == "paragraphs") return as_nodes(paragraphs);
    // Uses sections(), so a PROCEDURE division without sections returns its direct paragraphs
    // under this name, unlike the "sections" object in to_dict.
    if (field_name == "sections") return NodeList(sections());
    return ASTNode::field(field_name);
}

std::optional<FieldValue> CobolParagraph::field(std::string_view field_name) const {
    if (field_name == "paragraph_name") return paragraph_name;
    // No clause name is answered here, which is what lets the statement walk skip asking
    // paragraphs; it reads this list directly instead.
    if (field_name == "statements") return statements;
    return ASTNode::field(field_name);
}

std::optional<FieldValue> CobolProgram::field(std::string_view field_name) const {
    if (field_name == "program_name") return program_name;
    if (field_name == "contained_programs") return as_nodes(contained_programs);
    if (field_name == "divisions") return as_nodes(divisions());
    return ASTNode::field(field_name);
}

// Each stored part has a name of its own here, for example block_contains_min and
// block_contains_max, whereas to_dict groups them into one object. Both have to be extended when a
// member is added.
std::optional<FieldValue> CobolFileDescription::field(std::string_view field_name) const {
    if (field_name == "file_name") return file_name;
    if (field_name == "record_type") return record_type;
    if (field_name == "data_records") return data_records;
    if (field_name == "block_contains") return int_field(block_contains);
    if (field_name == "block_contains_min") return int_field(block_contains_min);
    if (field_name == "block_contains_max") return int_field(block_contains_max);
    if (field_name == "block_contains_unit") return text_field(block_contains_unit);
    if (field_name == "record_contains") return int_field(record_contains);
    if (field_name == "record_contains_min") return int_field(record_contains_min);
    if (field_name == "record_contains_max") return int_field(record_contains_max);
    if (field_name == "record_varying_depending_on") return text_field(record_varying_depending_on);
    if (field_name == "label_records") return text_field(label_records);
    if (field_name == "value_of") return Json(value_of);
    if (field_name == "data_record_names") return data_record_names;
    if (field_name == "linage_value") return linage_field(linage_value);
    if (field_name == "linage_footing") return linage_field(linage_footing);
    if (field_name == "linage_top") return linage_field(linage_top);
    if (field_name == "linage_bottom") return linage_field(linage_bottom);
    if (field_name == "code_set") return text_field(code_set);
    if (field_name == "code_set_for_alphanumeric") return text_field(code_set_for_alphanumeric);
    if (field_name == "code_set_for_national") return text_field(code_set_for_national);
    if (field_name == "recording_mode") return text_field(recording_mode);
    if (field_name == "is_external") return is_external;
    if (field_name == "is_global") return is_global;
    if (field_name == "report_names") return Json(report_names);
    return ASTNode::field(field_name);
}

}  // namespace ferrowick::models
