// The macro editor of a keyboard or mouse page: the device's macro list, the steps of the
// selected macro as rows (caption, press/release mark or move distance, delay box), and
// recording of steps from the input hook, inserting, moving, saving, importing and
// exporting.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "macro/macro_recorder.h"
#include "macro/macro_store.h"

class QListWidget;
class QLineEdit;

namespace halvex::macro {

class CMacroControlUI : public QWidget {
    Q_OBJECT
public:
    static constexpr char kFactoryName[] = "CMacroControlUI";
    using Translate = std::function<QString(std::string_view)>;

    explicit CMacroControlUI(Translate translate, QWidget* parent = nullptr);

    // The device's data folder: the macro list is loaded and nothing is selected.
    void setDataFolder(const std::filesystem::path& folder);
    MacroStore& store() { return *store_; }
    const MacroRecorder& recorder() const { return recorder_; }

    void selectMacro(int index);
    int selectedMacro() const;
    // The list operations, with the questions and messages they come with.
    void createMacro();
    void renameMacro();
    void importMacro();
    // The import of `file` without the dialog: the list and the selection follow, and
    // macroAdded is told, on success.
    MacroResult importMacroFrom(const std::filesystem::path& file);
    void exportMacro();

    // While recording where only this program's own windows can be observed: keys are
    // recorded while the window has the focus, and the editor says so.
    void showFocusNote(bool shown);
    void startRecording(RecordMode mode, DelayMode delay);
    void stopRecording();
    bool recording() const { return recorder_.recording(); }
    // Saves the steps of the selected macro; false when nothing was written.
    bool saveSteps();
    void reloadSteps() { selectMacro(selectedMacro()); }

    // Hook events while recording (user-interface thread). Mouse positions are on the
    // screen; ticks are ms of the steady clock, when the event happened.
    void keyboardHook(bool down, uint8_t scanCode, bool extended, int64_t tickMs);
    void mouseHook(uint16_t message, int xButton, int x, int y, int64_t tickMs);

    // Step rows.
    void selectRow(int row);
    void menuCommand(const QString& item);
    void insertMove(MoveDirection direction);
    void rowOperation(const QString& button);

    QWidget* control(const QString& name) const;

signals:
    // Recording started (hook mode) or stopped (0): the hook is installed or removed and
    // the window's selectors are locked or unlocked.
    void recordingChanged(int hookMode);
    void macroAdded(const QString& name);
    void macroRenamed(int index, const QString& name);
    // The user confirmed deleting macro `index`; the page renumbers the key assignments
    // and then calls deleteMacroConfirmed.
    void deleteRequested(int index);

public:
    // Deletes macro `index` (after the page's renumbering) and updates the list.
    void deleteMacroConfirmed(int index);

private:
    void build();
    void fillMacroList();
    void showRows();
    void pullDelays();
    void setLocked(bool locked);
    void enableMacroControls(bool on);
    bool ask(const char* id, bool okCancel);
    int readEdit(const char* name) const;

    Translate translate_;
    std::optional<MacroStore> store_;
    MacroRecorder recorder_;
    QPointer<QListWidget> macros_;
    QPointer<QListWidget> steps_;
    QPointer<QLineEdit> nameEdit_;
    bool filling_ = false;
};

}  // namespace halvex::macro
