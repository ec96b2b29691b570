#include "panels/key_set_control_ui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "panels/on_screen_keyboard.h"
#include "profile/key_codes.h"
#include "ui/skin/controls.h"

namespace halvex::panels {

namespace {

using profile::KeyAssignment;
using profile::KeyHalf;
namespace type = profile::key_type;

constexpr int kItemHeight = 30;
// The first eight rows of the key code table are treated as modifier keys; ordinary keys start at
// row 8.
constexpr int kModifierRows = 8;
constexpr int kModifierBoxes = 5;
constexpr int kRepeatItem = 4;  // macro mode: repeat a number of times

// The position is the category number, which is also the page's index in the stack and the data of
// the combo item. The three have to stay in the same order.
constexpr const char* kCategoryKeys[CKeySetControlUI::kCategoryCount] = {
    "keyset_function_default",    "keyset_function_mousekey", "keyset_function_mouseswing",
    "keyset_function_mousewheel", "keyset_function_mousedpi", "keyset_function_mousefire",
    "keyset_function_keyboard",   "keyset_function_media",    "keyset_function_system",
    "keyset_function_macro",      "keyset_function_gunkey",   "keyset_function_combokey"};

QString boxName(int index) {
    return QStringLiteral("key_ComBox_check_") + QString::number(index);
}

// The check box of modifier row r: left and right of a pair share one.
int boxOfModifierRow(int row) {
    // Rows 0 to 3 give boxes 1 to 4 and rows 4 to 7 give 1 to 4 again: row 1 gives 2 + 0 = 2, and
    // row 5 gives 6 % 5 + 6 / 5 = 1 + 1 = 2.
    return ((row + 1) % 5) + (row + 1) / 5;
}

// Boxes 1 to 4 give the bits 1, 2, 4 and 8. Box 0 ("none") and -1 (nothing checked) both give 0.
// As a pair shares a box, a code built from the boxes does not tell left from right.
uint8_t modifierBitOfBox(int box) {
    return box <= 0 ? 0 : static_cast<uint8_t>(1u << (box - 1));
}

QString idOf(std::string_view key) {
    return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

// Decimal text as a number; anything else reads as 0.
int readNumber(const QString& text) {
    bool ok = false;
    // A number too large for int fails to convert as well, and so reads as 0.
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

}  // namespace

CKeySetControlUI::CKeySetControlUI(std::vector<int> categories, Translate translate,
                                   QWidget* parent)
    : QWidget(parent), translate_(std::move(translate)) {
    setProperty("skinClass", QStringLiteral("CKeySetControlUI"));
    setAttribute(Qt::WA_StyledBackground, true);
    // Has to be settled before build, which translates every label. Without a translator the
    // language keys themselves are shown.
    if (!translate_) {
        translate_ = [](std::string_view key) {
            return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
        };
    }
    build(categories);
    ResetControls();
}

QWidget* CKeySetControlUI::control(const QString& name) const {
    return findChild<QWidget*>(name);
}

QComboBox* CKeySetControlUI::combo(const char* name) const {
    return findChild<QComboBox*>(QString::fromLatin1(name));
}

QLineEdit* CKeySetControlUI::edit(const char* name) const {
    return findChild<QLineEdit*>(QString::fromLatin1(name));
}

int CKeySetControlUI::number(const char* name) const {
    const QLineEdit* e = edit(name);
    return e ? readNumber(e->text()) : 0;
}

void CKeySetControlUI::setNumber(const char* name, int value) {
    if (QLineEdit* e = edit(name)) {
        e->setText(QString::number(value));
    }
}

void CKeySetControlUI::build(const std::vector<int>& categories) {
    auto* outer = new QHBoxLayout(this);  // owned by this
    outer->setContentsMargins(20, 10, 20, 10);
    auto* panel = new QWidget(this);  // owned by this
    panel->setObjectName(QStringLiteral("keyset_layout"));
    outer->addWidget(panel);
    auto* column = new QVBoxLayout(panel);  // owned by panel
    column->setContentsMargins(0, 0, 0, 0);

    // The category area: the list and the page of the selected category.
    categoryArea_ = new QWidget(panel);  // owned by panel
    categoryArea_->setObjectName(QStringLiteral("keyset_category_area"));
    auto* area = new QHBoxLayout(categoryArea_);  // owned by the area
    area->setContentsMargins(0, 0, 0, 0);
    categoryArea_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    categories_ = new QComboBox(categoryArea_);  // owned by the area
    categories_->setObjectName(QStringLiteral("keyset_function_combo"));
    categories_->setProperty(ui::kAccessibleId, QStringLiteral("a11y_key_function"));
    categories_->setMinimumWidth(160);
    for (const int category : categories) {
        if (category >= 0 && category < kCategoryCount) {
            ui::AddItemWithTextId(categories_, QString::fromLatin1(kCategoryKeys[category]),
                                  QString::number(category));
        }
    }
    categories_->setCurrentIndex(-1);
    area->addWidget(categories_, 0, Qt::AlignTop);
    pages_ = new QStackedWidget(categoryArea_);  // owned by the area
    pages_->setObjectName(QStringLiteral("function_switch_tablayout"));
    area->addWidget(pages_, 1);
    column->addWidget(categoryArea_);

    const auto page = [this] {
        auto* p = new QWidget(pages_);  // owned by the stack
        auto* l = new QHBoxLayout(p);   // owned by p
        l->setContentsMargins(10, 0, 0, 0);
        pages_->addWidget(p);
        return l;
    };
    const auto makeCombo = [this](QHBoxLayout* l, const char* name) {
        auto* c = new QComboBox(l->parentWidget());  // owned by the page
        c->setObjectName(QString::fromLatin1(name));
        c->setMinimumWidth(150);
        l->addWidget(c);
        connect(c, &QComboBox::activated, this, [this] {
            if (!showing_) {
                emit applyWanted();
            }
        });
        return c;
    };
    const auto fillTable = [](QComboBox* c, std::span<const profile::NamedCode> table) {
        for (const profile::NamedCode& row : table) {
            ui::AddItemWithTextId(c, idOf(row.name), row.code.ToInt());
        }
    };
    const auto makeEdit = [this](QHBoxLayout* l, const char* name, const char* label, int max) {
        if (label) {
            auto* text = new QLabel(l->parentWidget());  // owned by the page
            ui::SetTextId(text, QString::fromLatin1(label));
            l->addWidget(text);
        }
        auto* e = new QLineEdit(l->parentWidget());  // owned by the page
        e->setObjectName(QString::fromLatin1(name));
        if (label) {
            e->setProperty(ui::kAccessibleId, QString::fromLatin1(label));  // named by its label
        }
        e->setMaximumWidth(60);
        e->setValidator(new QIntValidator(0, max, e));  // owned by e
        e->installEventFilter(this);
        l->addWidget(e);
        return e;
    };

    // 0: the key's default.
    {
        auto* text = new QLabel(pages_->widget(0));  // owned by the page
        ui::SetTextId(text, QStringLiteral("keyset_default_text"));
        page()->addWidget(text);
    }
    // 1: mouse button.
    fillTable(makeCombo(page(), "keyset_mousekey_combo"), profile::MouseButtonTable());
    // 2: movement; 3: wheel.
    for (const char* prefix : {"keyset_mouseswing", "keyset_mousewheel"}) {
        QHBoxLayout* l = page();
        const std::string p(prefix);
        QComboBox* direction = makeCombo(l, (p + "_combo").c_str());
        const bool move = p == "keyset_mouseswing";
        ui::AddItemWithTextId(direction, move ? QStringLiteral("mouse_move_to_left_text")
                                              : QStringLiteral("mouse_wheel_up_text"));
        ui::AddItemWithTextId(direction, move ? QStringLiteral("mouse_move_to_right_text")
                                              : QStringLiteral("mouse_wheel_down_text"));
        makeEdit(l, (p + "_num_edit").c_str(), move ? "keyset_distance_text" : "keyset_count_text",
                 move ? 127 : 128);
        makeEdit(l, (p + "_delay_edit").c_str(), "keyset_delay_text", 15);
        makeEdit(l, (p + "_speed_edit").c_str(), "keyset_speed_text", 15);
        l->addStretch();
    }
    // 4: resolution step.
    fillTable(makeCombo(page(), "keyset_mousedpi_combo"), profile::ResolutionTable());
    // 5: rapid fire.
    {
        QHBoxLayout* l = page();
        makeEdit(l, "keyset_mousefire_interval_edit", "keyset_fire_interval_text", 255);
        makeEdit(l, "keyset_mousefire_num_edit", "keyset_fire_count_text", 255);
        l->addStretch();
    }
    // 6: keyboard key with one modifier.
    {
        QHBoxLayout* l = page();
        auto* name = new QLineEdit(l->parentWidget());  // owned by the page
        name->setObjectName(QStringLiteral("keyset_keyboard_text_edit"));
        name->setReadOnly(true);
        name->setProperty(ui::kTipId, QStringLiteral("keyset_press_key_text"));
        ui::ApplyControlTexts(name);
        name->installEventFilter(this);
        l->addWidget(name);
        const char* boxes[kModifierBoxes] = {"keyset_modifier_none", "keyset_modifier_ctrl",
                                             "keyset_modifier_shift", "keyset_modifier_alt",
                                             "keyset_modifier_win"};
        for (int i = 0; i < kModifierBoxes; ++i) {
            auto* box = new QCheckBox(l->parentWidget());  // owned by page
            ui::SetTextId(box, QString::fromLatin1(boxes[i]));
            box->setObjectName(boxName(i));
            l->addWidget(box);
            connect(box, &QCheckBox::clicked, this,
                    [this, i](bool on) { SetModifierCheck(on ? i : -1); });
        }
        // Where no program may see the keys of other windows, capture says so.
        auto* note = new QLabel(l->parentWidget());  // owned by the page
        note->setObjectName(QStringLiteral("keyset_focus_note"));
        note->setWordWrap(true);
        ui::SetTextId(note, QStringLiteral("input_focus_note_text"));
        note->setVisible(false);
        l->addWidget(note, 1);
        l->addStretch();
    }
    // 7, 8: media and system functions.
    fillTable(makeCombo(page(), "keyset_media_combo"), profile::MediaTable());
    fillTable(makeCombo(page(), "keyset_system_combo"), profile::SystemTable());
    // 9: macro with its mode.
    {
        QHBoxLayout* l = page();
        makeCombo(l, "keyset_macro_combo")
            ->setProperty(ui::kAccessibleId, QStringLiteral("a11y_key_macro"));
        QComboBox* mode = makeCombo(l, "keyset_macro_over_combo");
        for (const char* key :
             {"macro_mode_once_text", "macro_mode_hold_text", "macro_mode_toggle_text",
              "macro_mode_release_text", "macro_mode_repeat_text"}) {
            ui::AddItemWithTextId(mode, QString::fromLatin1(key));
        }
        repeatLayout_ = new QWidget(l->parentWidget());  // owned by the page
        repeatLayout_->setObjectName(QStringLiteral("keyset_macro_cycle_layout"));
        auto* r = new QHBoxLayout(repeatLayout_);  // owned by the layout widget
        r->setContentsMargins(0, 0, 0, 0);
        makeEdit(r, "keyset_macro_cycle_edit", "keyset_repeat_text", 255);
        l->addWidget(repeatLayout_);
        l->addStretch();
        connect(mode, &QComboBox::currentIndexChanged, this, &CKeySetControlUI::showRepeatCount);
    }
    // 10: recoil key.
    {
        QComboBox* recoil = makeCombo(page(), "keyset_gunkey_combo");
        for (int gun = 1; gun <= 4; ++gun) {
            ui::AddItemWithTextId(recoil, QStringLiteral("keyset_gun_text"), {},
                                  QStringLiteral(" %1").arg(gun));
        }
    }
    // 11: shortcut.
    fillTable(makeCombo(page(), "keyset_combokey_combo"), profile::ShortcutTable());
    for (int i = 0; i < pages_->count(); ++i) {
        if (auto* l = qobject_cast<QHBoxLayout*>(pages_->widget(i)->layout());
            l && i != 2 && i != 3 && i != 5) {
            l->addStretch();
        }
    }

    onScreenKeyboard_ = new OnScreenKeyboard(translate_, panel);  // owned by panel
    onScreenKeyboard_->setObjectName(QStringLiteral("key_fictitious_keyboard"));
    onScreenKeyboard_->setVisible(false);
    column->addWidget(onScreenKeyboard_);
    // A clicked key is taken as the same key pressed on the real keyboard.
    connect(onScreenKeyboard_, &OnScreenKeyboard::keyClicked, this, [this](int row) {
        const profile::KeyCodeRow& key = profile::KeyCodeTable()[static_cast<size_t>(row)];
        SetCapturedKey(key.scanCode, key.extended);
    });

    auto* buttons = new QHBoxLayout;  // owned by column once added
    buttons->addStretch();
    for (const char* name :
         {"key_butt_keydefalut", "key_butt_keycancel", "key_butt_keysave", "key_butt_prosave"}) {
        auto* button = new QPushButton(panel);  // owned by panel
        button->setObjectName(QString::fromLatin1(name));
        ui::SetTextId(button, QString::fromLatin1(name));
        buttons->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, name] {
            emit buttonClicked(QString::fromLatin1(name));
            // The key is chosen: the on-screen keyboard gives the room back until the key
            // box is entered again.
            if (std::string_view(name) == "key_butt_keysave") {
                showOnScreenKeyboard(false);
            }
        });
    }
    column->addLayout(buttons);
    column->addStretch();

    connect(categories_, &QComboBox::activated, this, &CKeySetControlUI::categoryChosen);
}

// Only watches focus changes and hands every event on to the base class, so the edits behave as
// usual.
bool CKeySetControlUI::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        const bool in = event->type() == QEvent::FocusIn;
        const QString name = watched->objectName();
        if (name == QLatin1String("keyset_keyboard_text_edit")) {
            if (in && selectedCategory() == kKeyboardKey) {
                showOnScreenKeyboard(true);
            }
            // Sent on entering and on leaving, so the listener knows both when key presses belong
            // to this box and when they no longer do.
            emit keyCaptureFocus(in);
        } else if (!in && !showing_ && qobject_cast<QLineEdit*>(watched)) {
            // Leaving a number box applies what it holds.
            emit applyWanted();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Adds to the names already there; ResetMacroNames is the one that replaces them. A macro's
// position in this combo is the index stored in the key's code, so the names have to come in the
// order of the macros.
void CKeySetControlUI::SetMacroNames(const std::vector<std::string>& names) {
    if (QComboBox* macros = combo("keyset_macro_combo")) {
        for (const std::string& name : names) {
            macros->addItem(QString::fromStdString(name));
        }
        macros->setCurrentIndex(-1);
    }
}

void CKeySetControlUI::ResetMacroNames(const std::vector<std::string>& names) {
    if (QComboBox* macros = combo("keyset_macro_combo")) {
        macros->clear();
    }
    SetMacroNames(names);
}

void CKeySetControlUI::AddMacroName(const QString& name) {
    if (QComboBox* macros = combo("keyset_macro_combo")) {
        macros->addItem(name);
    }
}

void CKeySetControlUI::RenameMacro(int index, const QString& name) {
    QComboBox* macros = combo("keyset_macro_combo");
    if (index != -1 && !name.isEmpty() && macros && index < macros->count()) {
        macros->setItemText(index, name);
    }
}

int CKeySetControlUI::macroCount() const {
    const QComboBox* macros = combo("keyset_macro_combo");
    return macros ? macros->count() : 0;
}

void CKeySetControlUI::SetKey(const profile::KeyRecord& key) {
    // Both halves are stored before showing, because ShowAssignment compares with defaults_ to
    // decide whether the default page applies.
    current_ = key.current;
    defaults_ = key.defaults;
    ShowAssignment(current_);
}

void CKeySetControlUI::selectCode(const char* comboName, const KeyAssignment& code) {
    if (QComboBox* c = combo(comboName)) {
        // A code that is in none of the items gives -1, which leaves the combo without a
        // selection.
        c->setCurrentIndex(c->findData(code.ToInt()));
    }
}

KeyAssignment CKeySetControlUI::selectedCode(const char* comboName) const {
    const QComboBox* c = combo(comboName);
    if (!c || c->currentIndex() < 0) {
        return {};
    }
    return KeyAssignment::FromInt(c->currentData().toInt());
}

void CKeySetControlUI::ShowAssignment(const KeyHalf& shown) {
    // The blocker silences the category combo alone; the page controls are covered by showing_,
    // which the apply handlers test.
    const QSignalBlocker block(categories_);
    showing_ = true;
    const KeyAssignment& code = shown.code;
    int page = -1;
    // Tested before the type, so a key that holds its default shows the default page even if the
    // code would fit another one, such as an ordinary keyboard key.
    if (shown == defaults_) {
        page = kDefault;
    } else {
        switch (code.type) {
            case type::kNothing:
                page = kDefault;
                break;
            case type::kMouseButton:
                page = kMouseButton;
                selectCode("keyset_mousekey_combo", code);
                break;
            case type::kMouseMove:
            case type::kWheel: {
                // Movement and wheel share one layout: param1 packs delay and speed, param2 the
                // direction and the amount. Only the prefix of the control names and the unpacking
                // of the amount differ.
                const bool move = code.type == type::kMouseMove;
                page = move ? kMouseMove : kWheel;
                const std::string p = move ? "keyset_mouseswing" : "keyset_mousewheel";
                setNumber((p + "_delay_edit").c_str(), profile::DelayOf(code.param1));
                setNumber((p + "_speed_edit").c_str(), profile::SpeedOf(code.param1));
                if (QComboBox* direction = combo((p + "_combo").c_str())) {
                    direction->setCurrentIndex(profile::IsSecondDirection(code.param2) ? 1 : 0);
                }
                setNumber((p + "_num_edit").c_str(), move ? profile::MoveDistanceOf(code.param2)
                                                          : profile::WheelCountOf(code.param2));
                break;
            }
            case type::kDpiStep:
                page = kResolution;
                selectCode("keyset_mousedpi_combo", code);
                break;
            case type::kRapidFire:
                page = kRapidFire;
                setNumber("keyset_mousefire_interval_edit", code.param1);
                setNumber("keyset_mousefire_num_edit", code.param2);
                break;
            case type::kKeyboard:
                // This value marks a shortcut and has to be tested first: 0x10 is 16, which also
                // lies in the modifier range of 1 to 128 below.
                if (code.param1 == 0x10) {
                    page = kShortcut;
                    selectCode("keyset_combokey_combo", code);
                    break;
                }
                page = kKeyboardKey;
                if (code.param1 >= 1 && code.param1 <= 128) {
                    const auto keys = profile::KeyCodeTable();
                    // If param1 matches none of the modifier rows, the "none" box is checked.
                    int box = 0;
                    for (int r = 0; r < kModifierRows; ++r) {
                        if (keys[static_cast<size_t>(r)].code.param1 == code.param1) {
                            box = boxOfModifierRow(r);
                            break;
                        }
                    }
                    SetModifierCheck(box);
                    const int row = profile::FindKeyByCode({type::kKeyboard, 0, code.param2});
                    // A key not found, or one that is itself a modifier, leaves the key box empty;
                    // only rows from 8 on have a name to show here.
                    SetKeyName(row >= kModifierRows ? keys[static_cast<size_t>(row)].name : "");
                } else if (code.param1 == 0) {
                    const int row = profile::FindKeyByCode({type::kKeyboard, 0, code.param2});
                    if (row >= 0) {
                        SetModifierCheck(0);
                        SetKeyName(profile::KeyCodeTable()[static_cast<size_t>(row)].name);
                    } else {
                        SetModifierCheck(-1);
                        SetKeyName("");
                        // The table does not know this key, so the current code is emptied to
                        // match the empty key box. When called from SetKey, `shown` is current_
                        // itself and changes along with it; nothing below reads it again.
                        current_.code.param1 = 0;
                        current_.code.param2 = 0;
                    }
                }
                break;
            case type::kConsumer:
                page = kMedia;
                selectCode("keyset_media_combo", code);
                break;
            case type::kSystem:
                page = kSystem;
                selectCode("keyset_system_combo", code);
                break;
            case type::kMacro:
            case type::kMacroRepeat: {
                page = kMacro;
                QComboBox* macros = combo("keyset_macro_combo");
                QComboBox* mode = combo("keyset_macro_over_combo");
                // The macro may have been deleted since the key was set. The macro combo then
                // shows no selection, and neither does the mode unless the code repeats.
                const bool exists = code.param1 < macroCount();
                const bool repeat = code.type == type::kMacroRepeat;
                if (macros && mode) {
                    macros->setCurrentIndex(exists ? code.param1 : -1);
                    if (repeat) {
                        mode->setCurrentIndex(kRepeatItem);
                    } else {
                        mode->setCurrentIndex(exists ? code.param2 : -1);
                    }
                }
                if (repeat) {
                    setNumber("keyset_macro_cycle_edit", code.param2);
                }
                // Comes after the mode is set, because that change may already have shown the
                // repeat box; for a macro that is not in the list it is hidden again.
                repeatLayout_->setVisible(repeat && exists);
                break;
            }
            case type::kRecoil:
                page = kRecoil;
                if (QComboBox* recoil = combo("keyset_gunkey_combo")) {
                    // A gun number beyond the items shows as no selection.
                    recoil->setCurrentIndex(code.param1 < recoil->count() ? code.param1 : -1);
                }
                break;
            case type::kNoMeaning:
                page = kShortcut;
                break;
            default:
                break;
        }
    }
    // The item is -1 for a type the switch does not know, and also for a category this panel was
    // built without. In both cases the whole category area is hidden.
    const int item = page < 0 ? -1 : CategoryItemIndex(page);
    categoryArea_->setVisible(item >= 0);
    // With no category the code is one the panel cannot edit: applying keeps it as it is.
    categories_->setCurrentIndex(item);
    if (item >= 0) {
        showPage(page);
    }
    showing_ = false;
}

void CKeySetControlUI::showPage(int page) {
    showOnScreenKeyboard(page == kKeyboardKey);
    pages_->setCurrentIndex(page);
}

void CKeySetControlUI::showOnScreenKeyboard(bool on) {
    // Compares with the keyboard's own hidden flag, so a repeated call sends no second signal and
    // the listeners see shown and hidden in turn.
    if (on == !onScreenKeyboard_->isHidden()) {
        return;
    }
    if (on) {
        // The signal goes out before the keyboard appears, and when hiding only after it has gone.
        // At both moments the keyboard does not count in the panel's size.
        emit onScreenKeyboardShown(true);
        onScreenKeyboard_->setVisible(true);
    } else {
        onScreenKeyboard_->setVisible(false);
        emit onScreenKeyboardShown(false);
    }
}

void CKeySetControlUI::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Another panel takes the place: it has the picture back, and the keyboard, which
    // would still count in the place's size, goes.
    if (!event->spontaneous()) {
        // A spontaneous hide comes from the window system, as when the window is minimised; the
        // keyboard then stays for when the window returns.
        showOnScreenKeyboard(false);
    }
}

void CKeySetControlUI::categoryChosen(int item) {
    const int category = CategoryOfItem(item);
    if (category < 0) {
        return;
    }
    if (category == kKeyboardKey) {
        SetKeyName("");
        SetModifierCheck(-1);
    }
    if (category == kMacro) {
        showRepeatCount();
    }
    showPage(category);
}

void CKeySetControlUI::showRepeatCount() {
    const QComboBox* mode = combo("keyset_macro_over_combo");
    repeatLayout_->setVisible(mode && mode->currentIndex() == kRepeatItem);
}

void CKeySetControlUI::chooseCategory(int category) {
    const int item = CategoryItemIndex(category);
    if (item >= 0) {
        // setCurrentIndex does not send activated, so the handler has to be called directly to
        // turn the page.
        categories_->setCurrentIndex(item);
        categoryChosen(item);
    }
}

int CKeySetControlUI::selectedCategory() const {
    return CategoryOfItem(categories_->currentIndex());
}

// Not a plain getter: the result becomes current_, so a second call starts from the first one's
// outcome. Starting from a copy of current_ also means that a case which sets nothing leaves the
// code as it was.
profile::KeyRecord CKeySetControlUI::GetAssignment() {
    KeyHalf result = current_;
    KeyAssignment& code = result.code;
    const auto delaySpeed = [this](const std::string& p) {
        return profile::PackDelaySpeed(number((p + "_delay_edit").c_str()),
                                       number((p + "_speed_edit").c_str()));
    };
    // True for the second item of a direction combo; a missing combo or no selection counts as the
    // first direction.
    const auto second = [this](const char* name) {
        const QComboBox* c = combo(name);
        return c && c->currentIndex() == 1;
    };
    switch (selectedCategory()) {
        case kMouseButton:
            code = selectedCode("keyset_mousekey_combo");
            break;
        case kMouseMove:
            code = {type::kMouseMove, delaySpeed("keyset_mouseswing"),
                    profile::PackMoveDistance(number("keyset_mouseswing_num_edit"),
                                              second("keyset_mouseswing_combo"))};
            break;
        case kWheel:
            code = {type::kWheel, delaySpeed("keyset_mousewheel"),
                    profile::PackWheelCount(number("keyset_mousewheel_num_edit"),
                                            second("keyset_mousewheel_combo"))};
            break;
        case kResolution:
            code = selectedCode("keyset_mousedpi_combo");
            break;
        case kMedia:
            code = selectedCode("keyset_media_combo");
            break;
        case kSystem:
            code = selectedCode("keyset_system_combo");
            break;
        case kShortcut:
            code = selectedCode("keyset_combokey_combo");
            break;
        case kRapidFire: {
            const int entered = number("keyset_mousefire_interval_edit");
            const int interval = profile::FireIntervalOf(entered);
            // An interval under the minimum is replaced by the one really used, and the box is
            // corrected so that it shows what the code holds.
            if (entered < profile::kMinFireInterval) {
                setNumber("keyset_mousefire_interval_edit", interval);
            }
            code = profile::RapidFireCode(interval, number("keyset_mousefire_num_edit"));
            break;
        }
        case kKeyboardKey: {
            const QLineEdit* name = edit("keyset_keyboard_text_edit");
            const bool empty = !name || name->text().isEmpty();
            // The modifier comes from the boxes and the key from current_, where SetCapturedKey
            // put it. With an empty key box param2 is 0, which leaves a modifier on its own or no
            // key at all.
            code = {type::kKeyboard, modifierBitOfBox(GetModifierCheck()),
                    empty ? uint8_t{0} : current_.code.param2};
            break;
        }
        case kMacro: {
            const QComboBox* macros = combo("keyset_macro_combo");
            const QComboBox* mode = combo("keyset_macro_over_combo");
            // With no macro selected the current code stays, so a key whose macro is missing from
            // the list is not changed merely by being read.
            if (macros && macros->currentIndex() >= 0 && macros->count() > 0 && mode) {
                // With no mode selected the first one, once, is taken.
                const int item = std::max(mode->currentIndex(), 0);
                const auto index = static_cast<uint8_t>(macros->currentIndex());
                code = item == kRepeatItem
                           ? KeyAssignment{type::kMacroRepeat, index,
                                           static_cast<uint8_t>(number("keyset_macro_cycle_edit"))}
                           : KeyAssignment{type::kMacro, index, static_cast<uint8_t>(item)};
            }
            break;
        }
        case kRecoil: {
            const QComboBox* recoil = combo("keyset_gunkey_combo");
            code = {type::kRecoil, static_cast<uint8_t>(recoil ? recoil->currentIndex() : 0), 0};
            break;
        }
        case kDefault:
            // Takes the whole default half and not just its code, so that ShowAssignment finds it
            // equal to defaults_ the next time.
            result = defaults_;
            break;
        default:
            break;  // no category: the current code stays
    }
    // The default half replaced every field above; the key this assignment belongs to must stay
    // the same.
    result.key = current_.key;
    current_ = result;
    return {current_, defaults_};
}

void CKeySetControlUI::ResetControls() {
    const auto first = [this](const char* name) {
        if (QComboBox* c = combo(name)) {
            c->setCurrentIndex(c->count() > 0 ? 0 : -1);
        }
    };
    for (const char* name : {"keyset_mousekey_combo", "keyset_mousedpi_combo", "keyset_media_combo",
                             "keyset_system_combo", "keyset_macro_combo", "keyset_macro_over_combo",
                             "keyset_gunkey_combo", "keyset_combokey_combo"}) {
        first(name);
    }
    setNumber("keyset_mousefire_interval_edit", 50);
    setNumber("keyset_mousefire_num_edit", 2);
    setNumber("keyset_macro_cycle_edit", 1);
    showRepeatCount();
}

void CKeySetControlUI::EnableButtons(bool on) {
    // "key_butt_prosave" is not in the list and keeps its state.
    for (const char* name : {"key_butt_keysave", "key_butt_keydefalut", "key_butt_keycancel"}) {
        if (QWidget* button = control(QString::fromLatin1(name))) {
            button->setEnabled(on);
        }
    }
}

// Checks one box and clears the others by hand, as the boxes are in no exclusive group; -1, or any
// other index without a box, clears them all.
void CKeySetControlUI::SetModifierCheck(int index) {
    for (int i = 0; i < kModifierBoxes; ++i) {
        if (auto* box = qobject_cast<QAbstractButton*>(control(boxName(i)))) {
            box->setChecked(i == index);
        }
    }
}

int CKeySetControlUI::GetModifierCheck() const {
    for (int i = 0; i < kModifierBoxes; ++i) {
        if (const auto* box = qobject_cast<QAbstractButton*>(control(boxName(i)));
            box && box->isChecked()) {
            return i;
        }
    }
    return -1;
}

void CKeySetControlUI::ShowFocusNote(bool shown) {
    if (QWidget* note = findChild<QWidget*>(QStringLiteral("keyset_focus_note"))) {
        note->setVisible(shown);
    }
}

void CKeySetControlUI::SetKeyName(std::string_view languageKey) {
    if (QLineEdit* name = edit("keyset_keyboard_text_edit")) {
        // The name follows a change of language, as the panel's own texts do.
        ui::SetTextId(name, idOf(languageKey));
        if (languageKey.empty()) {
            name->clear();
        }
    }
    // The on-screen keyboard marks the key the box names.
    if (onScreenKeyboard_) {
        onScreenKeyboard_->markKey(languageKey.empty() ? -1 : profile::FindKeyByName(languageKey));
    }
}

int CKeySetControlUI::CategoryItemIndex(int category) const {
    // The item data was stored as text, so the search uses text too; a category without an item
    // gives -1.
    return categories_->findData(QString::number(category));
}

int CKeySetControlUI::CategoryOfItem(int item) const {
    if (item < 0 || item >= categories_->count()) {
        return -1;
    }
    bool ok = false;
    const int category = categories_->itemData(item).toString().toInt(&ok);
    return ok ? category : -1;
}

void CKeySetControlUI::SetCapturedKey(uint8_t scanCode, bool extended) {
    const int row = profile::FindCapturedKey(scanCode, extended);
    if (row < 0) {
        return;
    }
    const profile::KeyCodeRow& key = profile::KeyCodeTable()[static_cast<size_t>(row)];
    if (row < kModifierRows) {
        SetModifierCheck(boxOfModifierRow(row));
        SetKeyName("");
        current_.code = key.code;
        return;
    }
    SetKeyName(key.name);
    if (GetModifierCheck() < 0) {
        SetModifierCheck(0);
    }
    current_.code = {type::kKeyboard, modifierBitOfBox(GetModifierCheck()), key.code.param2};
    // The box takes one key (with its modifiers): then the keyboard goes on to Apply, as
    // Tab, which the box takes as a key too, could not leave it.
    const QLineEdit* box = edit("keyset_keyboard_text_edit");
    QWidget* apply = findChild<QWidget*>(QStringLiteral("key_butt_keysave"));
    if (box && box->hasFocus() && apply && apply->isVisible() && apply->isEnabled()) {
        apply->setFocus(Qt::TabFocusReason);
    }
}

}  // namespace halvex::panels
