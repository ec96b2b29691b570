// Qt's own texts (its file dialog, the buttons of its standard dialogs) in the language the
// user chose, from the translations of Qt the system has installed.
#pragma once

#include <QString>

namespace halvex::ui {

// The Qt locale name of a language id as "Language.config" gives it ("zh_CN" for 2052);
// empty for English and for ids without one.
QString qtLocaleOf(int languageId);

// Qt's texts in that language from now on; English ones for English, and when the system
// has no translation for it (false then).
bool useQtTranslation(int languageId);

}  // namespace halvex::ui
