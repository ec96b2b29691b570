/*
 * Both functions use one set, SIGINT and SIGTERM: the first blocks the signals so that they stay
 * pending, the second takes them with sigwait, which needs them blocked beforehand.
 */
#include "platform/process_signals.h"

#include <pthread.h>
#include <signal.h>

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

}  // namespace halvex::platform
