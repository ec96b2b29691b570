// The lighting page of one device: effect list, brightness and speed, the colour (edits,
// palette, presets), the seven-colour and direction checks, the keyboard's sub-effect and
// custom-group lists, and the music-light options. A passive view: the device object fills
// it and the main window reads it back when the user changes something. Its own logic is
// which controls an effect uses (profile/light_capabilities.h) and the music-light colour
// pair.
#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "profile/profile_records.h"

namespace halvex::panels {

class CLightControlUI : public QWidget {
    Q_OBJECT
public:
    // The class name skin files give the panel, the factory name device pages use, and
    // the file of its controls.
    static constexpr char kClassName[] = "LightControl";
    static constexpr char kFactoryName[] = "CLightControlUI";
    static constexpr char kSkinFile[] = "XML\\CustomControlXML\\LightControl.xml";
    static constexpr int kItemHeight = 30;
    static constexpr uint32_t kOpaque = 0xFF000000u;

    enum Channel { kRed = 0, kGreen = 1, kBlue = 2 };

    explicit CLightControlUI(QWidget* parent = nullptr);

    // Once the skin's controls are in place: the items of the sub-effect, custom-group and
    // music-mode lists are language keys in the skin; they show their texts.
    void InitControls();

    // Device type code (1 keyboard, 2 mouse, 3 mouse pad, 7 headset; any other code has no
    // layouts). Set once by the device object.
    void SetDeviceKind(int type);
    int DeviceKind() const { return kind_; }

    // Fills the effect combo: one item per name (a language key), hidden when its flag is
    // 0; then the sliders' maxima.
    void SetEffectList(const std::vector<std::string>& names, const std::vector<int>& visible,
                       int brightnessMax, int speedMax);
    void SetLightInfo(const profile::LightInfoRecord& record);

    // The effect item; selecting one applies its layout. -1 without the combo.
    void SelectEffect(int index);
    int GetEffectIndex() const;
    void SetBrightness(int value);
    int GetBrightness() const;
    void SetSpeed(int value);
    int GetSpeed() const;
    // The R, G or B edit ("" without it).
    void SetColorText(int channel, const QString& text);
    QString GetColorText(int channel) const;
    // Opaque ARGB; also paints the colour button. 0xFF000000 without the palette.
    void SetPaletteColor(uint32_t argb);
    uint32_t GetPaletteColor() const;
    void SetColorButton(uint32_t argb);
    uint32_t GetColorButton() const;
    // Background of "color_option_" + n; 0 without the button.
    uint32_t GetPresetColor(int n) const;
    void SetMultiColor(bool on);
    bool GetMultiColor() const;
    // 1 checks the first direction ("deng_FXL_check"), 0 the second.
    void SetDirection(int fx);
    int GetDirection() const;
    void SetSubEffect(int index);
    int GetSubEffect() const;
    void SetCustomGroup(int index);
    int GetCustomGroup() const;
    // Beside the effect list: why the screen mode shows no screen (a language id; empty
    // hides the note).
    void SetScreenNote(const QString& textId);
    QString ScreenNote() const { return screenNote_; }
    // Set by the main window: more than one device is connected.
    void SetSameModeAllowed(bool allowed);
    bool SameModeAllowed() const { return sameModeAllowed_; }

    // Shows a colour everywhere the lighting colour is shown: the three edits, the
    // palette, the colour button and the channel sliders with their labels.
    void ShowColor(uint32_t argb);
    // The colour of the three edits (each brought into 0-255), opaque.
    uint32_t GetEditColor() const;

    // The music light. SetAudioLight keeps the record and shows its mode and the colour
    // being edited; without the music-mode combo or colour button it shows nothing and
    // returns false. GetAudioLight reads the mode, the seven-colour check and the colour
    // pair back; with `takeColour` the colour button's colour becomes the edited colour.
    // `ok` is false when a control it needs is missing (the last record comes back).
    bool SetAudioLight(const profile::AudioLightRecord& record);
    profile::AudioLightRecord GetAudioLight(bool takeColour, bool* ok = nullptr) const;
    const profile::AudioLightRecord& AudioLight() const { return audio_; }
    QString GetAudioColorText(int channel) const;
    uint32_t GetAudioPresetColor(int n) const;
    uint32_t GetAudioPaletteColor() const;
    // The music colour on its edits, palette and button; and the colour of its edits.
    void ShowAudioColor(uint32_t argb);
    uint32_t GetAudioEditColor() const;

    // The layout of the selected effect again.
    void ApplySelectedLayout();

    // Another program drives the device's LEDs: "light_external_layout" shows its name
    // in "light_external_client_label"; an empty name hides it.
    void SetExternalControl(const QString& client);

private:
    QWidget* control(const QString& name) const;
    QWidget* control(const char* name) const { return control(QString::fromLatin1(name)); }
    void applyLayout(int position);
    void applyBase();
    void setEnabled(const char* name, bool on);
    void setShown(const char* name, bool on);
    void setDirectionLabels(const QString& first, const QString& second);
    void fillChannelEdits(const char* const names[3], uint32_t argb);
    uint32_t colourOfEdits(const char* const names[3]) const;

    int kind_ = 0;
    bool sameModeAllowed_ = false;
    QString screenNote_;
    profile::AudioLightRecord audio_{};
    // Controls found on first use; a control that goes away is looked up again.
    mutable QHash<QString, QPointer<QWidget>> controls_;
};

}  // namespace halvex::panels
