// Qt Designer reader that also knows the skin library's own controls, the program's
// registered classes and the classes a builder callback answers for.
#pragma once

#include <QStringList>
#include <QUiLoader>

#include "ui/skin/control_factory.h"

namespace halvex::ui {

// Qt's reader loads every Designer plug-in of the machine in its constructor, before it
// can be told not to (Qt Quick's, a few megabytes and milliseconds, at each skin file):
// the library paths are empty while it is made.
class LibraryPathsAside {
protected:
    LibraryPathsAside();
    void restoreLibraryPaths();

private:
    QStringList saved_;
};

class SkinLoader : private LibraryPathsAside, public QUiLoader {
public:
    explicit SkinLoader(IDialogBuilderCallback* callback);

    // Qt's own classes first, then the skin library's, the factory's and the callback's;
    // null for a class nobody knows, so that part of the file is left out.
    QWidget* createWidget(const QString& className, QWidget* parent = nullptr,
                          const QString& name = QString()) override;

private:
    IDialogBuilderCallback* callback_;
};

}  // namespace halvex::ui
