// Shared set-up of the skin tests: the fixture skin folder, a window that records its
// notifications, and a builder callback with a few of the program's tags.
#pragma once

#include <gtest/gtest.h>

#include <QProgressBar>
#include <QString>
#include <QStringList>
#include <vector>

#include "ui/skin/control_factory.h"
#include "ui/skin/dialog_builder.h"
#include "ui/skin/notify.h"
#include "ui/skin/paint_manager.h"
#include "ui/skin/resource_manager.h"
#include "ui/skin/window_impl_base.h"

namespace halvex::test {

QString fixtureSkinFolder();

struct Seen {
    QString type;
    QString sender;
    qintptr wParam = 0;
    qintptr lParam = 0;
    bool operator==(const Seen&) const = default;
};
void PrintTo(const Seen& seen, std::ostream* os);

class Recorder : public ui::INotifyUI {
public:
    void Notify(ui::Notification& msg) override {
        seen.push_back({msg.type, msg.senderName(), msg.wParam, msg.lParam});
    }
    std::vector<Seen> ofType(const QString& type) const;
    void clear() { seen.clear(); }
    std::vector<Seen> seen;
};

// A program control the callback creates for the tag "CircleProgress".
class TestRing : public QProgressBar {
public:
    using QProgressBar::QProgressBar;
};

// Answers "CircleProgress" with TestRing and "LightSetControlUI" with the sub-tree of
// "XML\CustomControlXML\LightControl.xml", the way the main window's callback does.
class TestCallback : public ui::IDialogBuilderCallback {
public:
    explicit TestCallback(ui::CPaintManagerUI* manager = nullptr) : manager_(manager) {}
    QWidget* CreateControl(const QString& tag, QWidget* parent) override;
    QStringList tags;

private:
    ui::CPaintManagerUI* manager_;
};

class TestWindow : public ui::WindowImplBase {
public:
    explicit TestWindow(QString skinFile) : skinFile_(std::move(skinFile)) {}
    QString GetWindowClassName() const override { return QStringLiteral("TestWnd"); }
    QString GetSkinFile() const override { return skinFile_; }
    void Notify(ui::Notification& msg) override { recorder.Notify(msg); }
    QWidget* CreateControl(const QString& tag, QWidget* parent) override {
        return callback.CreateControl(tag, parent);
    }
    Recorder recorder;
    TestCallback callback{&GetPaintManager()};

private:
    QString skinFile_;
};

class SkinTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace halvex::test
