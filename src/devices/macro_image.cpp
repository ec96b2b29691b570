/*
 * Lays out macros as one binary image: header, table of 16-bit record offsets, then the records.
 * The size is computed first and the buffer allocated once, so BuildMacroImage must write exactly
 * the layout MacroImageSize counts.
 */
#include "devices/macro_image.h"

#include <limits>

namespace halvex::devices {

namespace {

// Stores the low byte first; the caller makes sure at + 1 is inside the image.
void put16(std::vector<uint8_t>& image, size_t at, size_t value) {
    image[at] = static_cast<uint8_t>(value & 0xFF);
    image[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

}  // namespace

size_t MacroImageSize(std::span<const std::vector<macro::MacroEvent>> macros) {
    size_t total = kMacroImageHeaderSize;
    for (const auto& events : macros) {
        // Two bytes of offset table and a four-byte record head, then the steps.
        total += 6 + 4 * events.size();
    }
    return total;
}

int MacroImageExcess(size_t total, size_t capacity) {
    if (total <= capacity) {
        return 0;
    }
    // Six bytes over gives 6 / 4 + 1 = 2 steps.
    const size_t steps = ((total - capacity) >> 2) + 1;
    return steps > size_t{std::numeric_limits<int>::max()} ? std::numeric_limits<int>::max()
                                                           : static_cast<int>(steps);
}

std::vector<uint8_t> BuildMacroImage(std::span<const std::vector<macro::MacroEvent>> macros) {
    const size_t total = MacroImageSize(macros);
    // Sizes and offsets are 16-bit fields; a larger image cannot be described.
    if (total > 0xFFFF || macros.size() > 0xFFFF) {
        return {};
    }
    std::vector<uint8_t> image(total, 0);
    put16(image, 0, kMacroImageMagic);
    put16(image, 2, total);
    put16(image, 4, macros.size());
    // With macros of 3 and 1 steps, records start at 20 and 36 and the image ends at 44.
    size_t record = kMacroImageHeaderSize + 2 * macros.size();
    for (size_t i = 0; i < macros.size(); ++i) {
        put16(image, kMacroImageHeaderSize + 2 * i, record);
        const auto& events = macros[i];
        put16(image, record, events.size());
        size_t at = record + 4;  // two reserved bytes after the count
        for (const auto& event : events) {
            const auto packed = macro::PackEvent(event);
            std::copy(packed.begin(), packed.end(), image.begin() + static_cast<ptrdiff_t>(at));
            at += packed.size();
        }
        record = at;
    }
    return image;
}

}  // namespace halvex::devices
