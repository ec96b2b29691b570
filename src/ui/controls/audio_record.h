// The spectrum view control: a label that draws 500 values on the spectrum's 0-8192
// scale as black bars rising from the bottom of a white field, two pixels apart. It is
// made with a ramp (value i is i for the first 256 values, 0 after) and nothing writes
// other values to it, so it always shows that ramp.
#pragma once

#include <QLabel>
#include <array>
#include <cstdint>

namespace halvex::ui {

class CAudioRecordUI : public QLabel {
    Q_OBJECT
public:
    static constexpr char kClassName[] = "AudioRecord";
    static constexpr char kFactoryName[] = "CAudioRecordUI";
    static constexpr int kValueCount = 500;
    static constexpr int kScale = 8192;

    explicit CAudioRecordUI(QWidget* parent = nullptr);

    const std::array<int32_t, kValueCount>& values() const { return values_; }

protected:
    // The field and the bars first, in place of a background colour; the label's own
    // painting (text, frame) follows.
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<int32_t, kValueCount> values_{};
};

}  // namespace halvex::ui
