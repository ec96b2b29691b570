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

    // Qt accepts a rule opened inside another one without a word and drops what follows,
    // so the nesting is checked here: every rule closes before the next one opens.
    int depth = 0;
    int line = 1;
    for (qsizetype i = 0; i < sheet.size(); ++i) {
        if (sheet.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = sheet.indexOf(QLatin1String("*/"), i + 2);
            ASSERT_GE(end, 0) << "comment left open at line " << line;
            line += static_cast<int>(sheet.mid(i, end - i).count(QLatin1Char('\n')));
            i = end + 1;
            continue;
        }
        const QChar c = sheet.at(i);
        if (c == QLatin1Char('\n')) {
            ++line;
        } else if (c == QLatin1Char('{')) {
            EXPECT_EQ(depth, 0) << "rule opened inside another at line " << line;
            ++depth;
        } else if (c == QLatin1Char('}')) {
            EXPECT_EQ(depth, 1) << "brace closed twice at line " << line;
            depth = 0;
        }
    }
    EXPECT_EQ(depth, 0) << "the last rule is left open";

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
