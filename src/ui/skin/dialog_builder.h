// Builds a control tree from a skin file.
#pragma once

#include <QString>
#include <QWidget>

#include "ui/skin/control_factory.h"

namespace halvex::ui {

class CPaintManagerUI;

class CDialogBuilder {
public:
    // skinFile is a resource id ("XML_MAIN") or a skin file name ("XML\Menus\menu.xml").
    // Returns the root, owned by parent when one is given and by the caller otherwise;
    // null when the file is missing or not a skin. The manager, when given, takes the
    // new controls (notifications, texts, groups, styles).
    QWidget* Create(const QString& skinFile, IDialogBuilderCallback* callback = nullptr,
                    CPaintManagerUI* manager = nullptr, QWidget* parent = nullptr);

    QString GetLastErrorMessage() const { return error_; }

private:
    QString error_;
};

}  // namespace halvex::ui
