/*
 * Turns a name into one the analytics services accept and lists what was changed. Characters are
 * repaired first, then reserved prefixes, then emptiness and length, and each step works on the
 * result of the one before.
 */
#include "framework/analytics/EventKeyValidator.h"

#include <algorithm>
#include <optional>

namespace zk {

std::string Validation::ToString() const {
    std::string out;
    for (size_t i = 0; i < errors.size(); ++i) {
        if (i) out += "\n";
        out += errors[i];
    }
    return out;
}

EventKeyValidator::EventKeyValidator()
    : prohibitedPrefixes{"firebase_", "google_", "ga_", EngineReservedPrefix},
      replaceToUnderScore{'.', '-', '+', ' '} {
    for (char c = 'a'; c <= 'z'; ++c) validChars.insert(c);
    for (char c = 'A'; c <= 'Z'; ++c) validChars.insert(c);
    for (char c : std::string("1234567890_")) validChars.insert(c);
}

const EventKeyValidator& EventKeyValidator::Instance() {
    // Immutable after construction, so it needs no reset between tests.
    static const EventKeyValidator v;
    return v;
}

Validation EventKeyValidator::Validate(const std::string& name) {
    return Instance().ValidateName(name);
}
Validation EventKeyValidator::ValidateWithoutAssertion(const std::string& name) {
    return Instance().ValidateName(name);
}

namespace {
// The length of the UTF-8 sequence starting at s[i], so a dropped non-ASCII character is
// reported whole and dropped once.
size_t SequenceLength(const std::string& s, size_t i) {
    auto c = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the length: 0xC3 gives 2 and 0xE2 gives 3. A stray or cut-off
    // sequence counts as one byte, so the scan still moves on.
    size_t len = c < 0x80           ? 1
                 : (c >> 5) == 0x6  ? 2
                 : (c >> 4) == 0xE  ? 3
                 : (c >> 3) == 0x1E ? 4
                                    : 1;
    if (i + len > s.size()) return 1;
    for (size_t k = 1; k < len; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
    return len;
}
}  // namespace

Validation EventKeyValidator::ValidateName(const std::string& name) const {
    Validation r;
    std::optional<std::string> copy;
    for (size_t i = 0; i < name.size();) {
        size_t len = SequenceLength(name, i);
        char c = name[i];
        if (len == 1 && std::find(replaceToUnderScore.begin(), replaceToUnderScore.end(), c) !=
                            replaceToUnderScore.end()) {
            // The copy starts at the first change, taking over the valid part before it; an
            // unchanged name needs none.
            if (!copy) copy = name.substr(0, i);
            *copy += '_';
            r.errors.push_back(std::string("Wrong char:") + c);
        } else if (len == 1 && validChars.count(c)) {
            if (copy) *copy += c;
        } else {
            if (!copy) copy = name.substr(0, i);
            r.errors.push_back("Wrong char:" + name.substr(i, len));
        }
        i += len;
    }
    r.validName = copy ? *copy : name;
    // Tests the repaired name: "ga-x" becomes "ga_x" and then "Xga_x". The match is
    // case-sensitive.
    for (const auto& prefix : prohibitedPrefixes) {
        if (r.validName.rfind(prefix, 0) == 0) {
            r.validName = "X" + r.validName;
            r.errors.push_back("Invalid prefix:" + prefix);
        }
    }
    // Reached when the input was empty or each character was dropped.
    if (r.validName.empty()) {
        r.validName = "Invalid";
        r.errors.push_back("Name is empty");
    } else if (r.validName.size() > MaxLength) {
        // Runs after the prefix step so that the added X counts towards the limit.
        r.validName.resize(MaxLength);
        r.errors.push_back("Name is too long");
    }
    return r;
}

}  // namespace zk
