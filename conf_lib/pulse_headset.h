// The headset's configuration library over the PulseAudio client library (also served by
// PipeWire's PulseAudio server): finds the headset's sinks and sources by their USB ids
// and does for real what the server can do: the ten-band equaliser as a LADSPA sink in
// front of the headset's output, the microphone's volume and mute, and monitoring through
// a loopback from the microphone to the headset. Everything else is reported unsupported.
// Every call is synchronous and bounded in time; one thread at a time.
#pragma once

#include <pulse/pulseaudio.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "conf_lib_abi.h"
#include "sound_setup.h"

namespace halvex::platform::conflib {

class PulseHeadset {
public:
    PulseHeadset() = default;
    ~PulseHeadset();
    PulseHeadset(const PulseHeadset&) = delete;
    PulseHeadset& operator=(const PulseHeadset&) = delete;

    // The entry points, with their results.
    int connect();
    int createDeviceList();
    int deviceCount(int32_t flow, int32_t* count) const;
    int deviceById(int32_t flow, int32_t index, ConfDevice* device) const;
    int property(const ConfDevice& device, std::wstring_view name, void** data, void** extra,
                 int32_t mode);

private:
    struct SinkInput {
        uint32_t index = 0;
        uint32_t sink = 0;
        uint32_t ownerModule = 0;
        pa_cvolume volume{};
    };
    struct Module {
        uint32_t index = 0;
        std::string name;
        std::string argument;
    };
    struct Endpoint {  // a sink or a source
        uint32_t index = 0;
        std::string name;
        pa_cvolume volume{};
        bool muted = false;
    };
    struct Equaliser {
        bool on = false;
        EqGains gains{};
        uint32_t module = PA_INVALID_INDEX;
        int turn = 0;
    };
    struct Monitor {
        uint32_t module = PA_INVALID_INDEX;
        float level = 1.0f;  // applied to the loopback's stream
    };

    // The plain main loop run on the calling thread until `done`, within the time-out.
    template <typename Done>
    bool runUntil(Done done);
    bool finish(pa_operation* op, const bool& done, const bool& ok);
    bool ready() const;
    void disconnect();

    bool listSinks(std::vector<Endpoint>& out, std::vector<std::string>* headset);
    bool listSources(std::vector<Endpoint>& out, std::vector<std::string>* headset);
    bool listModules(std::vector<Module>& out);
    bool listSinkInputs(std::vector<SinkInput>& out);
    bool defaultSink(std::string& name);
    bool findSink(const std::string& name, Endpoint& out);
    bool findSource(const std::string& name, Endpoint& out);
    uint32_t loadModule(const char* name, const std::string& arguments);
    bool unloadModule(uint32_t index);
    bool moveSinkInput(uint32_t index, const std::string& sink);
    bool setDefaultSink(const std::string& name);
    bool setSourceVolume(const std::string& name, const pa_cvolume& volume);
    bool setSourceMute(const std::string& name, bool mute);
    bool setSinkInputVolume(uint32_t index, const pa_cvolume& volume);
    // Moves every stream playing into `from` to `to`, except those of this library's
    // modules; the default output follows when it was `from`.
    bool moveStreams(const std::string& from, const std::string& to);

    int outputProperty(const std::string& sink, const PropertyName& p, void* data, int32_t mode);
    int inputProperty(const std::string& source, const PropertyName& p, void* data, void* extra,
                      int32_t mode);
    int equaliserSwitch(const std::string& sink, bool on);
    int equaliserBand(const std::string& sink, int band, int gain);
    int monitorSwitch(const std::string& source, bool on);
    bool monitorStream(const Monitor& monitor, SinkInput& out);
    std::array<int, 7> features() const;
    bool ownModule(uint32_t module) const;

    pa_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    bool failed_ = false;
    std::vector<std::string> outputs_;
    std::vector<std::string> inputs_;
    std::map<std::string, Equaliser> equalisers_;  // by the headset's sink
    std::map<std::string, Monitor> monitors_;      // by the headset's source
    bool pluginPresent_ = false;
};

}  // namespace halvex::platform::conflib
