// The picture of a device's keys: holds the key buttons as direct children at fixed
// places and selects them with a rubber band dragged from the space between them. With
// the keyboard the arrow keys move a mark to the nearest key in their direction and the
// space bar or Enter clicks the marked key.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>

namespace halvex::ui {

class CDeviceKeyButtonUI;

class CSelectPanelUI : public QWidget {
    Q_OBJECT
public:
    static constexpr char kClassName[] = "SelectPanel";
    static constexpr char kFactoryName[] = "CSelectPanelUI";
    // Sent when the button is released after a drag, whatever the band touched.
    static constexpr char kSelectEnd[] = "click_select_end";

    explicit CSelectPanelUI(QWidget* parent = nullptr);

    static bool isSelectPanel(const QObject* object);

    // The band of the drag in progress or of the last one, in panel coordinates.
    QRect selectionRect() const { return band_; }
    bool isSelecting() const { return active_; }
    // The key the keyboard has marked; null before the first arrow key.
    CDeviceKeyButtonUI* markedKey() const { return marked_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showBand();
    // The nearest key from the marked one in direction (dx, dy); the top left key when
    // none is marked.
    CDeviceKeyButtonUI* nextKey(int dx, int dy) const;
    void showMark();

    QPoint anchor_;
    QRect band_;
    bool armed_ = false;
    bool active_ = false;
    QWidget* bandView_ = nullptr;  // owned as a child; drawn above the keys
    QPointer<CDeviceKeyButtonUI> marked_;
    QWidget* markView_ = nullptr;  // owned as a child; drawn above the keys
};

}  // namespace halvex::ui
