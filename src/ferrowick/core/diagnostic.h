// What kind of thing a recorded error or warning reports, so that a consumer counts and sorts
// diagnostics without reading their texts back (the kinds are listed in diagnostickinds.def).
#pragma once

#include <string_view>

namespace ferrowick::core {

enum class DiagnosticKind {
#define DIAGNOSTIC_KIND(member, text) member,
#include "ferrowick/core/diagnostickinds.def"
};

/// The kind's text ("unsupported_statement", ...).
constexpr std::string_view name(DiagnosticKind kind) noexcept {
    switch (kind) {
#define DIAGNOSTIC_KIND(member, text) \
    case DiagnosticKind::member:      \
        return text;
#include "ferrowick/core/diagnostickinds.def"
    }
    return "other";
}

}  // namespace ferrowick::core
