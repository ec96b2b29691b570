/*
 * Makes several devices show the same lighting in two ways. setDevices() wraps each page in a
 * target that the owned thread colours while that page's synchronised-lighting flag is set.
 * applySameMode() runs once on the caller's side: it turns the selected device's mode code into a
 * common effect, and that effect into each other device's own code. Both meet in parameters_,
 * which the thread was constructed with and applySameMode() fills.
 */
#include "app/sync_lighting.h"

#include <algorithm>

#include "devices/block_lighting.h"
#include "devices/tervalin_usb_device.h"
#include "link/catalogue.h"
#include "platform/trace.h"

namespace halvex::app {

// A page as the thread sees it. The page's link flags are atomics and its colour list
// has its own lock, so the thread may call it while the user-interface thread works on
// the page.
class SyncLighting::PageTarget : public lighting::SyncTarget {
public:
    explicit PageTarget(devices::CTervalinUSBDevice& page) : page_(page) {}
    bool followsSync() const override {
        // An open link is required as well as the flag, so a closed device drops out without a new
        // call to setDevices().
        return page_.commandLink().isOpen() && page_.commandLink().synchronisedLighting();
    }
    int zoneCount() const override { return page_.zoneCount(); }
    void setZoneColour(int zone, const lighting::SyncColour& c) override {
        page_.setZoneColour(zone, c.red, c.green, c.blue, c.brightness);
    }

private:
    devices::CTervalinUSBDevice& page_;
};

SyncLighting::SyncLighting() = default;

SyncLighting::~SyncLighting() {
    // Stopped before the members are destroyed, since the thread works through targets_ and
    // parameters_.
    thread_.stop();
}

void SyncLighting::setDevices(std::span<devices::CTervalinUSBDevice* const> inSendOrder) {
    std::vector<std::unique_ptr<PageTarget>> targets;
    std::vector<lighting::SyncTarget*> raw;
    for (devices::CTervalinUSBDevice* page : inSendOrder) {
        if (page) {
            targets.push_back(std::make_unique<PageTarget>(*page));
            raw.push_back(targets.back().get());
        }
    }
    // The thread lets go of the old targets before they are freed.
    thread_.setTargets(std::move(raw));
    // Moving the vector leaves the heap objects where they are, so the raw pointers handed to the
    // thread stay valid.
    targets_ = std::move(targets);
}

int SyncLighting::deviceType(const devices::CTervalinUSBDevice& page) {
    const int row = page.kindRow();
    // A page without a valid row in the kind table gets 0, which is none of the listed device
    // types.
    if (row < 0 || static_cast<size_t>(row) >= link::kDeviceKindCount) {
        return 0;
    }
    return link::deviceKindTable()[static_cast<size_t>(row)].type;
}

bool SyncLighting::applySameMode(devices::CTervalinUSBDevice* selected,
                                 std::span<devices::CTervalinUSBDevice* const> writeOrder) {
    if (!selected || !selected->basicProfile()) {
        return false;
    }
    const profile::LightInfoRecord source = selected->basicProfile()->ReadLightInfo();
    const std::vector<int> sourceCodes = selected->lightingModeCodes();
    // The record keeps a position in the device's own mode list; the effect tables work on codes,
    // so it is translated first.
    const uint8_t sourceCode = devices::ListCode(source.selectItem, sourceCodes);
    const std::optional<uint8_t> effect = lighting::SyncEffectOf(deviceType(*selected), sourceCode);
    if (!effect) {
        trace::line(trace::Category::Lighting,
                    "same mode: mode " + std::to_string(sourceCode) + " has no common effect");
        return false;
    }
    // Stored only once the effect is known, so a false return leaves the parameters as they were.
    parameters_.store({*effect, source.light, source.speed, source.fx, source.multiColor,
                       source.red, source.green, source.blue});

    for (devices::CTervalinUSBDevice* page : writeOrder) {
        if (!page || !page->commandLink().isOpen() || !page->basicProfile()) {
            continue;
        }
        const std::optional<uint8_t> code = lighting::SyncModeOf(deviceType(*page), *effect);
        if (!code) {
            continue;
        }
        // Starts from the page's own record, so fields not copied below keep that device's values.
        profile::LightInfoRecord light = page->basicProfile()->ReadLightInfo();
        const std::vector<int> codes = page->lightingModeCodes();
        // A device whose mode list lacks the code would run some other effect.
        if (!codes.empty() && std::find(codes.begin(), codes.end(), *code) == codes.end()) {
            continue;
        }
        // The reverse of ListCode() above: back from the code to this device's own list. An empty
        // list skips the membership check before it.
        light.selectItem = devices::CodeToMode(*code, codes, light.selectItem);
        light.light = source.light;
        light.speed = source.speed;
        light.fx = source.fx;
        light.multiColor = source.multiColor;
        light.red = source.red;
        light.green = source.green;
        light.blue = source.blue;
        page->applyLightRecord(light);
    }
    // True means that the effect was found and stored, even if every page in writeOrder was
    // skipped.
    return true;
}

}  // namespace halvex::app
