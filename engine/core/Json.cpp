#include "engine/core/Json.h"

namespace engine {

std::optional<Json> ParseJson(const std::string& text, std::string* error) {
    try {
        return Json::parse(text);
    } catch (const Json::parse_error& e) {
        if (error) {
            // nlohmann reports the byte offset; turn it into line and column for people.
            size_t off = std::min<size_t>(e.byte, text.size());
            int line = 1, col = 1;
            for (size_t i = 0; i + 1 < off; ++i) {
                if (text[i] == '\n') {
                    ++line;
                    col = 1;
                } else {
                    ++col;
                }
            }
            std::string what = e.what();
            auto pos = what.find("; ");
            *error = "line " + std::to_string(line) + ", column " + std::to_string(col) + ": " +
                     (pos == std::string::npos ? what : what.substr(pos + 2));
        }
        return std::nullopt;
    } catch (const Json::exception& e) {
        // A number too large for a double ("1e999") is reported as out_of_range, not as a
        // parse error; it is bad input all the same and must not escape.
        if (error) {
            std::string what = e.what();
            auto pos = what.find("] ");
            *error = pos == std::string::npos ? what : what.substr(pos + 2);
        }
        return std::nullopt;
    }
}

std::string DumpJson(const Json& j, int indent) {
    return j.dump(indent, ' ', false, Json::error_handler_t::replace);
}

}  // namespace engine
