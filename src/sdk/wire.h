// Reading and writing the protocol's fields: little-endian integers, strings sent as their
// length (closing NUL included) and their bytes, and colours as four bytes (red, green,
// blue, an unused byte).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace halvex::sdk {

struct Colour {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;

    bool operator==(const Colour&) const = default;
};

inline constexpr size_t kColourBytes = 4;

// Colours as a packet carries them, read in place.
class ColourView {
public:
    ColourView() = default;
    explicit ColourView(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    size_t size() const { return bytes_.size() / kColourBytes; }
    Colour operator[](size_t i) const {
        return {bytes_[kColourBytes * i], bytes_[kColourBytes * i + 1],
                bytes_[kColourBytes * i + 2]};
    }
    // The first `count` colours (all of them when there are fewer).
    ColourView first(size_t count) const {
        return ColourView(bytes_.first(std::min(count, size()) * kColourBytes));
    }

private:
    std::span<const uint8_t> bytes_;
};

// Appends to a byte vector.
class WireWriter {
public:
    explicit WireWriter(std::vector<uint8_t>& out) : out_(out) {}

    void u16(uint16_t value);
    void u32(uint32_t value);
    void i32(int32_t value) { u32(static_cast<uint32_t>(value)); }
    void bytes(std::span<const uint8_t> bytes);
    // Its length with the NUL as 16 bits, its bytes up to a first NUL, the NUL; a text
    // longer than the length field can hold is cut.
    void text(std::string_view text);
    void colour(const Colour& colour);
    size_t size() const { return out_.size(); }
    // Rewrites the 32-bit value at `at`, written before.
    void patchU32(size_t at, uint32_t value);

private:
    std::vector<uint8_t>& out_;
};

// Reads from a span; a read past the end fails and leaves the target as it was.
class WireReader {
public:
    explicit WireReader(std::span<const uint8_t> data) : data_(data) {}

    bool u16(uint16_t& value);
    bool u32(uint32_t& value);
    bool i32(int32_t& value);
    // A 16-bit length, then that many bytes; the text ends at the first NUL. A text
    // longer than `maxLength` bytes fails.
    bool text(std::string& value, size_t maxLength);
    // `count` colours, read in place.
    bool colours(size_t count, ColourView& view);
    bool skip(size_t count);
    size_t left() const { return data_.size() - at_; }

private:
    std::span<const uint8_t> take(size_t count);

    std::span<const uint8_t> data_;
    size_t at_ = 0;
};

// A NUL-terminated text as the name packets carry it: up to the first NUL, or the whole
// body without one.
std::string TextOfBody(std::span<const uint8_t> body);

}  // namespace halvex::sdk
