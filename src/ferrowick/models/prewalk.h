// The pre-order walk under the model's tree walks, for callers that visit with a lambda of
// their own (no std::function call per node).
#pragma once

#include <utility>
#include <vector>

#include "ferrowick/support/addressset.h"

namespace ferrowick::models {

// Visits `root`, then each child's subtree in child order, each node once (at its first
// place); an explicit stack, no recursion. `Node` is ASTNode or const ASTNode. `seen` starts
// empty and holds the visited nodes afterwards: a caller walking many trees passes one set,
// cleared between walks, so that its table grows once.
template <class Node, class Visit>
void walk_pre_order(Node& root, support::AddressSet& seen, Visit&& visit) {
    std::vector<Node*> stack{&root};
    while (!stack.empty()) {
        Node* node = stack.back();
        stack.pop_back();
        if (!seen.insert(node)) continue;
        visit(*node);
        const auto& kids = node->children;
        // A child met before is dropped when popped: one look-up per node, not two.
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
            if (*it) stack.push_back(it->get());
        }
    }
}

template <class Node, class Visit>
void walk_pre_order(Node& root, Visit&& visit) {
    support::AddressSet seen;
    walk_pre_order(root, seen, std::forward<Visit>(visit));
}

}  // namespace ferrowick::models
