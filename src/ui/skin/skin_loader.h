// Qt Designer reader that also knows the skin library's own controls, the program's
// registered classes and the classes a builder callback answers for.
#pragma once

#include <QUiLoader>

#include "ui/skin/control_factory.h"

namespace halvex::ui {

class SkinLoader : public QUiLoader {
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
