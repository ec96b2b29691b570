// Draws the keys and lights of a device picture (the key buttons that are direct children
// of a container) in one widget laid over them, so that an animated preview repaints one
// widget, and only the lit pixels whose colour changed, instead of some hundred
// overlapping buttons painting antialiased shapes on every frame.
//
// What lies under the keys (the container, its other children, the window behind) is
// captured once into an image of the window's backing-store format, and every key's rect
// gets a pixel program (picture_program.h): the pixels no light reaches are written once,
// the others are recomputed from the light colours at each frame. Whatever the window
// repaints beyond the rects the keys asked for (an expose, a new skin background, a key's
// pressed or hovered look) is captured and built again. The buttons stay where they are,
// under this widget, and still take every mouse event; they draw themselves only when
// grabbed on their own.
#pragma once

#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "ui/controls/device_key_button.h"
#include "ui/controls/picture_program.h"

namespace halvex::ui {

class CDeviceKeyButtonUI;

class DevicePicture : public QWidget {
    Q_OBJECT
public:
    // Lays the picture over `container` (as its child) and makes its key buttons report to
    // it. The container keeps drawing its own background, which the picture captures.
    explicit DevicePicture(QWidget* container);
    ~DevicePicture() override;

    // The picture laid over `container`; null when there is none.
    static DevicePicture* of(const QWidget* container);

    // A key (the picture's item `slot`) reports a change of its look: only of its light
    // colour (`colourOnly`), or more.
    void keyChanged(CDeviceKeyButtonUI* key, int slot, bool colourOnly);

    // Whether anyone can see the picture: shown on the page shown, its window neither
    // minimised nor unexposed nor covered by other windows.
    bool seen() const;
    // An X11 session's report that the window is wholly covered, or no longer; the window
    // keeps the last one in this property for pictures made later.
    void setCovered(bool covered);
    static constexpr char kCoveredProperty[] = "halvexCovered";

    // Counters of the work done, for tests and benchmarks.
    struct Counters {
        uint64_t frames = 0;     // paint events
        uint64_t litPixels = 0;  // lit pixels recomputed from colours
        uint64_t programs = 0;   // key rects worked out again
        uint64_t captures = 0;   // captures of what lies under the keys
    };
    const Counters& counters() const { return counters_; }
    // The picture as last shown, in device pixels of this widget.
    const QImage& frame() const { return frame_; }

signals:
    void seenChanged(bool seen);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Item {
        QPointer<QWidget> widget;
        CDeviceKeyButtonUI* key = nullptr;  // null: a fixed child drawn as a picture
        QRect device;                       // where it lies, in device pixels
        std::vector<PictureLayer> layers;
        CDeviceKeyButtonUI::LookState state;  // keys: what `layers` were made for
        int firstSource = 0;
        bool lookDirty = true;
        bool colourDirty = true;
        bool applyDue = false;
        std::vector<int> neighbours;  // keys whose rect meets this one's, this one among them
        PixelProgram program;         // keys only
    };

    void collect();
    void askForFrame();
    // Follows the window the picture is in, and says when being seen changed.
    void watchWindow();
    void checkSeen();
    // Sizes the images for the widget's size and ratio and the painter's format; true when
    // they were made anew.
    bool prepare(QPainter& painter);
    // Captures what lies under the keys in `region` and marks the keys there for building.
    void capture(const QRegion& region);
    void describe(Item& item);
    void build(Item& item);
    QRect deviceRect(const QRect& logical) const;

    QPointer<QWidget> container_;
    std::vector<Item> items_;
    bool collected_ = false;
    std::vector<PictureColour> colours_;
    std::vector<const PictureLayer*> layerScratch_;
    std::vector<QRect> changedScratch_;
    bool neighboursDue_ = true;
    QImage base_;   // what lies under the keys
    QImage frame_;  // the picture as shown
    qreal ratio_ = 0;
    QImage::Format format_ = QImage::Format_ARGB32_Premultiplied;
    QRegion requested_;  // asked for by the keys since the last frame
    QRect pending_;      // changed since the last request
    QPointer<QWidget> window_;
    QPointer<QObject> windowHandle_;
    bool covered_ = false;
    bool seen_ = false;
    Counters counters_;
};

}  // namespace halvex::ui
