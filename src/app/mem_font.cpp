#include "app/mem_font.h"

#include <QFile>
#include <QFontDatabase>

namespace halvex::app {

bool CMemFont::load(const QString& relativeName) {
    unload();
    QFile file(folder_ + QLatin1Char('/') + relativeName);
    // Large CJK faces take some tens of megabytes; nothing a font file needs beyond that.
    constexpr qint64 kMaxFontBytes = qint64{64} << 20;
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFontBytes) {
        return false;
    }
    // Qt keeps the bytes for as long as the font is registered: read them at their size
    // (readAll's growing buffer would keep up to half as much again).
    QByteArray bytes(static_cast<qsizetype>(file.size()), Qt::Uninitialized);
    if (file.read(bytes.data(), bytes.size()) != bytes.size()) {
        return false;
    }
    file.close();
    id_ = QFontDatabase::addApplicationFontFromData(bytes);
    return id_ >= 0;
}

void CMemFont::unload() {
    if (id_ >= 0) {
        QFontDatabase::removeApplicationFont(id_);
        id_ = -1;
    }
}

QStringList CMemFont::families() const {
    return id_ >= 0 ? QFontDatabase::applicationFontFamilies(id_) : QStringList();
}

FontSet::FontSet(const QString& programFolder) {
    for (size_t i = 0; i < fonts_.size(); ++i) {
        fonts_[i].prepare(programFolder);
        fonts_[i].load(QString::fromLatin1(kFontFiles[i]));
    }
}

FontSet::~FontSet() {
    // The test comes before the decrement, so the body sees 3, 2, 1, 0 and the unsigned index
    // never gets below zero inside it.
    for (size_t i = fonts_.size(); i-- > 0;) {
        fonts_[i].unload();
    }
}

int FontSet::loadedCount() const {
    int count = 0;
    for (const auto& font : fonts_) {
        count += font.loaded() ? 1 : 0;
    }
    return count;
}

}  // namespace halvex::app
