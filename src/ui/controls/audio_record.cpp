/*
 * Fills a fixed ramp of values once and paints it as one-pixel bars beneath the label's own
 * content.
 */
#include "ui/controls/audio_record.h"

#include <QPainter>

namespace halvex::ui {

CAudioRecordUI::CAudioRecordUI(QWidget* parent) : QLabel(parent) {
    setProperty("skinClass", QString::fromLatin1(kClassName));
    for (int i = 0; i < 256; ++i) {
        values_[static_cast<size_t>(i)] = i;
    }
}

void CAudioRecordUI::paintEvent(QPaintEvent* event) {
    {
        // The inner block ends this painter before QLabel opens its own on the same widget.
        QPainter painter(this);
        const QRect r = rect();
        const int w = r.width();
        const int h = r.height();
        painter.fillRect(r, QColor(0xFF, 0xFF, 0xFF));
        // Each bar runs from its top down to, not including, the field's last row.
        for (int i = 0; i < kValueCount && 2 * i < w; ++i) {
            const int64_t v = values_[static_cast<size_t>(i)];
            // The bar's top row: with h = 100, v = 255 gives 100 - 3 = 97, so rows 97 and 98 are
            // black.
            const int a = h - static_cast<int>(v * h / kScale);
            if (a < h - 1) {
                painter.fillRect(QRect(r.left() + 2 * i, r.top() + a, 1, h - 1 - a),
                                 QColor(0, 0, 0));
            }
        }
    }
    QLabel::paintEvent(event);
}

}  // namespace halvex::ui
