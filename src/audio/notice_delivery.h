// How a worker of the audio code hands its notices over: the notice runs where its
// receiver lives (the user-interface thread in the program) while the worker waits.
#pragma once

#include <functional>
#include <stop_token>

namespace halvex::audio {

class NoticeDelivery {
public:
    virtual ~NoticeDelivery() = default;
    // Runs `notice` and returns once it ran. False when `stop` was requested first: the
    // notice then did not run at all, or ran to its end.
    virtual bool deliver(const std::function<void()>& notice, std::stop_token stop) = 0;
};

// Runs every notice on the worker itself, for programs without a user-interface thread.
class DirectDelivery final : public NoticeDelivery {
public:
    bool deliver(const std::function<void()>& notice, std::stop_token stop) override {
        if (stop.stop_requested()) {
            return false;
        }
        notice();
        return true;
    }
};

}  // namespace halvex::audio
