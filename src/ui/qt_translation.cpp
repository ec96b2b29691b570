#include "ui/qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>
#include <array>
#include <utility>

namespace halvex::ui {

namespace {

// Windows language ids of the languages Qt has translations for.
constexpr std::array<std::pair<int, const char*>, 12> kLocales = {{
    {2052, "zh_CN"},
    {1028, "zh_TW"},
    {1041, "ja"},
    {1042, "ko"},
    {1031, "de"},
    {1036, "fr"},
    {3082, "es"},
    {1040, "it"},
    {1049, "ru"},
    {1046, "pt_BR"},
    {1045, "pl"},
    {1055, "tr"},
}};

QPointer<QTranslator>& installed() {
    static QPointer<QTranslator> translator;
    return translator;
}

}  // namespace

QString qtLocaleOf(int languageId) {
    for (const auto& [id, name] : kLocales) {
        if (id == languageId) {
            return QString::fromLatin1(name);
        }
    }
    return {};
}

bool useQtTranslation(int languageId) {
    QPointer<QTranslator>& current = installed();
    if (current) {
        QCoreApplication::removeTranslator(current);
        delete current.data();
    }
    const QString name = qtLocaleOf(languageId);
    QLocale::setDefault(name.isEmpty() ? QLocale(QLocale::English) : QLocale(name));
    if (name.isEmpty() || !QCoreApplication::instance()) {
        return false;
    }
    auto* translator = new QTranslator(QCoreApplication::instance());  // owned by the app
    if (!translator->load(QLocale(name), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    current = translator;
    return true;
}

}  // namespace halvex::ui
