/*
 * Turns a skin file into a live window and funnels events to the virtual hooks of derived classes.
 * Create() must succeed first: it builds the controls, attaches their root to manager_, calls
 * InitWindow() and queues the one "windowinit" notification. Posted messages, direct sends and
 * timers then all end in HandleMessage(). However a close is requested, it passes through
 * closeEvent(), where QueryClose() can refuse it and the closed signal carries result_ to
 * ShowModal().
 */
#include "ui/skin/window_impl_base.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "ui/skin/dialog_builder.h"
#include "ui/skin/resource_manager.h"
#include "ui/skin/window_style.h"

namespace halvex::ui {

namespace {
// Height of the strip at the top of the root by which the window can be dragged.
constexpr char kCaption[] = "caption";
}  // namespace

WindowImplBase::WindowImplBase() {
    manager_.Init(this);
    manager_.AddNotifier(this);
}

// The body runs before manager_ is destroyed, so the manager is still there to be told.
WindowImplBase::~WindowImplBase() {
    manager_.RemoveNotifier(this);
}

bool WindowImplBase::Create(QWidget* parent, const QString& title, uint32_t style, uint32_t exStyle,
                            int x, int y, int width, int height) {
    // Comes before any show(), because Qt hides a widget whose parent or flags are set this way.
    setParent(parent, windowFlagsFor(style, exStyle));
    setObjectName(GetWindowClassName());
    setWindowTitle(title);
    if (noActivate(exStyle)) {
        setAttribute(Qt::WA_ShowWithoutActivating);
    }
    setStyleSheet(CResourceManager::GetInstance().GetStyleSheet());

    CDialogBuilder builder;
    QWidget* root = builder.Create(GetSkinFile(), this, &manager_, this);
    // On failure the window stays without layout, InitWindow() call or notification, and the
    // caller still has to delete it.
    if (!root) {
        return false;
    }
    auto* layout = new QVBoxLayout(this);  // owned by the window
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(root);
    manager_.AttachDialog(root);
    setGeometry(x, y, width, height);

    InitWindow();
    if (visibleOnCreate(style)) {
        show();
    }
    // Queued so that Create() returns before the notification goes out. With the window as context
    // object, Qt drops the call if the window is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!windowInitSent_) {
                windowInitSent_ = true;
                manager_.SendNotify(manager_.GetRoot(), QString::fromLatin1(notify::kWindowInit));
            }
        },
        Qt::QueuedConnection);
    return true;
}

int WindowImplBase::ShowModal() {
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    int result = 0;
    // Connected before show(), so that no close can slip by unheard; the loop would otherwise
    // never quit.
    connect(this, &WindowImplBase::closed, &loop, [&loop, &result](int closedWith) {
        result = closedWith;
        loop.quit();
    });
    // A window destroyed with its owner ends the loop too (and counts as cancelled).
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    show();
    loop.exec();
    return result;
}

void WindowImplBase::Close(int result) {
    result_ = result;
    close();
}

// Centres on a visible owner, else on the screen's available area. An owner frame at (100, 100) of
// 800 x 600 has its centre at (499, 399), so a 336 x 268 window moves to (331, 265).
void WindowImplBase::CenterWindow() {
    QRect area;
    if (QWidget* owner = parentWidget(); owner && owner->isVisible()) {
        area = owner->frameGeometry();
    } else if (QScreen* screen =
                   this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    }
    if (area.isValid()) {
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

void WindowImplBase::SendSysCommand(SysCommand command) {
    switch (command) {
        case SysCommand::Minimize:
            showMinimized();
            break;
        case SysCommand::Maximize:
            showMaximized();
            break;
        case SysCommand::Restore:
            showNormal();
            break;
        // Leaves result_ alone, so closed carries 0 unless Close() stored another value before.
        case SysCommand::Close:
            close();
            break;
    }
}

void WindowImplBase::SetWindowTimer(int timerId, int periodMs) {
    // The first use of an id creates an empty entry, filled below. Later calls reuse that timer
    // and only restart it with the new period, so the timeout is connected once for each id.
    auto& timer = windowTimers_[timerId];
    if (!timer) {
        timer = std::make_unique<QTimer>();
        connect(timer.get(), &QTimer::timeout, this,
                [this, timerId] { SendMessage(kWmTimer, timerId, 0); });
    }
    // A negative period becomes 0, which makes the timer fire whenever the event loop has no other
    // events waiting.
    timer->start(std::max(0, periodMs));
}

// Stops the timer but keeps it in the map, so a kWmTimer handler can end its own timer without
// destroying the object that is emitting. An unknown id is ignored.
void WindowImplBase::KillWindowTimer(int timerId) {
    if (const auto it = windowTimers_.find(timerId); it != windowTimers_.end()) {
        it->second->stop();
    }
}

bool WindowImplBase::HasWindowTimer(int timerId) const {
    const auto it = windowTimers_.find(timerId);
    return it != windowTimers_.end() && it->second->isActive();
}

qintptr WindowImplBase::SendMessage(uint32_t message, qintptr wParam, qintptr lParam,
                                    const QString& text) {
    bool handled = false;
    return HandleMessage(WindowMessage{message, wParam, lParam, text}, handled);
}

void WindowImplBase::Notify(Notification&) {}

QWidget* WindowImplBase::CreateControl(const QString&, QWidget*) {
    return nullptr;
}

qintptr WindowImplBase::HandleMessage(const WindowMessage&, bool& handled) {
    handled = false;
    return 0;
}

bool WindowImplBase::event(QEvent* event) {
    // The registered event type identifies the class, which makes the cast valid. The event is
    // consumed even when HandleMessage() leaves handled false.
    if (event->type() == WindowMessageEvent::eventType()) {
        bool handled = false;
        HandleMessage(static_cast<WindowMessageEvent*>(event)->message(), handled);
        return true;
    }
    return QWidget::event(event);
}

void WindowImplBase::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (QWidget* root = manager_.GetRoot()) {
        manager_.SendNotify(root, QString::fromLatin1(notify::kWindowSize), width(), height());
    }
}

void WindowImplBase::mousePressEvent(QMouseEvent* event) {
    const QWidget* root = manager_.GetRoot();
    // Without a root or the property the height is 0 and no press starts a move. With a caption of
    // 30, a press at y 29 drags the window and one at y 30 goes to QWidget.
    const int caption = root ? root->property(kCaption).toInt() : 0;
    if (event->button() == Qt::LeftButton && event->position().y() < caption && windowHandle()) {
        windowHandle()->startSystemMove();
        return;
    }
    QWidget::mousePressEvent(event);
}

// A refused close emits nothing, so a ShowModal() loop keeps running.
void WindowImplBase::closeEvent(QCloseEvent* event) {
    if (!QueryClose()) {
        event->ignore();
        return;
    }
    event->accept();
    emit closed(result_);
}

}  // namespace halvex::ui
