// Node base of every tree node: source locations, the ordered child tree, per-node metadata,
// division/section context, depth-first traversal and JSON-ready maps. Also the findings
// record of model validation.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "ferrowick/models/nodekind.h"
#include "ferrowick/support/jsonfwd.h"

namespace ferrowick::models {

// Where a token or node stands in the text that was parsed. The lexer passes a third value,
// always 1, that nothing keeps. Line and column are held in 32 bits each, so that every node
// stays small: positions beyond the 32-bit range (a line count past two thousand million) read
// as the nearest bound. A text put together from several files (COPY expansion) has a line
// map, named by `source_map`; through it `origin` tells the file, line and column where the
// text stands. Analyses order and tell nodes apart by `line` and `column`, the place in the
// parsed text; outputs show `origin`.
struct SourceLocation {
    std::int32_t line = 1;
    std::int32_t column = 1;
    // The line map of the parsed text (models/sourcemap.h); 0: none, the text is one file.
    std::uint32_t source_map = 0;

    SourceLocation() = default;
    SourceLocation(std::int64_t line_, std::int64_t column_, std::int64_t /*lexer's offset*/ = 1) noexcept
        : line(saturate(line_)), column(saturate(column_)) {}

    // The same place in the parsed text, whichever map names it.
    bool operator==(const SourceLocation& other) const noexcept {
        return line == other.line && column == other.column;
    }

    // Where the text stands: `file` empty for the main file, else the copybook's path as the
    // expansion resolved it.
    struct Origin {
        std::string file;
        std::int64_t line = 1;
        std::int64_t column = 1;
    };
    Origin origin() const;

    // {"line": line, "column": column} of the origin, with "file" after them when the text
    // stands in a copybook.
    Json to_dict() const;
    // "line:column" of the origin, e.g. "12:8"; "FILE:12:8" in a copybook.
    std::string to_string() const;
    // The line of the origin as labels show it: "52", or "CUSTREC.cpy:12" in a copybook (its
    // file name, so that labels read the same wherever the copybooks lie).
    std::string line_label() const;

    // The 32-bit value nearest to `value`.
    static constexpr std::int32_t saturate(std::int64_t value) noexcept {
        constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
        constexpr std::int64_t highest = std::numeric_limits<std::int32_t>::max();
        return static_cast<std::int32_t>(value < lowest ? lowest : value > highest ? highest : value);
    }
};

class ASTNode;
using NodePtr = std::shared_ptr<ASTNode>;
using NodeList = std::vector<NodePtr>;

// A field read by name (`ASTNode::field`). `std::monostate` is a field that exists but holds
// no value; other data (records, maps) comes as a JSON value.
using FieldValue = std::variant<std::monostate, bool, std::int64_t, std::string,
                                std::vector<std::string>, NodePtr, NodeList, Json>;

// Base of every tree node. Nodes are made with std::make_shared and held by NodePtr; a node
// owns its children. Not copyable: identity matters (parent links, visited sets).
class ASTNode : public std::enable_shared_from_this<ASTNode> {
public:
    ASTNode(std::string_view node_type, std::optional<SourceLocation> location);
    virtual ~ASTNode();
    ASTNode(const ASTNode&) = delete;
    ASTNode& operator=(const ASTNode&) = delete;

    // The node type text ("Statement", "DataItem", ...). Node types are a small vocabulary
    // fixed by the node classes, so each text is kept once for the whole process and every
    // node of the type refers to it.
    const std::string& node_type() const noexcept;
    void set_node_type(std::string_view node_type);
    // The node's class among the model's classes; a class derived from them outside the list
    // in nodekinds.def carries its nearest listed base's kind. Test it with `node_cast`.
    NodeKind kind() const noexcept { return kind_; }
    // The C++ class's own name ("MoveStatement"); every node class overrides it.
    virtual std::string class_name() const { return "ASTNode"; }

    std::optional<SourceLocation> location;
    // Children in the order added. Prefer add_child, which keeps parent and context right.
    NodeList children;
    // The node that last took this node as a child (empty for a root).
    std::weak_ptr<ASTNode> parent;
    NodePtr parent_node() const { return parent.lock(); }

    // Appends `child` to `children`, makes this node its parent and hands it this node's
    // division and section context as this node's accessors answer them; the child's own
    // subtree takes the new context too (each node from its own parent), so the order in
    // which a tree is assembled does not matter. Only present answers overwrite a context.
    // A null child is ignored. Throws std::logic_error when `child` is this node or one of
    // its ancestors (the tree would become a cycle).
    void add_child(NodePtr child);

    // --- metadata: an insertion-ordered JSON object; re-setting a key keeps its place ---
    // The value under `key`, or null / `default_value` when there is none.
    Json get_metadata(std::string_view key) const;
    Json get_metadata(std::string_view key, const Json& default_value) const;
    bool has_metadata(std::string_view key) const;
    void set_metadata(std::string key, Json value);
    // In-place access. The const form gives an empty object when nothing was set.
    Json& metadata();
    const Json& metadata() const;
    // True when at least one entry was set.
    bool has_any_metadata() const noexcept;

    // --- division and section context ---
    // The node's own name where it has one (see own_division_name), else the context
    // recorded on it.
    virtual std::optional<std::string> division_name() const;
    virtual std::optional<std::string> section_name() const;
    void set_division_context(std::optional<std::string> division_name,
                              std::optional<std::string> section_name = std::nullopt);
    // The recorded context itself, whatever the accessors above answer.
    const std::optional<std::string>& context_division() const noexcept;
    const std::optional<std::string>& context_section() const noexcept;

    // --- walks (explicit stack, no recursion; each node once, at its first place) ---
    // Pre-order: this node, then each child's subtree in child order.
    void traverse_depth_first(const std::function<void(ASTNode&)>& visitor);
    void traverse_depth_first(const std::function<void(const ASTNode&)>& visitor) const;
    // The same nodes as a list; the first element is this node itself. Throws
    // std::logic_error when this node is not held by a shared_ptr.
    NodeList traverse_depth_first();
    // Every descendant (not this node) whose node type or class name equals `type_name`,
    // in pre-order.
    NodeList find_all_by_type(std::string_view type_name) const;

    // --- fields by name ---
    // The value of the field `name`, std::nullopt when the node has no such field (a field
    // without a value gives std::monostate). The base knows "node_type", "location" (its
    // map), "children", "division_name" and "section_name"; node classes add their own.
    virtual std::optional<FieldValue> field(std::string_view name) const;
    // Typed reads of `field(name)`: the value when the field exists and holds that kind,
    // std::nullopt otherwise (no such field, no value, another kind).
    std::optional<std::string> field_text(std::string_view name) const;
    std::optional<bool> field_bool(std::string_view name) const;
    std::optional<std::int64_t> field_int(std::string_view name) const;
    std::optional<std::vector<std::string>> field_texts(std::string_view name) const;
    // The nodes the field holds: a node list as it is, a single node as a list of one; empty
    // for anything else.
    NodeList field_nodes(std::string_view name) const;

    // JSON-ready map: "node_type", "location" (map or null), "children" (their maps),
    // "metadata" (an empty map when none).
    virtual Json to_dict() const;

protected:
    // Each model class's constructor records its own kind.
    void set_kind(NodeKind kind) noexcept { kind_ = kind; }

    // The name a node answers with in place of its recorded division or section, and hands
    // its children as their context: a division its own division name, a section or a
    // paragraph its own section name. Null when the node has none of its own.
    virtual const std::string* own_division_name() const noexcept { return nullptr; }
    virtual const std::string* own_section_name() const noexcept { return nullptr; }

    // Releasing a tree never recurses once per level: a node's destructor hands what it owns
    // to a work list and releases the list one node at a time, first taking over what each
    // node that is about to die (held by the list alone) owns in turn. Nodes still held
    // elsewhere keep their subtree.
    //
    // Moves every node this node owns into `out`. The base moves `children`. A node class that
    // keeps nodes in containers of its own (and not also among the children) overrides it,
    // moves those as well and calls the base.
    virtual void release_owned_nodes(NodeList& out);
    // Releases this node's subtree as described above. ~ASTNode calls it for the children; a
    // class that overrides `release_owned_nodes` calls it at the start of its own destructor,
    // while its containers are still there.
    void release_subtree() noexcept;

    // The location's map, or null when absent.
    Json location_dict() const;
    // A copy of the metadata object ({} when none).
    Json metadata_dict() const;

private:
    // A recorded division and section. Never changed once made: nodes with the same context
    // (the statements of one paragraph, say) share one, and a new context is a new object.
    struct Context {
        std::optional<std::string> division;
        std::optional<std::string> section;
        mutable std::atomic<std::uint32_t> holders{1};  // the ContextPtrs that share it
    };
    // Shares one Context, counted in the Context itself: one pointer in every node.
    class ContextPtr {
    public:
        ContextPtr() noexcept = default;
        ContextPtr(std::nullptr_t) noexcept {}  // NOLINT(google-explicit-constructor)
        static ContextPtr make(std::optional<std::string> division, std::optional<std::string> section) {
            ContextPtr made;
            made.context_ = new Context{std::move(division), std::move(section)};
            return made;
        }
        ContextPtr(const ContextPtr& other) noexcept : context_(other.context_) {
            if (context_) context_->holders.fetch_add(1, std::memory_order_relaxed);
        }
        ContextPtr(ContextPtr&& other) noexcept : context_(std::exchange(other.context_, nullptr)) {}
        ContextPtr& operator=(ContextPtr other) noexcept {
            std::swap(context_, other.context_);
            return *this;
        }
        ~ContextPtr() { reset(); }
        void reset() noexcept {
            if (context_ && context_->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) destroy(context_);
            context_ = nullptr;
        }
        const Context* get() const noexcept { return context_; }
        const Context* operator->() const noexcept { return context_; }
        explicit operator bool() const noexcept { return context_ != nullptr; }

        // One more holder of `context` (which may be null).
        static ContextPtr share(const Context* context) noexcept {
            if (context) context->holders.fetch_add(1, std::memory_order_relaxed);
            return adopt(context);
        }
        // Takes over a hold that `release` gave up.
        static ContextPtr adopt(const Context* context) noexcept {
            ContextPtr adopted;
            adopted.context_ = context;
            return adopted;
        }
        // Gives up the hold without releasing it: the caller keeps it.
        const Context* release() noexcept { return std::exchange(context_, nullptr); }

    private:
        // Deletes a context its last holder gave up (out of line: `reset` stays small enough to
        // be expanded where it is used).
        static void destroy(const Context* context) noexcept;

        const Context* context_ = nullptr;
    };

    // What a parent hands its children: the names its accessors answer with (null: no
    // answer), read in place in the parent's own names or its recorded context, and that
    // context itself. The parent is alive and keeps its context while it hands them.
    struct ContextAnswers {
        explicit ContextAnswers(const ASTNode& parent) noexcept;
        const std::string* division;
        const std::string* section;
        const Context* context;
    };
    // Gives this node the context that a parent answers with; absent answers leave it
    // unchanged. Shares the parent's own context or `recent` (the context last handed out in
    // the same assembly step) when either holds the same texts, else makes one and leaves it
    // in `recent`. True when the node's context changed.
    bool take_context(const ContextAnswers& parent, ContextPtr& recent);

    // The metadata: one text entry in a light form, else a JSON object (see nodeframe.cpp).
    class MetadataStore;
    // The context and the metadata of a node that has metadata.
    struct Extra;

    // The node's own Extra, or nullptr while it has no metadata.
    Extra* extra() const noexcept;
    // The context held in the word itself (meaningful only without an Extra).
    const Context* held_context() const noexcept;
    // The recorded context (null: none), wherever it is held.
    const Context* context() const noexcept;
    // Records `context` in place of the present one.
    void set_context(ContextPtr context) noexcept;
    // The metadata, or nullptr when none was set.
    MetadataStore* metadata_store() const noexcept;
    // Makes the metadata from `args` (none may be there yet).
    template <class... Args>
    MetadataStore& make_metadata(Args&&... args);

    // The node type text's place in the process's table of them (see node_type()); with the
    // kind beside it, both fit the word one text pointer took.
    std::uint32_t node_type_;
    NodeKind kind_ = NodeKind::AST_NODE;
    // One word for what most nodes share and few have: a node without metadata keeps its
    // context's pointer here (holding one count of it); a node with metadata a pointer to its
    // own Extra, marked by the low bit.
    std::uintptr_t side_ = 0;
};

// An empty JSON object with room for `keys` members. A map that receives a nested map before
// its last key needs it: growing an object copies its members, and copying a map nested
// 100,000 levels deep (a long AND/OR chain) recurses once per level.
Json object_with_room(std::size_t keys);

// Findings of model validation: error and warning texts in the order found.
struct ValidationResult {
    std::vector<std::string> errors;
    std::vector<std::string> warnings;

    void add_error(std::string message) { errors.push_back(std::move(message)); }
    void add_warning(std::string message) { warnings.push_back(std::move(message)); }
    // Appends the other result's errors and warnings after this one's.
    void extend(const ValidationResult& other);
    bool is_valid() const noexcept { return errors.empty(); }
    bool has_warnings() const noexcept { return !warnings.empty(); }
    // {"is_valid", "errors", "warnings"}
    Json to_dict() const;
};

}  // namespace ferrowick::models
