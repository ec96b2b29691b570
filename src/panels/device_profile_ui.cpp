/*
 * Shows one device's profile list in a combo with a name edit, a menu and function tabs, and
 * passes the profile commands on to the list model. A command reads the combo's selection, calls
 * the model and, where the list may have changed, lets fillCombo bring the combo back in line with
 * it. The model is asked first, so the combo never runs ahead of what was accepted. Tab visibility
 * is worked out from two things: what the skin hid, recorded once by InitControls, and the device
 * kind.
 */
#include "panels/device_profile_ui.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QSize>
#include <QStyle>
#include <filesystem>
#include <initializer_list>

#include "platform/trace.h"
#include "ui/skin/controls.h"

namespace halvex::panels {

namespace {

using profile::ProfileResult;

// Tab numbers start at 1, so tab n is entry n - 1: tab 5 is "cursor_Op_tab". The button group ids
// and the lists of hidden and shown tabs use the same numbers.
constexpr const char* kTabNames[CDeviceProfileUI::kTabCount] = {
    "deng_Op_tab",   "key_Op_tab",        "macro_Op_tab", "system_Op_tab",
    "cursor_Op_tab", "6533_voice_Op_tab", "magic_Op_tab", "Virtual7.1_Op_tab"};

constexpr char kCombo[] = "device_profile_combo";
constexpr char kNameEdit[] = "device_profile_name_edit";
constexpr char kMenu[] = "profile_menu_layout";
constexpr char kSpreadButton[] = "profile_fun_spread_btn";

// Tabs by number, as the device kinds show them.
constexpr int kCursorTab = 5;
constexpr std::initializer_list<int> kKeyboardHidden = {kCursorTab};
constexpr std::initializer_list<int> kOneZoneHidden = {kCursorTab, 3, 4, 2};
constexpr std::initializer_list<int> kHeadsetShown = {6, 7, 8};

// Device type codes.
constexpr int32_t kKeyboard = 1;
constexpr int32_t kMouse = 2;
constexpr int32_t kMousePad = 3;
constexpr int32_t kHeadset = 7;

std::filesystem::path PathOf(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString TextOf(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

}  // namespace

CDeviceProfileUI::CDeviceProfileUI(QWidget* parent) : QWidget(parent) {
    setProperty("skinClass", QStringLiteral("CDeviceProfileUI"));
    // Style sheets paint the strip's background only on widgets that ask for it.
    setAttribute(Qt::WA_StyledBackground, true);
}

const char* CDeviceProfileUI::TabName(int number) {
    return number >= 1 && number <= kTabCount ? kTabNames[number - 1] : nullptr;
}

QWidget* CDeviceProfileUI::control(const char* name) const {
    return findChild<QWidget*>(QString::fromLatin1(name));
}

QComboBox* CDeviceProfileUI::combo() const {
    return qobject_cast<QComboBox*>(control(kCombo));
}

QWidget* CDeviceProfileUI::tab(int number) const {
    const char* name = TabName(number);
    return name ? control(name) : nullptr;
}

void CDeviceProfileUI::InitControls() {
    if (controlsFound_) {
        return;
    }
    // The look-up runs once. Tabs that are not yet children of the panel at the first call never
    // join the group, so the skin's controls have to exist by then.
    controlsFound_ = true;
    // Each page's tabs are a group of their own: a skin option group would join the tabs
    // of every device page in the window.
    tabs_ = new QButtonGroup(this);
    tabs_->setExclusive(true);
    for (int n = 1; n <= kTabCount; ++n) {
        QWidget* widget = tab(n);
        // Has to be recorded before showTabsOfKind changes a tab for the first time; later
        // isHidden would tell what the device kind hid, not what the skin did.
        tabHiddenInSkin_[static_cast<size_t>(n - 1)] = widget && widget->isHidden();
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            // The group can keep just one tab checked only if its buttons are checkable.
            button->setCheckable(true);
            tabs_->addButton(button, n);
        }
    }
    if (QComboBox* list = combo()) {
        list->setMaxVisibleItems(12);
    }
}

void CDeviceProfileUI::SetDeviceKind(int32_t kind) {
    list_.SetDeviceKind(kind);
}

void CDeviceProfileUI::SetProfileFolder(const std::string& folder, const std::string& defaultPath) {
    list_.SetProfileFolder(folder, defaultPath);
}

bool CDeviceProfileUI::LoadProfileList() {
    InitControls();
    const bool loaded = list_.Load();
    if (loaded) {
        // Goes through SelectProfile so that the combo, the name edit and the model agree from the
        // start; false keeps the set-up from looking like a choice by the user.
        SelectProfile(list_.GetSelectedIndex(), false);
    } else {
        trace::line(trace::Category::Device, "profile list unusable: " + list_.ListPath().string());
        // With an unusable list the combo shows whatever entries the model has, with none
        // selected. The tabs are still arranged below, so the page stays usable.
        fillCombo(-1, false);
    }
    showTabsOfKind();
    return loaded;
}

void CDeviceProfileUI::fillCombo(int selection, bool notify) {
    QComboBox* list = combo();
    if (!list) {
        return;
    }
    const auto& entries = list_.Entries();
    // The items are rebuilt only when the count or a name differs, so a refresh that changes
    // nothing leaves the combo and its selection alone.
    bool same = list->count() == static_cast<int>(entries.size());
    for (int i = 0; same && i < list->count(); ++i) {
        same = list->itemText(i) == TextOf(entries[static_cast<size_t>(i)].name);
    }
    if (!same) {
        // Item changes send no notification: only the user's choice does.
        list->clear();
        for (const auto& entry : entries) {
            const QString name = TextOf(entry.name);
            list->addItem(name, name);
            list->setItemData(list->count() - 1, QSize(0, kItemHeight), Qt::SizeHintRole);
        }
    }
    // Qt makes the first item added to an empty combo current by itself, so after a rebuild
    // selection 0 can already be in place. `notify` therefore forces SelectItem even for an
    // unchanged index. An index past the last item is ignored.
    if (selection >= -1 && selection < list->count() &&
        (selection != list->currentIndex() || notify)) {
        ui::SelectItem(list, selection, notify);
    }
}

bool CDeviceProfileUI::SelectProfile(int index, bool notify) {
    InitControls();
    if (!list_.SelectProfile(index)) {
        // The index was refused, but the items are still matched to the model. The selection is
        // read before fillCombo can clear the combo, and is put back by position.
        fillCombo(GetSelectedIndex(), false);
        return false;
    }
    fillCombo(index, notify);
    SetNameEditText(TextOf(list_.Entries()[static_cast<size_t>(index)].name));
    return true;
}

int CDeviceProfileUI::GetSelectedIndex() const {
    const QComboBox* list = combo();
    return list ? list->currentIndex() : -1;
}

QString CDeviceProfileUI::GetNameEditText() const {
    const QWidget* edit = control(kNameEdit);
    return edit ? ui::GetText(edit) : QString();
}

void CDeviceProfileUI::SetNameEditText(const QString& text) {
    if (QWidget* edit = control(kNameEdit)) {
        ui::SetText(edit, text);
    }
}

ProfileResult CDeviceProfileUI::AddProfile() {
    // Taken before the model changes, because a rebuild of the combo loses it. The new profile
    // does not become the selected one.
    const int selection = GetSelectedIndex();
    const ProfileResult result = list_.AddProfile();
    fillCombo(selection, false);
    return result;
}

ProfileResult CDeviceProfileUI::CopyProfile() {
    const int selection = GetSelectedIndex();
    if (selection < 0) {
        return ProfileResult::NoSelection;
    }
    const ProfileResult result = list_.CopyProfile(selection);
    fillCombo(selection, false);
    return result;
}

ProfileResult CDeviceProfileUI::DeleteProfile() {
    const int selection = GetSelectedIndex();
    if (selection < 0) {
        return ProfileResult::NoSelection;
    }
    const ProfileResult result = list_.DeleteProfile(selection);
    if (result != ProfileResult::Done) {
        fillCombo(selection, false);
        return result;
    }
    // After a deletion the model decides what is selected, since the old index may now stand for
    // another profile or for none.
    const int now = list_.GetSelectedIndex();
    // Notifies although the code makes the choice: the current profile has changed, and listeners
    // have to load the new one.
    fillCombo(now, true);
    if (now >= 0) {
        SetNameEditText(TextOf(list_.Entries()[static_cast<size_t>(now)].name));
    }
    return result;
}

int CDeviceProfileUI::RenameProfile(const QString& name) {
    const int selection = GetSelectedIndex();
    if (selection < 0) {
        return profile::rename_result::kNotWritten;
    }
    const int result = list_.RenameProfile(selection, name.toStdString());
    fillCombo(selection, false);
    if (result == profile::rename_result::kRenamed) {
        // Shows the name as the model holds it rather than the text passed in.
        SetNameEditText(TextOf(list_.Entries()[static_cast<size_t>(selection)].name));
    }
    return result;
}

ProfileResult CDeviceProfileUI::ImportProfile(const QString& path) {
    // The import itself does not use the selection; it is only required to exist and is put back
    // afterwards.
    const int selection = GetSelectedIndex();
    if (selection < 0) {
        return ProfileResult::NoSelection;
    }
    const ProfileResult result = list_.ImportProfile(PathOf(path));
    fillCombo(selection, false);
    return result;
}

ProfileResult CDeviceProfileUI::ExportProfile(const QString& path) {
    const int selection = GetSelectedIndex();
    // An empty path, as a cancelled file dialog gives, ends with the same result as a missing
    // selection.
    if (selection < 0 || path.isEmpty()) {
        return ProfileResult::NoSelection;
    }
    return list_.ExportProfile(selection, PathOf(path));
}

ProfileResult CDeviceProfileUI::ResetProfile() {
    const int selection = GetSelectedIndex();
    if (selection < 0) {
        return ProfileResult::NoSelection;
    }
    return list_.ResetProfile(selection);
}

void CDeviceProfileUI::SelectTab(int number) {
    InitControls();
    const bool valid = TabName(number) != nullptr;
    // An exclusive group keeps one option checked; clearing them all needs it off.
    tabs_->setExclusive(false);
    // For an invalid number tab 8 keeps its state, so SelectedTab can still return 8 after
    // SelectTab(0).
    for (int n = 1; n <= kTabCount; ++n) {
        if (!valid && n == kTabCount) {
            break;  // only the first seven are cleared
        }
        ui::SetSelected(tab(n), n == number, false);
    }
    tabs_->setExclusive(true);
}

int CDeviceProfileUI::SelectedTab() const {
    for (int n = 1; n <= kTabCount; ++n) {
        if (ui::IsSelected(tab(n))) {
            return n;
        }
    }
    return 0;
}

void CDeviceProfileUI::ShowMenu(bool show) {
    if (QWidget* menu = control(kMenu)) {
        menu->setVisible(show);
    }
    // The spread button's arrow points the way the menu will go.
    if (QWidget* button = control(kSpreadButton)) {
        // Qt does not evaluate style sheet rules again when a dynamic property changes; taking the
        // style off and putting it on makes the new "spread" value visible.
        button->setProperty("spread", show);
        button->style()->unpolish(button);
        button->style()->polish(button);
    }
}

bool CDeviceProfileUI::IsMenuShown() const {
    const QWidget* menu = control(kMenu);
    // isHidden looks at the menu's own flag, so an open menu counts as shown even while the whole
    // page is off screen. isVisible would say no then.
    return menu && !menu->isHidden();
}

void CDeviceProfileUI::showTabsOfKind() {
    std::initializer_list<int> hidden;
    std::initializer_list<int> shown;
    switch (list_.DeviceKind()) {
        case kKeyboard:
            hidden = kKeyboardHidden;
            break;
        case kMouse:
            break;
        case kMousePad:
            hidden = kOneZoneHidden;
            break;
        case kHeadset:
            hidden = kOneZoneHidden;
            shown = kHeadsetShown;
            break;
        default:
            return;  // other kinds keep the tabs the skin shows
    }
    // A kind's hidden list can only take away tabs the skin shows, and its shown list has the last
    // word. For a headset, tab 1 follows the skin, 2 to 5 are hidden, and 6 to 8 appear even if
    // the skin hid them. Starting from the recorded skin state each time means nothing remains
    // from a former kind.
    for (int n = 1; n <= kTabCount; ++n) {
        bool visible = !tabHiddenInSkin_[static_cast<size_t>(n - 1)];
        for (int h : hidden) {
            visible = visible && h != n;
        }
        for (int s : shown) {
            visible = visible || s == n;
        }
        if (QWidget* widget = tab(n)) {
            widget->setVisible(visible);
        }
    }
}

}  // namespace halvex::panels
