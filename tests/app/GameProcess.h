#pragma once
// The real game binary as a child process, for the trials: its standard output and error go
// to one file, and under the address sanitiser what third-party libraries keep until exit
// is not reported as a leak.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace engine::testing {

// Starts the game with args (not naming the binary); its output goes to the file log.
// Returns its pid, or -1 when it could not be started.
inline pid_t LaunchGame(std::vector<std::string> args, const std::string& log) {
    args.insert(args.begin(), ZK_GAME_BINARY);
    pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, 1);
        ::dup2(out, 2);
        std::string lsan = "suppressions=" ZK_THIRD_PARTY_LEAKS;
        if (const char* o = std::getenv("LSAN_OPTIONS")) lsan = std::string(o) + ":" + lsan;
        ::setenv("LSAN_OPTIONS", lsan.c_str(), 1);
        ::execv(ZK_GAME_BINARY, argv.data());
        ::_exit(127);
    }
    return pid;
}

// Waits for the game; its exit code, or -1 when it ended by a signal (signal, when given,
// receives which) or could not be waited for.
inline int WaitGame(pid_t pid, int* signal = nullptr) {
    int status = 0;
    if (pid <= 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    if (WIFSIGNALED(status) && signal) *signal = WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace engine::testing
