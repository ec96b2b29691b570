/*
 * Keeps creators in a vector searched by exact class name, so registration order survives and a
 * name occurs at most once. Creation and the registered test both go through find, and
 * CreateControl passes parent straight to the stored creator. The shared instance is built on
 * first use.
 */
#include "ui/skin/control_factory.h"

#include <algorithm>

namespace halvex::ui {

CControlFactory& CControlFactory::GetInstance() {
    static CControlFactory factory;
    return factory;
}

void CControlFactory::RegistControl(const QString& className, Creator creator) {
    // Calling an empty std::function throws, so one is dropped here and an earlier creator of that
    // name stays.
    if (className.isEmpty() || !creator) {
        return;
    }
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.name == className; });
    if (it != entries_.end()) {
        it->creator = std::move(creator);
    } else {
        entries_.push_back({className, std::move(creator)});
    }
}

const CControlFactory::Entry* CControlFactory::find(const QString& className) const {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.name == className; });
    // Points into the vector, so it is valid only until the next registration or Clear.
    return it == entries_.end() ? nullptr : &*it;
}

QWidget* CControlFactory::CreateControl(const QString& className, QWidget* parent) const {
    const Entry* entry = find(className);
    return entry ? entry->creator(parent) : nullptr;
}

bool CControlFactory::IsRegistered(const QString& className) const {
    return find(className) != nullptr;
}

QStringList CControlFactory::RegisteredNames() const {
    QStringList names;
    for (const auto& e : entries_) {
        names << e.name;
    }
    return names;
}

void CControlFactory::Clear() {
    entries_.clear();
}

}  // namespace halvex::ui
