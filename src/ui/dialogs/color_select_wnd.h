// The colour picker ("PalletDialog"): a palette, twenty preset colours, twenty collected
// colours kept in the user's colour file, the chosen colour's red, green and blue in three
// edits, and, where the caller allows it, the seven-colour option. "okbtn" closes it with
// result 1 and the shown colour; "closebtn" and "laterbtn" with 0.
//
// The colour file ("color_option_info.config" in the user data folder, started from its
// copy in the default data folder): presets and collected colours as 0xAARRGGBB integers.
// A palette pick goes into a collection slot: the slot the current run of picks already
// fills, else the first empty slot, else the one after the selected slot; choosing a
// preset or a collected colour starts a new run.
#pragma once

#include <json/value.h>
#include <QColor>
#include <QString>
#include <array>

#include "ui/skin/window_impl_base.h"
#include "ui/skin/window_style.h"

namespace halvex::ui {

class CColorSelectWnd : public WindowImplBase {
    Q_OBJECT
public:
    static constexpr uint32_t kStyle = style::kPopup | style::kVisible;
    static constexpr uint32_t kExStyle = exstyle::kToolWindow;
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 572;
    static constexpr int kSlots = 20;
    static constexpr char kColourFile[] = "color_option_info.config";

    QString GetWindowClassName() const override { return QStringLiteral("ColorSelectWnd"); }
    QString GetSkinFile() const override { return QStringLiteral("PalletDialog.xml"); }

    // Creates and shows the picker over `owner`, modal to the program; the result comes
    // with closed(). The window deletes itself once closed. Null when the skin does not
    // build.
    static CColorSelectWnd* open(QWidget* owner, int dpi, const QColor& initial,
                                 bool sevenColourAllowed);

    // Set before Create.
    void SetDPI(int dpi);
    void SetInitialColour(const QColor& colour) { initial_ = colour; }
    void SetSevenColourAllowed(bool allowed) { sevenAllowed_ = allowed; }

    // The colour "color_show_btn" shows, which "okbtn" hands back.
    QColor colour() const { return shown_; }
    int result() const { return answer_; }
    bool sevenColourSelected() const;
    int selectedPreset() const { return presetItem_; }
    int selectedCollected() const { return collectItem_; }

    void Notify(Notification& msg) override;

protected:
    void InitWindow() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void loadColourFile();
    void saveColourFile();
    void fillButtons();
    void markCurrent(const char* prefix, int index);
    void showColour(const QColor& colour);
    void showEdits(const QColor& colour);
    void choosePreset(int index);
    void chooseCollected(int index);
    void takePaletteColour(const QColor& colour);
    void takeEditColour();
    int slotForPick() const;
    void finish(int result);

    Json::Value file_;
    std::array<QColor, kSlots> presets_{};
    std::array<QColor, kSlots> collected_{};
    std::array<bool, kSlots> collectedSet_{};
    int presetItem_ = 0;
    int collectItem_ = 0;
    int pickSlot_ = -1;  // the slot the current run of palette picks fills
    QColor initial_ = Qt::white;
    QColor shown_ = Qt::white;
    bool sevenAllowed_ = false;
    int answer_ = 0;
};

}  // namespace halvex::ui
