/*
 * Turns a skin file name into a clean relative path with forward slashes, or nothing when it does
 * not qualify.
 */
#include "ui/skin/skin_path.h"

#include <QStringList>

namespace halvex::ui {

std::optional<QString> skinRelativePath(const QString& name) {
    QString path = name.trimmed();
    // Done before the checks, so "\a.xml" and "..\a.xml" are caught just like their forward-slash
    // forms.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) ||
        (path.size() >= 2 && path[1] == QLatin1Char(':'))) {
        return std::nullopt;
    }
    QStringList parts;
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // Refused even where the path would stay inside, as in "a/../b.xml"; a name such as "a..b"
        // passes.
        if (part == QLatin1String("..")) {
            return std::nullopt;
        }
        if (part != QLatin1String(".")) {
            parts << part;
        }
    }
    // Names such as "." or "./" leave no segment.
    if (parts.isEmpty()) {
        return std::nullopt;
    }
    return parts.join(QLatin1Char('/'));
}

}  // namespace halvex::ui
