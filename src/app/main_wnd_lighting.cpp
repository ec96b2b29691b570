// The main window's routing of the lighting panel and the music window: each change on
// the selected device's panel is read back from the panel, goes into the device's lighting
// record, is written to the device and saved with its profile.
#include <QAbstractSlider>
#include <algorithm>

#include "app/main_wnd.h"
#include "app/music_lighting.h"
#include "devices/tervalin_keyboard_device.h"
#include "panels/light_control_ui.h"
#include "platform/trace.h"
#include "ui/skin/control_name.h"
#include "ui/skin/controls.h"
#include "ui/skin/notify.h"

namespace halvex::app {

namespace {

bool same(const QString& name, const char* other) {
    return name.compare(QLatin1String(other), Qt::CaseInsensitive) == 0;
}

bool isAnyOf(const QString& name, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(),
                       [&name](const char* other) { return same(name, other); });
}

// Clamping comes before the cast because a bare cast wraps: 300 would become 44, where this gives
// 255, and -5 gives 0.
uint8_t byteOf(int value) {
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

// The position in this table is the channel number handed to SetColorText, so the order red,
// green, blue has to stay.
constexpr const char* kChannelSliders[3] = {"R_light_slider", "G_light_slider", "B_light_slider"};

}  // namespace

void CMainWnd::initMusicLighting() {
    music_ = std::make_unique<MusicLighting>(*this);
    music_->load();
}

// The test for music_ is needed because a profile reset calls this whether or not
// initMusicLighting has run.
void CMainWnd::restoreMusicDefaults() {
    if (music_) {
        music_->restoreDefaults();
    }
}

void CMainWnd::allowSameMode(bool allowed) {
    for (const auto& entry : devices_) {
        if (entry.page && entry.page->lightPanel()) {
            entry.page->lightPanel()->SetSameModeAllowed(allowed);
        }
    }
}

// True means the notification was used up here, false leaves it to others. The branches share one
// pattern: bring the panel up to date first, then let applyPanelLighting or applyPanelAudioLight
// carry the change to the device. The music button is handled ahead of the panel test, so it works
// with no device selected.
bool CMainWnd::routeLighting(const ui::Notification& msg) {
    const QString name = msg.senderName();
    const QString& type = msg.type;
    if (type == QLatin1String(ui::notify::kClick) && same(name, "music_setting_btn")) {
        if (music_) {
            music_->open();
        }
        return true;
    }
    devices::CTervalinUSBDevice* page = selectedPage();
    panels::CLightControlUI* panel = page ? page->lightPanel() : nullptr;
    // Only the selected device's own panel speaks for it.
    if (!panel || !msg.sender || !panel->isAncestorOf(msg.sender)) {
        return false;
    }
    const ui::ControlName split = ui::splitControlName(name);
    const auto prefixIs = [&split](const char* prefix) {
        return split.index && same(split.prefix, prefix);
    };

    if (type == QLatin1String(ui::notify::kClick)) {
        if (prefixIs("color_option_")) {
            // The preset has to be shown before it is applied, because applyPanelLighting takes
            // its colour from GetEditColor and knows nothing of the preset that was clicked.
            panel->ShowColor(panel->GetPresetColor(*split.index) |
                             panels::CLightControlUI::kOpaque);
            applyPanelLighting(*page, *panel);
        } else if (prefixIs("audiocolor_option_")) {
            panel->ShowAudioColor(panel->GetAudioPresetColor(*split.index) |
                                  panels::CLightControlUI::kOpaque);
            applyPanelAudioLight(*page, *panel, true);
        } else if (isAnyOf(name, {"custom_bright_color_btn", "custom_off_color_btn"})) {
            // Both buttons set the same flag, the off button to true and the bright one to false.
            // On a device that is no keyboard the click is consumed without effect.
            if (auto* keyboard = qobject_cast<devices::CTervalinKeyboardDevice*>(page)) {
                keyboard->setPaintUnlit(same(name, "custom_off_color_btn"));
            }
        } else if (same(name, "deng_same_mode")) {
            applySameMode();
        } else if (same(name, "Close_bkColor_btn")) {
            // The music light's background goes dark.
            profile::AudioLightRecord record = page->audioLight(false);
            // The darkened record goes to the page before saveProfile and writeSettings, so that
            // both work from the new background and not the old one.
            record.bkColorR = record.bkColorG = record.bkColorB = 0;
            page->setAudioLight(record);
            panel->SetAudioLight(record);
            page->saveProfile();
            page->writeSettings(0, 0, 1, 0, 0);
            page->refreshPage();
        } else {
            return false;
        }
        return true;
    }
    if (type == QLatin1String(ui::notify::kSelectChanged)) {
        // The pair acts as one choice: a click on either picks its direction, and a click
        // on the one already checked keeps it checked.
        if (same(name, "deng_FXL_check")) {
            panel->SetDirection(1);
        } else if (same(name, "deng_FXR_check")) {
            panel->SetDirection(0);
        } else if (isAnyOf(name, {"deng_7audiocolor_check", "audio_BkColor_check",
                                  "audio_FgColor_check"})) {
            applyPanelAudioLight(*page, *panel, false);
            return true;
        } else if (!same(name, "deng_7color_check")) {
            return false;
        }
        // Reached by the two direction checks after SetDirection and by deng_7color_check
        // directly, which needs no step of its own since GetMultiColor is read from the panel
        // during the apply.
        applyPanelLighting(*page, *panel);
        return true;
    }
    if (type == QLatin1String(ui::notify::kValueChanged)) {
        if (isAnyOf(name, {"deng_light_slider", "deng_speed_slider"})) {
            applyPanelLighting(*page, *panel);
            return true;
        }
        for (int channel = 0; channel < 3; ++channel) {
            if (same(name, kChannelSliders[channel])) {
                const auto* slider = qobject_cast<const QAbstractSlider*>(msg.sender);
                if (!slider) {
                    return false;
                }
                // The slider changes one channel's text, and the whole colour is then built again
                // from the edits. Moving the green slider to 128 sets the text of channel 1 to
                // "128" and leaves the red and blue texts alone.
                panel->SetColorText(channel, QString::number(slider->value()));
                panel->ShowColor(panel->GetEditColor());
                applyPanelLighting(*page, *panel);
                return true;
            }
        }
        return false;
    }
    if (type == QLatin1String(ui::notify::kItemSelect)) {
        if (same(name, "light_combo_modeSelect")) {
            panel->ApplySelectedLayout();
            applyPanelLighting(*page, *panel);
        } else if (same(name, "light_combo_ZZCCmodeSelect")) {
            applyPanelLighting(*page, *panel);
        } else if (same(name, "light_combo_custommodeSelect")) {
            if (auto* keyboard = qobject_cast<devices::CTervalinKeyboardDevice*>(page)) {
                // Choosing a custom group goes to the keyboard's colour page alone;
                // applyPanelLighting is not called, so the device stays in the common effect if it
                // was in it.
                keyboard->selectColourPage(panel->GetCustomGroup());
            }
        } else if (same(name, "light_combo_audiomodeSelect")) {
            applyPanelAudioLight(*page, *panel, false);
        } else {
            return false;
        }
        return true;
    }
    if (type == QLatin1String(ui::notify::kKillFocus)) {
        if (isAnyOf(name, {"deng_edit_R", "deng_edit_G", "deng_edit_B"})) {
            // Typed channel values are taken over when the field loses the focus, so a half-typed
            // number is not sent to the device.
            panel->ShowColor(panel->GetEditColor());
            applyPanelLighting(*page, *panel);
        } else if (isAnyOf(name, {"deng_audioedit_R", "deng_audioedit_G", "deng_audioedit_B"})) {
            panel->ShowAudioColor(panel->GetAudioEditColor());
            applyPanelAudioLight(*page, *panel, true);
        } else {
            return false;
        }
        return true;
    }
    if (type == QLatin1String(ui::notify::kColorChanged)) {
        if (same(name, "deng_Color_Pallet")) {
            panel->ShowColor(panel->GetPaletteColor());
            applyPanelLighting(*page, *panel);
        } else if (same(name, "deng_audioColor_Pallet")) {
            panel->ShowAudioColor(panel->GetAudioPaletteColor());
            applyPanelAudioLight(*page, *panel, true);
        } else {
            return false;
        }
        return true;
    }
    return false;
}

// Starts from the stored record and overwrites what the panel can answer. A negative effect,
// sub-effect or group means no choice, and the stored value then stays. Without a basic profile
// nothing is changed, not even the synchronisation.
void CMainWnd::applyPanelLighting(devices::CTervalinUSBDevice& page,
                                  const panels::CLightControlUI& panel) {
    profile::CBasicProfiledata* data = page.basicProfile();
    if (!data) {
        return;
    }
    profile::LightInfoRecord light = data->ReadLightInfo();
    if (const int effect = panel.GetEffectIndex(); effect >= 0) {
        light.selectItem = byteOf(effect);
    }
    light.light = byteOf(panel.GetBrightness());
    light.speed = byteOf(panel.GetSpeed());
    light.fx = byteOf(panel.GetDirection());
    light.multiColor = panel.GetMultiColor() ? 1 : 0;
    // The colour is packed with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7.
    // 0xFF3366CC gives 0x33, 0x66 and 0xCC; the casts drop the top byte.
    const uint32_t colour = panel.GetEditColor();
    light.red = static_cast<uint8_t>(colour >> 16);
    light.green = static_cast<uint8_t>(colour >> 8);
    light.blue = static_cast<uint8_t>(colour);
    if (const int sub = panel.GetSubEffect(); sub >= 0) {
        light.zzccLedMode = byteOf(sub);
    }
    if (const int group = panel.GetCustomGroup(); group >= 0) {
        light.customGroup = byteOf(group);
    }
    // A lighting change of the user's own takes the device out of the common effect.
    page.setSyncLighting(false);
    page.applyLightChange(light);
}

// Callers pass true for takeColour after a colour was picked or typed, and false after a mode or
// check box change. The record is read once, before anything is set, then given to the page and
// back to the panel; the profile is saved last so that it includes the change.
void CMainWnd::applyPanelAudioLight(devices::CTervalinUSBDevice& page,
                                    panels::CLightControlUI& panel, bool takeColour) {
    const profile::AudioLightRecord record = page.audioLight(takeColour);
    page.setSyncLighting(false);
    page.setAudioLight(record);
    // The colour pair may have switched: show the colour now being edited.
    panel.SetAudioLight(record);
    page.saveProfile();
}

}  // namespace halvex::app
