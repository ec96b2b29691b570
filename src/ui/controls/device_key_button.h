// One key of a device picture. A key cap draws its legend over a lit cap; a key with the
// "keystyle" property "glow" draws only the light under a cap. Both show the light colour
// the device sets on every preview frame.
//
// Skin properties: "keystyle" ("cap" by default, or "glow"); "lightimage", "keysetimage",
// "keyunsetimage" (skin-relative images drawn over the key while their flag is on);
// "gmnametextcolor" is accepted and has no effect.
// Notifications go through the skin library like any button's: "click", and "dbclick"
// on a double click while the key is enabled.
#pragma once

#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QStaticText>
#include <QString>
#include <cstdint>
#include <span>
#include <vector>

#include "ui/controls/picture_program.h"

namespace halvex::ui {

class DevicePicture;

class CDeviceKeyButtonUI : public QPushButton {
    Q_OBJECT
public:
    static constexpr char kClassName[] = "DeviceKeyButton";
    static constexpr char kFactoryName[] = "CDeviceKeyButtonUI";

    struct LightColour {
        uint8_t r = 0;
        uint8_t g = 0;
        uint8_t b = 0;
        uint8_t factor = 0;  // brightness 0-255 applied to each channel
        bool operator==(const LightColour&) const = default;
    };

    explicit CDeviceKeyButtonUI(QWidget* parent = nullptr);

    static bool isDeviceKeyButton(const QObject* object);

    // Called by the device's frame timer every 10-50 ms for every key: allocates nothing
    // and schedules a repaint only when the value changed (in a device picture, of the lit
    // pixels only).
    void setLightColour(uint8_t r, uint8_t g, uint8_t b, uint8_t factor);
    LightColour lightColour() const { return light_; }
    // The colour as drawn: each channel scaled by the factor.
    QColor shownLightColour() const;

    // The light image is drawn at the first fade while the key is up, at the second while
    // it is pressed.
    void setLightOverlay(bool on);
    bool lightOverlay() const { return lightOverlay_; }
    void setLightFade(uint8_t normal, uint8_t pressed);
    uint8_t lightFade() const { return fadeNormal_; }
    uint8_t pressedLightFade() const { return fadePressed_; }

    // Assignment marks: the key has a function of its own / has been cleared.
    void setKeySet(bool on);
    bool isKeySet() const { return keySet_; }
    void setKeyUnset(bool on);
    bool isKeyUnset() const { return keyUnset_; }

    // Set by the selection panel's rubber band.
    void setKeySelected(bool on);
    bool isKeySelected() const { return selected_; }

    bool isGlowOnly() const;

    // The legend's pixel size: the largest that fits the cap without breaking a word,
    // and the cap's area it is drawn in (while the key is up).
    int legendPixelSize() { return fittedPixelSize(); }
    QRectF legendArea() const;

    // A device picture draws the key from now on, as its item `slot` (null: the key draws
    // itself).
    void setPicture(DevicePicture* picture, int slot = -1);
    DevicePicture* picture() const;
    // The key's look now as layers for its picture, in the picture's device pixels: the
    // key's top left at `offset` in picture coordinates, `ratio` device pixels a pixel; its
    // dynamic colours are numbered from `firstSource`. Returns how many it uses, which
    // stays so until the key reports a change of look rather than of colour.
    int describeLook(std::vector<PictureLayer>& layers, QPoint offset, qreal ratio,
                     int firstSource);
    // The colours of those dynamic layers for the light shown now.
    void lookColours(std::span<PictureColour> colours);
    // Everything but the light colour that the look depends on: while it stays the same,
    // so do the layers `describeLook` gives.
    struct LookState {
        QRect geometry;
        QString text;
        QFont font;
        bool visible = false, enabled = false, down = false, hover = false, checked = false,
             selected = false, lit = false, overlay = false, keySet = false, keyUnset = false;
        uint8_t fadeNormal = 0, fadePressed = 0;
        qint64 images[3] = {};
        bool operator==(const LookState&) const = default;
    };
    LookState lookState() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The cap's shapes and colours for a light colour.
    struct CapLook {
        QRectF body;
        QRectF face;
        QColor side;
        QColor faceColour;
        QColor edge;
        qreal edgeWidth = 1.0;
        bool legend = false;
        QColor legendColour;
        QFont legendFont;
        QPointF legendAt;
    };
    enum class Part { Whole, Decorations };

    void loadImage(const char* property, QPixmap& image);
    // The look changed (`colourOnly`: only the light colour of a lit key).
    void changed(bool colourOnly);
    bool lit() const;
    bool drawnByStyle() const;
    bool hasDecorations() const;
    void paintLook(QPainter& painter, Part part);
    void paintGlow(QPainter& painter, const QColor& colour) const;
    CapLook capLook(const QColor& colour, bool lit);
    void paintCap(QPainter& painter, const CapLook& look);
    void paintMarks(QPainter& painter);
    int fittedPixelSize();

    LightColour light_;
    bool lightOverlay_ = false;
    uint8_t fadeNormal_ = 255;
    uint8_t fadePressed_ = 200;
    bool keySet_ = false;
    bool keyUnset_ = false;
    bool selected_ = false;

    QPixmap lightImage_;
    QPixmap keySetImage_;
    QPixmap keyUnsetImage_;

    // Legend font size for the current text, size and font; 0 when it must be worked out.
    int fittedSize_ = 0;
    QString fittedText_;
    // The legend laid out once: an animated preview repaints every key many times a
    // second, and only the legend's colour changes.
    QStaticText legendText_;
    QString legendFor_;
    QSizeF legendArea_;
    int legendPixels_ = 0;

    QPointer<DevicePicture> picture_;
    int pictureSlot_ = -1;
    bool glowOnly_ = false;
    bool styleDrawn_ = false;
};

}  // namespace halvex::ui
