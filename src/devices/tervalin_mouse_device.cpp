#include "devices/tervalin_mouse_device.h"

#include <QAbstractSlider>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <algorithm>

#include "devices/macro_image.h"
#include "lighting/mouse_effects.h"
#include "macro/recoil_data.h"
#include "platform/trace.h"
#include "profile/data_paths.h"
#include "ui/controls/device_key_button.h"
#include "ui/controls/shoot_control.h"
#include "ui/skin/control_name.h"
#include "ui/skin/controls.h"

namespace halvex::devices {

namespace {

void note(const std::string& text) {
    trace::line(trace::Category::Device, text);
}

// Beat detection is shared by every mouse, as the levels come for all of them.
int g_mouseBeat = 0;

constexpr int kStages = static_cast<int>(kDpiStageCount);
constexpr char kCurrentThumb[] = "Control/SliderBar1_Thumb.png";
constexpr char kOtherThumb[] = "Control/SliderBar2_Thumb.png";

// Builds the name of a numbered control: "DPI_edit_" and 2 give "DPI_edit_2". Indices on the page
// start at 0.
QString nameOf(const char* prefix, int index) {
    return QString::fromLatin1(prefix) + QString::number(index);
}

}  // namespace

// profile_ is constructed after the base class that receives it, so the base constructor may not
// read its contents yet.
CTervalinMouseDevice::CTervalinMouseDevice(QWidget* parent)
    : KeyTablePage(MouseKeySet(), profile_, parent) {
    setProperty("skinClass", GetClass());
    makePreview(&lighting::MouseMode, "MS灯光线程设定退出");
}

CTervalinMouseDevice::~CTervalinMouseDevice() {
    // The notification threads and the frame writer call into this object.
    stopDeviceThreads();
    flushProfile();
    frames_.stop();
    if (preview_) {
        preview_->stop();
    }
}

// --- page -----------------------------------------------------------------------------

void CTervalinMouseDevice::initPage() {
    // The second picture of the LEDs ("light_0_" + n) beside the first, white until the
    // first frame.
    secondLightControls_.assign(static_cast<size_t>(std::max(ledCount_, 0)), nullptr);
    // Slots start as null and are filled only for buttons whose index lies below ledCount_, so a
    // skin with fewer or more pictures than the mouse has LEDs does no harm. Users of the list
    // must expect null entries.
    if (selectPanel_) {
        for (auto* button : selectPanel_->findChildren<ui::CDeviceKeyButtonUI*>()) {
            const ui::ControlName name = ui::splitControlName(button->objectName());
            if (name.prefix == QLatin1String("light_0_") && name.index && *name.index >= 0 &&
                static_cast<size_t>(*name.index) < secondLightControls_.size()) {
                secondLightControls_[static_cast<size_t>(*name.index)] = button;
                button->setLightColour(255, 255, 255, 255);
            }
        }
    }
    if (QWidget* keySet = findPageControl(QStringLiteral("KeySetControlItem"))) {
        keySet->setVisible(false);
    }
    for (int i = 0; i < kStages; ++i) {
        if (QWidget* edit = findPageControl(nameOf("DPI_edit_", i))) {
            ui::SetNumberOnly(edit, true);
        }
    }
    loadLists();
    initLightPanel();
    showLighting();
    // The recoil panel is optional; shoot_ stays null on a page without it. The folders are set
    // before initialise, and the first gun and bullet are selected once that has run.
    shoot_ = findChild<macro::CShootControlUI*>(QStringLiteral("ShootControlItem"));
    if (shoot_) {
        shoot_->setFolders(userDataFolder(), profile::DefaultDataDir());
        shoot_->initialise();
        shoot_->selectGun(0);
        shoot_->selectBullet(0);
    }
}

// Routes a control's change by its name, split into prefix and index, where a name without a
// number gets -1. Most settings end in settingChanged; recoil controls go on to
// onRecoilNotification.
void CTervalinMouseDevice::onPageNotification(const ui::Notification& msg) {
    const QString name = msg.senderName();
    const ui::ControlName parts = ui::splitControlName(name);
    const QString& prefix = parts.prefix;
    const int index = parts.index.value_or(-1);
    const bool selectChanged = msg.type == QLatin1String(ui::notify::kSelectChanged);
    // For option groups only the control going on counts, as it carries the new choice. Plain
    // checks use selectChanged instead, because turning one off is a change too.
    const bool selected = selectChanged && msg.wParam != 0;
    const bool valueChanged = msg.type == QLatin1String(ui::notify::kValueChanged);
    const bool left = msg.type == QLatin1String(ui::notify::kKillFocus) ||
                      msg.type == QLatin1String(ui::notify::kReturn);

    // A typed DPI is taken over when the edit loses focus or Return is pressed, not on each
    // keystroke, so half-typed numbers are not applied.
    if (prefix == QLatin1String("DPI_edit_") && index >= 0 && left) {
        typeStageDpi(index, ui::GetText(msg.sender));
    } else if (prefix == QLatin1String("DPI_slider_") && index >= 0 &&
               msg.type == QLatin1String(ui::notify::kMoveValueChanged)) {
        // While dragging only the edit follows; the release writes.
        if (QWidget* edit = findPageControl(nameOf("DPI_edit_", index))) {
            // The slider position arrives as a step in wParam and is shown as DPI. Negative values
            // become 0 before the unsigned cast, which would otherwise turn them into huge steps.
            ui::SetText(edit,
                        QString::number(dpiOfStep(
                            static_cast<unsigned>(std::max<qintptr>(msg.wParam, 0)), dpiScale())));
        }
    } else if ((prefix == QLatin1String("DPI_slider_") && valueChanged) ||
               ((prefix == QLatin1String("polling_rate_option_") ||
                 prefix == QLatin1String("DPI_select_check_")) &&
                selected) ||
               (prefix == QLatin1String("DPI_enable_check_") && selectChanged) ||
               ((name == QLatin1String("pointer_precision_check") ||
                 name == QLatin1String("scrolls_page_check")) &&
                selectChanged) ||
               ((name == QLatin1String("scroll_speed_slider") ||
                 name == QLatin1String("double_click_slider") ||
                 name == QLatin1String("mouse_speed_slider")) &&
                valueChanged)) {
        settingChanged();
    } else if (shoot_ && shoot_->isAncestorOf(msg.sender)) {
        onRecoilNotification(msg, name);
    }
}

// Handles the recoil panel's controls. Edits act on the files and the display through shoot_; of
// the branches here, only the save button sends data to the mouse.
void CTervalinMouseDevice::onRecoilNotification(const ui::Notification& msg, const QString& name) {
    // The recoil panel serves the mouse by cable only (the slot record names the cable
    // also while the receiver carries the link).
    if (typeCode() != link::devtype::kMouse || receiverMode()) {
        return;
    }
    const ui::ControlName parts = ui::splitControlName(name);
    const int index = parts.index.value_or(-1);
    const bool selected = msg.type == QLatin1String(ui::notify::kSelectChanged) && msg.wParam != 0;
    const bool click = msg.type == QLatin1String(ui::notify::kClick);
    // Choosing a gun also loads its bullet data, so the edits do not go on showing the values of
    // the gun selected before.
    if (parts.prefix == QLatin1String("shoot_gun_op_") && index >= 0 && selected) {
        shoot_->selectGun(index);
        shoot_->loadBullet();
    } else if (parts.prefix == QLatin1String("bullet_op_") && index >= 0 && selected) {
        shoot_->selectBullet(index);
    } else if (name == QLatin1String("bullet_selected_prev") && click) {
        shoot_->previousBullet();
    } else if (name == QLatin1String("bullet_selected_next") && click) {
        shoot_->nextBullet();
    } else if ((name == QLatin1String("bullet_x_check") ||
                name == QLatin1String("bullet_y_check")) &&
               msg.type == QLatin1String(ui::notify::kSelectChanged)) {
        shoot_->updateCaption(msg.sender);
    } else if ((name == QLatin1String("bullet_x_eidt") || name == QLatin1String("bullet_y_eidt") ||
                name == QLatin1String("bullet_delay_eidt")) &&
               msg.type == QLatin1String(ui::notify::kKillFocus)) {
        shoot_->saveBullet();
    } else if (name == QLatin1String("shootdate_reset_btn") && click) {
        shoot_->resetGun(shoot_->gun());
    } else if (name == QLatin1String("shootdate_import_btn") && click) {
        const QString path = macro::CShootControlUI::askImportPath(this);
        // An empty path means no file was chosen, and nothing is imported.
        if (!path.isEmpty()) {
            shoot_->importGun(path.toStdString());
        }
    } else if (name == QLatin1String("shootdate_export_btn") && click) {
        const QString path = macro::CShootControlUI::askExportPath(this);
        if (!path.isEmpty()) {
            shoot_->exportGun(path.toStdString());
        }
    } else if (name == QLatin1String("shootdate_save_btn") && click) {
        writeRecoilData();
    }
}

void CTervalinMouseDevice::refreshPage() {
    loadLists();
    showKeyNames();
    showSettings();
    showLighting();
    // The battery shown since the last status read, in the language shown now.
    if (QWidget* label = findPageControl(QStringLiteral("mouse_battery_label"));
        label && !ui::GetText(label).isEmpty()) {
        statusRead();
    }
}

namespace {

// A null control or one that is not a slider is ignored, since qobject_cast gives null for both.
// Signals are blocked so that showing a value does not count as a user's change.
void setSlider(QWidget* control, int value) {
    if (auto* slider = qobject_cast<QAbstractSlider*>(control)) {
        const QSignalBlocker quiet(slider);
        slider->setValue(value);
    }
}

// Without a slider the fallback is returned, which lets callers keep the stored value when the
// page has no such control. Negative positions become 0, as callers cast the result to uint16_t.
int sliderValue(const QWidget* control, int fallback) {
    const auto* slider = qobject_cast<const QAbstractSlider*>(control);
    return slider ? std::max(slider->value(), 0) : fallback;
}

}  // namespace

// Fills the page from the profile. A report rate beyond the options shows option 0, and the DPI
// rows are left to showDpiStages.
void CTervalinMouseDevice::showSettings() {
    const profile::MouseSettings s = profile_.CurrentMouseSettings();
    selectOption(
        optionName("polling_rate_option_", s.reportStage < kReportRateOptions ? s.reportStage : 0),
        true);
    selectOption(QStringLiteral("pointer_precision_check"), s.pointerPrecision != 0);
    selectOption(QStringLiteral("scrolls_page_check"), s.scrollPage != 0);
    setSlider(findPageControl(QStringLiteral("scroll_speed_slider")), s.wheelScrollLines);
    setSlider(findPageControl(QStringLiteral("double_click_slider")), s.doubleClickTime);
    setSlider(findPageControl(QStringLiteral("mouse_speed_slider")), s.mouseSpeed);
    // The lift-off correction of the first selected entry, as the block carries it.
    if (QWidget* label = findPageControl(QStringLiteral("lift_off_value_label"))) {
        QString shown = QStringLiteral("-");
        // Only the first selected entry counts, as in profileValues, so the label names the
        // correction that is sent. With none selected the label shows a dash.
        for (const auto& tuning : profile_.SurfaceTunings()) {
            if (tuning.correctSelect != 0) {
                shown = QString::fromStdString(tuning.correctName);
                break;
            }
        }
        ui::SetText(label, shown);
    }
    showDpiStages();
}

// Shows one row for each stage in the profile and hides the rest. The slider takes the step
// itself, while the edit shows the same step converted to DPI. Slider ranges must already be set,
// because QAbstractSlider limits setValue to its range.
void CTervalinMouseDevice::showDpiStages() {
    const auto& stages = profile_.DpiStages();
    const int current = profile_.ActiveStage();
    const DpiScale scale = dpiScale();
    for (int i = 0; i < kStages; ++i) {
        const bool shown = static_cast<size_t>(i) < stages.size();
        if (QWidget* layout = findPageControl(nameOf("DPI_layout_", i))) {
            layout->setVisible(shown);
        }
        if (!shown) {
            continue;
        }
        const profile::DpiStage& stage = stages[static_cast<size_t>(i)];
        const bool isCurrent = i == current;
        if (QWidget* slider = findPageControl(nameOf("DPI_slider_", i))) {
            setSlider(slider, stage.stageDpiX);
            slider->setProperty("thumb",
                                QString::fromLatin1(isCurrent ? kCurrentThumb : kOtherThumb));
            slider->setProperty("current", isCurrent);
            // Qt does not re-evaluate style sheet rules when a dynamic property changes, so the
            // style is removed and applied again for the "current" state to show.
            slider->style()->unpolish(slider);
            slider->style()->polish(slider);
        }
        if (QWidget* edit = findPageControl(nameOf("DPI_edit_", i))) {
            ui::SetText(edit, QString::number(dpiOfStep(stage.stageDpiX, scale)));
        }
        if (QWidget* enable = findPageControl(nameOf("DPI_enable_check_", i))) {
            // The current stage cannot be switched off, so its enable check is hidden;
            // collectSettings relies on the same rule.
            enable->setVisible(!isCurrent);
            ui::SetSelected(enable, stage.stageActive != 0, false);
        }
        if (QWidget* select = findPageControl(nameOf("DPI_select_check_", i))) {
            ui::SetSelected(select, isCurrent, false);
        }
        if (QWidget* colour = findPageControl(nameOf("DPI_color_option_", i))) {
            colour->setStyleSheet(QStringLiteral("background: rgb(%1, %2, %3);")
                                      .arg(stage.stageColorR)
                                      .arg(stage.stageColorG)
                                      .arg(stage.stageColorB));
        }
    }
}

// Sets slider ranges in steps and edit ranges in DPI from the mouse's scale. Signals are blocked
// because narrowing a range can move the slider, which would look like a user's change.
void CTervalinMouseDevice::setDpiLimits() {
    const DpiScale scale = dpiScale();
    const int highest = scale.highestStep;
    for (int i = 0; i < kStages; ++i) {
        if (auto* slider =
                qobject_cast<QAbstractSlider*>(findPageControl(nameOf("DPI_slider_", i)))) {
            const QSignalBlocker quiet(slider);
            slider->setRange(0, highest);
        }
        if (QWidget* edit = findPageControl(nameOf("DPI_edit_", i))) {
            ui::SetRange(edit, scale.lowestDpi,
                         static_cast<int>(dpiOfStep(static_cast<unsigned>(highest), scale)));
        }
    }
}

// Takes the page into the profile, keeping the stored value wherever a slider does not exist. The
// DPI edits are not read: a stage's slider holds its value, which is why typeStageDpi moves the
// slider first.
void CTervalinMouseDevice::collectSettings() {
    profile::MouseSettings s = profile_.CurrentMouseSettings();
    s.reportStage = static_cast<uint16_t>(
        firstSelected("polling_rate_option_", kReportRateOptions, s.reportStage));
    s.pointerPrecision = optionSelected(QStringLiteral("pointer_precision_check"));
    s.scrollPage = optionSelected(QStringLiteral("scrolls_page_check"));
    s.wheelScrollLines = static_cast<uint16_t>(
        sliderValue(findPageControl(QStringLiteral("scroll_speed_slider")), s.wheelScrollLines));
    s.doubleClickTime = static_cast<uint16_t>(
        sliderValue(findPageControl(QStringLiteral("double_click_slider")), s.doubleClickTime));
    s.mouseSpeed = static_cast<uint16_t>(
        sliderValue(findPageControl(QStringLiteral("mouse_speed_slider")), s.mouseSpeed));
    profile_.WriteMouseSettings(s.ToWords());

    std::vector<profile::DpiStage> stages = profile_.DpiStages();
    const int count = std::min(kStages, static_cast<int>(stages.size()));
    // Starts from the stored stage, so it stays current if no check is selected. If several are
    // selected, the highest index wins.
    int current = profile_.ActiveStage();
    for (int i = 0; i < count; ++i) {
        if (optionSelected(nameOf("DPI_select_check_", i))) {
            current = i;
        }
    }
    for (int i = 0; i < count; ++i) {
        profile::DpiStage& stage = stages[static_cast<size_t>(i)];
        // The new current stage must be known before this loop, since it decides which stage is
        // forced on. With stage 2 current, stage 2 is stored as active whatever its hidden check
        // says.
        const int step = sliderValue(findPageControl(nameOf("DPI_slider_", i)), stage.stageDpiX);
        stage.stageDpiX = static_cast<uint16_t>(step);
        // With stageXY at 0 the Y axis follows X; otherwise the stored Y value stays, as the page
        // has no control for it here.
        if (stage.stageXY == 0) {
            stage.stageDpiY = stage.stageDpiX;
        }
        // The current stage is always on; its check is hidden.
        stage.stageActive = i == current || optionSelected(nameOf("DPI_enable_check_", i)) ? 1 : 0;
    }
    profile_.WriteDpiStages(stages);
    profile_.WriteActiveStage(current);
}

// Converts a typed DPI to a slider step and reports the change once. toUInt gives 0 for text that
// is not a valid number, such as "12a", so that is treated like empty text.
void CTervalinMouseDevice::typeStageDpi(int stage, const QString& text) {
    if (stage < 0 || stage >= kStages) {
        return;
    }
    // Empty text counts as 0, which the lowest DPI then replaces.
    const unsigned typed = text.trimmed().isEmpty() ? 0 : text.trimmed().toUInt();
    const unsigned step = stepOfDpi(typed, dpiScale());
    // The slider moves silently and must do so before settingChanged, because collectSettings
    // reads the step from it.
    setSlider(findPageControl(nameOf("DPI_slider_", stage)), static_cast<int>(step));
    settingChanged();
}

void CTervalinMouseDevice::changeSettings(const SettingsChange& change, LinkResult done) {
    showSettings();  // the controls show the profile before the change is laid over it
    if (change.reportRate) {
        selectOption(optionName("polling_rate_option_", *change.reportRate), true);
    }
    if (change.liftOff) {
        profile_.SelectSurfaceTuning(static_cast<size_t>(*change.liftOff));
    }
    settingChanged(std::move(done));
}

void CTervalinMouseDevice::changeDpiStage(const StageChange& change, LinkResult done) {
    showSettings();
    const int stage = change.stage;
    if (change.colour) {
        std::vector<profile::DpiStage> stages = profile_.DpiStages();
        if (stage >= 0 && static_cast<size_t>(stage) < stages.size()) {
            profile::DpiStage& changed = stages[static_cast<size_t>(stage)];
            changed.stageColorR = (*change.colour)[0];
            changed.stageColorG = (*change.colour)[1];
            changed.stageColorB = (*change.colour)[2];
            profile_.WriteDpiStages(stages);
        }
    }
    if (change.dpi) {
        setSlider(findPageControl(nameOf("DPI_slider_", stage)),
                  static_cast<int>(stepOfDpi(*change.dpi, dpiScale())));
    }
    if (change.enabled) {
        if (QWidget* enable = findPageControl(nameOf("DPI_enable_check_", stage))) {
            ui::SetSelected(enable, *change.enabled, false);
        }
    }
    if (change.makeCurrent) {
        selectOption(nameOf("DPI_select_check_", stage), true);
    }
    settingChanged(std::move(done));
}

bool CTervalinMouseDevice::importRecoil(int gun, const std::filesystem::path& file,
                                        LinkResult done) {
    macro::RecoilFiles files(userDataFolder(), profile::DefaultDataDir());
    if (!files.Import(gun, file)) {
        return false;
    }
    if (shoot_) {
        shoot_->selectGun(gun);
        shoot_->loadBullet();
    }
    writeRecoilData(std::move(done));
    return true;
}

// --- profile --------------------------------------------------------------------------

void CTervalinMouseDevice::readKindSections() {
    profile_.ReadDpiStages();
    holdStagesToTheSensor();
    profile_.ReadMouseSettings();
    profile_.ReadSurfaceTuning();
}

void CTervalinMouseDevice::holdStagesToTheSensor() {
    // Known once the mouse was read; a step past the sensor's highest is its highest.
    const unsigned highest = dpiScale().highestStep;
    if (highest == 0) {
        return;
    }
    std::vector<profile::DpiStage> stages = profile_.DpiStages();
    bool changed = false;
    const auto held = [&](uint16_t step) {
        if (step <= highest) {
            return step;
        }
        note("DPI step " + std::to_string(step) + " held to the highest, " +
             std::to_string(highest));
        changed = true;
        return static_cast<uint16_t>(highest);
    };
    for (profile::DpiStage& stage : stages) {
        stage.stageDpiX = held(stage.stageDpiX);
        stage.stageDpiY = held(stage.stageDpiY);
    }
    if (changed) {
        profile_.WriteDpiStages(stages);
    }
}

int CTervalinMouseDevice::loadLighting() {
    // Kept before takeLighting overwrites it, so that applyLightingState learns whether the mode
    // really changed.
    const uint8_t previous = lighting_.mode;
    takeLighting(profile_.ReadLightInfo());
    takeCustomEffect();
    applyLightingState(previous != lighting_.mode);
    return 0;
}

// --- synchronisation ------------------------------------------------------------------

void CTervalinMouseDevice::readButtonTable(std::function<void(bool read)> then) {
    if (!connected()) {
        if (then) {
            deliver([then] { then(false); });
        }
        return;
    }
    readKeyTables(false, true, [this, then](bool read) {
        if (read) {
            setDpiLimits();
            holdStagesToTheSensor();
        } else {
            note("button table not read");
        }
        if (then) {
            then(read);
        }
    });
}

void CTervalinMouseDevice::firstSync() {
    const uint64_t run = beginSyncRun();
    readButtonTable([this, run](bool) {
        if (!syncRunCurrent(run)) {
            return;
        }
        loadProfile();
        readSettings([this, run] {
            if (!syncRunCurrent(run)) {
                return;
            }
            refreshPage();
            startPreview();
            updateStreaming();
            setSynchronised(true);
            sendToMainWindow(kMsgFirstSyncDone, info_[7], 0);
        });
    });
}

void CTervalinMouseDevice::resync() {
    readSettings([this] { refreshPage(); });
}

void CTervalinMouseDevice::readSettings(std::function<void()> then) {
    setSyncLighting(false);
    struct Read {
        std::array<uint8_t, 1> active;
        MouseBlock block;
    };
    auto read = std::make_shared<Read>(Read{{static_cast<uint8_t>(activeProfile_)}, block_});
    transfer(
        {},
        [read](link::CDeviceLink& l, std::stop_token) {
            // Through the receiver only when it reaches the mouse.
            if (!l.isOpen() ||
                (l.mode() == link::DeviceLinkMode::Receiver && !l.QueryReceiverLink())) {
                return link::kLinkUnreachable;
            }
            l.ReadSettings(0, read->active);
            l.ReadSettings(static_cast<uint16_t>(kMouseBlockStride * read->active[0]), read->block);
            return link::kLinkOk;
        },
        [this, read, then](int result) {
            if (result == link::kLinkOk) {
                activeProfile_ = read->active[0];
                hideHostMode(read->block, lists_.modeCodes());
                block_ = read->block;
            }
            takeSettingsBlock();
            if (then) {
                then();
            }
        });
}

void CTervalinMouseDevice::takeSettingsBlock() {
    const LightingState previous = lighting_;
    const BlockLighting v = ReadBlockLighting(block_, lists_.modeCodes(), lighting_.mode);
    block_[mouseblock::kCleared] = 0;
    adoptLighting(v);
    const bool modeChanged = lighting_.mode != previous.mode;
    if (modeChanged && lighting_.mode == lighting::kMouseMusicMode) {
        clearReactive();
    }
    applyLightingState(modeChanged);

    // A profile that never met a mouse takes its stages and report rate from it, so the
    // page shows what the mouse holds rather than nothing.
    if (profile_.DpiStages().empty()) {
        std::vector<profile::DpiStage> stages;
        for (size_t i = 0; i < kDpiStageCount; ++i) {
            const DpiStageRecord r = dpiStageOf(block_, i);
            stages.push_back({r[dpistage::kActive], r[dpistage::kXY], read16(r, dpistage::kDpiX),
                              read16(r, dpistage::kDpiY), r[dpistage::kRed], r[dpistage::kGreen],
                              r[dpistage::kBlue]});
        }
        profile_.WriteDpiStages(stages);
        profile::MouseSettings s = profile_.CurrentMouseSettings();
        s.reportStage = block_[mouseblock::kReportRate];
        profile_.WriteMouseSettings(s.ToWords());
    }
    profile_.WriteActiveStage(block_[mouseblock::kCurrentDpiStage]);
    profile_.WriteLightInfo(lightInfoWith(v));
    profile_.SaveProfile();
    settingsReadFromDevice();
}

// Collects the values for BuildMouseBlock from the profile. Negative stage and screen numbers
// become 0, because casting them to unsigned fields would give large values.
MouseBlockValues CTervalinMouseDevice::profileValues(int flag, int width, int height) {
    MouseBlockValues v;
    static_cast<BlockLighting&>(v) = blockLightingOfProfile();
    v.reportRate = static_cast<uint8_t>(profile_.CurrentMouseSettings().reportStage);
    v.currentStage = static_cast<uint8_t>(std::max(profile_.ActiveStage(), 0));
    for (const profile::DpiStage& stage : profile_.DpiStages()) {
        v.stages.push_back(stage.Bytes());
    }
    v.callerValue = static_cast<uint8_t>(flag);
    v.screenWidth = static_cast<uint16_t>(std::max(width, 0));
    v.screenHeight = static_cast<uint16_t>(std::max(height, 0));
    for (const auto& tuning : profile_.SurfaceTunings()) {
        if (tuning.correctSelect != 0) {
            v.correctMinSq = tuning.correctMinSq;
            v.correctPixThresh = tuning.correctPixThresh;
            // Only the first selected correction is sent. With none selected, the defaults of
            // MouseBlockValues remain.
            break;
        }
    }
    return v;
}

int CTervalinMouseDevice::writeSettings(int profileIndex, int value, int flag, int width,
                                        int height, LinkResult done) {
    const MouseBlock out = BuildMouseBlock(block_, profileValues(flag, width, height),
                                           lists_.modeCodes(), static_cast<uint8_t>(value));
    // Through the receiver nothing but the receiver's query goes while the mouse is out
    // of its reach.
    sendSettings(static_cast<uint16_t>(kMouseBlockStride * std::max(profileIndex, 0)),
                 {out.begin(), out.end()}, true, std::move(done));
    return connected() ? 1 : 0;
}

WrittenSettings CTervalinMouseDevice::keepSettings() {
    WrittenSettings kept = KeyTablePage::keepSettings();
    const profile::MouseSettingWords words = profile_.CurrentMouseSettings().ToWords();
    kept.words.assign(words.begin(), words.end());
    kept.stages = profile_.DpiStages();
    kept.activeStage = profile_.ActiveStage();
    return kept;
}

void CTervalinMouseDevice::restoreSettings(const WrittenSettings& kept) {
    KeyTablePage::restoreSettings(kept);
    profile::MouseSettingWords words{};
    std::copy_n(kept.words.begin(), std::min(kept.words.size(), words.size()), words.begin());
    profile_.WriteMouseSettings(words);
    profile_.WriteDpiStages(kept.stages);
    profile_.WriteActiveStage(kept.activeStage);
}

void CTervalinMouseDevice::applyProfile(std::function<void(int)> done) {
    loadProfile();
    reconcileMacros();
    refreshPage();
    const QSize screen =
        QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size() : QSize();
    writeSettings(0, 0, 1, screen.width(), screen.height(), [](int) {});
    writeMacrosAndKeys(std::move(done));
}

int CTervalinMouseDevice::writeRecoilData(LinkResult done) {
    if (!connected()) {
        if (done) {
            deliver([done] { done(kNotConnected); });
        }
        return 0;
    }
    const macro::RecoilFiles files(userDataFolder(), profile::DefaultDataDir());
    std::vector<std::vector<macro::MacroEvent>> guns;
    for (int gun = 0; gun < macro::kRecoilGuns; ++gun) {
        guns.push_back(files.Events(gun));
    }
    auto image = BuildMacroImage(guns);
    if (image.empty()) {
        note("recoil data too large for one image");
        if (done) {
            deliver([done] { done(link::kLinkBadArgument); });
        }
        return 0;
    }
    transfer(
        "recoil",
        [image = std::move(image)](link::CDeviceLink& l, std::stop_token) {
            if (l.mode() == link::DeviceLinkMode::Receiver && !l.QueryReceiverLink()) {
                return link::kLinkUnreachable;
            }
            const int begin = l.ConfigBegin();
            const int write = l.WriteMacroImageLong(image);
            const int end = l.ConfigEnd();
            return begin != link::kLinkOk ? begin : write != link::kLinkOk ? write : end;
        },
        std::move(done));
    return 1;
}

// --- notifications and status ---------------------------------------------------------

void CTervalinMouseDevice::onDeviceEvent(uint16_t code, bool receiver) {
    // Through the receiver the mouse's own reactive pulse is not previewed.
    if (code != 0x0403 || receiver || !preview_ ||
        preview_->state().mode != lighting::kMouseReactiveMode) {
        return;
    }
    // The event names no single LED, so all of them are triggered together and the preview pulses
    // as a whole.
    for (int led = 0; led < ledCount_; ++led) {
        preview_->triggerKey(led, 1);
    }
}

// The mouse reports a new current stage. It goes into block_ for the next block that is built and
// into the profile, which is saved at once; the page's rows are not redrawn here.
void CTervalinMouseDevice::onProfileNibble(int nibble) {
    block_[mouseblock::kCurrentDpiStage] = static_cast<uint8_t>(nibble);
    profile_.WriteActiveStage(nibble);
    profile_.SaveProfile();
}

// The first status byte is shown directly as a percentage. The label is made visible here, once
// there is a value to show.
void CTervalinMouseDevice::statusRead() {
    if (QWidget* label = findPageControl(QStringLiteral("mouse_battery_label"))) {
        ui::SetText(label, QString::fromStdString(translate("mouse_battery_text")) +
                               QStringLiteral(" %1%").arg(status_[0]));
        label->setVisible(true);
    }
}

// --- lighting -------------------------------------------------------------------------

void CTervalinMouseDevice::renderColours() {
    showColours(true);
    if (extraPreviewLed_ >= 0) {
        if (auto* logo =
                qobject_cast<ui::CDeviceKeyButtonUI*>(findPageControl(QStringLiteral("logo")))) {
            // The colour is packed with its first channel in the lowest byte: 0xFF0080FF unpacks
            // to 255, 128, 0 and 255.
            const uint32_t c = getKeyColour(extraPreviewLed_);
            logo->setLightColour(static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8),
                                 static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 24));
        }
    }
}

void CTervalinMouseDevice::setAudioLevels(const int* values, int count) {
    if (!values || count <= 0) {
        return;
    }
    // The state is copied before the frame is locked, and the beat is logged after the lock is
    // released, so the preview waits only for the calculation.
    const LightingState state = lighting_;
    const bool beat = buffers_.withFrame([&](lighting::ColourBuffers::Frame& frame) {
        return lighting::MouseAudioLevels(state, frame.anim, values, count, g_mouseBeat);
    });
    if (beat) {
        note("beat");
    }
    // Only the music mode reads the levels: waking another effect would speed it up.
    if (state.mode == lighting::kMouseMusicMode) {
        preview_->wake();
    }
}

bool CTervalinMouseDevice::streams() const {
    // Follows the effect table: only modes marked hostDriven need frames sent from the computer.
    return lighting::MouseMode(lighting_.mode).hostDriven;
}

std::optional<uint8_t> CTervalinMouseDevice::hostDrivenCode() const {
    return ListCode(lighting::kMouseMusicMode, lists_.modeCodes());
}

size_t CTervalinMouseDevice::buildFrame(std::span<uint8_t> frame) {
    // Through the receiver the LEDs alone; by cable as many as the mouse has positions.
    return frameOfColours(frame, receiverMode() ? static_cast<size_t>(std::max(ledCount_, 0))
                                                : size_t{command_.tableSize()} / 3);
}

}  // namespace halvex::devices
