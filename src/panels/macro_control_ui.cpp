#include "panels/macro_control_ui.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <chrono>

#include "macro/macro_steps.h"
#include "ui/dialogs/file_dialog.h"
#include "ui/dialogs/message_box.h"
#include "ui/skin/controls.h"

namespace halvex::macro {

namespace {

constexpr int kRowHeight = 30;
constexpr char kMacroFilter[] = "Macro Files(*.mac)";

int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::filesystem::path pathOf(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

const char* const kMenuItems[] = {"redio_previous_record_time",
                                  "redio_previous_constant_time",
                                  "redio_previous_ignore_time",
                                  "redio_later_record_time",
                                  "redio_later_constant_time",
                                  "redio_later_ignore_time",
                                  "macro_action_edit",
                                  "left_click",
                                  "right_click",
                                  "middle_click",
                                  "forward_click",
                                  "back_click",
                                  "left_down",
                                  "left_up",
                                  "right_down",
                                  "right_up",
                                  "middle_down",
                                  "middle_up",
                                  "forward_down",
                                  "forward_up",
                                  "back_down",
                                  "back_up"};

}  // namespace

CMacroControlUI::CMacroControlUI(Translate translate, QWidget* parent)
    : QWidget(parent), translate_(std::move(translate)) {
    setProperty("skinClass", QString::fromLatin1(kFactoryName));
    setObjectName(QStringLiteral("MacroControl"));
    setAttribute(Qt::WA_StyledBackground, true);
    if (!translate_) {
        translate_ = [](std::string_view key) {
            return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
        };
    }
    build();
    enableMacroControls(false);
}

QWidget* CMacroControlUI::control(const QString& name) const {
    return findChild<QWidget*>(name);
}

int CMacroControlUI::readEdit(const char* name) const {
    const auto* edit = qobject_cast<QLineEdit*>(control(QString::fromLatin1(name)));
    return edit ? edit->text().trimmed().toInt() : 0;
}

void CMacroControlUI::build() {
    auto* outer = new QHBoxLayout(this);  // owned by this
    outer->setContentsMargins(20, 10, 20, 10);
    const auto button = [this](QBoxLayout* l, const char* name, const char* text) {
        auto* b = new QPushButton(this);  // owned by this
        b->setObjectName(QString::fromLatin1(name));
        ui::SetTextId(b, QString::fromLatin1(text ? text : name));
        l->addWidget(b);
        return b;
    };
    const auto numberEdit = [this](QBoxLayout* l, const char* name, const QString& value) {
        auto* e = new QLineEdit(value, this);  // owned by this
        e->setObjectName(QString::fromLatin1(name));
        e->setMaximumWidth(70);
        e->setValidator(new QIntValidator(0, 65535, e));  // owned by e
        l->addWidget(e);
        return e;
    };

    // The macro list with its name box and buttons.
    auto* left = new QVBoxLayout;       // owned by outer once added
    auto* nameTab = new QWidget(this);  // owned by this
    nameTab->setObjectName(QStringLiteral("macro_name_tab"));
    auto* nameColumn = new QVBoxLayout(nameTab);  // owned by nameTab
    nameColumn->setContentsMargins(0, 0, 0, 0);
    macros_ = new QListWidget(nameTab);  // owned by nameTab
    macros_->setObjectName(QStringLiteral("macro_name_list"));
    macros_->setProperty(ui::kAccessibleId, QStringLiteral("a11y_macro_list"));
    nameColumn->addWidget(macros_);
    nameEdit_ = new QLineEdit(nameTab);  // owned by nameTab
    nameEdit_->setObjectName(QStringLiteral("macro_edit_macroname"));
    nameEdit_->setProperty(ui::kAccessibleId, QStringLiteral("a11y_macro_name"));
    nameColumn->addWidget(nameEdit_);
    auto* nameButtons = new QHBoxLayout;  // owned by nameColumn once added
    button(nameButtons, "macro_btn_name_add", "macro_name_add_text");
    button(nameButtons, "macro_btn_name_sub", "macro_name_sub_text");
    button(nameButtons, "macro_btn_name_edit", "macro_name_edit_text");
    nameColumn->addLayout(nameButtons);
    auto* files = new QHBoxLayout;  // owned by nameColumn once added
    button(files, "macro_btn_import", "macro_import_text");
    button(files, "macro_btn_export", "macro_export_text");
    nameColumn->addLayout(files);
    left->addWidget(nameTab);
    outer->addLayout(left, 2);

    // The steps and their editing.
    auto* actionLayout = new QWidget(this);  // owned by this
    actionLayout->setObjectName(QStringLiteral("macro_action_layout"));
    auto* middle = new QVBoxLayout(actionLayout);  // owned by actionLayout
    middle->setContentsMargins(0, 0, 0, 0);
    auto* header = new QHBoxLayout;                // owned by middle once added
    auto* actionTitle = new QLabel(actionLayout);  // owned by actionLayout
    ui::SetTextId(actionTitle, QStringLiteral("macro_tab_macroaction_text"));
    actionTitle->setObjectName(QStringLiteral("macro_tab_macroaction_edit"));
    auto* delayTitle = new QLabel(actionLayout);  // owned by actionLayout
    ui::SetTextId(delayTitle, QStringLiteral("macro_tab_macrodelay_text"));
    delayTitle->setObjectName(QStringLiteral("macro_tab_macrodelay_edit"));
    header->addWidget(actionTitle, 1);
    header->addWidget(delayTitle);
    middle->addLayout(header);
    steps_ = new QListWidget(actionLayout);  // owned by actionLayout
    steps_->setObjectName(QStringLiteral("macro_action_list"));
    steps_->setProperty(ui::kAccessibleId, QStringLiteral("a11y_macro_steps"));
    steps_->setContextMenuPolicy(Qt::CustomContextMenu);
    middle->addWidget(steps_, 1);
    // Where no program may see the keys of other windows, recording says so.
    auto* focusNote = new QLabel(actionLayout);  // owned by actionLayout
    focusNote->setObjectName(QStringLiteral("macro_focus_note"));
    focusNote->setWordWrap(true);
    ui::SetTextId(focusNote, QStringLiteral("input_focus_note_text"));
    focusNote->setVisible(false);
    middle->addWidget(focusNote);
    auto* record = new QHBoxLayout;  // owned by middle once added
    button(record, "macro_btn_starredio", "macro_start_record_text");
    button(record, "macro_btn_stopredio", "macro_stop_record_text")->setVisible(false);
    auto* fixed = new QCheckBox(actionLayout);  // owned by actionLayout
    ui::SetTextId(fixed, QStringLiteral("macro_fixed_time_text"));
    fixed->setObjectName(QStringLiteral("macro_check_time"));
    record->addWidget(fixed);
    numberEdit(record, "macro_fixed_time_edit", QString::number(kStartFixedDelay))
        ->setProperty(ui::kAccessibleId, QStringLiteral("macro_fixed_time_text"));
    middle->addLayout(record);
    auto* rows = new QHBoxLayout;  // owned by middle once added
    for (const char* name : {"macro_btn_up", "macro_btn_down", "macro_btn_uptop",
                             "macro_btn_downbottom", "macro_btn_delete", "macro_btn_deleteall"}) {
        button(rows, name, nullptr);
    }
    middle->addLayout(rows);
    auto* saving = new QHBoxLayout;  // owned by middle once added
    button(saving, "macro_btn_save", "macro_save_text");
    button(saving, "macro_btn_cancel", "macro_cancel_text");
    middle->addLayout(saving);
    outer->addWidget(actionLayout, 3);

    // Pointer moves inserted by hand.
    auto* moveLayout = new QWidget(this);  // owned by this
    moveLayout->setObjectName(QStringLiteral("mouse_move_layout"));
    auto* moves = new QVBoxLayout(moveLayout);  // owned by moveLayout
    const struct {
        const char* button;
        const char* edit;
        const char* text;
        MoveDirection direction;
    } kMoves[] = {
        {"macro_inset_moveleftkey_btn", "mouse_x_left_edit", "mouse_move_to_left_text",
         MoveDirection::Left},
        {"macro_inset_moverightkey_btn", "mouse_x_right_edit", "mouse_move_to_right_text",
         MoveDirection::Right},
        {"macro_inset_moveupkey_btn", "mouse_y_up_edit", "mouse_move_to_up_text",
         MoveDirection::Up},
        {"macro_inset_movedownkey_btn", "mouse_y_down_edit", "mouse_move_to_down_text",
         MoveDirection::Down},
    };
    for (const auto& move : kMoves) {
        auto* line = new QHBoxLayout;  // owned by moves once added
        QLineEdit* distance = numberEdit(line, move.edit, QStringLiteral("10"));
        distance->setValidator(nullptr);
        distance->setProperty(ui::kAccessibleId, QString::fromLatin1(move.text));
        QPushButton* b = button(line, move.button, move.text);
        const MoveDirection direction = move.direction;
        connect(b, &QPushButton::clicked, this, [this, direction] { insertMove(direction); });
        moves->addLayout(line);
    }
    moves->addStretch();
    outer->addWidget(moveLayout, 1);

    // Wiring.
    connect(macros_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!filling_) {
            selectMacro(row);
        }
    });
    connect(steps_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!filling_) {
            recorder_.select(row);
        }
    });
    connect(steps_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        for (const char* item : kMenuItems) {
            menu.addAction(translate_(item))->setObjectName(QString::fromLatin1(item));
        }
        if (QAction* chosen = menu.exec(steps_->viewport()->mapToGlobal(at))) {
            menuCommand(chosen->objectName());
        }
    });
    const auto on = [this](const char* name, auto&& action) {
        if (auto* b = qobject_cast<QPushButton*>(control(QString::fromLatin1(name)))) {
            connect(b, &QPushButton::clicked, this, action);
        }
    };
    on("macro_btn_name_add", [this] { createMacro(); });
    on("macro_btn_name_edit", [this] { renameMacro(); });
    on("macro_btn_name_sub", [this] {
        const int index = selectedMacro();
        if (index >= 0 && ask("message_text_4", true)) {
            emit deleteRequested(index);
        }
    });
    on("macro_btn_import", [this] { importMacro(); });
    on("macro_btn_export", [this] { exportMacro(); });
    on("macro_btn_starredio", [this] {
        const bool fixedDelay = ui::IsSelected(control(QStringLiteral("macro_check_time")));
        startRecording(RecordMode::Append, fixedDelay ? DelayMode::Fixed : DelayMode::Measured);
    });
    on("macro_btn_stopredio", [this] { stopRecording(); });
    on("macro_btn_save", [this] { saveSteps(); });
    on("macro_btn_cancel", [this] { reloadSteps(); });
    for (const char* name : {"macro_btn_up", "macro_btn_down", "macro_btn_uptop",
                             "macro_btn_downbottom", "macro_btn_delete", "macro_btn_deleteall"}) {
        const QString op = QString::fromLatin1(name);
        on(name, [this, op] { rowOperation(op); });
    }
}

bool CMacroControlUI::ask(const char* id, bool okCancel) {
    return ui::ShowMessageId(this, QString::fromLatin1(id),
                             okCancel ? ui::MessageButtons::OkCancel : ui::MessageButtons::Ok);
}

void CMacroControlUI::setDataFolder(const std::filesystem::path& folder) {
    store_.emplace(folder);
    store_->Load();
    fillMacroList();
    selectMacro(-1);
}

void CMacroControlUI::fillMacroList() {
    filling_ = true;
    macros_->clear();
    if (store_) {
        for (const MacroEntry& entry : store_->entries()) {
            auto* item = new QListWidgetItem(QString::fromStdString(entry.name));  // owned below
            item->setData(Qt::UserRole, QString::fromStdString(entry.guid));
            item->setSizeHint(QSize(0, kRowHeight));
            macros_->addItem(item);  // the list owns the item
        }
    }
    macros_->setCurrentRow(-1);
    filling_ = false;
}

int CMacroControlUI::selectedMacro() const {
    return macros_ ? macros_->currentRow() : -1;
}

void CMacroControlUI::enableMacroControls(bool on) {
    for (const char* name : {"macro_action_layout", "mouse_move_layout", "macro_btn_export",
                             "macro_btn_name_sub", "macro_btn_name_edit"}) {
        if (QWidget* c = control(QString::fromLatin1(name))) {
            c->setEnabled(on);
        }
    }
}

void CMacroControlUI::selectMacro(int index) {
    if (macros_->currentRow() != index) {
        filling_ = true;
        macros_->setCurrentRow(index);
        filling_ = false;
    }
    const bool selected = store_ && index >= 0 && index < store_->size() &&
                          !store_->entries()[static_cast<size_t>(index)].guid.empty();
    enableMacroControls(selected);
    if (!selected) {
        recorder_.load({});
        nameEdit_->clear();
        showRows();
        return;
    }
    recorder_.load(store_->LoadMacro(index));
    nameEdit_->setText(QString::fromStdString(store_->entries()[static_cast<size_t>(index)].name));
    showRows();
}

void CMacroControlUI::showRows() {
    filling_ = true;
    steps_->clear();
    const auto& rows = recorder_.rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        auto* item = new QListWidgetItem;  // owned by the list below
        item->setSizeHint(QSize(0, kRowHeight));
        steps_->addItem(item);
        auto* row = new QWidget;  // owned by the list once set
        row->setObjectName(QStringLiteral("macro_action"));
        if (const StepRow& step = rows[i]) {
            auto* line = new QHBoxLayout(row);  // owned by row
            line->setContentsMargins(6, 0, 6, 0);
            const bool mouse = IsMouseStep(*step);
            // A step no table names (another type, an unknown key) has no caption.
            const std::string_view key = StepNameKey(*step);
            auto* caption = new QLabel(row);  // owned by row
            // Its language id keeps it in the language shown.
            if (!key.empty()) {
                ui::SetTextId(caption,
                              QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())));
            }
            caption->setProperty("macrostyle", mouse
                                                   ? QStringLiteral("macro_label_mouse_style")
                                                   : QStringLiteral("macro_label_keyboard_style"));
            auto* mark = new QLabel(row);
            if (IsMoveStep(*step)) {
                mark->setText(QString::number(step->button));
                mark->setProperty("macrostyle", QStringLiteral("macro_label_text_style"));
            } else {
                mark->setText(step->down ? QStringLiteral("\u2193") : QStringLiteral("\u2191"));
                mark->setProperty("macrostyle", step->down
                                                    ? QStringLiteral("macro_label_down_style")
                                                    : QStringLiteral("macro_label_up_style"));
            }
            auto* delay = new QLineEdit(QString::number(step->delay), row);
            delay->setObjectName(QStringLiteral("macro_delay"));
            delay->setProperty("macrostyle", QStringLiteral("macro_label_text_style"));
            delay->setMaxLength(6);
            delay->setFixedSize(70, 25);
            delay->setValidator(new QIntValidator(0, 65535, delay));  // owned by delay
            line->addWidget(caption, 1);
            line->addWidget(mark);
            line->addWidget(delay);
            item->setData(Qt::UserRole,
                          QString::fromStdString(EventToJson(*step).toStyledString()));
        }
        steps_->setItemWidget(item, row);
    }
    steps_->setCurrentRow(recorder_.selected());
    if (recorder_.selected() >= 0) {
        steps_->scrollToItem(steps_->item(recorder_.selected()));
    }
    filling_ = false;
}

void CMacroControlUI::pullDelays() {
    for (int i = 0; i < steps_->count(); ++i) {
        if (QWidget* row = steps_->itemWidget(steps_->item(i))) {
            if (auto* delay = row->findChild<QLineEdit*>(QStringLiteral("macro_delay"))) {
                recorder_.setDelay(i, ParseDelayText(delay->text().toStdString()));
            }
        }
    }
}

void CMacroControlUI::createMacro() {
    if (!store_ || !ask("message_text_28", true)) {
        return;
    }
    int index = -1;
    const MacroResult result = store_->Create(&index);
    if (result == MacroResult::TooManyMacros) {
        ask("message_text_30", false);
        return;
    }
    if (result != MacroResult::Ok) {
        return;
    }
    fillMacroList();
    selectMacro(index);
    emit macroAdded(QString::fromStdString(store_->entries()[static_cast<size_t>(index)].name));
}

void CMacroControlUI::renameMacro() {
    const int index = selectedMacro();
    if (!store_ || index < 0) {
        return;
    }
    const std::string name = nameEdit_->text().toStdString();
    const MacroResult result = store_->Rename(index, name);
    if (result == MacroResult::BlankName || result == MacroResult::NameTaken) {
        ask("message_text_5", false);
        return;
    }
    if (result != MacroResult::Ok) {
        return;
    }
    fillMacroList();
    selectMacro(index);
    emit macroRenamed(index, QString::fromStdString(name));
}

void CMacroControlUI::deleteMacroConfirmed(int index) {
    if (!store_ || store_->Delete(index) != MacroResult::Ok) {
        return;
    }
    fillMacroList();
    selectMacro(-1);
}

void CMacroControlUI::importMacro() {
    if (!store_) {
        return;
    }
    const QString path = ui::ChooseFileToOpen(this, QString::fromLatin1(kMacroFilter));
    if (path.isEmpty()) {
        return;
    }
    const MacroResult result = importMacroFrom(pathOf(path));
    if (result == MacroResult::TooManyMacros) {
        ask("message_text_30", false);
    } else if (result != MacroResult::Ok) {
        // A file that is no macro, or far too large, is refused with a word to the user.
        ask("message_text_macro_import_refused", false);
    }
}

MacroResult CMacroControlUI::importMacroFrom(const std::filesystem::path& file) {
    if (!store_) {
        return MacroResult::NoSource;
    }
    int index = -1;
    const MacroResult result = store_->Import(file, &index);
    if (result != MacroResult::Ok) {
        return result;
    }
    fillMacroList();
    selectMacro(index);
    emit macroAdded(QString::fromStdString(store_->entries()[static_cast<size_t>(index)].name));
    return result;
}

void CMacroControlUI::exportMacro() {
    const int index = selectedMacro();
    if (!store_ || index < 0) {
        return;
    }
    const QString path = ui::ChooseFileToSave(this, QString::fromLatin1(kMacroFilter));
    if (!path.isEmpty()) {
        store_->Export(index, pathOf(path));
    }
}

void CMacroControlUI::setLocked(bool locked) {
    for (const char* name : {"macro_name_tab", "macro_action_list"}) {
        if (QWidget* c = control(QString::fromLatin1(name))) {
            c->setAttribute(Qt::WA_TransparentForMouseEvents, locked);
            for (QWidget* child : c->findChildren<QWidget*>()) {
                child->setAttribute(Qt::WA_TransparentForMouseEvents, locked);
            }
        }
    }
    for (const char* name : {"macro_tab_macroaction_edit", "macro_tab_macrodelay_edit"}) {
        if (QWidget* c = control(QString::fromLatin1(name))) {
            c->setEnabled(!locked);
        }
    }
    control(QStringLiteral("macro_btn_starredio"))->setVisible(!locked);
    control(QStringLiteral("macro_btn_stopredio"))->setVisible(locked);
}

void CMacroControlUI::showFocusNote(bool shown) {
    if (QWidget* note = control(QStringLiteral("macro_focus_note"))) {
        note->setVisible(shown);
    }
}

void CMacroControlUI::startRecording(RecordMode mode, DelayMode delay) {
    if (selectedMacro() < 0 || recorder_.recording()) {
        return;
    }
    pullDelays();
    recorder_.start(mode, delay, nowMs());
    if (delay == DelayMode::Fixed) {
        auto* edit = qobject_cast<QLineEdit*>(control(QStringLiteral("macro_fixed_time_edit")));
        bool raised = false;
        const uint16_t value = recorder_.setFixedDelayText(
            edit ? edit->text().trimmed().toStdString() : std::string(), &raised);
        if (edit && edit->text() != QString::number(value)) {
            edit->setText(QString::number(value));
            edit->setCursorPosition(static_cast<int>(edit->text().size()));
        }
        if (raised) {
            ask("message_text_31", false);
        }
    }
    setLocked(true);
    emit recordingChanged(HookModeOf(mode));
}

void CMacroControlUI::stopRecording() {
    if (!recorder_.recording()) {
        return;
    }
    recorder_.stop();
    setLocked(false);
    emit recordingChanged(0);
    saveSteps();
}

bool CMacroControlUI::saveSteps() {
    const int index = selectedMacro();
    if (!store_ || index < 0) {
        return false;
    }
    pullDelays();
    bool overflow = false;
    const auto steps = recorder_.stepsToSave(&overflow);
    if (overflow) {
        showRows();
        ask("message_text_17", false);
        return false;
    }
    const bool saved = store_->Save(index, steps) == MacroResult::Ok;
    showRows();
    return saved;
}

void CMacroControlUI::keyboardHook(bool down, uint8_t scanCode, bool extended, int64_t tickMs) {
    if (recorder_.keyEvent(down, scanCode, extended, tickMs)) {
        showRows();
    }
}

void CMacroControlUI::mouseHook(uint16_t message, int xButton, int x, int y, int64_t tickMs) {
    bool onStop = false;
    if (QWidget* stop = control(QStringLiteral("macro_btn_stopredio")); stop && stop->isVisible()) {
        const QRect area(stop->mapToGlobal(QPoint(0, 0)), stop->size());
        onStop = area.contains(x, y);
    }
    if (recorder_.mouseEvent(message, xButton, onStop, tickMs)) {
        showRows();
    }
}

void CMacroControlUI::selectRow(int row) {
    recorder_.select(row);
    steps_->setCurrentRow(recorder_.selected());
}

void CMacroControlUI::menuCommand(const QString& item) {
    const std::string name = item.toStdString();
    const bool fixedChecked = ui::IsSelected(control(QStringLiteral("macro_check_time")));
    struct Recording {
        const char* item;
        RecordMode mode;
        std::optional<DelayMode> delay;  // none: as "macro_check_time" says
    };
    const Recording recordings[] = {
        {"redio_previous_record_time", RecordMode::InsertBefore, std::nullopt},
        {"redio_previous_constant_time", RecordMode::InsertBefore, DelayMode::Fixed},
        {"redio_previous_ignore_time", RecordMode::InsertBefore, DelayMode::None},
        {"redio_later_record_time", RecordMode::InsertAfter, std::nullopt},
        {"redio_later_constant_time", RecordMode::InsertAfter, DelayMode::Fixed},
        {"redio_later_ignore_time", RecordMode::InsertAfter, DelayMode::None},
        {"macro_action_edit", RecordMode::Replace, DelayMode::None},
    };
    for (const Recording& r : recordings) {
        if (name == r.item) {
            startRecording(r.mode,
                           r.delay.value_or(fixedChecked ? DelayMode::Fixed : DelayMode::Measured));
            return;
        }
    }
    pullDelays();
    if (recorder_.insertMenuSteps(name)) {
        showRows();
        saveSteps();
    }
}

void CMacroControlUI::insertMove(MoveDirection direction) {
    const char* edits[] = {"mouse_x_left_edit", "mouse_x_right_edit", "mouse_y_up_edit",
                           "mouse_y_down_edit"};
    pullDelays();
    recorder_.insertMove(direction, readEdit(edits[static_cast<int>(direction)]));
    showRows();
    saveSteps();
}

void CMacroControlUI::rowOperation(const QString& button) {
    // A moved row shows its stored delay; the other rows keep what was typed.
    const int moved = recorder_.selected();
    const auto& rows = recorder_.rows();
    const std::optional<uint16_t> stored =
        moved >= 0 && rows[static_cast<size_t>(moved)]
            ? std::optional<uint16_t>(rows[static_cast<size_t>(moved)]->delay)
            : std::nullopt;
    pullDelays();
    if (stored) {
        recorder_.setDelay(moved, *stored);
    }
    if (button == QLatin1String("macro_btn_up")) {
        recorder_.moveUp();
    } else if (button == QLatin1String("macro_btn_down")) {
        recorder_.moveDown();
    } else if (button == QLatin1String("macro_btn_uptop")) {
        recorder_.moveToTop();
    } else if (button == QLatin1String("macro_btn_downbottom")) {
        recorder_.moveToBottom();
    } else if (button == QLatin1String("macro_btn_delete")) {
        recorder_.removeSelected();
    } else if (button == QLatin1String("macro_btn_deleteall")) {
        recorder_.removeAll();
    }
    showRows();
}

}  // namespace halvex::macro
