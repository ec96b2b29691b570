#include "ui/music_wnd.h"

#include <QAbstractSlider>
#include <QKeyEvent>
#include <QLayout>
#include <algorithm>

#include "platform/trace.h"
#include "ui/dialogs/dialog_messages.h"
#include "ui/skin/control_name.h"
#include "ui/skin/control_style.h"
#include "ui/skin/controls.h"

namespace halvex::audio {

namespace {

constexpr const char* kSliders[3] = {"audio_r_slider", "audio_g_slider", "audio_b_slider"};

QString optionName(int style) {
    return QStringLiteral("audio_select_tab") + QString::number(style + 1);
}

QString editName(int style) {
    return QStringLiteral("audio_edit_name") + QString::number(style + 1);
}

// The style of a control name ending in 1-4 after `prefix`; -1 for other names.
int styleOf(const QString& name, const char* prefix) {
    const ui::ControlName parts = ui::splitControlName(name);
    if (parts.prefix != QLatin1String(prefix) || !parts.index || *parts.index < 1 ||
        *parts.index > kAudioStyles) {
        return -1;
    }
    return *parts.index - 1;
}

}  // namespace

void CMusicWnd::SetDPI(int dpi) {
    GetPaintManager().SetDPI(ui::CPaintManagerUI::SkinDPIOr96(dpi, "MUSIC_WND DPI SET ERROR"));
}

void CMusicWnd::fill() {
    for (const char* name : kSliders) {
        if (auto* slider = qobject_cast<QAbstractSlider*>(FindControl(QString::fromLatin1(name)))) {
            const QSignalBlocker quiet(slider);
            slider->setRange(0, kStyleSteps - 1);
        }
    }
    const int chosen = record_.style % kAudioStyles;
    if (QWidget* option = FindControl(optionName(chosen))) {
        ui::SetSelected(option, true, false);
        // The focus starts on the chosen style, not in the first name box, whose frame
        // would make style 1 look chosen.
        option->setFocus(Qt::OtherFocusReason);
    }
    showStyle(chosen);
    for (int s = 0; s < kAudioStyles; ++s) {
        showSwatch(s);
        if (QWidget* edit = FindControl(editName(s))) {
            ui::SetText(edit, QString::fromStdString(record_.names[static_cast<size_t>(s)]));
        }
    }
}

void CMusicWnd::showSwatch(int style) {
    // Each option shows its style's colour, the ten steps spread over 0-255.
    QWidget* option = FindControl(optionName(style));
    if (!option) {
        return;
    }
    const auto& colour = record_.colours[static_cast<size_t>(style)];
    const auto level = [](uint8_t step) { return std::min<int>(step, kStyleSteps - 1) * 255 / 9; };
    ui::setControlColor(option, ui::kBkColor,
                        QColor(level(colour[0]), level(colour[1]), level(colour[2])));
}

void CMusicWnd::showStyle(int style) {
    const auto& colour = record_.colours[static_cast<size_t>(style)];
    for (int c = 0; c < 3; ++c) {
        if (auto* slider =
                qobject_cast<QAbstractSlider*>(FindControl(QString::fromLatin1(kSliders[c])))) {
            const QSignalBlocker quiet(slider);
            slider->setValue(colour[static_cast<size_t>(c)]);
        }
    }
}

int CMusicWnd::selectedStyle() const {
    for (int s = 0; s < kAudioStyles; ++s) {
        const QWidget* option = FindControl(optionName(s));
        if (option && ui::IsSelected(option)) {
            return s;
        }
    }
    return 0;
}

void CMusicWnd::nameEdited(int style) {
    QWidget* edit = FindControl(editName(style));
    if (!edit) {
        return;
    }
    std::string name = ui::GetText(edit).toStdString();
    if (name.empty()) {
        name = DefaultStyleName(style);
        ui::SetText(edit, QString::fromStdString(name));
    }
    record_.names[static_cast<size_t>(style)] = name;
}

qintptr CMusicWnd::HandleMessage(const ui::WindowMessage& msg, bool& handled) {
    if (msg.message == ui::kMsgLanguageChanged) {
        // The skin's texts followed already; the longer or shorter ones want room.
        handled = true;
        if (QLayout* box = layout()) {
            box->activate();
        }
        update();
        return 0;
    }
    return WindowImplBase::HandleMessage(msg, handled);
}

void CMusicWnd::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        Close(0);
        return;
    }
    WindowImplBase::keyPressEvent(event);
}

void CMusicWnd::Notify(ui::Notification& msg) {
    const QString name = msg.senderName();
    if (msg.type == QLatin1String(ui::notify::kWindowInit)) {
        fill();
    } else if (msg.type == QLatin1String(ui::notify::kClick)) {
        if (name == QLatin1String("okbtn")) {
            Close(kOk);
        } else if (name == QLatin1String("closebtn")) {
            Close(0);
        }
    } else if (msg.type == QLatin1String(ui::notify::kSelectChanged) && msg.wParam != 0) {
        if (const int style = styleOf(name, "audio_select_tab"); style >= 0) {
            record_.style = static_cast<uint8_t>(style);
            showStyle(style);
        }
    } else if (msg.type == QLatin1String(ui::notify::kValueChanged) ||
               msg.type == QLatin1String(ui::notify::kMoveValueChanged)) {
        for (int c = 0; c < 3; ++c) {
            if (name == QLatin1String(kSliders[c])) {
                // While dragged the notification carries the value; afterwards the slider.
                const auto* slider = qobject_cast<const QAbstractSlider*>(msg.sender);
                const bool moving = msg.type == QLatin1String(ui::notify::kMoveValueChanged);
                const int value =
                    moving || !slider ? static_cast<int>(msg.wParam) : slider->value();
                const int style = selectedStyle();
                record_.colours[static_cast<size_t>(style)][static_cast<size_t>(c)] =
                    static_cast<uint8_t>(std::clamp(value, 0, kStyleSteps - 1));
                showSwatch(style);
            }
        }
    } else if (msg.type == QLatin1String(ui::notify::kKillFocus)) {
        if (const int style = styleOf(name, "audio_edit_name"); style >= 0) {
            nameEdited(style);
        }
    }
}

}  // namespace halvex::audio
