/*
 * Supplies the set of token kinds that end an entry, and the pair of functions that carry a source
 * location through a JSON map: location_map writes it and location_in_map reads it back.
 */
#include "ferrowick/parsers/divisions/fieldphrases.h"

#include "ferrowick/core/interfaces.h"
#include "ferrowick/support/json.h"

namespace ferrowick::parsers::divisions::detail {

const std::unordered_set<TokenType>& DIVISION_TOKEN_TYPES() {
    static const std::unordered_set<TokenType> kinds{
        TokenType::IDENTIFICATION_DIVISION, TokenType::ENVIRONMENT_DIVISION, TokenType::DATA_DIVISION,
        TokenType::PROCEDURE_DIVISION, TokenType::EOF_};
    return kinds;
}

Json location_map(const models::SourceLocation& location) {
    Json out = Json::object();
    out["line"] = location.line;
    out["column"] = location.column;
    // Zero means no line map and is left out; location_in_map reads a missing field as 0, so the
    // round trip keeps the value.
    if (location.source_map != 0) out["source_map"] = location.source_map;
    return out;
}

std::optional<models::SourceLocation> location_in_map(const Json& map) {
    if (!map.is_object()) return std::nullopt;
    const auto it = map.find("location");
    if (it == map.end() || !it->is_object()) return std::nullopt;
    // A field that is missing or not an integer reads as 0 and does not make the whole location
    // absent.
    const auto number = [&](const char* key) -> std::int64_t {
        const auto field = it->find(key);
        return field != it->end() && field->is_number_integer() ? field->get<std::int64_t>() : 0;
    };
    models::SourceLocation location(number("line"), number("column"));
    location.source_map = static_cast<std::uint32_t>(number("source_map"));
    return location;
}

}  // namespace ferrowick::parsers::divisions::detail
