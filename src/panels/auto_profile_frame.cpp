#include "panels/auto_profile_frame.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTreeWidget>

#include "profile/profile_list.h"
#include "ui/skin/controls.h"
#include "ui/skin/resource_manager.h"

namespace halvex::panels {

namespace {

using profile::AutoCondition;
using profile::AutoRule;
using profile::AutoRules;

bool named(const QString& name, const char* want) {
    return name == QLatin1String(want);
}

QString text(const char* id) {
    return ui::CResourceManager::GetInstance().GetText(QString::fromLatin1(id));
}

QString fromUtf8(const std::string& s) {
    return QString::fromStdString(s);
}

bool listed(const QStringList& profiles, const std::string& name) {
    return std::any_of(profiles.begin(), profiles.end(), [&name](const QString& p) {
        return profile::SameProfileName(p.toStdString(), name);
    });
}

}  // namespace

CAutoProfileFrame* CAutoProfileFrame::open(QWidget* anchor, Model model) {
    auto* frame = new CAutoProfileFrame();  // deleted when it closes
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->model_ = std::move(model);
    // Built hidden: it becomes a pop-up first, so a click or key elsewhere closes it.
    if (!frame->Create(nullptr, QStringLiteral("autoprofile"), kStyle & ~ui::style::kVisible,
                       kExStyle, 0, 0, kWidth, kHeight)) {
        delete frame;
        return nullptr;
    }
    frame->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    frame->reload();
    if (anchor) {
        frame->move(anchor->mapToGlobal(QPoint(0, anchor->height())));
    }
    frame->show();
    return frame;
}

QTreeWidget* CAutoProfileFrame::list() const {
    return qobject_cast<QTreeWidget*>(FindControl(QStringLiteral("auto_rule_list")));
}

QComboBox* CAutoProfileFrame::combo(const char* name) const {
    return qobject_cast<QComboBox*>(FindControl(QString::fromLatin1(name)));
}

void CAutoProfileFrame::InitWindow() {
    if (QTreeWidget* rules = list()) {
        rules->setHeaderLabels({text("auto_column_program"), text("auto_column_condition"),
                                text("auto_column_profile")});
        rules->header()->setStretchLastSection(true);
        rules->setColumnWidth(0, 160);
        rules->setColumnWidth(1, 200);
        rules->setSelectionMode(QAbstractItemView::SingleSelection);
    }
    if (QComboBox* program = combo("auto_program_combo")) {
        program->setInsertPolicy(QComboBox::NoInsert);
        if (QLineEdit* edit = program->lineEdit()) {
            edit->setMaxLength(static_cast<int>(profile::kMaxAutoNameBytes));
            edit->setPlaceholderText(text("auto_program_prompt"));
        }
    }
    if (QComboBox* condition = combo("auto_condition_combo")) {
        ui::AddItemWithTextId(condition, QStringLiteral("auto_condition_runs"), 0);
        ui::AddItemWithTextId(condition, QStringLiteral("auto_condition_focus"), 1);
    }
}

void CAutoProfileFrame::reload() {
    if (!model_.focusAvailable) {
        note_ = text("auto_focus_unavailable_text");
        // A focus rule would never come on here; the ones kept from elsewhere stay.
        QComboBox* condition = combo("auto_condition_combo");
        auto* items = condition ? qobject_cast<QStandardItemModel*>(condition->model()) : nullptr;
        if (QStandardItem* focus = items ? items->item(1) : nullptr) {
            focus->setEnabled(false);
        }
    }
    fillChoices();
    fill(list() ? list()->indexOfTopLevelItem(list()->currentItem()) : -1);
    showStatus(note_);
}

void CAutoProfileFrame::fillChoices() {
    const QStringList profiles = model_.profiles ? model_.profiles() : QStringList();
    if (QComboBox* profile = combo("auto_profile_combo")) {
        const QString kept = profile->currentText();
        profile->clear();
        profile->addItems(profiles);
        profile->setCurrentIndex(std::max(0, profile->findText(kept)));
    }
    if (QComboBox* program = combo("auto_program_combo")) {
        const QString typed = program->currentText();
        program->clear();
        program->addItems(model_.programs ? model_.programs() : QStringList());
        program->setEditText(typed);
    }
    if (QComboBox* fallback = combo("auto_default_combo")) {
        const std::string chosen = model_.rules ? model_.rules().defaultProfile : std::string();
        fallback->clear();
        fallback->addItem(text("auto_default_before"), QString());
        int selection = 0;
        for (const QString& name : profiles) {
            fallback->addItem(name, name);
            if (!chosen.empty() && profile::SameProfileName(name.toStdString(), chosen)) {
                selection = fallback->count() - 1;
            }
        }
        if (!chosen.empty() && selection == 0) {
            fallback->addItem(fromUtf8(chosen) + QLatin1Char(' ') + text("auto_profile_missing"),
                              fromUtf8(chosen));
            selection = fallback->count() - 1;
        }
        fallback->setCurrentIndex(selection);
    }
}

void CAutoProfileFrame::fill(int selection) {
    QTreeWidget* rules = list();
    if (!rules || !model_.rules) {
        return;
    }
    const QStringList profiles = model_.profiles ? model_.profiles() : QStringList();
    rules->clear();
    for (const AutoRule& rule : model_.rules().rules) {
        auto* item = new QTreeWidgetItem(rules);  // owned by the list
        item->setText(0, fromUtf8(rule.program));
        QString condition = text(rule.condition == AutoCondition::Focus ? "auto_condition_focus"
                                                                        : "auto_condition_runs");
        if (rule.condition == AutoCondition::Focus && !model_.focusAvailable) {
            condition += QLatin1Char(' ') + text("auto_focus_unavailable");
            item->setForeground(1, QColor(0x6f, 0x78, 0x90));
        }
        item->setText(1, condition);
        QString profile = fromUtf8(rule.profile);
        if (!listed(profiles, rule.profile)) {
            profile += QLatin1Char(' ') + text("auto_profile_missing");
            item->setForeground(2, QColor(0xe8, 0x34, 0x4e));
            item->setToolTip(2, text("auto_profile_missing_tip"));
        }
        item->setText(2, profile);
    }
    if (selection >= 0 && selection < rules->topLevelItemCount()) {
        rules->setCurrentItem(rules->topLevelItem(selection));
    }
}

QStringList CAutoProfileFrame::rowTexts(int row) const {
    QStringList texts;
    const QTreeWidget* rules = list();
    const QTreeWidgetItem* item = rules ? rules->topLevelItem(row) : nullptr;
    for (int column = 0; item && column < 3; ++column) {
        texts.push_back(item->text(column));
    }
    return texts;
}

int CAutoProfileFrame::rowCount() const {
    return list() ? list()->topLevelItemCount() : 0;
}

QString CAutoProfileFrame::statusText() const {
    const QWidget* status = FindControl(QStringLiteral("auto_status_text"));
    return status ? ui::GetText(status) : QString();
}

void CAutoProfileFrame::showStatus(const QString& line) {
    if (QWidget* status = FindControl(QStringLiteral("auto_status_text"))) {
        ui::SetText(status, line);
    }
}

bool CAutoProfileFrame::store(const AutoRules& rules, int selection) {
    QString error;
    if (!model_.store || !model_.store(rules, error)) {
        showStatus(text("auto_rule_refused_text") + QLatin1Char(' ') + error);
        return false;
    }
    fillChoices();
    fill(selection);
    showStatus(note_);
    return true;
}

void CAutoProfileFrame::addRule() {
    QComboBox* program = combo("auto_program_combo");
    QComboBox* condition = combo("auto_condition_combo");
    QComboBox* profile = combo("auto_profile_combo");
    if (!program || !condition || !profile || !model_.rules) {
        return;
    }
    AutoRule rule;
    rule.program = program->currentText().trimmed().toStdString();
    rule.condition = condition->currentIndex() == 1 ? AutoCondition::Focus : AutoCondition::Runs;
    rule.profile = profile->currentText().toStdString();
    AutoRules rules = model_.rules();
    rules.rules.push_back(rule);
    if (store(rules, static_cast<int>(rules.rules.size()) - 1)) {
        program->setEditText(QString());
    }
}

void CAutoProfileFrame::removeRule() {
    QTreeWidget* rules = list();
    const int row = rules ? rules->indexOfTopLevelItem(rules->currentItem()) : -1;
    AutoRules now = model_.rules ? model_.rules() : AutoRules();
    if (row < 0 || row >= static_cast<int>(now.rules.size())) {
        return;
    }
    now.rules.erase(now.rules.begin() + row);
    store(now, std::min(row, static_cast<int>(now.rules.size()) - 1));
}

void CAutoProfileFrame::moveRule(int by) {
    QTreeWidget* rules = list();
    const int row = rules ? rules->indexOfTopLevelItem(rules->currentItem()) : -1;
    AutoRules now = model_.rules ? model_.rules() : AutoRules();
    const int to = row + by;
    if (row < 0 || to < 0 || to >= static_cast<int>(now.rules.size())) {
        return;
    }
    std::swap(now.rules[static_cast<size_t>(row)], now.rules[static_cast<size_t>(to)]);
    store(now, to);
}

void CAutoProfileFrame::chooseDefault() {
    QComboBox* fallback = combo("auto_default_combo");
    if (!fallback || !model_.rules) {
        return;
    }
    AutoRules now = model_.rules();
    now.defaultProfile = fallback->currentData().toString().toStdString();
    QTreeWidget* rules = list();
    store(now, rules ? rules->indexOfTopLevelItem(rules->currentItem()) : -1);
}

void CAutoProfileFrame::Notify(ui::Notification& msg) {
    const QString name = msg.senderName();
    if (msg.type == QLatin1String(ui::notify::kClick)) {
        if (named(name, "auto_add_btn")) {
            addRule();
        } else if (named(name, "auto_remove_btn")) {
            removeRule();
        } else if (named(name, "auto_up_btn")) {
            moveRule(-1);
        } else if (named(name, "auto_down_btn")) {
            moveRule(1);
        }
    } else if (msg.type == QLatin1String(ui::notify::kItemSelect) &&
               named(name, "auto_default_combo")) {
        chooseDefault();
    }
}

void CAutoProfileFrame::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    WindowImplBase::keyPressEvent(event);
}

}  // namespace halvex::panels
