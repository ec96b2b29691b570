// The shipped style sheet as Qt reads it: one syntax slip makes Qt drop the whole sheet,
// leaving every window unstyled with only a warning on the terminal.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "ui/skin/resource_manager.h"

namespace halvex::test {
namespace {

QStringList gWarnings;

void collect(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type != QtDebugMsg && type != QtInfoMsg)
        gWarnings.push_back(text);
}

TEST(ShippedStyleSheet, ParsesAndStylesAWindow) {
    auto& resources = ui::CResourceManager::GetInstance();
    resources.Release();
    resources.SetResourcePath(QStringLiteral(HALVEX_DATA_DIR "/skin"));
    ASSERT_TRUE(resources.LoadResource(QStringLiteral("res.xml")));
    const QString sheet = resources.GetStyleSheet();
    ASSERT_FALSE(sheet.isEmpty());

    gWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    {
        QWidget window;
        window.setObjectName(QStringLiteral("MainWnd"));
        auto* button = new QPushButton(QStringLiteral("x"), &window);
        button->setObjectName(QStringLiteral("laterbtn"));
        auto* label = new QLabel(QStringLiteral("y"), &window);
        window.setStyleSheet(sheet);
        window.ensurePolished();
        button->ensurePolished();
        label->ensurePolished();
    }
    qInstallMessageHandler(previous);
    resources.Release();

    for (const QString& warning : gWarnings)
        EXPECT_FALSE(warning.contains(QLatin1String("parse"), Qt::CaseInsensitive))
            << warning.toStdString();
}

}  // namespace
}  // namespace halvex::test
