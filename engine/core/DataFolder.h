#pragma once
// The persistent data folder as the executable prepares it before anything is stored:
// where the default one lives, moving an older identifier's folder to the current name
// once, and refusing a folder that cannot be used at all.
#include <filesystem>
#include <string>

namespace engine {

// The folder default data folders sit in: $XDG_DATA_HOME (when absolute), else
// $HOME/.local/share, else the home folder of the user's account entry. Empty when none of
// them is known: there is no shared fallback such as /tmp, where another user could have
// made the folder first.
std::filesystem::path DefaultDataRoot();

// Moves root/oldName to root/newName when the new folder does not exist yet and the old
// one is a folder; anything else is left alone. True when it moved; a failed move is
// described in error and leaves both names as they were.
bool MoveLegacyDataFolder(const std::filesystem::path& root, const std::string& oldName,
                          const std::string& newName, std::string* error);

// Creates dir (and its parents) if needed. False, with one sentence naming the folder in
// error, when it cannot be created, something other than a folder stands in its place, or
// an existing folder belongs to another user or can be written by others (what they plant
// there would be read as the player's records and configuration), or no file can be made in
// it (every save would fail; a write failing later is reported per write and the game plays
// on from memory).
bool EnsureDataFolder(const std::filesystem::path& dir, std::string* error);

// The start-up step: the folder given (or, when none is given, the default one for the
// application's identifier, moving legacyName's folder to it first if there is one), made
// ready and set as the persistent data path. False, with the reason in error, when it
// cannot be used; note says what was moved, if anything.
bool PrepareDataFolder(const std::string& given, const std::string& legacyName, std::string* error,
                       std::string* note);

}  // namespace engine
