/*
 * Walks back over trailing ASCII digits and converts them: "tab_007" gives "tab_" and 7, while
 * "12" gives an empty prefix and 12.
 */
#include "ui/skin/control_name.h"

namespace halvex::ui {

ControlName splitControlName(const QString& name) {
    qsizetype start = name.size();
    while (start > 0 && name[start - 1] >= QLatin1Char('0') &&
           name[start - 1] <= QLatin1Char('9')) {
        --start;
    }
    if (start == name.size()) {
        return {name, std::nullopt};
    }
    bool ok = false;
    const int index = QStringView(name).mid(start).toInt(&ok);
    if (!ok) {
        return {name, std::nullopt};
    }
    return {name.left(start), index};
}

}  // namespace halvex::ui
