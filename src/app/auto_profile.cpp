#include "app/auto_profile.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <algorithm>
#include <filesystem>
#include <set>
#include <utility>

#include "app/device_control.h"
#include "app/kwin_focus.h"
#include "app/main_wnd.h"
#include "app/operation_table.h"
#include "devices/tervalin_usb_device.h"
#include "panels/auto_profile_frame.h"
#include "panels/device_profile_ui.h"
#include "platform/trace.h"
#include "profile/data_paths.h"
#include "profile/profile_list.h"

namespace halvex::app {

namespace {

void note(const std::string& text) {
    trace::line(trace::Category::Ui, "automatic profile: " + text);
}

bool sameName(const std::string& a, const std::string& b) {
    return profile::SameProfileName(a, b);
}

// The folder of a kind's data, without making it: a kind never seen has no rules.
std::filesystem::path folderOf(int kind) {
    return std::filesystem::path(profile::UserDataDir()) /
           std::string(link::deviceKindTable()[static_cast<size_t>(kind)].kindName);
}

bool validKind(int kind) {
    return kind >= 0 && kind < static_cast<int>(link::kDeviceKindCount);
}

// The desktop's way of telling the focus, by the session type rather than by which
// displays happen to be set.
AutoProfile::FocusFactory desktopFocus(QString& reason) {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
        reason = QStringLiteral("no desktop is shown");
        return {};
    }
    const QString session = qEnvironmentVariable("XDG_SESSION_TYPE");
    if (session == QLatin1String("wayland") ||
        (session.isEmpty() && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))) {
        if (KWinFocusWatch::present(QDBusConnection::sessionBus())) {
            return [] { return std::make_unique<KWinFocusWatch>(); };
        }
        reason = QStringLiteral("this Wayland desktop does not tell which window has the focus");
        return {};
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        reason = QStringLiteral("there is no X11 display");
        return {};
    }
    return [] { return platform::makeX11FocusWatch(); };
}

}  // namespace

AutoProfile* CMainWnd::autoProfile() const {
    return auto_.data();
}

AutoProfile::AutoProfile(CMainWnd& window) : QObject(&window), window_(window) {
    retry_.setSingleShot(true);
    retry_.setInterval(kRetry);
    connect(&retry_, &QTimer::timeout, this, &AutoProfile::evaluate);
    if (DeviceControl* control = window.deviceControl()) {
        connect(control, &DeviceControl::profileChanged, this, &AutoProfile::onProfileChanged);
        // An arriving device takes what its rules ask for once it has been read.
        connect(control, &DeviceControl::deviceArrived, this, [this] { retry_.start(); });
    }
    focusFactory_ = desktopFocus(focusReason_);
    loadRules();
    updateWatches();
}

AutoProfile::~AutoProfile() {
    // Their reports go to the mailbox, which goes with this object.
    watch_.reset();
    if (focusWatch_) {
        focusWatch_->stop();
    }
}

int AutoProfile::kindNamed(const QString& name) {
    for (int kind = 0; kind < static_cast<int>(link::kDeviceKindCount); ++kind) {
        if (name.compare(nameOfKind(kind), Qt::CaseInsensitive) == 0) {
            return kind;
        }
    }
    return -1;
}

QString AutoProfile::nameOfKind(int kind) {
    if (!validKind(kind)) {
        return {};
    }
    const std::string_view name = link::deviceKindTable()[static_cast<size_t>(kind)].kindName;
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

void AutoProfile::loadRules() {
    for (int kind = 0; kind < static_cast<int>(link::kDeviceKindCount); ++kind) {
        const std::filesystem::path folder = folderOf(kind);
        std::error_code error;
        if (!std::filesystem::is_directory(folder, error)) {
            continue;
        }
        const profile::AutoRulesRead read = profile::ReadAutoRules(folder);
        Device& device = devices_[static_cast<size_t>(kind)];
        device.rules = read.rules;
        if (read.status == profile::AutoRulesRead::Status::Refused) {
            const std::string name(ops::userNameOfKind(kind));
            device.refused = QString::fromStdString(
                "the rules of the " + name + " were refused (" + read.reason + ")" +
                (read.keptAs.empty() ? std::string() : "; kept as " + read.keptAs.string()));
            note(device.refused.toStdString());
        }
        if (!read.rules.rules.empty()) {
            note(nameOfKind(kind).toStdString() + ": " + std::to_string(read.rules.rules.size()) +
                 " rules");
        }
    }
}

void AutoProfile::setActive(bool active) {
    if (active == active_) {
        return;
    }
    active_ = active;
    updateWatches();
    if (active) {
        evaluate();
    }
}

void AutoProfile::setProcessSource(std::string root, std::chrono::milliseconds interval) {
    root_ = std::move(root);
    interval_ = interval;
    watch_.reset();
    running_.clear();
    updateWatches();
}

void AutoProfile::setFocusFactory(FocusFactory factory, QString unavailableReason) {
    if (focusWatch_) {
        focusWatch_->stop();
        focusWatch_.reset();
    }
    focus_.reset();
    focusFactory_ = std::move(factory);
    focusReason_ = std::move(unavailableReason);
    updateWatches();
}

const profile::AutoRules& AutoProfile::rules(int kind) const {
    static const profile::AutoRules kNone;
    return validKind(kind) ? devices_[static_cast<size_t>(kind)].rules : kNone;
}

QString AutoProfile::takeRefusal(int kind) {
    return validKind(kind) ? std::exchange(devices_[static_cast<size_t>(kind)].refused, {})
                           : QString();
}

AutoProfile::Keep AutoProfile::setRules(int kind, const profile::AutoRules& rules, QString& error) {
    if (!validKind(kind)) {
        error = QStringLiteral("no such device");
        return Keep::Refused;
    }
    if (rules.rules.size() > profile::kMaxAutoRules) {
        error = QStringLiteral("a device keeps at most %1 rules").arg(profile::kMaxAutoRules);
        return Keep::Refused;
    }
    for (const profile::AutoRule& rule : rules.rules) {
        if (const std::string why = profile::CheckAutoRule(rule); !why.empty()) {
            error = QString::fromStdString(why);
            return Keep::Refused;
        }
    }
    if (!rules.defaultProfile.empty()) {
        if (const std::string why = profile::CheckAutoProfileName(rules.defaultProfile);
            !why.empty()) {
            error = QStringLiteral("the default profile: ") + QString::fromStdString(why);
            return Keep::Refused;
        }
    }
    if (!profile::WriteAutoRules(rules, folderOf(kind))) {
        error = QStringLiteral("the rules could not be saved");
        return Keep::NotSaved;
    }
    devices_[static_cast<size_t>(kind)].rules = rules;
    devices_[static_cast<size_t>(kind)].refused.clear();
    note(nameOfKind(kind).toStdString() + ": " + std::to_string(rules.rules.size()) +
         " rules kept");
    updateWatches();
    evaluate();
    emit rulesChanged(kind);
    if (panels::CAutoProfileFrame* frame = rulesList()) {
        frame->reload();
    }
    return Keep::Kept;
}

QStringList AutoProfile::profileNames(int kind) const {
    QStringList names;
    devices::CTervalinUSBDevice* page = window_.devicePage(kind);
    if (const panels::CDeviceProfileUI* panel = page ? page->profilePanel() : nullptr) {
        for (const auto& entry : panel->model().Entries()) {
            if (entry.usable) {
                names.push_back(QString::fromStdString(entry.name));
            }
        }
        return names;
    }
    if (validKind(kind)) {
        for (const std::string& name : profile::ProfileNamesIn(folderOf(kind))) {
            names.push_back(QString::fromStdString(name));
        }
    }
    return names;
}

bool AutoProfile::profileExists(int kind, const std::string& name) const {
    const QStringList names = profileNames(kind);
    return std::any_of(names.begin(), names.end(),
                       [&name](const QString& n) { return sameName(n.toStdString(), name); });
}

bool AutoProfile::focusAvailable() const {
    return static_cast<bool>(focusFactory_);
}

QStringList AutoProfile::runningPrograms() const {
    platform::ProcessTable table(root_);
    table.refresh();
    std::set<QString> names;
    table.forEach([&names](const platform::ProcessNames& process) {
        // Processes whose executable cannot be seen belong to other users: not the
        // user's programs.
        if (process.exe.empty()) {
            return;
        }
        for (const std::string& name : platform::ShownNames(process)) {
            names.insert(QString::fromStdString(name));
        }
    });
    QStringList sorted(names.begin(), names.end());
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return sorted;
}

void AutoProfile::updateWatches() {
    std::vector<std::string> programs;
    bool focusRules = false;
    for (const Device& device : devices_) {
        for (const profile::AutoRule& rule : device.rules.rules) {
            if (!active_) {
                break;
            }
            if (rule.condition == profile::AutoCondition::Focus) {
                focusRules = true;
            } else if (std::find(programs.begin(), programs.end(), rule.program) ==
                       programs.end()) {
                programs.push_back(rule.program);
            }
        }
    }
    if (programs.empty()) {
        // No thread, nothing read.
        watch_.reset();
        running_.clear();
    } else {
        if (!watch_) {
            watch_ = std::make_unique<platform::ProcessWatch>(
                [this](const std::vector<std::string>& running) {
                    mailbox_.post([this, running] { onRunning(running); });
                },
                root_, interval_);
        }
        watch_->watch(programs);
    }
    if (!focusRules) {
        if (focusWatch_) {
            focusWatch_->stop();
            focusWatch_.reset();
        }
        focus_.reset();
    } else if (!focusWatch_) {
        startFocus();
    }
}

void AutoProfile::startFocus() {
    if (!focusFactory_) {
        return;
    }
    std::unique_ptr<platform::FocusWatch> watch = focusFactory_();
    std::string error;
    const std::string root = root_;
    const bool started = watch && watch->start(
                                      [this, root](const platform::FocusedWindow& window) {
                                          // Read where the report comes, off the window's thread.
                                          Focus focus{window, std::nullopt};
                                          if (window.pid > 0) {
                                              focus.process =
                                                  platform::ReadProcessNames(root, window.pid);
                                          }
                                          mailbox_.post([this, focus] { onFocus(focus); });
                                      },
                                      error);
    if (!started) {
        note("the focus cannot be followed: " + error);
        focusReason_ = QString::fromStdString(error);
        focusFactory_ = {};
        return;
    }
    focusWatch_ = std::move(watch);
}

void AutoProfile::onRunning(std::vector<std::string> running) {
    if (!watch_) {
        return;  // a late report of a watch that ended
    }
    running_ = std::move(running);
    evaluate();
}

void AutoProfile::onFocus(Focus focus) {
    if (!focusWatch_) {
        return;
    }
    focus_ = std::move(focus);
    evaluate();
}

bool AutoProfile::holds(const profile::AutoRule& rule) const {
    if (rule.condition == profile::AutoCondition::Runs) {
        return std::find(running_.begin(), running_.end(), rule.program) != running_.end();
    }
    if (!focus_ || focus_->window.window == 0) {
        return false;
    }
    if (focus_->process && platform::ProgramMatches(rule.program, *focus_->process)) {
        return true;
    }
    // A window's class serves where its process cannot be seen, and Wine puts the
    // executable's name there.
    const auto& classes = focus_->window.classes;
    return std::any_of(classes.begin(), classes.end(), [&rule](const std::string& name) {
        return platform::ProgramMatches(rule.program, platform::ProcessNames{0, name, name, {}});
    });
}

bool AutoProfile::editing(devices::CTervalinUSBDevice& page) const {
    const panels::CDeviceProfileUI* panel = page.profilePanel();
    if (frame_ || (panel && panel->IsMenuShown()) ||
        window_.HasWindowTimer(CMainWnd::kTimerProfileSwitch)) {
        return true;
    }
    // A message box or the profile list opened: the user is in the middle of something.
    return QApplication::activeModalWidget() != nullptr ||
           QApplication::activePopupWidget() != nullptr;
}

std::string AutoProfile::currentProfile(devices::CTervalinUSBDevice& page) const {
    const panels::CDeviceProfileUI* panel = page.profilePanel();
    if (!panel) {
        return {};
    }
    const std::string uuid = panel->GetCurrentUUID();
    for (const auto& entry : panel->model().Entries()) {
        if (entry.uuid == uuid) {
            return entry.name;
        }
    }
    return {};
}

void AutoProfile::evaluate() {
    if (!active_) {
        return;
    }
    bool waiting = false;
    for (int kind = 0; kind < static_cast<int>(link::kDeviceKindCount); ++kind) {
        Device& device = devices_[static_cast<size_t>(kind)];
        devices::CTervalinUSBDevice* page = window_.devicePage(kind);
        if (!page || !page->profilePanel()) {
            continue;
        }
        const std::string current = currentProfile(*page);
        device.known = current;
        if (device.rules.rules.empty() && !device.machine.ruleOn()) {
            continue;
        }
        const auto holdsNow = [this](const profile::AutoRule& rule) { return holds(rule); };
        const auto exists = [this, kind](const std::string& name) {
            return profileExists(kind, name);
        };
        const profile::AutoSwitch::Step step =
            device.machine.Next(device.rules, holdsNow, exists, current);
        if (!step.act) {
            device.machine.Commit(step);
            continue;
        }
        if (!page->commandLink().isOpen()) {
            continue;  // the device is away: its arrival looks again
        }
        if (!page->synchronised() || editing(*page)) {
            waiting = true;
            continue;
        }
        switchTo(*page, device, step);
    }
    if (waiting) {
        retry_.start();
    }
}

void AutoProfile::switchTo(devices::CTervalinUSBDevice& page, Device& device,
                           const profile::AutoSwitch::Step& step) {
    const auto& entries = page.profilePanel()->model().Entries();
    int index = -1;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].usable && sameName(entries[i].name, step.profile)) {
            index = static_cast<int>(i);
            break;
        }
    }
    const QString kind = nameOfKind(page.kindRow());
    const QString program =
        step.rule >= 0
            ? QString::fromStdString(device.rules.rules[static_cast<size_t>(step.rule)].program)
            : QString();
    note(kind.toStdString() + " -> " + step.profile +
         (program.isEmpty() ? std::string(" (back)") : " (" + program.toStdString() + ")"));
    switching_ = true;
    // A failure is traced rather than put in a message box over whatever the user runs.
    const bool switched = index >= 0 && window_.switchProfileOf(page, index, [kind](int result) {
        if (result != link::kLinkOk) {
            note(kind.toStdString() + ": the device did not take the profile (" +
                 std::to_string(result) + ")");
        }
    });
    switching_ = false;
    device.machine.Commit(step);
    if (switched) {
        device.known = step.profile;
        emit profileCameOn(kind, QString::fromStdString(step.profile), program);
    }
}

void AutoProfile::onProfileChanged(const QString& deviceName, const QString& profileName) {
    if (switching_) {
        return;  // this object's own switch
    }
    const int kind = kindNamed(deviceName);
    if (!validKind(kind)) {
        return;
    }
    Device& device = devices_[static_cast<size_t>(kind)];
    const std::string previous = device.known;
    device.known = profileName.toStdString();
    const auto holdsNow = [this](const profile::AutoRule& rule) { return holds(rule); };
    const auto exists = [this, kind](const std::string& name) { return profileExists(kind, name); };
    device.machine.HandChoice(device.rules, holdsNow, exists, previous);
}

panels::CAutoProfileFrame* AutoProfile::rulesList() const {
    return qobject_cast<panels::CAutoProfileFrame*>(frame_.data());
}

void AutoProfile::openRulesList(devices::CTervalinUSBDevice& page, QWidget* anchor) {
    if (frame_) {
        frame_->close();
    }
    const int kind = page.kindRow();
    if (!validKind(kind)) {
        return;
    }
    panels::CAutoProfileFrame::Model model;
    model.rules = [this, kind] { return rules(kind); };
    model.store = [this, kind](const profile::AutoRules& wanted, QString& error) {
        return setRules(kind, wanted, error) == Keep::Kept;
    };
    model.profiles = [this, kind] { return profileNames(kind); };
    model.programs = [this] { return runningPrograms(); };
    model.focusAvailable = focusAvailable();
    frame_ = panels::CAutoProfileFrame::open(anchor, std::move(model));
    if (frame_) {
        // A switch that waited for the list takes place once it is closed.
        connect(frame_, &QObject::destroyed, this, [this] { retry_.start(); });
    }
}

}  // namespace halvex::app
