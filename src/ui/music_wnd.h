// The music window: the four named colour styles of the music lighting and which one is
// chosen. It edits a copy of the record; the main window takes it back when the window
// closes with OK.
#pragma once

#include "audio/audio_style.h"
#include "ui/skin/window_impl_base.h"
#include "ui/skin/window_style.h"

namespace halvex::audio {

class CMusicWnd : public ui::WindowImplBase {
    Q_OBJECT
public:
    static constexpr uint32_t kStyle = ui::style::kPopup | ui::style::kVisible;
    static constexpr uint32_t kExStyle = ui::exstyle::kToolWindow;
    static constexpr int kWidth = 369;
    static constexpr int kHeight = 276;
    static constexpr int kOk = 1;

    CMusicWnd() = default;

    QString GetWindowClassName() const override { return QStringLiteral("MusicWnd"); }
    QString GetSkinFile() const override { return QStringLiteral("music.xml"); }

    // Before the window is created. Only 48, 72, 96, 120, 144, 168 and 192 are taken;
    // anything else gives 96.
    void SetDPI(int dpi);
    void SetRecord(const AudioStyleRecord& record) { record_ = record; }
    const AudioStyleRecord& Record() const { return record_; }

    void Notify(ui::Notification& msg) override;

protected:
    qintptr HandleMessage(const ui::WindowMessage& msg, bool& handled) override;
    // Escape closes the window as its close button does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fill();
    void showSwatch(int style);
    // The sliders show style `style`'s colour.
    void showStyle(int style);
    // The style whose option is selected; the first one when none is.
    int selectedStyle() const;
    void nameEdited(int style);

    AudioStyleRecord record_;
};

}  // namespace halvex::audio
