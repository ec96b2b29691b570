#include "ui/dialogs/color_select_wnd.h"

#include <QKeyEvent>
#include <algorithm>

#include "platform/trace.h"
#include "profile/data_paths.h"
#include "profile/file_limits.h"
#include "profile/json_access.h"
#include "profile/json_file.h"
#include "ui/skin/color_palette.h"
#include "ui/skin/control_name.h"
#include "ui/skin/control_style.h"
#include "ui/skin/controls.h"

namespace halvex::ui {

namespace {

// The first key names the object in the colour file that holds the other four. The two item keys
// store the selected index of their row of slots.
constexpr char kInfo[] = "coloroptioninfo";
constexpr char kPresets[] = "palletDialogcoloroption";
constexpr char kPresetItem[] = "palletDialogcoloroption_selectitem";
constexpr char kCollected[] = "palletDialogcollectcoloroption";
constexpr char kCollectedItem[] = "palletDialogcollectcoloroption_selectitem";

void note(const std::string& text) {
    trace::line(trace::Category::Ui, text);
}

bool named(const QString& name, const char* want) {
    return name.compare(QLatin1String(want), Qt::CaseInsensitive) == 0;
}

// Colours are kept as the signed form of 0xAARRGGBB.
QColor colourOf(const Json::Value& value) {
    // The cast to 32 unsigned bits undoes the sign: a stored -65536 becomes 0xFFFF0000, opaque
    // red.
    return QColor::fromRgba(static_cast<QRgb>(static_cast<uint32_t>(profile::IntOf(value))));
}

// The reverse of colourOf. Passing through int32_t gives the signed form before widening, so
// opaque white, 0xFFFFFFFF, is written as -1 and not as 4294967295.
int64_t numberOf(const QColor& colour) {
    return static_cast<int32_t>(colour.rgba());
}

QString slotName(const char* prefix, int index) {
    return QString::fromLatin1(prefix) + QString::number(index);
}

// Indexes from the file go straight into the slot arrays, so they are forced into range: 25
// becomes 19 and -3 becomes 0. Clamping is done in 64 bits, before the narrowing, so a huge number
// cannot wrap to some other slot.
int clampSlot(int64_t index) {
    return static_cast<int>(std::clamp<int64_t>(index, 0, CColorSelectWnd::kSlots - 1));
}

}  // namespace

CColorSelectWnd* CColorSelectWnd::open(QWidget* owner, int dpi, const QColor& initial,
                                       bool sevenColourAllowed) {
    auto* picker = new CColorSelectWnd();  // deleted when it closes
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->setWindowModality(Qt::ApplicationModal);
    picker->SetDPI(dpi);
    picker->SetInitialColour(initial);
    picker->SetSevenColourAllowed(sevenColourAllowed);
    if (!picker->Create(owner, QStringLiteral("PalletDialog"), kStyle, kExStyle, 0, 0, kWidth,
                        kHeight)) {
        // The window was never shown and closed, so delete-on-close does not apply and it has to
        // be freed here.
        delete picker;
        return nullptr;
    }
    picker->CenterWindow();
    return picker;
}

void CColorSelectWnd::SetDPI(int dpi) {
    GetPaintManager().SetDPI(CPaintManagerUI::SkinDPIOr96(dpi, "COLOR_WND DPI SET ERROR"));
}

void CColorSelectWnd::InitWindow() {
    // The edits accept digits alone, at most three, which is enough for the largest channel value,
    // 255.
    for (const char* edit : {"color_edit_r", "color_edit_g", "color_edit_b"}) {
        QWidget* control = FindControl(QString::fromLatin1(edit));
        SetNumberOnly(control, true);
        SetMaxChar(control, 3);
        SetRange(control, 0, 255);
    }
    // Loading comes first because fillButtons paints from the arrays and selected indexes that it
    // fills.
    loadColourFile();
    showColour(initial_.isValid() ? initial_ : QColor(Qt::white));
    fillButtons();
    QWidget* seven = FindControl(QStringLiteral("7color"));
    // When the option is not allowed, its selection is cleared as well as its control hidden, so
    // no earlier choice stays behind in the skin.
    if (!sevenAllowed_) {
        SetSelected(seven, false, false);
    }
    if (seven) {
        seven->setEnabled(sevenAllowed_);
        seven->setVisible(sevenAllowed_);
    }
    if (QWidget* layout = FindControl(QStringLiteral("7color_layout"))) {
        layout->setEnabled(sevenAllowed_);
        layout->setVisible(sevenAllowed_);
    }
}

// The permission is tested first, so a caller that did not allow the option gets false whatever
// state the control is in.
bool CColorSelectWnd::sevenColourSelected() const {
    return sevenAllowed_ && IsSelected(FindControl(QStringLiteral("7color")));
}

void CColorSelectWnd::loadColourFile() {
    const std::string userFile = profile::UserDataDir() + kColourFile;
    file_ = profile::ReadJsonDataFile(userFile, profile::limits::kSmallConfig).value;
    if (!file_.isObject()) {
        file_ = profile::ReadJsonFile(profile::DefaultDataDir() + kColourFile,
                                      profile::limits::kSmallConfig);
        if (!file_.isObject()) {
            note("colour picker: no colour file");
            file_ = Json::Value(Json::objectValue);
        }
        profile::WriteJsonFile(file_, userFile);
    }
    const Json::Value& info = profile::Member(file_, kInfo);
    for (int i = 0; i < kSlots; ++i) {
        const Json::Value& preset = profile::Element(profile::Member(info, kPresets), i);
        const Json::Value& colour = profile::Member(preset, "color");
        presets_[static_cast<size_t>(i)] = colour.isNull() ? QColor(Qt::white) : colourOf(colour);
        const Json::Value& collected = profile::Element(profile::Member(info, kCollected), i);
        collectedSet_[static_cast<size_t>(i)] =
            profile::StringOf(profile::Member(collected, "UserData")) == "1";
        collected_[static_cast<size_t>(i)] = collectedSet_[static_cast<size_t>(i)]
                                                 ? colourOf(profile::Member(collected, "color"))
                                                 : QColor(Qt::white);
    }
    presetItem_ = clampSlot(profile::IntOf(profile::Member(info, kPresetItem)));
    collectItem_ = clampSlot(profile::IntOf(profile::Member(info, kCollectedItem)));
}

// Changes just the collected slots and the two selected indexes inside file_, then writes the
// whole document, so the presets and other members loaded with it survive. A failed write is
// logged and the picker carries on with its state in memory.
void CColorSelectWnd::saveColourFile() {
    Json::Value& info = profile::MemberForWrite(file_, kInfo);
    for (int i = 0; i < kSlots; ++i) {
        const auto index = static_cast<Json::ArrayIndex>(i);
        Json::Value& slot =
            profile::ElementForWrite(profile::MemberForWrite(info, kCollected), index);
        profile::SetInt(slot, "color", numberOf(collected_[static_cast<size_t>(i)]));
        profile::MemberForWrite(slot, "UserData") =
            collectedSet_[static_cast<size_t>(i)] ? "1" : "";
    }
    profile::SetInt(info, kPresetItem, presetItem_);
    profile::SetInt(info, kCollectedItem, collectItem_);
    if (!profile::WriteJsonFile(file_, profile::UserDataDir() + kColourFile)) {
        note("colour picker: the colour file could not be written");
    }
}

void CColorSelectWnd::fillButtons() {
    for (int i = 0; i < kSlots; ++i) {
        const auto at = static_cast<size_t>(i);
        if (QWidget* button = FindControl(slotName("color_option_", i))) {
            setControlColor(button, kBkColor, presets_[at]);
        }
        if (QWidget* button = FindControl(slotName("collect_color_option_", i))) {
            // An empty slot shows white.
            setControlColor(button, kBkColor, collectedSet_[at] ? collected_[at] : Qt::white);
            SetUserData(button, collectedSet_[at] ? QStringLiteral("1") : QString());
        }
    }
    // The preset row has a marked slot from the start, but a collected slot is marked only if it
    // is filled. The index -1 matches no button and so clears the whole row.
    markCurrent("color_option_", presetItem_);
    markCurrent("collect_color_option_",
                collectedSet_[static_cast<size_t>(collectItem_)] ? collectItem_ : -1);
}

void CColorSelectWnd::markCurrent(const char* prefix, int index) {
    // The skin draws the selected item by its "current" property.
    for (int i = 0; i < kSlots; ++i) {
        if (QWidget* button = FindControl(slotName(prefix, i))) {
            const bool current = i == index;
            // The style is applied again only where the state flips, so moving the mark from slot
            // 3 to slot 7 restyles two buttons and not twenty.
            if (button->property("current").toBool() != current) {
                button->setProperty("current", current);
                applyControlStyle(button);
            }
        }
    }
}

// Brings the swatch, the palette and the edits to one colour. Used for colours that do not come
// from the palette; takePaletteColour updates the other controls itself.
void CColorSelectWnd::showColour(const QColor& colour) {
    shown_ = colour;
    if (QWidget* show = FindControl(QStringLiteral("color_show_btn"))) {
        // The background image is removed so that the swatch is left with the plain colour.
        setControlImage(show, kBkImage, {});
        setControlColor(show, kBkColor, colour);
    }
    if (auto* palette = qobject_cast<ColorPalette*>(FindControl(QStringLiteral("Pallet")))) {
        palette->SelectColor(colour);
    }
    showEdits(colour);
}

void CColorSelectWnd::showEdits(const QColor& colour) {
    SetText(FindControl(QStringLiteral("color_edit_r")), QString::number(colour.red()));
    SetText(FindControl(QStringLiteral("color_edit_g")), QString::number(colour.green()));
    SetText(FindControl(QStringLiteral("color_edit_b")), QString::number(colour.blue()));
}

// Resetting pickSlot_ makes the next palette pick look for a slot afresh instead of overwriting
// the one filled last. The new index is written to the file with the next palette pick, not here.
void CColorSelectWnd::choosePreset(int index) {
    presetItem_ = index;
    pickSlot_ = -1;
    markCurrent("color_option_", index);
    showColour(presets_[static_cast<size_t>(index)]);
}

void CColorSelectWnd::chooseCollected(int index) {
    // A click on an empty slot changes nothing: the selection, the shown colour and the current
    // run of picks all stay.
    if (!collectedSet_[static_cast<size_t>(index)]) {
        return;
    }
    collectItem_ = index;
    pickSlot_ = -1;
    markCurrent("collect_color_option_", index);
    showColour(collected_[static_cast<size_t>(index)]);
}

// With slots 0 to 2 filled and no run open, the first pick gets slot 3, and later picks in that
// run stay on 3. When all twenty are filled and slot 19 is selected, (19 + 1) % 20 wraps round to
// slot 0.
int CColorSelectWnd::slotForPick() const {
    if (pickSlot_ >= 0) {
        return pickSlot_;
    }
    const auto empty = std::find(collectedSet_.begin(), collectedSet_.end(), false);
    if (empty != collectedSet_.end()) {
        return static_cast<int>(empty - collectedSet_.begin());
    }
    return (collectItem_ + 1) % kSlots;
}

void CColorSelectWnd::takePaletteColour(const QColor& colour) {
    const int slot = slotForPick();
    // Remembering the slot is what makes further picks refine one collected colour rather than use
    // up a new slot each time.
    pickSlot_ = slot;
    collectItem_ = slot;
    collected_[static_cast<size_t>(slot)] = colour;
    collectedSet_[static_cast<size_t>(slot)] = true;
    // Saved only after the slot, its filled flag and the selected index are set, so the file gets
    // all three together.
    saveColourFile();
    if (QWidget* button = FindControl(slotName("collect_color_option_", slot))) {
        setControlColor(button, kBkColor, colour);
        SetUserData(button, QStringLiteral("1"));
    }
    markCurrent("collect_color_option_", slot);
    // The palette already shows it; the swatch and the edits follow.
    shown_ = colour;
    if (QWidget* show = FindControl(QStringLiteral("color_show_btn"))) {
        setControlColor(show, kBkColor, colour);
    }
    showEdits(colour);
}

// Text that is not a number, including an empty edit, counts as 0, and 300 is cut to 255. The
// colour built from three channels is opaque. It is shown but not collected, and pickSlot_ keeps
// its value.
void CColorSelectWnd::takeEditColour() {
    const auto channel = [this](const char* name) {
        return std::clamp(GetText(FindControl(QString::fromLatin1(name))).toInt(), 0, 255);
    };
    showColour(QColor(channel("color_edit_r"), channel("color_edit_g"), channel("color_edit_b")));
}

void CColorSelectWnd::finish(int result) {
    // The answer is stored before closing so that result() is already right for whoever reacts to
    // the close.
    answer_ = result;
    Close(result);
}

void CColorSelectWnd::Notify(Notification& msg) {
    const QString name = msg.senderName();
    const ControlName split = splitControlName(name);
    // A name without an index gives -1, which the range checks below reject, as they do an index
    // of 20 or more; the choose methods use the index unchecked.
    const int index = split.index.value_or(-1);
    if (msg.type == QLatin1String(notify::kClick)) {
        if (named(name, "okbtn")) {
            // Without the palette there is no colour to hand back.
            finish(FindControl(QStringLiteral("Pallet")) ? 1 : 0);
        } else if (named(name, "closebtn") || named(name, "laterbtn")) {
            finish(0);
        } else if (index >= 0 && index < kSlots && split.prefix == QLatin1String("color_option_")) {
            choosePreset(index);
        } else if (index >= 0 && index < kSlots &&
                   split.prefix == QLatin1String("collect_color_option_")) {
            chooseCollected(index);
        }
    } else if (msg.type == QLatin1String(notify::kColorChanged) && named(name, "Pallet")) {
        // The notification carries the colour as a packed ARGB value, so its alpha is kept in the
        // collected slot.
        takePaletteColour(QColor::fromRgba(static_cast<QRgb>(msg.wParam)));
    } else if ((msg.type == QLatin1String(notify::kKillFocus) ||
                msg.type == QLatin1String(notify::kReturn)) &&
               (named(name, "color_edit_r") || named(name, "color_edit_g") ||
                named(name, "color_edit_b"))) {
        // Typed values are taken when an edit loses focus or Return is pressed, so a half-typed
        // number does not move the palette.
        takeEditColour();
    }
}

void CColorSelectWnd::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        finish(0);
        return;
    }
    WindowImplBase::keyPressEvent(event);
}

}  // namespace halvex::ui
