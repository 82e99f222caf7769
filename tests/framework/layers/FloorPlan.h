#pragma once
// The framework's floor plan as ARCHITECTURE.md writes it, and the #include lines that break
// it: a folder may include folders on lower floors only, so no include runs sideways or up.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace zk::testing {

// folder -> floor, read from the table under "## The framework's floor plan": rows
// "| <floor> | `folder`, `folder` | ... |".
std::map<std::string, int> ReadFloorPlan(const std::string& architectureText);

struct Include {
    std::string file;    // the including file, relative to the source root
    int line = 0;
    std::string target;  // what it includes, as written
};

// Every #include "framework/..." line of the files under <root>/framework.
std::vector<Include> FrameworkIncludes(const std::filesystem::path& root);

// One message per include that reaches a folder on the same or a higher floor, per include
// of a folder the plan does not place, and per framework folder missing from the plan.
std::vector<std::string> FloorPlanViolations(const std::map<std::string, int>& plan,
                                             const std::vector<Include>& includes,
                                             const std::vector<std::string>& folders);

}  // namespace zk::testing
