// The common base of every peripheral's page: the device's page in the window and its
// model. It owns the device's connection (links and notification readers, Qt-free), what
// was read from the device, the lighting state the page previews, and the operations the
// main window calls on any kind of device. Everything here runs on the user-interface
// thread unless a comment says otherwise.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "devices/device_connection.h"
#include "devices/device_lists.h"
#include "devices/frame_writer.h"
#include "lighting/colour_buffers.h"
#include "lighting/lighting_state.h"
#include "lighting/preview_engine.h"
#include "link/catalogue.h"
#include "link/device_link.h"
#include "panels/device_profile_ui.h"
#include "panels/light_control_ui.h"
#include "panels/mp_device_power_ui.h"
#include "profile/basic_profiledata.h"
#include "profile/profile_records.h"
#include "ui/controls/device_key_button.h"
#include "ui/controls/device_picture.h"
#include "ui/skin/notify.h"
#include "ui/skin/paint_manager.h"
#include "ui/skin/ui_handover.h"
#include "ui/skin/window_impl_base.h"

class QTimer;

namespace halvex::devices {

// Messages a device sends to the main window.
inline constexpr uint32_t kMsgFirstSyncDone = 0x0D02;     // wParam: the link-state byte
inline constexpr uint32_t kMsgReachableChanged = 0x0D03;  // wParam: kind row, lParam: 1 shown

// Timers of the device's item in the device list.
namespace timer {
inline constexpr int kRender = 1000;
inline constexpr int kArrival = 1001;
inline constexpr int kResync = 1002;
inline constexpr int kStatus = 1005;
inline constexpr int kPresence = 1007;
}  // namespace timer

// Page types: which function page the device page shows.
namespace page {
inline constexpr int kLighting = 1;
inline constexpr int kKeys = 2;
inline constexpr int kMacros = 3;
inline constexpr int kSystem = 4;
inline constexpr int kPointer = 5;
}  // namespace page

using lighting::KeyColour;
using lighting::LightingState;
using lighting::ZoneRecord;

// What a settings block carries, as a profile held it: put back into the profile when
// the device does not take a change. A kind fills the parts its block carries.
struct WrittenSettings {
    bool valid = false;
    std::string profile;  // the profile file it belongs to
    profile::LightInfoRecord light;
    std::vector<uint32_t> words;  // the kind's setting words
    std::vector<profile::DpiStage> stages;
    int32_t activeStage = 0;
};

class CTervalinUSBDevice : public QWidget, public ui::INotifyUI, public ConnectionClient {
    Q_OBJECT
public:
    explicit CTervalinUSBDevice(QWidget* parent = nullptr);
    ~CTervalinUSBDevice() override;

    virtual QString GetClass() const { return QStringLiteral("TervalinUSBDevice"); }

    // Set-up calls of the main window, in this order, right after the page is built.
    void attachManager(ui::CPaintManagerUI* manager) { manager_ = manager; }
    void setPageSkin(const QString& path) { pageSkin_ = path; }
    void setMainWindow(ui::WindowImplBase* window) { mainWnd_ = window; }
    void setKeyCount(int count) { keyCount_ = count; }
    void setLedCount(int count);
    void setKindRow(int row);
    void setBatteryDisplay(bool on) { batteryDisplay_ = on; }
    void setExtraPreviewLed(int led) { extraPreviewLed_ = led; }
    void setHandedText(const QString& text) { handedText_ = text; }
    void setKindName(const std::string& name) { kindName_ = name; }
    void setPowerPanel(QWidget* panel) { powerPanel_ = panel; }
    void setSlotRecord(const link::InterfaceSlot& slot) { connection_.setSlotRecord(slot); }
    void setLightPrefix(const std::string& prefix) { lightPrefix_ = prefix; }
    // Makes every set-up call from the catalogue row of `kindRow`.
    void setUpFromCatalogue(int kindRow, ui::CPaintManagerUI* manager,
                            ui::WindowImplBase* mainWindow, const QString& pageSkin);

    // The connection the main window's link coordinator drives.
    DeviceConnection& connection() { return connection_; }
    link::CDeviceLink& commandLink() { return connection_.commandLink(); }
    link::CDeviceLink& notificationLink() { return connection_.notificationLink(); }
    int kindRow() const { return kindRow_; }
    bool synchronised() const { return connection_.synchronised(); }
    bool notificationOpen(int type) const { return connection_.notificationOpen(type); }

    // ConnectionClient: the device-list item's timers start the device's work.
    void linkClosed() override;
    void startFirstSyncTimer(std::chrono::milliseconds delay) override;
    void startPresenceCheck(std::chrono::milliseconds delay) override;
    void firstSync() override {}
    void readStatus() override {}
    void deliver(std::function<void()> task) override;

    // Virtual operations the main window calls on any kind, with the base behaviour.
    virtual void initControls();
    virtual int loadLighting();
    virtual void renderColours();
    virtual void resync();
    // Whether the peripheral answers through its receiver, on `then` (by cable: true).
    virtual void isReachable(std::function<void(bool reachable)> then);
    virtual int loadProfile();
    virtual void refreshPage();
    virtual void restoreDefaults();
    // Builds the settings block from the profile and hands it to the device's worker;
    // `done` hears the link result. Returns 1 when the block is on its way (0: the
    // device cannot take it now; `done` still hears why). A write that fails in the
    // window (no `done`) is shown there.
    virtual int writeSettings(int profile, int value, int flag, int width, int height,
                              LinkResult done = {});
    virtual void loadLists();
    virtual void loadProfileFile();
    virtual std::string profileName() const;
    virtual void saveProfile();
    virtual void setAudioLight(const profile::AudioLightRecord& record);
    // The record the lighting panel shows, stored and returned; with `takeColour` the
    // panel's music colour button becomes the colour being edited.
    virtual profile::AudioLightRecord audioLight(bool takeColour = false);
    virtual void selectKey(int id);
    virtual void setAudioLevels(const int* values, int count);
    virtual void setScreenColour(const int* values, int count);

    // Lighting: the colour list, zones and reactive buffers (lighting/).
    void effectStatic();
    void effectOff();
    void setKeyColour(int index, uint32_t colour) { buffers_.setKeyColour(index, colour); }
    uint32_t getKeyColour(int index) const { return buffers_.getKeyColour(index); }
    void addLightZone(int led, const ZoneRecord& zone) { buffers_.setZone(led, zone); }
    ZoneRecord zone(int led) const { return buffers_.zone(led); }
    void decayKey(int key, int effect);
    void triggerRing();
    void rotateRing(bool up);
    void clearReactive();
    uint8_t reactiveIntensity(int key) const;
    // Stores the lighting state; the preview follows it at once.
    void setLightingState(const LightingState& state);
    // A lighting change the user made on the page: the record goes into the profile and
    // the lighting state, the profile is saved, the lighting reloaded and the settings
    // written to the device. It ends synchronised lighting for this device. When the
    // device does not take it the profile gets back what the device holds and the
    // window says so.
    void applyLightChange(const profile::LightInfoRecord& light);
    const LightingState& lightingState() const { return lighting_; }

    void showFunctionPage(int pageType);
    int pageType() const { return pageType_; }
    void setModelIndex(int index) { modelIndex_ = index; }
    int modelIndex() const { return modelIndex_; }
    void selectSecondKey(int index) { selectedSecondKey_ = index; }

    // Reads the device information block again; `then` runs once it was read (the
    // window checks the link state byte).
    void readDeviceInfo(std::function<void()> then = {});
    // A game program asks for effect `effect` (a device code of the page's list) for a
    // while: the device and the page's picture show it, the profile never takes it. False,
    // and nothing changed, for an effect outside the list or a kind other than 0-2.
    bool applyGameEffect(int kind, int effect);
    // The device shows the profile's own lighting again, which the game never changed.
    void restoreGameEffect();
    bool gameEffectShown() const { return gameEffectShown_; }
    // A lighting record as the user's own change: into the profile and saved, to the
    // device, and onto the page; `done` hears the link result, and when the device did
    // not take it the profile has got back what the device holds. False (and `done`
    // not called) for kinds without profile data.
    bool applyLightRecord(const profile::LightInfoRecord& light, LinkResult done = {});
    // No device work is queued or running, and every result has been handled.
    bool transfersIdle() const { return connection_.transfersIdle(); }
    // A change made in the profile data and not saved yet is saved now (before the file
    // is read or replaced).
    void flushProfile();
    // `then` runs once the device work asked for so far has run.
    void afterTransfers(std::function<void()> then);
    // Tells the window's user that the device did not take a change.
    void showWriteFailure(int result);
    // The device codes of the page's lighting modes, in list order.
    std::vector<int> lightingModeCodes() const { return lists_.modeCodes(); }
    // The kind's profile data; null for kinds without one.
    virtual profile::CBasicProfiledata* basicProfile() { return nullptr; }
    // The lists the page shows: lighting modes (in the device's list order), macro names.
    const DeviceLists& lists() const { return lists_; }

    // Skin notifications of controls on this page.
    void Notify(ui::Notification& msg) override;

    // State the main window sets.
    void setWindowActive(bool on) { windowActive_ = on; }
    void setStatusPaused(bool on);
    // Synchronised lighting: while the flag is set the device shows the colours the
    // synchronised-lighting thread sends instead of its own preview (user-interface
    // thread).
    void setSyncLighting(bool on);
    // The thread's set-zone-colour operation: zone `zone` (an LED) takes the colour, but
    // only while the device still follows the synchronised effect, so that a device that
    // has just left it never gets a late colour over its own. Safe from any thread.
    virtual void setZoneColour(int zone, uint8_t red, uint8_t green, uint8_t blue,
                               uint8_t brightness);
    virtual int zoneCount() const { return ledCount_; }
    // The user lets the program drive the lighting of all devices (the keyboard also
    // tells the device).
    virtual void setHostLighting(bool on) {
        hostLighting_ = on;
        wakeRender();
    }
    bool hostLighting() const { return hostLighting_; }
    // While held, no live frame goes out (the computer sleeps, the program ends): a frame
    // being sent is finished first, so the device never keeps half a frame.
    void holdFrames(bool held);
    bool framesHeld() const { return framesHeld_; }

    // --- Another program drives the LEDs (the SDK server's direct mode): the colour list
    // shows its colours as they come and they go to the device at its pace; meanwhile the
    // settings block carries the kind's host-driven mode, while the profile keeps the
    // device's own effect, which comes back with stopDirect(). `client` names the program
    // on the lighting panel; calling again only renames it.
    void startDirect(const QString& client);
    void stopDirect();
    bool directActive() const { return direct_.load(); }
    const QString& directClient() const { return directClient_; }
    // The first entries of the colour list take these colours, while direct only.
    void setDirectColours(std::span<const KeyColour> colours);
    // The mode byte of the settings block while another program drives the LEDs; none
    // for a kind that needs no mode for it.
    virtual std::optional<uint8_t> hostDrivenCode() const { return std::nullopt; }
    // --- end of direct mode

    // Read-only views, for the panels and for tests.
    const std::array<uint8_t, link::kDeviceInfoSize>& deviceInfo() const { return info_; }
    const link::InterfaceSlot& slotRecord() const { return connection_.slotRecord(); }
    int typeCode() const { return connection_.typeCode(); }
    int keyCount() const { return keyCount_; }
    int ledCount() const { return ledCount_; }
    int selectedKey() const { return selectedKey_; }
    const std::string& kindName() const { return kindName_; }
    // The page's profile strip; null when the page has none.
    panels::CDeviceProfileUI* profilePanel() const { return profilePanel_; }
    // The page's lighting panel; null when the page has none.
    panels::CLightControlUI* lightPanel() const { return lightPanel_; }
    // The device's power indicator in the device list; null when it has none.
    panels::CMpDevicePowerUI* powerPanel() const;
    // Null when the page has no such control.
    ui::CDeviceKeyButtonUI* keyControl(int id) const;
    ui::CDeviceKeyButtonUI* lightControl(int index) const;
    size_t keyControlCount() const { return keyControls_.size(); }
    size_t lightControlCount() const { return lightControls_.size(); }
    // The option button's state until the device list exists.
    bool optionShown() const { return optionShown_; }
    bool timerPending(int id) const;
    const FrameWriter& frameWriter() const { return frames_; }

    // Folders of the device's data: the shipped defaults and the user's own.
    std::string defaultProfilePath() const;
    std::string userDataFolder() const;

    // Work handed from the device's own threads to the user-interface thread.
    ui::UiMailbox& mailbox() { return mailbox_; }
    // The preview thread; null for kinds without an animated preview.
    lighting::PreviewEngine* preview() { return preview_.get(); }

signals:
    // The lighting mode, the live frames or the connection may have changed: what music
    // and screen lighting need is looked at again.
    void lightingFollowChanged();
    // A change of the window's did not reach the device after its retries.
    void writeFailed();

protected:
    // The lighting panel shows the effect list, the profile's lighting record and its
    // music light.
    virtual void showLighting();
    // The page is drawn only while it is shown: the frame timer stops when it is hidden.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // Shows the colour list on the light controls when it changed since the last time;
    // `lit` false shows every light dark.
    void showColours(bool lit);
    // The current mode's frames go to the device, so the preview must run unseen too.
    virtual bool streams() const { return false; }
    // Starts or stops the live frames as the mode and the connection say: every 10 ms
    // by cable, every 50 ms through the receiver's slower radio.
    void updateStreaming();
    // One live frame, on the frame writer's thread: fills `frame` and returns how many of
    // its bytes to send. By default colour-list entry i at 3i for every LED.
    virtual size_t buildFrame(std::span<uint8_t> frame);
    // The colour list as `leds` LEDs of a frame (entry i at 3i, those past the list dark),
    // scaled by the brightness factors unless exactFrames(); returns the bytes to send.
    size_t frameOfColours(std::span<uint8_t> frame, size_t leds);
    // Frames carry the colour list as it is, not scaled by the brightness factors: another
    // program's colours are shown exactly.
    bool exactFrames() const { return direct_.load(); }
    // The direct mode began or ended.
    virtual void directChanged() {}
    // A block read back that carries the host-driven code written while another program
    // drives the LEDs is taken as holding the device's own mode (`codes`: the kind's mode
    // codes), so the profile never takes the host-driven one.
    void hideHostMode(std::span<uint8_t> block, std::span<const int> codes) const;
    // The lighting state takes the profile's lighting record.
    void takeLighting(const profile::LightInfoRecord& light);
    // The custom effect the current light picks (its SelectItem names the light
    // configuration's entry) goes to the preview's player, for the modes that play it;
    // the player starts at its first step.
    void takeCustomEffect();
    // The preview and the live frames follow the lighting state; `restart` starts the
    // effect over.
    void applyLightingState(bool restart);
    // Starts the preview thread (first synchronisation).
    void startPreview();
    // The preview runs while the device is connected and its frames are seen: on the
    // shown page or on the device.
    void updatePreviewRunning();
    // Hands the audio-light record to the preview.
    void pushAudioLight();
    // Finds the page's lighting panel and gives it the device type (the cable type: the
    // page serves the device through its receiver alike).
    void initLightPanel();
    // The primary screen's size, which some settings blocks carry.
    static QSize screenSize();
    // Lays a device picture over the key buttons of `container`, which then draws them.
    void attachPicture(QWidget* container);
    // Whether anyone sees the page's picture (the page itself for a page without one).
    bool pictureSeen() const;
    // The picture's frame interval: about 30 frames a second, never faster than the screen.
    int pictureFrameMs() const;
    static constexpr int kPictureFrameMs = 33;
    // Arms the frame timer again after `intervalMs`; after a second without a change of
    // the colours it stops instead, and the next change (from any thread) wakes it.
    void scheduleRender(int intervalMs);
    void wakeRender();
    static constexpr int kRenderIdleTicks = 30;
    // Makes the preview thread of a kind with an animated preview.
    void makePreview(lighting::PreviewEngine::ModeLookup modes, std::string exitLine);
    // The device-list item's timers, hosted by the page until the device list exists.
    void setDeviceTimer(int id, int delayMs);
    void killDeviceTimer(int id);
    virtual void onDeviceTimer(int id);
    // Delivers a message to the main window, when there is one.
    void sendToMainWindow(uint32_t message, qintptr wParam, qintptr lParam);
    // The control of the page with this name; null when missing.
    QWidget* findPageControl(const QString& name) const;
    // Subclasses call it first in their destructors, since the reader threads and the
    // worker's results call into them: the readers stop, the link closes and the worker
    // ends.
    void stopDeviceThreads() {
        connection_.stopNotificationThreads();
        connection_.stopTransfers();
    }

    // Runs `work` on the device's worker behind what is already queued; work of the same
    // non-empty `merge` key that has not started is replaced by it. `then` gets the
    // result here (kTransferRefused when the queue is full; the result is then false). The
    // work sees only the link and what it was given: it must take copies, never this
    // object's members.
    bool transfer(std::string merge, TransferQueue::Work work, LinkResult then = {});
    // The settings block at `offset` to the device, framed by ConfigBegin and ConfigEnd,
    // once more when the device lost the request or says it arrived damaged; through
    // the receiver of a kind that asks (`askReceiver`) only when the receiver reaches
    // the peripheral. On success the profile's settings are what the device holds.
    void sendSettings(uint16_t offset, std::vector<uint8_t> block, bool askReceiver,
                      LinkResult done);
    // What one read of the active on-board profile's settings block brought.
    struct ProfileBlockRead {
        std::array<uint8_t, link::kDeviceInfoSize> info{};
        uint8_t active = 0;  // the active profile's index
        std::vector<uint8_t> block;
    };
    // Reads the active profile's index (settings byte 0), then `size` bytes of that
    // profile's block at `stride` x index; first the device information block when
    // `withInfo`. Once the transfer ends, `take` gets its result and what was read (what
    // was not read stays as it started: the index `active`, the information the page's,
    // the block zeros), then `then` whether it was read. A device that is not connected
    // gets no transfer and no `take`, only `then(false)`.
    void readProfileBlock(uint8_t active, size_t stride, size_t size, bool withInfo,
                          std::function<void(int result, ProfileBlockRead& read)> take,
                          std::function<void(bool read)> then);
    // `block` as profile `profile`'s (a negative one as 0), blocks `stride` bytes apart.
    void writeProfileBlock(int profile, size_t stride, std::span<const uint8_t> block,
                           LinkResult done);
    // Call before a change of what the settings block carries goes into the profile:
    // keeps what to put back should the device not take it.
    void beginSettingsChange();
    // The change in the profile (saved) goes to the device as the user's own: when the
    // device does not take it, the profile gets back what it held before, and `done`
    // (or, without one, the window) hears the failure.
    void writeChange(LinkResult done);
    // The parts of the profile the settings block carries, and their putting back.
    virtual WrittenSettings keepSettings();
    virtual void restoreSettings(const WrittenSettings& kept);
    // The profile's settings were read from the device: a change goes back to them.
    void settingsReadFromDevice() { confirmed_.valid = false; }
    // A first synchronisation runs as a chain of device work; a newer one, or the link
    // going, ends the chain of an older one.
    uint64_t beginSyncRun() { return ++syncRun_; }
    bool syncRunCurrent(uint64_t run) const { return run == syncRun_ && connected(); }
    // Marks a finished first synchronisation for the start-up check.
    void setSynchronised(bool on) { connection_.setSynchronised(on); }
    bool connected() const { return connection_.isOpen(); }
    bool receiverMode() const { return connection_.receiverMode(); }

    DeviceConnection connection_{-1, *this};
    link::CDeviceLink& command_ = connection_.commandLink();
    int kindRow_ = -1;
    int pageType_ = page::kLighting;
    int modelIndex_ = 0;
    QPointer<ui::WindowImplBase> mainWnd_;
    QPointer<ui::CPaintManagerUI> manager_;  // the main window's; it may go first

    QString pageSkin_;
    QString handedText_;
    std::string lightPrefix_;
    std::string kindName_;

    int ledCount_ = 0;
    int keyCount_ = 0;
    int extraPreviewLed_ = -1;
    int selectedKey_ = -1;
    int selectedSecondKey_ = -1;

    std::array<uint8_t, link::kDeviceInfoSize> info_{};

    std::vector<QPointer<ui::CDeviceKeyButtonUI>> keyControls_;
    std::vector<QPointer<ui::CDeviceKeyButtonUI>> lightControls_;
    // A second picture of the LEDs (the mouse's), shown alongside the first.
    std::vector<QPointer<ui::CDeviceKeyButtonUI>> secondLightControls_;
    QPointer<QWidget> selectPanel_;
    QPointer<ui::DevicePicture> picture_;
    QPointer<QWidget> functionSwitch_;
    QPointer<QWidget> keyFunctionSwitch_;
    QPointer<QWidget> powerPanel_;
    QPointer<panels::CLightControlUI> lightPanel_;
    QPointer<panels::CDeviceProfileUI> profilePanel_;

    LightingState lighting_;
    profile::AudioLightRecord audioLight_;
    DeviceLists lists_;
    // Shared with the preview thread.
    lighting::ColourBuffers buffers_;
    std::vector<KeyColour> shown_;  // the copy renderColours works from
    uint64_t shownVersion_ = ~uint64_t{0};
    uint64_t renderVersion_ = ~uint64_t{0};
    int renderIdleTicks_ = 0;
    bool shownLit_ = true;
    std::unique_ptr<lighting::PreviewEngine> preview_;
    bool previewStarted_ = false;
    // Live frames of the host-driven modes, and the writer thread's own copy of the
    // colour list (nothing is allocated per frame).
    FrameWriter frames_{command_};
    std::array<KeyColour, lighting::kReactiveKeys> frameColours_{};

    std::atomic<bool> windowActive_{false};
    std::atomic<bool> statusPaused_{false};
    std::atomic<bool> batteryDisplay_{false};
    std::atomic<bool> hostLighting_{false};
    bool framesHeld_ = false;

    bool optionShown_ = false;
    int unreachableTries_ = 0;

    // What the device holds of the settings the profile has (put back after a failed
    // change), and the number of the latest settings write.
    WrittenSettings confirmed_;
    uint64_t settingsWrites_ = 0;
    // The profile's settings before the change being made, and whether the device's
    // queue refused its write.
    WrittenSettings beforeChange_;
    bool settingsRefused_ = false;
    // A change from another program is saved and shown once the device has taken it, so
    // that a flood of them costs one save and one page refresh per write.
    bool profileDirty_ = false;
    bool refreshPending_ = false;
    bool failureShown_ = false;
    uint64_t syncRun_ = 0;
    uint64_t arrivalRun_ = 0;

private:
    // The frame writer's frame: the mode's, or the other program's while direct (when its
    // colours changed, and once a second anyway).
    size_t nextFrame(std::span<uint8_t> frame);
    void showDirectClient();

    // The device shows a game's effect that the profile does not hold.
    bool gameEffectShown_ = false;
    std::atomic<bool> direct_{false};
    QString directClient_;
    // The frame writer thread's own.
    uint64_t directVersion_ = ~uint64_t{0};
    std::chrono::steady_clock::time_point directSentAt_{};
    // Finds the profile strip and loads the device's profile list into it.
    void initProfilePanel(int typeCode);
    void arrivalChecked(bool reachable);
    // The page shows the profile soon, once for all the changes until then.
    void refreshSoon();
    void refreshNow();

    std::map<int, std::unique_ptr<QTimer>> timers_;
    ui::UiMailbox mailbox_{this};
};

}  // namespace halvex::devices
