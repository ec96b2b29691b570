// The block of macros a keyboard or mouse plays back on its own: a header, an offset
// table and one record of packed steps per macro, in the order the key table refers to
// them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "macro/macro_model.h"

namespace halvex::devices {

inline constexpr uint16_t kMacroImageMagic = 0x55AA;
inline constexpr size_t kMacroImageHeaderSize = 16;

// 16 + 6 per macro + 4 per step.
size_t MacroImageSize(std::span<const std::vector<macro::MacroEvent>> macros);

// 0 when an image of `total` bytes fits in `capacity`; otherwise one more than the
// number of 4-byte steps by which it is too large.
int MacroImageExcess(size_t total, size_t capacity);

// Empty when the image would not fit the 16-bit size and offset fields.
std::vector<uint8_t> BuildMacroImage(std::span<const std::vector<macro::MacroEvent>> macros);

}  // namespace halvex::devices
