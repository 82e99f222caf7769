#pragma once
// Where the running program is, for finding what was installed beside it: a tree that was
// installed or extracted anywhere finds its content relative to its executable.
#include <filesystem>
#include <string>

namespace engine {

// The running executable's own file (links resolved), or an empty path when the system
// does not say (no /proc).
std::filesystem::path ExecutablePath();

// The content folder of a program laid out as <prefix>/bin/<program> beside
// <prefix>/share/<name>/, where <name>/ holds Resources/. An empty path, with the folder
// that was looked at in error, when there is none.
std::filesystem::path ContentBesideExecutable(const std::string& name, std::string* error = nullptr);

}  // namespace engine
