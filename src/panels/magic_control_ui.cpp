/*
 * Keeps the voice-changer page's controls in step with two settings, on or off and the chosen
 * voice. The controls are found by object name at each call, and a missing one is skipped. The
 * on/off state is read back from the option itself, whereas the voice is kept in type_.
 */
#include "panels/magic_control_ui.h"

#include "ui/skin/controls.h"

namespace halvex::panels {

namespace {

constexpr char kOptionsLayout[] = "magic_option_layout";
constexpr char kEnable[] = "magic_enable_option";

QString voiceName(int n) {
    return QStringLiteral("magic_option_") + QString::number(n);
}

}  // namespace

CMagicControlUI::CMagicControlUI(QWidget* parent) : QWidget(parent) {
    setProperty("skinClass", QString::fromLatin1(kFactoryName));
    setAttribute(Qt::WA_StyledBackground, true);
}

QWidget* CMagicControlUI::control(const QString& name) const {
    return findChild<QWidget*>(name);
}

void CMagicControlUI::SetMagicEnabled(bool on) {
    if (QWidget* option = control(QString::fromLatin1(kEnable))) {
        ui::SetSelected(option, on, false);
    }
    EnableMagicOptions(on);
}

bool CMagicControlUI::IsMagicEnabled() const {
    const QWidget* option = control(QString::fromLatin1(kEnable));
    return option && ui::IsSelected(option);
}

void CMagicControlUI::EnableMagicOptions(bool on) {
    if (QWidget* layout = control(QString::fromLatin1(kOptionsLayout))) {
        layout->setEnabled(on);
    }
}

void CMagicControlUI::SetMagicType(int n) {
    for (int i = 1; i <= kVoices; ++i) {
        if (QWidget* voice = control(voiceName(i))) {
            ui::SetSelected(voice, false, false);
        }
    }
    if (n < 1 || n > kVoices) {
        type_ = 0;
        return;
    }
    if (QWidget* voice = control(voiceName(n))) {
        ui::SetSelected(voice, true, false);
    }
    // Stored even when the voice's button is missing, so MagicType() follows the setting and not
    // the screen.
    type_ = n;
}

}  // namespace halvex::panels
