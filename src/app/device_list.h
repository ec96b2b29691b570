// The device list of the main window: one item per device kind, each bound to the kind's
// page in "device_switch" and its power indicator in "device_power_switch". An item is
// shown while its device is connected; the selected item's page is the one shown. Items
// are known by their kind row, the order they are made in.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>

#include "ui/controls/device_option.h"

class QStackedWidget;

namespace halvex::app {

class DeviceList {
public:
    // Finds the list and the two tab layouts among the window's controls.
    explicit DeviceList(QWidget* window);

    // Places a device's three pieces: the item at the end of the list, the page and the
    // indicator in their tab layouts.
    void add(int kind, ui::CDeviceOptionUI* item, QWidget* page, QWidget* power);
    ui::CDeviceOptionUI* item(int kind) const;
    bool has(int kind) const { return item(kind) != nullptr; }

    // Shows or hides item `kind`; with `select` its page and indicator are shown and it is
    // marked selected. Then the no-device overlay and the synchronisation choices follow
    // the connected items.
    void show(int kind, bool visible, bool select);
    // The device is gone: the first other connected item takes over the selection.
    void remove(int kind);
    // The user selected item `kind` (its "device_select" option).
    void userSelected(int kind);
    // The nearest connected item before / after the selected one; nothing at the ends.
    void previous();
    void next();

    // The kind of the selected connected item; -1 when none.
    int selectedKind() const;
    int connectedCount() const;
    // The kind whose item holds `control` (an option inside it); -1 when none.
    int kindOfControl(const QWidget* control) const;

    // Called whenever the number of connected items changed (same-mode and synchronised
    // lighting depend on it).
    std::function<void(int connected)> onConnectedChanged;

private:
    void selectTabs(int kind);
    void afterChange();

    QPointer<QWidget> layout_;
    QPointer<QStackedWidget> pages_;
    QPointer<QStackedWidget> powers_;
    QPointer<QWidget> overlay_;
    std::map<int, QPointer<ui::CDeviceOptionUI>> items_;  // by kind row, in list order
};

}  // namespace halvex::app
