// A colour palette control: a hue and saturation field with a brightness strip beside
// it. The user's picks emit colorChanged; SelectColor does not. With the keyboard the
// arrow keys move the hue (left, right) and the saturation (up, down) and Page Up and
// Page Down the brightness, in steps of 1/50 (1/10 with Shift).
#pragma once

#include <QColor>
#include <QWidget>

namespace halvex::ui {

class ColorPalette : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor color READ GetSelectColor WRITE SelectColor)
public:
    explicit ColorPalette(QWidget* parent = nullptr);

    void SelectColor(const QColor& color);
    QColor GetSelectColor() const;

    // Width of the brightness strip and the gap before it, in pixels.
    static constexpr int kStripWidth = 14;
    static constexpr int kGap = 6;

signals:
    void colorChanged(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    enum class Part { None, Field, Strip };
    QRect fieldRect() const;
    QRect stripRect() const;
    void pick(QPoint pos);

    float hue_ = 0.0f;  // 0..1
    float saturation_ = 1.0f;
    float value_ = 1.0f;
    Part dragging_ = Part::None;
};

}  // namespace halvex::ui
