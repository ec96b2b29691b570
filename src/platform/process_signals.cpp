#include "platform/process_signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace halvex::platform {

namespace {

sigset_t terminationSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

void blockTerminationSignals() {
    const sigset_t set = terminationSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int waitForTerminationSignal() {
    const sigset_t set = terminationSignals();
    int signal = 0;
    while (sigwait(&set, &signal) != 0) {
    }
    return signal;
}

namespace {

constexpr std::array<int, 3> kRequests = {SIGTERM, SIGINT, SIGHUP};
int g_pipe[2] = {-1, -1};
struct sigaction g_old[kRequests.size()];

void onRequest(int signal) {
    const int saved = errno;
    const auto byte = static_cast<char>(signal);
    // A full pipe already holds a request: dropping this one loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

TerminationRequests::TerminationRequests() {
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    struct sigaction action {};
    action.sa_handler = onRequest;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kRequests.size(); ++i) {
        sigaction(kRequests[i], &action, &g_old[i]);
    }
}

TerminationRequests::~TerminationRequests() {
    if (g_pipe[0] < 0) {
        return;
    }
    for (size_t i = 0; i < kRequests.size(); ++i) {
        sigaction(kRequests[i], &g_old[i], nullptr);
    }
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

int TerminationRequests::fd() const {
    return g_pipe[0];
}

int TerminationRequests::take() {
    int last = 0;
    char bytes[16];
    ssize_t got = 0;
    while ((got = ::read(g_pipe[0], bytes, sizeof(bytes))) > 0) {
        last = static_cast<unsigned char>(bytes[got - 1]);
    }
    return last;
}

}  // namespace halvex::platform
