// A child process saves records in a loop and is killed with SIGKILL at random moments;
// after every kill each preferences entry and storage file must read back whole, as its
// old or its new value.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "RecordsTestBase.h"
#include "framework/storage/IOUtility.h"
#include "framework/storage/KeyValueStore.h"
#include "framework/storage/ObjectStorage.h"
#include "framework/storage/ValueHolder.h"

namespace {

using zk::EncryptedPrefs;

class CrashSafetyTest : public zk::testing::RecordsTest {};

struct Seen {
    int prefs = 0, kvs = 0, object = 0;
};

// What a freshly started process reads; every value must be whole. The ciphers stay
// cached (deriving keys is what makes a restart slow), everything else is read from disk.
Seen ReadBack() {
    engine::PlayerPrefs::Reset();
    Seen s;
    s.prefs = EncryptedPrefs::LoadEncryptedInt("counter", 0);
    zk::KeyValueStore kvs("CrashKVS", zk::ObjectStorage::Default());
    kvs.Load();
    s.kvs = kvs.GetInt("counter", 0);
    auto holder = zk::ObjectStorage::Default().Load<zk::ValueHolder<int>>("crash-record");
    s.object = holder ? holder->value : 0;
    return s;
}

// Tells the parent through ready once the first round is written, so the kill lands while
// the child is writing however slowly a loaded machine schedules it.
[[noreturn]] void SaveForever(int from, int ready) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    zk::KeyValueStore kvs("CrashKVS", zk::ObjectStorage::Default());
    kvs.AutoSave = true;
    for (int i = from + 1;; ++i) {
        EncryptedPrefs::SaveEncryptedInt("counter", i);
        kvs.Set("counter", i);
        zk::ObjectStorage::Default().Save("crash-record", zk::ValueHolder<int>(i));
        if (i == from + 1) {
            char c = 1;
            (void)!::write(ready, &c, 1);
            ::close(ready);
        }
    }
}

TEST_F(CrashSafetyTest, KilledWritersLeaveOldOrNewValues) {
    constexpr int kTrials = 200;
    std::mt19937 rng(20261222);
    std::uniform_int_distribution<int> delayUs(0, 4000);
    Seen last;  // nothing written yet reads as 0
    int advanced = 0;
    for (int trial = 0; trial < kTrials; ++trial) {
        // The files were last written in the order prefs, kvs, object: after a kill each
        // later file is at most one step behind the one before it.
        int from = std::max({last.prefs, last.kvs, last.object});
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(ready[0]);
            SaveForever(from, ready[1]);
        }
        ::close(ready[1]);
        char c = 0;
        ASSERT_EQ(::read(ready[0], &c, 1), 1) << "the writer died before its first round";
        ::close(ready[0]);
        ::usleep(static_cast<useconds_t>(delayUs(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status));

        engine::Log::ClearCapture();
        Seen now;
        ASSERT_NO_THROW(now = ReadBack()) << "trial " << trial;
        EXPECT_EQ(engine::Log::Count(engine::LogLevel::Warning), 0u) << "trial " << trial;
        EXPECT_EQ(engine::Log::Count(engine::LogLevel::Error), 0u) << "trial " << trial;
        ASSERT_FALSE(HasFailure()) << "stopping at trial " << trial;
        // Old or new: each value is the one before this child ran or one the child wrote.
        for (auto [before, after] :
             {std::pair{last.prefs, now.prefs}, {last.kvs, now.kvs}, {last.object, now.object}})
            EXPECT_TRUE(after == before || after > from)
                << "trial " << trial << ": " << before << " -> " << after;
        // The child writes prefs, then the store, then the object, round after round: a kill
        // stops it inside one round, so every earlier round is complete in all three.
        if (now.kvs > from) {
            EXPECT_TRUE(now.prefs == now.kvs || now.prefs == now.kvs + 1) << "trial " << trial;
        }
        if (now.object > from) {
            EXPECT_TRUE(now.kvs == now.object || now.kvs == now.object + 1) << "trial " << trial;
        }
        if (now.prefs > from + 1) {
            EXPECT_GE(now.kvs, now.prefs - 1) << "trial " << trial;
            EXPECT_GE(now.object, now.prefs - 1) << "trial " << trial;
        }
        if (now.prefs > from) ++advanced;
        last = now;
    }
    // The kills must have landed while the child was writing, not only before it started.
    EXPECT_GT(advanced, kTrials / 10) << advanced << " of " << kTrials << " trials saw new values";
}

}  // namespace
