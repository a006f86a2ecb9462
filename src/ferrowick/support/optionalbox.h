// An optional value behind one pointer: eight bytes when absent, for the fields that nearly
// every token or node leaves empty. Reads like std::optional<T> (has_value, *, ->, value,
// value_or, comparisons with values, nullopt and optionals, conversion to and from
// std::optional<T>); copies copy the value. A present value costs one allocation of its own.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>

namespace ferrowick::support {

template <class T>
class OptionalBox {
    // What a value of type U may stand for: not a box, an optional or nullopt, but something T
    // is made from.
    template <class U>
    static constexpr bool is_value_like =
        !std::is_same_v<std::remove_cvref_t<U>, OptionalBox> &&
        !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t> &&
        !std::is_same_v<std::remove_cvref_t<U>, std::optional<T>> && std::is_constructible_v<T, U&&>;

public:
    using value_type = T;

    OptionalBox() noexcept = default;
    OptionalBox(std::nullopt_t) noexcept {}  // NOLINT(google-explicit-constructor)
    template <class U = T>
        requires is_value_like<U>
    explicit(!std::is_convertible_v<U&&, T>) OptionalBox(U&& value)  // NOLINT(bugprone-forwarding-reference-overload)
        : value_(std::make_unique<T>(std::forward<U>(value))) {}
    OptionalBox(const std::optional<T>& value)  // NOLINT(google-explicit-constructor)
        : value_(value ? std::make_unique<T>(*value) : nullptr) {}
    OptionalBox(std::optional<T>&& value)  // NOLINT(google-explicit-constructor)
        : value_(value ? std::make_unique<T>(std::move(*value)) : nullptr) {}
    OptionalBox(const OptionalBox& other) : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}
    OptionalBox(OptionalBox&&) noexcept = default;
    OptionalBox& operator=(const OptionalBox& other) {
        if (this != &other) assign(other.value_.get());
        return *this;
    }
    OptionalBox& operator=(OptionalBox&&) noexcept = default;
    OptionalBox& operator=(std::nullopt_t) noexcept {
        value_.reset();
        return *this;
    }
    template <class U = T>
        requires is_value_like<U>
    OptionalBox& operator=(U&& value) {
        if (value_) {
            *value_ = std::forward<U>(value);
        } else {
            value_ = std::make_unique<T>(std::forward<U>(value));
        }
        return *this;
    }
    OptionalBox& operator=(const std::optional<T>& value) {
        assign(value ? &*value : nullptr);
        return *this;
    }
    OptionalBox& operator=(std::optional<T>&& value) {
        if (value) return *this = std::move(*value);
        value_.reset();
        return *this;
    }
    ~OptionalBox() = default;

    bool has_value() const noexcept { return value_ != nullptr; }
    explicit operator bool() const noexcept { return has_value(); }
    const T& operator*() const noexcept { return *value_; }
    T& operator*() noexcept { return *value_; }
    const T* operator->() const noexcept { return value_.get(); }
    T* operator->() noexcept { return value_.get(); }
    // The value; throws std::bad_optional_access when absent.
    const T& value() const {
        if (!value_) throw std::bad_optional_access();
        return *value_;
    }
    T& value() {
        if (!value_) throw std::bad_optional_access();
        return *value_;
    }
    template <class U>
    T value_or(U&& fallback) const {
        return value_ ? *value_ : static_cast<T>(std::forward<U>(fallback));
    }
    template <class... Args>
    T& emplace(Args&&... args) {
        value_ = std::make_unique<T>(std::forward<Args>(args)...);
        return *value_;
    }
    void reset() noexcept { value_.reset(); }
    // A copy as a std::optional.
    std::optional<T> optional() const { return value_ ? std::optional<T>(*value_) : std::nullopt; }
    operator std::optional<T>() const { return optional(); }  // NOLINT(google-explicit-constructor)

    friend bool operator==(const OptionalBox& a, const OptionalBox& b) {
        return a.value_ && b.value_ ? *a.value_ == *b.value_ : a.value_ == b.value_;
    }
    friend bool operator==(const OptionalBox& a, std::nullopt_t) noexcept { return !a.value_; }
    friend bool operator==(const OptionalBox& a, const std::optional<T>& b) {
        return a.value_ && b ? *a.value_ == *b : !a.value_ && !b;
    }
    // Present and equal to `value` (a null C string equals nothing).
    template <class U>
        requires(!std::is_same_v<std::remove_cvref_t<U>, OptionalBox> &&
                 !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t> &&
                 !std::is_same_v<std::remove_cvref_t<U>, std::optional<T>>)
    friend bool operator==(const OptionalBox& a, const U& value) {
        if constexpr (std::is_pointer_v<U>) {
            if (value == nullptr) return false;
        }
        return a.value_ && *a.value_ == value;
    }

private:
    void assign(const T* value) {
        if (!value) {
            value_.reset();
        } else if (value_) {
            *value_ = *value;
        } else {
            value_ = std::make_unique<T>(*value);
        }
    }

    std::unique_ptr<T> value_;
};

// An optional text behind one pointer.
using OptionalText = OptionalBox<std::string>;

// Writes the value, or "nullopt" when absent (for values that can be written).
template <class T>
    requires requires(std::ostream& out, const T& value) { out << value; }
std::ostream& operator<<(std::ostream& out, const OptionalBox<T>& box) {
    return box ? out << *box : out << "nullopt";
}

}  // namespace ferrowick::support
