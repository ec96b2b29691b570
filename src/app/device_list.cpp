/*
 * Keeps the item row, the two tab layouts and the no-device overlay in step with the connected
 * devices. Once an item is added, its visibility and selection change through show, which switches
 * the tabs when selecting and ends in afterChange, where the overlay, the synchronisation choices
 * and the listener follow. The selection is not stored here but read back from the items, and
 * counts only on a connected one. Items are held by QPointer, so a deleted one reads as null and
 * is skipped.
 */
#include "app/device_list.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QStackedWidget>

#include "ui/skin/paint_manager.h"

namespace halvex::app {

DeviceList::DeviceList(QWidget* window) {
    const auto find = [window](const char* name) {
        return ui::CPaintManagerUI::FindSubControlByName(window, QString::fromLatin1(name));
    };
    layout_ = find("device_select_layout");
    pages_ = qobject_cast<QStackedWidget*>(find("device_switch"));
    powers_ = qobject_cast<QStackedWidget*>(find("device_power_switch"));
    overlay_ = find("No_device_Link");
}

void DeviceList::add(int kind, ui::CDeviceOptionUI* item, QWidget* page, QWidget* power) {
    if (!item || !layout_) {
        return;
    }
    if (pages_ && page) {
        item->SetPageIndex(pages_->addWidget(page));
    }
    if (powers_ && power) {
        item->SetPowerIndex(powers_->addWidget(power));
    }
    // With two items and the spacer the count is 3, so the new item goes in at index 2; an empty
    // box gives -1, which is raised to 0.
    if (auto* box = qobject_cast<QBoxLayout*>(layout_->layout())) {
        // Before the closing spacer, so items line up from the left.
        box->insertWidget(std::max(box->count() - 1, 0), item);
    } else {
        item->setParent(layout_);
    }
    item->SetConnected(false);
    items_[kind] = item;
}

ui::CDeviceOptionUI* DeviceList::item(int kind) const {
    const auto it = items_.find(kind);
    return it == items_.end() ? nullptr : it->second.data();
}

void DeviceList::selectTabs(int kind) {
    ui::CDeviceOptionUI* it = item(kind);
    if (!it) {
        return;
    }
    if (pages_ && it->pageIndex() >= 0) {
        pages_->setCurrentIndex(it->pageIndex());
    }
    if (powers_) {
        // An item without an indicator hides the indicator's place.
        powers_->setVisible(it->powerIndex() >= 0);
        if (it->powerIndex() >= 0) {
            powers_->setCurrentIndex(it->powerIndex());
        }
    }
}

void DeviceList::show(int kind, bool visible, bool select) {
    ui::CDeviceOptionUI* it = item(kind);
    if (!it) {
        return;
    }
    it->SetConnected(visible);
    if (select) {
        // Clearing the others keeps one item selected at most, which selectedKind relies on, as it
        // returns the first match.
        for (auto& [other, option] : items_) {
            if (option && other != kind) {
                option->SetSelected(false);
            }
        }
        it->SetSelected(true);
        selectTabs(kind);
    } else if (!visible) {
        // Nobody takes over the selection here; remove picks the successor itself.
        it->SetSelected(false);
    }
    afterChange();
}

void DeviceList::afterChange() {
    const int connected = connectedCount();
    if (overlay_) {
        overlay_->setVisible(connected == 0);
        if (connected == 0) {
            overlay_->raise();
        }
    }
    // Both layouts go back to their first tab, and the indicator's place is shown again because
    // the last selected item may have hidden it.
    if (connected == 0) {
        if (pages_) {
            pages_->setCurrentIndex(0);
        }
        if (powers_) {
            powers_->setVisible(true);
            powers_->setCurrentIndex(0);
        }
    }
    // Synchronising needs two devices: fewer chosen ones leave nobody synchronised.
    int synchro = 0;
    for (const auto& [kind, option] : items_) {
        synchro += option && option->IsConnected() && option->IsSynchro() ? 1 : 0;
    }
    // Only connected items were counted, but hidden ones are cleared too: if one of two chosen
    // devices leaves, the count is 1 and both lose the choice.
    if (synchro < 2) {
        for (const auto& [kind, option] : items_) {
            if (option && option->IsSynchro()) {
                option->SetSynchro(false, false);
            }
        }
    }
    // Runs after every show, also when the count is unchanged, so the listener must bear repeats.
    if (onConnectedChanged) {
        onConnectedChanged(connected);
    }
}

void DeviceList::remove(int kind) {
    ui::CDeviceOptionUI* it = item(kind);
    if (!it) {
        return;
    }
    // The first connected item in kind order is taken, on either side of the leaving one: removing
    // 1 while 0, 1 and 2 are connected selects 0.
    int picked = -1;
    for (const auto& [other, option] : items_) {
        if (other != kind && option && option->IsConnected()) {
            picked = other;
            break;
        }
    }
    show(kind, false, false);
    if (picked >= 0) {
        show(picked, true, true);
    }
}

void DeviceList::userSelected(int kind) {
    ui::CDeviceOptionUI* it = item(kind);
    if (it && it->IsConnected()) {
        show(kind, true, true);
    }
}

void DeviceList::previous() {
    const int selected = selectedKind();
    int before = -1;
    // With 0, 2 and 3 connected and 3 selected, the walk stops at 3 with before at 2. Without a
    // selection it runs to the end, and the test on selected below discards the result.
    for (const auto& [kind, option] : items_) {
        if (kind == selected) {
            break;
        }
        if (option && option->IsConnected()) {
            before = kind;
        }
    }
    if (selected >= 0 && before >= 0) {
        show(before, true, true);
    }
}

void DeviceList::next() {
    const int selected = selectedKind();
    bool passed = false;
    for (const auto& [kind, option] : items_) {
        if (passed && option && option->IsConnected()) {
            show(kind, true, true);
            return;
        }
        passed = passed || kind == selected;
    }
}

int DeviceList::selectedKind() const {
    for (const auto& [kind, option] : items_) {
        if (option && option->IsConnected() && option->IsSelected()) {
            return kind;
        }
    }
    return -1;
}

int DeviceList::connectedCount() const {
    int count = 0;
    for (const auto& [kind, option] : items_) {
        count += option && option->IsConnected() ? 1 : 0;
    }
    return count;
}

int DeviceList::kindOfControl(const QWidget* control) const {
    for (const auto& [kind, option] : items_) {
        // The sender is usually an option inside the item, hence the ancestor test next to the
        // identity test.
        if (option && control && (option == control || option->isAncestorOf(control))) {
            return kind;
        }
    }
    return -1;
}

}  // namespace halvex::app
