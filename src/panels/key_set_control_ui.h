// The key-assignment panel of a keyboard or mouse page: shows the assignment of one key on
// the page of its category and gives back the code the user made. It never writes the
// profile or the device; the page does that with what GetAssignment returns.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <string_view>
#include <vector>

#include "profile/profile_records.h"

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QStackedWidget;

namespace halvex::panels {

class OnScreenKeyboard;

class CKeySetControlUI : public QWidget {
    Q_OBJECT
public:
    static constexpr char kClassName[] = "KeySetControl";

    // Category numbers, the user data of the category list's items.
    enum Category {
        kDefault = 0,
        kMouseButton = 1,
        kMouseMove = 2,
        kWheel = 3,
        kResolution = 4,
        kRapidFire = 5,
        kKeyboardKey = 6,
        kMedia = 7,
        kSystem = 8,
        kMacro = 9,
        kRecoil = 10,
        kShortcut = 11,
        kCategoryCount = 12,
    };
    // Language keys to shown texts; the key itself when empty.
    using Translate = std::function<QString(std::string_view)>;

    // `categories`: the categories the device offers, in list order.
    CKeySetControlUI(std::vector<int> categories, Translate translate, QWidget* parent = nullptr);

    void InitControls() {}  // the controls are made with the panel

    void SetMacroNames(const std::vector<std::string>& names);
    void AddMacroName(const QString& name);
    // The choices anew, after a macro was deleted.
    void ResetMacroNames(const std::vector<std::string>& names);
    void RenameMacro(int index, const QString& name);

    void SetKey(const profile::KeyRecord& key);
    void ShowDefault() { ShowAssignment(defaults_); }
    void ShowCurrent() { ShowAssignment(current_); }
    void ShowAssignment(const profile::KeyHalf& code);
    // The code the controls make (also the new current code), with the default code.
    profile::KeyRecord GetAssignment();
    void ResetControls();
    void EnableButtons(bool on);
    void SetModifierCheck(int index);
    int GetModifierCheck() const;
    void SetKeyName(std::string_view languageKey);
    // While capturing where only this program's own windows can be observed: keys are
    // taken while the window has the focus, and the panel says so.
    void ShowFocusNote(bool shown);
    int CategoryItemIndex(int category) const;
    int CategoryOfItem(int item) const;
    // A key pressed while the key box has the focus (from the input hook), or clicked on the
    // on-screen keyboard.
    void SetCapturedKey(uint8_t scanCode, bool extended);
    void SetCapturedCode(const profile::KeyHalf& code) { current_ = code; }

    const profile::KeyHalf& current() const { return current_; }
    const profile::KeyHalf& defaults() const { return defaults_; }
    // The category of the selected item; -1 when none is.
    int selectedCategory() const;
    // Selects the item of `category` as the user would (switching the page).
    void chooseCategory(int category);

    // A control of the panel by name.
    QWidget* control(const QString& name) const;

signals:
    // The user changed an entry or left a number box: the assignment is applied at once.
    void applyWanted();
    // "key_butt_keysave", "key_butt_keydefalut", "key_butt_keycancel", "key_butt_prosave".
    void buttonClicked(const QString& name);
    // The key box got (true) or lost (false) the input focus: key capture starts or ends.
    void keyCaptureFocus(bool on);
    // The on-screen keyboard came into view or went out of it. It needs the room of the
    // device picture, which the page gives it meanwhile.
    void onScreenKeyboardShown(bool shown);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void build(const std::vector<int>& categories);
    void showPage(int page);
    // The room is asked for before the keyboard shows, so the window never has to grow.
    void showOnScreenKeyboard(bool on);
    void categoryChosen(int item);
    // The repeat count is shown while the macro mode is "repeat a number of times".
    void showRepeatCount();
    QComboBox* combo(const char* name) const;
    QLineEdit* edit(const char* name) const;
    int number(const char* name) const;
    void setNumber(const char* name, int value);
    void selectCode(const char* comboName, const profile::KeyAssignment& code);
    profile::KeyAssignment selectedCode(const char* comboName) const;
    int macroCount() const;

    Translate translate_;
    profile::KeyHalf current_;
    profile::KeyHalf defaults_;
    QPointer<QComboBox> categories_;
    QPointer<QStackedWidget> pages_;
    QPointer<QWidget> categoryArea_;
    QPointer<OnScreenKeyboard> onScreenKeyboard_;
    QPointer<QWidget> repeatLayout_;
    bool showing_ = false;  // the controls are being filled, not changed by the user
};

}  // namespace halvex::panels
