// The skin folder, its resource index and the language texts, shared by every window.
#pragma once

#include <QHash>
#include <QString>

namespace halvex::ui {

// Asked for language texts the loaded language file does not hold.
class IQueryControlText {
public:
    virtual ~IQueryControlText() = default;
    // Null QString when it does not know the id either.
    virtual QString QueryControlText(const QString& id, const QString& type) = 0;
};

// The largest skin, language or style file read: the shipped ones hold a few hundred
// kilobytes.
inline constexpr qint64 kMaxSkinFileBytes = qint64{8} << 20;

class CResourceManager {
public:
    static CResourceManager& GetInstance();

    // The folder skin files are read from; also the "skin:" prefix of style-sheet urls.
    void SetResourcePath(const QString& folder);
    QString GetResourcePath() const { return folder_; }

    // Reads the resource index, e.g. "res.xml":
    // <Resource><Xml id="XML_MAIN" file="main.xml"/><StyleSheet file="style.qss"/></Resource>
    bool LoadResource(const QString& indexFile);
    // A resource id ("XML_MAIN") or skin file name ("XML\Menus\menu.xml") as a full path;
    // empty when the name is not allowed. The file may not exist.
    QString GetSkinFilePath(const QString& idOrName) const;
    // The style sheet named by the index, with "skin:" urls.
    QString GetStyleSheet() const { return styleSheet_; }

    void SetLanguage(const QString& name) { language_ = name; }
    QString GetLanguage() const { return language_; }
    // Replaces the texts with those of a skin-relative language file. A file that cannot
    // be read leaves no texts: ids then show as themselves.
    bool LoadLanguage(const QString& file);
    // The same for a file given by its full path (or a Qt resource path).
    bool LoadLanguageFromPath(const QString& path);
    // Re-resolves the texts of every control of every window.
    void ReloadText();
    // The text of an id: the language file's, else the query interface's, else the id.
    QString GetText(const QString& id, const QString& type = QString()) const;
    void SetTextQueryInterface(IQueryControlText* query) { query_ = query; }

    // Forgets the index, the texts and the query interface.
    void Release();

private:
    QString folder_;
    QHash<QString, QString> files_;
    QString styleSheet_;
    QString language_;
    QHash<QString, QString> texts_;
    IQueryControlText* query_ = nullptr;
};

}  // namespace halvex::ui
