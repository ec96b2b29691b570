// A throw-away hidraw tree: sysfs entries in a temporary folder, with device nodes
// that are pseudo-terminals in raw mode, so the hidraw backend runs for real.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/hidraw_backend.h"
#include "support/temp_dir.h"

namespace halvex::testing {

class FakeSysfs {
public:
    FakeSysfs();
    ~FakeSysfs();
    FakeSysfs(const FakeSysfs&) = delete;
    FakeSysfs& operator=(const FakeSysfs&) = delete;

    struct Node {
        std::string name;  // "hidraw3"
        int master = -1;   // device side of the pseudo-terminal, or -1 without one
        int slave = -1;    // kept open so the terminal survives the backend closing it
    };

    // Adds a node. `interfaceLine` goes into HID_PHYS ("usb-.../input1"); a
    // `bInterfaceNumber` >= 0 also writes that file into the USB interface folder.
    Node& addNode(int number, uint16_t bus, uint16_t vendor, uint16_t product,
                  const std::vector<uint8_t>& descriptor, const std::string& phys,
                  int bInterfaceNumber, bool withTerminal = true);
    void removeNode(int number);
    void writeUevent(int number, const std::string& text);

    platform::HidrawConfig config() const;
    const std::string& root() const { return root_; }
    Node* node(int number);

    // Device to host: one report as the node would hand it out.
    bool inject(int number, const std::vector<uint8_t>& bytes);
    // Waits until the backend has read everything injected into the node.
    bool waitDrained(int number, int timeoutMs);
    // Host to device: reads what the backend wrote.
    bool take(int number, std::vector<uint8_t>& bytes, size_t expected, int timeoutMs);
    // Ends the terminal, as an unplugged device ends its node.
    void hangUp(int number);

private:
    TempDir folder_;
    std::string root_;
    std::vector<std::pair<int, Node>> nodes_;
};

}  // namespace halvex::testing
