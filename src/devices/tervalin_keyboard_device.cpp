#include "devices/tervalin_keyboard_device.h"

#include <QAbstractSlider>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "devices/macro_image.h"
#include "lighting/keyboard_effects.h"
#include "lighting/reactive.h"
#include "macro/macro_store.h"
#include "platform/trace.h"
#include "profile/data_paths.h"
#include "profile/json_file.h"
#include "profile/key_codes.h"
#include "profile/profile_list.h"
#include "ui/controls/device_key_button.h"
#include "ui/skin/controls.h"
#include "ui/skin/paint_manager.h"

namespace halvex::devices {

namespace {

using profile::KeyRecord;

void note(const std::string& text) {
    trace::line(trace::Category::Device, text);
}

// Set by notification 0x0402, for whichever keyboard resynchronises next.
std::atomic<bool> g_profileChangedOnDevice{false};

// These count the numbered controls of each option group, so valid indices run from 0 to the count
// minus 1: polling options are 0 to 6. A stored value at or above the count has no control to
// select.
constexpr int kPollingOptions = 7;
constexpr int kSleepOptions = 5;
constexpr int kRepeatDelayOptions = 4;

}  // namespace

// profile_ is a member and is constructed after the base class that receives it here, so the base
// constructor must not read its contents. The virtual GetClass resolves to this class while this
// constructor runs.
CTervalinKeyboardDevice::CTervalinKeyboardDevice(QWidget* parent)
    : KeyTablePage(KeyboardKeySet(), profile_, parent) {
    setProperty("skinClass", GetClass());
    makePreview(&lighting::KeyboardMode, "KB灯光线程设定退出");
}

CTervalinKeyboardDevice::~CTervalinKeyboardDevice() {
    // The notification threads and the frame writer call into this object.
    stopDeviceThreads();
    flushProfile();
    frames_.stop();
}

// --- page -----------------------------------------------------------------------------

void CTervalinKeyboardDevice::onPageNotification(const ui::Notification& msg) {
    // An option counts whether it goes on or off. The repeat slider counts only on its final value
    // notification. Names that match neither test are ignored here.
    const QString name = msg.senderName();
    const bool option = msg.type == QLatin1String(ui::notify::kSelectChanged);
    const bool slider = msg.type == QLatin1String(ui::notify::kValueChanged) &&
                        name == QLatin1String("repeat_rate_slider");
    if ((option && isSettingControl(name)) || slider) {
        settingChanged();
    }
}

// Numbered groups are matched by prefix, so "polling_rate_option_3" passes without listing each
// index; single checks must match in full. A new setting control has to be added here, in
// showSettings and in collectSettings, or its changes go unnoticed or unsaved.
bool CTervalinKeyboardDevice::isSettingControl(const QString& name) const {
    static const QStringList prefixes = {QStringLiteral("polling_rate_option_"),
                                         QStringLiteral("dormancy_set_option_"),
                                         QStringLiteral("repeat_delay_check_")};
    static const QStringList names = {
        QStringLiteral("winlockflag_option"), QStringLiteral("closeProgram_check"),
        QStringLiteral("wflag_option"), QStringLiteral("6flag_option")};
    if (names.contains(name)) {
        return true;
    }
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](const QString& prefix) { return name.startsWith(prefix); });
}

void CTervalinKeyboardDevice::initPage() {
    // The panels of the page; each one's own set-up comes with the panel.
    if (QWidget* keySet = findPageControl(QStringLiteral("KeySetControlItem"))) {
        keySet->setVisible(false);
    }
    loadLists();
    initLightPanel();
    showLighting();
}

// Fills the controls from the profile, the reverse of collectSettings. Stored values beyond the
// option count fall back to option 0 for polling rate and repeat delay, while an out-of-range
// sleep value selects nothing.
void CTervalinKeyboardDevice::showSettings() {
    const profile::KeyboardSettings s = profile_.CurrentKeyboardSettings();
    const auto select = [this](const QString& name, bool on) { selectOption(name, on); };
    const int polling = s.pollingRate < kPollingOptions ? s.pollingRate : 0;
    select(optionName("polling_rate_option_", polling), true);
    select(QStringLiteral("winlockflag_option"), s.winFlag != 0);
    select(QStringLiteral("closeProgram_check"), s.closeApp != 0);
    select(QStringLiteral("wflag_option"), s.wFlag != 0);
    select(QStringLiteral("6flag_option"), s.key6Flag != 0);
    if (s.sleep < kSleepOptions) {
        select(optionName("dormancy_set_option_", s.sleep), true);
    }
    if (auto* slider =
            qobject_cast<QAbstractSlider*>(findPageControl(QStringLiteral("repeat_rate_slider")))) {
        // With signals blocked, moving the slider to the stored value does not come back as a
        // change made by the user.
        const QSignalBlocker quiet(slider);
        slider->setValue(s.repeat);
    }
    const int delay = s.repeatDelay < kRepeatDelayOptions ? s.repeatDelay : 0;
    select(optionName("repeat_delay_check_", delay), true);
    if (QWidget* label = findPageControl(QStringLiteral("repeat_delay_time_label1"))) {
        // The option index is zero-based and each step adds 250 ms, so index 0 shows 250ms and
        // index 3 shows 1000ms.
        ui::SetText(label, QString::fromStdString(translate("Repeat_Delay_Time")) +
                               QString::number(250 * (delay + 1)) + QStringLiteral("ms"));
    }
    const QString tip = QString::fromStdString(translate("Repeat_input_text"));
    if (auto* edit = findPageControl(QStringLiteral("repeat_input_richedit"))) {
        // QTextEdit and QPlainTextEdit share no base class that offers a placeholder, so each is
        // tried in turn. The tooltip works for either, and for any other widget under this name.
        if (auto* rich = qobject_cast<QTextEdit*>(edit)) {
            rich->setPlaceholderText(tip);
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(edit)) {
            plain->setPlaceholderText(tip);
        }
        edit->setToolTip(tip);
    }
}

// Starts from the current settings and replaces only what the page shows, so a field without a
// control, such as pollingRate24G, keeps its value.
void CTervalinKeyboardDevice::collectSettings() {
    profile::KeyboardSettings s = profile_.CurrentKeyboardSettings();
    const auto selected = [this](const QString& name) { return optionSelected(name); };
    s.pollingRate =
        static_cast<uint16_t>(firstSelected("polling_rate_option_", kPollingOptions, 0));
    s.winFlag = selected(QStringLiteral("winlockflag_option"));
    s.closeApp = selected(QStringLiteral("closeProgram_check"));
    s.wFlag = selected(QStringLiteral("wflag_option"));
    s.key6Flag = selected(QStringLiteral("6flag_option"));
    s.sleep = static_cast<uint16_t>(firstSelected("dormancy_set_option_", kSleepOptions, 0));
    if (const auto* slider = qobject_cast<const QAbstractSlider*>(
            findPageControl(QStringLiteral("repeat_rate_slider")))) {
        // Clamped before the cast, because a negative value would wrap: -1 would be stored as
        // 65535.
        s.repeat = static_cast<uint16_t>(std::max(slider->value(), 0));
    }
    s.repeatDelay =
        static_cast<uint16_t>(firstSelected("repeat_delay_check_", kRepeatDelayOptions, 0));
    profile_.WriteKeyboardSettings(s.ToWords());
}

void CTervalinKeyboardDevice::changeSystemSettings(const SystemChange& change, LinkResult done) {
    showSettings();  // the controls show the profile before the change is laid over it
    if (change.pollingRate) {
        selectOption(optionName("polling_rate_option_", *change.pollingRate), true);
    }
    if (change.winLock) {
        selectOption(QStringLiteral("winlockflag_option"), *change.winLock);
    }
    if (change.sleep) {
        selectOption(optionName("dormancy_set_option_", *change.sleep), true);
    }
    if (change.repeatDelay) {
        selectOption(optionName("repeat_delay_check_", *change.repeatDelay), true);
    }
    if (change.repeatRate) {
        if (auto* slider = qobject_cast<QAbstractSlider*>(
                findPageControl(QStringLiteral("repeat_rate_slider")))) {
            const QSignalBlocker quiet(slider);
            slider->setValue(*change.repeatRate);
        }
    }
    settingChanged(std::move(done));
}

void CTervalinKeyboardDevice::refreshPage() {
    loadLists();
    showKeyNames();
    showSettings();
    showLighting();
}

void CTervalinKeyboardDevice::showLighting() {
    CTervalinUSBDevice::showLighting();
    // The base class shows the common lighting controls first; only the custom page number is
    // specific to the keyboard. Without a lighting panel there is nothing more to show.
    if (lightPanel_) {
        lightPanel_->SetCustomGroup(lighting_.customPage);
    }
}

// --- profile --------------------------------------------------------------------------

void CTervalinKeyboardDevice::readKindSections() {
    profile_.ReadKeyboardSettings();
}

int CTervalinKeyboardDevice::loadLighting() {
    // The old mode is saved before takeLighting overwrites lighting_, since restartPreview needs
    // to know whether the mode changed. The profile's lamp mode also goes into block_, so the next
    // block built from it starts with that value.
    const profile::LightInfoRecord light = profile_.ReadLightInfo();
    const uint8_t previous = lighting_.mode;
    takeLighting(light);
    takeCustomEffect();
    block_[block::kLampMode] = light.zzccLedMode;
    restartPreview(previous != lighting_.mode);
    return 0;
}

// In custom mode the colour list is refilled from the profile first, and the state is then applied
// as if the mode had changed. The page's colours may differ although the mode number is the same.
void CTervalinKeyboardDevice::restartPreview(bool modeChanged) {
    if (lighting_.mode == kCustomMode) {
        loadPageColours(lighting_.customPage);
    }
    applyLightingState(modeChanged || lighting_.mode == kCustomMode);
}

uint8_t CTervalinKeyboardDevice::previewMode() const {
    // Read under the frame lock, since the preview can be changing the frame at the same moment.
    return buffers_.withFrame(
        [](const lighting::ColourBuffers::Frame& frame) { return frame.previewMode; });
}

// --- key table ------------------------------------------------------------------------

void CTervalinKeyboardDevice::readKeyTables(std::function<void()> then) {
    KeyTablePage::readKeyTables(true, false, [then](bool) {
        if (then) {
            then();
        }
    });
}

// --- settings -------------------------------------------------------------------------

KeyboardBlockValues CTervalinKeyboardDevice::profileValues() {
    // Gathers from the profile what BuildKeyboardBlock needs. Lighting that every device shares
    // comes from blockLightingOfProfile; the rest is narrowed from 16-bit profile words to the
    // single bytes of the block.
    const profile::LightInfoRecord light = profile_.ReadLightInfo();
    const profile::KeyboardSettings s = profile_.CurrentKeyboardSettings();
    KeyboardBlockValues v;
    // Assigns only the BlockLighting base part of v, leaving the keyboard's own fields for the
    // lines below.
    static_cast<BlockLighting&>(v) = blockLightingOfProfile();
    v.lampMode = light.zzccLedMode;
    v.customPage = light.customGroup;
    v.winLock = static_cast<uint8_t>(s.winFlag);
    v.sixKeyRollover = static_cast<uint8_t>(s.key6Flag);
    v.pollingRate = static_cast<uint8_t>(s.pollingRate);
    v.pollingRate24G = static_cast<uint8_t>(s.pollingRate24G);
    v.wFlag = static_cast<uint8_t>(s.wFlag);
    v.sleep = s.sleep;
    return v;
}

// lightInfoWith supplies the record with the shared lighting values; the lamp mode and custom page
// are added because only the keyboard's block carries them. Saving the profile is left to the
// caller.
void CTervalinKeyboardDevice::storeLighting(const KeyboardBlockValues& v) {
    profile::LightInfoRecord light = lightInfoWith(v);
    light.zzccLedMode = v.lampMode;
    light.customGroup = v.customPage;
    profile_.WriteLightInfo(light);
}

void CTervalinKeyboardDevice::readSettings(std::function<void()> then) {
    setSyncLighting(false);
    struct Read {
        std::array<uint8_t, 1> active;
        KeyboardBlock block;
    };
    auto read = std::make_shared<Read>(Read{{static_cast<uint8_t>(activeProfile_)}, block_});
    transfer(
        {},
        [read](link::CDeviceLink& l, std::stop_token) {
            if (!l.isOpen()) {
                return kNotConnected;  // the last copy stays in use
            }
            l.ReadSettings(0, read->active);
            l.ReadSettings(static_cast<uint16_t>(kKeyboardBlockSize * read->active[0]),
                           read->block);
            return link::kLinkOk;
        },
        [this, read, then](int result) {
            if (result != kNotConnected) {
                activeProfile_ = read->active[0];
                block_ = read->block;
            }
            takeSettingsBlock(then);
        });
}

void CTervalinKeyboardDevice::takeSettingsBlock(const std::function<void()>& then) {
    const LightingState previous = lighting_;
    const auto codes = modeCodes();
    const KeyboardBlockValues v = ReadKeyboardBlock(block_, codes, lighting_.mode);
    block_[block::kCleared] = 0;

    adoptLighting(v);
    lighting_.reserved = v.lampMode;
    lighting_.customPage = v.customPage;
    restartPreview(lighting_.mode != previous.mode);

    profile::KeyboardSettings s = profile_.CurrentKeyboardSettings();
    s.sleep = static_cast<uint16_t>(v.sleep);
    s.key6Flag = v.sixKeyRollover;
    s.winFlag = v.winLock;
    s.wFlag = v.wFlag;
    s.pollingRate = v.pollingRate;
    s.pollingRate24G = v.pollingRate24G;
    profile_.WriteKeyboardSettings(s.ToWords());
    storeLighting(v);
    profile_.SaveProfile();
    settingsReadFromDevice();
    if (lighting_.mode == kCustomMode) {
        readColourPage(then);
    } else if (then) {
        then();
    }
}

int CTervalinKeyboardDevice::writeSettings(int profileIndex, int value, int, int, int,
                                           LinkResult done) {
    const KeyboardBlock out =
        BuildKeyboardBlock(block_, profileValues(), modeCodes(), static_cast<uint8_t>(value));
    sendSettings(static_cast<uint16_t>(kKeyboardBlockSize * std::max(profileIndex, 0)),
                 {out.begin(), out.end()}, false, std::move(done));
    return 1;
}

WrittenSettings CTervalinKeyboardDevice::keepSettings() {
    WrittenSettings kept = KeyTablePage::keepSettings();
    const profile::KeyboardSettingWords words = profile_.CurrentKeyboardSettings().ToWords();
    kept.words.assign(words.begin(), words.end());
    return kept;
}

void CTervalinKeyboardDevice::restoreSettings(const WrittenSettings& kept) {
    KeyTablePage::restoreSettings(kept);
    profile::KeyboardSettingWords words{};
    std::copy_n(kept.words.begin(), std::min(kept.words.size(), words.size()), words.begin());
    profile_.WriteKeyboardSettings(words);
}

void CTervalinKeyboardDevice::applyProfile(std::function<void(int)> done) {
    loadProfile();
    reconcileMacros();
    refreshPage();
    if (typeCode() == link::devtype::kKeyboard) {
        if (QWidget* keySet = findPageControl(QStringLiteral("KeySetControlItem"))) {
            keySet->setVisible(false);
        }
    }
    writeSettings(0, 0, 1, 0, 0, [](int) {});
    applyColourPage();
    writeMacrosAndKeys(std::move(done));
}

// --- synchronisation ------------------------------------------------------------------

void CTervalinKeyboardDevice::firstSync() {
    const uint64_t run = beginSyncRun();
    readKeyTables([this, run] {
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
            const auto finish = [this, run](int) {
                if (!syncRunCurrent(run)) {
                    return;
                }
                setSynchronised(true);
                sendToMainWindow(kMsgFirstSyncDone, info_[7], 0);
            };
            if (info_[7] != 0) {
                finish(link::kLinkOk);
                return;
            }
            info_[7] = 1;
            transfer(
                {},
                [info = info_](link::CDeviceLink& l, std::stop_token) {
                    return l.WriteDeviceInfo(info);
                },
                finish);
        });
    });
}

void CTervalinKeyboardDevice::resync() {
    if (g_profileChangedOnDevice.exchange(false)) {
        loadProfile();
        showKeyNames();
    }
    readSettings([this] { refreshPage(); });
}

// Positions come from the device, and idAtPosition gives a negative id for one without a key. The
// upper bound keeps the id inside the reactive key range.
void CTervalinKeyboardDevice::triggerKey(int position, int phase) {
    const int id = keyMaps().idAtPosition(position);
    if (id < 0 || static_cast<size_t>(id) >= lighting::kReactiveKeys) {
        return;
    }
    preview_->triggerKey(id, phase);
}

void CTervalinKeyboardDevice::profilesChangedOnDevice() {
    // Only raises the flag, as this comes from a notification; the reload itself waits for resync.
    g_profileChangedOnDevice = true;
}

void CTervalinKeyboardDevice::onDeviceEvent(uint16_t code, bool) {
    // The low byte is the key position and the high byte the phase: 0x0512 is a press of position
    // 18, and 0x0612 is its release.
    if (code >= 0x0500 && code <= 0x06FF) {
        triggerKey(code & 0xFF, code < 0x0600 ? 1 : 2);
    }
}

void CTervalinKeyboardDevice::onProfileNibble(int nibble) {
    // Kept only in block_, so it goes out with the next settings block that is built.
    block_[block::kProfileNibble] = static_cast<uint8_t>(nibble);
}

// --- lighting -------------------------------------------------------------------------

namespace {

// A failed write is not retried: the user's next change sends the page again.
void notePageResult(int result, const char* what) {
    if (result != link::kLinkOk) {
        std::string text = what;  // appended: GCC 12 warns falsely about a concatenation
        text += " failed: ";
        text += std::to_string(result);
        note(text);
    }
}

// Beat detection is shared by every keyboard, as the levels come for all of them.
int g_keyboardBeat = 0;

}  // namespace

void CTervalinKeyboardDevice::renderColours() {
    // Away from the lighting page the key lights show dark.
    showColours(pageType_ == page::kLighting);
}

void CTervalinKeyboardDevice::setAudioLevels(const int* values, int count) {
    if (!values || count <= 0) {
        return;
    }
    // The lighting state is copied before the lock is taken, and the beat is logged after it is
    // released, so the frame is held only for the level calculation.
    const LightingState state = lighting_;
    const bool beat = buffers_.withFrame([&](lighting::ColourBuffers::Frame& frame) {
        return lighting::KeyboardAudioLevels(state, frame.anim, values, count, g_keyboardBeat);
    });
    if (beat) {
        note("beat");
    }
    // Only the music mode reads the levels: waking another effect would speed it up.
    if (state.mode == lighting::kKeyboardMusicMode) {
        preview_->wake();
    }
}

void CTervalinKeyboardDevice::setScreenColour(const int* values, int count) {
    // Six values: the mean red, green and blue, then their deviations. Fewer than six
    // leave the rest at 0 rather than reading past the caller's values.
    std::array<int32_t, lighting::kScreenValues> screen{};
    // A null pointer skips the loop and stores six zeros; values beyond the sixth are ignored. The
    // result is stored in every mode, but only the screen mode wakes the preview for it.
    for (int i = 0; values && i < count && i < static_cast<int>(screen.size()); ++i) {
        screen[static_cast<size_t>(i)] = values[i];
    }
    buffers_.withFrame([&](lighting::ColourBuffers::Frame& frame) { frame.anim.screen = screen; });
    if (lighting_.mode == lighting::kKeyboardScreenMode) {
        preview_->wake();
    }
}

void CTervalinKeyboardDevice::setHostLighting(bool on) {
    CTervalinUSBDevice::setHostLighting(on);
    if (on && typeCode() == link::devtype::kKeyboard) {
        transfer({}, [](link::CDeviceLink& l, std::stop_token) { return l.HostLightingOn(); });
    }
}

// Replaces red, green and blue only, leaving each key's brightness factor as it was. When the
// profile's page is shorter than the list, the remaining keys keep their colours.
void CTervalinKeyboardDevice::loadPageColours(int page) {
    const auto colours =
        profile_.ReadCustomColors(page, static_cast<int32_t>(lighting::kReactiveKeys));
    buffers_.withFrame([&](lighting::ColourBuffers::Frame& frame) {
        const size_t count = std::min(colours.size(), frame.colours.size());
        for (size_t i = 0; i < count; ++i) {
            frame.colours[i].red = colours[i].red;
            frame.colours[i].green = colours[i].green;
            frame.colours[i].blue = colours[i].blue;
        }
    });
}

// Clears the page, then writes each key's colour at three times its LED index, so LED 5 fills
// bytes 15 to 17. LEDs without a key stay dark. Both whole pages and live frames use this layout.
size_t CTervalinKeyboardDevice::buildPage(std::span<uint8_t> page,
                                          std::span<const KeyColour> colours, bool scaled) {
    std::fill(page.begin(), page.end(), uint8_t{0});
    // The device's table size sets the length to send, limited by the buffer so that neither can
    // be overrun.
    const size_t length = std::min<size_t>(command_.tableSize(), page.size());
    const KeyMaps maps = keyMaps();
    const size_t keys = std::min(colours.size(), maps.led.size());
    // In key order: keys that share an LED overwrite each other.
    for (size_t id = 0; id < keys; ++id) {
        const size_t led = maps.led[id];
        // A key without an LED shows on screen only.
        if (led == kNoPosition || 3 * led + 2 >= length) {
            continue;
        }
        const KeyColour& c = colours[id];
        const auto channel = [&](uint8_t v) {
            // The factor works as a fraction of 256: a channel of 200 at factor 128 gives 25600 >>
            // 8 = 100. At factor 255 a full 255 becomes 254.
            return scaled ? static_cast<uint8_t>((v * c.factor) >> 8) : v;
        };
        page[3 * led] = channel(c.red);
        page[3 * led + 1] = channel(c.green);
        page[3 * led + 2] = channel(c.blue);
    }
    return length;
}

size_t CTervalinKeyboardDevice::buildPageFromList(std::span<uint8_t> page, bool scaled) {
    std::array<KeyColour, lighting::kReactiveKeys> colours{};
    const size_t count = buffers_.copyColours(colours);
    return buildPage(page, std::span(colours.data(), count), scaled);
}

void CTervalinKeyboardDevice::readColourPage(std::function<void()> then) {
    if (!connected()) {
        if (then) {
            then();
        }
        return;
    }
    const int pageIndex = lighting_.customPage;
    const size_t length = command_.tableSize();
    auto page = std::make_shared<std::array<uint8_t, link::kMaxTableSize>>();
    transfer(
        {},
        [page, pageIndex, length](link::CDeviceLink& l, std::stop_token) {
            return l.ReadKeyColours(pageIndex, 512, std::span(page->data(), length));
        },
        [this, page, pageIndex, length, then](int result) {
            // A page that did not come: the profile's page stays.
            if (result == link::kLinkOk) {
                takeColourPage(*page, pageIndex, length);
            }
            if (then) {
                then();
            }
        });
}

void CTervalinKeyboardDevice::takeColourPage(std::span<const uint8_t> page, int pageIndex,
                                             size_t length) {
    const KeyMaps maps = keyMaps();
    std::vector<profile::CustomKeyColor> colours =
        profile_.ReadCustomColors(pageIndex, static_cast<int32_t>(lighting::kReactiveKeys));
    for (size_t id = 0; id < colours.size() && id < maps.led.size(); ++id) {
        const size_t led = maps.led[id];
        if (led == kNoPosition || led > 170 || 3 * led + 2 >= length) {
            continue;
        }
        colours[id].red = page[3 * led];
        colours[id].green = page[3 * led + 1];
        colours[id].blue = page[3 * led + 2];
    }
    profile_.WriteCustomColors(colours, pageIndex);
    profile_.SaveProfile();
    loadPageColours(pageIndex);
    writeColourPage();
}

void CTervalinKeyboardDevice::sendColourPage(int pageIndex, std::span<const uint8_t> page,
                                             LinkResult done) {
    // The page as it is now is what counts: an older one not yet sent is dropped.
    transfer(
        "colours " + std::to_string(pageIndex),
        [bytes = std::vector<uint8_t>(page.begin(), page.end()), pageIndex](link::CDeviceLink& l,
                                                                            std::stop_token) {
            const int result = l.WriteKeyColours(pageIndex, 512, bytes);
            l.ConfigEnd();
            return result;
        },
        [done](int result) {
            notePageResult(result, "colour page");
            if (done) {
                done(result);
            }
        });
}

void CTervalinKeyboardDevice::writeColourPage() {
    if (lighting_.mode != kCustomMode || !connected()) {
        return;
    }
    std::array<uint8_t, link::kMaxTableSize> page{};
    const size_t length = buildPageFromList(page, false);
    sendColourPage(lighting_.customPage, std::span(page.data(), length));
}

void CTervalinKeyboardDevice::applyColourPage(LinkResult done) {
    const int pageIndex = lighting_.customPage;
    const auto stored =
        profile_.ReadCustomColors(pageIndex, static_cast<int32_t>(lighting::kReactiveKeys));
    if (lighting_.mode == kCustomMode) {
        loadPageColours(pageIndex);
        setBrightnessAll();
    }
    if (!connected()) {
        if (done) {
            deliver([done] { done(kNotConnected); });
        }
        return;
    }
    // From the profile's page rather than the colour list, which shows another effect
    // outside the custom mode.
    std::array<KeyColour, lighting::kReactiveKeys> colours{};
    const uint8_t factor = lighting::BrightnessFactor(lighting_.brightness);
    for (size_t i = 0; i < stored.size() && i < colours.size(); ++i) {
        colours[i] = {stored[i].red, stored[i].green, stored[i].blue, factor};
    }
    std::array<uint8_t, link::kMaxTableSize> page{};
    const size_t length = buildPage(page, colours, true);
    sendColourPage(pageIndex, std::span(page.data(), length), std::move(done));
}

void CTervalinKeyboardDevice::paintKey(int id) {
    if (lighting_.mode != kCustomMode || id < 0 ||
        static_cast<size_t>(id) >= lighting::kReactiveKeys) {
        return;
    }
    const uint8_t red = paintUnlit_ ? 0 : lighting_.red;
    const uint8_t green = paintUnlit_ ? 0 : lighting_.green;
    const uint8_t blue = paintUnlit_ ? 0 : lighting_.blue;
    buffers_.withFrame([&](lighting::ColourBuffers::Frame& frame) {
        if (static_cast<size_t>(id) < frame.colours.size()) {
            frame.colours[static_cast<size_t>(id)].red = red;
            frame.colours[static_cast<size_t>(id)].green = green;
            frame.colours[static_cast<size_t>(id)].blue = blue;
        }
    });
    // The page the lighting panel has selected (the one the keyboard shows); without a
    // panel, the one the user picked last.
    const int page = lightPanel_ ? (lightPanel_->GetCustomGroup() >= 0 ? lighting_.customPage : -1)
                                 : selectedPage_;
    if (page < 0) {
        return;  // only the picture changes
    }
    std::vector<profile::CustomKeyColor> colours(lighting::kReactiveKeys);
    buffers_.withFrame([&](const lighting::ColourBuffers::Frame& frame) {
        for (size_t i = 0; i < colours.size() && i < frame.colours.size(); ++i) {
            colours[i] = {frame.colours[i].red, frame.colours[i].green, frame.colours[i].blue, 0};
        }
    });
    profile_.WriteCustomColors(colours, page);
    profile_.SaveProfile();
    if (!connected()) {
        return;
    }
    std::array<uint8_t, link::kMaxTableSize> pageBytes{};
    const size_t length = buildPageFromList(pageBytes, false);
    sendColourPage(page, std::span(pageBytes.data(), length));
}

// The page number goes into the panel, lighting_ and both profile records before anything is sent,
// because writeColourPage takes the page from lighting_.customPage.
void CTervalinKeyboardDevice::selectColourPage(int page) {
    if (page < 0 || page >= profile::CKeyboardProfiledata::kMaxCustomGroups) {
        return;
    }
    selectedPage_ = page;
    if (lightPanel_) {
        lightPanel_->SetCustomGroup(page);
    }
    lighting_.customPage = static_cast<uint8_t>(page);
    profile_.WriteCustomGroup(page);
    profile::LightInfoRecord light = profile_.ReadLightInfo();
    light.customGroup = static_cast<uint8_t>(page);
    profile_.WriteLightInfo(light);
    profile_.SaveProfile();
    // Must come before writeColourPage, which sends the colour list: otherwise the previous page's
    // colours would be written into the new page.
    loadPageColours(page);
    setLightingState(lighting_);
    writeColourPage();
}

void CTervalinKeyboardDevice::setBrightnessAll() {
    const uint8_t factor = lighting::BrightnessFactor(lighting_.brightness);
    buffers_.withFrame([&](lighting::ColourBuffers::Frame& frame) {
        // Keys beyond kKeyboardLitKeys keep their factor, and the list's own size limits the loop
        // as well.
        for (size_t i = 0; i < frame.colours.size() && i < lighting::kKeyboardLitKeys; ++i) {
            frame.colours[i].factor = factor;
        }
    });
}

bool CTervalinKeyboardDevice::streams() const {
    return lighting::KeyboardMode(lighting_.mode).hostDriven;
}

size_t CTervalinKeyboardDevice::buildFrame(std::span<uint8_t> frame) {
    // The writer thread's own copy of the list: nothing is allocated per frame.
    return buildPage(frame, std::span(frameColours_.data(), buffers_.copyColours(frameColours_)),
                     !exactFrames());
}

}  // namespace halvex::devices
