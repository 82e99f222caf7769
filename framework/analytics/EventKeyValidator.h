#pragma once
// Name rules every analytics service accepts: ASCII letters, digits and underscores,
// no reserved prefix, at most 40 characters. Validation repairs rather than refuses.
#include <array>
#include <set>
#include <string>
#include <vector>

namespace zk {

struct Validation {
    std::vector<std::string> errors;
    std::string validName;
    bool HasError() const { return !errors.empty(); }
    std::string ToString() const;
};

class EventKeyValidator {
public:
    static constexpr size_t MaxLength = 40;
    // The engine vendor analytics service reserves this prefix for its own events.
    static constexpr const char* EngineReservedPrefix = "unity.";

    // Neither raises nor logs; the errors only describe what was repaired.
    static Validation Validate(const std::string& name);
    static Validation ValidateWithoutAssertion(const std::string& name);

    static const EventKeyValidator& Instance();
    Validation ValidateName(const std::string& name) const;

private:
    EventKeyValidator();
    std::array<std::string, 4> prohibitedPrefixes;
    std::array<char, 4> replaceToUnderScore;
    std::set<char> validChars;
};

}  // namespace zk
