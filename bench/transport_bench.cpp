// Cost of one 64-byte request and its reply on the HID transport: our hidraw backend
// (CHidDevice over HidrawBackend, as the link uses it) against hidapi's hidraw backend
// (hid_write + hid_read_timeout), on the same pseudo-terminal node of the transport test
// harness. A thread on the device side of the terminal answers every request with a
// 64-byte reply for both.
#include <benchmark/benchmark.h>
#include <hidapi.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "link/hid_device.h"
#include "link/transport_harness.h"
#include "platform/hid_path.h"
#include "platform/wait_event.h"

// hidapi checks that a node it opens answers HIDIOCGRDESCSIZE, which a terminal does
// not (and 0.13 crashes on that path); this definition takes the place of the C
// library's for hidapi too, gives the size for a terminal and leaves every other
// request to the kernel.
// Neither side's request/reply path makes an ioctl.
extern "C" int ioctl(int fd, unsigned long request, ...) noexcept {
    va_list args;
    va_start(args, request);
    void* argument = va_arg(args, void*);
    va_end(args);
    const long result = ::syscall(SYS_ioctl, fd, request, argument);
    if (result < 0 && errno == ENOTTY && request == HIDIOCGRDESCSIZE && argument) {
        *static_cast<int*>(argument) = 4096;
        return 0;
    }
    return static_cast<int>(result);
}

namespace {

using namespace halvex;

constexpr size_t kReportSize = 64;
constexpr uint8_t kCommandReportId = 4;  // the vendor collection of the harness' node
constexpr int kTimeoutMs = 1000;

// The device side: reads each 64-byte request off the terminal and writes the request
// back as its reply.
class Answerer {
public:
    explicit Answerer(int master) : master_(master), thread_([this] { run(); }) {}
    ~Answerer() {
        stop_.signal();
        thread_.join();
    }
    Answerer(const Answerer&) = delete;
    Answerer& operator=(const Answerer&) = delete;

private:
    void run() {
        std::array<uint8_t, kReportSize> request{};
        size_t have = 0;
        for (;;) {
            pollfd fds[2] = {{master_, POLLIN, 0}, {stop_.fd(), POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 && errno != EINTR) {
                return;
            }
            if (fds[1].revents & POLLIN) {
                return;
            }
            if (!(fds[0].revents & POLLIN)) {
                continue;
            }
            // A terminal is a byte stream: gather one whole request first.
            const ssize_t n = ::read(master_, request.data() + have, kReportSize - have);
            if (n <= 0) {
                continue;
            }
            have += static_cast<size_t>(n);
            if (have == kReportSize) {
                have = 0;
                [[maybe_unused]] ssize_t w = ::write(master_, request.data(), kReportSize);
            }
        }
    }

    int master_;
    platform::WaitEvent stop_;
    std::thread thread_;
};

// The harness' keyboard node with its answering thread.
struct Bench {
    testing::HidrawHarness harness;
    Answerer answerer{harness.sysfs.node(1)->master};
    // Our path format for the vendor collection, and the bare node for hidapi.
    std::string path = harness.path(4);
    std::string node = std::string(platform::parseHidPath(path).node);
};

std::array<uint8_t, kReportSize> request(uint8_t sequence) {
    std::array<uint8_t, kReportSize> r{};
    r[0] = kCommandReportId;
    for (size_t i = 1; i < r.size(); ++i) {
        r[i] = static_cast<uint8_t>(sequence + i);
    }
    return r;
}

// Not inlined, so that a profile can be limited to one round trip.
[[gnu::noinline]] bool oursRoundTrip(link::CHidDevice& hid, uint8_t sequence) {
    const auto out = request(sequence);
    std::array<uint8_t, kReportSize> reply{};
    uint32_t got = 0;
    return hid.write(out.data(), kReportSize, nullptr, kTimeoutMs) &&
           hid.read(reply.data(), kReportSize, &got, kTimeoutMs) && got == kReportSize &&
           reply == out;
}

[[gnu::noinline]] bool hidapiRoundTrip(hid_device* device, uint8_t sequence) {
    const auto out = request(sequence);
    std::array<uint8_t, kReportSize> reply{};
    return hid_write(device, out.data(), kReportSize) == static_cast<int>(kReportSize) &&
           hid_read_timeout(device, reply.data(), kReportSize, kTimeoutMs) ==
               static_cast<int>(kReportSize) &&
           reply == out;
}

// hidapi's handle on the bare node, closed with it.
class HidapiDevice {
public:
    explicit HidapiDevice(const std::string& node) {
        if (hid_init() == 0) {
            device_ = hid_open_path(node.c_str());
        }
    }
    ~HidapiDevice() {
        if (device_) {
            hid_close(device_);
        }
        hid_exit();
    }
    HidapiDevice(const HidapiDevice&) = delete;
    HidapiDevice& operator=(const HidapiDevice&) = delete;
    hid_device* get() const { return device_; }

private:
    hid_device* device_ = nullptr;
};

void BM_HidrawBackend(benchmark::State& state) {
    Bench bench;
    link::CHidDevice hid;
    if (!hid.open(bench.path, true, true, true, false)) {
        state.SkipWithError("cannot open the terminal node");
        return;
    }
    uint8_t sequence = 0;
    for (auto _ : state) {
        if (!oursRoundTrip(hid, ++sequence)) {
            state.SkipWithError("no whole reply");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Hidapi(benchmark::State& state) {
    Bench bench;
    HidapiDevice device(bench.node);
    if (!device.get()) {
        state.SkipWithError("hid_open_path failed");
        return;
    }
    uint8_t sequence = 0;
    for (auto _ : state) {
        if (!hidapiRoundTrip(device.get(), ++sequence)) {
            state.SkipWithError("no whole reply");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

double median(std::vector<double>& values) {
    if (values.empty()) {
        return 0;
    }
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// Both transports open on the node at once, one round trip each per iteration in
// turns, so that a machine busy with other work slows both alike; the counters are the
// median round trip of each (microseconds) and their ratio.
void BM_Paired(benchmark::State& state) {
    Bench bench;
    link::CHidDevice hid;
    HidapiDevice device(bench.node);
    if (!hid.open(bench.path, true, true, true, false) || !device.get()) {
        state.SkipWithError("cannot open the terminal node");
        return;
    }
    using Clock = std::chrono::steady_clock;
    std::vector<double> ours;
    std::vector<double> theirs;
    uint8_t sequence = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool mine = (turn == 0) == oursFirst;
            const auto start = Clock::now();
            const bool ok =
                mine ? oursRoundTrip(hid, ++sequence) : hidapiRoundTrip(device.get(), ++sequence);
            const std::chrono::duration<double, std::micro> took = Clock::now() - start;
            if (!ok) {
                state.SkipWithError("no whole reply");
                return;
            }
            (mine ? ours : theirs).push_back(took.count());
        }
        oursFirst = !oursFirst;
    }
    const double oursUs = median(ours);
    const double theirsUs = median(theirs);
    state.counters["ours_us"] = oursUs;
    state.counters["hidapi_us"] = theirsUs;
    state.counters["ratio"] = theirsUs > 0 ? oursUs / theirsUs : 0;
}

BENCHMARK(BM_HidrawBackend)->UseRealTime();
BENCHMARK(BM_Hidapi)->UseRealTime();
BENCHMARK(BM_Paired)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
