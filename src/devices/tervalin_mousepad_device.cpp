#include "devices/tervalin_mousepad_device.h"

#include <algorithm>
#include <memory>

#include "macro/macro_store.h"
#include "platform/trace.h"
#include "profile/data_paths.h"
#include "profile/profile_list.h"
#include "ui/skin/paint_manager.h"

namespace halvex::devices {

namespace {

void note(const std::string& text) {
    trace::line(trace::Category::Device, text);
}

constexpr uint16_t kResyncRequest = 0x0401;
constexpr int kResyncDelayMs = 500;

}  // namespace

CTervalinMousePadDevice::CTervalinMousePadDevice(QWidget* parent) : CTervalinUSBDevice(parent) {
    setProperty("skinClass", GetClass());
    makePreview(&lighting::MousePadMode, "MS灯光线程设定退出");
    // The zones' own effects go over every frame of the pad's effect.
    preview_->setFrameHook([this](const LightingState&, lighting::ColourBuffers::Frame& frame) {
        return buffers_.withZones([&](std::span<ZoneRecord> zones) {
            return lighting::RenderZones(zones, zoneStates_, frame.anim.ticks, frame.colours);
        });
    });
}

CTervalinMousePadDevice::~CTervalinMousePadDevice() {
    // The notification thread and the preview call into this object.
    stopDeviceThreads();
    flushProfile();
    frames_.stop();
    if (preview_) {
        preview_->stop();
    }
}

// --- page -----------------------------------------------------------------------------

void CTervalinMousePadDevice::initControls() {
    CTervalinUSBDevice::initControls();
    if (manager_) {
        manager_->AddNotifier(this);
    }
    loadLists();
    initLightPanel();
    showLighting();
}

void CTervalinMousePadDevice::refreshPage() {
    loadLists();
    showLighting();
}

void CTervalinMousePadDevice::loadLists() {
    DeviceListFiles files;
    files.macroList = userDataFolder() + std::string(macro::kOtherDeviceMacroListFile);
    files.effectList = profile::DefaultDataDir() + "default_light.json";
    files.lightConfig = userDataFolder() + lightPrefix_ + ".config";
    files.modelIndex = modelIndex_;
    LoadDeviceLists(files, lists_);
}

// --- profile --------------------------------------------------------------------------

void CTervalinMousePadDevice::loadProfileFile() {
    // The profile strip knows the current profile; a page without one reads the list.
    if (profilePanel_) {
        currentUuid_ = profilePanel_->GetCurrentUUID();
    } else if (profile::ProfileListFile list(userDataFolder(), defaultProfilePath()); list.Load()) {
        currentUuid_ = list.GetCurrentUUID();
    }
    profile_.SetDefaultPath(defaultProfilePath());
    if (!currentUuid_.empty()) {
        profile_.SetProfilePath(userDataFolder() + currentUuid_ + ".Json");
    }
    profile_.SetLightConfigPath(userDataFolder() + lightPrefix_ + ".config");
}

std::string CTervalinMousePadDevice::profileName() const {
    return profile_.GetProfilePath();
}

void CTervalinMousePadDevice::saveProfile() {
    profile_.SaveProfile();
}

int CTervalinMousePadDevice::loadProfile() {
    flushProfile();
    loadProfileFile();
    if (profile_.GetProfilePath().empty()) {
        return 0;
    }
    profile_.LoadProfile(profile_.GetProfilePath());
    profile_.ReadLightInfo();
    profile_.ReadLightList();
    loadLighting();
    // Written back in the writer's layout, as every load from the device folder is.
    profile_.SaveProfile();
    return 1;
}

void CTervalinMousePadDevice::restoreDefaults() {
    profile_.SetDefaultPath(defaultProfilePath());
    if (!profile_.ResetWorkingEntryToDefault()) {
        note("no usable default profile at " + defaultProfilePath());
        return;
    }
    profile_.ReadLightList();
    loadLighting();
    refreshPage();
}

int CTervalinMousePadDevice::loadLighting() {
    const profile::LightInfoRecord light = profile_.ReadLightInfo();
    const uint8_t previous = lighting_.mode;
    takeLighting(light);
    TakeBlockLighting(block_, BlockLighting{light.selectItem, light.light, light.speed, light.fx,
                                            light.multiColor, light.red, light.green, light.blue});
    rebuildZones();
    profile_.LoadLightConfig(profile_.GetLightConfigPath());
    takeCustomEffect();
    applyLightingState(previous != lighting_.mode);
    return 0;
}

void CTervalinMousePadDevice::rebuildZones() {
    // Zone i is the profile's area record i; an area without an entry is dark and off.
    const std::vector<profile::LightInfoRecord>& areas = profile_.LightList();
    buffers_.withZones([&areas](std::span<ZoneRecord> zones) {
        for (size_t i = 0; i < zones.size(); ++i) {
            ZoneRecord zone{};
            if (i < areas.size() && areas[i].present != 0) {
                const profile::LightInfoRecord& a = areas[i];
                using namespace lighting::zonerec;
                zone[kMode] = a.selectItem;
                zone[kBrightness] = a.light;
                zone[kSpeed] = a.speed;
                zone[kDirection] = a.fx;
                zone[kMultiColour] = a.multiColor;
                zone[kRed] = a.red;
                zone[kGreen] = a.green;
                zone[kBlue] = a.blue;
                zone[kEnabled] = 1;
            }
            zones[i] = zone;
        }
    });
    buffers_.withFrame([this](lighting::ColourBuffers::Frame&) { zoneStates_.fill({}); });
    if (preview_) {
        preview_->wake();
    }
}

// --- synchronisation ------------------------------------------------------------------

void CTervalinMousePadDevice::readBlock(bool withInfo, std::function<void(bool read)> then) {
    readProfileBlock(
        block_[padblock::kActiveProfile], kMousePadBlockStride, kMousePadReadSize, withInfo,
        [this, withInfo](int result, ProfileBlockRead& read) {
            if (withInfo) {
                info_ = read.info;
            }
            if (result == link::kLinkOk) {
                hideHostMode(read.block, lists_.modeCodes());
                block_ = PadBlockFromWire(read.block, lists_.modeCodes(), block_[padblock::kMode]);
            }
        },
        std::move(then));
}

void CTervalinMousePadDevice::firstSync() {
    const uint64_t run = beginSyncRun();
    // The block's bytes the program does not know go back to the pad as it holds them, so
    // they are read before anything is written; the profile's lighting then goes over it.
    readBlock(true, [this, run](bool read) {
        if (!syncRunCurrent(run)) {
            return;
        }
        if (!read) {
            note("mouse pad settings not read");
        }
        loadProfile();
        refreshPage();
        startPreview();
        setSynchronised(true);
        sendToMainWindow(kMsgFirstSyncDone, 0, 0);
    });
}

void CTervalinMousePadDevice::resync() {
    readSettings();
}

void CTervalinMousePadDevice::readSettings(std::function<void()> then) {
    setSyncLighting(false);
    readBlock(false, [this, previous = block_, then](bool) {
        lighting_.mode = block_[padblock::kMode];
        lighting_.speed = block_[padblock::kSpeed];
        applyLightingState(previous[padblock::kMode] != block_[padblock::kMode]);
        if (then) {
            then();
        }
    });
}

int CTervalinMousePadDevice::writeSettings(int profileIndex, int, int, int, int, LinkResult done) {
    writeProfileBlock(profileIndex, kMousePadBlockStride,
                      PadBlockToWire(block_, lists_.modeCodes()), std::move(done));
    return 1;
}

void CTervalinMousePadDevice::onNotification(uint16_t code, bool) {
    if (code != kResyncRequest) {
        return;
    }
    note("接收到自动添加设备的同步信息要求");
    mailbox().post([this] { setDeviceTimer(timer::kResync, kResyncDelayMs); });
}

}  // namespace halvex::devices
