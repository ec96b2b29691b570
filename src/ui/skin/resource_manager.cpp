#include "ui/skin/resource_manager.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QXmlStreamReader>

#include "ui/skin/language_file.h"
#include "ui/skin/paint_manager.h"
#include "ui/skin/skin_path.h"

namespace halvex::ui {

CResourceManager& CResourceManager::GetInstance() {
    static CResourceManager manager;
    return manager;
}

void CResourceManager::SetResourcePath(const QString& folder) {
    folder_ = QDir(folder).absolutePath();
    // Registers the "skin" prefix with Qt, replacing any folder set for it before.
    QDir::setSearchPaths(QStringLiteral("skin"), {folder_});
}

bool CResourceManager::LoadResource(const QString& indexFile) {
    files_.clear();
    styleSheet_.clear();
    QFile file(GetSkinFilePath(indexFile));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxSkinFileBytes) {
        return false;
    }
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("Resource")) {
        return false;
    }
    QString styleFile;
    while (xml.readNextStartElement()) {
        const auto attrs = xml.attributes();
        if (xml.name() == QLatin1String("Xml")) {
            files_.insert(attrs.value(QLatin1String("id")).toString(),
                          attrs.value(QLatin1String("file")).toString());
        } else if (xml.name() == QLatin1String("StyleSheet")) {
            styleFile = attrs.value(QLatin1String("file")).toString();
        }
        xml.skipCurrentElement();
    }
    if (xml.hasError()) {
        files_.clear();
        return false;
    }
    if (!styleFile.isEmpty()) {
        QFile style(GetSkinFilePath(styleFile));
        if (style.open(QIODevice::ReadOnly) && style.size() <= kMaxSkinFileBytes) {
            styleSheet_ = QString::fromUtf8(style.readAll());
        }
    }
    return true;
}

QString CResourceManager::GetSkinFilePath(const QString& idOrName) const {
    // A name that is not a known id stands for itself: with "XML_MAIN" mapped to "main.xml", both
    // lead to the same file.
    const QString name = files_.value(idOrName, idOrName);
    const auto relative = skinRelativePath(name);
    if (!relative || folder_.isEmpty()) {
        return {};
    }
    return folder_ + QLatin1Char('/') + *relative;
}

bool CResourceManager::LoadLanguage(const QString& file) {
    const QString path = GetSkinFilePath(file);
    if (path.isEmpty()) {
        // Without a path nothing can be read, so the old texts are cleared here to match the
        // failure rule.
        texts_.clear();
        return false;
    }
    return readLanguageFile(path, texts_);
}

bool CResourceManager::LoadLanguageFromPath(const QString& path) {
    return readLanguageFile(path, texts_);
}

void CResourceManager::ReloadText() {
    for (CPaintManagerUI* manager : CPaintManagerUI::GetManagers()) {
        manager->ApplyTexts();
    }
    // Controls that make their texts themselves (and Qt's own widgets) take them anew.
    QEvent changed(QEvent::LanguageChange);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        QCoreApplication::sendEvent(window, &changed);
    }
}

// An entry with empty text still counts as found.
QString CResourceManager::GetText(const QString& id, const QString& type) const {
    if (const auto it = texts_.constFind(id); it != texts_.constEnd()) {
        return *it;
    }
    if (query_) {
        // Only a null string means unknown; an empty, non-null answer is returned as the text.
        if (QString text = query_->QueryControlText(id, type); !text.isNull()) {
            return text;
        }
    }
    return id;
}

// The skin folder is kept, so LoadResource can run again without setting it.
void CResourceManager::Release() {
    files_.clear();
    styleSheet_.clear();
    texts_.clear();
    language_.clear();
    query_ = nullptr;
}

}  // namespace halvex::ui
