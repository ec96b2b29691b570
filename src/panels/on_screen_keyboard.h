// The on-screen keyboard of the key-assignment panel: a key clicked here stands for the
// same key pressed on the real keyboard while the key box waits for one.
#pragma once

#include <QPushButton>
#include <QString>
#include <QWidget>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace halvex::panels {

// Where a key sits on the picture, in quarters of a key's width. The key is named by its row
// of the key code table; an empty name leaves a gap.
struct KeyPlace {
    std::string_view name;
    int width = 4;
    int height = 1;  // in rows
};

class OnScreenKeyboard : public QWidget {
    Q_OBJECT
public:
    using Translate = std::function<QString(std::string_view)>;

    // The picture, row by row: main block, navigation keys, keypad, then the keys only
    // other layouts have.
    static std::span<const std::span<const KeyPlace>> Layout();

    OnScreenKeyboard(Translate translate, QWidget* parent = nullptr);

    // The button of a key-table row's name; none when the picture lacks it.
    QPushButton* keyButton(std::string_view name) const;
    // Marks the key of that key-table row as chosen (-1: none).
    void markKey(int row);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A key was clicked: its row of the key code table.
    void keyClicked(int row);

protected:
    void resizeEvent(QResizeEvent* event) override;
    // A new language: the keys take their names in it.
    void changeEvent(QEvent* event) override;

private:
    struct Key {
        QPushButton* button = nullptr;  // owned by this widget
        int row = -1;                   // of the key code table
        int x = 0;                      // in quarters
        int line = 0;
        int width = 4;
        int height = 1;
        QString text;
    };
    void nameKeys();
    void place();

    Translate translate_;
    std::vector<Key> keys_;
    bool placed_ = false;
    int quarters_ = 0;  // width of the whole picture
    int lines_ = 0;
};

}  // namespace halvex::panels
