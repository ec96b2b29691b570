// The background a skin-change record gives a control: a colour, or a picture that
// covers the control (scaled to fill it, cut at the long side), drawn under its children
// and over what the style sheet draws.
#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

namespace halvex::ui {

// Largest picture taken, in pixels per side and in all; larger files are refused rather
// than held in memory at full size.
inline constexpr int kMaxPictureSide = 16384;
inline constexpr qint64 kMaxPictureFileBytes = 64 * 1024 * 1024;

// A picture file read for a background: a skin-relative name or a full path. None when it
// is missing, not a picture Qt can read, too large, or a name that leaves the skin.
std::optional<QImage> readBackgroundPicture(const QString& nameOrPath);

class SkinBackground : public QObject {
    Q_OBJECT
public:
    // Draws for `target` from now on; owned by it.
    explicit SkinBackground(QWidget* target);

    // The style sheet's own background shows again.
    void clear();
    // An invalid colour clears it.
    void setColour(const QColor& colour);
    // False (and nothing changes) when the picture cannot be read.
    bool setImage(const QString& nameOrPath);

    bool isColour() const { return colour_.isValid(); }
    QColor colour() const { return colour_; }
    QString image() const { return image_; }
    bool hasPicture() const { return !picture_.isNull(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void paint();

    QPointer<QWidget> target_;
    QColor colour_;
    QString image_;
    QPixmap picture_;
    QPixmap scaled_;  // picture_ at the size last drawn
};

}  // namespace halvex::ui
