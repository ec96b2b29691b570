/*
 * Builds a folder tree that looks like sysfs and /dev to the hidraw backend, with pseudo-terminals
 * in place of devices. addNode writes the files and opens the terminal; the backend gets both
 * folders from config() and opens the slave side through a symlink. inject writes to the master
 * side and take reads from it, so bytes pass through the kernel in both directions. nodes_ holds
 * the descriptors, with -1 for a side that is not open, until hangUp or the destructor closes
 * them.
 */
#include "support/fake_sysfs.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace halvex::testing {

namespace {

void writeText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

FakeSysfs::FakeSysfs() {
    root_ = folder_.path().string();
    fs::create_directories(fs::path(root_) / "sys/class/hidraw");
    fs::create_directories(fs::path(root_) / "dev");
}

FakeSysfs::~FakeSysfs() {
    for (auto& [number, node] : nodes_) {
        if (node.master >= 0) {
            ::close(node.master);
        }
        if (node.slave >= 0) {
            ::close(node.slave);
        }
    }
}

platform::HidrawConfig FakeSysfs::config() const {
    return {root_ + "/sys/class/hidraw", root_ + "/dev"};
}

// Entries stay in nodes_ after removeNode, so a removed number is still found here. The pointer
// leads into the vector and may go stale when addNode makes it grow.
FakeSysfs::Node* FakeSysfs::node(int number) {
    for (auto& [n, node] : nodes_) {
        if (n == number) {
            return &node;
        }
    }
    return nullptr;
}

FakeSysfs::Node& FakeSysfs::addNode(int number, uint16_t bus, uint16_t vendor, uint16_t product,
                                    const std::vector<uint8_t>& descriptor, const std::string& phys,
                                    int bInterfaceNumber, bool withTerminal) {
    const std::string name = "hidraw" + std::to_string(number);
    char hidName[64];
    // Bus 3, vendor 0x1234, product 0xABCD and number 3 give "0003:1234:ABCD.0004".
    std::snprintf(hidName, sizeof hidName, "%04X:%04X:%04X.%04X", bus, vendor, product, number + 1);
    // Real layout: class entry -> device symlink -> HID device inside the USB interface.
    const fs::path usbInterface =
        fs::path(root_) / "sys/devices/usb1/1-1" / ("1-1:1." + std::to_string(number));
    const fs::path hidDevice = usbInterface / hidName;
    fs::create_directories(hidDevice);
    char ueventText[256];
    std::snprintf(ueventText, sizeof ueventText,
                  "DRIVER=hid-generic\nHID_ID=%04X:%08X:%08X\nHID_NAME=Test Device\n"
                  "HID_PHYS=%s\nHID_UNIQ=\nMODALIAS=hid:b%04Xg0001v%08Xp%08X\n",
                  bus, vendor, product, phys.c_str(), bus, vendor, product);
    writeText(hidDevice / "uevent", ueventText);
    // Built from iterators, so zero bytes in the descriptor are kept instead of ending the text.
    writeText(hidDevice / "report_descriptor", std::string(descriptor.begin(), descriptor.end()));
    if (bInterfaceNumber >= 0) {
        char text[16];
        std::snprintf(text, sizeof text, "%02x\n", bInterfaceNumber);
        writeText(usbInterface / "bInterfaceNumber", text);
    }
    // The file lies one level above the interface, in the 1-1 folder that every node shares, so
    // all nodes appear as interfaces of one USB device.
    writeText(usbInterface.parent_path() / "bcdDevice", "0102\n");
    const fs::path classEntry = fs::path(root_) / "sys/class/hidraw" / name;
    fs::create_directories(classEntry);
    // The link target is relative to the class entry, for example
    // ../../../devices/usb1/1-1/1-1:1.3/ and the HID name for hidraw3. The entry's folder must
    // exist before the link can be put in it.
    fs::create_symlink(fs::relative(hidDevice, classEntry), classEntry / "device");

    Node node;
    node.name = name;
    if (withTerminal) {
        node.master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (node.master < 0 || ::grantpt(node.master) != 0 || ::unlockpt(node.master) != 0) {
            std::abort();
        }
        const char* slaveName = ::ptsname(node.master);
        node.slave = ::open(slaveName, O_RDWR | O_NOCTTY | O_CLOEXEC);
        // Without raw mode the terminal would echo input, translate some bytes and hold data back
        // until a newline, which would spoil binary reports.
        termios tio{};
        ::tcgetattr(node.slave, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(node.slave, TCSANOW, &tio);
        fs::create_symlink(slaveName, fs::path(root_) / "dev" / name);
    }
    // The vector keeps a copy of the node, and the returned reference points to that copy; a later
    // addNode may move it.
    nodes_.emplace_back(number, node);
    return nodes_.back().second;
}

// Writes through the "device" symlink, so addNode must have made the entry first. The new text
// replaces the whole file.
void FakeSysfs::writeUevent(int number, const std::string& text) {
    const fs::path entry =
        fs::path(root_) / "sys/class/hidraw" / ("hidraw" + std::to_string(number)) / "device";
    std::ofstream(entry / "uevent", std::ios::binary) << text;
}

// Removes only the names: the class entry and the /dev link. The terminal stays open, so a backend
// that already holds it can go on using it; hangUp is the call that ends it. The error_code
// overloads let a missing entry pass without an exception.
void FakeSysfs::removeNode(int number) {
    const std::string name = "hidraw" + std::to_string(number);
    std::error_code ec;
    fs::remove_all(fs::path(root_) / "sys/class/hidraw" / name, ec);
    fs::remove(fs::path(root_) / "dev" / name, ec);
}

bool FakeSysfs::inject(int number, const std::vector<uint8_t>& bytes) {
    Node* n = node(number);
    return n && n->master >= 0 &&
           ::write(n->master, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

bool FakeSysfs::waitDrained(int number, int timeoutMs) {
    Node* n = node(number);
    if (!n || n->slave < 0) {
        return false;
    }
    // The terminal moves written bytes to the reading side a little later, so an empty
    // queue counts only once it has stayed empty for a while.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Counts empty checks in a row, about a millisecond apart. Fifteen are needed, with fourteen
    // sleeps between them, so a timeout of 14 ms or less cannot succeed. Pending bytes or a failed
    // ioctl start the count again.
    int quietMs = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        int pending = 0;
        if (::ioctl(n->slave, FIONREAD, &pending) == 0 && pending == 0) {
            if (++quietMs >= 15) {
                return true;
            }
        } else {
            quietMs = 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Gathers exactly `expected` bytes, however the terminal splits them: 300 bytes take at least two
// reads, of up to 256 and then the rest. One deadline covers all the reads. On failure `bytes`
// keeps whatever had arrived.
bool FakeSysfs::take(int number, std::vector<uint8_t>& bytes, size_t expected, int timeoutMs) {
    Node* n = node(number);
    if (!n || n->master < 0) {
        return false;
    }
    bytes.clear();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (bytes.size() < expected) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            return false;
        }
        pollfd pfd{n->master, POLLIN, 0};
        if (::poll(&pfd, 1, static_cast<int>(left)) <= 0) {
            return false;
        }
        uint8_t chunk[256];
        const ssize_t got =
            ::read(n->master, chunk, std::min(sizeof chunk, expected - bytes.size()));
        if (got <= 0) {
            return false;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return true;
}

void FakeSysfs::hangUp(int number) {
    Node* n = node(number);
    if (!n) {
        return;
    }
    // The names go first, so a new scan no longer finds the node when its terminal ends.
    removeNode(number);
    if (n->slave >= 0) {
        ::close(n->slave);
        // Marks the side as closed, so that the destructor does not close the same descriptor
        // number again.
        n->slave = -1;
    }
    if (n->master >= 0) {
        ::close(n->master);
        n->master = -1;
    }
}

}  // namespace halvex::testing
