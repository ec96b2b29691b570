#include "ui/controls/picture_program.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace halvex::ui {

namespace {

// More dynamic colours than this on one pixel only meet where four glows overlap in a
// corner; the weakest is dropped, which moves the pixel by far less than one step.
constexpr int kMaxTerms = 4;
constexpr float kWeightScale = 32768.0f;
constexpr float kFixedScale = 128.0f;
constexpr float kSmallestWeight = 0.5f / kWeightScale;

struct Accumulator {
    std::array<float, 3> fixed;
    int count;
    std::array<int, kMaxTerms> source;
    std::array<float, kMaxTerms> weight;

    void keep(float share) {
        for (float& f : fixed) {
            f *= share;
        }
        for (int i = 0; i < count; ++i) {
            weight[static_cast<size_t>(i)] *= share;
        }
    }

    void add(int from, float share) {
        for (int i = 0; i < count; ++i) {
            if (source[static_cast<size_t>(i)] == from) {
                weight[static_cast<size_t>(i)] += share;
                return;
            }
        }
        if (count < kMaxTerms) {
            source[static_cast<size_t>(count)] = from;
            weight[static_cast<size_t>(count)] = share;
            ++count;
            return;
        }
        const auto weakest = static_cast<size_t>(
            std::min_element(weight.begin(), weight.begin() + count) - weight.begin());
        if (weight[weakest] < share) {
            source[weakest] = from;
            weight[weakest] = share;
        }
    }

    void prune() {
        int kept = 0;
        for (int i = 0; i < count; ++i) {
            if (weight[static_cast<size_t>(i)] >= kSmallestWeight) {
                source[static_cast<size_t>(kept)] = source[static_cast<size_t>(i)];
                weight[static_cast<size_t>(kept)] = weight[static_cast<size_t>(i)];
                ++kept;
            }
        }
        count = kept;
    }
};

uint32_t opaquePixel(uint32_t red, uint32_t green, uint32_t blue) {
    return 0xff000000u | std::min(red, 255u) << 16 | std::min(green, 255u) << 8 |
           std::min(blue, 255u);
}

uint32_t rounded(float value) {
    return static_cast<uint32_t>(std::max(value, 0.0f) + 0.5f);
}

// One run of pixels one colour reaches: a loop the compiler turns into vector code.
void applyRun(uint32_t* out, const uint16_t* red, const uint16_t* green, const uint16_t* blue,
              const uint16_t* weight, uint32_t length, PictureColour c) {
    const uint32_t r = c.red;
    const uint32_t g = c.green;
    const uint32_t b = c.blue;
    for (uint32_t i = 0; i < length; ++i) {
        const uint32_t w = weight[i];
        const uint32_t pr = std::min((uint32_t{red[i]} * 256 + r * w + 16384) >> 15, 255u);
        const uint32_t pg = std::min((uint32_t{green[i]} * 256 + g * w + 16384) >> 15, 255u);
        const uint32_t pb = std::min((uint32_t{blue[i]} * 256 + b * w + 16384) >> 15, 255u);
        out[i] = 0xff000000u | pr << 16 | pg << 8 | pb;
    }
}

std::vector<Accumulator>& scratch() {
    // Kept between builds: a picture builds some hundred rects at a time.
    thread_local std::vector<Accumulator> accumulators;
    return accumulators;
}

}  // namespace

void PixelProgram::releaseScratch() {
    std::vector<Accumulator>().swap(scratch());
}

void PixelProgram::clear() {
    rect_ = QRect();
    runs_.clear();
    red_.clear();
    green_.clear();
    blue_.clear();
    weight_.clear();
    pixels_.clear();
    terms_.clear();
}

void PixelProgram::build(const QRegion& area, const QImage& base,
                         std::span<const PictureLayer* const> layers, QImage& frame) {
    clear();
    rect_ = area.boundingRect() & frame.rect() & base.rect();
    if (rect_.isEmpty() || frame.depth() != 32 || base.depth() != 32) {
        rect_ = QRect();
        return;
    }
    const int width = rect_.width();
    std::vector<Accumulator>& acc = scratch();
    acc.resize(static_cast<size_t>(width) * static_cast<size_t>(rect_.height()));
    const auto at = [&](int x, int y) -> Accumulator& {
        return acc[static_cast<size_t>(y - rect_.top()) * static_cast<size_t>(width) +
                   static_cast<size_t>(x - rect_.left())];
    };
    for (int y = rect_.top(); y <= rect_.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(base.constScanLine(y));
        for (int x = rect_.left(); x <= rect_.right(); ++x) {
            const QRgb p = line[x];
            Accumulator& a = at(x, y);
            a.fixed = {float(qRed(p)), float(qGreen(p)), float(qBlue(p))};
            a.count = 0;
        }
    }

    for (const PictureLayer* layer : layers) {
        if (!layer || layer->image.isNull() ||
            layer->image.format() !=
                (layer->mask ? QImage::Format_Alpha8 : QImage::Format_ARGB32_Premultiplied)) {
            continue;
        }
        const QRect area = layer->rect() & rect_;
        if (area.isEmpty()) {
            continue;
        }
        const std::array<float, 3> colour = {
            float(qRed(layer->colour)), float(qGreen(layer->colour)), float(qBlue(layer->colour))};
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const uchar* bytes = layer->image.constScanLine(y - layer->at.y());
            const auto* line = reinterpret_cast<const QRgb*>(bytes);
            for (int x = area.left(); x <= area.right(); ++x) {
                const int column = x - layer->at.x();
                if (!layer->mask) {
                    const QRgb p = line[column];
                    const int coverage = qAlpha(p);
                    if (coverage == 0) {
                        continue;
                    }
                    Accumulator& a = at(x, y);
                    a.keep(1.0f - coverage / 255.0f);
                    a.fixed[0] += float(qRed(p));
                    a.fixed[1] += float(qGreen(p));
                    a.fixed[2] += float(qBlue(p));
                    continue;
                }
                const int coverage = bytes[column];
                if (coverage == 0) {
                    continue;
                }
                Accumulator& a = at(x, y);
                const float share = layer->alpha * coverage / 255.0f;
                if (share <= 0.0f) {
                    continue;
                }
                a.keep(1.0f - share);
                if (layer->source < 0) {
                    for (size_t c = 0; c < 3; ++c) {
                        a.fixed[c] += colour[c] * share;
                    }
                } else {
                    a.add(layer->source, share);
                }
            }
        }
    }

    auto* bits = reinterpret_cast<uint32_t*>(frame.bits());
    const auto stride = static_cast<uint32_t>(frame.bytesPerLine() / 4);
    for (const QRect& part : area) {
        const QRect owned = part & rect_;
        for (int y = owned.top(); y <= owned.bottom(); ++y) {
            for (int x = owned.left(); x <= owned.right(); ++x) {
                Accumulator& a = at(x, y);
                a.prune();
                const uint32_t offset =
                    static_cast<uint32_t>(y) * stride + static_cast<uint32_t>(x);
                if (a.count == 0) {
                    bits[offset] =
                        opaquePixel(rounded(a.fixed[0]), rounded(a.fixed[1]), rounded(a.fixed[2]));
                    continue;
                }
                const auto fixed = [&](size_t c) {
                    return static_cast<uint16_t>(
                        std::min(rounded(a.fixed[c] * kFixedScale), uint32_t{0xffff}));
                };
                const auto weight = [&](int i) {
                    return static_cast<uint16_t>(
                        std::min(rounded(a.weight[static_cast<size_t>(i)] * kWeightScale),
                                 uint32_t{0xffff}));
                };
                if (a.count == 1) {
                    const auto source = static_cast<uint16_t>(a.source[0]);
                    if (runs_.empty() || runs_.back().source != source ||
                        runs_.back().offset + runs_.back().length != offset ||
                        runs_.back().length == 0xffff) {
                        runs_.push_back({offset, static_cast<uint32_t>(weight_.size()), 0, source});
                    }
                    ++runs_.back().length;
                    red_.push_back(fixed(0));
                    green_.push_back(fixed(1));
                    blue_.push_back(fixed(2));
                    weight_.push_back(weight(0));
                    continue;
                }
                Pixel pixel{};
                pixel.offset = offset;
                for (size_t c = 0; c < 3; ++c) {
                    pixel.fixed[c] = fixed(c);
                }
                pixel.terms = static_cast<uint16_t>(a.count);
                pixel.firstTerm = static_cast<uint32_t>(terms_.size());
                for (int i = 0; i < a.count; ++i) {
                    terms_.push_back(
                        {static_cast<uint16_t>(a.source[static_cast<size_t>(i)]), weight(i)});
                }
                pixels_.push_back(pixel);
            }
        }
    }
    for (auto* parts : {&runs_}) {
        parts->shrink_to_fit();
    }
    for (auto* parts : {&red_, &green_, &blue_, &weight_}) {
        parts->shrink_to_fit();
    }
    pixels_.shrink_to_fit();
    terms_.shrink_to_fit();
}

void PixelProgram::apply(std::span<const PictureColour> sources, QImage& frame) const {
    if ((runs_.empty() && pixels_.empty()) || frame.depth() != 32) {
        return;
    }
    auto* bits = reinterpret_cast<uint32_t*>(frame.bits());
    const Term* terms = terms_.data();
    const PictureColour* colours = sources.data();
    const size_t count = sources.size();
    for (const Run& run : runs_) {
        const PictureColour c = run.source < count ? colours[run.source] : PictureColour{};
        applyRun(bits + run.offset, red_.data() + run.first, green_.data() + run.first,
                 blue_.data() + run.first, weight_.data() + run.first, run.length, c);
    }
    for (const Pixel& p : pixels_) {
        // fixed * 128 * 256 and colour * weight are both in units of 1/32768.
        uint32_t red = uint32_t{p.fixed[0]} << 8;
        uint32_t green = uint32_t{p.fixed[1]} << 8;
        uint32_t blue = uint32_t{p.fixed[2]} << 8;
        for (uint32_t i = p.firstTerm, end = p.firstTerm + p.terms; i < end; ++i) {
            const Term& t = terms[i];
            if (t.source < count) {
                const PictureColour& c = colours[t.source];
                red += uint32_t{c.red} * t.weight;
                green += uint32_t{c.green} * t.weight;
                blue += uint32_t{c.blue} * t.weight;
            }
        }
        bits[p.offset] =
            opaquePixel((red + 16384) >> 15, (green + 16384) >> 15, (blue + 16384) >> 15);
    }
}

}  // namespace halvex::ui
