#include "ui/skin/skin_loader.h"

#include <QCoreApplication>
#include <QSet>

#include "platform/trace.h"
#include "ui/skin/color_palette.h"

namespace halvex::ui {

namespace {

QWidget* createSkinControl(const QString& className, QWidget* parent) {
    if (className == QLatin1String("ColorPalette")) {
        return new ColorPalette(parent);  // owned by parent
    }
    return nullptr;
}

}  // namespace

LibraryPathsAside::LibraryPathsAside() : saved_(QCoreApplication::libraryPaths()) {
    QCoreApplication::setLibraryPaths({});
}

void LibraryPathsAside::restoreLibraryPaths() {
    QCoreApplication::setLibraryPaths(saved_);
}

SkinLoader::SkinLoader(IDialogBuilderCallback* callback) : callback_(callback) {
    restoreLibraryPaths();
    // Designer plug-ins installed on the machine have no business in our skins.
    clearPluginPaths();
}

QWidget* SkinLoader::createWidget(const QString& className, QWidget* parent, const QString& name) {
    // Filled once, by the first loader to get here, whose constructor has already cleared the
    // plug-in paths; later loaders share the set.
    static const QSet<QString> qtClasses = [this] {
        const QStringList names = availableWidgets();
        return QSet<QString>(names.begin(), names.end());
    }();
    if (qtClasses.contains(className)) {
        return QUiLoader::createWidget(className, parent, name);
    }
    QWidget* control = createSkinControl(className, parent);
    if (!control) {
        control = CControlFactory::GetInstance().CreateControl(className, parent);
    }
    if (!control && callback_) {
        control = callback_->CreateControl(className, parent);
    }
    if (!control) {
        trace::line(trace::Category::Ui,
                    "unknown control class " + className.toStdString() + " left out");
        return nullptr;
    }
    // A factory or callback may build the control without the given parent; setting it here puts
    // the control in the tree and gives it an owner.
    if (control->parentWidget() != parent) {
        control->setParent(parent);
    }
    // The base class names Qt's own widgets; these need it done here, or a search by object name
    // would miss them.
    if (!name.isEmpty()) {
        control->setObjectName(name);
    }
    return control;
}

}  // namespace halvex::ui
