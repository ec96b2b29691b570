// The picture of a device's keys: holds the key buttons as direct children at fixed
// places and selects them with a rubber band dragged from the space between them.
#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>

namespace halvex::ui {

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

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void showBand();

    QPoint anchor_;
    QRect band_;
    bool armed_ = false;
    bool active_ = false;
    QWidget* bandView_ = nullptr;  // owned as a child; drawn above the keys
};

}  // namespace halvex::ui
