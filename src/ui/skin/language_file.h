// Reader of language files: <Language><Text id="...">text</Text>...</Language>.
#pragma once

#include <QHash>
#include <QString>

namespace halvex::ui {

// False when the file cannot be read or is not a language file; texts is then empty.
bool readLanguageFile(const QString& path, QHash<QString, QString>& texts);

}  // namespace halvex::ui
