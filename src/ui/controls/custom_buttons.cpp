/*
 * Implements the small skin controls and the lookup that creates them by name. Image names arrive
 * as dynamic properties: each control's event() sees the change, loads the picture through
 * skinImage() and asks for a repaint, and paintEvent() lays it over the button drawn by the style.
 * User actions leave through notifyOf(), which hands them to the paint manager of the control's
 * window. Event overrides pass what they do not handle themselves to the Qt base class.
 */
#include "ui/controls/custom_buttons.h"

#include <QContextMenuEvent>
#include <QDynamicPropertyChangeEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <array>
#include <memory>
#include <utility>

#include "ui/skin/control_style.h"
#include "ui/skin/dialog_builder.h"
#include "ui/skin/notify.h"
#include "ui/skin/paint_manager.h"
#include "ui/skin/skin_path.h"

namespace halvex::ui {

namespace {

constexpr char kHandImage[] = "handimage";
constexpr char kDeleteNormalImage[] = "deletenormalimage";
constexpr char kDeleteHotImage[] = "deletehotimage";
constexpr char kRedioImage[] = "redioimage";

// A control without a paint manager sends nothing, so these controls also work outside a skinned
// window.
void notifyOf(QWidget* control, const char* type) {
    if (CPaintManagerUI* manager = CPaintManagerUI::FromControl(control)) {
        manager->SendNotify(control, QString::fromLatin1(type));
    }
}

// A skin image named by a property; none for a name that leaves the skin folder.
QPixmap skinImage(const QObject* control, const char* name) {
    QPixmap image;
    // The pixmap stays null when the name is refused or the file does not load, and the paint
    // methods test for that before drawing.
    if (const auto relative = skinRelativePath(control->property(name).toString())) {
        image.load(QStringLiteral("skin:") + *relative);
    }
    return image;
}

// Gives an empty name for every other kind of event, so callers can compare the result with a
// property name without testing the event type first.
QByteArray changedProperty(QEvent* event) {
    return event->type() == QEvent::DynamicPropertyChange
               ? static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName()
               : QByteArray();
}

// The button as the style draws it, without its label when a picture takes its place.
void paintButtonBase(QPushButton* button, QPainter& painter) {
    QStyleOptionButton option;
    // initFrom() copies only the general widget state such as enabled, focus and hover. What is
    // special to a button, being down or checked, has to be added by hand below.
    option.initFrom(button);
    option.features = QStyleOptionButton::None;
    if (button->isDown()) {
        option.state |= QStyle::State_Sunken;
    }
    if (button->isChecked()) {
        option.state |= QStyle::State_On;
    }
    option.text = button->text();
    button->style()->drawControl(QStyle::CE_PushButton, &option, &painter, button);
}

}  // namespace

std::optional<Qt::CursorShape> cursorByName(const QString& name) {
    static constexpr std::array<std::pair<const char*, Qt::CursorShape>, 14> kCursors = {{
        {"arrow", Qt::ArrowCursor},
        {"ibeam", Qt::IBeamCursor},
        {"wait", Qt::WaitCursor},
        {"cross", Qt::CrossCursor},
        {"uparrow", Qt::UpArrowCursor},
        {"size", Qt::SizeAllCursor},
        {"icon", Qt::ArrowCursor},  // no icon cursor here: the arrow stands in
        {"sizenwse", Qt::SizeFDiagCursor},
        {"sizenesw", Qt::SizeBDiagCursor},
        {"sizewe", Qt::SizeHorCursor},
        {"sizens", Qt::SizeVerCursor},
        {"sizeall", Qt::SizeAllCursor},
        {"no", Qt::ForbiddenCursor},
        {"hand", Qt::PointingHandCursor},
    }};
    // The whole name has to match, in either case: "HAND" finds "hand", while "size" and "sizeall"
    // need an entry each although both give the same shape.
    for (const auto& [cursorName, shape] : kCursors) {
        if (name.compare(QLatin1String(cursorName), Qt::CaseInsensitive) == 0) {
            return shape;
        }
    }
    return std::nullopt;
}

// --- CHandImgButtonUI ---------------------------------------------------------------------

CHandImgButtonUI::CHandImgButtonUI(QWidget* parent) : QPushButton(parent) {
    setProperty("skinClass", QString::fromLatin1(kClassName));
}

void CHandImgButtonUI::setDeleteAllowed(bool allowed) {
    deleteAllowed_ = allowed;
    update();
}

QRect CHandImgButtonUI::deleteRect() const {
    const CPaintManagerUI* manager = CPaintManagerUI::FromControl(this);
    // Without a manager there is no scale to apply and the lengths are used as they are. A 100 x
    // 80 button then has its mark at (70, 51), which leaves 10 pixels free on the right and 9
    // below.
    const auto scaled = [manager](int value) {
        return manager ? manager->ScaleValue(value) : value;
    };
    return {width() - scaled(30), height() - scaled(29), scaled(20), scaled(20)};
}

// The image branches are reached only by property changes, since the name is empty otherwise. Each
// event still goes on to QPushButton at the end, which needs Enter and Leave for its own hover
// state.
bool CHandImgButtonUI::event(QEvent* event) {
    const QByteArray name = changedProperty(event);
    if (name == kHandImage) {
        hand_ = skinImage(this, kHandImage);
        update();
    } else if (name == kDeleteNormalImage) {
        deleteNormal_ = skinImage(this, kDeleteNormalImage);
        update();
    } else if (name == kDeleteHotImage) {
        deleteHot_ = skinImage(this, kDeleteHotImage);
        update();
    } else if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        // Set before the notification goes out, so a receiver that asks isHot() gets the new
        // state.
        hot_ = event->type() == QEvent::Enter;
        notifyOf(this, hot_ ? "msenter" : "msleave");
        update();
    }
    return QPushButton::event(event);
}

// Takes the place of QPushButton's press handling, which is not called: it would turn the release
// into a click even over the delete mark. pressedHere_ carries the press over to
// mouseReleaseEvent().
void CHandImgButtonUI::mousePressEvent(QMouseEvent* event) {
    pressedHere_ = event->button() == Qt::LeftButton && isEnabled();
    if (pressedHere_) {
        setDown(true);
    }
    event->accept();
}

// Qt delivers the second press of a quick pair as a double click. Treating it as a press lets two
// fast clicks count as two.
void CHandImgButtonUI::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
}

void CHandImgButtonUI::mouseReleaseEvent(QMouseEvent* event) {
    // A release of another button, or one whose press did not start here, changes nothing; a left
    // press in progress stays in progress.
    if (!pressedHere_ || event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    // Cleared before anything is sent, so code run by the notification or the click finds the
    // button already released.
    pressedHere_ = false;
    setDown(false);
    const QPoint point = event->position().toPoint();
    // The mark lies inside the button, so it has to be tested first. In an unscaled 100 x 80
    // button a release at (75, 60) sends the delete notification and one at (20, 20) clicks; a
    // release outside the button does neither.
    if (deleteAllowed_ && deleteRect().contains(point)) {
        notifyOf(this, kDeleteNotify);
    } else if (rect().contains(point)) {
        click();
    }
    event->accept();
}

void CHandImgButtonUI::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintButtonBase(this, painter);
    if (!hand_.isNull()) {
        painter.drawPixmap(rect(), hand_);
    }
    // The hot picture follows the pointer being over the button as a whole, not over the mark.
    // Without a hot picture the normal one stays in use.
    const QPixmap& mark = hot_ && !deleteHot_.isNull() ? deleteHot_ : deleteNormal_;
    if (deleteAllowed_ && !mark.isNull()) {
        painter.drawPixmap(deleteRect(), mark);
    }
}

// --- CHandImgSelectButtonUI ---------------------------------------------------------------

CHandImgSelectButtonUI::CHandImgSelectButtonUI(QWidget* parent) : QPushButton(parent) {
    setProperty("skinClass", QString::fromLatin1(kClassName));
}

QRect CHandImgSelectButtonUI::sourceRect() const {
    if (hand_.isNull()) {
        return {};
    }
    // Measured in device-independent units, so that it can be compared with the widget's size. A
    // 40 x 40 picture in a 30 x 50 button gives 30 x 40: each side is cut by itself and nothing is
    // scaled.
    const QSize picture = hand_.deviceIndependentSize().toSize();
    return {QPoint(0, 0), picture.boundedTo(size())};
}

void CHandImgSelectButtonUI::setCursorName(const QString& name) {
    if (const auto shape = cursorByName(name)) {
        setCursor(*shape);
    } else {
        unsetCursor();
    }
}

bool CHandImgSelectButtonUI::event(QEvent* event) {
    const QByteArray name = changedProperty(event);
    if (name == kHandImage) {
        hand_ = skinImage(this, kHandImage);
        update();
    } else if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        notifyOf(this, event->type() == QEvent::Enter ? "msenter" : "msleave");
    }
    return QPushButton::event(event);
}

void CHandImgSelectButtonUI::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintButtonBase(this, painter);
    if (hand_.isNull()) {
        return;
    }
    const QRect source = sourceRect();
    const qreal ratio = hand_.devicePixelRatio();
    // drawPixmap() takes its source rectangle in the pixmap's own pixels, so the logical size is
    // multiplied back. At a ratio of 2 a 30 x 40 part covers 60 x 80 pixels.
    const QRect pixels(QPoint(0, 0), (QSizeF(source.size()) * ratio).toSize());
    painter.drawPixmap(QRect(QPoint(0, 0), source.size()), hand_, pixels);
}

// --- CRedioMacroButtonUI ------------------------------------------------------------------

CRedioMacroButtonUI::CRedioMacroButtonUI(QWidget* parent) : QPushButton(parent) {
    setProperty("skinClass", QString::fromLatin1(kClassName));
}

// Asking for a recording that already runs leaves the pulse where it is. Stopping resets the fade
// to opaque and falling, so the next recording starts its pulse from 255.
void CRedioMacroButtonUI::setRecording(bool recording) {
    if (recording && !timer_.isActive()) {
        timer_.start(kIntervalMs, this);
    } else if (!recording) {
        timer_.stop();
        fade_ = 255;
        rising_ = false;
        update();
    }
}

// Both ends are clamped because steps of 20 do not land on them: falling goes 255, 235 ... 95,
// then 75 becomes 80; rising goes 100 ... 240, then 260 becomes 255. That is nine ticks each way,
// so a full pulse takes 18 ticks or 900 ms.
void CRedioMacroButtonUI::step() {
    if (rising_) {
        fade_ += 20;
        if (fade_ > 254) {
            fade_ = 255;
            rising_ = false;
        }
    } else {
        fade_ -= 20;
        if (fade_ <= 80) {
            fade_ = 80;
            rising_ = true;
        }
    }
    update();
}

bool CRedioMacroButtonUI::event(QEvent* event) {
    if (changedProperty(event) == kRedioImage) {
        image_ = skinImage(this, kRedioImage);
        update();
    }
    return QPushButton::event(event);
}

void CRedioMacroButtonUI::timerEvent(QTimerEvent* event) {
    // Timers started by the base class arrive here too and must be passed on.
    if (event->timerId() == timer_.timerId()) {
        step();
        return;
    }
    QPushButton::timerEvent(event);
}

void CRedioMacroButtonUI::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintButtonBase(this, painter);
    if (!image_.isNull()) {
        // Set after the button itself is drawn, so only the picture fades. At the low end of 80 it
        // is still about 31 percent opaque.
        painter.setOpacity(fade_ / 255.0);
        painter.drawPixmap(rect(), image_);
    }
}

// --- CCircleProgressUI --------------------------------------------------------------------

CCircleProgressUI::CCircleProgressUI(QWidget* parent) : QProgressBar(parent) {
    setProperty("skinClass", QString::fromLatin1(kClassName));
    setTextVisible(false);
}

double CCircleProgressUI::sweepDegrees() const {
    // An empty range, as a busy indicator with 0 to 0 has, gives no sweep instead of a division by
    // zero. In a range of 0 to 100 the value 25 gives 90 degrees.
    const int span = maximum() - minimum();
    return span > 0 ? static_cast<double>(value() - minimum()) / span * 360.0 : 0.0;
}

void CCircleProgressUI::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF area = rect();
    const QColor track = controlColor(this, kBkColor);
    const QVariant fore = property(kForeColor);
    const QColor value = fore.isValid() ? QColor(fore.toString()) : palette().highlight().color();
    painter.setBrush(track.isValid() ? track : palette().mid().color());
    painter.drawEllipse(area);
    painter.setBrush(value);
    // Qt counts angles anticlockwise from three o'clock in sixteenths of a degree.
    painter.drawPie(area, 90 * 16, -static_cast<int>(sweepDegrees() * 16.0));
    painter.setBrush(Qt::white);
    painter.drawEllipse(area.adjusted(10, 10, -10, -10));
}

// --- CWndUI -------------------------------------------------------------------------------

CWndUI::CWndUI(QWidget* parent) : QWidget(parent) {
    setProperty("skinClass", QString::fromLatin1(kClassName));
}

CWndUI::~CWndUI() = default;

void CWndUI::attach(QWidget* window) {
    // The pointer clears itself when the window is destroyed elsewhere, which is why follow()
    // tests it each time. A window attached earlier is left as it was.
    window_ = window;
    follow();
}

void CWndUI::follow() {
    if (!window_) {
        return;
    }
    // A separate window goes over the control on the screen; a widget of the same window
    // over it in its parent's coordinates.
    QPoint corner = mapToGlobal(QPoint(0, 0));
    if (!window_->isWindow() && window_->parentWidget()) {
        corner = window_->parentWidget()->mapFromGlobal(corner);
    }
    // Place and visibility are both set on each call, so one method serves all the events that
    // lead here.
    window_->setGeometry(QRect(corner, size()));
    window_->setVisible(isVisible());
}

bool CWndUI::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            follow();
            break;
        default:
            break;
    }
    return QWidget::event(event);
}

// --- CComboEditContainerElementUI ---------------------------------------------------------

CComboEditContainerElementUI::CComboEditContainerElementUI(QWidget* parent) : QWidget(parent) {
    setProperty("skinClass", QString::fromLatin1(kClassName));
    auto* layout = new QVBoxLayout(this);  // owned by this
    layout->setContentsMargins(0, 0, 0, 0);
    CDialogBuilder builder;
    // The builder is needed only for this call; the widgets it made live on as children. If the
    // skin file cannot be built, content_ stays null and the element is empty.
    content_ = builder.Create(QString::fromLatin1(kSkinFile));
    if (content_) {
        layout->addWidget(content_);  // reparented to this
    }
}

// --- CCloudShareListItemUI ----------------------------------------------------------------

CCloudShareListItemUI::CCloudShareListItemUI(QWidget* parent) : QWidget(parent) {
    setProperty("skinClass", QString::fromLatin1(kClassName));
    // A plain QWidget takes no keyboard focus by default, and without it keyPressEvent() would not
    // see Return.
    setFocusPolicy(Qt::StrongFocus);
}

void CCloudShareListItemUI::mouseDoubleClickEvent(QMouseEvent* event) {
    notifyOf(this, notify::kItemActivate);
    event->accept();
}

void CCloudShareListItemUI::keyPressEvent(QKeyEvent* event) {
    // Qt reports the main key as Key_Return and the one on the keypad as Key_Enter. Other keys go
    // to QWidget.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        notifyOf(this, notify::kItemActivate);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CCloudShareListItemUI::contextMenuEvent(QContextMenuEvent* event) {
    notifyOf(this, notify::kMenu);
    // Accepting the event keeps the request from going on to the parent widget.
    event->accept();
}

// --- factory ------------------------------------------------------------------------------

std::function<QWidget*(QWidget*)> customButtonCreator(const QString& className) {
    // Names are compared exactly, case included. The lambda holds className by reference and is
    // used only within this call; the creators returned below capture nothing and can be kept.
    const auto is = [&className](const char* name) { return className == QLatin1String(name); };
    if (is(CHandImgButtonUI::kFactoryName)) {
        return [](QWidget* parent) { return new CHandImgButtonUI(parent); };
    }
    if (is(CHandImgSelectButtonUI::kFactoryName)) {
        return [](QWidget* parent) { return new CHandImgSelectButtonUI(parent); };
    }
    if (is(CRedioMacroButtonUI::kFactoryName)) {
        return [](QWidget* parent) { return new CRedioMacroButtonUI(parent); };
    }
    if (is(CCircleProgressUI::kFactoryName)) {
        return [](QWidget* parent) { return new CCircleProgressUI(parent); };
    }
    if (is(CWndUI::kFactoryName)) {
        return [](QWidget* parent) { return new CWndUI(parent); };
    }
    if (is(CComboEditContainerElementUI::kFactoryName)) {
        return [](QWidget* parent) { return new CComboEditContainerElementUI(parent); };
    }
    if (is(CCloudShareListItemUI::kFactoryName)) {
        return [](QWidget* parent) { return new CCloudShareListItemUI(parent); };
    }
    // An empty function tests false, which tells the caller to look for the name elsewhere.
    return {};
}

}  // namespace halvex::ui
