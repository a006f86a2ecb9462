// The constraint records and their maps.

#include <functional>

#include "ferrowick/analysis/constraints.h"
#include "ferrowick/analysis/edgeledger.h"
#include "ferrowick/generators/data/storagemap.h"

namespace ferrowick::analysis {

// Null matches only null. Otherwise the pointed-to contents decide, so records built separately
// can still be equal; comparing the pointers first skips the deep comparison when both share one
// object. The values compare in order: A, B differs from B, A.
bool FieldConstraint::operator==(const FieldConstraint& other) const {
    const bool same_field = field == other.field || (field && other.field && *field == *other.field);
    const bool same_other = this->other == other.other || (this->other && other.other && *this->other == *other.other);
    const bool same_status = status_of == other.status_of || (status_of && other.status_of && *status_of == *other.status_of);
    return same_field && same_other && same_status && op == other.op && values == other.values && origin == other.origin &&
           negated == other.negated && status_at == other.status_at;
}

// Must agree with operator==: equal constraints need equal hashes, so it hashes what the pointers
// lead to and not their addresses. Of `other` only the qualified name goes in; constraints that
// differ elsewhere in it collide and are told apart by operator==.
std::size_t FieldConstraintHash::operator()(const FieldConstraint& c) const noexcept {
    std::size_t h = c.field ? generators::data::FieldSpecHash{}(c.field->spec) : 0;
    // The running hash feeds into each step, so the order of the mix calls is part of the result.
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(std::hash<std::string>{}(c.op));
    for (const auto& v : c.values) mix(std::hash<std::string>{}(v));
    mix(std::hash<std::string>{}(c.origin));
    mix(c.negated ? 1 : 0);
    if (c.other) mix(std::hash<std::string>{}(c.other->spec.qualified_name));
    if (c.status_of) mix(BoundaryRefHash{}(*c.status_of));
    if (c.status_at) mix(static_cast<std::size_t>(*c.status_at));
    return h;
}

// The first five keys are always there, with null for a missing field and [] for no values.
Json FieldConstraint::to_dict() const {
    Json values_list = Json::array();
    for (const auto& v : values) values_list.push_back(v);
    Json out{{"field", field ? Json(field->spec.qualified_name) : Json(nullptr)},
                {"op", op},
                {"values", std::move(values_list)},
                {"origin", origin},
                {"negated", negated}};
    // These three keys are left out when unset, not written as null. A status source with category
    // X and key Y becomes the single text "X:Y".
    if (other) out["other"] = other->spec.qualified_name;
    if (status_of) out["status_of"] = status_of->category + ":" + status_of->key;
    if (status_at) out["status_at"] = *status_at;
    return out;
}

// Writes the keys of to_dict straight to the writer without building a Json tree. A key added or
// renamed in one has to change in the other too, or the two outputs drift apart.
void FieldConstraint::write_json(support::JsonTextWriter& json) const {
    json.open('{');
    json.key("field");
    if (field) json.text(field->spec.qualified_name);
    else json.raw("null");
    json.key("op");
    json.text(op);
    json.key("values");
    json.open('[');
    for (const auto& v : values) {
        // Array elements have no key to introduce them, so each is announced with item() first.
        json.item();
        json.text(v);
    }
    json.close(']');
    json.key("origin");
    json.text(origin);
    json.key("negated");
    json.raw(negated ? "true" : "false");
    if (other) {
        json.key("other");
        json.text(other->spec.qualified_name);
    }
    if (status_of) {
        json.key("status_of");
        json.text(status_of->category + ":" + status_of->key);
    }
    if (status_at) {
        json.key("status_at");
        json.number(*status_at);
    }
    json.close('}');
}

// All three keys are always present. The test on length is for presence, so a length of 0 stays 0
// and only a missing one becomes null.
Json SequenceConstraint::to_dict() const {
    Json ref = boundary ? Json{{"category", boundary->category}, {"key", boundary->key}} : Json(nullptr);
    return Json{{"boundary", std::move(ref)}, {"length", length ? Json(*length) : Json(nullptr)}, {"origin", origin}};
}

void SequenceConstraint::write_json(support::JsonTextWriter& json) const {
    json.open('{');
    json.key("boundary");
    if (boundary) {
        json.open('{');
        json.key("category");
        json.text(boundary->category);
        json.key("key");
        json.text(boundary->key);
        json.close('}');
    } else {
        json.raw("null");
    }
    json.key("length");
    if (length) json.number(*length);
    else json.raw("null");
    json.key("origin");
    json.text(origin);
    json.close('}');
}

// nullptr means no arm has this id; an arm without conjuncts gives a pointer to an empty vector.
// The pointer leads into `arms`, so don't hold it across a set_arm call.
const std::vector<FieldConstraint>* BranchConstraints::arm(std::string_view id) const {
    for (const auto& [name, conjuncts] : arms) {
        if (name == id) return &conjuncts;
    }
    return nullptr;
}

// A known id keeps its position and gets the new conjuncts in place of the old; a new id goes to
// the end. This keeps ids unique, which arm() and to_dict rely on.
void BranchConstraints::set_arm(std::string id, std::vector<FieldConstraint> conjuncts) {
    for (auto& [name, existing] : arms) {
        if (name == id) {
            existing = std::move(conjuncts);
            // Without this return the id would be appended a second time, with conjuncts already
            // moved from.
            return;
        }
    }
    arms.emplace_back(std::move(id), std::move(conjuncts));
}

namespace {
template <class T>
Json maps_of(const std::vector<T>& records) {
    Json out = Json::array();
    for (const auto& r : records) out.push_back(r.to_dict());
    return out;
}
Json texts_of(const std::vector<std::string>& texts) {
    Json out = Json::array();
    for (const auto& t : texts) out.push_back(t);
    return out;
}
// Works on anything that tests for presence and dereferences; a present 0 is kept as 0.
Json optional_json(const auto& value) { return value ? Json(*value) : Json(nullptr); }
}  // namespace

Json BranchConstraints::to_dict() const {
    // Starts as an object so that a branch without arms gives {} and not null. Arms are keyed by
    // id here, so a repeated id would keep only its last conjuncts.
    Json arm_map = Json::object();
    for (const auto& [id, conjuncts] : arms) arm_map[id] = maps_of(conjuncts);
    return Json{{"branch_id", branch_id},          {"parent_proc", optional_json(parent_proc)},
                {"line", optional_json(line)},      {"column", optional_json(column)},
                {"arms", std::move(arm_map)},       {"unsupported", texts_of(unsupported)}};
}

// The report's own `unsupported` list stands beside those inside each branch; they are not merged
// here.
Json ConstraintReport::to_dict() const {
    return Json{{"branches", maps_of(branches)},
                {"sequence_constraints", maps_of(sequence_constraints)},
                {"unsupported", texts_of(unsupported)}};
}

}  // namespace ferrowick::analysis
