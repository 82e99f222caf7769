#include "framework/storage/ObjectStorage.h"

#include <stdexcept>

#include "engine/core/Application.h"
#include "engine/core/Files.h"
#include "engine/core/ProcessInstance.h"
#include "framework/storage/BuildSettings.h"

namespace fs = std::filesystem;

namespace zk {

PersistentDataPath& PersistentDataPath::Instance() {
    return engine::ProcessInstance<PersistentDataPath>::Get(
        [] { return std::unique_ptr<PersistentDataPath>(new PersistentDataPath()); });
}

const std::string& PersistentDataPath::Path() const {
    if (!path) path = engine::Application::persistentDataPath();
    return *path;
}

ObjectStorage& ObjectStorage::Default() {
    return engine::ProcessInstance<ObjectStorage>::Get(
        [] { return std::make_unique<ObjectStorage>(DefaultDirName); });
}

namespace {
// Keys and the folder name become path parts: neither may reach outside its folder.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}
}  // namespace

ObjectStorage::ObjectStorage(std::string d, const zk::DataPath* dp)
    : dir(std::move(d)), dataPath(dp ? dp : &PersistentDataPath::Instance()) {
    if (!IsPlainName(dir))
        throw std::invalid_argument("ObjectStorage: \"" + dir + "\" is not a valid folder name");
    // The directory name is the salt, so a storage reads only what one of the same name wrote.
    enc = std::make_unique<Enc>(BuildSettings::ForKeys("object storage").objectStoragePassword, dir);
}

const std::string& ObjectStorage::Dir() {
    EnsureDir();
    return dir;
}

const std::string& ObjectStorage::DataPath() const { return dataPath->Path(); }

void ObjectStorage::EnsureDir() {
    if (isInitDir) return;
    fs::path p = fs::path(dataPath->Path()) / dir;
    std::string err;
    // A file or a link in the folder's place is set aside (logged) and a new folder made.
    if (!engine::EnsureOwnFolder(p, &err)) throw std::runtime_error("ObjectStorage: " + err);
    isInitDir = true;
}

std::string ObjectStorage::GetPath(const std::string& key) {
    // The key is the file name: it must not reach outside the storage directory.
    if (!IsPlainName(key))
        throw std::invalid_argument("ObjectStorage: \"" + key + "\" is not a valid key");
    EnsureDir();
    return (fs::path(dataPath->Path()) / dir / key).string();
}

void ObjectStorage::SaveText(const std::string& key, const std::string& json) {
    if (!IsPlainName(key))
        throw std::invalid_argument("ObjectStorage: \"" + key + "\" is not a valid key");
    std::string content = EncryptData ? enc->EncryptString(json) : json;
    EnsureDir();
    std::string path = (fs::path(dataPath->Path()) / dir / key).string();
    bool ok = FlushToDisk ? engine::SaveFile(path, content)
                          : engine::WriteFileAtomic(path, content, false);
    if (!ok) throw std::runtime_error("ObjectStorage: cannot write " + path);
}

ObjectStorage::ReadResult ObjectStorage::ReadText(const std::string& key, std::string& json) {
    std::string path = GetPath(key);
    std::error_code ec;
    // Anything else at the name (a folder, a FIFO, a link to a device) is refused below as
    // unreadable, so it is set aside rather than taken for a missing record.
    if (!fs::exists(fs::symlink_status(path, ec))) {
        if (StorageLogLevel::IsVorbose()) engine::Log::InfoF("Key:{0} not found", key);
        return ReadResult::NotFound;
    }
    std::string why;
    auto text = engine::ReadStoredFile(path, engine::kRecordFileLimit, &why);
    if (!text) {
        ParseFailed(key, "cannot read " + path + ": " + why);
        return ReadResult::Corrupt;
    }
    if (!EncryptData) {
        json = std::move(*text);
        return ReadResult::Ok;
    }
    try {
        json = enc->DecryptString(*text);
    } catch (const std::exception& e) {
        ParseFailed(key, e.what());
        return ReadResult::Corrupt;
    }
    return ReadResult::Ok;
}

void ObjectStorage::ParseFailed(const std::string& key, const std::string& error) {
    engine::Log::WarningF("Fail to parse json for key:{0}", key);
    engine::Log::Warning(error);
}

bool ObjectStorage::Remove(const std::string& key) {
    std::string path = GetPath(key);
    std::error_code ec;
    bool removed = fs::remove(path, ec);
    if (ec) throw std::runtime_error("ObjectStorage: cannot delete " + path + ": " + ec.message());
    return removed;
}

bool ObjectStorage::RemoveAll() {
    EnsureDir();
    fs::path p = fs::path(dataPath->Path()) / dir;
    std::error_code ec;
    if (!fs::is_directory(p, ec)) return false;
    engine::Log::Info("Remove all object in " + fs::absolute(p, ec).string());
    fs::remove_all(p, ec);
    if (ec)
        throw std::runtime_error("ObjectStorage: cannot delete " + p.string() + ": " +
                                 ec.message());
    std::string err;
    if (!engine::CreateFolders(p, &err)) throw std::runtime_error("ObjectStorage: " + err);
    return true;
}

}  // namespace zk
