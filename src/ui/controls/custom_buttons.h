// Smaller controls of the program's own that skin files name: image buttons with and
// without a delete mark, the blinking record indicator, the ring progress, the host of a
// separate window, and two list elements.
//
// Skin properties (images are skin-relative names):
// - CHandImgButtonUI: "handimage" drawn over the button, "deletenormalimage" and
//   "deletehotimage" for the delete mark in its bottom right corner.
// - CHandImgSelectButtonUI: "handimage" drawn into the button; its cursor by name through
//   setCursorName (a skin file gives Qt's own "cursor" property a cursorShape).
// - CRedioMacroButtonUI: "redioimage", pulsed while recording.
// - CCircleProgressUI: "bkcolor" for the ring's track, "forecolor" for its value.
#pragma once

#include <QBasicTimer>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <optional>

namespace halvex::ui {

// The named cursors "cursor" may give; none for an unknown name.
std::optional<Qt::CursorShape> cursorByName(const QString& name);

// An image button with a delete mark: a click on the mark (while deleting is allowed)
// sends "click_handdelete" instead of a click. Entering and leaving send "msenter" and
// "msleave".
class CHandImgButtonUI : public QPushButton {
    Q_OBJECT
public:
    static constexpr char kClassName[] = "HandImgButton";
    static constexpr char kFactoryName[] = "CHandImgButtonUI";
    static constexpr char kDeleteNotify[] = "click_handdelete";

    explicit CHandImgButtonUI(QWidget* parent = nullptr);

    void setDeleteAllowed(bool allowed);
    bool deleteAllowed() const { return deleteAllowed_; }
    // The delete mark: 20 x 20, its left edge 30 and its top 29 units in from the right and
    // bottom edges, every length scaled by the window's DPI.
    QRect deleteRect() const;
    bool isHot() const { return hot_; }

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap hand_;
    QPixmap deleteNormal_;
    QPixmap deleteHot_;
    bool deleteAllowed_ = true;
    bool hot_ = false;
    bool pressedHere_ = false;
};

// An image button whose picture is drawn into it (only the part that fits when the
// button is smaller than the picture), with a cursor of its own.
class CHandImgSelectButtonUI : public QPushButton {
    Q_OBJECT
public:
    static constexpr char kClassName[] = "HandImgSelectButton";
    static constexpr char kFactoryName[] = "CHandImgSelectButtonUI";

    explicit CHandImgSelectButtonUI(QWidget* parent = nullptr);

    // The part of the picture drawn: all of it, or the top left part the button holds.
    QRect sourceRect() const;
    // "arrow", "ibeam", "wait", "cross", "uparrow", "size", "icon", "sizenwse", "sizenesw",
    // "sizewe", "sizens", "sizeall", "no" or "hand"; another name restores the default.
    void setCursorName(const QString& name);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap hand_;
};

// The record indicator of the macro editor: while recording, a 50 ms timer pulses
// "redioimage" between fades 80 and 255 in steps of 20.
class CRedioMacroButtonUI : public QPushButton {
    Q_OBJECT
public:
    static constexpr char kClassName[] = "RedioMacroButton";
    static constexpr char kFactoryName[] = "CRedioMacroButtonUI";
    static constexpr int kIntervalMs = 50;

    explicit CRedioMacroButtonUI(QWidget* parent = nullptr);

    void setRecording(bool recording);
    bool isRecording() const { return timer_.isActive(); }
    int fade() const { return fade_; }
    // One tick of the pulse (the timer calls it).
    void step();

protected:
    bool event(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QBasicTimer timer_;
    QPixmap image_;
    int fade_ = 255;
    bool rising_ = false;
};

// A ring progress: the track in the background colour, a pie from twelve o'clock for the
// value in the foreground colour, and a white disc inset by 10 pixels over both.
class CCircleProgressUI : public QProgressBar {
    Q_OBJECT
public:
    static constexpr char kClassName[] = "CircleProgress";
    static constexpr char kFactoryName[] = "CCircleProgressUI";
    static constexpr char kForeColor[] = "forecolor";

    explicit CCircleProgressUI(QWidget* parent = nullptr);

    // The pie's sweep in degrees for the current value.
    double sweepDegrees() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Hosts a separate window: the window shows, hides and moves with the control.
class CWndUI : public QWidget {
    Q_OBJECT
public:
    static constexpr char kClassName[] = "Wnd";
    static constexpr char kFactoryName[] = "CWndUI";

    explicit CWndUI(QWidget* parent = nullptr);
    ~CWndUI() override;

    // The hosted window; not owned.
    void attach(QWidget* window);
    QWidget* attached() const { return window_.data(); }

protected:
    bool event(QEvent* event) override;

private:
    void follow();

    QPointer<QWidget> window_;
};

// A list element holding "XML/CustomControlXML/ComboEditElementItem.xml": the labels
// "text1" and "text2" and the edit "delay_edit".
class CComboEditContainerElementUI : public QWidget {
    Q_OBJECT
public:
    static constexpr char kClassName[] = "ComboEditContainerElement";
    static constexpr char kFactoryName[] = "CComboEditContainerElementUI";
    static constexpr char kSkinFile[] = "XML/CustomControlXML/ComboEditElementItem.xml";

    explicit CComboEditContainerElementUI(QWidget* parent = nullptr);

    QWidget* content() const { return content_; }

private:
    QWidget* content_ = nullptr;  // owned as a child
};

// A list element of shared profiles: activating it sends "itemactivate", a context-menu
// request "menu".
class CCloudShareListItemUI : public QWidget {
    Q_OBJECT
public:
    static constexpr char kClassName[] = "CloudShareListItemUI";
    static constexpr char kFactoryName[] = "CCloudShareListItemUI";

    explicit CCloudShareListItemUI(QWidget* parent = nullptr);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};

// The creator of one of these controls by factory name; empty for other names.
std::function<QWidget*(QWidget*)> customButtonCreator(const QString& className);

}  // namespace halvex::ui
