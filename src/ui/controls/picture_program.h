// The pixels of a device picture as a function of its light colours. Every layer of the
// picture (a light's glow, a cap's side, a legend, an overlay image) is laid over what lies
// below it, so each pixel ends up as a fixed part plus each light colour times a fixed
// weight. A program works those parts out once for a rectangle, writes the pixels no light
// reaches, and afterwards recomputes only the lit pixels from the current colours: a frame
// costs a few multiplications per lit pixel and no painting at all.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <cstdint>
#include <span>
#include <vector>

namespace halvex::ui {

// One colour a program reads at every frame.
struct PictureColour {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    bool operator==(const PictureColour&) const = default;
};

// One layer, in device pixels of the picture. A mask layer lays a colour (fixed, or the
// dynamic colour `source` names) through the coverage `image` holds (Format_Alpha8),
// scaled by `alpha`; a picture layer lays `image` (Format_ARGB32_Premultiplied) as it is.
struct PictureLayer {
    QImage image;
    QPoint at;  // where the image's top left lies
    bool mask = false;
    float alpha = 1.0f;
    int source = -1;  // a mask's dynamic colour; -1: `colour`
    QRgb colour = 0;

    QRect rect() const { return QRect(at, image.size()); }
};

class PixelProgram {
public:
    // Works out the pixels of `area` (clipped to `frame`) from `base` (what lies below all
    // layers, the frame's size and format) and `layers` (bottom first); writes the pixels
    // that no dynamic colour reaches into `frame` and keeps the others.
    void build(const QRegion& area, const QImage& base, std::span<const PictureLayer* const> layers,
               QImage& frame);
    // Writes the kept pixels into `frame` from the current colours; allocates nothing.
    void apply(std::span<const PictureColour> sources, QImage& frame) const;
    void clear();
    // Frees the working memory builds keep between them on this thread.
    static void releaseScratch();

    const QRect& rect() const { return rect_; }
    size_t litPixels() const { return weight_.size() + pixels_.size(); }

private:
    // Neighbouring pixels of a row that one colour reaches (nearly all lit pixels): their
    // parts are kept side by side, so that a run is worked out as one short loop.
    struct Run {
        uint32_t offset;  // of the first pixel, in pixels from the frame's first
        uint32_t first;   // its parts' index
        uint16_t length;
        uint16_t source;
    };
    // A pixel several colours reach (where lights overlap).
    struct Pixel {
        uint32_t offset;    // in pixels from the frame's first
        uint16_t fixed[3];  // red, green, blue times 128
        uint16_t terms;
        uint32_t firstTerm;
    };
    struct Term {
        uint16_t source;
        uint16_t weight;  // times 32768
    };

    QRect rect_;
    std::vector<Run> runs_;
    // Per pixel of the runs: red, green and blue times 128, the colour's weight times 32768.
    std::vector<uint16_t> red_, green_, blue_, weight_;
    std::vector<Pixel> pixels_;
    std::vector<Term> terms_;
};

}  // namespace halvex::ui
