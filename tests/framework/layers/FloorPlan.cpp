/*
 * Reads a table of folders and floors out of Markdown text, collects the quoted framework includes
 * from the source tree, and compares the two. Reading the table and scanning the tree know nothing
 * of each other; their results meet only in FloorPlanViolations, which works on plain values and
 * never touches the disk. Both sides of an include are reduced to the first folder under
 * framework/, so deeper subfolders share the floor of the folder that holds them.
 */
#include "tests/framework/layers/FloorPlan.h"

#include <fstream>
#include <regex>
#include <sstream>

namespace zk::testing {

namespace {
// "framework/ads/AdManager.h" -> "ads"; a file directly under framework/ -> "".
std::string FolderOf(const std::string& path) {
    // rfind from position 0 can match only at the start, so this is a prefix test.
    const std::string prefix = "framework/";
    if (path.rfind(prefix, 0) != 0) return "";
    const size_t slash = path.find('/', prefix.size());
    return slash == std::string::npos ? "" : path.substr(prefix.size(), slash - prefix.size());
}
}  // namespace

std::map<std::string, int> ReadFloorPlan(const std::string& text) {
    std::map<std::string, int> plan;
    std::istringstream in(text);
    std::string line;
    bool inSection = false;
    // The first cell must be digits, which drops the heading row and the |---| row. The third
    // column is never looked at.
    const std::regex row(R"(^\|\s*(\d+)\s*\|([^|]*)\|)");
    const std::regex folder("`([a-z]+)`");
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0) {
            // Any other level-two heading ends the section. A "### " heading does not, as its
            // third character is no space.
            inSection = line == "## The framework's floor plan";
            continue;
        }
        std::smatch m;
        if (!inSection || !std::regex_search(line, m, row)) continue;
        const int floor = std::stoi(m[1].str());
        const std::string cell = m[2].str();
        for (std::sregex_iterator it(cell.begin(), cell.end(), folder), end; it != end; ++it)
            plan[(*it)[1].str()] = floor;
    }
    return plan;
}

std::vector<Include> FrameworkIncludes(const std::filesystem::path& root) {
    std::vector<Include> out;
    // The backslash before the last quote keeps the raw string from ending there.
    const std::regex include(R"(^\s*#\s*include\s*"(framework/[^"]+)\")");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "framework")) {
        const auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
        std::ifstream in(entry.path());
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            std::smatch m;
            // generic_string writes forward slashes on every platform, and FolderOf splits on
            // those.
            if (std::regex_search(line, m, include))
                out.push_back({std::filesystem::relative(entry.path(), root).generic_string(), number, m[1].str()});
        }
    }
    return out;
}

std::vector<std::string> FloorPlanViolations(const std::map<std::string, int>& plan,
                                             const std::vector<Include>& includes,
                                             const std::vector<std::string>& folders) {
    std::vector<std::string> out;
    for (const std::string& f : folders)
        if (!plan.count(f)) out.push_back("framework/" + f + " has no floor in ARCHITECTURE.md");
    for (const Include& inc : includes) {
        const std::string from = FolderOf(inc.file);
        const std::string to = FolderOf(inc.target);
        if (from.empty() || from == to) continue;
        const std::string where = inc.file + ":" + std::to_string(inc.line) + " includes " + inc.target;
        const auto a = plan.find(from);
        const auto b = plan.find(to);
        if (a == plan.end() || b == plan.end()) {
            if (a != plan.end()) out.push_back(where + ": framework/" + to + " has no floor");
            continue;  // an unplaced including folder is reported once above
        }
        // Tested before the general rule so that floor 0 gets its own wording: core (0) including
        // ads (2) ends here, not at "floor 2 is not below floor 0".
        if (a->second == 0 && b->second >= 0)
            out.push_back(where + ": framework/" + from + " stands under every service and includes none");
        else if (b->second >= a->second)
            out.push_back(where + ": floor " + std::to_string(b->second) + " is not below floor " +
                          std::to_string(a->second));
    }
    return out;
}

}  // namespace zk::testing
