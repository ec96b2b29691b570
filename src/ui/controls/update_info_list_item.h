// One line of the settings window's update list: a check box with the item's name, the
// installed and the offered version, a state text, and a progress value or a completion
// mark. Built from "XML\CustomControlXML\device_Update_list_item.xml", whose controls it
// finds by name.
//
// The list's "hotlinecolor" property (on any ancestor) is the colour of the one-pixel
// frame drawn around an unchecked line under the pointer. A double click sends
// "itemactivate"; with the "menu" property the skin library sends "menu" for it.
#pragma once

#include <QWidget>
#include <cstdint>
#include <string>

#include "cloud/update_list.h"

namespace halvex::ui {

class CUpdateInfoListItemUI : public QWidget, public cloud::UpdateLine {
    Q_OBJECT
public:
    static constexpr char kClassName[] = "UpdateInfoListItemUI";
    static constexpr char kFactoryName[] = "CUpdateInfoListItemUI";
    static constexpr char kSkinFile[] = "XML\\CustomControlXML\\device_Update_list_item.xml";
    static constexpr char kHotLineColour[] = "hotlinecolor";

    explicit CUpdateInfoListItemUI(QWidget* parent = nullptr);

    // cloud::UpdateLine
    int state() const override { return state_; }
    void setState(int state) override;
    void setProgress(int value) override;
    void setName(const std::string& name) override;
    std::string installedText() const override;
    void setInstalledText(const std::string& text) override;
    std::string offeredText() const override;
    void setOfferedText(const std::string& text) override;
    // Sends "selectchanged" from the check box like a click would.
    void setChecked(bool checked) override;
    bool isChecked() const override;
    void setCheckable(bool checkable) override;
    bool isCheckable() const;
    void setPath(const std::string& path) override;

    int progress() const { return progress_; }
    bool isHot() const { return hot_; }
    // The colour of the name as the state shows it (ARGB), normal and disabled.
    uint32_t nameColour() const;
    uint32_t disabledNameColour() const;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* part(const char* name) const;
    void notify(const char* type, qintptr wParam = 0, qintptr lParam = 0);
    void showState();

    int state_ = -1;  // nothing shown yet
    int progress_ = 0;
    bool hot_ = false;
};

}  // namespace halvex::ui
