// Creators of the program's own control classes, by the class name skin files use.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

namespace halvex::ui {

class CControlFactory {
public:
    // Makes a control owned by parent (which may be null for a root).
    using Creator = std::function<QWidget*(QWidget* parent)>;

    static CControlFactory& GetInstance();

    // A second registration of a name replaces the first.
    void RegistControl(const QString& className, Creator creator);
    // Null when the name is not registered.
    QWidget* CreateControl(const QString& className, QWidget* parent) const;
    bool IsRegistered(const QString& className) const;
    // In registration order.
    QStringList RegisteredNames() const;
    void Clear();

private:
    struct Entry {
        QString name;
        Creator creator;
    };
    const Entry* find(const QString& className) const;

    std::vector<Entry> entries_;
};

// Answers the tags the skin library and the factory do not know, for one build.
class IDialogBuilderCallback {
public:
    virtual ~IDialogBuilderCallback() = default;
    // Returns a control owned by parent, or null when the tag is not ours either.
    virtual QWidget* CreateControl(const QString& tag, QWidget* parent) = 0;
};

}  // namespace halvex::ui
