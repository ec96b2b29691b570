// Byte strings written as hex, and a host that records what sessions ask of it, for the
// protocol's tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/session.h"

namespace halvex::sdk::testing {

// "4F 52 47 42" (blanks and line breaks anywhere between byte pairs) to bytes.
inline std::vector<uint8_t> Hex(std::string_view text) {
    std::vector<uint8_t> bytes;
    int high = -1;
    for (const char c : text) {
        int v = -1;
        if (c >= '0' && c <= '9') {
            v = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            v = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            v = c - 'A' + 10;
        } else {
            continue;
        }
        if (high < 0) {
            high = v;
        } else {
            bytes.push_back(static_cast<uint8_t>(high << 4 | v));
            high = -1;
        }
    }
    return bytes;
}

inline std::string HexOf(const std::vector<uint8_t>& bytes) {
    std::string text;
    char cell[4];
    for (const uint8_t b : bytes) {
        std::snprintf(cell, sizeof cell, "%02X ", b);
        text += cell;
    }
    if (!text.empty()) {
        text.pop_back();
    }
    return text;
}

inline std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto& p : parts) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

// A packet as a client or the server sends it: "ORGB", device, id, size, body.
inline std::vector<uint8_t> PacketOf(uint32_t device, uint32_t id,
                                     const std::vector<uint8_t>& body) {
    std::vector<uint8_t> p = {'O', 'R', 'G', 'B'};
    for (const uint32_t v : {device, id, static_cast<uint32_t>(body.size())}) {
        for (int i = 0; i < 4; ++i) {
            p.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
    }
    p.insert(p.end(), body.begin(), body.end());
    return p;
}

// Serves the controllers it is given and writes down every call.
class RecordingHost : public SessionHost {
public:
    struct Entry {
        ControllerShape shape;
        Controller controller;
    };
    std::map<int, Entry> controllers;
    std::vector<int> order;
    std::vector<std::string> profiles;
    std::vector<std::string> calls;

    void add(int id, const Controller& c) {
        Entry e;
        e.controller = c;
        uint32_t start = 0;
        for (const Zone& z : c.zones) {
            e.shape.zoneStarts.push_back(start);
            e.shape.zoneSizes.push_back(z.ledsCount);
            start += z.ledsCount;
        }
        e.shape.leds = static_cast<uint32_t>(c.leds.size());
        e.shape.modes = static_cast<uint32_t>(c.modes.size());
        controllers[id] = e;
        order.push_back(id);
    }
    void remove(int id) {
        controllers.erase(id);
        std::erase(order, id);
    }

    std::vector<int> controllerIds() const override { return order; }
    const ControllerShape* shape(int id) const override {
        const auto it = controllers.find(id);
        return it == controllers.end() ? nullptr : &it->second.shape;
    }
    Controller describe(int id) const override { return controllers.at(id).controller; }
    void setColours(SessionId s, int id, uint32_t first, ColourView colours) override {
        std::string text = "colours " + std::to_string(s) + " " + std::to_string(id) + " @" +
                           std::to_string(first);
        char cell[8];
        for (size_t i = 0; i < colours.size(); ++i) {
            std::snprintf(cell, sizeof cell, " %02x%02x%02x", colours[i].red, colours[i].green,
                          colours[i].blue);
            text += cell;
        }
        calls.push_back(text);
    }
    void setCustomMode(SessionId s, int id) override {
        calls.push_back("custom " + std::to_string(s) + " " + std::to_string(id));
    }
    void setMode(SessionId s, int id, uint32_t index, const Mode& m, uint32_t version,
                 bool save) override {
        std::string text = std::string(save ? "save " : "mode ") + std::to_string(s) + " " +
                           std::to_string(id) + " #" + std::to_string(index) + " v" +
                           std::to_string(version) + " " + m.name + " speed " +
                           std::to_string(m.speed) + " brightness " + std::to_string(m.brightness) +
                           " direction " + std::to_string(m.direction) + " colour mode " +
                           std::to_string(m.colourMode);
        char cell[8];
        for (const Colour& c : m.colours) {
            std::snprintf(cell, sizeof cell, " %02x%02x%02x", c.red, c.green, c.blue);
            text += cell;
        }
        calls.push_back(text);
    }
    std::vector<std::string> profileNames() const override { return profiles; }
    void loadProfile(SessionId, const std::string& name) override {
        calls.push_back("load " + name);
    }
    void saveProfile(SessionId, const std::string& name) override {
        calls.push_back("save profile " + name);
    }
    void deleteProfile(SessionId, const std::string& name) override {
        calls.push_back("delete profile " + name);
    }
    void clientNamed(SessionId s, const std::string& name) override {
        calls.push_back("named " + std::to_string(s) + " " + name);
    }
    void clientLeft(SessionId s) override { calls.push_back("left " + std::to_string(s)); }
};

}  // namespace halvex::sdk::testing
