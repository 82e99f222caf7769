#pragma once
// The one JSON layer: ordered (declared-order output), compact dumps, strict parses.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace engine {

using Json = nlohmann::ordered_json;

// Parses text; on a syntax error returns nothing and puts "line L, column C: reason" in error.
std::optional<Json> ParseJson(const std::string& text, std::string* error = nullptr);
// Compact form; invalid UTF-8 in strings is replaced rather than thrown.
std::string DumpJson(const Json& j, int indent = -1);
// Adds a member to an object without looking for an existing one of that name: for building
// objects from keys known to be distinct, where operator[] would search every member first.
void AppendMember(Json& object, std::string key, Json value);

}  // namespace engine
