// The headset's voice-changer page: an on/off option and four voices of which one at most
// is chosen. A passive view of the headset settings "MagicEnable" and "MagicType".
#pragma once

#include <QString>
#include <QWidget>

namespace halvex::panels {

class CMagicControlUI : public QWidget {
    Q_OBJECT
public:
    static constexpr char kClassName[] = "MagicControl";
    static constexpr char kFactoryName[] = "CMagicControlUI";
    static constexpr char kSkinFile[] = "XML\\CustomControlXML\\MagicControl.xml";
    static constexpr int kVoices = 4;

    explicit CMagicControlUI(QWidget* parent = nullptr);

    void SetDeviceKind(int type) { kind_ = type; }
    int DeviceKind() const { return kind_; }
    // The on/off option; the choices follow it.
    void SetMagicEnabled(bool on);
    bool IsMagicEnabled() const;
    void EnableMagicOptions(bool on);
    // Checks voice n (1 to 4) alone; 0 and any other n leave all four unchecked and store 0.
    void SetMagicType(int n);
    int MagicType() const { return type_; }

private:
    QWidget* control(const QString& name) const;

    int kind_ = 0;
    int type_ = 0;
};

}  // namespace halvex::panels
