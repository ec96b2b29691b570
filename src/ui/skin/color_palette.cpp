/*
 * Paints and edits one colour held as hue, saturation and value, each a fraction. In the field x
 * is the hue and y the saturation, full at the top; in the strip y is the value, also full at the
 * top. A mouse press fixes which part is dragged, and pick turns positions into channels; the keys
 * change the channels directly. Both ways end in a repaint and colorChanged, and paintEvent draws
 * from the same three numbers, so its geometry must stay the inverse of pick's.
 */
#include "ui/skin/color_palette.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace halvex::ui {

ColorPalette::ColorPalette(QWidget* parent) : QWidget(parent) {
    setMinimumSize(64, 48);
    setCursor(Qt::CrossCursor);
    // Lets the control take focus by Tab and by click; without focus keyPressEvent is not reached.
    setFocusPolicy(Qt::StrongFocus);
}

// At a width of 200 the field covers x 0 to 179 and the strip starts at 186. Sizes are held at 1
// or more because pick divides by them.
QRect ColorPalette::fieldRect() const {
    return QRect(0, 0, std::max(1, width() - kStripWidth - kGap), std::max(1, height()));
}

QRect ColorPalette::stripRect() const {
    return QRect(width() - kStripWidth, 0, kStripWidth, std::max(1, height()));
}

void ColorPalette::SelectColor(const QColor& color) {
    if (!color.isValid()) {
        return;
    }
    float h = 0, s = 0, v = 0;
    color.getHsvF(&h, &s, &v);
    // Greys have no hue; keep the last one so the marker does not jump.
    if (h >= 0) {
        hue_ = h;
    }
    saturation_ = s;
    value_ = v;
    update();
}

// The result is opaque: an alpha given to SelectColor is not kept.
QColor ColorPalette::GetSelectColor() const {
    return QColor::fromHsvF(hue_, saturation_, value_);
}

void ColorPalette::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect field = fieldRect();
    QLinearGradient hues(field.topLeft(), field.topRight());
    for (int i = 0; i <= 6; ++i) {
        // Seven stops go once round the hue circle, for example yellow at 1/6. The last is held
        // just under 1, where the circle closes on the red of 0.
        hues.setColorAt(i / 6.0, QColor::fromHsvF(std::min(i / 6.0f, 0.9999f), 1.0f, 1.0f));
    }
    p.fillRect(field, hues);
    // White laid over a pure hue with rising alpha gives the same colours as falling saturation at
    // full value. The field therefore does not darken when value_ drops; only the strip shows
    // that.
    QLinearGradient whiteness(field.topLeft(), field.bottomLeft());
    whiteness.setColorAt(0, QColor(255, 255, 255, 0));
    whiteness.setColorAt(1, QColor(255, 255, 255, 255));
    p.fillRect(field, whiteness);

    const QRect strip = stripRect();
    QLinearGradient values(strip.topLeft(), strip.bottomLeft());
    values.setColorAt(0, QColor::fromHsvF(hue_, saturation_, 1.0f));
    values.setColorAt(1, Qt::black);
    p.fillRect(strip, values);

    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(Qt::NoBrush);
    // With a field of 180 by 100, hue 0.5 and saturation 0.75 put the marker at x 90, y 25.
    const QPointF marker(field.left() + hue_ * field.width(),
                         field.top() + (1.0f - saturation_) * field.height());
    p.drawEllipse(marker, 5, 5);
    const qreal y = strip.top() + (1.0f - value_) * strip.height();
    p.drawLine(QPointF(strip.left() - 2, y), QPointF(strip.right() + 2, y));
    if (hasFocus()) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(Qt::white, 1, Qt::DashLine));
        // A one-pixel outline reaches one pixel past the rectangle's width and height, so the
        // rectangle is shrunk by 1 to keep it inside the field.
        p.drawRect(field.adjusted(0, 0, -1, -1));
    }
}

// Goes by the part chosen at the press, not by where the pointer is now, so a drag that leaves the
// field keeps working and is clamped to its edge. At x 45 in a field 180 wide the hue becomes
// 0.25.
void ColorPalette::pick(QPoint pos) {
    if (dragging_ == Part::Field) {
        const QRect field = fieldRect();
        hue_ =
            std::clamp(static_cast<float>(pos.x() - field.left()) / field.width(), 0.0f, 0.9999f);
        saturation_ = 1.0f - std::clamp(static_cast<float>(pos.y() - field.top()) / field.height(),
                                        0.0f, 1.0f);
    } else if (dragging_ == Part::Strip) {
        const QRect strip = stripRect();
        value_ = 1.0f -
                 std::clamp(static_cast<float>(pos.y() - strip.top()) / strip.height(), 0.0f, 1.0f);
    } else {
        return;
    }
    update();
    emit colorChanged(GetSelectColor());
}

void ColorPalette::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const QPoint pos = event->position().toPoint();
    // A press in the gap gives Part::None, and pick then changes nothing and emits nothing.
    dragging_ = stripRect().contains(pos)   ? Part::Strip
                : fieldRect().contains(pos) ? Part::Field
                                            : Part::None;
    pick(pos);
}

void ColorPalette::mouseMoveEvent(QMouseEvent* event) {
    pick(event->position().toPoint());
}

void ColorPalette::mouseReleaseEvent(QMouseEvent*) {
    dragging_ = Part::None;
}

void ColorPalette::keyPressEvent(QKeyEvent* event) {
    const float step = event->modifiers() & Qt::ShiftModifier ? 0.1f : 0.02f;
    float* channel = nullptr;
    float delta = 0;
    switch (event->key()) {
        case Qt::Key_Left:
            channel = &hue_;
            delta = -step;
            break;
        case Qt::Key_Right:
            channel = &hue_;
            delta = step;
            break;
        case Qt::Key_Up:
            channel = &saturation_;
            delta = step;
            break;
        case Qt::Key_Down:
            channel = &saturation_;
            delta = -step;
            break;
        case Qt::Key_PageUp:
            channel = &value_;
            delta = step;
            break;
        case Qt::Key_PageDown:
            channel = &value_;
            delta = -step;
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    // Keys stop at the ends and do not wrap: hue 0.99 plus 0.02 becomes 0.9999, not 0.01. The
    // signal is sent even if the value was already at its limit.
    const float limit = channel == &hue_ ? 0.9999f : 1.0f;
    *channel = std::clamp(*channel + delta, 0.0f, limit);
    update();
    emit colorChanged(GetSelectColor());
    event->accept();
}

void ColorPalette::focusInEvent(QFocusEvent* event) {
    // Repaints so that the dashed focus frame appears; focusOutEvent does the same to remove it.
    update();
    QWidget::focusInEvent(event);
}

void ColorPalette::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}

}  // namespace halvex::ui
