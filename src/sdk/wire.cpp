#include "sdk/wire.h"

#include <algorithm>
#include <limits>

namespace halvex::sdk {

void WireWriter::u16(uint16_t value) {
    out_.push_back(static_cast<uint8_t>(value));
    out_.push_back(static_cast<uint8_t>(value >> 8));
}

void WireWriter::u32(uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out_.push_back(static_cast<uint8_t>(value >> shift));
    }
}

void WireWriter::bytes(std::span<const uint8_t> bytes) {
    out_.insert(out_.end(), bytes.begin(), bytes.end());
}

void WireWriter::text(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    const size_t kept = std::min<size_t>(text.size(), std::numeric_limits<uint16_t>::max() - 1);
    u16(static_cast<uint16_t>(kept + 1));
    out_.insert(out_.end(), text.begin(), text.begin() + static_cast<ptrdiff_t>(kept));
    out_.push_back(0);
}

void WireWriter::colour(const Colour& colour) {
    out_.push_back(colour.red);
    out_.push_back(colour.green);
    out_.push_back(colour.blue);
    out_.push_back(0);
}

void WireWriter::patchU32(size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) {
        out_[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

std::span<const uint8_t> WireReader::take(size_t count) {
    if (count > left()) {
        return {};
    }
    const auto part = data_.subspan(at_, count);
    at_ += count;
    return part;
}

bool WireReader::u16(uint16_t& value) {
    if (left() < 2) {
        return false;
    }
    const auto b = take(2);
    value = static_cast<uint16_t>(b[0] | b[1] << 8);
    return true;
}

bool WireReader::u32(uint32_t& value) {
    if (left() < 4) {
        return false;
    }
    const auto b = take(4);
    value = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
            static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
    return true;
}

bool WireReader::i32(int32_t& value) {
    uint32_t raw = 0;
    if (!u32(raw)) {
        return false;
    }
    value = static_cast<int32_t>(raw);
    return true;
}

bool WireReader::text(std::string& value, size_t maxLength) {
    uint16_t length = 0;
    const size_t start = at_;
    if (!u16(length) || length > maxLength || length > left()) {
        at_ = start;
        return false;
    }
    value = TextOfBody(take(length));
    return true;
}

bool WireReader::colours(size_t count, ColourView& view) {
    if (count > left() / kColourBytes) {
        return false;
    }
    view = ColourView(take(count * kColourBytes));
    return true;
}

bool WireReader::skip(size_t count) {
    if (count > left()) {
        return false;
    }
    at_ += count;
    return true;
}

std::string TextOfBody(std::span<const uint8_t> body) {
    const auto end = std::find(body.begin(), body.end(), uint8_t{0});
    return {body.begin(), end};
}

}  // namespace halvex::sdk
