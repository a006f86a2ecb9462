/*
 * Walks the PROCEDURE DIVISION of a COBOL program and records the statements through which data
 * crosses its edge (file verbs, CALL, EXEC SQL, CICS and DL/I, ACCEPT) as boundaries with a
 * direction, record names, a status field and handlers. The embedded command texts are collected
 * first, because a site's key is its shortest prefix that no other site shares, and that needs the
 * whole list. The walk then classifies a statement before the statements nested in it, and one
 * classifier per kind appends to the report that the walk carries. Names that cannot be resolved
 * become notes instead of stopping the analysis. The collected texts stay in the analyzer and are
 * replaced by the next run.
 */
#include "ferrowick/analysis/edgeledger.h"

#include <algorithm>
#include <functional>
#include <unordered_set>

#include "ferrowick/analysis/assignwatch.h"
#include "ferrowick/analysis/programreads.h"
#include "ferrowick/models/embedquery.h"
#include "ferrowick/models/fielddefs.h"
#include "ferrowick/models/program.h"
#include "ferrowick/models/statements/call.h"
#include "ferrowick/models/statements/control.h"
#include "ferrowick/models/statements/hostcommands.h"
#include "ferrowick/models/statements/io.h"
#include "ferrowick/support/text.h"
#include "ferrowick/support/profiler.h"

namespace ferrowick::analysis {

namespace st = models::statements;
using models::ASTNode;
using models::NodeList;
using models::NodePtr;

namespace {

// The order here is the order in which nested lists are visited, and so the order of the
// boundaries in the report. A clause left out of this table would hide its statements from both
// the classification and the collection of command texts.
constexpr st::ClauseName NESTED_STATEMENT_ATTRS[] = {
    st::ClauseName::THEN_STATEMENTS,        st::ClauseName::ELSE_STATEMENTS,   st::ClauseName::INLINE_STATEMENTS,
    st::ClauseName::AT_END_CLAUSE,          st::ClauseName::NOT_AT_END_CLAUSE, st::ClauseName::INVALID_KEY_CLAUSE,
    st::ClauseName::NOT_INVALID_KEY_CLAUSE, st::ClauseName::AT_EOP_CLAUSE,     st::ClauseName::NOT_AT_EOP_CLAUSE,
    st::ClauseName::ON_EXCEPTION,           st::ClauseName::NOT_ON_EXCEPTION,  st::ClauseName::ON_OVERFLOW,
    st::ClauseName::NOT_ON_OVERFLOW,        st::ClauseName::ON_SIZE_ERROR,     st::ClauseName::NOT_ON_SIZE_ERROR,
};

struct HandlerLabel {
    st::ClauseName clause;
    std::string_view label;
};
// Only the positive conditions have a label. The NOT forms are walked for their statements but do
// not count as handlers. The labels of a boundary follow this table, not the source.
constexpr HandlerLabel HANDLER_LABELS[] = {
    {st::ClauseName::AT_END_CLAUSE, "AT_END"},      {st::ClauseName::INVALID_KEY_CLAUSE, "INVALID_KEY"},
    {st::ClauseName::ON_EXCEPTION, "ON_EXCEPTION"}, {st::ClauseName::ON_OVERFLOW, "ON_OVERFLOW"},
    {st::ClauseName::AT_EOP_CLAUSE, "AT_EOP"},
};

// The eight file verbs, tested in this order.
struct FileOpSpec {
    std::function<bool(const ASTNode&)> is_kind;
    std::string_view verb;
};
template <class T>
bool is_a(const ASTNode& node) {
    return models::node_cast<T>(&node) != nullptr;
}
const std::vector<FileOpSpec>& file_op_specs() {
    static const std::vector<FileOpSpec> specs{
        {is_a<st::IOReadStatement>, "READ"},       {is_a<st::IOWriteStatement>, "WRITE"},
        {is_a<st::IORewriteStatement>, "REWRITE"}, {is_a<st::IOOpenStatement>, "OPEN"},
        {is_a<st::IOCloseStatement>, "CLOSE"},     {is_a<st::IODeleteStatement>, "DELETE"},
        {is_a<st::IOStartStatement>, "START"},     {is_a<st::IOUnlockStatement>, "UNLOCK"},
    };
    return specs;
}

const std::unordered_set<std::string>& non_interactive_accept_sources() {
    // Words after FROM that make an ACCEPT take a system value, not input data; such a statement
    // gives no boundary. Entries are single upper-case words, since only the first word of the
    // clause is compared.
    static const std::unordered_set<std::string> words{
        "DATE",          "DAY",         "DAY-OF-WEEK",       "TIME",
        "COMMAND-LINE",  "ENVIRONMENT", "ENVIRONMENT-VALUE", "ARGUMENT-NUMBER",
        "ARGUMENT-VALUE"};
    return words;
}

const std::unordered_set<std::string>& sql_in_types() {
    // A statement type in neither this set nor the next one leaves the SQL boundary at
    // STATUS_ONLY, as COMMIT does.
    static const std::unordered_set<std::string> s{"SELECT", "FETCH"};
    return s;
}
const std::unordered_set<std::string>& sql_out_types() {
    static const std::unordered_set<std::string> s{"INSERT", "UPDATE", "DELETE"};
    return s;
}

// A missing field and an empty one give the same result, so callers test only for emptiness.
std::string text_or_empty(const ASTNode& node, std::string_view field) { return node.field_text(field).value_or(""); }

std::vector<std::string> texts_of(const ASTNode& node, std::string_view field) {
    return node.field_texts(field).value_or(std::vector<std::string>{});
}

// An absent value is written as JSON null, so the key is present in every exported object.
Json optional_json(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }

// The site text of an embedded command, or nullopt for other statements.
struct ExecSite {
    // Also the map key under which the text is collected, so it must equal the category that the
    // classifier later passes to key_for.
    std::string category;
    std::string text;
};
std::optional<ExecSite> exec_site(const ASTNode& statement) {
    if (auto* sql = models::node_cast<models::ExecSQLStatement>(&statement)) {
        // The classifiers build this same text again when they ask for a key. If the two differed,
        // a site's own entry would not be recognised as its own, would count as another site's,
        // and the key would come out longer than needed.
        return ExecSite{"SQL", !sql->sql_text.empty() ? sql->sql_text : support::upper(sql->sql_type())};
    }
    if (auto* cics = models::node_cast<st::ExecCicsStatement>(&statement))
        return ExecSite{"CICS", support::strip(cics->cics_command + " " + cics->cics_text)};
    if (auto* ims = models::node_cast<st::ExecImsStatement>(&statement))
        return ExecSite{"DLI", support::strip(ims->ims_command + " " + ims->ims_text)};
    return std::nullopt;
}

// Needs n to be at most words.size(). The words are joined by one space, whatever stood between
// them in the source text.
std::string joined_words(const std::vector<std::string>& words, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        if (i) out += ' ';
        out += words[i];
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------- records

std::size_t BoundaryRefHash::operator()(const BoundaryRef& ref) const noexcept {
    std::size_t h = std::hash<std::string>{}(ref.category);
    // Each step depends on the hash so far, so the same strings in another order, such as category
    // and key exchanged, normally hash differently.
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    mix(std::hash<std::string>{}(ref.key));
    // An absent paragraph or line mixes in a fixed value, so two refs that lack the same part and
    // agree in the rest still hash alike.
    mix(ref.paragraph ? std::hash<std::string>{}(*ref.paragraph) : 0x51ed27u);
    mix(ref.line ? std::hash<std::int64_t>{}(*ref.line) : 0x2545f491u);
    return h;
}

Json CallArg::to_dict() const {
    Json out = Json::object();
    out["name"] = name;
    out["passing_mode"] = passing_mode;
    out["direction"] = direction;
    out["provenance"] = provenance;
    return out;
}

Json Boundary::to_dict() const {
    Json out = Json::object();
    out["category"] = ref.category;
    out["key"] = ref.key;
    out["paragraph"] = optional_json(ref.paragraph);
    // The line is a number, so optional_json, which takes text, does not serve here.
    out["line"] = ref.line ? Json(*ref.line) : Json(nullptr);
    out["direction"] = direction;
    out["record_names"] = record_names;
    out["status_field"] = optional_json(status_field);
    out["handlers"] = handlers;
    Json args = Json::array();
    for (const auto& arg : call_args) args.push_back(arg.to_dict());
    out["call_args"] = std::move(args);
    out["unresolved"] = unresolved;
    return out;
}

Json BoundaryReport::to_dict() const {
    Json out = Json::object();
    out["program_name"] = optional_json(program_name);
    Json list = Json::array();
    for (const auto& b : boundaries) list.push_back(b.to_dict());
    out["boundaries"] = std::move(list);
    out["unresolved"] = unresolved;
    return out;
}

// ---------------------------------------------------------------- walk

struct EdgeledgerAnalyzer::Ref {
    // The place of one statement. Calling the object with a category and a key stamps that place
    // on a new BoundaryRef; a classifier that works out its key later passes an empty one and
    // fills it in afterwards.
    std::optional<std::string> paragraph;
    std::optional<std::int64_t> line;
    BoundaryRef operator()(std::string category, std::string key) const {
        return {std::move(category), std::move(key), paragraph, line};
    }
};

// What the visits within one paragraph share. Apart from the paragraph name it holds only
// references, so the index, the report and both callee maps must outlive it.
struct EdgeledgerAnalyzer::Walk {
    std::string paragraph_name;
    StoragemapIndex& index;
    BoundaryReport& report;
    const CalleeIndexes& callee_indexes;
    const CalleeAsts& callee_asts;
};

BoundaryReport EdgeledgerAnalyzer::analyze(models::CobolProgram& ast, StoragemapIndex& index,
                                           const CalleeIndexes* callee_indexes, const CalleeAsts* callee_asts) {
    FERROWICK_PROFILE_FUNCTION();
    // The notes of the layout index open the report's own list, so they are reported even when the
    // program has no PROCEDURE DIVISION and the function returns at once.
    BoundaryReport report{ast.program_name, {}, index.unresolved};
    auto procedure = ast.get_division("PROCEDURE");
    if (!procedure) return report;
    // Has to run before the walk: the CALL classifier reads is_dynamic and possible_values from
    // the same tree. Its return value is not used here.
    DynamicCallAnalyzer().analyze(ast);
    // Must be complete before the first statement is classified, since a key found against a
    // partial list could turn out to be a prefix of a later site's text.
    _exec_texts = _collect_exec_texts(*procedure);
    sorted_texts_ = _exec_texts;
    // key_for searches these copies by bisection, which is valid only on sorted lists. _exec_texts
    // itself keeps the order of the program.
    for (auto& [_, texts] : sorted_texts_) std::sort(texts.begin(), texts.end());
    // Static because each Walk keeps a reference to the map it is given. With a null argument
    // these empty maps stand in, so later lookups need no null check.
    static const CalleeIndexes no_indexes;
    static const CalleeAsts no_asts;
    for (const auto& paragraph : _all_paragraphs(*procedure)) {
        Walk walk{paragraph->paragraph_name, index, report, callee_indexes ? *callee_indexes : no_indexes,
                  callee_asts ? *callee_asts : no_asts};
        // Indexed rather than ranged because the position goes along with the list: the direction
        // of a CALL argument is judged from the statements before and after that position.
        for (std::size_t i = 0; i < paragraph->statements.size(); ++i)
            _visit(paragraph->statements[i], walk, paragraph->statements, i);
    }
    // A CICS task starts with the EXEC interface block the transaction hands it: the program's
    // first input, so that its tests of EIBCALEN, EIBAID, ... are fed.
    const bool cics = std::any_of(report.boundaries.begin(), report.boundaries.end(),
                                  [](const Boundary& b) { return b.ref.category == "CICS"; });
    // Depends on the boundaries already found, so it has to follow the walk. The block is added
    // once, without paragraph or line, and only when the layout index knows the record.
    if (cics && index.record_named("DFHEIBLK")) {
        Boundary eib{BoundaryRef{"CICS", "DFHEIBLK", std::nullopt, std::nullopt}, "IN", {"DFHEIBLK"}};
        report.boundaries.push_back(std::move(eib));
    }
    return report;
}

std::vector<std::shared_ptr<models::CobolParagraph>> EdgeledgerAnalyzer::_all_paragraphs(
    const models::CobolDivision& division) {
    // Copies the shared pointers, not the paragraphs. The division's own paragraphs come first,
    // then those of each section; both passes over the program use this function and so see the
    // same statements.
    std::vector<std::shared_ptr<models::CobolParagraph>> out = division.paragraphs;
    for (const auto& [name, section] : division.section_table()) {
        if (!section) continue;
        out.insert(out.end(), section->paragraphs.begin(), section->paragraphs.end());
    }
    return out;
}

std::vector<const NodeList*> EdgeledgerAnalyzer::_nested_statement_lists(const ASTNode& statement) {
    std::vector<const NodeList*> out;
    // A node that is not a CobolStatement yields no lists, so the walk does not descend into it.
    auto* stmt = models::node_cast<st::CobolStatement>(&statement);
    if (!stmt) return out;
    for (st::ClauseName name : NESTED_STATEMENT_ATTRS) {
        // The result points into the statement itself, so it is valid only while the tree stays
        // unchanged. Absent and empty lists are left out, which is why callers can dereference
        // every entry.
        const NodeList* list = stmt->clause(name);
        if (list && !list->empty()) out.push_back(list);
    }
    if (auto* evaluate = models::node_cast<st::EvaluateStatement>(stmt)) {
        for (const auto& when : evaluate->when_clauses)
            if (when && !when->statements.empty()) out.push_back(&when->statements);
        if (evaluate->default_when && !evaluate->default_when->statements.empty())
            out.push_back(&evaluate->default_when->statements);
    }
    if (auto* search = models::node_cast<st::SearchStatement>(stmt)) {
        // The reference matters: these clauses are held by value, and the address of a copy's list
        // would dangle after the iteration.
        for (const auto& when : search->when_clauses)
            if (!when.statements.empty()) out.push_back(&when.statements);
    }
    return out;
}

void EdgeledgerAnalyzer::_visit(const NodePtr& statement, Walk& walk, const NodeList& enclosing, std::size_t position) {
    // A null entry is skipped but still takes up its place in the list, so positions always index
    // the original list.
    if (!statement) return;
    _classify(statement, walk, enclosing, position);
    // Recursion follows statement nesting only, which the parser caps.
    for (const NodeList* list : _nested_statement_lists(*statement))
        for (std::size_t i = 0; i < list->size(); ++i) _visit((*list)[i], walk, *list, i);
}

std::map<std::string, std::vector<std::string>> EdgeledgerAnalyzer::_collect_exec_texts(
    const models::CobolDivision& division) {
    // The three categories are present from the start, even when the program has no such command.
    std::map<std::string, std::vector<std::string>> texts{{"SQL", {}}, {"CICS", {}}, {"DLI", {}}};
    // Pre-order over the same lists the classification walk visits, with an explicit stack.
    std::vector<const ASTNode*> stack;
    for (const auto& paragraph : _all_paragraphs(division)) {
        // Pushed in reverse so that the first statement is popped first. The nested lists below
        // are pushed in the same way, which gives source order.
        for (auto it = paragraph->statements.rbegin(); it != paragraph->statements.rend(); ++it)
            if (*it) stack.push_back(it->get());
        while (!stack.empty()) {
            const ASTNode* node = stack.back();
            stack.pop_back();
            // Identical commands at two sites are stored twice. That is intended: one entry is
            // discounted as the site's own and the other still marks the text as shared.
            if (auto site = exec_site(*node)) texts[site->category].push_back(site->text);
            auto lists = _nested_statement_lists(*node);
            for (auto l = lists.rbegin(); l != lists.rend(); ++l)
                for (auto it = (*l)->rbegin(); it != (*l)->rend(); ++it)
                    if (*it) stack.push_back(it->get());
        }
    }
    return texts;
}

// ---------------------------------------------------------------- keys and names

std::vector<std::string> EdgeledgerAnalyzer::_other_texts(std::string_view category, std::string_view text) const {
    auto it = _exec_texts.find(std::string(category));
    if (it == _exec_texts.end()) return {};
    std::vector<std::string> others = it->second;
    // Removes one copy only, so a second site with the same text remains among the others.
    if (auto own = std::find(others.begin(), others.end(), text); own != others.end()) others.erase(own);
    return others;
}

std::string EdgeledgerAnalyzer::_unique_prefix(std::string_view match_text, const std::vector<std::string>& others) {
    auto words = support::split(match_text);
    if (words.empty()) return "";
    // The test is on characters, not whole words. With "FETCH C1" and "FETCH C10", the first site
    // finds even its full text taken, because "FETCH C10" begins with it, and gets the full text
    // from the return below.
    for (std::size_t n = 1; n <= words.size(); ++n) {
        std::string candidate = joined_words(words, n);
        bool taken =
            std::any_of(others.begin(), others.end(), [&](const std::string& o) { return o.starts_with(candidate); });
        if (!taken) return candidate;
    }
    return joined_words(words, words.size());
}

// The key `_unique_prefix(text, _other_texts(category, text))` gives, found through the sorted
// texts: the texts that begin with a candidate form one run from its lower bound, and the
// site's own text (removed once from the others) is discounted when it begins with it.
std::string EdgeledgerAnalyzer::key_for(std::string_view category, const std::string& text) const {
    auto words = support::split(text);
    if (words.empty()) return "";
    static const std::vector<std::string> none;
    auto it = sorted_texts_.find(std::string(category));
    const std::vector<std::string>& sorted = it == sorted_texts_.end() ? none : it->second;
    // False when the text was not among those collected; then nothing is discounted and every text
    // that begins with the candidate counts as another site's.
    const bool own_present = std::binary_search(sorted.begin(), sorted.end(), text);
    for (std::size_t n = 1; n <= words.size(); ++n) {
        // For "SELECT A FROM T1" beside "SELECT A FROM T2" and "INSERT INTO T1", the candidates
        // "SELECT", "SELECT A" and "SELECT A FROM" each begin two texts, so the key is the full
        // text. The INSERT is already unique at "INSERT".
        std::string candidate = joined_words(words, n);
        std::size_t beginning = 0;
        // Counting stops at two: at most one text is discounted as the site's own, so a second hit
        // settles that the candidate is taken.
        for (auto at = std::lower_bound(sorted.begin(), sorted.end(), candidate);
             at != sorted.end() && at->starts_with(candidate) && beginning < 2; ++at)
            ++beginning;
        std::size_t own = own_present && text.starts_with(candidate) ? 1 : 0;
        if (beginning <= own) return candidate;
    }
    // Reached when another text equals or extends this one. The key is then the whole text, and
    // two identical sites share it; only paragraph and line tell their refs apart.
    return joined_words(words, words.size());
}

std::optional<std::string> EdgeledgerAnalyzer::_resolve_display_name(std::string_view name, StoragemapIndex& index) {
    // A field is tried before a record, and gives its qualified name where a record gives its
    // plain one.
    if (auto field = index.resolve(name)) return field->spec.qualified_name;
    if (auto record = index.record_named(name)) return record->name;
    return std::nullopt;
}

std::vector<std::string> EdgeledgerAnalyzer::_handlers_present(const ASTNode& statement) {
    std::vector<std::string> out;
    auto* stmt = models::node_cast<st::CobolStatement>(&statement);
    if (!stmt) return out;
    for (const auto& h : HANDLER_LABELS)
        if (stmt->has_clause(h.clause)) out.emplace_back(h.label);
    return out;
}

// ---------------------------------------------------------------- dispatch

void EdgeledgerAnalyzer::_classify(const NodePtr& statement, Walk& walk, const NodeList& enclosing,
                                   std::size_t position) {
    // The paragraph is always set here, while the line is absent for a statement without a
    // location.
    Ref ref{walk.paragraph_name,
            statement->location ? std::optional<std::int64_t>(statement->location->line) : std::nullopt};
    const ASTNode& node = *statement;
    // The first matching kind decides and ends the dispatch. A statement of no listed kind adds
    // nothing itself, though _visit still descends into its clauses.
    for (const auto& spec : file_op_specs()) {
        if (spec.is_kind(node)) return _classify_file_op(node, std::string(spec.verb), ref, walk);
    }
    if (is_a<st::CallStatement>(node)) return _classify_call(node, ref, walk, enclosing, position);
    if (is_a<models::ExecSQLStatement>(node)) return _classify_sql(node, ref, walk);
    if (is_a<st::ExecCicsStatement>(node)) return _classify_cics(node, ref, walk);
    if (is_a<st::ExecImsStatement>(node)) return _classify_dli(node, ref, walk);
    if (is_a<st::IOAcceptStatement>(node)) return _classify_accept(node, ref, walk);
}

// ---------------------------------------------------------------- file verbs

void EdgeledgerAnalyzer::_classify_file_op(const ASTNode& statement, const std::string& category, const Ref& ref,
                                           Walk& walk) {
    const auto handlers = _handlers_present(statement);
    auto& report = walk.report;
    auto& index = walk.index;
    if (category == "OPEN" || category == "CLOSE") {
        // One OPEN or CLOSE can name several files; each gets its own boundary, with the status
        // field of that file and the handlers of the whole statement.
        for (const std::string& entry : texts_of(statement, "file_names")) {
            if (entry.empty()) continue;
            auto facts = index.file_facts(entry);
            report.boundaries.push_back({ref(category, support::upper(entry)),
                                         "STATUS_ONLY",
                                         {},
                                         facts ? facts->file_status_field : std::nullopt,
                                         handlers});
        }
        return;
    }
    if (category == "WRITE" || category == "REWRITE") {
        std::string record_name = text_or_empty(statement, "record_name");
        // Without a name there is nothing to key a boundary by, so only a note is left.
        if (record_name.empty()) {
            report.unresolved.push_back(category + " in " + ref(category, "").paragraph.value_or("") +
                                        ": no record name");
            return;
        }
        std::vector<std::string> names;
        // A name the index does not know still gives a boundary below, keyed by the name as
        // written in upper case but with no record names, plus this note.
        if (auto record = index.record_named(record_name)) {
            names.push_back(record->name);
        } else {
            report.unresolved.push_back(category + " " + record_name + ": record not resolvable in layout index");
        }
        // The file of the record (the parser names it) gives the status field its tests read.
        const std::string file_name = text_or_empty(statement, "file_name");
        auto facts = file_name.empty() ? std::nullopt : index.file_facts(file_name);
        report.boundaries.push_back({ref(category, support::upper(record_name)), "OUT", names,
                                     facts ? facts->file_status_field : std::nullopt, handlers});
        return;
    }
    std::string file_name = text_or_empty(statement, "file_name");
    if (file_name.empty()) {
        report.unresolved.push_back(category + ": no file name");
        return;
    }
    auto facts = index.file_facts(file_name);
    std::optional<std::string> status = facts ? facts->file_status_field : std::nullopt;
    std::vector<std::string> names;
    if (category == "READ") {
        std::string into = text_or_empty(statement, "into_target");
        auto into_record = into.empty() ? nullptr : index.record_named(into);
        // READ INTO is described by the target when that is a record. Any other target, such as a
        // field within a record, falls back to all records of the file.
        if (into_record) {
            names.push_back(into_record->name);
        } else {
            for (const auto& record : index.records_for_file(file_name)) names.push_back(record->name);
        }
        if (names.empty()) report.unresolved.push_back("READ " + file_name + ": no record layout resolvable");
        report.boundaries.push_back({ref(category, support::upper(file_name)), "IN", names, status, handlers});
        return;
    }
    // DELETE, START and UNLOCK arrive here. They bring no record into the program, so only the
    // file's record key is named, if it has one.
    if (facts && facts->record_key && !facts->record_key->empty()) names.push_back(*facts->record_key);
    report.boundaries.push_back({ref(category, support::upper(file_name)), "STATUS_ONLY", names, status, handlers});
}

// ---------------------------------------------------------------- CALL

namespace detail::edgeledger {

// Gathers the names a statement stores into. Statement kinds keep them under different fields, and
// a field the node lacks contributes nothing, so one function serves all kinds. Names may repeat
// and may be empty; callers skip the empty ones.
std::vector<std::string> _write_targets(const ASTNode& statement) {
    std::vector<std::string> out = texts_of(statement, "targets");
    for (auto& g : texts_of(statement, "givings")) out.push_back(std::move(g));
    if (auto t = statement.field_text("target"); t && !t->empty()) out.push_back(*t);
    if (auto t = statement.field_text("into_target"); t && !t->empty()) out.push_back(*t);
    // This field is a JSON list of objects. Entries that are not objects, or whose "name" is
    // missing, not a string or empty, are passed over.
    if (auto field = statement.field("into_targets")) {
        if (auto* json = std::get_if<Json>(&*field); json && json->is_array()) {
            for (const auto& entry : *json) {
                if (!entry.is_object()) continue;
                auto name = entry.find("name");
                if (name != entry.end() && name->is_string() && !name->get<std::string>().empty())
                    out.push_back(name->get<std::string>());
            }
        }
    }
    return out;
}

// Tells whether a statement has targets at all, even if no usable name can be drawn from them. The
// caller analysis uses this to decide where the statement's inputs are: "source" for these,
// "operands" for the rest.
bool _is_write_shaped(const ASTNode& statement) {
    if (!texts_of(statement, "targets").empty() || !texts_of(statement, "givings").empty()) return true;
    if (auto t = statement.field_text("target"); t && !t->empty()) return true;
    if (auto t = statement.field_text("into_target"); t && !t->empty()) return true;
    if (auto field = statement.field("into_targets")) {
        if (auto* json = std::get_if<Json>(&*field); json && json->is_array() && !json->empty()) return true;
    }
    return false;
}

}  // namespace detail::edgeledger

// Judges argument number `position` by what the callee does with it, seen from the caller: IN when
// the callee writes the parameter or one of its children, OUT when no write is found. It returns
// nullopt when the argument cannot be matched to a linkage record, and the caller then uses its
// own data flow.
std::optional<std::string> EdgeledgerAnalyzer::_callee_source_direction(std::size_t position,
                                                                        const StoragemapIndex& callee_index,
                                                                        const models::CobolProgram& callee_ast) {
    const auto records = callee_index.linkage_records();
    std::shared_ptr<models::CobolDataItem> root;
    Json using_list;
    // Stays null when the callee has no PROCEDURE DIVISION, and matching then goes by the order of
    // the linkage records.
    if (auto procedure = callee_ast.get_division("PROCEDURE")) using_list = procedure->get_metadata("using_parameters");
    if (using_list.is_array()) {
        // The callee names its parameters: argument i is the record its USING names at place i.
        if (position >= using_list.size() || !using_list[position].is_string()) return std::nullopt;
        // With USING LK-A LK-B, position 1 looks for the record LK-B, wherever LINKAGE declares
        // it. Going by declaration order would pick the wrong record when the two orders differ.
        const std::string wanted = support::upper(using_list[position].get<std::string>());
        for (const auto& record : records)
            if (support::upper(record->name) == wanted) {
                root = record;
                break;
            }
        if (!root) return std::nullopt;
    } else {
        if (position >= records.size()) return std::nullopt;
        root = records[position];
    }
    // Writing a part of a group counts as writing the argument, so the names of the children are
    // candidates too. Names are compared upper-cased and without qualification.
    std::unordered_set<std::string> candidates{support::upper(root->name)};
    for (const auto& child : root->get_all_children()) candidates.insert(support::upper(child->name));
    for (const auto& statement : detail::statements_of(callee_ast)) {
        if (!statement) continue;
        for (const std::string& name : detail::edgeledger::_write_targets(*statement))
            if (!name.empty() && candidates.count(support::upper(name))) return "IN";
    }
    // Reads are not looked for, so this function never answers BIDIRECTIONAL.
    return "OUT";
}

// Infers the direction from the statements beside the CALL in the same list; statements nested
// inside those neighbours are not searched. It returns the direction and its provenance. If WS-IN
// is written before the CALL and not read next, it is OUT; if WS-OUT is not written before and the
// next statement touching it reads it, it is IN.
std::pair<std::string, std::string> EdgeledgerAnalyzer::_caller_dataflow_direction(std::string_view arg_name,
                                                                                   StoragemapIndex& index,
                                                                                   const NodeList& enclosing,
                                                                                   std::size_t position) {
    // A name the index cannot resolve becomes a path of one part, its upper-cased self, so it can
    // still be compared.
    auto path_of = [&index](std::string_view name) {
        if (auto field = index.resolve(name)) return field->spec.path;
        return std::vector<std::string>{support::upper(name)};
    };
    const std::vector<std::string> arg_path = path_of(arg_name);
    const std::string arg_upper = support::upper(arg_name);
    auto touches = [&](const std::string& name) {
        if (name.empty()) return false;
        if (support::upper(name) == arg_upper) return true;
        std::vector<std::string> other = path_of(name);
        // Two items overlap when one path begins the other, that is, when one contains the other
        // or they are the same. REC/ADDR touches REC/ADDR/CITY but not REC/NAME, which differs at
        // the second part.
        const auto& shorter = other.size() < arg_path.size() ? other : arg_path;
        const auto& longer = other.size() < arg_path.size() ? arg_path : other;
        for (std::size_t i = 0; i < shorter.size(); ++i)
            if (shorter[i] != longer[i]) return false;
        return true;
    };
    auto writes = [&](const ASTNode& s) {
        for (const std::string& name : detail::edgeledger::_write_targets(s))
            if (touches(name)) return true;
        return false;
    };
    bool wrote_before = false;
    for (std::size_t i = 0; i < position && i < enclosing.size(); ++i)
        if (enclosing[i] && writes(*enclosing[i])) {
            wrote_before = true;
            break;
        }
    enum class Stop { NONE, READ, WRITE } stop = Stop::NONE;
    // Only the first later statement that touches the argument counts, since after it the value
    // may no longer be the one the CALL left.
    for (std::size_t i = position + 1; i < enclosing.size() && stop == Stop::NONE; ++i) {
        if (!enclosing[i]) continue;
        const ASTNode& s = *enclosing[i];
        // Tested before the reads, so a statement that both reads and writes the argument stops
        // the scan as a write.
        if (writes(s)) {
            stop = Stop::WRITE;
        } else if (detail::edgeledger::_is_write_shaped(s)) {
            if (auto source = s.field_text("source"); source && !source->empty() && touches(*source)) stop = Stop::READ;
        } else {
            for (const std::string& operand : texts_of(s, "operands"))
                if (touches(operand)) {
                    stop = Stop::READ;
                    break;
                }
        }
    }
    // The order of these tests carries the cases: written before without a read next is OUT,
    // written before and read next is BIDIRECTIONAL, and not written before but touched
    // afterwards, by a read or a write, is IN. With no evidence on either side the last line
    // assumes both ways and says so in the provenance.
    if (wrote_before && stop != Stop::READ) return {"OUT", "caller-dataflow"};
    if (stop == Stop::READ) return {wrote_before ? "BIDIRECTIONAL" : "IN", "caller-dataflow"};
    if (stop == Stop::WRITE) return {"IN", "caller-dataflow"};
    return {"BIDIRECTIONAL", "assumed-bidirectional"};
}

void EdgeledgerAnalyzer::_classify_call(const ASTNode& statement, const Ref& ref, Walk& walk, const NodeList& enclosing,
                                        std::size_t position) {
    const auto& call = dynamic_cast<const st::CallStatement&>(statement);
    const bool dynamic = call.is_dynamic;
    const std::string name = call.called_program.value_or("");
    // A dynamic CALL is keyed by its data name in upper case, a static one by the program name as
    // captured. The boundary's own direction stays empty, because each argument carries one of its
    // own.
    Boundary boundary{ref(dynamic ? "DYNCALL" : "CALL", dynamic ? support::upper(name) : name), ""};
    boundary.handlers = _handlers_present(statement);

    const StoragemapIndex* callee_index = nullptr;
    const models::CobolProgram* callee_ast = nullptr;
    if (!dynamic && !name.empty()) {
        // Callees are looked up without quotes and in upper case, so the keys of both maps must
        // have that form. The copy into a string is made in the same expression because the view
        // looks into a temporary.
        std::string key = std::string(support::strip_view(support::upper(name), "\"'"));
        if (auto it = walk.callee_indexes.find(key); it != walk.callee_indexes.end()) callee_index = it->second;
        if (auto it = walk.callee_asts.find(key); it != walk.callee_asts.end()) callee_ast = it->second.get();
    }
    for (std::size_t i = 0; i < call.using_parameters.size(); ++i) {
        const auto& param = call.using_parameters[i];
        // COBOL passes by reference unless told otherwise, so a missing or empty mode counts as
        // REFERENCE.
        std::string mode =
            support::upper(param.passing_mode && !param.passing_mode->empty() ? *param.passing_mode : "REFERENCE");
        // The callee gets a copy, so nothing it stores can come back and no data flow needs to be
        // studied.
        if (mode == "CONTENT" || mode == "VALUE") {
            boundary.call_args.push_back({param.name, mode, "OUT", "by-content-rule"});
            continue;
        }
        if (callee_index && callee_ast) {
            // The callee's source is better evidence than the caller's neighbouring statements, so
            // it is asked first. Both the index and the tree are needed, and nullopt falls through
            // to the caller's data flow.
            if (auto direction = _callee_source_direction(i, *callee_index, *callee_ast)) {
                boundary.call_args.push_back({param.name, mode, *direction, "callee-source"});
                continue;
            }
        }
        auto [direction, provenance] = _caller_dataflow_direction(param.name, walk.index, enclosing, position);
        boundary.call_args.push_back({param.name, mode, direction, provenance});
    }
    // The result item is filled by the callee, so its direction is IN whatever the surrounding
    // statements do.
    for (const auto* item : {&call.returning_parameter, &call.giving_parameter})
        if (*item && !(*item)->empty()) boundary.call_args.push_back({**item, "REFERENCE", "IN", "giving-parameter"});

    // These notes do not suppress the boundary, which is added below even without a name or known
    // targets.
    if (dynamic) {
        if (name.empty()) {
            walk.report.unresolved.push_back("dynamic CALL with no identifier captured");
        } else if (call.possible_values.empty()) {
            walk.report.unresolved.push_back("dynamic CALL " + name + ": no possible target values resolved");
        }
    } else if (name.empty()) {
        walk.report.unresolved.push_back("CALL with no program name captured");
    }
    walk.report.boundaries.push_back(std::move(boundary));
}

// ---------------------------------------------------------------- embedded commands

void EdgeledgerAnalyzer::_classify_sql(const ASTNode& statement, const Ref& ref, Walk& walk) {
    const auto& sql = dynamic_cast<const models::ExecSQLStatement&>(statement);
    const std::string type = support::upper(sql.sql_type());
    std::vector<std::string> names;
    for (const auto* list : {&sql.host_variables, &sql.into_variables})
        for (const std::string& raw : *list) {
            // Host variables may carry a leading colon; it is removed before comparing, so
            // ":WS-ID" in one list and "WS-ID" in the other give one name. The first occurrence
            // fixes the order.
            std::string name = std::string(support::lstrip_view(raw, ":"));
            if (raw.empty() || std::find(names.begin(), names.end(), name) != names.end()) continue;
            names.push_back(std::move(name));
        }
    Boundary boundary{ref("SQL", ""), "STATUS_ONLY"};
    for (const std::string& name : names) {
        if (auto display = _resolve_display_name(name, walk.index)) {
            boundary.record_names.push_back(*display);
        } else {
            walk.report.unresolved.push_back("SQL host variable " + name + " not resolvable in layout index");
        }
    }
    // A FetchStatement node counts as IN whatever its type text says.
    if (sql_in_types().count(type) || is_a<models::FetchStatement>(statement)) {
        boundary.direction = "IN";
    } else if (sql_out_types().count(type)) {
        boundary.direction = "OUT";
    }
    // Must stay the same choice as in exec_site, including the upper-cased type when there is no
    // SQL text.
    const std::string text = !sql.sql_text.empty() ? sql.sql_text : type;
    boundary.ref.key = text.empty() ? "" : key_for("SQL", text);
    boundary.status_field = "SQLCODE";
    walk.report.boundaries.push_back(std::move(boundary));
}

// A CICS or DL/I boundary: every operand that names a field or record, whatever its role.
Boundary EdgeledgerAnalyzer::operand_boundary(const std::string& category, const std::vector<std::string>& operands,
                                              const std::string& command, const std::string& rest, const Ref& ref,
                                              Walk& walk, std::string_view note) const {
    // BIDIRECTIONAL is the starting value: DL/I keeps it, and the CICS classifier replaces it by
    // the command's own direction.
    Boundary boundary{ref(category, ""), "BIDIRECTIONAL"};
    // Operands that resolve to nothing are dropped without a note, since many are literals or
    // plain option values. Only when none resolves does the boundary carry the note, in its own
    // list rather than the report's.
    for (const std::string& operand : operands)
        if (auto display = _resolve_display_name(operand, walk.index)) boundary.record_names.push_back(*display);
    const std::string text = support::strip(command + " " + rest);
    boundary.ref.key = text.empty() ? command : key_for(category, text);
    if (boundary.record_names.empty()) boundary.unresolved.emplace_back(note);
    return boundary;
}

namespace {

// The data direction of a CICS command, seen from the program: what it reads or receives
// comes in, what it writes or sends goes out.
std::string_view cics_direction(std::string_view command) {
    static constexpr std::string_view IN[] = {"READ", "READNEXT", "READPREV", "READQ", "RECEIVE"};
    static constexpr std::string_view OUT[] = {"WRITE", "REWRITE", "WRITEQ", "SEND"};
    // The comparison is exact, so the command must be in upper case. Commands in neither list,
    // such as DELETE or LINK, are BIDIRECTIONAL.
    if (std::find(std::begin(IN), std::end(IN), command) != std::end(IN)) return "IN";
    if (std::find(std::begin(OUT), std::end(OUT), command) != std::end(OUT)) return "OUT";
    return "BIDIRECTIONAL";
}

}  // namespace

void EdgeledgerAnalyzer::_classify_cics(const ASTNode& statement, const Ref& ref, Walk& walk) {
    const auto& cics = dynamic_cast<const st::ExecCicsStatement&>(statement);
    std::vector<std::string> values;
    // Options without a value are mere switches and cannot name a field.
    for (const auto& [option, value] : cics.options)
        if (!value.empty()) values.push_back(value);
    Boundary boundary = operand_boundary(
        "CICS", values, cics.cics_command, cics.cics_text, ref, walk,
        "CICS command data-transfer operand not resolvable (best-effort v1: no fixed INTO/FROM attribute to key off)");
    boundary.direction = cics_direction(cics.cics_command);
    // RESP receives the command's condition, as FILE STATUS does a file verb's.
    if (const std::string* resp = cics.options.find("RESP"); resp != nullptr && !resp->empty()) {
        boundary.status_field = *resp;
    }
    walk.report.boundaries.push_back(std::move(boundary));
}

void EdgeledgerAnalyzer::_classify_dli(const ASTNode& statement, const Ref& ref, Walk& walk) {
    const auto& ims = dynamic_cast<const st::ExecImsStatement&>(statement);
    // Empty arguments are looked up like the others.
    walk.report.boundaries.push_back(operand_boundary(
        "DLI", ims.arguments, ims.ims_command, ims.ims_text, ref, walk,
        "DLI call argument not resolvable to a layout field (best-effort v1: positional arguments, no fixed role)"));
}

// ---------------------------------------------------------------- ACCEPT

void EdgeledgerAnalyzer::_classify_accept(const ASTNode& statement, const Ref& ref, Walk& walk) {
    const auto& accept = dynamic_cast<const st::IOAcceptStatement&>(statement);
    // Splits at most once, so the front holds the first word alone: "DATE YYYYMMDD" gives "DATE",
    // which is in the set, and the statement is left out without a note. An ACCEPT without FROM
    // gives no words and goes on as input.
    const auto source_words = support::split(support::upper(accept.from_source.value_or("")), 1);
    if (!source_words.empty() && non_interactive_accept_sources().count(support::strip(source_words.front()))) return;
    const std::string target = support::upper(accept.target.value_or(""));
    if (target.empty()) {
        walk.report.unresolved.push_back("ACCEPT with no target captured");
        return;
    }
    Boundary boundary{ref("ACCEPT", target), "IN"};
    // ACCEPT OMITTED waits for input but stores it nowhere, so the boundary is kept without record
    // names and no note is made.
    if (target != "OMITTED") {
        if (auto display = _resolve_display_name(target, walk.index)) {
            boundary.record_names.push_back(*display);
        } else {
            walk.report.unresolved.push_back("ACCEPT target " + target + " not resolvable in layout index");
        }
    }
    walk.report.boundaries.push_back(std::move(boundary));
}

}  // namespace ferrowick::analysis
