// Profiles that follow the programs the user runs: each device's rules ("while PROGRAM
// runs" or "has the focus" -> profile), the watches that tell when programs start, end or
// take the focus, and the switch, which runs the code of a profile chosen in the profile
// strip. A switch waits while the user edits in the profile strip (its menu, the rules
// list, a profile choice still settling) and never replaces a profile chosen by hand
// until the program it was chosen under ends. Processes are looked at only while some
// "runs" rule exists, the focus only while some "focus" rule does.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/catalogue.h"
#include "platform/process_table.h"
#include "platform/process_watch.h"
#include "platform/window_focus.h"
#include "profile/auto_rules.h"
#include "profile/auto_switch.h"
#include "ui/skin/ui_handover.h"

namespace halvex::devices {
class CTervalinUSBDevice;
}
namespace halvex::panels {
class CAutoProfileFrame;
}

namespace halvex::app {

class CMainWnd;

class AutoProfile : public QObject {
    Q_OBJECT
public:
    // Makes the watch of the focused window; null when the desktop offers none.
    using FocusFactory = std::function<std::unique_ptr<platform::FocusWatch>()>;
    // How long a switch that waits for the user's editing looks again.
    static constexpr std::chrono::milliseconds kRetry{500};

    // A child of the window; reads every kind's rules.
    explicit AutoProfile(CMainWnd& window);
    ~AutoProfile() override;

    // Where processes are read and how often (tests use a fast pace); before rules exist
    // or afterwards, the watch starts over.
    void setProcessSource(std::string root, std::chrono::milliseconds interval);
    // Replaces the desktop's focus watch (tests use a display of their own).
    void setFocusFactory(FocusFactory factory, QString unavailableReason = {});

    // While inactive nothing is watched and nothing switched; the rules can still be
    // changed. A run that makes one change for halvexctl keeps it inactive, so that its
    // change is not followed by one of the rules'.
    void setActive(bool active);
    bool active() const { return active_; }

    // Kind row of a kind name (any case); -1 for none.
    static int kindNamed(const QString& name);
    static QString nameOfKind(int kind);

    // A kind's rules as they are kept.
    const profile::AutoRules& rules(int kind) const;
    // Why the kind's rules file was refused when it was read (it was kept aside and no
    // rule holds), told once: empty afterwards, and once rules are kept again.
    QString takeRefusal(int kind);
    // Checks, saves and takes a kind's rules. Refused (rules that cannot be kept) and
    // NotSaved (the file could not be written) come with the reason; nothing changed then.
    enum class Keep { Kept, Refused, NotSaved };
    Keep setRules(int kind, const profile::AutoRules& rules, QString& error);
    // The kind's profile names, from its page when it has one, else from its list file.
    QStringList profileNames(int kind) const;
    bool profileExists(int kind, const std::string& name) const;

    // Whether "focus" rules can work on this desktop, and why not.
    bool focusAvailable() const;
    QString focusUnavailableReason() const { return focusReason_; }
    // What runs now, named as rules name programs (the rules list's picker), sorted.
    QStringList runningPrograms() const;

    // The rules list of the page's kind, under `anchor`.
    void openRulesList(devices::CTervalinUSBDevice& page, QWidget* anchor);
    panels::CAutoProfileFrame* rulesList() const;

    // For tests and benchmarks.
    const platform::ProcessWatch* processWatch() const { return watch_.get(); }
    bool focusWatched() const { return focusWatch_ != nullptr; }
    bool switchWaiting() const { return retry_.isActive(); }

signals:
    // A rule's profile (or the profile to return to) came on by itself, e.g. for a
    // notification. `program` is the rule's, empty for the return.
    void profileCameOn(const QString& device, const QString& profile, const QString& program);
    // A kind's rules changed (the rules list, the bus).
    void rulesChanged(int kind);

private:
    struct Device {
        profile::AutoRules rules;
        profile::AutoSwitch machine;
        std::string known;  // the profile last seen current
        QString refused;    // why the file was refused, until told
    };
    struct Focus {
        platform::FocusedWindow window;
        std::optional<platform::ProcessNames> process;
    };

    void loadRules();
    // The watches follow what the rules need.
    void updateWatches();
    void startFocus();
    void onRunning(std::vector<std::string> running);
    void onFocus(Focus focus);
    void onProfileChanged(const QString& device, const QString& profile);
    // Every device takes the step its rules ask for now, or waits.
    void evaluate();
    bool holds(const profile::AutoRule& rule) const;
    // Whether the user is changing something on the page's profile strip now.
    bool editing(devices::CTervalinUSBDevice& page) const;
    std::string currentProfile(devices::CTervalinUSBDevice& page) const;
    void switchTo(devices::CTervalinUSBDevice& page, Device& device,
                  const profile::AutoSwitch::Step& step);

    CMainWnd& window_;
    std::array<Device, link::kDeviceKindCount> devices_;
    ui::UiMailbox mailbox_{this};
    QTimer retry_;

    std::string root_ = platform::kProcRoot;
    std::chrono::milliseconds interval_ = platform::ProcessWatch::kInterval;
    std::unique_ptr<platform::ProcessWatch> watch_;
    std::vector<std::string> running_;  // the watched programs that run

    FocusFactory focusFactory_;
    QString focusReason_;
    std::unique_ptr<platform::FocusWatch> focusWatch_;
    std::optional<Focus> focus_;

    QPointer<QWidget> frame_;  // the rules list, while it is open
    bool switching_ = false;   // a profile change now is this object's own
    bool active_ = true;
};

}  // namespace halvex::app
