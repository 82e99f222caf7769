#pragma once
// The local preferences store: text keys to text values, held in memory and persisted by
// Save() to "<data folder>/prefs.json", one JSON object of strings, written atomically.
// Integers and floats are stored as their text by the typed setters. A file that cannot be
// read is moved aside ("prefs.json.corrupt-N") and the store starts empty.
#include <string>
#include <vector>

namespace engine {

class PlayerPrefs {
public:
    static constexpr const char* FileName = "prefs.json";  // in the data folder
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    static void SetString(const std::string& key, const std::string& value);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    static void SetInt(const std::string& key, int value);
    static int GetInt(const std::string& key, int defaultValue = 0);
    static void SetFloat(const std::string& key, float value);
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    // Writes the file; false (logged) on failure, the old file then stays as it was.
    static bool Save();
    static std::vector<std::string> Keys();
    static std::string FilePath();
    // Forgets the in-memory state; the next access reads the file again.
    static void Reset();
};

}  // namespace engine
