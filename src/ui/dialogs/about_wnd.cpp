#include "ui/dialogs/about_wnd.h"

#include <QKeyEvent>

#include "ui/dialogs/dialog_messages.h"
#include "ui/skin/controls.h"
#include "ui/skin/resource_manager.h"

namespace halvex::ui {

namespace {

bool named(const QString& name, const char* want) {
    return name.compare(QLatin1String(want), Qt::CaseInsensitive) == 0;
}

}  // namespace

// Called before the window is built, this finds no label and just stores the name; InitWindow then
// shows it.
void CAboutWnd::SetVersionName(const QString& name) {
    version_ = name;
    showVersion();
}

void CAboutWnd::InitWindow() {
    showVersion();
    // The product has no home page to open yet.
    MarkUnavailable(FindControl(QStringLiteral("homepage_btn")), QStringLiteral("homepage_tip"));
}

void CAboutWnd::showVersion() {
    if (QWidget* label = FindControl(QStringLiteral("software_ver_label"))) {
        SetText(label,
                CResourceManager::GetInstance().GetText(QStringLiteral("software_rev_text")) +
                    QLatin1Char(' ') + version_);
    }
}

void CAboutWnd::Notify(Notification& msg) {
    if (msg.type != QLatin1String(notify::kClick)) {
        return;
    }
    const QString name = msg.senderName();
    if (named(name, "closebtn")) {
        Close(0);
    } else if (named(name, "minbtn")) {
        SendSysCommand(SysCommand::Minimize);
    } else if (named(name, "maxbtn")) {
        SendSysCommand(SysCommand::Maximize);
    } else if (named(name, "restorebtn")) {
        SendSysCommand(SysCommand::Restore);
    }
}

qintptr CAboutWnd::HandleMessage(const WindowMessage& msg, bool& handled) {
    // The label holds a joined string rather than a language id, so it must be composed again from
    // the new language's text.
    if (msg.message == kMsgLanguageChanged) {
        handled = true;
        showVersion();
        update();
        return 0;
    }
    return WindowImplBase::HandleMessage(msg, handled);
}

void CAboutWnd::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        Close(0);
        return;
    }
    WindowImplBase::keyPressEvent(event);
}

}  // namespace halvex::ui
