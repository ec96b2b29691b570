#include "ui/controls/device_key_button.h"

#include <QDynamicPropertyChangeEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>
#include <QStyleOptionButton>
#include <QTextOption>
#include <algorithm>
#include <array>
#include <map>
#include <tuple>

#include "ui/controls/device_picture.h"
#include "ui/skin/control_style.h"
#include "ui/skin/skin_path.h"

namespace halvex::ui {

namespace {

constexpr char kKeyStyle[] = "keystyle";
constexpr char kLightImage[] = "lightimage";
constexpr char kKeySetImage[] = "keysetimage";
constexpr char kKeyUnsetImage[] = "keyunsetimage";

constexpr int kMinLegendPixels = 7;
constexpr qreal kRadius = 5.0;

const QColor kCapSide(0x15, 0x18, 0x1f);
const QColor kCapFace(0x25, 0x2a, 0x35);
const QColor kCapFaceHover(0x2e, 0x34, 0x42);
const QColor kCapFaceDown(0x1c, 0x20, 0x28);
const QColor kCapEdge(0x38, 0x3f, 0x4e);
const QColor kCapEdgeHover(0x5c, 0x65, 0x7a);
const QColor kLegend(0xc6, 0xcc, 0xd8);
const QColor kLegendDisabled(0x5a, 0x61, 0x70);
const QColor kAccent(0xe8, 0x34, 0x4e);

// A t of 0 gives a and 1 gives b. Clamping keeps the channels within the range fromRgbF() accepts.
QColor mix(const QColor& a, const QColor& b, qreal t) {
    t = std::clamp(t, 0.0, 1.0);
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t));
}

QColor withAlpha(QColor c, int alpha) {
    c.setAlpha(alpha);
    return c;
}

// The largest channel measures how strong a light is, so pure blue at 255 counts as fully bright.
int brightest(const QColor& c) {
    return std::max({c.red(), c.green(), c.blue()});
}

// The top face of a cap; the side shows below it as on a real key.
QRectF capFace(const QRectF& body, bool down) {
    // The lower inset is larger, which leaves a 4.5 pixel side below the face. A pressed face
    // moves down by 1 without changing size, so the side shrinks to 3.5.
    QRectF face = body.adjusted(2.0, 1.5, -2.0, -4.5);
    return down ? face.translated(0.0, 1.0) : face;
}

// The glow's three nested layers fade outwards, so the rim around a cap looks like
// spilled light.
struct GlowLayer {
    qreal inset;
    qreal radius;
    int alpha;
};
constexpr GlowLayer kGlowLayers[] = {
    {0.0, kRadius + 2, 60}, {1.5, kRadius + 1, 130}, {3.0, kRadius, 220}};

PictureColour pictureColour(const QColor& c) {
    return {static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
            static_cast<uint8_t>(c.blue())};
}

// A layer of the key drawn by `draw` in the key's coordinates, at `offset` in a picture of
// `ratio` device pixels a pixel.
template <typename Draw>
PictureLayer renderLayer(QSize size, QPoint offset, qreal ratio, Draw&& draw) {
    PictureLayer layer;
    const QRect device = QRectF(QPointF(offset) * ratio, QSizeF(size) * ratio).toAlignedRect();
    layer.at = device.topLeft();
    layer.image = QImage(device.size(), QImage::Format_ARGB32_Premultiplied);
    layer.image.fill(Qt::transparent);
    QPainter painter(&layer.image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(-QPointF(device.topLeft()));
    painter.scale(ratio, ratio);
    painter.translate(offset);
    draw(painter);
    return layer;
}

PictureLayer maskLayer(PictureLayer layer, float alpha, int source, QRgb colour = 0) {
    // The coverage alone, a byte a pixel.
    if (layer.image.format() != QImage::Format_Alpha8) {
        layer.image = layer.image.convertToFormat(QImage::Format_Alpha8);
    }
    layer.mask = true;
    layer.alpha = alpha;
    layer.source = source;
    layer.colour = colour;
    return layer;
}

// The glow's masks for a key of `size` at `offset`, placed at (0, 0): they depend only on
// the size and on where the key falls between device pixels, so nearly every light of a
// keyboard shares one set.
const std::array<PictureLayer, 3>& glowMasks(QSize size, QPoint offset, qreal ratio) {
    const QPointF exact = QPointF(offset) * ratio;
    const QRect device = QRectF(exact, QSizeF(size) * ratio).toAlignedRect();
    const QPointF phase = exact - QPointF(device.topLeft());
    const auto key = std::make_tuple(size.width(), size.height(), qRound(ratio * 256),
                                     qRound(phase.x() * 256), qRound(phase.y() * 256));
    static std::map<decltype(key), std::array<PictureLayer, 3>> cache;
    if (const auto it = cache.find(key); it != cache.end()) {
        return it->second;
    }
    if (cache.size() >= 64) {
        cache.clear();
    }
    std::array<PictureLayer, 3> masks;
    for (size_t i = 0; i < masks.size(); ++i) {
        const GlowLayer& glow = kGlowLayers[i];
        masks[i] = maskLayer(
            renderLayer(
                size, offset, ratio,
                [&](QPainter& p) {
                    const QRectF r = QRectF(QPointF(), QSizeF(size)).adjusted(0.5, 0.5, -0.5, -0.5);
                    p.setPen(Qt::NoPen);
                    p.setBrush(Qt::white);
                    p.drawRoundedRect(r.adjusted(glow.inset, glow.inset, -glow.inset, -glow.inset),
                                      glow.radius, glow.radius);
                }),
            1.0f, -1);
        masks[i].at -= device.topLeft();
    }
    return cache.emplace(key, std::move(masks)).first->second;
}

}  // namespace

CDeviceKeyButtonUI::CDeviceKeyButtonUI(QWidget* parent) : QPushButton(parent) {
    setProperty("skinClass", QString::fromLatin1(kClassName));
    // The keyboard reaches the keys through their picture (the selection panel).
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

bool CDeviceKeyButtonUI::isDeviceKeyButton(const QObject* object) {
    // qobject_cast gives null for a null pointer, so null is answered with false.
    return qobject_cast<const CDeviceKeyButtonUI*>(object) != nullptr;
}

void CDeviceKeyButtonUI::setPicture(DevicePicture* picture, int slot) {
    picture_ = picture;
    pictureSlot_ = slot;
}

DevicePicture* CDeviceKeyButtonUI::picture() const {
    return picture_;
}

void CDeviceKeyButtonUI::changed(bool colourOnly) {
    if (picture_) {
        picture_->keyChanged(this, pictureSlot_, colourOnly);
    } else {
        update();
    }
}

bool CDeviceKeyButtonUI::lit() const {
    return brightest(shownLightColour()) > 0;
}

bool CDeviceKeyButtonUI::drawnByStyle() const {
    return styleDrawn_;
}

bool CDeviceKeyButtonUI::hasDecorations() const {
    return (lightOverlay_ && !lightImage_.isNull()) || keySet_ || keyUnset_;
}

void CDeviceKeyButtonUI::setLightColour(uint8_t r, uint8_t g, uint8_t b, uint8_t factor) {
    const LightColour next{r, g, b, factor};
    if (next == light_) {
        return;
    }
    const bool wasLit = lit();
    light_ = next;
    const bool nowLit = lit();
    if ((!wasLit && !nowLit) || drawnByStyle()) {
        return;  // dark either way, or a skin picture that shows no light
    }
    changed(wasLit && nowLit);
}

QColor CDeviceKeyButtonUI::shownLightColour() const {
    // Adding 127 rounds to the nearest value: channel 201 with factor 128 gives 101, where plain
    // division gives 100. A factor of 255 leaves the channel as it is and 0 makes it black. The
    // product is an int, so it does not overflow the 8-bit types.
    const auto scale = [this](uint8_t channel) { return (channel * light_.factor + 127) / 255; };
    return QColor(scale(light_.r), scale(light_.g), scale(light_.b));
}

void CDeviceKeyButtonUI::setLightOverlay(bool on) {
    if (lightOverlay_ != on) {
        lightOverlay_ = on;
        changed(false);
    }
}

void CDeviceKeyButtonUI::setLightFade(uint8_t normal, uint8_t pressed) {
    if (fadeNormal_ != normal || fadePressed_ != pressed) {
        fadeNormal_ = normal;
        fadePressed_ = pressed;
        changed(false);
    }
}

void CDeviceKeyButtonUI::setKeySet(bool on) {
    if (keySet_ != on) {
        keySet_ = on;
        changed(false);
    }
}

void CDeviceKeyButtonUI::setKeyUnset(bool on) {
    if (keyUnset_ != on) {
        keyUnset_ = on;
        changed(false);
    }
}

void CDeviceKeyButtonUI::setKeySelected(bool on) {
    if (selected_ != on) {
        selected_ = on;
        changed(false);
    }
}

bool CDeviceKeyButtonUI::isGlowOnly() const {
    return glowOnly_;
}

void CDeviceKeyButtonUI::loadImage(const char* name, QPixmap& image) {
    // Cleared first, so a name that is emptied or refused leaves no old picture behind.
    image = QPixmap();
    const auto relative = skinRelativePath(property(name).toString());
    if (relative) {
        image.load(QStringLiteral("skin:") + *relative);
    }
}

bool CDeviceKeyButtonUI::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::DynamicPropertyChange: {
            const QByteArray name =
                static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName();
            // Kept at hand: the frame timer asks for every key many times a second.
            glowOnly_ = property(kKeyStyle).toString() == QLatin1String("glow");
            styleDrawn_ = !glowOnly_ && !controlImage(this, kNormalImage).isEmpty();
            if (name == kLightImage) {
                loadImage(kLightImage, lightImage_);
            } else if (name == kKeySetImage) {
                loadImage(kKeySetImage, keySetImage_);
            } else if (name == kKeyUnsetImage) {
                loadImage(kKeyUnsetImage, keyUnsetImage_);
            }
            changed(false);
            break;
        }
        case QEvent::Enter:
        case QEvent::Leave:
            changed(false);
            break;
        default:
            break;
    }
    return QPushButton::event(event);
}

void CDeviceKeyButtonUI::resizeEvent(QResizeEvent* event) {
    // Zero marks the fitted size as unknown, and the next paint measures again.
    fittedSize_ = 0;
    QPushButton::resizeEvent(event);
}

void CDeviceKeyButtonUI::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        fittedSize_ = 0;
    }
    QPushButton::changeEvent(event);
}

QRectF CDeviceKeyButtonUI::legendArea() const {
    return capFace(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), false).adjusted(2, 1, -2, -1);
}

int CDeviceKeyButtonUI::fittedPixelSize() {
    if (fittedSize_ > 0 && fittedText_ == text()) {
        return fittedSize_;
    }
    QFont legendFont = font();
    int size =
        legendFont.pixelSize() > 0 ? legendFont.pixelSize() : QFontInfo(legendFont).pixelSize();
    // The area the legend is drawn in, whole pixels inside it.
    const QRectF drawn = legendArea();
    const QRect area(drawn.topLeft().toPoint(),
                     QSize(static_cast<int>(drawn.width()), static_cast<int>(drawn.height())));
    // Lines may break between words only: a wrap inside a word ("计算" over "器") reads
    // as two words.
    const QStringList words =
        text().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (; size > kMinLegendPixels; --size) {
        legendFont.setPixelSize(size);
        const QFontMetrics metrics(legendFont);
        const QRect need = metrics.boundingRect(area, Qt::AlignCenter | Qt::TextWordWrap, text());
        const bool wordsFit = std::all_of(words.begin(), words.end(), [&](const QString& word) {
            return metrics.horizontalAdvance(word) <= area.width();
        });
        if (wordsFit && need.width() <= area.width() && need.height() <= area.height()) {
            break;
        }
    }
    fittedSize_ = std::max(size, kMinLegendPixels);
    fittedText_ = text();
    return fittedSize_;
}

void CDeviceKeyButtonUI::paintGlow(QPainter& painter, const QColor& colour) const {
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    for (const GlowLayer& layer : kGlowLayers) {
        painter.setBrush(withAlpha(colour, layer.alpha));
        painter.drawRoundedRect(r.adjusted(layer.inset, layer.inset, -layer.inset, -layer.inset),
                                layer.radius, layer.radius);
    }
}

CDeviceKeyButtonUI::CapLook CDeviceKeyButtonUI::capLook(const QColor& colour, bool lit) {
    CapLook look;
    const bool down = isDown();
    const bool hover = underMouse() && isEnabled();
    look.body = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal strength = lit ? brightest(colour) / 255.0 : 0.0;

    // The side of the cap catches the light from below.
    look.side = lit ? mix(kCapSide, colour, 0.25 + 0.45 * strength) : kCapSide;

    // A selected key keeps its light on the side and shows the accent on its face.
    const bool marked = selected_ || isChecked();
    look.face = capFace(look.body, down);
    look.faceColour = down ? kCapFaceDown : hover ? kCapFaceHover : kCapFace;
    look.edge = hover ? kCapEdgeHover : kCapEdge;
    if (marked) {
        look.faceColour = mix(look.faceColour, kAccent, 0.22);
        look.edge = kAccent;
        look.edgeWidth = 1.8;
    } else if (lit) {
        look.edge = mix(look.edge, colour, 0.5 * strength + 0.2);
    }

    if (!text().isEmpty()) {
        look.legend = true;
        look.legendColour = kLegend;
        if (!isEnabled()) {
            look.legendColour = kLegendDisabled;
        } else if (lit) {
            // The legend shines in the key's colour, brighter as the key gets brighter.
            const int top = std::max(1, brightest(colour));
            const QColor full(colour.red() * 255 / top, colour.green() * 255 / top,
                              colour.blue() * 255 / top);
            look.legendColour = mix(kLegend, mix(full, Qt::white, 0.3), 0.35 + 0.65 * strength);
        }
        look.legendFont = font();
        look.legendFont.setPixelSize(fittedPixelSize());
        const QRectF area = look.face.adjusted(2, 1, -2, -1);
        if (legendFor_ != text() || legendArea_ != area.size() ||
            legendPixels_ != look.legendFont.pixelSize()) {
            legendFor_ = text();
            legendArea_ = area.size();
            legendPixels_ = look.legendFont.pixelSize();
            legendText_.setText(text());
            legendText_.setTextFormat(Qt::PlainText);
            legendText_.setTextWidth(area.width());
            QTextOption option(Qt::AlignHCenter);
            option.setWrapMode(QTextOption::WordWrap);
            legendText_.setTextOption(option);
            legendText_.prepare(QTransform(), look.legendFont);
        }
        const QSizeF size = legendText_.size();
        look.legendAt = QPointF(area.left(), area.top() + (area.height() - size.height()) / 2);
    }
    return look;
}

void CDeviceKeyButtonUI::paintCap(QPainter& painter, const CapLook& look) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.side);
    painter.drawRoundedRect(look.body, kRadius, kRadius);
    painter.setPen(QPen(look.edge, look.edgeWidth));
    painter.setBrush(look.faceColour);
    painter.drawRoundedRect(look.face, kRadius - 1, kRadius - 1);
    if (look.legend) {
        painter.setFont(look.legendFont);
        painter.setPen(look.legendColour);
        painter.drawStaticText(look.legendAt, legendText_);
    }
}

void CDeviceKeyButtonUI::paintMarks(QPainter& painter) {
    const QRectF face = capFace(QRectF(rect()), isDown());
    // Leaves 3 pixels to the top and right edges of the face, and moves down with it when the key
    // is pressed.
    const QRectF dot(face.right() - 7.0, face.top() + 3.0, 4.0, 4.0);
    // Drawn before the set mark, so with both flags on the set mark lies over it. A glow-only key
    // shows a mark only if the skin gives a picture for it.
    if (keyUnset_) {
        if (!keyUnsetImage_.isNull()) {
            painter.drawPixmap(rect(), keyUnsetImage_);
        } else if (!isGlowOnly()) {
            painter.setPen(QPen(kLegendDisabled, 1.0));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(dot);
        }
    }
    if (keySet_) {
        if (!keySetImage_.isNull()) {
            painter.drawPixmap(rect(), keySetImage_);
        } else if (!isGlowOnly()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(kAccent);
            painter.drawEllipse(dot);
        }
    }
}

void CDeviceKeyButtonUI::paintLook(QPainter& painter, Part part) {
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = shownLightColour();
    const bool on = brightest(colour) > 0;

    if (part == Part::Whole) {
        if (isGlowOnly()) {
            if (on) {
                paintGlow(painter, colour);
            }
        } else if (drawnByStyle()) {
            // A skin that gives the key its own pictures gets them drawn by the style sheet.
            QStyleOptionButton option;
            initStyleOption(&option);
            style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);
            style()->drawControl(QStyle::CE_PushButtonLabel, &option, &painter, this);
        } else {
            paintCap(painter, capLook(colour, on));
        }
    }

    if (lightOverlay_ && !lightImage_.isNull()) {
        painter.setOpacity((isDown() ? fadePressed_ : fadeNormal_) / 255.0);
        painter.drawPixmap(rect(), lightImage_);
        painter.setOpacity(1.0);
    }
    paintMarks(painter);
}

void CDeviceKeyButtonUI::paintEvent(QPaintEvent*) {
    // In a device picture this runs only when the key is grabbed on its own.
    QPainter painter(this);
    paintLook(painter, Part::Whole);
}

int CDeviceKeyButtonUI::describeLook(std::vector<PictureLayer>& layers, QPoint offset, qreal ratio,
                                     int firstSource) {
    const QColor colour = shownLightColour();
    const bool on = brightest(colour) > 0;
    const QSize area = size();
    int sources = 0;
    if (isGlowOnly()) {
        if (on) {
            const std::array<PictureLayer, 3>& masks = glowMasks(area, offset, ratio);
            for (size_t i = 0; i < masks.size(); ++i) {
                PictureLayer layer = masks[i];  // shares the image
                layer.at +=
                    QRectF(QPointF(offset) * ratio, QSizeF(area) * ratio).toAlignedRect().topLeft();
                layers.push_back(
                    maskLayer(std::move(layer), kGlowLayers[i].alpha / 255.0f, firstSource));
            }
            sources = 1;
        }
    } else if (!on || drawnByStyle()) {
        // Nothing of it follows the light: one picture of the whole key.
        layers.push_back(
            renderLayer(area, offset, ratio, [&](QPainter& p) { paintLook(p, Part::Whole); }));
        return 0;
    } else {
        const CapLook look = capLook(colour, true);
        layers.push_back(maskLayer(renderLayer(area, offset, ratio,
                                               [&](QPainter& p) {
                                                   p.setPen(Qt::NoPen);
                                                   p.setBrush(Qt::white);
                                                   p.drawRoundedRect(look.body, kRadius, kRadius);
                                               }),
                                   1.0f, firstSource));
        layers.push_back(maskLayer(renderLayer(area, offset, ratio,
                                               [&](QPainter& p) {
                                                   p.setPen(Qt::NoPen);
                                                   p.setBrush(Qt::white);
                                                   p.drawRoundedRect(look.face, kRadius - 1,
                                                                     kRadius - 1);
                                               }),
                                   1.0f, -1, look.faceColour.rgb()));
        layers.push_back(maskLayer(renderLayer(area, offset, ratio,
                                               [&](QPainter& p) {
                                                   p.setPen(QPen(Qt::white, look.edgeWidth));
                                                   p.setBrush(Qt::NoBrush);
                                                   p.drawRoundedRect(look.face, kRadius - 1,
                                                                     kRadius - 1);
                                               }),
                                   1.0f, firstSource + 1));
        if (look.legend) {
            layers.push_back(maskLayer(renderLayer(area, offset, ratio,
                                                   [&](QPainter& p) {
                                                       p.setFont(look.legendFont);
                                                       p.setPen(Qt::white);
                                                       p.drawStaticText(look.legendAt, legendText_);
                                                   }),
                                       1.0f, firstSource + 2));
        }
        sources = 3;
    }
    if (hasDecorations()) {
        layers.push_back(renderLayer(area, offset, ratio,
                                     [&](QPainter& p) { paintLook(p, Part::Decorations); }));
    }
    return sources;
}

CDeviceKeyButtonUI::LookState CDeviceKeyButtonUI::lookState() const {
    LookState state;
    state.geometry = geometry();
    state.text = text();
    state.font = font();
    state.visible = !isHidden();
    state.enabled = isEnabled();
    state.down = isDown();
    state.hover = underMouse();
    state.checked = isChecked();
    state.selected = selected_;
    state.lit = lit();
    state.overlay = lightOverlay_;
    state.keySet = keySet_;
    state.keyUnset = keyUnset_;
    state.fadeNormal = fadeNormal_;
    state.fadePressed = fadePressed_;
    state.images[0] = lightImage_.cacheKey();
    state.images[1] = keySetImage_.cacheKey();
    state.images[2] = keyUnsetImage_.cacheKey();
    return state;
}

void CDeviceKeyButtonUI::lookColours(std::span<PictureColour> colours) {
    const QColor colour = shownLightColour();
    if (colours.empty()) {
        return;
    }
    if (isGlowOnly()) {
        colours[0] = pictureColour(colour);
        return;
    }
    if (colours.size() < 3 || drawnByStyle() || brightest(colour) == 0) {
        return;
    }
    const CapLook look = capLook(colour, true);
    colours[0] = pictureColour(look.side);
    colours[1] = pictureColour(look.edge);
    colours[2] = pictureColour(look.legendColour);
}

}  // namespace halvex::ui
