// The program's control classes as the skin factory knows them.
#include <gtest/gtest.h>

#include <QHash>
#include <QStringList>
#include <QWidget>

#include "ui/controls/control_classes.h"
#include "ui/controls/device_key_button.h"
#include "ui/controls/select_panel.h"
#include "ui/skin/control_factory.h"

namespace halvex::ui {
namespace {

TEST(ControlClassesTest, TheTwentyFourNamesBuildInOrder) {
    auto& factory = CControlFactory::GetInstance();
    // The factory is one instance for the whole process. Names left by an earlier test would upset
    // the exact comparison below.
    factory.Clear();
    registerControlClasses();
    QStringList expected;
    for (const char* name : kControlClassNames) {
        expected << QString::fromLatin1(name);
    }
    // Compares the lists as they stand, so the order of registration counts. Adding a class means
    // changing `kControlClassNames` and the number on the next line together.
    EXPECT_EQ(factory.RegisteredNames(), expected);
    EXPECT_EQ(expected.size(), 24);
    // These two names must stay out of the table, and so out of the factory.
    EXPECT_FALSE(expected.contains(QStringLiteral("CTervalinKeyboardDevice")));
    EXPECT_FALSE(expected.contains(QStringLiteral("CTervalinMouseDevice")));
    // The controls the program implements answer to their skin class names; the others
    // are containers that keep the registered name.
    const QHash<QString, QString> implemented = {
        {QStringLiteral("CDeviceKeyButtonUI"), QStringLiteral("DeviceKeyButton")},
        {QStringLiteral("CSelectPanelUI"), QStringLiteral("SelectPanel")},
        {QStringLiteral("CDeviceOptionUI"), QStringLiteral("DeviceOption")},
        {QStringLiteral("CShootControlUI"), QStringLiteral("ShootControl")},
        {QStringLiteral("CUpdateInfoListItemUI"), QStringLiteral("UpdateInfoListItemUI")},
        {QStringLiteral("CAudioRecordUI"), QStringLiteral("AudioRecord")},
        {QStringLiteral("CHandImgButtonUI"), QStringLiteral("HandImgButton")},
        {QStringLiteral("CHandImgSelectButtonUI"), QStringLiteral("HandImgSelectButton")},
        {QStringLiteral("CRedioMacroButtonUI"), QStringLiteral("RedioMacroButton")},
        {QStringLiteral("CCircleProgressUI"), QStringLiteral("CircleProgress")},
        {QStringLiteral("CWndUI"), QStringLiteral("Wnd")},
        {QStringLiteral("CComboEditContainerElementUI"),
         QStringLiteral("ComboEditContainerElement")},
        {QStringLiteral("CCloudShareListItemUI"), QStringLiteral("CloudShareListItemUI")},
    };
    // Owns every control made below and deletes them at the end of the test, so the raw pointers
    // need no cleanup.
    QWidget parent;
    for (const QString& name : expected) {
        QWidget* control = factory.CreateControl(name, &parent);
        // Stops at the first name that cannot be built, as the following checks use the pointer.
        ASSERT_NE(control, nullptr) << name.toStdString();
        EXPECT_EQ(control->parentWidget(), &parent);
        // The name itself is the fallback: "CWndUI" must answer "Wnd", while a name not in the
        // table must answer unchanged. With 13 entries in the table, that leaves 11 of the 24 as
        // plain containers.
        EXPECT_EQ(control->property("skinClass").toString(), implemented.value(name, name));
    }
    // Checks the type test that the class itself offers, on a control that came from the factory
    // by name.
    EXPECT_TRUE(CDeviceKeyButtonUI::isDeviceKeyButton(
        factory.CreateControl(QStringLiteral("CDeviceKeyButtonUI"), &parent)));
    EXPECT_TRUE(CSelectPanelUI::isSelectPanel(
        factory.CreateControl(QStringLiteral("CSelectPanelUI"), &parent)));
    // Leaves the shared factory empty for whichever test runs next in this process.
    factory.Clear();
}

}  // namespace
}  // namespace halvex::ui
