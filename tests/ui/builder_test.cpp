// Building control trees from skin files: unknown tags, the builder callback, the
// control factory, sub-trees and lookups.
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <memory>

#include "skin_fixture.h"
#include "ui/skin/skin_path.h"

namespace halvex::test {
namespace {

using ui::CDialogBuilder;
using ui::CPaintManagerUI;

// Adds nothing to SkinTest. It gives these tests their own suite name over the shared skin setup.
class BuilderTest : public SkinTest {};

TEST_F(BuilderTest, UnknownTagLeavesOutOnlyItsOwnElement) {
    CPaintManagerUI manager;
    TestCallback callback(&manager);
    CDialogBuilder builder;
    // The page is asked for by resource id here and by file name in the next test. Both lead to
    // page.xml. The unique_ptr owns the root, and with it all child widgets.
    std::unique_ptr<QWidget> root(builder.Create(QStringLiteral("XML_PAGE"), &callback, &manager));
    ASSERT_NE(root, nullptr) << builder.GetLastErrorMessage().toStdString();
    // The manager's lookups below search the attached tree, so this comes before the first
    // FindControl.
    manager.AttachDialog(root.get());

    // Nobody knows these tags: they and what they hold are left out.
    EXPECT_EQ(manager.FindControl(QStringLiteral("mystery")), nullptr);
    // This control sits inside an unknown element, so it goes with its parent even if its own tag
    // is known.
    EXPECT_EQ(manager.FindControl(QStringLiteral("inside_unknown")), nullptr);
    EXPECT_EQ(manager.FindControl(QStringLiteral("loose_unknown")), nullptr);
    // Everything around them is built, in layouts and outside them.
    for (const char* name : {"before_btn", "after_label", "ring", "light_panel", "registered",
                             "loose_btn", "deng_light_slider", "inner_ring"}) {
        // EXPECT rather than ASSERT, with the name in the message, so one run lists all the
        // controls that are missing.
        EXPECT_NE(manager.FindControl(QString::fromLatin1(name)), nullptr) << name;
    }
    // Being found is not enough: the casts show that the tags became real Qt widgets of the right
    // class. A null lookup fails here too.
    EXPECT_TRUE(qobject_cast<QPushButton*>(manager.FindControl(QStringLiteral("before_btn"))));
    EXPECT_TRUE(qobject_cast<QLabel*>(manager.FindControl(QStringLiteral("after_label"))));
}

TEST_F(BuilderTest, CallbackTagsCreateTheirClassesAndSubTrees) {
    CPaintManagerUI manager;
    TestCallback callback(&manager);
    CDialogBuilder builder;
    std::unique_ptr<QWidget> root(builder.Create(QStringLiteral("page.xml"), &callback, &manager));
    ASSERT_NE(root, nullptr);

    // The tag is matched without regard to case, as the callback does.
    EXPECT_NE(dynamic_cast<TestRing*>(root->findChild<QWidget*>(QStringLiteral("ring"))), nullptr);
    // The sub-tree's root takes the name the outer file gives it and keeps its children.
    QWidget* panel = root->findChild<QWidget*>(QStringLiteral("light_panel"));
    // Stops the test here, because the next line goes through the pointer.
    ASSERT_NE(panel, nullptr);
    // The sub-tree's root hangs directly under the page, with no wrapper widget in between.
    EXPECT_EQ(panel->parentWidget(), root.get());
    // Searching from the panel instead of the page proves that the slider is inside the sub-tree,
    // not merely somewhere in the window.
    EXPECT_NE(qobject_cast<QSlider*>(CPaintManagerUI::FindSubControlByName(
                  panel, QStringLiteral("deng_light_slider"))),
              nullptr);
    // The sub-tree's own program tags go through the same callback.
    EXPECT_NE(dynamic_cast<TestRing*>(
                  CPaintManagerUI::FindSubControlByName(panel, QStringLiteral("inner_ring"))),
              nullptr);
    // Qt's classes and factory-registered classes never reach the callback. Direct
    // children are built before the items of the layout.
    const QStringList expected = {"AlsoUnknown", "NoSuchControl", "circleprogress",
                                  "LightSetControlUI", "CircleProgress"};
    // Compares content, order and spelling together. "circleprogress" and "CircleProgress" are two
    // entries because the callback receives each tag as the skin file writes it. An extra, missing
    // or reordered call fails the test.
    EXPECT_EQ(callback.tags, expected) << callback.tags.join(',').toStdString();
}

TEST_F(BuilderTest, FactoryClassesBuildWithoutCallback) {
    CDialogBuilder builder;
    // Neither a callback nor a manager is passed, so the controls are looked up through Qt's own
    // findChild.
    std::unique_ptr<QWidget> root(builder.Create(QStringLiteral("XML_PAGE")));
    ASSERT_NE(root, nullptr);
    EXPECT_NE(root->findChild<QWidget*>(QStringLiteral("registered")), nullptr);
    // Without a callback the program's tags are unknown too.
    EXPECT_EQ(root->findChild<QWidget*>(QStringLiteral("ring")), nullptr);
    // The whole panel is missing, not just its contents, because only the callback could have
    // supplied the sub-tree.
    EXPECT_EQ(root->findChild<QWidget*>(QStringLiteral("light_panel")), nullptr);
}

TEST_F(BuilderTest, LookupsGiveNullForMissingNames) {
    CPaintManagerUI manager;
    CDialogBuilder builder;
    std::unique_ptr<QWidget> root(builder.Create(QStringLiteral("XML_PAGE"), nullptr, &manager));
    ASSERT_NE(root, nullptr);
    manager.AttachDialog(root.get());
    // The search includes the attached root itself, not only what is below it.
    EXPECT_EQ(manager.FindControl(QStringLiteral("page")), root.get());
    EXPECT_EQ(manager.FindControl(QStringLiteral("no_such_control")), nullptr);
    // A null name must not match the many widgets that have no name.
    EXPECT_EQ(manager.FindControl(QString()), nullptr);
    QWidget* button = manager.FindControl(QStringLiteral("before_btn"));
    ASSERT_NE(button, nullptr);
    // The label exists in the page but not under the button, so this shows that the search stays
    // below its starting widget.
    EXPECT_EQ(CPaintManagerUI::FindSubControlByName(button, QStringLiteral("after_label")),
              nullptr);
    // A null starting widget gives null, so the result of a failed lookup can be passed straight
    // in.
    EXPECT_EQ(CPaintManagerUI::FindSubControlByName(nullptr, QStringLiteral("before_btn")),
              nullptr);
}

TEST_F(BuilderTest, UnreadableSkinFilesBuildNothing) {
    CDialogBuilder builder;
    // The names cover a file that does not exist, one that is not a skin, a path climbing out of
    // the folder, an absolute path and an empty name. Each must give no tree and a reason, never a
    // partly built one.
    for (const char* name : {"missing.xml", "not_a_skin.xml", "..\\res.xml", "/etc/passwd", ""}) {
        std::unique_ptr<QWidget> root(builder.Create(QString::fromLatin1(name)));
        EXPECT_EQ(root, nullptr) << name;
        EXPECT_FALSE(builder.GetLastErrorMessage().isEmpty()) << name;
    }
}

// Needs no skin on disk: the mapping is tested on names alone, hence a plain TEST without the
// fixture.
TEST(SkinPathTest, NamesMapIntoTheSkinFolderOnly) {
    const struct {
        const char* name;
        const char* expected;  // null: refused
    } cases[] = {
        {"XML\\CustomControlXML\\LightControl.xml", "XML/CustomControlXML/LightControl.xml"},
        {"menu.xml", "menu.xml"},
        {"./common//logo.svg", "common/logo.svg"},
        {"common/device_ico/kb_device_normal.png", "common/device_ico/kb_device_normal.png"},
        {"..\\..\\etc\\passwd", nullptr},
        {"XML/../../secret", nullptr},
        {"/etc/passwd", nullptr},
        {"\\\\server\\share\\x.xml", nullptr},
        {"C:\\skin\\x.xml", nullptr},
        {"", nullptr},
        {".", nullptr},
    };
    // Accepted names come out with forward slashes and without "." or empty parts:
    // "./common//logo.svg" becomes "common/logo.svg". "XML/../../secret" is refused because it
    // goes down one level and up two. A lone "." is refused as well, since it names no file.
    for (const auto& c : cases) {
        const auto path = ui::skinRelativePath(QString::fromLatin1(c.name));
        if (c.expected) {
            // ASSERT, because the optional is dereferenced on the next line.
            ASSERT_TRUE(path.has_value()) << c.name;
            EXPECT_EQ(*path, QString::fromLatin1(c.expected)) << c.name;
        } else {
            EXPECT_FALSE(path.has_value()) << c.name;
        }
    }
}

TEST_F(BuilderTest, ResourceIdsAndNamesResolveToSkinFiles) {
    const auto& resources = ui::CResourceManager::GetInstance();
    const QString folder = resources.GetResourcePath();
    // An id is translated through the resource list, while the name on the next line is used as a
    // path once its backslashes are turned.
    EXPECT_EQ(resources.GetSkinFilePath(QStringLiteral("XML_PAGE")), folder + "/page.xml");
    EXPECT_EQ(resources.GetSkinFilePath(QStringLiteral("XML\\Menus\\test_menu.xml")),
              folder + "/XML/Menus/test_menu.xml");
    // A refused name gives an empty path, not the bare skin folder, so callers can test for it
    // with isEmpty().
    EXPECT_TRUE(resources.GetSkinFilePath(QStringLiteral("..\\outside.xml")).isEmpty());
    // Looks for one selector only, enough to show that the style sheet was loaded along with the
    // resources.
    EXPECT_TRUE(resources.GetStyleSheet().contains(QStringLiteral("#root")));
}

}  // namespace
}  // namespace halvex::test
