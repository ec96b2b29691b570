#include "panels/on_screen_keyboard.h"

#include <QFontMetrics>
#include <QResizeEvent>
#include <algorithm>
#include <array>

#include "profile/key_codes.h"

namespace halvex::panels {

namespace {

constexpr int kRowHeight = 30;  // pixels
constexpr int kLineGap = 6;     // pixels, below the function keys and above the last line
constexpr int kMinQuarter = 8;  // pixels: narrower, and labels stop being legible
constexpr int kQuarter = 10;

// An empty name makes a place that only moves the next key along; the constructor makes no button
// for it.
constexpr KeyPlace Gap(int width) {
    return {"", width, 1};
}

// 60 quarters of main block, 2 of gap, 12 of navigation keys, 2 of gap, 16 of keypad.
constexpr std::array kFunctionLine{
    KeyPlace{"keyboard_key_Esc"},
    Gap(4),
    KeyPlace{"keyboard_key_F1"},
    KeyPlace{"keyboard_key_F2"},
    KeyPlace{"keyboard_key_F3"},
    KeyPlace{"keyboard_key_F4"},
    Gap(2),
    KeyPlace{"keyboard_key_F5"},
    KeyPlace{"keyboard_key_F6"},
    KeyPlace{"keyboard_key_F7"},
    KeyPlace{"keyboard_key_F8"},
    Gap(2),
    KeyPlace{"keyboard_key_F9"},
    KeyPlace{"keyboard_key_F10"},
    KeyPlace{"keyboard_key_F11"},
    KeyPlace{"keyboard_key_F12"},
    Gap(2),
    KeyPlace{"keyboard_key_Print Scr"},
    KeyPlace{"keyboard_key_Scroll Lock"},
    KeyPlace{"keyboard_key_Pause"},
};
// Thirteen keys of 4 quarters and a BackSpace of 8 make the 60 of the main block; a key without a
// width takes 4.
constexpr std::array kDigitLine{
    KeyPlace{"keyboard_key_`"},
    KeyPlace{"keyboard_key_1"},
    KeyPlace{"keyboard_key_2"},
    KeyPlace{"keyboard_key_3"},
    KeyPlace{"keyboard_key_4"},
    KeyPlace{"keyboard_key_5"},
    KeyPlace{"keyboard_key_6"},
    KeyPlace{"keyboard_key_7"},
    KeyPlace{"keyboard_key_8"},
    KeyPlace{"keyboard_key_9"},
    KeyPlace{"keyboard_key_0"},
    KeyPlace{"keyboard_key_-"},
    KeyPlace{"keyboard_key_="},
    KeyPlace{"keyboard_key_BackSpace", 8},
    Gap(2),
    KeyPlace{"keyboard_key_Insert"},
    KeyPlace{"keyboard_key_Home"},
    KeyPlace{"keyboard_key_Page Up"},
    Gap(2),
    KeyPlace{"keyboard_key_Num Lock"},
    KeyPlace{"keyboard_key_Num /"},
    KeyPlace{"keyboard_key_Num *"},
    KeyPlace{"keyboard_key_Num -"},
};
// Num + is two lines high, so the home line leaves its last 4 quarters free below it.
constexpr std::array kUpperLine{
    KeyPlace{"keyboard_key_Tab", 6},
    KeyPlace{"keyboard_key_Q"},
    KeyPlace{"keyboard_key_W"},
    KeyPlace{"keyboard_key_E"},
    KeyPlace{"keyboard_key_R"},
    KeyPlace{"keyboard_key_T"},
    KeyPlace{"keyboard_key_Y"},
    KeyPlace{"keyboard_key_U"},
    KeyPlace{"keyboard_key_I"},
    KeyPlace{"keyboard_key_O"},
    KeyPlace{"keyboard_key_P"},
    KeyPlace{"keyboard_key_["},
    KeyPlace{"keyboard_key_]"},
    KeyPlace{"keyboard_key_xiegang", 6},
    Gap(2),
    KeyPlace{"keyboard_key_Delete"},
    KeyPlace{"keyboard_key_End"},
    KeyPlace{"keyboard_key_Page Down"},
    Gap(2),
    KeyPlace{"keyboard_key_Num 7"},
    KeyPlace{"keyboard_key_Num 8"},
    KeyPlace{"keyboard_key_Num 9"},
    KeyPlace{"keyboard_key_Num +", 4, 2},
};
// The gap of 16 spans the navigation block and the gaps on both sides of it: 2 + 12 + 2.
constexpr std::array kHomeLine{
    KeyPlace{"keyboard_key_Caplk", 7}, KeyPlace{"keyboard_key_A"},
    KeyPlace{"keyboard_key_S"},        KeyPlace{"keyboard_key_D"},
    KeyPlace{"keyboard_key_F"},        KeyPlace{"keyboard_key_G"},
    KeyPlace{"keyboard_key_H"},        KeyPlace{"keyboard_key_J"},
    KeyPlace{"keyboard_key_K"},        KeyPlace{"keyboard_key_L"},
    KeyPlace{"keyboard_key_;"},        KeyPlace{"keyboard_key_'"},
    KeyPlace{"keyboard_key_Enter", 9}, Gap(16),
    KeyPlace{"keyboard_key_Num 4"},    KeyPlace{"keyboard_key_Num 5"},
    KeyPlace{"keyboard_key_Num 6"},
};
// Each gap of 6 is a block gap of 2 and an empty navigation key of 4, which puts Up above Down.
constexpr std::array kLowerLine{
    KeyPlace{"keyboard_key_LShift", 9},
    KeyPlace{"keyboard_key_Z"},
    KeyPlace{"keyboard_key_X"},
    KeyPlace{"keyboard_key_C"},
    KeyPlace{"keyboard_key_V"},
    KeyPlace{"keyboard_key_B"},
    KeyPlace{"keyboard_key_N"},
    KeyPlace{"keyboard_key_M"},
    KeyPlace{"keyboard_key_<"},
    KeyPlace{"keyboard_key_."},
    KeyPlace{"keyboard_key_/"},
    KeyPlace{"keyboard_key_RShift", 11},
    Gap(6),
    KeyPlace{"keyboard_key_Up"},
    Gap(6),
    KeyPlace{"keyboard_key_Num 1"},
    KeyPlace{"keyboard_key_Num 2"},
    KeyPlace{"keyboard_key_Num 3"},
    KeyPlace{"keyboard_key_Num Enter", 4, 2},
};
constexpr std::array kSpaceLine{
    KeyPlace{"keyboard_key_LCtrl", 5},
    KeyPlace{"keyboard_key_LWin", 5},
    KeyPlace{"keyboard_key_LAlt", 5},
    KeyPlace{"keyboard_key_Space", 25},
    KeyPlace{"keyboard_key_RAlt", 5},
    KeyPlace{"keyboard_key_RWin", 5},
    KeyPlace{"keyboard_key_App", 5},
    KeyPlace{"keyboard_key_RCtrl", 5},
    Gap(2),
    KeyPlace{"keyboard_key_Left"},
    KeyPlace{"keyboard_key_Down"},
    KeyPlace{"keyboard_key_Right"},
    Gap(2),
    KeyPlace{"keyboard_key_Num 0", 8},
    KeyPlace{"keyboard_key_Decimal"},
};
// Keys of ISO, Japanese, Brazilian and Korean layouts.
constexpr std::array kOtherLayoutsLine{
    KeyPlace{"keyboard_key_K45", 6},  KeyPlace{"keyboard_key_K56", 6},
    KeyPlace{"keyboard_key_K14", 6},  KeyPlace{"keyboard_key_K107", 6},
    KeyPlace{"keyboard_key_K131", 7}, KeyPlace{"keyboard_key_K132", 6},
    KeyPlace{"keyboard_key_K133", 6}, KeyPlace{"keyboard_key_K150", 6},
    KeyPlace{"keyboard_key_K151", 7},
};

const std::array<std::span<const KeyPlace>, 7> kLines{
    kFunctionLine, kDigitLine, kUpperLine, kHomeLine, kLowerLine, kSpaceLine, kOtherLayoutsLine,
};

int lineTop(int line) {
    const int last = static_cast<int>(kLines.size()) - 1;
    return line * kRowHeight + (line >= 1 ? kLineGap : 0) + (line >= last ? kLineGap : 0);
}

}  // namespace

std::span<const std::span<const KeyPlace>> OnScreenKeyboard::Layout() {
    return kLines;
}

OnScreenKeyboard::OnScreenKeyboard(Translate translate, QWidget* parent)
    : QWidget(parent), translate_(std::move(translate)) {
    for (size_t line = 0; line < kLines.size(); ++line) {
        int x = 0;
        for (const KeyPlace& place : kLines[line]) {
            const int row = place.name.empty() ? -1 : profile::FindKeyByName(place.name);
            if (row >= 0) {
                Key key;
                key.row = row;
                key.x = x;
                key.line = static_cast<int>(line);
                key.width = place.width;
                key.height = place.height;
                key.button = new QPushButton(this);  // owned by this
                key.button->setObjectName(QString::fromUtf8(
                    place.name.data(), static_cast<qsizetype>(place.name.size())));
                key.button->setCheckable(true);
                key.button->setFocusPolicy(Qt::NoFocus);  // the key box keeps the focus
                connect(key.button, &QPushButton::clicked, this,
                        [this, row] { emit keyClicked(row); });
                keys_.push_back(key);
            }
            x += place.width;
        }
        quarters_ = std::max(quarters_, x);
    }
    lines_ = static_cast<int>(kLines.size());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    nameKeys();
}

void OnScreenKeyboard::nameKeys() {
    const auto table = profile::KeyCodeTable();
    for (Key& key : keys_) {
        const std::string_view name = table[static_cast<size_t>(key.row)].name;
        key.text = translate_ ? translate_(name)
                              : QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
        key.button->setToolTip(key.text);
    }
}

void OnScreenKeyboard::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        nameKeys();
        if (placed_) {
            place();
        }
    }
}

QPushButton* OnScreenKeyboard::keyButton(std::string_view name) const {
    const QString wanted = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    for (const Key& key : keys_) {
        if (key.button->objectName() == wanted) {
            return key.button;
        }
    }
    return nullptr;
}

// Leaves only the given row checked; -1 clears the keyboard, as stored rows start at 0. A click
// toggles a checkable button by itself, so the mark is right again only after the next call.
void OnScreenKeyboard::markKey(int row) {
    for (const Key& key : keys_) {
        key.button->setChecked(key.row == row);
    }
}

QSize OnScreenKeyboard::sizeHint() const {
    // At 92 quarters this asks for 920 pixels by 222, and minimumSizeHint() for 736.
    return {quarters_ * kQuarter, lineTop(lines_)};
}

QSize OnScreenKeyboard::minimumSizeHint() const {
    return {quarters_ * kMinQuarter, lineTop(lines_)};
}

void OnScreenKeyboard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void OnScreenKeyboard::place() {
    if (quarters_ == 0) {
        return;
    }
    placed_ = true;
    // Whole pixels per quarter, the picture centred in what is left over.
    const int quarter = std::max(1, width() / quarters_);
    const int left = (width() - quarter * quarters_) / 2;
    for (const Key& key : keys_) {
        const QRect box(left + key.x * quarter + 1, lineTop(key.line) + 1, key.width * quarter - 2,
                        key.height * kRowHeight - 2);
        key.button->setGeometry(box);
        // Two words go on two lines when one line is too narrow for them.
        QString text = key.text;
        const QFontMetrics metrics = key.button->fontMetrics();
        if (metrics.horizontalAdvance(text) > box.width() - 4 && text.contains(QLatin1Char(' '))) {
            text.replace(text.indexOf(QLatin1Char(' ')), 1, QLatin1Char('\n'));
        }
        key.button->setText(text);
    }
}

}  // namespace halvex::panels
