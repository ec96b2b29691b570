#include "ui/skin/controls.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTextEdit>
#include <QVariant>
#include <algorithm>
#include <vector>

#include "ui/skin/notify.h"
#include "ui/skin/paint_manager.h"
#include "ui/skin/resource_manager.h"

namespace halvex::ui {

namespace {

constexpr char kSilent[] = "_skinSilent";

// Runs a change with notifications of the control suppressed.
template <typename F>
void silently(QWidget* control, F&& change) {
    // The old value is put back rather than false, so a nested call does not end the silence of
    // the outer one. If the property was unset, writing back the invalid QVariant removes it
    // again.
    const QVariant old = control->property(kSilent);
    control->setProperty(kSilent, true);
    change();
    control->setProperty(kSilent, old);
}

void notifyItemSelect(QWidget* control, int index, int previous) {
    // A control that has no manager sends nothing.
    if (CPaintManagerUI* manager = CPaintManagerUI::FromControl(control)) {
        manager->SendNotify(control, QString::fromLatin1(notify::kItemSelect), index, previous);
    }
}

}  // namespace

void SetText(QWidget* control, const QString& text) {
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(text);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(text);
    } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
        group->setTitle(text);
    } else if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->isEditable()) {
        combo->setEditText(text);
    } else if (control) {
        // Sets a declared Qt property named "text" if the class has one, otherwise creates a
        // dynamic property, which GetText reads back for classes it does not know.
        control->setProperty("text", text);
    }
}

QString GetText(const QWidget* control) {
    if (auto* button = qobject_cast<const QAbstractButton*>(control)) {
        return button->text();
    }
    if (auto* label = qobject_cast<const QLabel*>(control)) {
        return label->text();
    }
    if (auto* edit = qobject_cast<const QLineEdit*>(control)) {
        return edit->text();
    }
    if (auto* group = qobject_cast<const QGroupBox*>(control)) {
        return group->title();
    }
    if (auto* combo = qobject_cast<const QComboBox*>(control)) {
        return combo->currentText();
    }
    return control ? control->property("text").toString() : QString();
}

void SetTextId(QWidget* control, const QString& id) {
    if (!control) {
        return;
    }
    // An invalid QVariant removes the property. The text on show stays, since ApplyControlTexts
    // skips empty ids; it just no longer follows the language.
    control->setProperty(kTextId, id.isEmpty() ? QVariant() : QVariant(id));
    ApplyControlTexts(control);
}

void SetToolTipId(QWidget* control, const QString& id) {
    if (!control) {
        return;
    }
    control->setProperty(kToolTipId, id.isEmpty() ? QVariant() : QVariant(id));
    ApplyControlTexts(control);
}

namespace {

constexpr int kItemTextIdRole = Qt::UserRole + 0x1d;
constexpr int kItemSuffixRole = Qt::UserRole + 0x1e;

void applyItemTexts(QComboBox* combo) {
    const auto& resources = CResourceManager::GetInstance();
    for (int i = 0; i < combo->count(); ++i) {
        if (const QString id = combo->itemData(i, kItemTextIdRole).toString(); !id.isEmpty()) {
            combo->setItemText(
                i, resources.GetText(id) + combo->itemData(i, kItemSuffixRole).toString());
        }
    }
}

}  // namespace

void SetItemTextId(QComboBox* combo, int index, const QString& id, const QString& suffix) {
    if (!combo || index < 0 || index >= combo->count()) {
        return;
    }
    combo->setItemData(index, id.isEmpty() ? QVariant() : QVariant(id), kItemTextIdRole);
    combo->setItemData(index, suffix.isEmpty() ? QVariant() : QVariant(suffix), kItemSuffixRole);
    combo->setItemText(index, CResourceManager::GetInstance().GetText(id) + suffix);
}

void AddItemWithTextId(QComboBox* combo, const QString& id, const QVariant& data,
                       const QString& suffix) {
    if (!combo) {
        return;
    }
    combo->addItem(QString(), data);
    SetItemTextId(combo, combo->count() - 1, id, suffix);
}

namespace {

// The name a screen reader announces: the accessible-name id's text, else (for a control
// that shows no text of its own) its tool tip or its prompt. A button or label with text
// is named by Qt from that text.
void applyAccessibleName(QWidget* control) {
    const auto& resources = CResourceManager::GetInstance();
    QString name;
    if (const QString id = control->property(kAccessibleId).toString(); !id.isEmpty()) {
        name = resources.GetText(id);
        if (const QVariant arg = control->property(kAccessibleArg); arg.isValid()) {
            name = name.arg(arg.toString());
        }
    }
    const auto* button = qobject_cast<QAbstractButton*>(control);
    const bool showsText = (button && !button->text().trimmed().isEmpty()) ||
                           qobject_cast<QLabel*>(control) || qobject_cast<QGroupBox*>(control);
    if (name.isEmpty() && !showsText) {
        name = control->toolTip();
        if (name.isEmpty()) {
            if (const QString id = control->property(kTipId).toString(); !id.isEmpty()) {
                name = resources.GetText(id);
            }
        }
    }
    if (name.isEmpty()) {
        return;
    }
    name.remove(QLatin1Char('&'));
    control->setAccessibleName(name);
    // A button that shows only a picture tells its name on hover too.
    if (button && button->text().trimmed().isEmpty() &&
        control->property(kToolTipId).toString().isEmpty()) {
        control->setToolTip(name);
    }
}

}  // namespace

void ApplyControlTexts(QWidget* control) {
    const auto& resources = CResourceManager::GetInstance();
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        applyItemTexts(combo);
    }
    if (const QString id = control->property(kTextId).toString(); !id.isEmpty()) {
        SetText(control, resources.GetText(id));
    }
    if (const QString id = control->property(kToolTipId).toString(); !id.isEmpty()) {
        control->setToolTip(resources.GetText(id));
    }
    if (const QString id = control->property(kTipId).toString(); !id.isEmpty()) {
        const QString tip = resources.GetText(id);
        if (auto* line = qobject_cast<QLineEdit*>(control)) {
            line->setPlaceholderText(tip);
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
            plain->setPlaceholderText(tip);
        } else if (auto* rich = qobject_cast<QTextEdit*>(control)) {
            rich->setPlaceholderText(tip);
        }
    }
    applyAccessibleName(control);
}

void SetUserData(QWidget* control, const QString& data) {
    if (control) {
        control->setProperty(kUserData, data);
    }
}

QString GetUserData(const QWidget* control) {
    return control ? control->property(kUserData).toString() : QString();
}

void SetSelected(QWidget* option, bool selected, bool triggerEvent) {
    auto* button = qobject_cast<QAbstractButton*>(option);
    if (!button || !button->isCheckable()) {
        return;
    }
    // Qt emits toggled only on a real change, so selecting an option that is already selected
    // notifies nobody even with triggerEvent.
    if (triggerEvent) {
        button->setChecked(selected);
        return;
    }
    // The option it unselects in its group changes quietly too.
    QList<QAbstractButton*> members{button};
    // In an exclusive group, checking one button unchecks another inside the same call. With A
    // checked in a group of A, B and C, quietly selecting B must therefore silence A as well, so
    // the whole group is marked.
    if (QButtonGroup* group = button->group()) {
        members = group->buttons();
    }
    std::vector<QVariant> old;
    for (QAbstractButton* member : members) {
        old.push_back(member->property(kSilent));
        member->setProperty(kSilent, true);
    }
    button->setChecked(selected);
    // Each member gets its own earlier value back, by the same position in both lists, so one that
    // was already silent remains so.
    for (size_t i = 0; i < old.size(); ++i) {
        members[static_cast<qsizetype>(i)]->setProperty(kSilent, old[i]);
    }
}

bool IsSelected(const QWidget* option) {
    auto* button = qobject_cast<const QAbstractButton*>(option);
    return button && button->isChecked();
}

void BindTabLayout(QWidget* option, const QString& tabName, int index) {
    if (!option) {
        return;
    }
    option->setProperty(kBindTabName, tabName);
    option->setProperty(kBindTabIndex, index);
    // The option may already be selected, and then no change of state would come to switch the
    // tab, so the page is selected now.
    if (IsSelected(option)) {
        if (CPaintManagerUI* manager = CPaintManagerUI::FromControl(option)) {
            manager->SelectBoundTab(option);
        }
    }
}

bool SelectItem(QWidget* control, int index, bool triggerEvent) {
    if (auto* tab = qobject_cast<QStackedWidget*>(control)) {
        if (index < 0 || index >= tab->count()) {
            return false;
        }
        tab->setCurrentIndex(index);
        return true;
    }
    if (auto* list = qobject_cast<QListWidget*>(control)) {
        // Here and for combos -1 is accepted and leaves no item current; tab layouts refuse it. In
        // an empty list it is the only index accepted.
        if (index < -1 || index >= list->count()) {
            return false;
        }
        if (triggerEvent) {
            list->setCurrentRow(index);
        } else {
            // Qt emits the row change inside setCurrentRow, so the flag is still set when a
            // handler asks IsSilent.
            silently(list, [&] { list->setCurrentRow(index); });
        }
        return true;
    }
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        if (index < -1 || index >= combo->count()) {
            return false;
        }
        // Read before the change, which overwrites it. Going from 2 to 5 sends index 5 with
        // previous 2; choosing 5 again still sends, with 5 for both.
        const int previous = combo->currentIndex();
        combo->setCurrentIndex(index);
        combo->setProperty("_skinLast", QVariant());
        // A combo notifies only for the user's choice, so the program's choice is sent here.
        if (triggerEvent) {
            notifyItemSelect(combo, index, previous);
        }
        return true;
    }
    return false;
}

int GetCurSel(const QWidget* control) {
    if (auto* tab = qobject_cast<const QStackedWidget*>(control)) {
        return tab->currentIndex();
    }
    if (auto* list = qobject_cast<const QListWidget*>(control)) {
        return list->currentRow();
    }
    if (auto* combo = qobject_cast<const QComboBox*>(control)) {
        return combo->currentIndex();
    }
    return -1;
}

void SetNumberOnly(QWidget* edit, bool on) {
    auto* line = qobject_cast<QLineEdit*>(edit);
    if (!line) {
        return;
    }
    line->setProperty(kNumberOnly, on);
    if (on) {
        // The pattern also matches an empty text, so the user can clear the edit. It rejects a
        // minus sign, so negative numbers cannot be typed.
        line->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[0-9]*")), line));  // owned by the edit
    } else {
        line->setValidator(nullptr);
    }
}

void SetMaxChar(QWidget* edit, int maxChars) {
    if (auto* line = qobject_cast<QLineEdit*>(edit)) {
        line->setProperty(kMaxChar, maxChars);
        // Zero or less restores 32767, the default limit of QLineEdit.
        line->setMaxLength(maxChars > 0 ? maxChars : 32767);
    }
}

void SetRange(QWidget* edit, int minValue, int maxValue) {
    // A reversed range is ignored and the former one stays, because std::clamp in ClampToRange
    // requires low not to exceed high.
    if (auto* line = qobject_cast<QLineEdit*>(edit); line && minValue <= maxValue) {
        line->setProperty(kMinValue, minValue);
        line->setProperty(kMaxValue, maxValue);
    }
}

void ClampToRange(QWidget* edit) {
    auto* line = qobject_cast<QLineEdit*>(edit);
    // Both bounds must be present; with only one the text is left alone.
    if (!line || !line->property(kMinValue).isValid() || !line->property(kMaxValue).isValid()) {
        return;
    }
    const qlonglong low = line->property(kMinValue).toLongLong();
    const qlonglong high = line->property(kMaxValue).toLongLong();
    bool ok = false;
    const qlonglong value = line->text().toLongLong(&ok);
    // With a range of 10 to 99, "5" becomes 10, "250" becomes 99, and a text that is no number
    // becomes 10. A value already in range is not rewritten, so "010" keeps its leading zero.
    const qlonglong clamped = ok ? std::clamp(value, low, high) : low;
    if (!ok || clamped != value) {
        line->setText(QString::number(clamped));
    }
}

void ApplyEditLimits(QWidget* edit) {
    auto* line = qobject_cast<QLineEdit*>(edit);
    if (!line) {
        return;
    }
    // Properties written straight by a skin do not run the setters, so their effect is applied
    // here. The range needs no step, as ClampToRange reads its properties each time.
    if (line->property(kNumberOnly).toBool()) {
        SetNumberOnly(line, true);
    }
    // Tested for presence, so an edit without the property keeps the length limit it already has.
    if (const QVariant max = line->property(kMaxChar); max.isValid()) {
        SetMaxChar(line, max.toInt());
    }
}

void MarkUnavailable(QWidget* button, const QString& tipId) {
    if (!button) {
        return;
    }
    button->setEnabled(false);
    button->unsetCursor();
    SetToolTipId(button, tipId);
    // The buttons draw their pictures through the style sheet, which has no faint form.
    auto* faint = new QGraphicsOpacityEffect(button);  // owned by the button
    faint->setOpacity(0.35);
    button->setGraphicsEffect(faint);
}

bool IsSilent(const QWidget* control) {
    return control && control->property(kSilent).toBool();
}

}  // namespace halvex::ui
