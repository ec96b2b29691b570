#include "ui/skin/paint_manager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QVariant>
#include <algorithm>

#include "platform/trace.h"
#include "ui/skin/control_binder.h"
#include "ui/skin/control_style.h"
#include "ui/skin/controls.h"

namespace halvex::ui {

namespace {

// Dynamic property holding the owning manager's address as a number; 0, which an unset property
// also reads as, means untagged.
constexpr char kManagerTag[] = "_skinManager";

QString& instancePath() {
    static QString path;
    return path;
}

// A static inside a function is built on first call, so a manager can register whatever the order
// in which other files' globals are set up.
QList<CPaintManagerUI*>& managers() {
    static QList<CPaintManagerUI*> list;
    return list;
}

QHash<int, QFont>& sharedFonts() {
    static QHash<int, QFont> fonts;
    return fonts;
}

// The flag tells a chosen font from a default-constructed QFont, which would otherwise look like a
// real choice.
struct SharedDefault {
    QFont font;
    bool set = false;
};
SharedDefault& sharedDefaultFont() {
    static SharedDefault font;
    return font;
}

// QFont rejects pixel sizes of zero or less, so the size is raised to at least 1: 0 and -12 both
// give 1.
QFont makeFont(const QString& face, int size, bool bold, bool underline, bool italic) {
    QFont font(face);
    font.setPixelSize(std::max(1, size));
    font.setBold(bold);
    font.setUnderline(underline);
    font.setItalic(italic);
    return font;
}

}  // namespace

CPaintManagerUI::CPaintManagerUI(QObject* parent)
    : QObject(parent), binder_(std::make_unique<ControlBinder>(this)) {
    managers().append(this);
}

CPaintManagerUI::~CPaintManagerUI() {
    // Widgets may keep their tag after the manager is gone; once it has left the list, FromControl
    // has nothing to match that tag against.
    managers().removeAll(this);
    timers_.clear();
}

void CPaintManagerUI::SetInstance(const QString& programFolder) {
    instancePath() = programFolder;
}

QString CPaintManagerUI::GetInstancePath() {
    return instancePath();
}

int CPaintManagerUI::MessageLoop() {
    return QApplication::exec();
}

QList<CPaintManagerUI*> CPaintManagerUI::GetManagers() {
    return managers();
}

// Climbs from the control through its parents, and the nearest tagged widget decides. An untagged
// child created later therefore resolves through its container.
CPaintManagerUI* CPaintManagerUI::FromControl(const QWidget* control) {
    // The tag is only compared with live managers, never followed.
    for (const QWidget* w = control; w; w = w->parentWidget()) {
        const auto tag = w->property(kManagerTag).value<quintptr>();
        if (tag == 0) {
            continue;
        }
        for (CPaintManagerUI* manager : managers()) {
            if (reinterpret_cast<quintptr>(manager) == tag) {
                return manager;
            }
        }
        // A tag without a live manager ends the search; tags further up are not consulted.
        return nullptr;
    }
    return nullptr;
}

void CPaintManagerUI::Init(QWidget* window) {
    window_ = window;
    if (window) {
        window->setProperty(kManagerTag, reinterpret_cast<quintptr>(this));
    }
}

void CPaintManagerUI::AttachDialog(QWidget* root) {
    root_ = root;
    if (root) {
        AttachControls(root);
    }
}

// May run again on the same controls, for instance after part of the tree was added. Fonts come
// after the first loop, so they are set on controls that are already bound and styled.
void CPaintManagerUI::AttachControls(QWidget* subtree) {
    if (!subtree) {
        return;
    }
    QList<QWidget*> all = subtree->findChildren<QWidget*>();
    // findChildren leaves out the widget it is called on, so the sub-tree's own root is added by
    // hand.
    all.prepend(subtree);
    for (QWidget* control : all) {
        control->setProperty(kManagerTag, reinterpret_cast<quintptr>(this));
        if (const QString group = control->property(kGroup).toString(); !group.isEmpty()) {
            if (auto* button = qobject_cast<QAbstractButton*>(control)) {
                // An exclusive QButtonGroup only governs checkable buttons.
                button->setCheckable(true);
                QButtonGroup* g = GetOptionGroup(group);
                if (!g->buttons().contains(button)) {
                    g->addButton(button);
                }
            }
        }
        ApplyEditLimits(control);
        binder_->bind(control);
        applyControlStyle(control);
        ApplyControlTexts(control);
    }
    applyFonts(subtree);
    // A second pass, so that every control in the sub-tree is set up before an already selected
    // option switches its tab page.
    for (QWidget* control : all) {
        if (IsSelected(control)) {
            SelectBoundTab(control);
        }
    }
}

// Top widget first, then all its descendants; empty when neither window nor root is alive.
QList<QWidget*> CPaintManagerUI::controls() const {
    QList<QWidget*> all;
    if (QWidget* top = window_ ? window_.data() : root_.data()) {
        all = top->findChildren<QWidget*>();
        all.prepend(top);
    }
    return all;
}

QWidget* CPaintManagerUI::FindControl(const QString& name) const {
    if (name.isEmpty()) {
        return nullptr;
    }
    QWidget* top = window_ ? window_.data() : root_.data();
    if (!top) {
        return nullptr;
    }
    // findChild looks only at descendants, so the top widget's own name is tested separately.
    if (top->objectName() == name) {
        return top;
    }
    return top->findChild<QWidget*>(name);
}

// Unlike FindControl, this never returns the starting widget itself, only something below it.
QWidget* CPaintManagerUI::FindSubControlByName(const QWidget* parent, const QString& name) {
    if (!parent || name.isEmpty()) {
        return nullptr;
    }
    return parent->findChild<QWidget*>(name);
}

// Refuses null and a receiver that is already registered, so nobody is notified twice for one
// message.
bool CPaintManagerUI::AddNotifier(INotifyUI* receiver) {
    if (!receiver ||
        std::find(notifiers_.begin(), notifiers_.end(), receiver) != notifiers_.end()) {
        return false;
    }
    notifiers_.push_back(receiver);
    return true;
}

bool CPaintManagerUI::RemoveNotifier(INotifyUI* receiver) {
    const auto it = std::find(notifiers_.begin(), notifiers_.end(), receiver);
    if (it == notifiers_.end()) {
        return false;
    }
    notifiers_.erase(it);
    return true;
}

void CPaintManagerUI::SendNotify(QWidget* control, const QString& type, qintptr wParam,
                                 qintptr lParam) {
    Notification msg{type, control, wParam, lParam};
    SendNotify(msg);
}

// Walks a snapshot but checks each entry against the current list. With A, B and C registered, if
// A removes B and adds D, then B is skipped, C is called and D waits for the next message.
void CPaintManagerUI::SendNotify(Notification& msg) {
    // A receiver may add or remove receivers, or close the window, while it handles this.
    const QPointer<CPaintManagerUI> self(this);
    const std::vector<INotifyUI*> receivers = notifiers_;
    for (INotifyUI* receiver : receivers) {
        // A receiver may have deleted this manager; notifiers_ must not be touched after that.
        if (!self) {
            return;
        }
        if (std::find(notifiers_.begin(), notifiers_.end(), receiver) != notifiers_.end()) {
            receiver->Notify(msg);
        }
    }
}

// Timers are keyed by control and id, so setting an existing pair restarts it with the new period.
// A period of 0 is accepted and ticks as often as the event loop allows.
bool CPaintManagerUI::SetTimer(QWidget* control, int timerId, int periodMs) {
    if (!control || periodMs < 0) {
        return false;
    }
    const TimerKey key{control, timerId};
    auto& timer = timers_[key];
    // Signals are connected only when the entry is new; connecting on every call would make one
    // timeout tick several times.
    if (!timer) {
        timer = std::make_unique<QTimer>();
        const QPointer<QWidget> target(control);
        connect(timer.get(), &QTimer::timeout, this, [this, target, timerId] {
            if (target) {
                timerTick(target, timerId);
            }
        });
        // A control that goes away takes its timers with it.
        connect(control, &QObject::destroyed, this, [this, key] { timers_.erase(key); });
    }
    timer->start(periodMs);
    return true;
}

// Stops the timer but keeps its entry, so a later SetTimer reuses the connections, and a tick
// handler can kill its own timer without destroying it mid-signal. True means the entry exists,
// even if it was already stopped.
bool CPaintManagerUI::KillTimer(QWidget* control, int timerId) {
    const auto it = timers_.find({control, timerId});
    if (it == timers_.end()) {
        return false;
    }
    it->second->stop();
    return true;
}

void CPaintManagerUI::KillTimer(QWidget* control) {
    for (auto& [key, timer] : timers_) {
        if (key.control == control) {
            timer->stop();
        }
    }
}

// Killed timers stay in the map, so finding the entry is not enough; it must also be running.
bool CPaintManagerUI::HasTimer(QWidget* control, int timerId) const {
    const auto it = timers_.find({control, timerId});
    return it != timers_.end() && it->second->isActive();
}

// DoTimer returning true consumes the tick. When it returns false, or the control is no
// ITimerTargetUI, the receivers get a notification instead.
void CPaintManagerUI::timerTick(QWidget* control, int timerId) {
    if (auto* target = dynamic_cast<ITimerTargetUI*>(control); target && target->DoTimer(timerId)) {
        return;
    }
    SendNotify(control, QString::fromLatin1(notify::kTimer), timerId, 0);
}

QButtonGroup* CPaintManagerUI::GetOptionGroup(const QString& name) {
    // A reference into the hash: assigning to it below stores the new group under its name.
    QButtonGroup*& group = groups_[name];
    if (!group) {
        group = new QButtonGroup(this);  // owned by the manager
        group->setExclusive(true);
    }
    return group;
}

// Does nothing unless both the tab name and the index are set. The index may be text, so "2" shows
// page 2.
void CPaintManagerUI::SelectBoundTab(QWidget* option) {
    const QString tabName = option->property(kBindTabName).toString();
    const QVariant index = option->property(kBindTabIndex);
    if (tabName.isEmpty() || !index.isValid()) {
        return;
    }
    // A missing tab gives null, which qobject_cast passes through, so an unknown name is ignored.
    if (auto* tab = qobject_cast<QStackedWidget*>(FindControl(tabName))) {
        SelectItem(tab, index.toInt());
    }
}

// Zero and negative values are ignored and the previous DPI stays.
void CPaintManagerUI::SetDPI(int dpi) {
    if (dpi > 0) {
        dpi_ = dpi;
    }
}

// Adding 48, half of 96, rounds to nearest for lengths of zero or more: 10 at 120 DPI is (1200 +
// 48) / 96 = 13, for an exact 12.5. The product is taken in 64 bits so that it cannot overflow
// int.
int CPaintManagerUI::ScaleValue(int value) const {
    return static_cast<int>((static_cast<long long>(value) * dpi_ + 48) / 96);
}

void CPaintManagerUI::SetAllDPI(int dpi) {
    for (CPaintManagerUI* manager : managers()) {
        manager->SetDPI(dpi);
    }
}

bool CPaintManagerUI::IsSkinDPI(int dpi) {
    return dpi >= 48 && dpi <= 192 && dpi % 24 == 0;
}

int CPaintManagerUI::SkinDPIOr96(int dpi, const char* error) {
    if (IsSkinDPI(dpi)) {
        return dpi;
    }
    trace::line(trace::Category::Ui, error);
    return 96;
}

// Unpolishing and polishing again makes the style evaluate its rules anew for each control; update
// then schedules the repaint.
void CPaintManagerUI::ResetDPIAssets() {
    for (QWidget* control : controls()) {
        control->style()->unpolish(control);
        control->style()->polish(control);
        control->update();
    }
}

// Replaces any font with the same id in the chosen table. Only this manager's window is refreshed
// at once; other managers pick up a shared font when they next apply theirs.
void CPaintManagerUI::AddFont(int id, const QString& face, int size, bool bold, bool underline,
                              bool italic, bool shared) {
    const QFont font = makeFont(face, size, bold, underline, italic);
    (shared ? sharedFonts() : fonts_).insert(id, font);
    if (window_) {
        applyFonts(window_);
    }
}

void CPaintManagerUI::SetDefaultFont(const QString& face, int size, bool bold, bool underline,
                                     bool italic, bool shared) {
    const QFont font = makeFont(face, size, bold, underline, italic);
    if (shared) {
        sharedDefaultFont() = {font, true};
    } else {
        defaultFont_ = font;
        hasDefaultFont_ = true;
    }
    if (window_) {
        applyFonts(window_);
    }
}

// The manager's own table wins over the shared one, so an id in both gives the own font; an id in
// neither gives the default.
QFont CPaintManagerUI::GetFont(int id) const {
    if (const auto it = fonts_.constFind(id); it != fonts_.constEnd()) {
        return *it;
    }
    return sharedFonts().value(id, GetDefaultFont());
}

// Own default first, then the shared one, then the application's font.
QFont CPaintManagerUI::GetDefaultFont() const {
    if (hasDefaultFont_) {
        return defaultFont_;
    }
    return sharedDefaultFont().set ? sharedDefaultFont().font : QApplication::font();
}

// Clears the shared fonts too, which affects every manager. Controls keep the font they already
// have until fonts are next applied.
void CPaintManagerUI::RemoveAllFonts() {
    fonts_.clear();
    sharedFonts().clear();
    hasDefaultFont_ = false;
    sharedDefaultFont() = {};
}

// With a default font, the window itself is set as well, even when only a sub-tree is being
// handled. A control without a font id is left alone when no default was chosen.
void CPaintManagerUI::applyFonts(QWidget* subtree) {
    const bool hasDefault = hasDefaultFont_ || sharedDefaultFont().set;
    if (hasDefault && window_) {
        window_->setFont(GetDefaultFont());
    }
    QList<QWidget*> all = subtree->findChildren<QWidget*>();
    all.prepend(subtree);
    for (QWidget* control : all) {
        // Controls under a style sheet do not inherit a later font change, so each gets
        // its font here; the skin's own font rules still win over it.
        if (const QVariant id = control->property(kFontId); id.isValid()) {
            control->setFont(GetFont(id.toInt()));
        } else if (hasDefault) {
            control->setFont(GetDefaultFont());
        }
    }
}

void CPaintManagerUI::ApplyTexts() {
    for (QWidget* control : controls()) {
        ApplyControlTexts(control);
    }
    // Actions are not widgets, so the loop over controls() does not reach them.
    binder_->applyActionTexts(window_ ? window_.data() : root_.data());
}

}  // namespace halvex::ui
