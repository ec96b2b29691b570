/*
 * Lets the user pick keys in two independent ways. A left drag goes through press, move and
 * release: press arms it, the first move makes it active, and release selects the touched keys and
 * sends one notification. Arrow keys move a separate mark, chosen by scoring the centres of the
 * child keys, and that mark does not change the selection. Both overlays are created on first use,
 * then hidden and shown again, and they let the mouse through to the keys below.
 */
#include "ui/controls/select_panel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "ui/controls/device_key_button.h"
#include "ui/skin/paint_manager.h"

namespace halvex::ui {

namespace {

// The band itself: a child above the keys that lets every mouse event through.
class SelectionBand : public QWidget {
public:
    explicit SelectionBand(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(232, 52, 78, 40));
        painter.setPen(QColor(232, 52, 78, 200));
        // A one-pixel outline drawn with drawRect extends one pixel past the given width and
        // height, so the rectangle is shrunk to keep the right and bottom edges inside the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// The keyboard's mark around a key.
class KeyMark : public QWidget {
public:
    explicit KeyMark(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(QPen(Qt::white, 2));
        // The two-pixel pen is centred on the outline, so an inset of one pixel on each side keeps
        // its full width inside the widget.
        painter.drawRect(rect().adjusted(1, 1, -1, -1));
    }
};

// Decides which keys the keyboard may mark or click. isVisible() also needs visible parents, so
// nothing is pickable while the panel is hidden.
bool pickable(const CDeviceKeyButtonUI* key) {
    return key->isVisible() && key->isEnabled() && !key->isGlowOnly();
}

}  // namespace

CSelectPanelUI::CSelectPanelUI(QWidget* parent) : QWidget(parent) {
    setProperty("skinClass", QString::fromLatin1(kClassName));
    // The skin's style sheet draws the plate the keys sit on.
    setAttribute(Qt::WA_StyledBackground);
    // A plain QWidget takes no focus by default and would get no key events; this policy accepts
    // focus from both Tab and a click.
    setFocusPolicy(Qt::StrongFocus);
}

// Scans the direct children and keeps the one with the lowest score. Returns null when no pickable
// key lies in the direction. On equal scores the earlier child wins, because the comparison is
// strict.
CDeviceKeyButtonUI* CSelectPanelUI::nextKey(int dx, int dy) const {
    CDeviceKeyButtonUI* best = nullptr;
    long bestScore = 0;
    const QPoint from = marked_ ? marked_->geometry().center() : QPoint();
    for (QObject* child : children()) {
        auto* key = qobject_cast<CDeviceKeyButtonUI*>(child);
        if (!key || key == marked_ || !pickable(key)) {
            continue;
        }
        const QPoint at = key->geometry().center();
        long score = 0;
        if (!marked_) {
            // The weight of 10000 lets the row decide as long as x stays below it: a key centred
            // at (500, 20) scores 200500 and beats one at (10, 40) with 400010.
            score = static_cast<long>(at.y()) * 10000 + at.x();  // top row first, then left
        } else {
            // One of dx and dy is zero, so "along" is the signed distance in the direction of
            // travel and "across" the distance to the side of it. Zero or negative "along" means
            // the key is level with the mark or behind it.
            const int along = (at.x() - from.x()) * dx + (at.y() - from.y()) * dy;
            const int across =
                std::abs((at.x() - from.x()) * dy) + std::abs((at.y() - from.y()) * dx);
            if (along <= 0) {
                continue;
            }
            // Straight ahead beats a shorter step to the side.
            score = along + 3L * across;
        }
        if (!best || score < bestScore) {
            best = key;
            bestScore = score;
        }
    }
    return best;
}

void CSelectPanelUI::showMark() {
    // The mark is shown only while the panel has focus. marked_ is a QPointer and turns null when
    // its key is destroyed, which also leads here.
    if (!marked_ || !hasFocus()) {
        if (markView_) {
            markView_->hide();
        }
        return;
    }
    if (!markView_) {
        markView_ = new KeyMark(this);  // owned by the panel
    }
    markView_->setGeometry(marked_->geometry().adjusted(-3, -3, 3, 3));
    markView_->raise();
    markView_->show();
}

void CSelectPanelUI::keyPressEvent(QKeyEvent* event) {
    int dx = 0;
    int dy = 0;
    switch (event->key()) {
        case Qt::Key_Left:
            dx = -1;
            break;
        case Qt::Key_Right:
            dx = 1;
            break;
        case Qt::Key_Up:
            dy = -1;
            break;
        case Qt::Key_Down:
            dy = 1;
            break;
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Tested again because the key may have been hidden or disabled since it was marked.
            if (marked_ && pickable(marked_)) {
                marked_->click();
            }
            event->accept();
            return;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    // With no key further in that direction the mark stays where it is, and the event is still
    // accepted so that it does not reach the parent.
    if (CDeviceKeyButtonUI* next = nextKey(dx, dy)) {
        marked_ = next;
    }
    showMark();
    event->accept();
}

void CSelectPanelUI::focusInEvent(QFocusEvent* event) {
    showMark();
    QWidget::focusInEvent(event);
}

void CSelectPanelUI::focusOutEvent(QFocusEvent* event) {
    showMark();
    QWidget::focusOutEvent(event);
}

bool CSelectPanelUI::isSelectPanel(const QObject* object) {
    return qobject_cast<const CSelectPanelUI*>(object) != nullptr;
}

void CSelectPanelUI::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    anchor_ = event->position().toPoint();
    armed_ = true;
    active_ = false;
}

void CSelectPanelUI::mouseMoveEvent(QMouseEvent* event) {
    if (!armed_) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    // There is no minimum distance: one move while armed already makes this a drag.
    active_ = true;
    // The corners are sorted so that a drag up or left also gives a valid rectangle. Both corners
    // belong to it: from (80, 50) to (30, 50) the band is 51 wide and 1 high, so a straight drag
    // can still touch keys.
    band_ = QRect(QPoint(std::min(anchor_.x(), at.x()), std::min(anchor_.y(), at.y())),
                  QPoint(std::max(anchor_.x(), at.x()), std::max(anchor_.y(), at.y())));
    showBand();
}

void CSelectPanelUI::showBand() {
    if (!bandView_) {
        bandView_ = new SelectionBand(this);  // owned by the panel
    }
    bandView_->setGeometry(band_);
    bandView_->raise();
    bandView_->show();
}

void CSelectPanelUI::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !armed_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Saved before the flags are cleared. A press and release without a move ends below with the
    // selection unchanged and nothing sent.
    const bool dragged = active_;
    armed_ = false;
    active_ = false;
    if (!dragged) {
        return;
    }
    if (bandView_) {
        bandView_->hide();
    }
    for (QObject* child : children()) {
        if (auto* key = qobject_cast<CDeviceKeyButtonUI*>(child)) {
            // Sets the flag both ways, so the new band replaces the earlier selection instead of
            // adding to it.
            key->setKeySelected(key->geometry().intersects(band_));
        }
    }
    update();
    // Sent last, when isSelecting() is already false and the keys and selectionRect() hold the
    // final result.
    if (CPaintManagerUI* manager = CPaintManagerUI::FromControl(this)) {
        manager->SendNotify(this, QString::fromLatin1(kSelectEnd));
    }
}

}  // namespace halvex::ui
