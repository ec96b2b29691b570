// The profile strip of a device page: the list of the device's profiles, a name edit for
// renaming, a fold-out menu with the profile commands, and the row of function tabs. It
// is a view over the device's profile list (profile/profile_list.h): the list operations
// go to the model, and the combo follows what the model then holds. The main window runs
// the commands and turns their results into messages; the panel shows no message itself.
#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <string>

#include "profile/profile_list.h"

class QButtonGroup;
class QComboBox;

namespace halvex::panels {

class CDeviceProfileUI : public QWidget {
    Q_OBJECT
public:
    // The class name skin files give the panel, and the file of its controls.
    static constexpr char kClassName[] = "DeviceProfile";
    static constexpr char kSkinFile[] = "XML\\CustomControlXML\\DeviceProfile.xml";
    static constexpr int kTabCount = 8;
    static constexpr int kItemHeight = 30;

    explicit CDeviceProfileUI(QWidget* parent = nullptr);

    // Name of function tab `tab` (1 to 8); null for other numbers.
    static const char* TabName(int tab);

    // Looks up the controls of the skin; the operations below do it when needed.
    void InitControls();

    // Set-up by the device object, in this order: SetDeviceKind, SetProfileFolder,
    // LoadProfileList, then SelectTab(1).
    void SetDeviceKind(int32_t kind);
    void SetProfileFolder(const std::string& folder, const std::string& defaultPath);
    // Reads the list (making a first profile for a device seen for the first time), fills
    // the combo, selects the stored profile without a notification, and shows the tabs of
    // the device kind. False when the list cannot be read or written.
    bool LoadProfileList();

    // Selects profile `index` in the combo (sending "itemselect" when `notify`), shows
    // its name, stores it as the list's selection and makes it current. False, with
    // nothing changed, for no such profile.
    bool SelectProfile(int index, bool notify);
    // The combo's selection; -1 when there is none.
    int GetSelectedIndex() const;
    std::string GetCurrentUUID() const { return list_.GetCurrentUUID(); }
    int GetProfileCount() { return list_.GetProfileCount(); }
    std::string GetProfilePath(int index) const { return list_.GetProfilePath(index); }
    QString GetNameEditText() const;
    void SetNameEditText(const QString& text);

    // The list operations on the combo's selection (Done when it worked; see
    // profile::MessageIdOf for what to tell the user otherwise). With no selection they
    // do nothing.
    profile::ProfileResult AddProfile();
    profile::ProfileResult CopyProfile();
    // The combo then selects the profile before the deleted one (or the new first one)
    // and sends "itemselect", as when the user picks it.
    profile::ProfileResult DeleteProfile();
    // 1 renamed, 0 the name is taken, 2 the name is empty, -1 not written.
    int RenameProfile(const QString& name);
    profile::ProfileResult ImportProfile(const QString& path);
    profile::ProfileResult ExportProfile(const QString& path);
    profile::ProfileResult ResetProfile();

    // Marks tab `tab` (1 to 8) selected and the others not; any other number clears
    // the first seven. Sends nothing.
    void SelectTab(int tab);
    // The selected tab, 0 when none is.
    int SelectedTab() const;
    void ShowMenu(bool show);
    bool IsMenuShown() const;

    const profile::ProfileListFile& model() const { return list_; }

private:
    QWidget* control(const char* name) const;
    QComboBox* combo() const;
    QWidget* tab(int number) const;
    // The combo holds one item per profile of the model; `selection` is then selected.
    void fillCombo(int selection, bool notify);
    void showTabsOfKind();

    profile::ProfileListFile list_;
    QButtonGroup* tabs_ = nullptr;  // owned as a child
    std::array<bool, kTabCount> tabHiddenInSkin_{};
    bool controlsFound_ = false;
};

}  // namespace halvex::panels
