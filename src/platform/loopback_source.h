// Capture of what the computer plays: one connection to the sound server recording the
// monitor of an output as 16-bit signed little-endian PCM, channels interleaved. Used by
// one capture thread; only interrupt() may be called from another thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace halvex::platform {

struct OutputDevice {
    std::string name;     // the output (sink) itself
    std::string monitor;  // the source that records what it plays
    uint32_t rate = 0;
    uint16_t channels = 0;
};

class LoopbackSource {
public:
    enum class Event {
        Data,           // captured bytes are waiting for read()
        OutputChanged,  // the server says its default output may have changed
        Interrupted,    // interrupt() was called
        Failed,         // the server or the stream went away
    };

    virtual ~LoopbackSource() = default;

    // Connects to the sound server within a bounded time; never starts one.
    virtual bool connect(std::string& error) = 0;
    // The server's current default output.
    virtual bool defaultOutput(OutputDevice& output, std::string& error) = 0;
    // Starts recording the output's monitor in packets of about `packetBytes`.
    virtual bool open(const OutputDevice& output, size_t packetBytes, std::string& error) = 0;
    // Blocks until something happens.
    virtual Event wait() = 0;
    // Takes captured bytes, as many as are waiting and fit; 0 when none are.
    virtual size_t read(std::span<uint8_t> out) = 0;
    // From any thread: the current and every later wait() returns Interrupted at once.
    virtual void interrupt() = 0;
};

using LoopbackFactory = std::function<std::unique_ptr<LoopbackSource>()>;

// The PulseAudio client library's source (also served by PipeWire's PulseAudio server).
// The server is the one PULSE_SERVER or the client configuration names.
std::unique_ptr<LoopbackSource> makePulseLoopbackSource();

}  // namespace halvex::platform
