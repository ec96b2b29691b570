// The about window: the program's name and the version it was built as. Opened from the
// tray menu, one at a time; the main window keeps it while it is open.
#pragma once

#include <QString>

#include "ui/skin/window_impl_base.h"
#include "ui/skin/window_style.h"

namespace halvex::ui {

class CAboutWnd : public WindowImplBase {
    Q_OBJECT
public:
    static constexpr uint32_t kStyle = style::kPopup | style::kVisible;
    static constexpr uint32_t kExStyle = exstyle::kToolWindow;
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 572;

    QString GetWindowClassName() const override { return QStringLiteral("AboutWnd"); }
    QString GetSkinFile() const override { return QStringLiteral("AboutWnd.xml"); }

    // The application's version name ("V0.1.0"), before or after Create.
    void SetVersionName(const QString& name);
    QString versionName() const { return version_; }

    void Notify(Notification& msg) override;

protected:
    void InitWindow() override;
    qintptr HandleMessage(const WindowMessage& msg, bool& handled) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // "software_rev_text" in the current language followed by the version.
    void showVersion();

    QString version_;
};

}  // namespace halvex::ui
