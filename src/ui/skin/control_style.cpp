#include "ui/skin/control_style.h"

#include <QAbstractButton>
#include <QVariant>
#include <array>

#include "ui/skin/skin_path.h"

namespace halvex::ui {

namespace {

constexpr char kBaseStyle[] = "_skinBaseStyle";
constexpr char kStyleId[] = "skinStyleId";

QString imageUrl(const QWidget* control, const char* role) {
    const QString file = control->property(role).toString();
    const auto relative = skinRelativePath(file);
    // A refused path gives an empty text and the caller leaves out the rule, which also covers
    // properties written without setControlImage.
    return relative ? QStringLiteral("url(skin:%1)").arg(*relative) : QString();
}

QString colorText(const QColor& c) {
    // HexArgb keeps the alpha: red at alpha 128 becomes "#80ff0000", which controlColor reads back
    // unchanged.
    return c.name(QColor::HexArgb);
}

}  // namespace

bool setControlImage(QWidget* control, const char* role, const QString& file) {
    if (!control) {
        return false;
    }
    if (!file.isEmpty() && !skinRelativePath(file)) {
        return false;
    }
    control->setProperty(role, file.isEmpty() ? QVariant() : QVariant(file));
    applyControlStyle(control);
    return true;
}

QString controlImage(const QWidget* control, const char* role) {
    return control ? control->property(role).toString() : QString();
}

void setControlColor(QWidget* control, const char* role, const QColor& color) {
    if (!control) {
        return;
    }
    control->setProperty(role, color.isValid() ? QVariant(colorText(color)) : QVariant());
    applyControlStyle(control);
}

QColor controlColor(const QWidget* control, const char* role) {
    if (!control) {
        return {};
    }
    const QString text = control->property(role).toString();
    return text.isEmpty() ? QColor() : QColor::fromString(text);
}

void applyControlStyle(QWidget* control) {
    if (!control) {
        return;
    }
    if (!control->property(kBaseStyle).isValid()) {
        control->setProperty(kBaseStyle, control->styleSheet());
    }
    // A selector for this control alone: plain declarations would reach its children too.
    const QString id = QString::number(reinterpret_cast<quintptr>(control), 16);
    control->setProperty(kStyleId, id);
    const QString self = QStringLiteral("*[skinStyleId=\"%1\"]").arg(id);

    QString own;
    QString base;
    const QString bk = imageUrl(control, kBkImage);
    const QString normal = imageUrl(control, kNormalImage);
    if (!normal.isEmpty()) {
        base += QStringLiteral("border-image: %1;").arg(normal);
    } else if (!bk.isEmpty()) {
        base += QStringLiteral("border-image: %1;").arg(bk);
    }
    if (const QColor c = controlColor(control, kBkColor); c.isValid()) {
        // Qt draws a styled button's own panel unless its border is styled too. An option
        // keeps the sheet's borders: they show whether it is chosen.
        const auto* button = qobject_cast<const QAbstractButton*>(control);
        base += button && button->isCheckable()
                    ? QStringLiteral("background-color: %1;").arg(colorText(c))
                    : QStringLiteral("background-color: %1; border: none;").arg(colorText(c));
    }
    if (const QColor c = controlColor(control, kTextColor); c.isValid()) {
        base += QStringLiteral("color: %1;").arg(colorText(c));
    }
    if (!base.isEmpty()) {
        own += QStringLiteral("%1 { %2 }\n").arg(self, base);
    }
    const std::array<std::pair<const char*, const char*>, 4> states = {{
        {kHotImage, ":hover"},
        {kPushedImage, ":pressed"},
        {kSelectedImage, ":checked"},
        {kDisabledImage, ":disabled"},
    }};
    for (const auto& [role, state] : states) {
        if (const QString url = imageUrl(control, role); !url.isEmpty()) {
            own +=
                QStringLiteral("%1%2 { border-image: %3; }\n").arg(self, QLatin1String(state), url);
        }
    }
    if (const QString fore = imageUrl(control, kForeImage); !fore.isEmpty()) {
        // Drawn over the control's background, like a badge.
        own += QStringLiteral("%1 { image: %2; }\n").arg(self, fore);
    }
    const QString baseSheet = control->property(kBaseStyle).toString();
    control->setStyleSheet(baseSheet.isEmpty() ? own : baseSheet + QLatin1Char('\n') + own);
}

}  // namespace halvex::ui
