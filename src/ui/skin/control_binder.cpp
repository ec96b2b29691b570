/*
 * Translates the signals and events of Qt widgets into the skin's named notifications, which send
 * passes to the manager unless the control is silent. bind connects a control once, by the first
 * widget type that matches, and keeps what it must remember between signals in dynamic properties
 * on the control itself. eventFilter adds the focus and double-click events for which bind makes
 * no connection. Action texts are handled apart, by applyActionTexts.
 */
#include "ui/skin/control_binder.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QSlider>
#include <QVariant>

#include "ui/skin/color_palette.h"
#include "ui/skin/controls.h"
#include "ui/skin/paint_manager.h"
#include "ui/skin/resource_manager.h"

namespace halvex::ui {

namespace {

constexpr char kBound[] = "_skinBound";
// Set when a slider action begins and cleared by the value change it causes; it tells a user's
// step from a setValue in code.
constexpr char kUserStep[] = "_skinUserStep";
// The current index or row as last seen, kept so the next change can report where it came from.
constexpr char kPrevious[] = "_skinPrevious";
// The combo index before the latest change, waiting for activated to use it up.
constexpr char kLast[] = "_skinLast";

}  // namespace

ControlBinder::ControlBinder(CPaintManagerUI* manager) : manager_(manager) {}

// Silence stops only the notification. Bookkeeping in the handlers, such as the previous index,
// and the tab switch still run, so they stay in step while a control is changed quietly.
void ControlBinder::send(QWidget* control, const char* type, qintptr wParam, qintptr lParam) {
    if (!IsSilent(control)) {
        manager_->SendNotify(control, QString::fromLatin1(type), wParam, lParam);
    }
}

// Null and controls already bound are ignored; binding twice would connect the signals twice and
// double each notification.
void ControlBinder::bind(QWidget* control) {
    if (!control || control->property(kBound).toBool()) {
        return;
    }
    control->setProperty(kBound, true);

    // Read once here, so the menu flag has to be set on the control before it is bound.
    if (control->property(kMenuFlag).toBool()) {
        control->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(control, &QWidget::customContextMenuRequested, this, [this, control](QPoint p) {
            const QPoint global = control->mapToGlobal(p);
            send(control, notify::kMenu, global.x(), global.y());
        });
    }

    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        connect(button, &QAbstractButton::clicked, this, [this, button](bool checked) {
            // A check box sends two notifications for one click: kClick, then kCheckClick with 1
            // or 0 for its new state.
            send(button, notify::kClick);
            if (qobject_cast<QCheckBox*>(button)) {
                send(button, notify::kCheckClick, checked ? 1 : 0);
            }
        });
        connect(button, &QAbstractButton::toggled, this, [this, button](bool on) {
            if (on) {
                // The tab is switched before the notification, so receivers find the new page in
                // place. A button being turned off leaves the tab alone, since the one turned on
                // selects it.
                manager_->SelectBoundTab(button);
            }
            send(button, notify::kSelectChanged, on ? 1 : 0);
        });
        button->installEventFilter(this);
    } else if (auto* slider = qobject_cast<QSlider*>(control)) {
        connect(slider, &QSlider::sliderMoved, this,
                [this, slider](int value) { send(slider, notify::kMoveValueChanged, value); });
        connect(slider, &QSlider::sliderReleased, this,
                [this, slider] { send(slider, notify::kValueChanged, slider->value()); });
        // Steps by key, wheel or page click arrive as an action followed by the new value.
        connect(slider, &QSlider::actionTriggered, this, [slider](int action) {
            // Dragging is left out because sliderMoved and sliderReleased already report it;
            // marking it too would send kValueChanged during the drag.
            if (action != QAbstractSlider::SliderMove &&
                action != QAbstractSlider::SliderNoAction) {
                slider->setProperty(kUserStep, true);
            }
        });
        connect(slider, &QSlider::valueChanged, this, [this, slider](int value) {
            if (slider->property(kUserStep).toBool()) {
                slider->setProperty(kUserStep, false);
                send(slider, notify::kValueChanged, value);
            }
        });
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        combo->setProperty(kPrevious, combo->currentIndex());
        // When the user picks another item, this runs before activated. Going from 1 to 3 stores 1
        // as kLast and 3 as kPrevious, and activated then sends index 3 with previous 1.
        connect(combo, &QComboBox::currentIndexChanged, this, [combo](int index) {
            combo->setProperty(kLast, combo->property(kPrevious));
            combo->setProperty(kPrevious, index);
        });
        connect(combo, &QComboBox::activated, this, [this, combo](int index) {
            // Choosing the shown item again changes nothing, so its previous index is itself.
            const QVariant last = combo->property(kLast);
            combo->setProperty(kLast, QVariant());
            send(combo, notify::kItemSelect, index, last.isValid() ? last.toInt() : index);
        });
    } else if (auto* list = qobject_cast<QListWidget*>(control)) {
        connect(list, &QListWidget::currentRowChanged, this, [this, list](int row) {
            const int previous =
                list->property(kPrevious).isValid() ? list->property(kPrevious).toInt() : -1;
            // Stored before sending, so a receiver that changes the row again gets the right
            // previous row. Selecting row 0 and then 2 sends 0 with -1, then 2 with 0.
            list->setProperty(kPrevious, row);
            send(list, notify::kItemSelect, row, previous);
        });
        connect(list, &QListWidget::itemClicked, this, [this, list](QListWidgetItem* item) {
            send(list, notify::kItemClick, list->row(item));
        });
        connect(list, &QListWidget::itemActivated, this, [this, list](QListWidgetItem* item) {
            send(list, notify::kItemActivate, list->row(item));
        });
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        // textEdited fires for the user's typing but not for setText, so texts set by code send
        // nothing.
        connect(edit, &QLineEdit::textEdited, this,
                [this, edit] { send(edit, notify::kTextChanged); });
        connect(edit, &QLineEdit::returnPressed, this, [this, edit] {
            // Clamped first, so whoever handles kReturn reads a value in range.
            ClampToRange(edit);
            send(edit, notify::kReturn);
        });
        edit->installEventFilter(this);
    } else if (auto* palette = qobject_cast<ColorPalette*>(control)) {
        connect(palette, &ColorPalette::colorChanged, this, [this, palette](const QColor& c) {
            // The colour travels as one 0xAARRGGBB number in wParam, and the receiver has to cast
            // it back to QRgb.
            send(palette, notify::kColorChanged, static_cast<qintptr>(c.rgba()));
        });
    }
}

// Returns false in every case, so the control still handles the event itself; the filter only
// watches.
bool ControlBinder::eventFilter(QObject* watched, QEvent* event) {
    auto* control = qobject_cast<QWidget*>(watched);
    if (!control) {
        return false;
    }
    switch (event->type()) {
        case QEvent::FocusIn:
            if (qobject_cast<QLineEdit*>(control)) {
                send(control, notify::kSetFocus);
            }
            break;
        case QEvent::FocusOut:
            if (qobject_cast<QLineEdit*>(control)) {
                // Receivers read the value the user leaves in the edit, already in range.
                ClampToRange(control);
                send(control, notify::kKillFocus);
            }
            break;
        case QEvent::MouseButtonDblClick:
            // A filter sees mouse events before a disabled widget discards them, so the enabled
            // state is tested here. A double click on an enabled button sends kClick, kDbClick and
            // kClick again.
            if (qobject_cast<QAbstractButton*>(control) && control->isEnabled()) {
                send(control, notify::kDbClick);
            }
            break;
        default:
            break;
    }
    return false;
}

// Searches all levels below top but not top itself. Actions without a stored text id keep their
// text, and the lookup must be run again to follow a language change.
void ControlBinder::applyActionTexts(QObject* top) {
    if (!top) {
        return;
    }
    const auto& resources = CResourceManager::GetInstance();
    for (QAction* action : top->findChildren<QAction*>()) {
        if (const QString id = action->property(kTextId).toString(); !id.isEmpty()) {
            action->setText(resources.GetText(id));
        }
    }
}

}  // namespace halvex::ui
