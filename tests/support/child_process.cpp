#include "support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace halvex::test {

std::string findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    // Without PATH two usual folders are searched. The first match wins, as in a shell.
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::filesystem::path candidate = std::filesystem::path(folder) / name;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
    }
    return {};
}

bool ChildProcess::start(const std::vector<std::string>& args,
                         const std::vector<std::string>& environment, const std::string& outputFile,
                         int keepFd, const std::string& workingDir) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& extra : environment) {
            replaced = replaced || extra.substr(0, extra.find('=')) == name;
        }
        if (!replaced) {
            env.push_back(entry);
        }
    }
    env.insert(env.end(), environment.begin(), environment.end());
    std::vector<char*> argv;
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : env) {
        envp.push_back(const_cast<char*>(e.c_str()));
    }
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string sink = outputFile.empty() ? "/dev/null" : outputFile;
    posix_spawn_file_actions_addopen(&actions, 1, sink.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    (void)keepFd;  // inherited as it is: the caller made it without close-on-exec
    if (!workingDir.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str());
    }
    const int result = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        pid_ = -1;
        return false;
    }
    return true;
}

ChildProcess::~ChildProcess() {
    stop(SIGTERM);
}

bool ChildProcess::running() {
    if (pid_ < 0) {
        return false;
    }
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        status_ = status;
        // Once collected, the id may be given to another process, so it must not be signalled
        // again.
        pid_ = -1;
        return false;
    }
    return r == 0;
}

int ChildProcess::wait(std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (running()) {
        if (std::chrono::steady_clock::now() > end) {
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A child ended by a signal also gives -1, the same as a timeout, which is why stop() asks
    // running() again.
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

void ChildProcess::stop(int signal, std::chrono::milliseconds timeout) {
    if (!running()) {
        return;
    }
    ::kill(pid_, signal);
    if (wait(timeout) == -1 && running()) {
        ::kill(pid_, SIGKILL);
        // SIGKILL cannot be ignored, but the exit still has to be collected or a zombie remains.
        wait(std::chrono::seconds(5));
    }
}

int runProgram(const std::vector<std::string>& args, const std::vector<std::string>& environment,
               std::chrono::milliseconds timeout) {
    ChildProcess child;
    if (!child.start(args, environment)) {
        return -1;
    }
    const int status = child.wait(timeout);
    // Does nothing if the program has ended; after a timeout it kills it.
    child.stop(SIGKILL);
    return status;
}

}  // namespace halvex::test
