#include "ui/controls/select_panel.h"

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
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

}  // namespace

CSelectPanelUI::CSelectPanelUI(QWidget* parent) : QWidget(parent) {
    setProperty("skinClass", QString::fromLatin1(kClassName));
    // The skin's style sheet draws the plate the keys sit on.
    setAttribute(Qt::WA_StyledBackground);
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
    active_ = true;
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
            key->setKeySelected(key->geometry().intersects(band_));
        }
    }
    update();
    if (CPaintManagerUI* manager = CPaintManagerUI::FromControl(this)) {
        manager->SendNotify(this, QString::fromLatin1(kSelectEnd));
    }
}

}  // namespace halvex::ui
