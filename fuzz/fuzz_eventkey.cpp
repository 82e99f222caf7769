// Analytics event names, which may come from content or remote configuration: validation
// never fails, and what it repairs to is a valid name that validates clean.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/analytics/EventKeyValidator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string name(reinterpret_cast<const char*>(data), size);
    zk::Validation v = zk::EventKeyValidator::Validate(name);
    (void)v.ToString();
    if (v.validName.empty() || v.validName.size() > zk::EventKeyValidator::MaxLength) abort();
    zk::Validation again = zk::EventKeyValidator::Validate(v.validName);
    if (again.HasError() || again.validName != v.validName) {
        fprintf(stderr, "repaired name \"%s\" is not valid: %s\n", v.validName.c_str(),
                again.ToString().c_str());
        abort();
    }
    if (!v.HasError() && v.validName != name) abort();
    return 0;
}
