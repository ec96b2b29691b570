// One item of the device list: the option that selects the device ("device_select") and
// the option that adds it to synchronised lighting ("synchro_device_select"), with the
// pictures of its kind. Built from "XML\CustomControlXML\DeviceOption.xml".
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QAbstractButton;

namespace halvex::ui {

class CDeviceOptionUI : public QWidget {
    Q_OBJECT
public:
    static constexpr char kClassName[] = "DeviceOption";
    static constexpr char kFactoryName[] = "CDeviceOptionUI";
    static constexpr char kSelectName[] = "device_select";
    static constexpr char kSynchroName[] = "synchro_device_select";

    explicit CDeviceOptionUI(QWidget* parent = nullptr);

    // The picture set of a device type and role: "kb", "ms", "hard_mp", "soft_mp", "hd",
    // "hub" or "unknow"; empty when the skin's own pictures stay.
    static QString PictureSet(int type, int role);
    // Sets the item's pictures and the tool tip of its device option.
    void SetPictures(int type, int role);
    QString pictureSet() const { return pictures_; }

    void SetKindName(const QString& name) { kindName_ = name; }
    QString kindName() const { return kindName_; }
    // Where the item's device page and power indicator sit in their tab layouts.
    void SetPageIndex(int index) { pageIndex_ = index; }
    int pageIndex() const { return pageIndex_; }
    void SetPowerIndex(int index) { powerIndex_ = index; }
    int powerIndex() const { return powerIndex_; }

    // A connected item is shown in the list.
    void SetConnected(bool connected);
    bool IsConnected() const;
    // Selecting sends "selectchanged" from "device_select" only when `notify` is set.
    void SetSelected(bool selected, bool notify = false);
    bool IsSelected() const;
    // The synchronisation choice; its state switches the selected picture.
    void SetSynchro(bool on, bool notify = true);
    bool IsSynchro() const;
    void ShowSynchroOption(bool show);

    QAbstractButton* selectOption() const;
    QAbstractButton* synchroOption() const;

private:
    void updateSelectedImage();

    QString pictures_;
    QString kindName_;
    int pageIndex_ = -1;
    int powerIndex_ = -1;
    bool connected_ = false;
};

}  // namespace halvex::ui
