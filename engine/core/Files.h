#pragma once
// File helpers shared by every store. WriteFileAtomic is the one writer for files that
// replace earlier content: temporary file in the same folder, fsync, rename, fsync folder.
// A kill at any moment leaves either the old or the new content.
#include <filesystem>
#include <optional>
#include <string>

namespace engine {

// Returns false (and logs the reason) when the file could not be written; the old content,
// if any, is then untouched. flush = false skips the fsyncs (faster, not crash-safe).
bool WriteFileAtomic(const std::filesystem::path& path, const std::string& data, bool flush = true);
std::optional<std::string> ReadFile(const std::filesystem::path& path);
// Moves a file aside to "<name>.corrupt-<n>" (first free n) and returns the new path.
std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& path);

}  // namespace engine
