#include "ferrowick/models/nodeframe.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <utility>

#include "ferrowick/models/prewalk.h"
#include "ferrowick/models/sourcemap.h"
#include "ferrowick/support/json.h"

namespace ferrowick::models {

SourceLocation::Origin SourceLocation::origin() const {
    Origin out{{}, line, column};
    const std::shared_ptr<const SourceMap> map = find_source_map(source_map);
    if (!map) return out;
    const std::optional<SourceMap::Place> place = map->locate(line);
    if (!place) return out;
    if (place->file != MAIN_TEXT) out.file = place->file;
    out.line = place->line;
    out.column = std::max<std::int64_t>(1, column + place->column_shift);
    return out;
}

Json SourceLocation::to_dict() const {
    const Origin at = origin();
    Json out = Json::object();
    out["line"] = at.line;
    out["column"] = at.column;
    if (!at.file.empty()) out["file"] = at.file;
    return out;
}

std::string SourceLocation::line_label() const {
    const Origin at = origin();
    if (at.file.empty()) return std::to_string(at.line);
    return std::filesystem::path(at.file).filename().string() + ":" + std::to_string(at.line);
}

std::string SourceLocation::to_string() const {
    const Origin at = origin();
    return (at.file.empty() ? "" : at.file + ":") + std::to_string(at.line) + ":" + std::to_string(at.column);
}

namespace {

// The node type texts, each once, numbered in the order met. The table only grows: its texts
// come from the node classes, not from the source being parsed. A text once listed never
// moves, so a node's number reads its text without a lock on any thread.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

constexpr std::size_t MAX_NODE_TYPES = std::size_t{1} << 16;

struct NodeTypeTable {
    std::mutex lock;
    // A node-based map: its keys never move, so the pointers listed stay valid.
    std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>> numbers;
};

// The texts by number; zero until listed, so it costs no start-up work.
constinit std::array<const std::string*, MAX_NODE_TYPES> node_type_texts{};

NodeTypeTable& node_types() {
    static NodeTypeTable table;
    return table;
}

// The number of `text` as the thread's map or the process-wide table gives it, listing it
// when it is new.
std::uint32_t listed_or_new_number(std::string_view text) {
    // Each thread remembers the texts it has met; the process-wide table, behind its lock, is
    // asked only for a text new to the thread, so parses on several threads do not contend.
    thread_local std::unordered_map<std::string_view, std::uint32_t, TextHash> met;
    if (const auto hit = met.find(text); hit != met.end()) return hit->second;
    NodeTypeTable& table = node_types();
    std::uint32_t number = 0;
    const std::string* listed = nullptr;
    {
        const std::lock_guard hold(table.lock);
        auto it = table.numbers.find(text);
        if (it == table.numbers.end()) {
            if (table.numbers.size() == MAX_NODE_TYPES) throw std::length_error("too many node types");
            it = table.numbers.emplace(std::string(text), static_cast<std::uint32_t>(table.numbers.size())).first;
            node_type_texts[it->second] = &it->first;
        }
        number = it->second;
        listed = &it->first;
    }
    met.emplace(*listed, number);
    return number;
}

// The number of `text`, listing it when it is new.
std::uint32_t node_type_number(std::string_view text) {
    // Node classes pass literals, so the text's address nearly always tells its number: a
    // small cache per thread, by address, answers first (the text is compared too, since an
    // address can be reused for another text), costing far less than hashing the text.
    struct Recent {
        const char* data;
        std::size_t size;
        std::uint32_t number;
    };
    constexpr std::size_t RECENT_SLOTS = 64;
    thread_local constinit std::array<Recent, RECENT_SLOTS> recent{};
    Recent& slot = recent[(reinterpret_cast<std::uintptr_t>(text.data()) >> 3 ^ text.size()) % RECENT_SLOTS];
    if (slot.data == text.data() && slot.size == text.size() && text.data() != nullptr &&
        *node_type_texts[slot.number] == text) {
        return slot.number;
    }
    const std::uint32_t number = listed_or_new_number(text);
    slot = {text.data(), text.size(), number};
    return number;
}

// The number of `text` when some node has had it as its type.
std::optional<std::uint32_t> listed_node_type_number(std::string_view text) {
    NodeTypeTable& table = node_types();
    const std::lock_guard hold(table.lock);
    const auto it = table.numbers.find(text);
    if (it == table.numbers.end()) return std::nullopt;
    return it->second;
}

}  // namespace

// Most nodes that carry metadata carry one text (a condition's source text, say). Such a
// store keeps that entry as two texts, far lighter than a JSON object, and becomes an object
// when anything else is set or the object itself is asked for. Asked through the const
// accessor, it builds the object once (safe for readers on several threads) and keeps the
// texts, which the other readers go on using.
class ASTNode::MetadataStore {
public:
    MetadataStore(std::string key, std::string text) : key_(std::move(key)), text_(std::move(text)) {}
    explicit MetadataStore(Json object) : object_(std::move(object)), is_object_(true) {}

    const Json* find(std::string_view key) const {
        if (is_object_) {
            auto it = object_.find(key);
            return it == object_.end() ? nullptr : &*it;
        }
        return nullptr;
    }
    bool is_text_entry(std::string_view key) const { return !is_object_ && key == key_; }
    const std::string& text() const { return text_; }
    bool contains(std::string_view key) const { return is_object_ ? object_.contains(key) : key == key_; }
    bool has_any() const noexcept { return !is_object_ || (object_.is_object() && !object_.empty()); }

    // Sets `key`; a text under the entry's own key stays in the light form (unless a reader
    // has had the object made: it then stays the one truth).
    void set(std::string key, Json value) {
        if (!is_object_ && object_.is_null() && key == key_ && value.is_string()) {
            text_ = std::move(value.get_ref<std::string&>());
            return;
        }
        object()[std::move(key)] = std::move(value);
    }
    // The object, the store made one for good.
    Json& object() {
        if (!is_object_) {
            build();
            is_object_ = true;
            std::string().swap(key_);
            std::string().swap(text_);
        }
        return object_;
    }
    const Json& object() const {
        if (!is_object_) std::call_once(built_, [this] { build(); });
        return object_;
    }
    Json copy() const {
        if (is_object_) return object_;
        Json out = Json::object();
        out[key_] = text_;
        return out;
    }

private:
    // Fills the object from the entry (once: a const reader may have done it already).
    void build() const {
        if (!object_.is_null()) return;
        Json out = Json::object();
        out[key_] = text_;
        object_ = std::move(out);
    }

    std::string key_;
    std::string text_;
    mutable Json object_;  // null until made
    mutable std::once_flag built_;
    bool is_object_ = false;
};

struct ASTNode::Extra {
    template <class... Args>
    explicit Extra(ContextPtr held, Args&&... args)
        : context(std::move(held)), metadata(std::forward<Args>(args)...) {}
    ContextPtr context;
    MetadataStore metadata;
};

namespace {

constexpr std::uintptr_t HAS_EXTRA = 1;

}  // namespace

void ASTNode::ContextPtr::destroy(const Context* context) noexcept { delete context; }

// The accessors below serve this file alone. Declared inline, they are expanded where they are
// used: the library is position-independent code, whose other functions are called (a loader
// could put another definition in their place).
inline ASTNode::Extra* ASTNode::extra() const noexcept {
    return side_ & HAS_EXTRA ? reinterpret_cast<Extra*>(side_ & ~HAS_EXTRA) : nullptr;
}

inline const ASTNode::Context* ASTNode::held_context() const noexcept { return reinterpret_cast<const Context*>(side_); }

inline const ASTNode::Context* ASTNode::context() const noexcept {
    if (const Extra* own = extra()) return own->context.get();
    return held_context();
}

inline void ASTNode::set_context(ContextPtr context) noexcept {
    if (Extra* own = extra()) {
        own->context = std::move(context);
        return;
    }
    ContextPtr::adopt(held_context()).reset();
    side_ = reinterpret_cast<std::uintptr_t>(context.release());
}

inline ASTNode::MetadataStore* ASTNode::metadata_store() const noexcept {
    Extra* own = extra();
    return own ? &own->metadata : nullptr;
}

template <class... Args>
ASTNode::MetadataStore& ASTNode::make_metadata(Args&&... args) {
    const Context* context = held_context();
    auto* own = new Extra(ContextPtr::share(context), std::forward<Args>(args)...);
    // Made: the Extra holds the context now, in place of the node.
    ContextPtr::adopt(context).reset();
    side_ = reinterpret_cast<std::uintptr_t>(own) | HAS_EXTRA;
    return own->metadata;
}

ASTNode::ASTNode(std::string_view node_type, std::optional<SourceLocation> location_)
    : location(std::move(location_)), node_type_(node_type_number(node_type)) {}

const std::string& ASTNode::node_type() const noexcept { return *node_type_texts[node_type_]; }

void ASTNode::set_node_type(std::string_view node_type) { node_type_ = node_type_number(node_type); }

ASTNode::~ASTNode() {
    // Here the node is an ASTNode alone, so it owns its children and nothing else: a node
    // whose subtree was taken over by a release already under way has nothing left to hand on.
    if (!children.empty()) release_subtree();
    if (Extra* own = extra()) {
        delete own;
    } else {
        ContextPtr::adopt(held_context()).reset();
    }
}

void ASTNode::release_owned_nodes(NodeList& out) {
    for (NodePtr& child : children) out.push_back(std::move(child));
    children.clear();
}

void ASTNode::release_subtree() noexcept {
    NodeList pending;
    release_owned_nodes(pending);
    while (!pending.empty()) {
        NodePtr node = std::move(pending.back());
        pending.pop_back();
        // Held by the work list alone, the node dies at the end of this step: take over what
        // it owns first, so that its destructor finds nothing deep left to release. The node
        // that owned it died in an earlier step, so its other links to it are gone too.
        if (node && node.use_count() == 1) node->release_owned_nodes(pending);
    }
}

namespace {

// The text an optional holds, or null.
inline const std::string* text_of(const std::optional<std::string>& text) noexcept { return text ? &*text : nullptr; }

// Whether `held` holds the text `text` points to (both absent, or both the same text).
inline bool holds_text(const std::optional<std::string>& held, const std::string* text) noexcept {
    if (!text) return !held;
    return held && (&*held == text || *held == *text);
}

}  // namespace

ASTNode::ContextAnswers::ContextAnswers(const ASTNode& parent) noexcept : context(parent.context()) {
    const std::string* own_division = parent.own_division_name();
    const std::string* own_section = parent.own_section_name();
    division = own_division ? own_division : context ? text_of(context->division) : nullptr;
    section = own_section ? own_section : context ? text_of(context->section) : nullptr;
}

bool ASTNode::take_context(const ContextAnswers& parent, ContextPtr& recent) {
    const auto& [division, section, parent_context] = parent;
    const Context* mine = context();
    const bool new_division = division && (mine == nullptr || !holds_text(mine->division, division));
    const bool new_section = section && (mine == nullptr || !holds_text(mine->section, section));
    if (!new_division && !new_section) return false;
    const std::string* next_division = new_division ? division : mine ? text_of(mine->division) : nullptr;
    const std::string* next_section = new_section ? section : mine ? text_of(mine->section) : nullptr;
    auto holds = [&](const Context* context) {
        return context && holds_text(context->division, next_division) && holds_text(context->section, next_section);
    };
    // The sibling's context first: a paragraph's statements take its name, which its own
    // context never holds.
    if (holds(recent.get())) {
        set_context(recent);
    } else if (holds(parent_context)) {
        set_context(ContextPtr::share(parent_context));
    } else {
        auto copy = [](const std::string* text) { return text ? std::optional<std::string>(*text) : std::nullopt; };
        ContextPtr made = ContextPtr::make(copy(next_division), copy(next_section));
        recent = made;
        set_context(std::move(made));
    }
    return true;
}

void ASTNode::add_child(NodePtr child) {
    if (!child) return;
    if (child.get() == this) throw std::logic_error("add_child: a node cannot be its own child");
    // Only a node with children can be an ancestor of this one.
    if (!child->children.empty()) {
        for (NodePtr up = parent.lock(); up; up = up->parent.lock()) {
            if (up == child) {
                throw std::logic_error("add_child: the child is an ancestor of this node");
            }
        }
    }
    // The previous child most likely took the context this one takes (a paragraph hands its
    // own name to every statement).
    ContextPtr recent = children.empty() || !children.back() ? nullptr : ContextPtr::share(children.back()->context());
    ASTNode* added = child.get();
    // Most nodes that get a child get more than one: room for two at once spares the first
    // regrowth (an allocation, a move and a free).
    if (children.capacity() == 0) children.reserve(2);
    children.push_back(std::move(child));
    added->parent = weak_from_this();
    if (!added->take_context(ContextAnswers(*this), recent) || added->children.empty()) return;
    // The child's subtree follows its new context. Only links where the node names this
    // parent are tree links (parent links never form a cycle), and a node whose context
    // did not change keeps a subtree that already agrees with it. Each node's answers are
    // asked once for all its children.
    // The work stack: most subtrees are shallow, so it starts in a buffer here and only a
    // deep one spills to the heap (pushes spill once the buffer is full, pops take the spill
    // first: one last-in first-out order).
    std::array<ASTNode*, 16> shallow{added};
    std::size_t in_shallow = 1;
    std::vector<ASTNode*> spilled;
    while (in_shallow != 0 || !spilled.empty()) {
        ASTNode* node = nullptr;
        if (spilled.empty()) {
            node = shallow[--in_shallow];
        } else {
            node = spilled.back();
            spilled.pop_back();
        }
        std::optional<ContextAnswers> answers;
        for (const NodePtr& grandchild : node->children) {
            if (!grandchild || grandchild->parent.lock().get() != node) continue;
            if (!answers) answers.emplace(*node);
            if (grandchild->take_context(*answers, recent) && !grandchild->children.empty()) {
                if (in_shallow < shallow.size()) {
                    shallow[in_shallow++] = grandchild.get();
                } else {
                    spilled.push_back(grandchild.get());
                }
            }
        }
    }
}

Json ASTNode::get_metadata(std::string_view key) const {
    return get_metadata(key, Json());
}

Json ASTNode::get_metadata(std::string_view key, const Json& default_value) const {
    const MetadataStore* store = metadata_store();
    if (!store) return default_value;
    if (store->is_text_entry(key)) return Json(store->text());
    const Json* found = store->find(key);
    return found ? *found : default_value;
}

bool ASTNode::has_metadata(std::string_view key) const {
    const MetadataStore* store = metadata_store();
    return store && store->contains(key);
}

void ASTNode::set_metadata(std::string key, Json value) {
    MetadataStore* store = metadata_store();
    if (!store && value.is_string()) {
        make_metadata(std::move(key), std::move(value.get_ref<std::string&>()));
        return;
    }
    if (!store) store = &make_metadata(Json::object());
    store->set(std::move(key), std::move(value));
}

Json& ASTNode::metadata() {
    MetadataStore* store = metadata_store();
    if (!store) store = &make_metadata(Json::object());
    return store->object();
}

const Json& ASTNode::metadata() const {
    if (const MetadataStore* store = metadata_store()) return store->object();
    static const Json empty = Json::object();
    return empty;
}

bool ASTNode::has_any_metadata() const noexcept {
    const MetadataStore* store = metadata_store();
    return store && store->has_any();
}

void ASTNode::set_division_context(std::optional<std::string> division_name,
                                   std::optional<std::string> section_name) {
    if (!division_name && !section_name) {
        set_context(nullptr);
        return;
    }
    set_context(ContextPtr::make(std::move(division_name), std::move(section_name)));
}

namespace {

constinit const std::optional<std::string> NO_TEXT;

}  // namespace

std::optional<std::string> ASTNode::division_name() const {
    if (const std::string* own = own_division_name()) return *own;
    return context_division();
}

std::optional<std::string> ASTNode::section_name() const {
    if (const std::string* own = own_section_name()) return *own;
    return context_section();
}

const std::optional<std::string>& ASTNode::context_division() const noexcept {
    const Context* recorded = context();
    return recorded ? recorded->division : NO_TEXT;
}

const std::optional<std::string>& ASTNode::context_section() const noexcept {
    const Context* recorded = context();
    return recorded ? recorded->section : NO_TEXT;
}

namespace {

}  // namespace

void ASTNode::traverse_depth_first(const std::function<void(ASTNode&)>& visitor) {
    walk_pre_order(*this, visitor);
}

void ASTNode::traverse_depth_first(const std::function<void(const ASTNode&)>& visitor) const {
    walk_pre_order(*this, visitor);
}

NodeList ASTNode::traverse_depth_first() {
    NodePtr self = weak_from_this().lock();
    if (!self) throw std::logic_error("traverse_depth_first: the node is not held by a shared_ptr");
    NodeList out{self};
    walk_pre_order(*this, [&](ASTNode& node) {
        if (&node == this) return;
        // Every node but the root is reached through a child link, so it is shared-owned.
        out.push_back(node.shared_from_this());
    });
    return out;
}

NodeList ASTNode::find_all_by_type(std::string_view type_name) const {
    // A node type is compared by its number (a text no node ever had matches none); a class
    // name is the class's own, so class_name() is asked once for each class met.
    const std::optional<std::uint32_t> wanted = listed_node_type_number(type_name);
    std::vector<std::pair<const std::type_info*, bool>> class_matches;
    auto class_matches_name = [&](const ASTNode& node) {
        const std::type_info* type = &typeid(node);
        for (const auto& [known, matches] : class_matches) {
            if (known == type) return matches;
        }
        return class_matches.emplace_back(type, node.class_name() == type_name).second;
    };
    NodeList out;
    walk_pre_order(*this, [&](const ASTNode& node) {
        if (&node == this) return;
        if (node.node_type_ == wanted || class_matches_name(node)) {
            out.push_back(std::const_pointer_cast<ASTNode>(node.shared_from_this()));
        }
    });
    return out;
}

std::optional<FieldValue> ASTNode::field(std::string_view name) const {
    auto text_or_none = [](const std::optional<std::string>& v) -> FieldValue {
        if (v) return *v;
        return std::monostate{};
    };
    if (name == "node_type") return FieldValue(node_type());
    if (name == "children") return FieldValue(children);
    if (name == "location") {
        if (location) return FieldValue(location->to_dict());
        return FieldValue(std::monostate{});
    }
    if (name == "division_name") return text_or_none(division_name());
    if (name == "section_name") return text_or_none(section_name());
    return std::nullopt;
}

namespace {

template <class T>
std::optional<T> field_as(const ASTNode& node, std::string_view name) {
    std::optional<FieldValue> value = node.field(name);
    if (!value) return std::nullopt;
    if (T* typed = std::get_if<T>(&*value)) return std::move(*typed);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> ASTNode::field_text(std::string_view name) const {
    return field_as<std::string>(*this, name);
}

std::optional<bool> ASTNode::field_bool(std::string_view name) const {
    return field_as<bool>(*this, name);
}

std::optional<std::int64_t> ASTNode::field_int(std::string_view name) const {
    return field_as<std::int64_t>(*this, name);
}

std::optional<std::vector<std::string>> ASTNode::field_texts(std::string_view name) const {
    return field_as<std::vector<std::string>>(*this, name);
}

NodeList ASTNode::field_nodes(std::string_view name) const {
    std::optional<FieldValue> value = field(name);
    if (!value) return {};
    if (NodeList* list = std::get_if<NodeList>(&*value)) return std::move(*list);
    if (NodePtr* node = std::get_if<NodePtr>(&*value); node && *node) return {std::move(*node)};
    return {};
}

Json ASTNode::location_dict() const {
    return location ? location->to_dict() : Json();
}

Json ASTNode::metadata_dict() const {
    const MetadataStore* store = metadata_store();
    return store ? store->copy() : Json::object();
}

Json ASTNode::to_dict() const {
    Json out = Json::object();
    out["node_type"] = node_type();
    out["location"] = location_dict();
    Json kids = Json::array();
    for (const NodePtr& child : children) kids.push_back(child ? child->to_dict() : Json());
    out["children"] = std::move(kids);
    out["metadata"] = metadata_dict();
    return out;
}

void ValidationResult::extend(const ValidationResult& other) {
    errors.insert(errors.end(), other.errors.begin(), other.errors.end());
    warnings.insert(warnings.end(), other.warnings.begin(), other.warnings.end());
}

Json ValidationResult::to_dict() const {
    Json out = Json::object();
    out["is_valid"] = is_valid();
    out["errors"] = errors;
    out["warnings"] = warnings;
    return out;
}

Json object_with_room(std::size_t keys) {
    Json out = Json::object();
    out.get_ref<Json::object_t&>().reserve(keys);
    return out;
}

}  // namespace ferrowick::models
