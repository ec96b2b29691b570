#include "app/shell_router.h"

#include <QGuiApplication>
#include <QLayout>
#include <QLibraryInfo>
#include <QScreen>

#include "app/main_wnd.h"
#include "app/music_lighting.h"
#include "cloud/cloud_api.h"
#include "devices/tervalin_keyboard_device.h"
#include "devices/tervalin_mouse_device.h"
#include "platform/trace.h"
#include "ui/dialogs/dialog_messages.h"
#include "ui/language_settings.h"
#include "ui/qt_translation.h"
#include "ui/skin/control_name.h"
#include "ui/skin/focus_mark.h"
#include "ui/skin/resource_manager.h"

namespace halvex::app {

namespace {

void note(const std::string& text) {
    trace::line(trace::Category::Ui, text);
}

bool named(const QString& name, const char* want) {
    return name.compare(QLatin1String(want), Qt::CaseInsensitive) == 0;
}

}  // namespace

ShellRouter::ShellRouter(CMainWnd& mainWindow) : QObject(&mainWindow), main_(mainWindow) {
    // Without a "root" control there is no background, and the background code below then does
    // nothing.
    if (QWidget* root = main_.FindControl(QStringLiteral("root"))) {
        background_ = new ui::SkinBackground(root);  // owned by root
    }
    ui::CSkinChangedBroadcaster::Instance().AddReceiver(this);
    restoreBackground();
    // The focus mark appears once the user presses Tab, not on the first title bar button.
    ui::installFocusMark();
}

ShellRouter::~ShellRouter() {
    // Unregistered before the object goes, so that no skin change is sent to a dead receiver.
    ui::CSkinChangedBroadcaster::Instance().RemoveReceiver(this);
    closeWindows();
}

// --- language -------------------------------------------------------------------------

void ShellRouter::applySavedLanguage() {
    applyLanguage(ui::readSavedLanguage());
}

void ShellRouter::applyLanguage(int index) {
    if (index == languageIndex_) {
        return;
    }
    if (ui::fontRebuildNeeded(languageIndex_, index)) {
        ui::rebuildFontTable(main_.GetPaintManager());
    }
    languageIndex_ = index;
    auto& resources = ui::CResourceManager::GetInstance();
    const std::vector<ui::LanguageEntry> languages = ui::readLanguageList();
    const ui::LanguageEntry* entry = index >= 0 && static_cast<size_t>(index) < languages.size()
                                         ? &languages[static_cast<size_t>(index)]
                                         : nullptr;
    if (!entry || entry->file.empty()) {
        note("Language.config is missing, damaged or has no language " + std::to_string(index) +
             ": the built-in English texts are shown");
        resources.SetLanguage(QStringLiteral("English"));
        ui::loadBuiltInLanguage();
    } else {
        resources.SetLanguage(QString::fromStdString(entry->name));
        if (!resources.LoadLanguage(QString::fromStdString(entry->file))) {
            note("language file " + entry->file +
                 " cannot be read: the built-in English texts are shown");
            ui::loadBuiltInLanguage();
        }
        if (ui::saveLanguage(entry->id)) {
            note("写成功！");
        }
    }
    // Qt's own dialogs (the file dialog) speak the language too, where Qt has it.
    const int id = entry ? entry->id : 0;
    if (!ui::useQtTranslation(id) && !ui::qtLocaleOf(id).isEmpty()) {
        note("no Qt translation for " + ui::qtLocaleOf(id).toStdString() + " in " +
             QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString());
    }
    resources.ReloadText();
    main_.update();
    tellWindowsOfLanguage();
    if (QLayout* layout = main_.layout()) {
        layout->activate();
    }
}

void ShellRouter::tellWindowsOfLanguage() {
    // Each resolves the texts it builds itself; the rest follow ReloadText.
    MusicLighting* music = main_.musicLighting();
    for (ui::WindowImplBase* window :
         {static_cast<ui::WindowImplBase*>(main_.settingsWindow()),
          static_cast<ui::WindowImplBase*>(about_.data()),
          static_cast<ui::WindowImplBase*>(music ? music->window() : nullptr)}) {
        if (window) {
            window->SendMessage(ui::kMsgLanguageChanged, 0);
        }
    }
}

// --- hooks ----------------------------------------------------------------------------

bool ShellRouter::routeClick(const ui::Notification& msg) {
    const QString name = msg.senderName();
    if (named(name, "skinbtn")) {
        openSkinFrame();
        return true;
    }
    const ui::ControlName split = ui::splitControlName(name);
    // The number in the control name is used as the stage index unchanged; pickStageColour()
    // checks its range.
    if (split.index &&
        split.prefix.compare(QLatin1String("DPI_color_option_"), Qt::CaseInsensitive) == 0) {
        pickStageColour(*split.index);
        return true;
    }
    return false;
}

bool ShellRouter::handleMessage(const ui::WindowMessage& msg) {
    if (msg.message == ui::kMsgLanguageChanged) {
        applyLanguage(static_cast<int>(msg.wParam));
        // The pages build some texts themselves (key names, the battery).
        for (int kind = 0; kind < static_cast<int>(link::kDeviceKindCount); ++kind) {
            devices::CTervalinUSBDevice* page = main_.devicePage(kind);
            // qobject_cast gives null for a missing page as well as for one of another type, so
            // both are skipped. The refresh follows applyLanguage() so that the rebuilt texts are
            // in the new language.
            if (qobject_cast<devices::CTervalinKeyboardDevice*>(page) ||
                qobject_cast<devices::CTervalinMouseDevice*>(page)) {
                page->refreshPage();
            }
        }
        return true;
    }
    if (msg.message == ui::kMsgMenuCommand && msg.text == QLatin1String("about_menu")) {
        openAboutWindow();
        return true;
    }
    return false;
}

void ShellRouter::closeWindows() {
    for (ui::WindowImplBase* window : {static_cast<ui::WindowImplBase*>(frame_.data()),
                                       static_cast<ui::WindowImplBase*>(about_.data()),
                                       static_cast<ui::WindowImplBase*>(picker_.data())}) {
        if (window) {
            // Result 0 is not OK, so a colour picker closed this way leaves the stage unchanged.
            window->Close(0);
        }
    }
}

// --- windows --------------------------------------------------------------------------

void ShellRouter::openSkinFrame() {
    // Each click makes a new frame; the one before has closed with the click.
    frame_ = ui::CSkinFrame::open(&main_, main_.FindControl(QStringLiteral("skinbtn")));
}

void ShellRouter::openAboutWindow() {
    if (about_) {
        return;
    }
    auto* about = new ui::CAboutWnd();  // deleted when it closes
    about->setAttribute(Qt::WA_DeleteOnClose);
    about->setWindowModality(Qt::ApplicationModal);
    about->SetVersionName(QString::fromStdString(cloud::applicationVersionName()));
    // Set before Create() so that the guard above holds during it; deleting the window on failure
    // clears the pointer.
    about_ = about;
    if (!about->Create(&main_, QStringLiteral("  "), ui::CAboutWnd::kStyle, ui::CAboutWnd::kExStyle,
                       0, 0, ui::CAboutWnd::kWidth, ui::CAboutWnd::kHeight)) {
        delete about;
        return;
    }
    about->GetPaintManager().SetDPI(main_.GetPaintManager().GetDPI());
    about->CenterWindow();
}

void ShellRouter::pickStageColour(int stage) {
    auto* mouse = qobject_cast<devices::CTervalinMouseDevice*>(main_.selectedPage());
    if (!mouse || picker_) {
        return;
    }
    const auto& stages = mouse->profileData().DpiStages();
    if (stage < 0 || static_cast<size_t>(stage) >= stages.size()) {
        return;
    }
    const profile::DpiStage& current = stages[static_cast<size_t>(stage)];
    const QColor initial(current.stageColorR, current.stageColorG, current.stageColorB);
    // DPI stages have one colour each: the seven-colour option is not offered.
    picker_ = ui::CColorSelectWnd::open(&main_, main_.GetPaintManager().GetDPI(), initial, false);
    if (!picker_) {
        return;
    }
    pickerStage_ = stage;
    // The callback keeps its own weak pointer to this picker, since picker_ may be null or name a
    // later one by the time it runs.
    const QPointer<ui::CColorSelectWnd> picker = picker_;
    connect(picker_, &ui::WindowImplBase::closed, this, [this, stage, picker](int result) {
        if (picker) {
            stageColourPicked(stage, result, picker->colour());
        }
    });
}

void ShellRouter::stageColourPicked(int stage, int result, const QColor& colour) {
    // 1 is the result for OK; any other leaves the colour as it was.
    if (result != 1) {
        return;
    }
    // The mouse the picker was opened for may have gone in the meantime.
    auto* mouse = qobject_cast<devices::CTervalinMouseDevice*>(main_.selectedPage());
    if (!mouse) {
        return;
    }
    // A fresh copy is edited and the index checked again, since the stages may have changed while
    // the picker was open.
    std::vector<profile::DpiStage> stages = mouse->profileData().DpiStages();
    if (stage < 0 || static_cast<size_t>(stage) >= stages.size()) {
        return;
    }
    profile::DpiStage& changed = stages[static_cast<size_t>(stage)];
    changed.stageColorR = static_cast<uint8_t>(colour.red());
    changed.stageColorG = static_cast<uint8_t>(colour.green());
    changed.stageColorB = static_cast<uint8_t>(colour.blue());
    // The profile data must hold the new stages before the settings are written, the profile saved
    // and the page refreshed.
    mouse->profileData().WriteDpiStages(stages);
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen an empty QSize is used, whose width and height are both -1, and
    // these values are passed on.
    const QSize size = screen ? screen->size() : QSize();
    mouse->writeSettings(0, 0, 1, size.width(), size.height());
    mouse->saveProfile();
    mouse->refreshPage();
    note("DPI stage " + std::to_string(stage) + " colour " + colour.name().toStdString());
}

// --- background -----------------------------------------------------------------------

void ShellRouter::Receive(const ui::SkinChangedParam& param) {
    if (!background_) {
        return;
    }
    if (param.isColour) {
        // fromRgba keeps the alpha part, which the plain QColor constructor would drop.
        background_->setColour(QColor::fromRgba(param.colour));
    } else if (!background_->setImage(param.image)) {
        note("background picture " + param.image.toStdString() + " cannot be shown");
    }
}

void ShellRouter::restoreBackground() {
    // The picture chosen in an earlier run comes back; a reset leaves the skin's own.
    const ui::StoredBackground stored = ui::readStoredBackground();
    // The checks run from left to right, so setImage() is called only with a background, a flag of
    // 1 and a name; the note is written only when that call fails.
    if (background_ && stored.flags == 1 && !stored.image.isEmpty() &&
        !background_->setImage(stored.image)) {
        note("main.ini names a picture that cannot be shown: " + stored.image.toStdString());
    }
}

}  // namespace halvex::app
