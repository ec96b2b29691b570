// Turns the Qt signals of each control kind into skin notifications of its manager.
//
// Buttons: "click" (and "dbclick" on a double click). Options (checkable buttons): also
// "selectchanged" on every change of state, wParam 1 when selected. Sliders: the user's
// dragging sends "movevaluechanged", the end of a drag and every other user step
// "valuechanged"; values the program sets send nothing. Combos: "itemselect" for the
// user's choice (wParam the index, lParam the previous one). Lists: "itemselect" on a
// change of the current row, "itemclick", "itemactivate". Edits: "textchanged" for the
// user's typing, "return", "setfocus", "killfocus". Colour palettes: "colorchanged".
// Controls with the "menu" property: "menu" on a context-menu request (wParam, lParam the
// global position).
#pragma once

#include <QObject>
#include <QWidget>

namespace halvex::ui {

class CPaintManagerUI;

class ControlBinder : public QObject {
    Q_OBJECT
public:
    explicit ControlBinder(CPaintManagerUI* manager);

    // Idempotent: a control is wired once.
    void bind(QWidget* control);
    // Resolves the language ids of the actions under top.
    void applyActionTexts(QObject* top);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void send(QWidget* control, const char* type, qintptr wParam = 0, qintptr lParam = 0);

    CPaintManagerUI* manager_;
};

}  // namespace halvex::ui
