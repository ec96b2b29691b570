#include "ui/controls/device_key_button.h"

#include <QDynamicPropertyChangeEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>
#include <QStyleOptionButton>
#include <QTextOption>
#include <algorithm>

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

int brightest(const QColor& c) {
    return std::max({c.red(), c.green(), c.blue()});
}

// The top face of a cap; the side shows below it as on a real key.
QRectF capFace(const QRectF& body, bool down) {
    QRectF face = body.adjusted(2.0, 1.5, -2.0, -4.5);
    return down ? face.translated(0.0, 1.0) : face;
}

}  // namespace

CDeviceKeyButtonUI::CDeviceKeyButtonUI(QWidget* parent) : QPushButton(parent) {
    setProperty("skinClass", QString::fromLatin1(kClassName));
    // The keyboard reaches the keys through their picture (the selection panel).
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

bool CDeviceKeyButtonUI::isDeviceKeyButton(const QObject* object) {
    return qobject_cast<const CDeviceKeyButtonUI*>(object) != nullptr;
}

void CDeviceKeyButtonUI::setLightColour(uint8_t r, uint8_t g, uint8_t b, uint8_t factor) {
    const LightColour next{r, g, b, factor};
    if (next == light_) {
        return;
    }
    light_ = next;
    update();
}

QColor CDeviceKeyButtonUI::shownLightColour() const {
    const auto scale = [this](uint8_t channel) { return (channel * light_.factor + 127) / 255; };
    return QColor(scale(light_.r), scale(light_.g), scale(light_.b));
}

void CDeviceKeyButtonUI::setLightOverlay(bool on) {
    if (lightOverlay_ != on) {
        lightOverlay_ = on;
        update();
    }
}

void CDeviceKeyButtonUI::setLightFade(uint8_t normal, uint8_t pressed) {
    if (fadeNormal_ != normal || fadePressed_ != pressed) {
        fadeNormal_ = normal;
        fadePressed_ = pressed;
        update();
    }
}

void CDeviceKeyButtonUI::setKeySet(bool on) {
    if (keySet_ != on) {
        keySet_ = on;
        update();
    }
}

void CDeviceKeyButtonUI::setKeyUnset(bool on) {
    if (keyUnset_ != on) {
        keyUnset_ = on;
        update();
    }
}

void CDeviceKeyButtonUI::setKeySelected(bool on) {
    if (selected_ != on) {
        selected_ = on;
        update();
    }
}

bool CDeviceKeyButtonUI::isGlowOnly() const {
    return property(kKeyStyle).toString() == QLatin1String("glow");
}

void CDeviceKeyButtonUI::loadImage(const char* name, QPixmap& image) {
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
            if (name == kLightImage) {
                loadImage(kLightImage, lightImage_);
            } else if (name == kKeySetImage) {
                loadImage(kKeySetImage, keySetImage_);
            } else if (name == kKeyUnsetImage) {
                loadImage(kKeyUnsetImage, keyUnsetImage_);
            }
            update();
            break;
        }
        case QEvent::Enter:
        case QEvent::Leave:
            update();
            break;
        default:
            break;
    }
    return QPushButton::event(event);
}

void CDeviceKeyButtonUI::resizeEvent(QResizeEvent* event) {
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
    // Three nested layers fade outwards, so the rim around a cap looks like spilled light.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(colour, 60));
    painter.drawRoundedRect(r, kRadius + 2, kRadius + 2);
    painter.setBrush(withAlpha(colour, 130));
    painter.drawRoundedRect(r.adjusted(1.5, 1.5, -1.5, -1.5), kRadius + 1, kRadius + 1);
    painter.setBrush(withAlpha(colour, 220));
    painter.drawRoundedRect(r.adjusted(3.0, 3.0, -3.0, -3.0), kRadius, kRadius);
}

void CDeviceKeyButtonUI::paintCap(QPainter& painter, const QColor& colour, bool lit) {
    const bool down = isDown();
    const bool hover = underMouse() && isEnabled();
    const QRectF body = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal strength = lit ? brightest(colour) / 255.0 : 0.0;

    // The side of the cap catches the light from below.
    painter.setPen(Qt::NoPen);
    painter.setBrush(lit ? mix(kCapSide, colour, 0.25 + 0.45 * strength) : kCapSide);
    painter.drawRoundedRect(body, kRadius, kRadius);

    // A selected key keeps its light on the side and shows the accent on its face.
    const bool marked = selected_ || isChecked();
    const QRectF face = capFace(body, down);
    QColor faceColour = down ? kCapFaceDown : hover ? kCapFaceHover : kCapFace;
    QColor edge = hover ? kCapEdgeHover : kCapEdge;
    qreal edgeWidth = 1.0;
    if (marked) {
        faceColour = mix(faceColour, kAccent, 0.22);
        edge = kAccent;
        edgeWidth = 1.8;
    } else if (lit) {
        edge = mix(edge, colour, 0.5 * strength + 0.2);
    }
    painter.setPen(QPen(edge, edgeWidth));
    painter.setBrush(faceColour);
    painter.drawRoundedRect(face, kRadius - 1, kRadius - 1);

    if (!text().isEmpty()) {
        QColor legend = kLegend;
        if (!isEnabled()) {
            legend = kLegendDisabled;
        } else if (lit) {
            // The legend shines in the key's colour, brighter as the key gets brighter.
            const int top = std::max(1, brightest(colour));
            const QColor full(colour.red() * 255 / top, colour.green() * 255 / top,
                              colour.blue() * 255 / top);
            legend = mix(kLegend, mix(full, Qt::white, 0.3), 0.35 + 0.65 * strength);
        }
        QFont legendFont = font();
        legendFont.setPixelSize(fittedPixelSize());
        painter.setFont(legendFont);
        painter.setPen(legend);
        const QRectF area = face.adjusted(2, 1, -2, -1);
        if (legendFor_ != text() || legendArea_ != area.size()) {
            legendFor_ = text();
            legendArea_ = area.size();
            legendText_.setText(text());
            legendText_.setTextFormat(Qt::PlainText);
            legendText_.setTextWidth(area.width());
            QTextOption option(Qt::AlignHCenter);
            option.setWrapMode(QTextOption::WordWrap);
            legendText_.setTextOption(option);
            legendText_.prepare(QTransform(), legendFont);
        }
        const QSizeF size = legendText_.size();
        painter.drawStaticText(
            QPointF(area.left(), area.top() + (area.height() - size.height()) / 2), legendText_);
    }
}

void CDeviceKeyButtonUI::paintMarks(QPainter& painter) {
    const QRectF face = capFace(QRectF(rect()), isDown());
    const QRectF dot(face.right() - 7.0, face.top() + 3.0, 4.0, 4.0);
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

void CDeviceKeyButtonUI::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = shownLightColour();
    const bool lit = brightest(colour) > 0;

    if (isGlowOnly()) {
        if (lit) {
            paintGlow(painter, colour);
        }
    } else if (!controlImage(this, kNormalImage).isEmpty()) {
        // A skin that gives the key its own pictures gets them drawn by the style sheet.
        QStyleOptionButton option;
        initStyleOption(&option);
        style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);
        style()->drawControl(QStyle::CE_PushButtonLabel, &option, &painter, this);
    } else {
        paintCap(painter, colour, lit);
    }

    if (lightOverlay_ && !lightImage_.isNull()) {
        painter.setOpacity((isDown() ? fadePressed_ : fadeNormal_) / 255.0);
        painter.drawPixmap(rect(), lightImage_);
        painter.setOpacity(1.0);
    }
    paintMarks(painter);
}

}  // namespace halvex::ui
