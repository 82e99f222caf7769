// The real game binary quits while its remote-configuration fetch waits on a TLS server that
// takes the connection and never answers, after a random number of frames; half of the runs
// trust the server's certificate, half leave the system's bundle. Each must exit 0: the
// fetch is cancelled and its worker joined before anything static is torn down (under the
// sanitizers, with no report at exit either). ZK_QUIT_TRIALS sets the number of launches.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/GameProcess.h"
#include "tests/support/EngineTest.h"
#include "tests/support/SilentServer.h"
#include "tests/support/TestHttpServer.h"

namespace {

class QuitWithFetchTest : public engine::testing::EngineTest {
protected:
    // Starts the game; its output goes to `log`. Returns its pid.
    pid_t Launch(int frames, bool trusted, const std::string& url, const std::string& log) {
        std::vector<std::string> args{"--headless", "--data-dir", (dataDir / "game").string(),
                                      "--region", "US", "--level", "1", "--frames", std::to_string(frames),
                                      "--remote-config-url", url};
        if (trusted) args.insert(args.end(), {"--ca-file", caFile});
        return engine::testing::LaunchGame(args, log);
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string caFile;
};

TEST_F(QuitWithFetchTest, EveryQuitWithAFetchInFlightExitsCleanly) {
    int trials = 20;
    if (const char* n = std::getenv("ZK_QUIT_TRIALS")) trials = std::max(1, std::atoi(n));
    engine::testing::SilentServer server;
    // A certificate for 127.0.0.1 that the trusted runs name; the server never gets as far
    // as presenting it.
    caFile = (dataDir / "ca.pem").string();
    engine::testing::MakeTestCertificate(caFile, (dataDir / "key.pem").string());
    const std::string url = server.Url("/config");
    std::random_device seed;
    const unsigned s = seed();
    std::mt19937 rng(s);
    std::uniform_int_distribution<int> frames(1, 600);
    int connected = 0;
    for (int trial = 0; trial < trials; ++trial) {
        const int n = frames(rng);
        const bool trusted = trial % 2 == 0;
        const std::string log = (dataDir / ("run-" + std::to_string(trial) + ".log")).string();
        pid_t pid = Launch(n, trusted, url, log);
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        connected += server.TakeWaiting();
        const std::string what = "trial " + std::to_string(trial) + " (seed " + std::to_string(s) + ", --frames " +
                                 std::to_string(n) + (trusted ? ", --ca-file" : ", system bundle") + ")";
        ASSERT_TRUE(WIFEXITED(status)) << what << " ended by signal " << WTERMSIG(status) << ":\n" << Read(log);
        ASSERT_EQ(WEXITSTATUS(status), 0) << what << ":\n" << Read(log);
    }
    // Most runs quit long after the fetch began: the case this is about was really played.
    EXPECT_GT(connected, 0);
    std::printf("quits with a fetch in flight: %d launches, %d reached the server, all exited 0\n", trials,
                connected);
}

}  // namespace
