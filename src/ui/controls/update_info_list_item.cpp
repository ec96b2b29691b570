/*
 * Shows one update entry by passing values to child controls found by name, and reads most of them
 * back from those controls instead of keeping copies. Only the state, the progress and the hover
 * flag are members. A change of state goes through cloud::stateLook, which supplies the text,
 * visibility, enabled flag and colours that showState applies together. Painting adds a hover
 * frame whose colour comes from an ancestor.
 */
#include "ui/controls/update_info_list_item.h"

#include <QAbstractButton>
#include <QColor>
#include <QPainter>
#include <QStyleOption>

#include "ui/skin/controls.h"
#include "ui/skin/notify.h"
#include "ui/skin/paint_manager.h"

namespace halvex::ui {

namespace {

// These must match the object names of the item's controls, since part() finds them by nothing
// else.
constexpr char kCheck[] = "check_name_select";
constexpr char kOldRev[] = "OldRev";
constexpr char kUpdateRev[] = "updateRev";
constexpr char kStatusText[] = "update_status_text";
constexpr char kStatusIng[] = "update_status_ing";
constexpr char kProgressValue[] = "update_progress_value";
constexpr char kStatusOk[] = "update_status_ok";

QString argb(uint32_t colour) {
    // The alpha byte is kept and comes first, the form Qt style sheets read: 0x80FF0000 becomes
    // "#80ff0000".
    return QColor::fromRgba(colour).name(QColor::HexArgb);
}

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

CUpdateInfoListItemUI::CUpdateInfoListItemUI(QWidget* parent) : QWidget(parent) {
    setProperty("skinClass", QString::fromLatin1(kClassName));
    // Painted by its style sheet like a plain container.
    setAttribute(Qt::WA_StyledBackground);
    setMouseTracking(true);
}

// Searches all descendants at each call and returns null when there is no such control.
QWidget* CUpdateInfoListItemUI::part(const char* name) const {
    return findChild<QWidget*>(QString::fromLatin1(name));
}

void CUpdateInfoListItemUI::notify(const char* type, qintptr wParam, qintptr lParam) {
    if (CPaintManagerUI* manager = CPaintManagerUI::FromControl(this)) {
        manager->SendNotify(this, QString::fromLatin1(type), wParam, lParam);
    }
}

void CUpdateInfoListItemUI::setState(int state) {
    // Repeating the current state does nothing, so it does not undo a later setCheckable() call.
    // The initial -1 counts as current too.
    if (state == state_) {
        return;
    }
    state_ = state;
    showState();
}

// Applies the whole look of the current state at once. It also overwrites the enabled flag of the
// check box, so a value from setCheckable() lasts only until the next change of state.
void CUpdateInfoListItemUI::showState() {
    const cloud::StateLook& look = cloud::stateLook(state_);
    SetTextId(part(kStatusText), QString::fromLatin1(look.textId));
    if (QWidget* ing = part(kStatusIng)) {
        ing->setVisible(look.progressShown);
    }
    if (QWidget* value = part(kProgressValue)) {
        value->setVisible(look.progressShown);
        // Written again from the stored value, so the figure is current when the control appears.
        SetText(value, QStringLiteral("%1%").arg(progress_));
    }
    if (QWidget* ok = part(kStatusOk)) {
        ok->setVisible(look.completionMark);
    }
    if (QWidget* check = part(kCheck)) {
        check->setEnabled(look.checkable);
        // The same colour for the normal and the checked text.
        check->setStyleSheet(QStringLiteral("QAbstractButton { color: %1; }\n"
                                            "QAbstractButton:disabled { color: %2; }")
                                 .arg(argb(look.nameColour), argb(look.disabledNameColour)));
    }
    update();
}

void CUpdateInfoListItemUI::setProgress(int value) {
    // Kept as well as displayed, because showState() needs it when a later state shows the
    // progress. The value is not clamped.
    progress_ = value;
    SetText(part(kProgressValue), QStringLiteral("%1%").arg(value));
}

void CUpdateInfoListItemUI::setName(const std::string& name) {
    SetText(part(kCheck), fromUtf8(name));
}

std::string CUpdateInfoListItemUI::installedText() const {
    return GetText(part(kOldRev)).toStdString();
}

void CUpdateInfoListItemUI::setInstalledText(const std::string& text) {
    SetText(part(kOldRev), fromUtf8(text));
}

std::string CUpdateInfoListItemUI::offeredText() const {
    return GetText(part(kUpdateRev)).toStdString();
}

void CUpdateInfoListItemUI::setOfferedText(const std::string& text) {
    if (QWidget* offered = part(kUpdateRev)) {
        SetText(offered, fromUtf8(text));
        // An empty version hides its control, and a later non-empty one brings it back.
        offered->setVisible(!text.empty());
    }
}

void CUpdateInfoListItemUI::setChecked(bool checked) {
    // The last argument asks for the notification. The repaint is needed because the hover frame
    // depends on the checked state.
    SetSelected(part(kCheck), checked, true);
    update();
}

bool CUpdateInfoListItemUI::isChecked() const {
    return IsSelected(part(kCheck));
}

void CUpdateInfoListItemUI::setCheckable(bool checkable) {
    if (QWidget* check = part(kCheck)) {
        check->setEnabled(checkable);
    }
}

bool CUpdateInfoListItemUI::isCheckable() const {
    const QWidget* check = part(kCheck);
    // isEnabled() is also false while a parent is disabled, so this can differ from the last
    // setCheckable() value.
    return check && check->isEnabled();
}

void CUpdateInfoListItemUI::setPath(const std::string& path) {
    SetUserData(this, fromUtf8(path));
}

uint32_t CUpdateInfoListItemUI::nameColour() const {
    return cloud::stateLook(state_).nameColour;
}

uint32_t CUpdateInfoListItemUI::disabledNameColour() const {
    return cloud::stateLook(state_).disabledNameColour;
}

void CUpdateInfoListItemUI::enterEvent(QEnterEvent* event) {
    // Qt sends no leave event when the pointer moves onto a child control, so the line stays hot
    // over its check box and texts.
    hot_ = true;
    update();
    QWidget::enterEvent(event);
}

void CUpdateInfoListItemUI::leaveEvent(QEvent* event) {
    hot_ = false;
    update();
    QWidget::leaveEvent(event);
}

void CUpdateInfoListItemUI::mouseDoubleClickEvent(QMouseEvent* event) {
    // Before "::" C++ looks up only namespaces and types, so the inner name is the namespace
    // although the member function has the same name.
    notify(notify::kItemActivate);
    QWidget::mouseDoubleClickEvent(event);
}

void CUpdateInfoListItemUI::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    // The frame is for an unchecked line under the pointer; the background above is drawn in
    // either case.
    if (isChecked() || !hot_) {
        return;
    }
    // The search starts at the parent, so the property on the line itself has no effect. The
    // nearest ancestor that has it decides: if its value is not a valid colour, the search still
    // ends and no frame is drawn.
    for (const QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        const QVariant colour = w->property(kHotLineColour);
        if (colour.isValid()) {
            const QColor c = QColor::fromString(colour.toString());
            if (c.isValid()) {
                painter.setPen(c);
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(rect().adjusted(0, 0, -1, -1));
            }
            return;
        }
    }
}

}  // namespace halvex::ui
