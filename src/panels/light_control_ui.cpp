#include "panels/light_control_ui.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QListView>
#include <QStackedWidget>
#include <algorithm>

#include "platform/trace.h"
#include "profile/light_capabilities.h"
#include "ui/skin/color_palette.h"
#include "ui/skin/control_style.h"
#include "ui/skin/controls.h"

namespace halvex::panels {

namespace {

using profile::EffectCapabilities;
namespace lc = profile::light_control;
namespace kind = profile::light_kind;

// Controls of the lighting colour.
constexpr char kEffectCombo[] = "light_combo_modeSelect";
constexpr char kBrightnessSlider[] = "deng_light_slider";
constexpr char kSpeedSlider[] = "deng_speed_slider";
// These arrays are indexed by channel number, so their order must stay red, green, blue, the order
// channelOf and colourOfEdits also count on.
constexpr const char* kColourEdits[3] = {"deng_edit_R", "deng_edit_G", "deng_edit_B"};
constexpr const char* kChannelSliders[3] = {"R_light_slider", "G_light_slider", "B_light_slider"};
constexpr const char* kChannelLabels[3] = {"R_light_label", "G_light_label", "B_light_label"};
constexpr const char* kChannelFormats[3] = {"R %1", "G %1", "B %1"};
constexpr char kPalette[] = "deng_Color_Pallet";
constexpr char kColourButton[] = "deng_colordp_btn";
// A prefix, not a complete name: the preset's number is appended, so preset 3 is "color_option_3".
constexpr char kPreset[] = "color_option_";
constexpr char kSevenColour[] = "deng_7color_check";
constexpr char kFirstDirection[] = "deng_FXL_check";
constexpr char kSecondDirection[] = "deng_FXR_check";
constexpr char kSubEffectCombo[] = "light_combo_ZZCCmodeSelect";
constexpr char kCustomCombo[] = "light_combo_custommodeSelect";
constexpr char kSameMode[] = "deng_same_mode";

// Layouts switched per effect.
constexpr char kEffectLayout[] = "lighteffect_layout";
constexpr char kColourLayout[] = "deng_color_layout";
constexpr char kPaletteLayout[] = "colorpallet_layout";
constexpr char kBrightnessLayout[] = "deng_light_layout";
constexpr char kSpeedLayout[] = "deng_speed_layout";
constexpr char kDirectionLayout[] = "deng_fx_layout";
constexpr char kCustomLayout[] = "lightcustom_layout";
constexpr char kSubEffectLayout[] = "light_combo_ZZCCmodeSelectLayout";
constexpr char kColourArea[] = "light_color_layout";
constexpr char kAudioModeLayout[] = "light_combo_AudiomodeSelectLayout";
// Page 0 is the one applyBase selects for ordinary effects, page 1 the one applyLayout selects for
// music effects.
constexpr char kColourTabs[] = "light_color_tablayout";

// The music light.
constexpr char kAudioModeCombo[] = "light_combo_audiomodeSelect";
constexpr char kAudioSevenColour[] = "deng_7audiocolor_check";
constexpr char kBackgroundCheck[] = "audio_BkColor_check";
constexpr char kForegroundCheck[] = "audio_FgColor_check";
constexpr const char* kAudioEdits[3] = {"deng_audioedit_R", "deng_audioedit_G", "deng_audioedit_B"};
constexpr char kAudioPalette[] = "deng_audioColor_Pallet";
constexpr char kAudioButton[] = "deng_audiocolordp_btn";
constexpr char kAudioPreset[] = "audiocolor_option_";
constexpr char kAudioColourLayout[] = "light_audiocolor_layout";
constexpr char kAudioPaletteLayout[] = "audiocolorpallet_layout";

// The music mode whose rendering brings its own colours.
constexpr int kAudioModeWithoutColours = 3;

// The mouse pad and headset effects that may be applied to every device at once.
constexpr int kSameModePositions[] = {1, 2, 3, 4, 8};

void note(const std::string& text) {
    trace::line(trace::Category::Ui, text);
}

// Red, green and blue fill the low 24 bits from the top down: 0x12, 0x34, 0x56 give 0x123456
// there, with kOpaque added above them.
uint32_t argbOf(uint8_t red, uint8_t green, uint8_t blue) {
    return CLightControlUI::kOpaque | uint32_t{red} << 16 | uint32_t{green} << 8 | blue;
}

// The inverse of argbOf for one channel: the shift is 16, 8 or 0 for channels 0, 1 and 2, and the
// cast drops the bits above. Channel 1 of 0x123456 is 0x34.
uint8_t channelOf(uint32_t argb, int channel) {
    return static_cast<uint8_t>(argb >> (16 - 8 * channel));
}

// fromRgba keeps the alpha bits; the QColor constructor that takes a QRgb would ignore them and
// make every colour opaque.
QColor colourOf(uint32_t argb) {
    return QColor::fromRgba(argb);
}

// An edit's number brought into a colour channel.
int channelValue(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // Numbers outside a channel are clamped, "300" to 255 and "-5" to 0. Text that toInt rejects
    // gives 0, and that includes an empty edit and a number too large for an int.
    return ok ? std::clamp(value, 0, 255) : 0;
}

void setSlider(QWidget* control, int value) {
    if (auto* slider = qobject_cast<QAbstractSlider*>(control)) {
        // Signals are blocked so that filling the slider is not reported as a move by the user.
        // setValue limits the value to the slider's range, so the range must be set first.
        const QSignalBlocker quiet(slider);
        slider->setValue(value);
    }
}

int sliderValue(const QWidget* control) {
    const auto* slider = qobject_cast<const QAbstractSlider*>(control);
    return slider ? slider->value() : 0;
}

void setChecked(QWidget* control, bool on) {
    if (control) {
        ui::SetSelected(control, on, false);
    }
}

// A missing control counts as not checked.
bool checked(const QWidget* control) {
    return control && ui::IsSelected(control);
}

// Gives 0 when the control is missing or has no valid colour. That is transparent black, so it
// differs from a real opaque black.
uint32_t backgroundOf(const QWidget* control) {
    if (!control) {
        return 0;
    }
    const QColor colour = ui::controlColor(control, ui::kBkColor);
    return colour.isValid() ? colour.rgba() : 0;
}

}  // namespace

CLightControlUI::CLightControlUI(QWidget* parent) : QWidget(parent) {
    setProperty("skinClass", QString::fromLatin1(kFactoryName));
    // A QWidget subclass does not paint a style sheet background by itself; this attribute makes
    // it do so.
    setAttribute(Qt::WA_StyledBackground, true);
}

void CLightControlUI::InitControls() {
    for (const char* name : {kSubEffectCombo, kCustomCombo, kAudioModeCombo}) {
        auto* combo = qobject_cast<QComboBox*>(control(name));
        if (!combo) {
            continue;
        }
        for (int i = 0; i < combo->count(); ++i) {
            QString key = combo->itemData(i).toString();
            if (key.isEmpty()) {
                key = combo->itemText(i);
                combo->setItemData(i, key);
            }
            // Shown in the language chosen, also after a switch.
            ui::SetItemTextId(combo, i, key);
            combo->setItemData(i, QSize(0, kItemHeight), Qt::SizeHintRole);
        }
    }
}

// Looks a child up by name at any depth and remembers it. Only hits are remembered, so a control
// created after a failed lookup is still found next time. An entry that has become null is
// searched for again and replaced.
QWidget* CLightControlUI::control(const QString& name) const {
    if (const auto it = controls_.constFind(name); it != controls_.constEnd() && *it) {
        return *it;
    }
    QWidget* found = findChild<QWidget*>(name);
    if (found) {
        controls_.insert(name, found);
    }
    return found;
}

// Disabling a container widget disables its descendants too, which is how one call with a layout
// name covers a whole group. A missing control is ignored, as in setShown.
void CLightControlUI::setEnabled(const char* name, bool on) {
    if (QWidget* c = control(name)) {
        c->setEnabled(on);
    }
}

void CLightControlUI::setShown(const char* name, bool on) {
    if (QWidget* c = control(name)) {
        c->setVisible(on);
    }
}

// --- effect list and record -----------------------------------------------------------

void CLightControlUI::SetDeviceKind(int type) {
    kind_ = type;
    // The mouse knows music modes 0, 1, 3 and 5 only.
    if (auto* combo = qobject_cast<QComboBox*>(control(kAudioModeCombo))) {
        if (auto* view = qobject_cast<QListView*>(combo->view())) {
            for (int row = 0; row < combo->count(); ++row) {
                // Rows are hidden, not removed, so a row number stays equal to the music mode: for
                // the mouse, rows 2 and 4 vanish but mode 5 is still row 5. For other kinds every
                // row is shown again, which undoes an earlier call for a mouse.
                const bool known =
                    type != kind::kMouse || row == 0 || row == 1 || row == 3 || row == 5;
                view->setRowHidden(row, !known);
            }
        }
    }
}

void CLightControlUI::SetEffectList(const std::vector<std::string>& names,
                                    const std::vector<int>& visible, int brightnessMax,
                                    int speedMax) {
    if (auto* combo = qobject_cast<QComboBox*>(control(kEffectCombo))) {
        const QSignalBlocker quiet(combo);
        combo->clear();
        for (size_t i = 0; i < names.size(); ++i) {
            const QString key = QString::fromStdString(names[i]);
            ui::AddItemWithTextId(combo, key, key);
            combo->setItemData(static_cast<int>(i), QSize(0, kItemHeight), Qt::SizeHintRole);
        }
        if (auto* view = qobject_cast<QListView*>(combo->view())) {
            for (size_t i = 0; i < names.size(); ++i) {
                const bool shown = i < visible.size() && visible[i] != 0;
                view->setRowHidden(static_cast<int>(i), !shown);
            }
        }
    }
    if (auto* slider = qobject_cast<QAbstractSlider*>(control(kBrightnessSlider))) {
        const QSignalBlocker quiet(slider);
        slider->setRange(0, std::max(brightnessMax, 0));
    }
    if (auto* slider = qobject_cast<QAbstractSlider*>(control(kSpeedSlider))) {
        const QSignalBlocker quiet(slider);
        slider->setRange(0, std::max(speedMax, 0));
    }
}

// Shows a whole record. SetEffectList has to come first, because the effect is selected by its
// position in that list, and brightness and speed are cut to the slider ranges set there.
void CLightControlUI::SetLightInfo(const profile::LightInfoRecord& record) {
    SelectEffect(record.selectItem);
    SetBrightness(record.light);
    SetSpeed(record.speed);
    const uint32_t colour = argbOf(record.red, record.green, record.blue);
    ShowColor(colour);
    SetMultiColor(record.multiColor != 0);
    SetSubEffect(record.zzccLedMode);
    SetDirection(record.fx);
    applyLayout(record.selectItem);
}

void CLightControlUI::SelectEffect(int index) {
    if (QWidget* combo = control(kEffectCombo)) {
        ui::SelectItem(combo, index, false);
    }
    // The layout follows the index passed in, not what the combo reports, so it is applied even
    // when the combo is missing. ApplySelectedLayout is the counterpart that asks the combo.
    applyLayout(index);
}

int CLightControlUI::GetEffectIndex() const {
    const QWidget* combo = control(kEffectCombo);
    // -1 stands for a missing combo here, as in GetSubEffect and GetCustomGroup.
    return combo ? ui::GetCurSel(combo) : -1;
}

void CLightControlUI::ApplySelectedLayout() {
    applyLayout(GetEffectIndex());
}

void CLightControlUI::SetBrightness(int value) {
    setSlider(control(kBrightnessSlider), value);
}

int CLightControlUI::GetBrightness() const {
    return sliderValue(control(kBrightnessSlider));
}

void CLightControlUI::SetSpeed(int value) {
    setSlider(control(kSpeedSlider), value);
}

int CLightControlUI::GetSpeed() const {
    return sliderValue(control(kSpeedSlider));
}

// --- colour ----------------------------------------------------------------------------

void CLightControlUI::SetColorText(int channel, const QString& text) {
    // The channel is used as an array index below, so anything outside red to blue is turned away.
    if (channel < kRed || channel > kBlue) {
        return;
    }
    if (QWidget* edit = control(kColourEdits[channel])) {
        // The text is set as given, without a range check; clamping happens when GetEditColor
        // reads the edits.
        ui::SetText(edit, text);
    }
}

QString CLightControlUI::GetColorText(int channel) const {
    if (channel < kRed || channel > kBlue) {
        return {};
    }
    const QWidget* edit = control(kColourEdits[channel]);
    return edit ? ui::GetText(edit) : QString();
}

// Keeps the colour button in step with the palette, and colours it even when there is no palette.
void CLightControlUI::SetPaletteColor(uint32_t argb) {
    if (auto* palette = qobject_cast<ui::ColorPalette*>(control(kPalette))) {
        palette->SelectColor(colourOf(argb));
    }
    SetColorButton(argb);
}

uint32_t CLightControlUI::GetPaletteColor() const {
    const auto* palette = qobject_cast<const ui::ColorPalette*>(control(kPalette));
    // Without a palette the answer is opaque black, whereas the button and preset getters give 0
    // for a missing control.
    return palette ? palette->GetSelectColor().rgba() : kOpaque;
}

void CLightControlUI::SetColorButton(uint32_t argb) {
    if (QWidget* button = control(kColourButton)) {
        ui::setControlColor(button, ui::kBkColor, colourOf(argb));
    }
}

uint32_t CLightControlUI::GetColorButton() const {
    return backgroundOf(control(kColourButton));
}

uint32_t CLightControlUI::GetPresetColor(int n) const {
    return backgroundOf(control(QString::fromLatin1(kPreset) + QString::number(n)));
}

// Serves both the lighting and the music edits, depending on the names passed. Channels are
// written in decimal: 0xFF10A0 gives "255", "16" and "160".
void CLightControlUI::fillChannelEdits(const char* const names[3], uint32_t argb) {
    for (int channel = kRed; channel <= kBlue; ++channel) {
        if (QWidget* edit = control(names[channel])) {
            ui::SetText(edit, QString::number(channelOf(argb, channel)));
        }
    }
}

uint32_t CLightControlUI::colourOfEdits(const char* const names[3]) const {
    uint8_t values[3] = {0, 0, 0};
    for (int channel = kRed; channel <= kBlue; ++channel) {
        const QWidget* edit = control(names[channel]);
        // A missing edit is read like an empty one and gives 0, so the result is a complete opaque
        // colour in any case.
        values[channel] = static_cast<uint8_t>(channelValue(edit ? ui::GetText(edit) : QString()));
    }
    return argbOf(values[0], values[1], values[2]);
}

// Puts one colour into every control that displays the lighting colour: edits, palette, button,
// sliders and labels. Setting them together keeps them in agreement whichever one is read later. A
// red value of 200 makes the label "R 200".
void CLightControlUI::ShowColor(uint32_t argb) {
    fillChannelEdits(kColourEdits, argb);
    SetPaletteColor(argb);
    for (int channel = kRed; channel <= kBlue; ++channel) {
        const int value = channelOf(argb, channel);
        setSlider(control(kChannelSliders[channel]), value);
        if (QWidget* label = control(kChannelLabels[channel])) {
            ui::SetText(label, QString::fromLatin1(kChannelFormats[channel]).arg(value));
        }
    }
}

uint32_t CLightControlUI::GetEditColor() const {
    return colourOfEdits(kColourEdits);
}

void CLightControlUI::SetMultiColor(bool on) {
    setChecked(control(kSevenColour), on);
}

bool CLightControlUI::GetMultiColor() const {
    return checked(control(kSevenColour));
}

// The two checks act as a pair, exactly one being on. Any value other than 1 selects the second,
// so a stored 2 is shown as the second direction and read back by GetDirection as 0.
void CLightControlUI::SetDirection(int fx) {
    setChecked(control(kFirstDirection), fx == 1);
    setChecked(control(kSecondDirection), fx != 1);
}

int CLightControlUI::GetDirection() const {
    return checked(control(kFirstDirection)) ? 1 : 0;
}

void CLightControlUI::SetSubEffect(int index) {
    if (QWidget* combo = control(kSubEffectCombo)) {
        ui::SelectItem(combo, index, false);
    }
}

int CLightControlUI::GetSubEffect() const {
    const QWidget* combo = control(kSubEffectCombo);
    return combo ? ui::GetCurSel(combo) : -1;
}

void CLightControlUI::SetCustomGroup(int index) {
    if (QWidget* combo = control(kCustomCombo)) {
        ui::SelectItem(combo, index, false);
    }
}

int CLightControlUI::GetCustomGroup() const {
    const QWidget* combo = control(kCustomCombo);
    return combo ? ui::GetCurSel(combo) : -1;
}

void CLightControlUI::SetScreenNote(const QString& textId) {
    if (textId == screenNote_) {
        return;
    }
    screenNote_ = textId;
    if (QWidget* label = control("light_screen_note")) {
        if (!textId.isEmpty()) {
            ui::SetTextId(label, textId);
        }
        label->setVisible(!textId.isEmpty());
    }
}

void CLightControlUI::SetExternalControl(const QString& client) {
    if (QWidget* label = control("light_external_client_label")) {
        ui::SetText(label, client);
    }
    setShown("light_external_layout", !client.isEmpty());
}

void CLightControlUI::SetSameModeAllowed(bool allowed) {
    sameModeAllowed_ = allowed;
    // Lays out again at once, because the check for the same mode is only shown or hidden in
    // applyLayout.
    ApplySelectedLayout();
}

// --- layouts ---------------------------------------------------------------------------

void CLightControlUI::setDirectionLabels(const QString& first, const QString& second) {
    ui::SetTextId(control(kFirstDirection), first);
    ui::SetTextId(control(kSecondDirection), second);
}

// Puts back what an earlier effect may have hidden, shown or relabelled, since several steps of
// applyLayout change a control in one direction only. On the keyboard, for example, a sub-effect
// list shown for one effect would otherwise stay visible for the next. Each kind resets its own
// set of controls.
void CLightControlUI::applyBase() {
    switch (kind_) {
        case kind::kKeyboard:
            setShown(kCustomLayout, false);
            setShown(kSameMode, false);
            setEnabled(kDirectionLayout, true);
            setShown(kSpeedLayout, true);
            setShown(kSubEffectLayout, false);
            setEnabled(kColourArea, true);
            setDirectionLabels(QStringLiteral("light_set_right_to_left_text"),
                               QStringLiteral("light_set_left_to_right_text"));
            setShown(kAudioModeLayout, false);
            // Leaves the music page again; applyLayout switches back to it if the new effect is a
            // music one.
            ui::SelectItem(control(kColourTabs), 0, false);
            break;
        case kind::kMouse:
            setShown(kAudioModeLayout, false);
            ui::SelectItem(control(kColourTabs), 0, false);
            setShown(kSpeedLayout, true);
            setEnabled(kDirectionLayout, true);
            setDirectionLabels(QStringLiteral("light_set_down_to_up_text"),
                               QStringLiteral("light_set_up_to_down_text"));
            setShown(kSameMode, false);
            break;
        // This branch leaves the direction labels, the colour page and the visibility of the speed
        // control untouched. Receivers and unknown kinds do not reach it, as applyLayout returns
        // before the call.
        default:  // mouse pad and headset
            setEnabled(kDirectionLayout, true);
            setShown(kSameMode, false);
            break;
    }
}

void CLightControlUI::applyLayout(int position) {
    if (kind_ != kind::kKeyboard && kind_ != kind::kMouse && kind_ != kind::kMousePad &&
        kind_ != kind::kHeadset) {
        return;  // the receiver codes and unknown kinds keep the controls as they are
    }
    // The reset must run before the capabilities are applied; the other way round it would undo
    // them, for instance by showing a speed control the effect hides.
    applyBase();
    const EffectCapabilities caps = profile::effectCapabilities(kind_, position);
    setEnabled(kEffectLayout, true);
    // The flags up to the direction are written both ways, on or off, so these controls need no
    // reset for their enabled state.
    const bool colour = caps.has(lc::kColour);
    setEnabled(kColourLayout, colour);
    setEnabled(kPaletteLayout, colour);
    setEnabled(kSevenColour, caps.has(lc::kSevenColour));
    setEnabled(kBrightnessLayout, caps.has(lc::kBrightness));
    setEnabled(kSpeedLayout, caps.has(lc::kSpeed));
    if (caps.has(lc::kDirection)) {
        setEnabled(kDirectionLayout, true);
        // An effect may bring its own pair of direction texts. When the first is empty, the labels
        // already in place stay, which for keyboard and mouse are the ones applyBase has just set.
        if (!caps.firstDirection.empty()) {
            // The sizes are passed along because a string view need not end in a null character.
            setDirectionLabels(
                QString::fromLatin1(caps.firstDirection.data(),
                                    static_cast<qsizetype>(caps.firstDirection.size())),
                QString::fromLatin1(caps.secondDirection.data(),
                                    static_cast<qsizetype>(caps.secondDirection.size())));
        }
    } else {
        setEnabled(kDirectionLayout, false);
    }
    // Hiding is separate from the disabling above: an effect without kSpeed shows a greyed
    // control, one with kSpeedHidden shows none.
    if (caps.has(lc::kSpeedHidden)) {
        setShown(kSpeedLayout, false);
    }
    if (caps.has(lc::kSubEffectList)) {
        setShown(kSubEffectLayout, true);
    }
    if (caps.has(lc::kCustomColours)) {
        setShown(kCustomLayout, true);
    }
    if (caps.has(lc::kColourAreaDisabled)) {
        setEnabled(kColourArea, false);
    }
    if (caps.has(lc::kMusic)) {
        setShown(kAudioModeLayout, true);
        ui::SelectItem(control(kColourTabs), 1, false);
    }
    const bool padOrHeadset = kind_ == kind::kMousePad || kind_ == kind::kHeadset;
    const bool sameModeEffect =
        std::find(std::begin(kSameModePositions), std::end(kSameModePositions), position) !=
        std::end(kSameModePositions);
    // Three conditions must hold together: the page allows it, the device is a mouse pad or
    // headset, and the effect is in the list. On a headset with permission, position 4 shows the
    // check and position 5 hides it.
    setShown(kSameMode, sameModeAllowed_ && padOrHeadset && sameModeEffect);
}

// --- music light -----------------------------------------------------------------------

bool CLightControlUI::SetAudioLight(const profile::AudioLightRecord& record) {
    QWidget* modeCombo = control(kAudioModeCombo);
    QWidget* button = control(kAudioButton);
    // Both controls are checked before anything is changed, so a false return leaves the panel and
    // audio_ as they were.
    if (!modeCombo) {
        note(" SetAudioLightInfo control is NULL");
        return false;
    }
    if (!button) {
        note("GetAudioLightInfo control is NULL");
        return false;
    }
    // The kept record is what GetAudioLight starts from, so fields that no control shows survive a
    // round trip through the panel.
    audio_ = record;
    ui::SelectItem(modeCombo, record.audioMode, false);
    QWidget* seven = control(kAudioSevenColour);
    uint32_t shown = 0;
    // Nonzero means the foreground colour is being edited, zero the background. The seven-colour
    // check can be used only with the foreground.
    if (record.colorTypeFlags != 0) {
        shown = argbOf(record.fgColorR, record.fgColorG, record.fgColorB);
        setChecked(control(kBackgroundCheck), false);
        setChecked(control(kForegroundCheck), true);
        if (seven) {
            seven->setEnabled(true);
        }
        setChecked(seven, record.sevenColorFlags != 0);
    } else {
        shown = argbOf(record.bkColorR, record.bkColorG, record.bkColorB);
        setChecked(control(kBackgroundCheck), true);
        setChecked(control(kForegroundCheck), false);
        if (seven) {
            seven->setEnabled(false);
        }
    }
    ShowAudioColor(shown);
    // In music mode 3 the colour controls are still filled but disabled; every other mode enables
    // them.
    const bool colours = record.audioMode != kAudioModeWithoutColours;
    setEnabled(kAudioColourLayout, colours);
    setEnabled(kAudioPaletteLayout, colours);
    return true;
}

profile::AudioLightRecord CLightControlUI::GetAudioLight(bool takeColour, bool* ok) const {
    const QWidget* modeCombo = control(kAudioModeCombo);
    const QWidget* seven = control(kAudioSevenColour);
    const QWidget* background = control(kBackgroundCheck);
    const QWidget* foreground = control(kForegroundCheck);
    const QWidget* button = control(kAudioButton);
    // All five controls are required. If one is missing, the caller gets the last record set,
    // unchanged, with *ok false; `ok` itself may be null.
    if (!modeCombo || !seven || !background || !foreground || !button) {
        note("GetAudioLightInfo control is NULL");
        if (ok) {
            *ok = false;
        }
        return audio_;
    }
    // Works on a copy. audio_ stays as it was until the next SetAudioLight, so a caller that keeps
    // the result has to pass it back there for later calls to build on it.
    profile::AudioLightRecord record = audio_;
    // No selection is reported as a negative index, which would wrap round in the unsigned field,
    // so it becomes mode 0.
    record.audioMode = static_cast<uint8_t>(std::max(ui::GetCurSel(modeCombo), 0));
    record.sevenColorFlags = checked(seven) ? 1 : 0;
    // The pair of colour checks: the one just switched on wins.
    if (record.colorTypeFlags != 0) {
        // The stored choice tells which check is new. If the foreground was stored and both checks
        // are now on, the background was just added and the result is 0; if only the foreground is
        // on, it stays 1. With neither on, the stored choice is kept.
        record.colorTypeFlags = checked(background) ? 0 : 1;
    } else {
        record.colorTypeFlags = checked(foreground) ? 1 : 0;
    }
    // The button's colour goes to the side chosen just above, and the other side keeps its stored
    // colour. Without takeColour both stay, so switching sides does not copy the foreground colour
    // still on the button into the background. A button without a valid colour gives black.
    if (takeColour) {
        const uint32_t colour = backgroundOf(button);
        if (record.colorTypeFlags != 0) {
            record.fgColorR = channelOf(colour, kRed);
            record.fgColorG = channelOf(colour, kGreen);
            record.fgColorB = channelOf(colour, kBlue);
        } else {
            record.bkColorR = channelOf(colour, kRed);
            record.bkColorG = channelOf(colour, kGreen);
            record.bkColorB = channelOf(colour, kBlue);
        }
    }
    if (ok) {
        *ok = true;
    }
    return record;
}

QString CLightControlUI::GetAudioColorText(int channel) const {
    if (channel < kRed || channel > kBlue) {
        return {};
    }
    const QWidget* edit = control(kAudioEdits[channel]);
    if (!edit) {
        note("GetLightAudioColor control is NULL");
        return {};
    }
    // The raw text of the edit; GetAudioEditColor is the one that turns it into a number from 0 to
    // 255.
    return ui::GetText(edit);
}

uint32_t CLightControlUI::GetAudioPresetColor(int n) const {
    const QString name = QString::fromLatin1(kAudioPreset) + QString::number(n);
    note(name.toStdString() + " GetLightAudioColor");
    // As with the lighting presets, a number without a matching control gives 0.
    return backgroundOf(control(name));
}

uint32_t CLightControlUI::GetAudioPaletteColor() const {
    const auto* palette = qobject_cast<const ui::ColorPalette*>(control(kAudioPalette));
    return palette ? palette->GetSelectColor().rgba() : kOpaque;
}

// The music counterpart of ShowColor, without sliders and labels. The button matters most, since
// GetAudioLight takes the colour from it and not from the edits or the palette. audio_ is not
// changed here.
void CLightControlUI::ShowAudioColor(uint32_t argb) {
    fillChannelEdits(kAudioEdits, argb);
    if (auto* palette = qobject_cast<ui::ColorPalette*>(control(kAudioPalette))) {
        palette->SelectColor(colourOf(argb));
    }
    if (QWidget* button = control(kAudioButton)) {
        ui::setControlColor(button, ui::kBkColor, colourOf(argb));
    }
}

uint32_t CLightControlUI::GetAudioEditColor() const {
    return colourOfEdits(kAudioEdits);
}

}  // namespace halvex::panels
