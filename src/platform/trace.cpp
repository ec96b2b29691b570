#include "platform/trace.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace halvex::trace {

namespace {

constexpr size_t kCount = static_cast<size_t>(Category::Count);
constexpr std::array<std::string_view, kCount> kNames = {
    "protocol", "discovery", "device", "lighting", "audio", "cloud", "ui",
};

std::array<std::atomic<bool>, kCount> flags{};
std::mutex sinkMutex;
Sink currentSink;

}  // namespace

std::string_view categoryName(Category category) {
    const auto i = static_cast<size_t>(category);
    return i < kCount ? kNames[i] : std::string_view("?");
}

bool enabled(Category category) {
    const auto i = static_cast<size_t>(category);
    return i < kCount && flags[i].load(std::memory_order_relaxed);
}

void setEnabled(Category category, bool on) {
    const auto i = static_cast<size_t>(category);
    if (i < kCount) {
        flags[i].store(on, std::memory_order_relaxed);
    }
}

void enableAll() {
    for (auto& f : flags) {
        f.store(true, std::memory_order_relaxed);
    }
}

void enableFromEnvironment() {
    const char* value = std::getenv("HALVEX_TRACE");
    if (!value) {
        return;
    }
    std::string_view list(value);
    while (!list.empty()) {
        const auto comma = list.find(',');
        const auto name = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
        if (name == "all") {
            enableAll();
        }
        for (size_t i = 0; i < kCount; ++i) {
            if (kNames[i] == name) {
                flags[i].store(true, std::memory_order_relaxed);
            }
        }
    }
}

void line(Category category, std::string_view text) {
    if (!enabled(category)) {
        return;
    }
    std::lock_guard lock(sinkMutex);
    if (currentSink) {
        currentSink(category, text);
        return;
    }
    std::fprintf(stderr, "halvex.%.*s: %.*s\n", static_cast<int>(categoryName(category).size()),
                 categoryName(category).data(), static_cast<int>(text.size()), text.data());
}

void setSink(Sink sink) {
    std::lock_guard lock(sinkMutex);
    currentSink = std::move(sink);
}

}  // namespace halvex::trace
