// The key-assignment panel of the keyboard and mouse pages: a key picked on the picture is
// shown on the panel, and what the user makes there goes to the key list, the profile and
// the device.
#include <QAbstractButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "devices/key_table_page.h"
#include "devices/tervalin_mouse_device.h"
#include "macro/macro_references.h"
#include "panels/device_profile_ui.h"
#include "panels/key_set_control_ui.h"
#include "panels/macro_control_ui.h"
#include "ui/dialogs/message_box.h"

namespace halvex::devices {

namespace {

using Panel = panels::CKeySetControlUI;

// Both kinds share ten categories; the mouse adds kResolution and kRecoil.
std::vector<int> categoriesOf(bool mouse) {
    if (mouse) {
        return {Panel::kDefault,    Panel::kMouseButton, Panel::kMouseMove,   Panel::kWheel,
                Panel::kResolution, Panel::kRapidFire,   Panel::kKeyboardKey, Panel::kMedia,
                Panel::kSystem,     Panel::kMacro,       Panel::kRecoil,      Panel::kShortcut};
    }
    return {Panel::kDefault,   Panel::kMouseButton, Panel::kMouseMove, Panel::kWheel,
            Panel::kRapidFire, Panel::kKeyboardKey, Panel::kMedia,     Panel::kSystem,
            Panel::kMacro,     Panel::kShortcut};
}

}  // namespace

// Later calls return the panel made first. The pointer clears itself if the panel is destroyed
// along with its place, and the next call then makes a new one. When the place is missing nothing
// is remembered, so the next call looks again.
panels::CKeySetControlUI* KeyTablePage::keySetPanel() {
    if (keySetPanel_) {
        return keySetPanel_;
    }
    QWidget* place = findPageControl(QStringLiteral("KeySetControlItem"));
    if (!place) {
        return nullptr;
    }
    // Compares addresses, not contents, which works because the page keeps a reference to the one
    // static set.
    const bool mouse = &keys_ == &MouseKeySet();
    auto* panel = new Panel(
        categoriesOf(mouse),
        [this](std::string_view key) { return QString::fromStdString(translate(key)); },
        place);  // owned by the place
    panel->setObjectName(QStringLiteral("KeySetControl"));
    auto* layout = qobject_cast<QVBoxLayout*>(place->layout());
    // A widget can have just one layout, so an existing one is used and a new one is made when
    // there is none of this type.
    if (!layout) {
        layout = new QVBoxLayout(place);  // owned by place
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(panel);
    loadLists();
    panel->SetMacroNames(lists().macroNames);
    connect(panel, &Panel::applyWanted, this, [this] { applyKeyAssignment(); });
    connect(panel, &Panel::buttonClicked, this, &KeyTablePage::keySetButton);
    // The on-screen keyboard takes the place of the key picture while it shows: the page
    // has no room for both.
    connect(panel, &Panel::onScreenKeyboardShown, this, [this, place](bool shown) {
        // Expects the place inside a stack, and the stack inside the key page, whose layout holds
        // the pictures. If a level is missing, `column` is null and nothing is hidden.
        QWidget* stack = place->parentWidget();
        QWidget* keyPage = stack ? stack->parentWidget() : nullptr;
        QLayout* column = keyPage ? keyPage->layout() : nullptr;
        if (!shown) {
            // The exchange empties the list first, so a repeated hide signal finds nothing to
            // restore. Widgets deleted in the meantime read as null and are skipped.
            for (QWidget* picture : std::exchange(hiddenForKeyboard_, {})) {
                if (picture) {
                    picture->setVisible(true);
                }
            }
            return;
        }
        for (int i = 0; column && i < column->count(); ++i) {
            QWidget* item = column->itemAt(i)->widget();
            // The stack holds the panel itself and must stay visible. Items already hidden are not
            // recorded, otherwise closing the on-screen keyboard would reveal something the page
            // had hidden for its own reasons.
            if (item && item != stack && !item->isHidden()) {
                item->setVisible(false);
                hiddenForKeyboard_.emplace_back(item);
            }
        }
    });
    keySetPanel_ = panel;
    return panel;
}

void KeyTablePage::selectKey(int id) {
    CTervalinUSBDevice::selectKey(id);
    const auto& keys = basicProfile_.KeyList();
    Panel* panel = keySetPanel();
    if (!panel || id < 0 || static_cast<size_t>(id) >= keys.size()) {
        return;
    }
    // The macro choices follow the device's macro list as it is now.
    loadLists();
    panel->ResetMacroNames(lists().macroNames);
    QWidget* place = panel->parentWidget();
    place->setVisible(true);
    if (auto* stack = qobject_cast<QStackedWidget*>(place->parentWidget())) {
        stack->setCurrentWidget(place);
    }
    // Comes last, when the macro choices the key may refer to are up to date and the panel is in
    // front.
    panel->SetKey(keys[static_cast<size_t>(id)]);
}

// The names must match the controls' names letter for letter, including their spelling. The
// default and cancel buttons change what the panel shows and leave the key list alone; other names
// are ignored.
void KeyTablePage::keySetButton(const QString& name) {
    Panel* panel = keySetPanel_;
    if (!panel) {
        return;
    }
    if (name == QLatin1String("key_butt_keydefalut")) {
        panel->ShowDefault();
    } else if (name == QLatin1String("key_butt_keycancel")) {
        panel->ShowCurrent();
    } else if (name == QLatin1String("key_butt_keysave") ||
               name == QLatin1String("key_butt_prosave")) {
        applyKeyAssignment();
    }
}

int KeyTablePage::applyKeyAssignment() {
    Panel* panel = keySetPanel_;
    const int id = selectedKey();
    std::vector<profile::KeyRecord> keys = basicProfile_.KeyList();
    if (!panel || id < 0 || static_cast<size_t>(id) >= keys.size()) {
        return 0;
    }
    return assignKey(id, panel->GetAssignment().current.code);
}

int KeyTablePage::assignKey(int id, const profile::KeyAssignment& code, LinkResult done) {
    std::vector<profile::KeyRecord> keys = basicProfile_.KeyList();
    if (id < 0 || static_cast<size_t>(id) >= keys.size()) {
        if (done) {
            deliver([done] { done(link::kLinkBadArgument); });
        }
        return 0;
    }
    profile::KeyRecord& key = keys[static_cast<size_t>(id)];
    key.current.code = code;
    basicProfile_.WriteKeyList(keys);
    basicProfile_.SaveProfile();
    if (IsMacroCode(key.current.code)) {
        writeMacros(usedMacros());
    }
    const int sent = writeKeyTable(0, basicProfile_.KeyList(), std::move(done));
    showKeyNames();
    if (keySetPanel_ && selectedKey() == id) {
        keySetPanel_->SetKey(basicProfile_.KeyList()[static_cast<size_t>(id)]);
    }
    return sent;
}

macro::MacroResult KeyTablePage::importMacroFile(const std::filesystem::path& file) {
    macro::CMacroControlUI* editor = macroEditor();
    return editor ? editor->importMacroFrom(file) : macro::MacroResult::NoSource;
}

bool KeyTablePage::deleteUnboundMacro(int index) {
    macro::CMacroControlUI* editor = macroEditor();
    if (!editor || index < 0 || index >= editor->store().size() ||
        macro::RefersToMacro(basicProfile_.KeyList(), index)) {
        return false;
    }
    deleteMacroConfirmed(index);
    return true;
}

void KeyTablePage::initKeyPanels() {
    keySetPanel();
    macroEditor();
}

// Works like keySetPanel: made on first use, owned by its place, and null when the page has no
// such place.
macro::CMacroControlUI* KeyTablePage::macroEditor() {
    if (macroEditor_) {
        return macroEditor_;
    }
    QWidget* place = findPageControl(QStringLiteral("MacroControlItem"));
    if (!place) {
        return nullptr;
    }
    auto* editor = new macro::CMacroControlUI(
        [this](std::string_view key) { return QString::fromStdString(translate(key)); },
        place);  // owned by the place
    auto* layout = qobject_cast<QVBoxLayout*>(place->layout());
    if (!layout) {
        layout = new QVBoxLayout(place);  // owned by place
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(editor);
    editor->setDataFolder(userDataFolder());
    // The panel's choices are extended in place, and the page then reloads its own names. Nothing
    // is sent to the device here.
    connect(editor, &macro::CMacroControlUI::macroAdded, this, [this](const QString& name) {
        if (keySetPanel_) {
            keySetPanel_->AddMacroName(name);
        }
        macroNamesChanged();
    });
    // Keys refer to a macro by index, so a new name leaves their records as they are; the names
    // are refreshed and the key table is sent.
    connect(editor, &macro::CMacroControlUI::macroRenamed, this,
            [this](int index, const QString& name) {
                if (keySetPanel_) {
                    keySetPanel_->RenameMacro(index, name);
                }
                macroNamesChanged();
                prepareKeyTable(0);
            });
    connect(editor, &macro::CMacroControlUI::deleteRequested, this, &KeyTablePage::deleteMacro);
    macroEditor_ = editor;
    return editor;
}

void KeyTablePage::macroNamesChanged() {
    // Has to come first, because the names on the key picture are taken from the reloaded lists.
    loadLists();
    showKeyNames();
}

void KeyTablePage::deleteMacro(int index) {
    if (!macroEditor_) {
        return;
    }
    if (macro::RefersToMacro(basicProfile_.KeyList(), index) &&
        !ui::ShowMessageId(this, QStringLiteral("message_text_2"), ui::MessageButtons::OkCancel)) {
        return;
    }
    deleteMacroConfirmed(index);
}

void KeyTablePage::deleteMacroConfirmed(int index) {
    // Every profile of the device refers to macros by their place in the list.
    std::vector<std::string> paths;
    if (panels::CDeviceProfileUI* panel = profilePanel()) {
        for (int i = 0; i < panel->GetProfileCount(); ++i) {
            paths.push_back(panel->GetProfilePath(i));
        }
    } else {
        paths.push_back(profileName());
    }
    const auto renumbered = macro::RenumberProfilesAfterDelete(paths, defaultProfilePath(), index);
    macroEditor_->deleteMacroConfirmed(index);
    if (keySetPanel_) {
        // The choices follow the list again.
        keySetPanel_->ResetMacroNames(macroEditor_->store().names());
    }
    const bool currentChanged = std::find(renumbered.changed.begin(), renumbered.changed.end(),
                                          profileName()) != renumbered.changed.end();
    if (currentChanged) {
        loadProfile();
        writeMacros(usedMacros());
        prepareKeyTable(0);
    }
    macroNamesChanged();
}

// Does not create the panel: a key pressed before it exists is dropped.
void KeyTablePage::captureKey(uint8_t scanCode, bool extended) {
    if (keySetPanel_) {
        keySetPanel_->SetCapturedKey(scanCode, extended);
    }
}

}  // namespace halvex::devices
