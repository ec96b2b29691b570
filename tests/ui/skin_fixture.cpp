/*
 * Gives each skin test a fresh start: SetUp empties the shared resource manager and loads the
 * fixture skin, and TearDown empties it and the control factory again, so nothing carries over.
 * While a skin is built, TestCallback notes each tag it is asked for and creates controls for two
 * of them. Recorder keeps notifications in order of arrival, and ofType copies out those of one
 * type.
 */
#include "skin_fixture.h"

#include <ostream>

namespace halvex::test {

QString fixtureSkinFolder() {
    return qEnvironmentVariable("HALVEX_FIXTURES") + QStringLiteral("/fixtures/skin");
}

void PrintTo(const Seen& seen, std::ostream* os) {
    *os << "{" << seen.type.toStdString() << ", " << seen.sender.toStdString() << ", "
        << seen.wParam << ", " << seen.lParam << "}";
}

std::vector<Seen> Recorder::ofType(const QString& type) const {
    std::vector<Seen> out;
    for (const auto& s : seen) {
        if (s.type == type) {
            out.push_back(s);
        }
    }
    return out;
}

QWidget* TestCallback::CreateControl(const QString& tag, QWidget* parent) {
    tags << tag;
    if (tag.compare(QLatin1String("CircleProgress"), Qt::CaseInsensitive) == 0) {
        return new TestRing(parent);
    }
    if (tag.compare(QLatin1String("LightSetControlUI"), Qt::CaseInsensitive) == 0) {
        // The nested build gets this same callback, so tags it asks about are noted and answered
        // here too.
        ui::CDialogBuilder builder;
        return builder.Create(QStringLiteral("XML\\CustomControlXML\\LightControl.xml"), this,
                              manager_, parent);
    }
    return nullptr;
}

void SkinTest::SetUp() {
    auto& resources = ui::CResourceManager::GetInstance();
    resources.Release();
    resources.SetResourcePath(fixtureSkinFolder());
    ASSERT_TRUE(resources.LoadResource(QStringLiteral("res.xml")));
    ui::CControlFactory::GetInstance().RegistControl(
        QStringLiteral("CRegisteredThingUI"), [](QWidget* parent) { return new QWidget(parent); });
}

void SkinTest::TearDown() {
    ui::CResourceManager::GetInstance().Release();
    ui::CControlFactory::GetInstance().Clear();
}

}  // namespace halvex::test
