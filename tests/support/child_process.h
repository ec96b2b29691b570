// Programs a test starts and ends itself: sound servers, virtual displays, players.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace halvex::test {

// The full path of a program found on PATH; empty when it is not installed.
std::string findProgram(const std::string& name);

// A running program, ended (SIGTERM, then SIGKILL) when the object goes.
class ChildProcess {
public:
    ChildProcess() = default;
    // `environment` entries ("NAME=value") are added to this process's environment. The
    // program's output goes to `outputFile` (or nowhere when empty); `keepFd` is left open
    // in the child.
    // `workingDir`, when given, is the program's current folder.
    bool start(const std::vector<std::string>& args, const std::vector<std::string>& environment,
               const std::string& outputFile = {}, int keepFd = -1,
               const std::string& workingDir = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool running();
    pid_t pid() const { return pid_; }
    // Sends `signal` and waits for the end up to `timeout`; SIGKILL after it.
    void stop(int signal, std::chrono::milliseconds timeout = std::chrono::seconds(3));
    // Waits for the end; its exit status, or -1 when killed or still running after
    // `timeout`.
    int wait(std::chrono::milliseconds timeout);

private:
    pid_t pid_ = -1;
    int status_ = -1;
};

// Runs a program to its end (at most `timeout`); its exit status, -1 when it did not end
// normally.
int runProgram(const std::vector<std::string>& args, const std::vector<std::string>& environment,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace halvex::test
