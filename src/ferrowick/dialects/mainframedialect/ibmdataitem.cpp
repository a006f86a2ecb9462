// Data items with IBM USAGE kinds: storage sizes by IBM's rules, their map form, the IBM rule
// checks of any data item and the packed-decimal factory.
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

#include "ferrowick/dialects/mainframedialect.h"

namespace ferrowick::dialects {

namespace {

using Member = IBMDataType::Member;

// Binary items take a halfword, a fullword or a doubleword by their digit count.
std::int64_t binary_size(std::int64_t digits) {
    // The limits are the digit counts that fit a signed 16-bit and 32-bit integer: 9999 fits 2
    // bytes and 999999999 fits 4, while a tenth digit needs 8.
    if (digits <= 4) return 2;
    if (digits <= 9) return 4;
    return 8;
}

// Accepts both cases, so the pattern needs no upper-casing first. Editing symbols such as Z, the
// comma or the period are not numeric here.
bool is_numeric_symbol(char c) {
    switch (c) {
        case '9':
        case 'S':
        case 's':
        case 'V':
        case 'v':
        case 'P':
        case 'p':
            return true;
        default:
            return false;
    }
}

// Only 9, S, V and P, each optionally followed by "(digits)".
bool is_numeric_picture(std::string_view pattern) {
    if (pattern.empty()) return false;
    std::size_t i = 0;
    while (i < pattern.size()) {
        if (!is_numeric_symbol(pattern[i])) return false;
        ++i;
        // A repeat count belongs to the symbol just read and must hold at least one digit, so "9("
        // and "9()" fail. "S9(7)V99" passes: S, then 9 with its count, then V, 9 and 9.
        if (i < pattern.size() && pattern[i] == '(') {
            const std::size_t close = pattern.find(')', i);
            if (close == std::string_view::npos || close == i + 1) return false;
            for (std::size_t k = i + 1; k < close; ++k) {
                if (pattern[k] < '0' || pattern[k] > '9') return false;
            }
            // Scanning resumes after the parenthesis, where a symbol must follow, so "9(3)(2)" is
            // rejected.
            i = close + 1;
        }
    }
    return true;
}

}  // namespace

IBMDataItem::IBMDataItem(std::string name_, std::int64_t level_, models::SourceLocation location_)
    : CobolDataItem(std::move(name_), level_, location_) {
    sign_clause.reset();
    synchronized = false;
    justified = false;
    blank_when_zero = false;
}

// Keeps the typed member and the base text in step. Assigning `ibm_usage` directly would change
// the computed size but not `usage`, which validate_data_item reads.
void IBMDataItem::set_ibm_usage(IBMDataType usage_) {
    ibm_usage = usage_;
    usage = std::string(usage_.value());
}

std::int64_t IBMDataItem::calculate_storage_size() const {
    if (!picture_clause) return 0;
    // A PICTURE without a known size counts as 0 bytes.
    const std::int64_t base = picture_clause->size.value_or(0);
    if (ibm_usage == IBMDataType::POINTER) return 4;
    if (!picture_clause->total_digits) return base;
    const std::int64_t digits = *picture_clause->total_digits;
    if (!ibm_usage) return base;
    switch (ibm_usage->member()) {
        case Member::COMP_3:
            // Each digit takes half a byte and the sign another half, rounded up to whole bytes: 5
            // digits give 5 / 2 + 1 = 3, and 4 digits also give 3.
            return digits / 2 + 1;
        case Member::COMP:
        case Member::COMP_4:
        case Member::COMP_5:
            return binary_size(digits);
        case Member::COMP_1:
            return 4;
        case Member::COMP_2:
            return 8;
        default:
            return base;
    }
}

Json IBMDataItem::to_dict() const {
    // The base map comes first so that the values below replace any it holds under the same keys.
    // The storage size is computed anew on each call.
    Json out = CobolDataItem::to_dict();
    out["ibm_usage"] = ibm_usage ? Json(std::string(ibm_usage->value())) : Json(nullptr);
    out["sign_clause"] = sign_clause ? Json(*sign_clause) : Json(nullptr);
    out["synchronized"] = synchronized;
    out["justified"] = justified;
    out["blank_when_zero"] = blank_when_zero;
    out["storage_size"] = calculate_storage_size();
    return out;
}

std::vector<std::string> MainframedialectCobol::validate_data_item(const models::CobolDataItem& data_item) const {
    std::vector<std::string> messages;
    // Compares the base usage text, so plain data items are checked as well as IBMDataItem
    // objects, but only when the spelling is exactly "COMP-3".
    if (data_item.usage == "COMP-3") {
        // The missing PICTURE must be ruled out before the next branch reads its pattern.
        if (!data_item.picture_clause) {
            messages.emplace_back("COMP-3 items should have PICTURE clause");
        } else if (!is_numeric_picture(data_item.picture_clause->pattern)) {
            messages.emplace_back("COMP-3 items should have numeric PICTURE");
        }
    }
    // An item directly under its section stands alone; only one subordinate to another data
    // item breaks the rule.
    if (data_item.level == 77 && dynamic_cast<const models::CobolDataItem*>(data_item.parent_node().get()) != nullptr) {
        // An item without a parent passes too, since the cast of a null pointer gives null. This
        // check is independent of the one above, so one item can get both messages.
        messages.emplace_back("Level 77 items must be independent");
    }
    return messages;
}

std::shared_ptr<IBMDataItem> MainframedialectCobol::create_comp3_data_item(std::string name, std::string picture,
                                                                           models::SourceLocation location) const {
    auto item = std::make_shared<IBMDataItem>(std::move(name), 1, location);
    // The picture is stored without a check that it is numeric; validate_data_item reports that
    // when called on the finished item.
    item->set_picture_clause(std::make_shared<models::PictureClause>(std::move(picture), location));
    item->set_ibm_usage(IBMDataType::COMP_3);
    return item;
}

}  // namespace ferrowick::dialects
