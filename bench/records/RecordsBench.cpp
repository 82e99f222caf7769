// Player-record costs: an encrypted preferences entry against the bare OpenSSL work it
// wraps, and one stage clear with its store writes, with and without the flush to disk.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <stdlib.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Reset.h"
#include "framework/analytics/AnalyticsServices.h"
#include "framework/stage/StageScoreManager.h"
#include "framework/storage/BuildSettings.h"
#include "framework/storage/IOUtility.h"

namespace {

// A fresh data folder per benchmark, removed afterwards.
struct DataFolder {
    std::filesystem::path dir;
    DataFolder() {
        char tmpl[] = "/tmp/zk-records-bench-XXXXXX";
        dir = ::mkdtemp(tmpl);
        engine::ResetRegistry::ResetAll();
        engine::Application::SetPersistentDataPath(dir.string());
        engine::PlayerPrefs::Reset();
        engine::Log::SetStderr(false);
    }
    ~DataFolder() {
        engine::ResetRegistry::ResetAll();
        engine::PlayerPrefs::Reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

const std::string kKey = "bench-key-16byte";
const std::string kValue = "0123456789abcdef";  // 16 bytes: two cipher blocks

void BM_EncryptedPrefsSetString16(benchmark::State& state) {
    DataFolder folder;
    zk::EncryptedPrefs::SetEncryptedString(kKey, kValue);  // key derivation happens once, here
    for (auto _ : state) zk::EncryptedPrefs::SetEncryptedString(kKey, kValue);
}
BENCHMARK(BM_EncryptedPrefsSetString16);

// The same cryptographic work with bare OpenSSL calls: encrypt and Base64 the key and the
// value with a derived key and IV, one cipher context per text.
std::string BareEncrypt(const std::array<unsigned char, 32>& key,
                        const std::array<unsigned char, 16>& iv, const std::string& text) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    unsigned char out[64];
    int n1 = 0, n2 = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key.data(), iv.data());
    EVP_EncryptUpdate(ctx, out, &n1, reinterpret_cast<const unsigned char*>(text.data()),
                      static_cast<int>(text.size()));
    EVP_EncryptFinal_ex(ctx, out + n1, &n2);
    EVP_CIPHER_CTX_free(ctx);
    unsigned char b64[100];
    int n = EVP_EncodeBlock(b64, out, n1 + n2);
    return std::string(reinterpret_cast<char*>(b64), static_cast<size_t>(n));
}

void BM_BareOpenSslKeyAndValue16(benchmark::State& state) {
    DataFolder folder;
    const auto& s = zk::BuildSettings::Instance();
    unsigned char dk[48];
    PKCS5_PBKDF2_HMAC(s.prefsPassword.data(), static_cast<int>(s.prefsPassword.size()),
                      reinterpret_cast<const unsigned char*>(s.prefsSalt.data()),
                      static_cast<int>(s.prefsSalt.size()), 1000, EVP_sha1(), 48, dk);
    std::array<unsigned char, 32> key;
    std::array<unsigned char, 16> iv;
    std::copy(dk, dk + 32, key.begin());
    std::copy(dk + 32, dk + 48, iv.begin());
    for (auto _ : state) {
        benchmark::DoNotOptimize(BareEncrypt(key, iv, kKey));
        benchmark::DoNotOptimize(BareEncrypt(key, iv, kValue));
    }
}
BENCHMARK(BM_BareOpenSslKeyAndValue16);

// One clear of the default manager: the stage record and meta values (two store files),
// the user data's play count (the preferences file) and the analytics events, all flushed.
void BM_StageSuccess_WithUserDataAndFlush(benchmark::State& state) {
    DataFolder folder;
    zk::AnalyticsServices::Instance().InitFirebaseAnalytics(true);
    auto& m = zk::StageScoreManager::Default();
    int i = 0;
    for (auto _ : state) {
        m.Success(1 + (i % 50), 100 + i, 0);
        if (++i % 512 == 0) engine::Log::ClearCapture();
    }
}
BENCHMARK(BM_StageSuccess_WithUserDataAndFlush)->Unit(benchmark::kMicrosecond);

// Only the store writes, with the flush to disk (crash-safe) and without it.
void StoresOnly(benchmark::State& state, bool flush) {
    DataFolder folder;
    zk::ObjectStorage storage("BenchObjectStorage");
    storage.FlushToDisk = flush;
    zk::KeyValueStoreRepository repo(storage);
    zk::StageScoreManager m("Bench", nullptr, repo);
    m.CoorperateWithUserDataManager = false;
    m.CoorperateWithAnalyticsManager = false;
    int i = 0;
    for (auto _ : state) {
        m.Success(1 + (i % 50), 100 + i, 0);
        ++i;
    }
}
void BM_StageSuccess_StoresFlushed(benchmark::State& state) { StoresOnly(state, true); }
void BM_StageSuccess_StoresNotFlushed(benchmark::State& state) { StoresOnly(state, false); }
BENCHMARK(BM_StageSuccess_StoresFlushed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StageSuccess_StoresNotFlushed)->Unit(benchmark::kMicrosecond);

// A stage clear and the "next" that follows it, as the game does them: the clear's records,
// the next stage's start records, the stored level, then the preferences save. Argument 0
// writes on the calling (main) thread; 1 hands the writes to the writer thread, which is
// drained outside the timed part after each clear so every clear pays its own writes.
// Counters: fsyncs per clear (files and folders) and files renamed per clear.
void BM_StageClearAndNext(benchmark::State& state) {
    const bool queued = state.range(0) != 0;
    DataFolder folder;
    zk::AnalyticsServices::Instance().InitFirebaseAnalytics(true);
    std::atomic<long> fsyncs{0}, renames{0};
    engine::SetFileFaultHook([&](engine::FileOp op, const std::filesystem::path&) {
        if (op == engine::FileOp::Fsync || op == engine::FileOp::DirFsync) ++fsyncs;
        if (op == engine::FileOp::Rename) ++renames;
        return 0;
    });
    if (queued) engine::SaveQueue::Start();
    auto& m = zk::StageScoreManager::Default();
    int level = 1;
    m.StartStage(level);
    engine::SaveQueue::Flush();
    long f0 = fsyncs, r0 = renames;
    for (auto _ : state) {
        m.Success(level, 1, 0);
        level = level % 12 + 1;
        m.StartStage(level);
        engine::PlayerPrefs::SetInt("Level", level);
        engine::PlayerPrefs::Save();
        state.PauseTiming();
        engine::SaveQueue::Flush();
        if (level == 1) engine::Log::ClearCapture();
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["fsync"] = static_cast<double>(fsyncs - f0) / n;
    state.counters["renames"] = static_cast<double>(renames - r0) / n;
    engine::SaveQueue::Stop();
    engine::SetFileFaultHook({});
}
BENCHMARK(BM_StageClearAndNext)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
