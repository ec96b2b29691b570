// A PipeWire video source for tests: a picture of two colours (left part one, the rest the
// other) offered as the screen a screen-sharing portal would hand out. A private daemon
// runs no session manager, so the source also links itself to every video stream that
// comes to read from it, as the session manager would.
//
//   halvex-test-video-source --remote SOCKET --id-file FILE --width W --height H
//                            --split X --left RRGGBB --right RRGGBB
//
// The node id goes to FILE once the source is up. SIGTERM ends it.
#include <pipewire/pipewire.h>
#include <signal.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace {

struct Options {
    std::string remote;
    std::string idFile;
    int width = 320;
    int height = 180;
    int split = 160;
    uint32_t left = 0xFF0000;
    uint32_t right = 0x0000FF;
};

struct Source {
    Options options;
    pw_main_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_registry* registry = nullptr;
    pw_stream* stream = nullptr;
    spa_source* timer = nullptr;
    spa_hook streamListener{};
    spa_hook registryListener{};
    std::set<uint32_t> readers;  // video streams that read, by node id
    std::set<uint32_t> linked;
    bool idWritten = false;
    uint32_t stride = 0;
};

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const char* value = argv[i + 1];
        if (name == "--remote") {
            o.remote = value;
        } else if (name == "--id-file") {
            o.idFile = value;
        } else if (name == "--width") {
            o.width = std::atoi(value);
        } else if (name == "--height") {
            o.height = std::atoi(value);
        } else if (name == "--split") {
            o.split = std::atoi(value);
        } else if (name == "--left") {
            o.left = static_cast<uint32_t>(std::strtoul(value, nullptr, 16));
        } else if (name == "--right") {
            o.right = static_cast<uint32_t>(std::strtoul(value, nullptr, 16));
        } else {
            return false;
        }
    }
    return !o.remote.empty() && o.width > 0 && o.height > 0;
}

void writeId(Source& s) {
    const uint32_t id = pw_stream_get_node_id(s.stream);
    if (s.idWritten || id == SPA_ID_INVALID || s.options.idFile.empty()) {
        return;
    }
    // Written aside and renamed, so a reader never sees half a number.
    const std::string temporary = s.options.idFile + ".part";
    if (FILE* f = std::fopen(temporary.c_str(), "w")) {
        std::fprintf(f, "%u\n", id);
        std::fclose(f);
        std::rename(temporary.c_str(), s.options.idFile.c_str());
        s.idWritten = true;
    }
}

void link(Source& s, uint32_t reader) {
    const uint32_t own = pw_stream_get_node_id(s.stream);
    if (own == SPA_ID_INVALID || s.linked.count(reader) != 0) {
        return;
    }
    s.linked.insert(reader);
    const std::string output = std::to_string(own);
    const std::string input = std::to_string(reader);
    spa_dict_item items[] = {
        SPA_DICT_ITEM_INIT(PW_KEY_LINK_OUTPUT_NODE, output.c_str()),
        SPA_DICT_ITEM_INIT(PW_KEY_LINK_INPUT_NODE, input.c_str()),
        SPA_DICT_ITEM_INIT(PW_KEY_OBJECT_LINGER, "false"),
    };
    const spa_dict props = SPA_DICT_INIT_ARRAY(items);
    auto* proxy = static_cast<pw_proxy*>(pw_core_create_object(
        s.core, "link-factory", PW_TYPE_INTERFACE_Link, PW_VERSION_LINK, &props, 0));
    if (!proxy) {
        std::fprintf(stderr, "video source: cannot link to node %u\n", reader);
    }
}

void onGlobal(void* data, uint32_t id, uint32_t, const char* type, uint32_t,
              const spa_dict* props) {
    auto& s = *static_cast<Source*>(data);
    if (!props) {
        return;
    }
    if (std::strcmp(type, PW_TYPE_INTERFACE_Node) == 0) {
        const char* media = spa_dict_lookup(props, PW_KEY_MEDIA_CLASS);
        if (media && std::strcmp(media, "Stream/Input/Video") == 0) {
            s.readers.insert(id);
        }
    } else if (std::strcmp(type, PW_TYPE_INTERFACE_Port) == 0) {
        // A reader's input port is there: the link can be made.
        const char* node = spa_dict_lookup(props, PW_KEY_NODE_ID);
        const char* direction = spa_dict_lookup(props, PW_KEY_PORT_DIRECTION);
        if (node && direction && std::strcmp(direction, "in") == 0) {
            const auto reader = static_cast<uint32_t>(std::strtoul(node, nullptr, 10));
            if (s.readers.count(reader) != 0) {
                link(s, reader);
            }
        }
    }
}

void onGlobalRemove(void* data, uint32_t id) {
    auto& s = *static_cast<Source*>(data);
    s.readers.erase(id);
    s.linked.erase(id);
}

const pw_registry_events kRegistryEvents = [] {
    pw_registry_events events{};
    events.version = PW_VERSION_REGISTRY_EVENTS;
    events.global = onGlobal;
    events.global_remove = onGlobalRemove;
    return events;
}();

void onStateChanged(void* data, pw_stream_state, pw_stream_state state, const char* error) {
    auto& s = *static_cast<Source*>(data);
    if (state == PW_STREAM_STATE_ERROR) {
        std::fprintf(stderr, "video source: %s\n", error ? error : "stream error");
    }
    writeId(s);
}

void onParamChanged(void* data, uint32_t id, const spa_pod* param) {
    auto& s = *static_cast<Source*>(data);
    if (id != SPA_PARAM_Format || !param) {
        return;
    }
    s.stride = static_cast<uint32_t>(s.options.width) * 4;
    uint8_t buffer[1024];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
    const spa_pod* params[1];
    params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
        SPA_POD_CHOICE_RANGE_Int(4, 2, 8), SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1),
        SPA_PARAM_BUFFERS_size, SPA_POD_Int(static_cast<int>(s.stride) * s.options.height),
        SPA_PARAM_BUFFERS_stride, SPA_POD_Int(static_cast<int>(s.stride)),
        SPA_PARAM_BUFFERS_dataType, SPA_POD_CHOICE_FLAGS_Int(1 << SPA_DATA_MemFd)));
    pw_stream_update_params(s.stream, params, 1);
}

void onProcess(void* data) {
    auto& s = *static_cast<Source*>(data);
    pw_buffer* b = pw_stream_dequeue_buffer(s.stream);
    if (!b) {
        return;
    }
    spa_data& d = b->buffer->datas[0];
    if (d.data && s.stride > 0) {
        // BGRx in memory: blue, green, red, unused.
        for (int y = 0; y < s.options.height; ++y) {
            auto* row = static_cast<uint8_t*>(d.data) + static_cast<size_t>(y) * s.stride;
            for (int x = 0; x < s.options.width; ++x) {
                const uint32_t rgb = x < s.options.split ? s.options.left : s.options.right;
                row[4 * x] = static_cast<uint8_t>(rgb);
                row[4 * x + 1] = static_cast<uint8_t>(rgb >> 8);
                row[4 * x + 2] = static_cast<uint8_t>(rgb >> 16);
                row[4 * x + 3] = 0xFF;
            }
        }
        d.chunk->offset = 0;
        d.chunk->size = s.stride * static_cast<uint32_t>(s.options.height);
        d.chunk->stride = static_cast<int32_t>(s.stride);
    }
    pw_stream_queue_buffer(s.stream, b);
}

const pw_stream_events kStreamEvents = [] {
    pw_stream_events events{};
    events.version = PW_VERSION_STREAM_EVENTS;
    events.state_changed = onStateChanged;
    events.param_changed = onParamChanged;
    events.process = onProcess;
    return events;
}();

void onTimer(void* data, uint64_t) {
    auto& s = *static_cast<Source*>(data);
    writeId(s);
    pw_stream_trigger_process(s.stream);
}

void onSignal(void* data, int) {
    pw_main_loop_quit(static_cast<Source*>(data)->loop);
}

}  // namespace

int main(int argc, char** argv) {
    Source s;
    if (!parse(argc, argv, s.options)) {
        std::fprintf(stderr,
                     "usage: %s --remote SOCKET [--id-file FILE] [--width W] [--height H] "
                     "[--split X] [--left RRGGBB] [--right RRGGBB]\n",
                     argv[0]);
        return 2;
    }
    pw_init(&argc, &argv);
    s.loop = pw_main_loop_new(nullptr);
    pw_loop* loop = pw_main_loop_get_loop(s.loop);
    pw_loop_add_signal(loop, SIGTERM, onSignal, &s);
    pw_loop_add_signal(loop, SIGINT, onSignal, &s);
    s.context = pw_context_new(loop, nullptr, 0);
    s.core = pw_context_connect(
        s.context, pw_properties_new(PW_KEY_REMOTE_NAME, s.options.remote.c_str(), nullptr), 0);
    if (!s.core) {
        std::fprintf(stderr, "video source: cannot connect to %s\n", s.options.remote.c_str());
        return 1;
    }
    s.registry = pw_core_get_registry(s.core, PW_VERSION_REGISTRY, 0);
    pw_registry_add_listener(s.registry, &s.registryListener, &kRegistryEvents, &s);

    s.stream = pw_stream_new(
        s.core, "halvex-test-screen",
        pw_properties_new(PW_KEY_MEDIA_CLASS, "Video/Source", PW_KEY_MEDIA_TYPE, "Video",
                          PW_KEY_MEDIA_CATEGORY, "Source", PW_KEY_MEDIA_ROLE, "Screen", nullptr));
    pw_stream_add_listener(s.stream, &s.streamListener, &kStreamEvents, &s);
    uint8_t buffer[1024];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
    const spa_rectangle size = SPA_RECTANGLE(static_cast<uint32_t>(s.options.width),
                                             static_cast<uint32_t>(s.options.height));
    const spa_fraction rate = SPA_FRACTION(30, 1);
    const spa_pod* params[1];
    params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType,
        SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype,
        SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_Id(SPA_VIDEO_FORMAT_BGRx), SPA_FORMAT_VIDEO_size, SPA_POD_Rectangle(&size),
        SPA_FORMAT_VIDEO_framerate, SPA_POD_Fraction(&rate)));
    const auto flags =
        static_cast<pw_stream_flags>(PW_STREAM_FLAG_DRIVER | PW_STREAM_FLAG_MAP_BUFFERS);
    if (pw_stream_connect(s.stream, PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, params, 1) < 0) {
        std::fprintf(stderr, "video source: cannot offer the stream\n");
        return 1;
    }
    // The pace of a screen that keeps changing.
    s.timer = pw_loop_add_timer(loop, onTimer, &s);
    timespec first{0, 1000000};
    timespec every{0, 33000000};
    pw_loop_update_timer(loop, s.timer, &first, &every, false);

    pw_main_loop_run(s.loop);

    pw_stream_destroy(s.stream);
    pw_proxy_destroy(reinterpret_cast<pw_proxy*>(s.registry));
    pw_core_disconnect(s.core);
    pw_context_destroy(s.context);
    pw_main_loop_destroy(s.loop);
    pw_deinit();
    return 0;
}
