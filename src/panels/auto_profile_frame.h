// The rules list under the profile menu of a device page: each rule's program, condition
// and profile (a profile the device does not have is marked missing, a focus rule on a
// desktop that cannot tell the focus unavailable), a new rule's fields with a picker of
// the programs running now, add, remove, move up and down, and the profile to return to.
// Every change is saved at once. It closes when the user clicks elsewhere or presses
// Escape, and deletes itself.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <string>

#include "profile/auto_rules.h"
#include "ui/skin/window_impl_base.h"
#include "ui/skin/window_style.h"

class QComboBox;
class QTreeWidget;

namespace halvex::panels {

class CAutoProfileFrame : public ui::WindowImplBase {
    Q_OBJECT
public:
    static constexpr uint32_t kStyle = ui::style::kPopup | ui::style::kVisible;
    static constexpr uint32_t kExStyle = ui::exstyle::kToolWindow | ui::exstyle::kTopmost;
    static constexpr int kWidth = 520;
    static constexpr int kHeight = 330;
    static constexpr char kSkinFile[] = "XML\\CustomControlXML\\AutoProfile.xml";

    // What the list shows and changes: one device's rules.
    struct Model {
        std::function<profile::AutoRules()> rules;
        // Keeps the rules; false with the reason, and nothing kept.
        std::function<bool(const profile::AutoRules&, QString& error)> store;
        std::function<QStringList()> profiles;
        std::function<QStringList()> programs;  // running now
        bool focusAvailable = true;
    };

    QString GetWindowClassName() const override { return QStringLiteral("UIAutoProfileFrame"); }
    QString GetSkinFile() const override { return QString::fromLatin1(kSkinFile); }

    // A new list under `anchor` (its left edge at the anchor's, its top at the anchor's
    // bottom). Null when the skin does not build.
    static CAutoProfileFrame* open(QWidget* anchor, Model model);

    // Shows the rules again (they changed elsewhere).
    void reload();

    // The rows as shown: program, condition, profile (with its marks).
    QStringList rowTexts(int row) const;
    int rowCount() const;
    QString statusText() const;

    void Notify(ui::Notification& msg) override;

protected:
    void InitWindow() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QTreeWidget* list() const;
    QComboBox* combo(const char* name) const;
    void fill(int selection);
    void fillChoices();
    // Stores `rules`; the row `selection` is selected then. False when refused (said in
    // the status line).
    bool store(const profile::AutoRules& rules, int selection);
    void addRule();
    void removeRule();
    void moveRule(int by);
    void chooseDefault();
    void showStatus(const QString& text);

    Model model_;
    QString note_;  // what the status line says when nothing went wrong
};

}  // namespace halvex::panels
