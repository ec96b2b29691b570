// One window's skin state: its controls, notification receivers, control timers, option
// groups, fonts and DPI.
#pragma once

#include <QFont>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <map>
#include <memory>
#include <vector>

#include "ui/skin/notify.h"

class QButtonGroup;
class QTimer;

namespace halvex::ui {

class ControlBinder;

class CPaintManagerUI : public QObject {
    Q_OBJECT
public:
    explicit CPaintManagerUI(QObject* parent = nullptr);
    ~CPaintManagerUI() override;

    // The program's folder, which holds the skin and font folders.
    static void SetInstance(const QString& programFolder);
    static QString GetInstancePath();
    // Runs the user-interface loop until the program quits; returns its exit code.
    static int MessageLoop();
    // Every live manager, oldest first.
    static QList<CPaintManagerUI*> GetManagers();
    // The manager a control was built or attached by; null when none lives.
    static CPaintManagerUI* FromControl(const QWidget* control);

    void Init(QWidget* window);
    QWidget* GetPaintWindow() const { return window_; }
    // The root control of the window's skin; its controls become this manager's.
    void AttachDialog(QWidget* root);
    QWidget* GetRoot() const { return root_; }
    // Wires a built sub-tree: notifications, groups, tab bindings, edit limits, styles,
    // fonts and language texts. Safe to call again on the same controls.
    void AttachControls(QWidget* subtree);

    // Null when missing. FindControl searches the whole window.
    QWidget* FindControl(const QString& name) const;
    static QWidget* FindSubControlByName(const QWidget* parent, const QString& name);

    // Receivers are not owned; remove one before it is destroyed.
    bool AddNotifier(INotifyUI* receiver);
    bool RemoveNotifier(INotifyUI* receiver);
    void SendNotify(QWidget* control, const QString& type, qintptr wParam = 0, qintptr lParam = 0);
    void SendNotify(Notification& msg);

    // Control timers: each tick goes to the control's DoTimer when it has one, otherwise
    // it becomes a "timer" notification with the control as sender and the id as wParam.
    bool SetTimer(QWidget* control, int timerId, int periodMs);
    bool KillTimer(QWidget* control, int timerId);
    void KillTimer(QWidget* control);
    bool HasTimer(QWidget* control, int timerId) const;

    // Option groups by name; options join theirs through the "group" property.
    QButtonGroup* GetOptionGroup(const QString& name);
    // Shows the page an option is bound to (bindtabname / bindtabindex).
    void SelectBoundTab(QWidget* option);

    // The DPI lengths of this window are meant for; Qt itself maps logical pixels onto
    // the screen, so this only scales lengths the program computes (ScaleValue).
    void SetDPI(int dpi);
    int GetDPI() const { return dpi_; }
    int ScaleValue(int value) const;
    // Every live manager to one DPI.
    static void SetAllDPI(int dpi);
    // The DPIs skins are drawn for: 48, 72, 96, 120, 144, 168 and 192.
    static bool IsSkinDPI(int dpi);
    // `dpi` when skins are drawn for it; otherwise 96, after the trace line `error` (the
    // window's "... DPI SET ERROR").
    static int SkinDPIOr96(int dpi, const char* error);
    // Reloads images and styles after a DPI change.
    void ResetDPIAssets();

    // Fonts by index; shared fonts are seen by every manager. Sizes are in pixels.
    void AddFont(int id, const QString& face, int size, bool bold, bool underline, bool italic,
                 bool shared = false);
    void SetDefaultFont(const QString& face, int size, bool bold, bool underline, bool italic,
                        bool shared = false);
    QFont GetFont(int id) const;
    QFont GetDefaultFont() const;
    void RemoveAllFonts();

    // Resolves the language ids of every control of the window.
    void ApplyTexts();

private:
    struct TimerKey {
        const QWidget* control;
        int id;
        bool operator<(const TimerKey& o) const {
            return control != o.control ? std::less<>()(control, o.control) : id < o.id;
        }
    };

    QList<QWidget*> controls() const;
    void applyFonts(QWidget* subtree);
    void timerTick(QWidget* control, int timerId);

    QPointer<QWidget> window_;
    QPointer<QWidget> root_;
    std::vector<INotifyUI*> notifiers_;
    std::map<TimerKey, std::unique_ptr<QTimer>> timers_;
    QHash<QString, QButtonGroup*> groups_;  // owned as children
    std::unique_ptr<ControlBinder> binder_;
    int dpi_ = 96;
    QHash<int, QFont> fonts_;
    QFont defaultFont_;
    bool hasDefaultFont_ = false;
};

}  // namespace halvex::ui
