/*
 * Backs the recursion of COPY expansion with a stack of open files, searched to detect circular
 * copies, and a least-recently-used cache: a list in order of use plus an index of iterators into
 * it. The caller builds a key, tries the cache, and on a miss stores the finished expansion.
 */
#include "ferrowick/preprocess/models.h"

#include <algorithm>
#include <stdexcept>

namespace ferrowick::preprocess {

bool ExpansionContext::stack_contains(const std::string& name) const {
    return std::find(expansion_stack.begin(), expansion_stack.end(), name) != expansion_stack.end();
}

void ExpansionContext::stack_pop() {
    if (expansion_stack.empty()) throw std::logic_error("ExpansionContext::stack_pop on an empty stack");
    expansion_stack.pop_back();
}

std::string ExpansionContext::get_cache_key(const std::string& path, const std::vector<ReplacingClause>& replacing_clauses) {
    // Length-prefixed parts, so that no two different inputs give one key.
    std::string key = std::to_string(path.size()) + ":" + path;
    // Clause order counts: the same clauses in another order give another key. Without clauses,
    // path "A.cpy" gives "5:A.cpy".
    for (const ReplacingClause& clause : replacing_clauses) {
        key += "|" + std::to_string(static_cast<int>(clause.mode));
        for (const ReplacingOperand* operand : {&clause.replaced, &clause.replacement}) {
            key += "," + std::to_string(static_cast<int>(operand->kind)) + "," + std::to_string(operand->text.size()) +
                   ":" + operand->text;
        }
    }
    return key;
}

const ExpandedCopybook* ExpansionContext::cache_get(const std::string& key) {
    const auto found = cache_index_.find(key);
    if (found == cache_index_.end()) return nullptr;
    // Splicing relinks the node without copying it, so the iterators in the index stay valid.
    cache_.splice(cache_.end(), cache_, found->second);
    return &found->second->second;
}

void ExpansionContext::cache_put(const std::string& key, ExpandedCopybook expanded) {
    // Without this check, a zero capacity would still store one entry below.
    if (max_cache_size == 0) return;
    if (const auto found = cache_index_.find(key); found != cache_index_.end()) {
        found->second->second = std::move(expanded);
        cache_.splice(cache_.end(), cache_, found->second);
        return;
    }
    while (cache_index_.size() >= max_cache_size && !cache_.empty()) {
        // The index goes first, since the key is read from the node that pop_front destroys.
        cache_index_.erase(cache_.front().first);
        cache_.pop_front();
    }
    cache_.emplace_back(key, std::move(expanded));
    cache_index_.emplace(key, std::prev(cache_.end()));
}

}  // namespace ferrowick::preprocess
