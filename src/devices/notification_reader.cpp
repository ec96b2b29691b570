/*
 * Runs a background thread that waits for input reports and passes the code found in each to a
 * handler. start() stores the transport and handler and launches run(), which loops over read,
 * unpack, NotificationCode and handler. stop() cancels the blocking read until run() sets
 * finished_, then joins. The transport must outlive the thread, and the handler must not call
 * stop(), which would wait for its own thread.
 */
#include "devices/notification_reader.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/trace.h"

namespace halvex::devices {

namespace {

constexpr auto kStopWait = std::chrono::milliseconds(500);
constexpr uint16_t kConsumerPage = 0x0C;

void note(const std::string& text) {
    trace::line(trace::Category::Device, text);
}

}  // namespace

std::optional<uint16_t> NotificationCode(const link::CHidDevice& transport, uint8_t reportId) {
    const auto items = transport.copyInputDataItems();
    const auto item = std::find_if(items.begin(), items.end(),
                                   [reportId](const auto& i) { return i.reportId == reportId; });
    if (item == items.end()) {
        return std::nullopt;
    }
    if (item->isButton) {
        // A button item with no usages gives code 0, not none, so the handler is still called for
        // it.
        return item->usages.empty() ? uint16_t{0} : item->usages.front();
    }
    // A code sent as a consumer-page value; vendor data is no code.
    if (item->usagePage == kConsumerPage) {
        return static_cast<uint16_t>(item->value);
    }
    return std::nullopt;
}

void NotificationReader::start(link::CHidDevice& transport, Handler handler, std::string exitLine) {
    // Ends an earlier thread first, so the members below are not replaced while run() still uses
    // them.
    stop();
    transport_ = &transport;
    handler_ = std::move(handler);
    exitLine_ = std::move(exitLine);
    // A true left from the previous run would make stop() skip its cancelling and hang in join().
    finished_.store(false);
    thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

void NotificationReader::stop() {
    if (!thread_.joinable()) {
        return;
    }
    thread_.request_stop();
    // The read waits without a time-out; cancel it until the thread has seen the stop
    // (a cancel that lands just before the read starts is lost, hence the repeats).
    const auto deadline = std::chrono::steady_clock::now() + kStopWait;
    bool timedOut = false;
    while (!finished_.load()) {
        transport_->cancelRead();
        if (!timedOut && std::chrono::steady_clock::now() >= deadline) {
            // The deadline only changes what is traced; cancelling goes on, since join() needs the
            // read to return.
            timedOut = true;
            note("线程退出：：对象处于非激发状态，超时\n");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    thread_.join();
    if (!timedOut) {
        note("线程退出：：对象处于激发状态\n");
    }
}

void NotificationReader::run(std::stop_token stop) {
    std::vector<uint8_t> report;
    while (!stop.stop_requested()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (stop.stop_requested()) {
            break;
        }
        if (!transport_->isOpen()) {
            continue;
        }
        const uint32_t length = transport_->capabilities().inputReportByteLength;
        report.resize(length);
        uint32_t received = 0;
        if (length == 0 ||
            !transport_->read(report.data(), length, &received, link::kInfiniteTimeout) ||
            stop.stop_requested()) {
            continue;
        }
        if (received == 0 || !transport_->unpackInputReport(report.data(), received)) {
            continue;
        }
        const std::optional<uint16_t> code = NotificationCode(*transport_, report[0]);
        if (!code) {
            continue;
        }
        note("接收到自动添加设备的同步信息要求  TEST");
        handler_(*code);
    }
    note(exitLine_);
    // Set last, because stop() ceases to cancel once it sees this.
    finished_.store(true);
}

}  // namespace halvex::devices
