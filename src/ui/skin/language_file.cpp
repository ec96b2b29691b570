#include "ui/skin/language_file.h"

#include <QFile>
#include <QXmlStreamReader>

#include "ui/skin/resource_manager.h"

namespace halvex::ui {

bool readLanguageFile(const QString& path, QHash<QString, QString>& texts) {
    texts.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxSkinFileBytes) {
        return false;
    }
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("Language")) {
        return false;
    }
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("Text")) {
            const QString id = xml.attributes().value(QLatin1String("id")).toString();
            const QString text = xml.readElementText();
            if (!id.isEmpty()) {
                texts.insert(id, text);
            }
        } else {
            xml.skipCurrentElement();
        }
    }
    if (xml.hasError()) {
        texts.clear();
        return false;
    }
    return true;
}

}  // namespace halvex::ui
