// The mouse, by cable or through its receiver: its buttons, its 71-byte settings block per
// on-board profile with five DPI stages, report rate and lift-off correction, the
// macros and recoil data it plays back, its notifications, and the controls of its page,
// the pointer settings of the computer among them.
#pragma once

#include <QPointer>
#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "devices/key_table_page.h"
#include "devices/mouse_block.h"
#include "profile/mouse_profiledata.h"
#include "ui/controls/shoot_control.h"

namespace halvex::devices {

class CTervalinMouseDevice : public KeyTablePage {
    Q_OBJECT
public:
    static constexpr int kReportRateOptions = 4;

    explicit CTervalinMouseDevice(QWidget* parent = nullptr);
    ~CTervalinMouseDevice() override;

    QString GetClass() const override { return QStringLiteral("TervalinMouseDevice"); }

    int loadLighting() override;
    void firstSync() override;
    void resync() override;
    void refreshPage() override;
    // Returns 1 when on its way, 0 when the mouse is not connected; through the receiver
    // nothing but the receiver's query is sent while it does not reach the mouse (`done`
    // hears kLinkUnreachable).
    int writeSettings(int profile, int value, int flag, int width, int height,
                      LinkResult done = {}) override;
    void renderColours() override;
    void setAudioLevels(const int* values, int count) override;
    bool streams() const override;
    // Another program's colours: the code of the host-driven music mode.
    std::optional<uint8_t> hostDrivenCode() const override;

    // Reads the information block and the factory button table; stops at the first
    // command that fails, keeping the tables of the last full read. Sets the limits of
    // the DPI controls. `then` hears whether the tables were read.
    void readButtonTable(std::function<void(bool read)> then = {});
    // Reads the active on-board profile's block into the profile and saves it; then
    // `then`.
    void readSettings(std::function<void()> then = {});
    // Settings, then the macros the buttons use, then the button table (left out when
    // the macros do not fit). `done` hears writeMacros' result.
    void applyProfile(std::function<void(int result)> done = {});
    // The four recoil files of the user's folder, as one image, to the mouse's recoil
    // memory. Returns 1 when on its way, 0 when the mouse is not connected; `done` hears
    // the link result (kLinkUnreachable when its receiver does not reach it).
    int writeRecoilData(LinkResult done = {});

    // Changes made from outside the window: the page's controls take them as if the
    // user had set them, then the change goes to the profile and the mouse as the
    // page's own; `done` hears the write. Values outside their ranges are the caller's
    // to refuse.
    struct SettingsChange {
        std::optional<int> reportRate;  // option 0-3
        std::optional<int> liftOff;     // entry of the profile's lift-off list
    };
    void changeSettings(const SettingsChange& change, LinkResult done);
    struct StageChange {
        int stage = 0;                // 0-4
        std::optional<unsigned> dpi;  // typed DPI, as into the stage's edit
        std::optional<bool> enabled;
        std::optional<std::array<uint8_t, 3>> colour;
        bool makeCurrent = false;
    };
    void changeDpiStage(const StageChange& change, LinkResult done);
    // A gun's recoil file imported as the recoil panel does, then the recoil data to the
    // mouse; false (nothing changed, `done` not called) when the file was refused.
    bool importRecoil(int gun, const std::filesystem::path& file, LinkResult done);

    // DPI of a step and the step of a typed DPI, by the information block last read.
    DpiScale dpiScale() const { return readDpiScale(info_); }
    // The user typed `text` into stage `stage`'s DPI edit: the stage takes the step,
    // the profile is saved and the mouse written.
    void typeStageDpi(int stage, const QString& text);

    // Read-only views.
    const MouseBlock& settingsBlock() const { return block_; }
    profile::CMouseProfiledata& profileData() { return profile_; }
    int currentDpiStage() const { return profile_.ActiveStage(); }
    macro::CShootControlUI* recoilPanel() const { return shoot_; }

protected:
    void initPage() override;
    void readKindSections() override;
    // DPI steps of the profile past the sensor's highest step become the highest.
    void holdStagesToTheSensor();
    void onPageNotification(const ui::Notification& msg) override;
    void onDeviceEvent(uint16_t code, bool receiver) override;
    void onProfileNibble(int nibble) override;
    void statusRead() override;
    bool asksReceiver() const override { return true; }
    WrittenSettings keepSettings() override;
    void restoreSettings(const WrittenSettings& kept) override;
    void collectSettings() override;
    void showSettings() override;
    size_t buildFrame(std::span<uint8_t> frame) override;

private:
    void showDpiStages();
    void takeSettingsBlock();
    void setDpiLimits();
    void onRecoilNotification(const ui::Notification& msg, const QString& name);
    MouseBlockValues profileValues(int flag, int width, int height);

    profile::CMouseProfiledata profile_;
    MouseBlock block_{};
    QPointer<macro::CShootControlUI> shoot_;
};

}  // namespace halvex::devices
