// The battery and connection indicator of one device in the status bar: the battery level
// as text and bar, a charge picture, a wireless logo and, for the mouse pad, the phone
// lying on it. It shows the status record the device reads (byte 0 battery 0-100, byte 1
// charge state: 0 full, 1 charging, 2 on battery; byte 3 1 through the receiver; byte 5
// the pad's phone: 1 iPhone, 2 Samsung, 3 other).
#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <cstddef>
#include <cstdint>

namespace halvex::panels {

class CMpDevicePowerUI : public QWidget {
    Q_OBJECT
public:
    static constexpr char kClassName[] = "MpDevicePower";
    static constexpr char kFactoryName[] = "CMpDevicePowerUI";
    static constexpr char kSkinFile[] = "XML\\CustomControlXML\\MpDevicePower.xml";
    static constexpr size_t kBlockSize = 64;

    // Pictures of the skin folder, by charge state and phone type.
    static constexpr char kPoweredImage[] = "power/powered.svg";
    static constexpr char kPoweringImage[] = "power/powering.svg";
    static constexpr char kPowerImage[] = "power/power.svg";

    explicit CMpDevicePowerUI(QWidget* parent = nullptr);

    QString GetClass() const { return QString::fromLatin1(kClassName); }

    // Device type code (1 keyboard, 2 mouse, 3 mouse pad) and a value kept alongside.
    void SetDeviceInfo(int type, int value);
    int DeviceKind() const { return kind_; }
    int DeviceValue() const { return value_; }
    // Shows the record (at most 64 bytes are kept, the rest read as 0). Nothing is shown
    // unless all five indicator controls exist.
    void ShowPowerStatus(const uint8_t* block, size_t length);
    // Shows or hides the whole indicator.
    void ShowPower(bool on);
    const std::array<uint8_t, kBlockSize>& Status() const { return block_; }

protected:
    // A click activates it: "selectchanged" to the window.
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget* control(const char* name) const;

    int kind_ = 0;
    int value_ = 0;
    std::array<uint8_t, kBlockSize> block_{};
};

}  // namespace halvex::panels
