#include "pulse_headset.h"

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace halvex::platform::conflib {

namespace {

using Clock = std::chrono::steady_clock;
// A local server answers in milliseconds; one that does not is given up on.
constexpr std::chrono::seconds kReplyTimeout{2};
constexpr auto kLoopSliceUs = 20000;

// Where the server may look for LADSPA plugins (its default list and LADSPA_PATH).
bool pluginInstalled() {
    std::string paths = "/usr/lib/ladspa:/usr/local/lib/ladspa:/usr/lib/x86_64-linux-gnu/ladspa";
    if (const char* env = std::getenv("LADSPA_PATH"); env && *env) {
        paths = std::string(env) + ":" + paths;
    }
    size_t start = 0;
    while (start <= paths.size()) {
        const size_t end = std::min(paths.find(':', start), paths.size());
        const std::string dir = paths.substr(start, end - start);
        std::error_code ec;
        if (!dir.empty() &&
            std::filesystem::exists(std::filesystem::path(dir) / (std::string(kEqPlugin) + ".so"),
                                    ec)) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

int32_t channelOf(void* extra) {
    return extra ? *static_cast<const int32_t*>(extra) : kConfAllChannels;
}

// The volume a channel choice reads: one channel's, or the average of all.
bool readChannel(const pa_cvolume& volume, int32_t channel, pa_volume_t& out) {
    if (channel == kConfAllChannels) {
        out = pa_cvolume_avg(&volume);
        return true;
    }
    if (channel < 0 || channel >= volume.channels) {
        return false;
    }
    out = volume.values[channel];
    return true;
}

bool writeChannel(pa_cvolume& volume, int32_t channel, pa_volume_t value) {
    if (channel == kConfAllChannels) {
        pa_cvolume_set(&volume, volume.channels, value);
        return true;
    }
    if (channel < 0 || channel >= volume.channels) {
        return false;
    }
    volume.values[channel] = value;
    return true;
}

void putInt(void* data, int32_t value) {
    std::memcpy(data, &value, sizeof value);
}
void putFloat(void* data, float value) {
    std::memcpy(data, &value, sizeof value);
}
int32_t getInt(const void* data) {
    int32_t value = 0;
    std::memcpy(&value, data, sizeof value);
    return value;
}
float getFloat(const void* data) {
    float value = 0;
    std::memcpy(&value, data, sizeof value);
    return value;
}

// What the server's list and info callbacks fill in.
struct Wait {
    bool done = false;
    bool ok = true;
};

void onSuccess(pa_context*, int success, void* userdata) {
    auto* wait = static_cast<Wait*>(userdata);
    wait->ok = success != 0;
    wait->done = true;
}

// One list query: every entry goes to `take`; the list ends at eol (negative: failed).
template <typename Take>
struct ListWait : Wait {
    Take take;
};

template <typename Info, typename Take>
pa_operation* startList(pa_context* context,
                        pa_operation* (*query)(pa_context*,
                                               void (*)(pa_context*, const Info*, int, void*),
                                               void*),
                        ListWait<Take>& wait) {
    return query(
        context,
        [](pa_context*, const Info* info, int eol, void* userdata) {
            auto* s = static_cast<ListWait<Take>*>(userdata);
            if (eol != 0) {
                s->ok = eol > 0;
                s->done = true;
                return;
            }
            s->take(*info);
        },
        &wait);
}

// The headset's own endpoints are known by the USB ids the server gives them.
void noteHeadset(const pa_proplist* properties, const char* name,
                 std::vector<std::string>* headset) {
    const char* vendor = pa_proplist_gets(properties, "device.vendor.id");
    const char* product = pa_proplist_gets(properties, "device.product.id");
    if (headset && vendor && product && IsHeadset(vendor, product) && IsSafeName(name)) {
        headset->push_back(name);
    }
}

}  // namespace

PulseHeadset::~PulseHeadset() {
    disconnect();
}

void PulseHeadset::disconnect() {
    if (context_) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }
    if (loop_) {
        pa_mainloop_free(loop_);
        loop_ = nullptr;
    }
    failed_ = false;
}

template <typename Done>
bool PulseHeadset::runUntil(Done done) {
    const auto deadline = Clock::now() + kReplyTimeout;
    while (!done()) {
        if (failed_ || Clock::now() >= deadline) {
            return false;
        }
        if (pa_mainloop_prepare(loop_, kLoopSliceUs) < 0 || pa_mainloop_poll(loop_) < 0 ||
            pa_mainloop_dispatch(loop_) < 0) {
            failed_ = true;
            return false;
        }
    }
    return true;
}

bool PulseHeadset::finish(pa_operation* op, const bool& done, const bool& ok) {
    if (!op) {
        return false;
    }
    const bool finished = runUntil([&] { return done; });
    if (!finished) {
        pa_operation_cancel(op);
    }
    pa_operation_unref(op);
    return finished && ok;
}

bool PulseHeadset::ready() const {
    return context_ && !failed_ && pa_context_get_state(context_) == PA_CONTEXT_READY;
}

int PulseHeadset::connect() {
    // Always afresh: an earlier connection may look ready although its server has gone.
    // What was known through it goes with it.
    disconnect();
    outputs_.clear();
    inputs_.clear();
    equalisers_.clear();
    monitors_.clear();
    loop_ = pa_mainloop_new();
    context_ = loop_ ? pa_context_new(pa_mainloop_get_api(loop_), "Halvex headset") : nullptr;
    if (!context_) {
        return kConfServerError;
    }
    pa_context_set_state_callback(
        context_,
        [](pa_context* context, void* self) {
            const auto state = pa_context_get_state(context);
            if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) {
                static_cast<PulseHeadset*>(self)->failed_ = true;
            }
        },
        this);
    // Never starts a server of its own.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        failed_ = true;
        return kConfServerError;
    }
    const bool up = runUntil([this] { return pa_context_get_state(context_) == PA_CONTEXT_READY; });
    pluginPresent_ = pluginInstalled();
    return up ? kConfOk : kConfServerError;
}

// --- queries ----------------------------------------------------------------------------

bool PulseHeadset::listSinks(std::vector<Endpoint>& out, std::vector<std::string>* headset) {
    out.clear();
    auto take = [&](const pa_sink_info& info) {
        out.push_back({info.index, info.name, info.volume, info.mute != 0});
        noteHeadset(info.proplist, info.name, headset);
    };
    ListWait<decltype(take)> state{{}, take};
    return finish(startList(context_, pa_context_get_sink_info_list, state), state.done, state.ok);
}

bool PulseHeadset::listSources(std::vector<Endpoint>& out, std::vector<std::string>* headset) {
    out.clear();
    auto take = [&](const pa_source_info& info) {
        out.push_back({info.index, info.name, info.volume, info.mute != 0});
        // A monitor records an output; the microphone is a source of its own.
        if (info.monitor_of_sink == PA_INVALID_INDEX) {
            noteHeadset(info.proplist, info.name, headset);
        }
    };
    ListWait<decltype(take)> state{{}, take};
    return finish(startList(context_, pa_context_get_source_info_list, state), state.done,
                  state.ok);
}

bool PulseHeadset::listModules(std::vector<Module>& out) {
    out.clear();
    auto take = [&](const pa_module_info& info) {
        out.push_back({info.index, info.name ? info.name : "", info.argument ? info.argument : ""});
    };
    ListWait<decltype(take)> state{{}, take};
    return finish(startList(context_, pa_context_get_module_info_list, state), state.done,
                  state.ok);
}

bool PulseHeadset::listSinkInputs(std::vector<SinkInput>& out) {
    out.clear();
    auto take = [&](const pa_sink_input_info& info) {
        out.push_back({info.index, info.sink, info.owner_module, info.volume});
    };
    ListWait<decltype(take)> state{{}, take};
    return finish(startList(context_, pa_context_get_sink_input_info_list, state), state.done,
                  state.ok);
}

bool PulseHeadset::defaultSink(std::string& name) {
    struct State : Wait {
        std::string* name;
    } state;
    state.name = &name;
    pa_operation* op = pa_context_get_server_info(
        context_,
        [](pa_context*, const pa_server_info* info, void* userdata) {
            auto* s = static_cast<State*>(userdata);
            *s->name = info && info->default_sink_name ? info->default_sink_name : "";
            s->done = true;
        },
        &state);
    return finish(op, state.done, state.ok);
}

namespace {

// Sinks and sources alike: the one of that name.
template <typename Item>
bool FindNamed(const std::vector<Item>& list, const std::string& name, Item& out) {
    const auto it =
        std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.name == name; });
    if (it == list.end()) {
        return false;
    }
    out = *it;
    return true;
}

}  // namespace

bool PulseHeadset::findSink(const std::string& name, Endpoint& out) {
    std::vector<Endpoint> sinks;
    return listSinks(sinks, nullptr) && FindNamed(sinks, name, out);
}

bool PulseHeadset::findSource(const std::string& name, Endpoint& out) {
    std::vector<Endpoint> sources;
    return listSources(sources, nullptr) && FindNamed(sources, name, out);
}

// --- changes ----------------------------------------------------------------------------

uint32_t PulseHeadset::loadModule(const char* name, const std::string& arguments) {
    struct State : Wait {
        uint32_t index = PA_INVALID_INDEX;
    } state;
    pa_operation* op = pa_context_load_module(
        context_, name, arguments.c_str(),
        [](pa_context*, uint32_t index, void* userdata) {
            auto* s = static_cast<State*>(userdata);
            s->index = index;
            s->done = true;
        },
        &state);
    return finish(op, state.done, state.ok) ? state.index : PA_INVALID_INDEX;
}

bool PulseHeadset::unloadModule(uint32_t index) {
    Wait wait;
    return finish(pa_context_unload_module(context_, index, onSuccess, &wait), wait.done, wait.ok);
}

bool PulseHeadset::moveSinkInput(uint32_t index, const std::string& sink) {
    Wait wait;
    return finish(
        pa_context_move_sink_input_by_name(context_, index, sink.c_str(), onSuccess, &wait),
        wait.done, wait.ok);
}

bool PulseHeadset::setDefaultSink(const std::string& name) {
    Wait wait;
    return finish(pa_context_set_default_sink(context_, name.c_str(), onSuccess, &wait), wait.done,
                  wait.ok);
}

bool PulseHeadset::setSourceVolume(const std::string& name, const pa_cvolume& volume) {
    Wait wait;
    return finish(
        pa_context_set_source_volume_by_name(context_, name.c_str(), &volume, onSuccess, &wait),
        wait.done, wait.ok);
}

bool PulseHeadset::setSourceMute(const std::string& name, bool mute) {
    Wait wait;
    return finish(
        pa_context_set_source_mute_by_name(context_, name.c_str(), mute ? 1 : 0, onSuccess, &wait),
        wait.done, wait.ok);
}

bool PulseHeadset::setSinkInputVolume(uint32_t index, const pa_cvolume& volume) {
    Wait wait;
    return finish(pa_context_set_sink_input_volume(context_, index, &volume, onSuccess, &wait),
                  wait.done, wait.ok);
}

bool PulseHeadset::ownModule(uint32_t module) const {
    if (module == PA_INVALID_INDEX) {
        return false;
    }
    for (const auto& [sink, eq] : equalisers_) {
        if (eq.module == module) {
            return true;
        }
    }
    for (const auto& [source, monitor] : monitors_) {
        if (monitor.module == module) {
            return true;
        }
    }
    return false;
}

bool PulseHeadset::moveStreams(const std::string& from, const std::string& to) {
    Endpoint source;
    std::vector<SinkInput> inputs;
    if (!findSink(from, source) || !listSinkInputs(inputs)) {
        return false;
    }
    bool ok = true;
    for (const SinkInput& input : inputs) {
        // The equaliser's own stream plays into its master: moving it would feed it back.
        if (input.sink == source.index && !ownModule(input.ownerModule)) {
            ok = moveSinkInput(input.index, to) && ok;
        }
    }
    std::string current;
    if (defaultSink(current) && current == from) {
        ok = setDefaultSink(to) && ok;
    }
    return ok;
}

// --- device lists -----------------------------------------------------------------------

int PulseHeadset::createDeviceList() {
    if (!ready()) {
        return kConfNotConnected;
    }
    std::vector<Endpoint> sinks;
    std::vector<Endpoint> sources;
    std::vector<std::string> outputs;
    std::vector<std::string> inputs;
    std::vector<Module> modules;
    if (!listSinks(sinks, &outputs) || !listSources(sources, &inputs) || !listModules(modules)) {
        return kConfServerError;
    }
    outputs_ = outputs;
    inputs_ = inputs;
    // What an earlier run left loaded is taken over, so reads tell the truth.
    for (const Module& module : modules) {
        if (module.name == "module-ladspa-sink") {
            const auto eq = ParseEqModule(module.argument);
            if (!eq || std::find(outputs_.begin(), outputs_.end(), eq->master) == outputs_.end()) {
                continue;
            }
            Equaliser& known = equalisers_[eq->master];
            if (known.on && known.module != module.index) {
                unloadModule(module.index);  // a second one: its streams fall back
                continue;
            }
            known = {true, eq->gains, module.index, eq->turn};
        } else if (module.name == "module-loopback") {
            const auto source = ParseMonitorModule(module.argument);
            if (!source || std::find(inputs_.begin(), inputs_.end(), *source) == inputs_.end()) {
                continue;
            }
            Monitor& known = monitors_[*source];
            if (known.module != PA_INVALID_INDEX && known.module != module.index) {
                unloadModule(module.index);
                continue;
            }
            known.module = module.index;
        }
    }
    return kConfOk;
}

int PulseHeadset::deviceCount(int32_t flow, int32_t* count) const {
    if (!count) {
        return kConfBadArgument;
    }
    *count = 0;
    if (flow == kConfFlowOutput) {
        *count = static_cast<int32_t>(outputs_.size());
    } else if (flow == kConfFlowInput) {
        *count = static_cast<int32_t>(inputs_.size());
    } else {
        return kConfBadArgument;
    }
    return kConfOk;
}

int PulseHeadset::deviceById(int32_t flow, int32_t index, ConfDevice* device) const {
    const auto& list = flow == kConfFlowOutput ? outputs_ : inputs_;
    if (!device || (flow != kConfFlowOutput && flow != kConfFlowInput) || index < 0 ||
        static_cast<size_t>(index) >= list.size()) {
        return kConfBadArgument;
    }
    *device = {flow, flow == kConfFlowOutput ? 1 : 2, index, 1};
    return kConfOk;
}

std::array<int, 7> PulseHeadset::features() const {
    std::array<int, 7> items{};
    const bool output = !outputs_.empty();
    const bool input = !inputs_.empty();
    items[conf_feature::kEqualiser - 1] = output && pluginPresent_ ? 1 : 0;
    items[conf_feature::kMicrophoneLevel - 1] = input ? 1 : 0;
    items[conf_feature::kMonitoring - 1] = output && input ? 1 : 0;
    return items;
}

// --- properties -------------------------------------------------------------------------

int PulseHeadset::property(const ConfDevice& device, std::wstring_view name, void** data,
                           void** extra, int32_t mode) {
    if (!data || !*data || (mode != kConfModeRead && mode != kConfModeWrite)) {
        return kConfBadArgument;
    }
    if (!ready()) {
        return kConfNotConnected;
    }
    const auto p = ParseProperty(name);
    if (!p) {
        return kConfUnsupported;
    }
    const auto& list = device.flow == kConfFlowOutput ? outputs_ : inputs_;
    if ((device.flow != kConfFlowOutput && device.flow != kConfFlowInput) || device.position < 0 ||
        static_cast<size_t>(device.position) >= list.size()) {
        return kConfNoDevice;
    }
    const std::string& endpoint = list[static_cast<size_t>(device.position)];
    if (p->property == Property::SupportFeature) {
        if (mode != kConfModeRead) {
            return kConfBadArgument;
        }
        PutText(*data, kConfBufferBytes, FeatureList(features()));
        return kConfOk;
    }
    return device.flow == kConfFlowOutput
               ? outputProperty(endpoint, *p, *data, mode)
               : inputProperty(endpoint, *p, *data, extra ? *extra : nullptr, mode);
}

int PulseHeadset::outputProperty(const std::string& sink, const PropertyName& p, void* data,
                                 int32_t mode) {
    Equaliser& eq = equalisers_[sink];
    switch (p.property) {
        case Property::EqEnable:
            if (mode == kConfModeRead) {
                putInt(data, eq.on ? 1 : 0);
                return kConfOk;
            }
            if (getInt(data) != 0 && getInt(data) != 1) {
                return kConfBadArgument;
            }
            return equaliserSwitch(sink, getInt(data) == 1);
        case Property::EqSlider:
            if (mode == kConfModeRead) {
                putInt(data, eq.gains[static_cast<size_t>(p.band - 1)]);
                return kConfOk;
            }
            return equaliserBand(sink, p.band, getInt(data));
        default:
            // Room effects and virtual surround: nothing on this machine does them.
            return kConfUnsupported;
    }
}

int PulseHeadset::equaliserSwitch(const std::string& sink, bool on) {
    Equaliser& eq = equalisers_[sink];
    if (on == eq.on) {
        return kConfOk;
    }
    if (on) {
        if (!pluginPresent_) {
            return kConfUnsupported;
        }
        const int turn = eq.turn;
        const uint32_t module =
            loadModule("module-ladspa-sink", EqModuleArguments(sink, turn, eq.gains));
        if (module == PA_INVALID_INDEX) {
            return kConfServerError;
        }
        eq.module = module;
        eq.on = true;
        return moveStreams(sink, EqSinkName(sink, turn)) ? kConfOk : kConfServerError;
    }
    // Streams back to the plain output first, so that none falls to another output.
    const bool moved = moveStreams(EqSinkName(sink, eq.turn), sink);
    if (!unloadModule(eq.module)) {
        return kConfServerError;
    }
    eq.module = PA_INVALID_INDEX;
    eq.on = false;
    return moved ? kConfOk : kConfServerError;
}

int PulseHeadset::equaliserBand(const std::string& sink, int band, int gain) {
    if (gain < kMinGain || gain > kMaxGain || band < 1 || band > kEqBands) {
        return kConfBadArgument;
    }
    Equaliser& eq = equalisers_[sink];
    const auto b = static_cast<size_t>(band - 1);
    if (eq.gains[b] == gain) {
        return kConfOk;
    }
    if (!eq.on) {
        eq.gains[b] = gain;  // takes effect when the equaliser is switched on
        return kConfOk;
    }
    // The plugin's controls are fixed while it runs: a new equaliser takes over the
    // streams, then the old one goes.
    EqGains gains = eq.gains;
    gains[b] = gain;
    const int turn = 1 - eq.turn;
    const uint32_t module = loadModule("module-ladspa-sink", EqModuleArguments(sink, turn, gains));
    if (module == PA_INVALID_INDEX) {
        return kConfServerError;
    }
    const uint32_t old = eq.module;
    const std::string oldSink = EqSinkName(sink, eq.turn);
    eq = {true, gains, module, turn};
    const bool moved = moveStreams(oldSink, EqSinkName(sink, turn));
    const bool unloaded = unloadModule(old);
    return moved && unloaded ? kConfOk : kConfServerError;
}

bool PulseHeadset::monitorStream(const Monitor& monitor, SinkInput& out) {
    std::vector<SinkInput> inputs;
    if (monitor.module == PA_INVALID_INDEX || !listSinkInputs(inputs)) {
        return false;
    }
    for (const SinkInput& input : inputs) {
        if (input.ownerModule == monitor.module) {
            out = input;
            return true;
        }
    }
    return false;
}

int PulseHeadset::monitorSwitch(const std::string& source, bool on) {
    Monitor& monitor = monitors_[source];
    const bool running = monitor.module != PA_INVALID_INDEX;
    if (on == running) {
        return kConfOk;
    }
    if (!on) {
        if (!unloadModule(monitor.module)) {
            return kConfServerError;
        }
        monitor.module = PA_INVALID_INDEX;
        return kConfOk;
    }
    if (outputs_.empty()) {
        return kConfNoDevice;
    }
    const uint32_t module =
        loadModule("module-loopback", MonitorModuleArguments(source, outputs_.front()));
    if (module == PA_INVALID_INDEX) {
        return kConfServerError;
    }
    monitor.module = module;
    SinkInput stream;
    if (monitorStream(monitor, stream)) {
        pa_cvolume volume = stream.volume;
        pa_cvolume_set(&volume, volume.channels, VolumeOfFraction(monitor.level));
        setSinkInputVolume(stream.index, volume);
    }
    return kConfOk;
}

int PulseHeadset::inputProperty(const std::string& source, const PropertyName& p, void* data,
                                void* extra, int32_t mode) {
    const bool read = mode == kConfModeRead;
    const int32_t channel = channelOf(extra);
    switch (p.property) {
        case Property::MaxVolume:
        case Property::MonitorMaxVolume:
        case Property::MinVolume:
        case Property::MonitorMinVolume:
        case Property::VolumeStep:
        case Property::MonitorVolumeStep: {
            if (!read) {
                return kConfBadArgument;
            }
            const bool max =
                p.property == Property::MaxVolume || p.property == Property::MonitorMaxVolume;
            const bool min =
                p.property == Property::MinVolume || p.property == Property::MonitorMinVolume;
            PutText(data, kConfBufferBytes,
                    DecibelText(max   ? kMaxCentibels
                                : min ? kMinCentibels
                                      : kStepCentibels));
            return kConfOk;
        }
        case Property::Volume:
        case Property::VolumeScalar: {
            Endpoint endpoint;
            if (!findSource(source, endpoint)) {
                return kConfNoDevice;
            }
            const bool scalar = p.property == Property::VolumeScalar;
            pa_volume_t value = 0;
            if (read) {
                if (!readChannel(endpoint.volume, channel, value)) {
                    return kConfBadArgument;
                }
                scalar ? putFloat(data, FractionOfVolume(value))
                       : putInt(data, CentibelsOfVolume(value));
                return kConfOk;
            }
            if (scalar) {
                const float fraction = getFloat(data);
                if (!(fraction >= 0.0f && fraction <= 1.0f)) {
                    return kConfBadArgument;
                }
                value = VolumeOfFraction(fraction);
            } else {
                const int32_t centibels = getInt(data);
                if (centibels < kMinCentibels || centibels > kMaxCentibels) {
                    return kConfBadArgument;
                }
                value = VolumeOfCentibels(centibels);
            }
            pa_cvolume volume = endpoint.volume;
            if (!writeChannel(volume, channel, value)) {
                return kConfBadArgument;
            }
            return setSourceVolume(source, volume) ? kConfOk : kConfServerError;
        }
        case Property::Mute: {
            if (read) {
                Endpoint endpoint;
                if (!findSource(source, endpoint)) {
                    return kConfNoDevice;
                }
                putInt(data, endpoint.muted ? 1 : 0);
                return kConfOk;
            }
            if (getInt(data) != 0 && getInt(data) != 1) {
                return kConfBadArgument;
            }
            return setSourceMute(source, getInt(data) == 1) ? kConfOk : kConfServerError;
        }
        case Property::MonitorMute:
            if (read) {
                putInt(data, monitors_[source].module == PA_INVALID_INDEX ? 1 : 0);
                return kConfOk;
            }
            if (getInt(data) != 0 && getInt(data) != 1) {
                return kConfBadArgument;
            }
            return monitorSwitch(source, getInt(data) == 0);
        case Property::MonitorVolume:
        case Property::MonitorVolumeScalar: {
            Monitor& monitor = monitors_[source];
            const bool scalar = p.property == Property::MonitorVolumeScalar;
            if (channel != kConfAllChannels) {
                return kConfBadArgument;  // the loopback's stream is set as a whole
            }
            if (read) {
                SinkInput stream;
                const float level = monitorStream(monitor, stream)
                                        ? FractionOfVolume(pa_cvolume_avg(&stream.volume))
                                        : monitor.level;
                scalar ? putFloat(data, level)
                       : putInt(data, CentibelsOfVolume(VolumeOfFraction(level)));
                return kConfOk;
            }
            float level = 0;
            if (scalar) {
                level = getFloat(data);
                if (!(level >= 0.0f && level <= 1.0f)) {
                    return kConfBadArgument;
                }
            } else {
                const int32_t centibels = getInt(data);
                if (centibels < kMinCentibels || centibels > kMaxCentibels) {
                    return kConfBadArgument;
                }
                level = FractionOfVolume(VolumeOfCentibels(centibels));
            }
            monitor.level = level;
            SinkInput stream;
            if (!monitorStream(monitor, stream)) {
                return kConfOk;  // applied when monitoring is switched on
            }
            pa_cvolume volume = stream.volume;
            pa_cvolume_set(&volume, volume.channels, VolumeOfFraction(level));
            return setSinkInputVolume(stream.index, volume) ? kConfOk : kConfServerError;
        }
        default:
            // Noise cancelling, the voice changer and the microphone echo need signal
            // processing this library does not have.
            return kConfUnsupported;
    }
}

}  // namespace halvex::platform::conflib
