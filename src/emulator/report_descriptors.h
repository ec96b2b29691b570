// Report descriptors of the emulated peripherals' HID interfaces, modelled on what such
// devices present over USB.
#pragma once

#include <cstdint>
#include <vector>

namespace halvex::emulator {

// Boot-protocol keyboard: modifiers, reserved byte, six key slots; LED output report.
std::vector<uint8_t> bootKeyboardDescriptor();
// Five-button mouse with 16-bit relative X/Y, wheel and horizontal pan.
std::vector<uint8_t> bootMouseDescriptor();
// The configuration interface of the 0x320F peripherals, with report ids:
// 1 system control (0x01/0x80), 2 NKRO keyboard (0x01/0x06), 3 consumer control
// (0x0C/0x01, one 16-bit code), 4 vendor (0xFF1C/0x92, 63 data bytes each way).
std::vector<uint8_t> gamingInterfaceDescriptor();
// The headset's HID interface: one consumer-control collection with a 16-bit code
// input report (id 1), a 16-byte vendor output report (id 0xFF) for its colours and the
// 63-byte vendor input report (id 4) that carries the protocol's replies.
std::vector<uint8_t> headsetInterfaceDescriptor();

// A report an interface's endpoint takes beyond those its descriptor lists: its id and
// its length with the id byte.
struct UndeclaredReport {
    uint8_t id = 0;
    uint16_t length = 0;
};

// Report ids used by the descriptors above.
inline constexpr uint8_t kSystemControlReportId = 1;
inline constexpr uint8_t kKeyboardReportId = 2;
inline constexpr uint8_t kConsumerReportId = 3;
inline constexpr uint8_t kVendorReportId = 4;
inline constexpr uint8_t kHeadsetCodeReportId = 1;
inline constexpr uint8_t kHeadsetColourReportId = 0xFF;

}  // namespace halvex::emulator
