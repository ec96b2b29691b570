// Base of the program's skinned windows: builds the window's skin file, receives the
// notifications of its controls, window messages and window timers.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <map>
#include <memory>

#include "ui/skin/control_factory.h"
#include "ui/skin/notify.h"
#include "ui/skin/paint_manager.h"
#include "ui/skin/window_message.h"

class QTimer;

namespace halvex::ui {

enum class SysCommand { Minimize, Maximize, Restore, Close };

class WindowImplBase : public QWidget, public INotifyUI, public IDialogBuilderCallback {
    Q_OBJECT
public:
    WindowImplBase();
    ~WindowImplBase() override;

    virtual QString GetWindowClassName() const = 0;
    virtual QString GetSkinFile() const = 0;

    // Builds the skin and sets the window up; style bits as in window_style.h. Shows the
    // window when the style says so; "windowinit" follows from the event loop.
    bool Create(QWidget* parent, const QString& title, uint32_t style, uint32_t exStyle, int x,
                int y, int width, int height);
    // Runs a local event loop until the window closes; returns the Close result.
    int ShowModal();
    void Close(int result = 0);
    void CenterWindow();
    void SendSysCommand(SysCommand command);

    CPaintManagerUI& GetPaintManager() { return manager_; }
    QWidget* FindControl(const QString& name) const { return manager_.FindControl(name); }

    // Window timers deliver kWmTimer with the id as wParam to HandleMessage.
    void SetWindowTimer(int timerId, int periodMs);
    void KillWindowTimer(int timerId);
    bool HasWindowTimer(int timerId) const;

    // Delivers a message now; on the window's thread only.
    qintptr SendMessage(uint32_t message, qintptr wParam = 0, qintptr lParam = 0,
                        const QString& text = QString());

    void Notify(Notification& msg) override;
    QWidget* CreateControl(const QString& tag, QWidget* parent) override;

signals:
    void closed(int result);

protected:
    // After the skin is built, before the window is shown (the init hook).
    virtual void InitWindow() {}
    // Window messages; set handled when the message was the window's.
    virtual qintptr HandleMessage(const WindowMessage& msg, bool& handled);
    // Asked before the window closes; false keeps it open.
    virtual bool QueryClose() { return true; }

    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    CPaintManagerUI manager_;
    std::map<int, std::unique_ptr<QTimer>> windowTimers_;
    int result_ = 0;
    bool windowInitSent_ = false;
};

}  // namespace halvex::ui
