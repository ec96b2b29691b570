// A font file shipped beside the program, registered for this process only.
#pragma once

#include <QString>
#include <QStringList>
#include <array>

namespace halvex::app {

// Registered in this order at start-up and removed in the reverse order at the end.
inline constexpr std::array<const char*, 4> kFontFiles = {
    "Font/Simplified_Chinese.ttf",
    "Font/Garvonte-Regular.otf",
    "Font/NotoSansThai-Regular.ttf",
    "Font/NotoSansCJKtc-Regular.otf",
};

class CMemFont {
public:
    CMemFont() = default;
    CMemFont(const CMemFont&) = delete;
    CMemFont& operator=(const CMemFont&) = delete;
    ~CMemFont() { unload(); }

    // The folder relative names are taken from (the program's folder).
    void prepare(const QString& programFolder) { folder_ = programFolder; }
    // Reads the whole file and registers it; false when it is missing or not a font.
    bool load(const QString& relativeName);
    void unload();

    bool loaded() const { return id_ >= 0; }
    int id() const { return id_; }
    QStringList families() const;

private:
    QString folder_;
    int id_ = -1;
};

// The four fonts, loaded in order; a font that cannot be loaded is skipped. They are
// removed in the reverse order when the set goes away.
class FontSet {
public:
    explicit FontSet(const QString& programFolder);
    FontSet(const FontSet&) = delete;
    FontSet& operator=(const FontSet&) = delete;
    ~FontSet();

    int loadedCount() const;
    const CMemFont& font(size_t i) const { return fonts_[i]; }

private:
    std::array<CMemFont, kFontFiles.size()> fonts_;
};

}  // namespace halvex::app
