/*
 * Paints a colour or a covering picture behind a widget by filtering its paint events. A
 * SkinBackground is a child of its target and installs itself as the filter on construction. The
 * setters replace the stored background and schedule a repaint through clear; paint then draws
 * from that state and keeps the scaled picture for reuse. Pictures come in through
 * readBackgroundPicture, which checks path, file size and dimensions before decoding.
 */
#include "ui/skin/skin_background.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include "ui/skin/resource_manager.h"
#include "ui/skin/skin_path.h"

namespace halvex::ui {

// A full path is used as it is; any other name must pass skinRelativePath and needs a skin folder
// to be set.
std::optional<QImage> readBackgroundPicture(const QString& nameOrPath) {
    QString path;
    if (QDir::isAbsolutePath(nameOrPath)) {
        path = nameOrPath;
    } else if (const auto relative = skinRelativePath(nameOrPath)) {
        const QString folder = CResourceManager::GetInstance().GetResourcePath();
        if (folder.isEmpty()) {
            return std::nullopt;
        }
        path = folder + QLatin1Char('/') + *relative;
    } else {
        return std::nullopt;
    }
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > kMaxPictureFileBytes) {
        return std::nullopt;
    }
    QImageReader reader(path);
    // Known by its content, not by its name.
    reader.setDecideFormatFromContent(true);
    // Lets an oversized picture be refused before it is decoded: 20000 x 100 fails on width alone.
    // Some formats do not report a size up front, so the decoded image is measured again below.
    const QSize size = reader.size();
    if (!reader.canRead() ||
        (size.isValid() && (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide))) {
        return std::nullopt;
    }
    QImage image = reader.read();
    if (image.isNull() || image.width() > kMaxPictureSide || image.height() > kMaxPictureSide) {
        return std::nullopt;
    }
    return image;
}

SkinBackground::SkinBackground(QWidget* target) : QObject(target), target_(target) {
    if (target) {
        target->installEventFilter(this);
    }
}

void SkinBackground::clear() {
    colour_ = QColor();
    image_.clear();
    picture_ = QPixmap();
    scaled_ = QPixmap();
    if (target_) {
        target_->update();
    }
}

// Setting the colour after clear is enough, since update only queues a paint event and that event
// sees the new value.
void SkinBackground::setColour(const QColor& colour) {
    clear();
    colour_ = colour;
}

bool SkinBackground::setImage(const QString& nameOrPath) {
    // Read before anything is cleared, so a failure leaves the present background in place.
    const auto image = readBackgroundPicture(nameOrPath);
    if (!image) {
        return false;
    }
    clear();
    image_ = nameOrPath;
    picture_ = QPixmap::fromImage(*image);
    return true;
}

bool SkinBackground::eventFilter(QObject* watched, QEvent* event) {
    // Drawn before the control's own painting, which for a plain container draws nothing.
    if (watched == target_ && event->type() == QEvent::Paint) {
        paint();
    }
    // False lets the event go on to the widget, which then paints on top. The painter in paint has
    // ended by then; Qt allows only one active painter per widget.
    return false;
}

// Without a colour or a picture nothing is drawn; a colour takes precedence over a picture.
void SkinBackground::paint() {
    if (!colour_.isValid() && picture_.isNull()) {
        return;
    }
    QPainter painter(target_);
    const QRect area = target_->rect();
    if (colour_.isValid()) {
        painter.fillRect(area, colour_);
        return;
    }
    const qreal ratio = target_->devicePixelRatioF();
    // In device pixels, so the picture stays sharp on scaled screens. A 200 x 100 widget at ratio
    // 1.5 wants 300 x 150; a 400 x 400 picture becomes 300 x 300 and loses 75 rows at top and
    // bottom.
    const QSize want = (QSizeF(area.size()) * ratio).toSize();
    if (scaled_.size() != want) {
        // Covers the control: the picture's short side fits, the long one is cut evenly.
        const QPixmap covered =
            picture_.scaled(want, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        scaled_ = covered.copy((covered.width() - want.width()) / 2,
                               (covered.height() - want.height()) / 2, want.width(), want.height());
    }
    // Set on each paint because the ratio can change while the pixel size stays equal; it makes
    // the pixmap cover the widget's logical size.
    scaled_.setDevicePixelRatio(ratio);
    painter.drawPixmap(area.topLeft(), scaled_);
}

}  // namespace halvex::ui
