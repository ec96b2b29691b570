#include "ui/controls/device_picture.h"

#include <QChildEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>
#include <algorithm>
#include <cstring>

#include "ui/controls/device_key_button.h"

namespace halvex::ui {

namespace {

// A key's dynamic colours: a glow's light, or a lit cap's side, edge and legend.
constexpr int kSourcesPerKey = 3;

}  // namespace

DevicePicture::DevicePicture(QWidget* container) : QWidget(container), container_(container) {
    setObjectName(QStringLiteral("device_picture"));
    // Every pixel is drawn from the captured images, so nothing under it needs painting;
    // the keys below keep the mouse.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    if (container) {
        setGeometry(container->rect());
        container->installEventFilter(this);
    }
    raise();
    show();
}

DevicePicture::~DevicePicture() {
    for (Item& item : items_) {
        if (item.key && item.widget) {
            item.key->setPicture(nullptr);
        }
    }
}

DevicePicture* DevicePicture::of(const QWidget* container) {
    return container ? container->findChild<DevicePicture*>(QString(), Qt::FindDirectChildrenOnly)
                     : nullptr;
}

void DevicePicture::collect() {
    for (Item& item : items_) {
        if (item.key && item.widget) {
            item.key->setPicture(nullptr);
        }
    }
    items_.clear();
    collected_ = true;
    if (!container_) {
        return;
    }
    // Children in stacking order, bottom first; what lies above this widget (the selection
    // band, the keyboard's mark) draws itself over the picture.
    int keys = 0;
    for (QObject* child : container_->children()) {
        if (child == this) {
            break;
        }
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || widget->isWindow()) {
            continue;
        }
        Item item;
        item.widget = widget;
        item.key = qobject_cast<CDeviceKeyButtonUI*>(widget);
        if (item.key) {
            item.key->setPicture(this, static_cast<int>(items_.size()));
            item.firstSource = keys++ * kSourcesPerKey;
        }
        items_.push_back(std::move(item));
    }
    colours_.assign(static_cast<size_t>(keys * kSourcesPerKey), PictureColour{});
    neighboursDue_ = true;
    layerScratch_.reserve(items_.size() * 8);
}

void DevicePicture::keyChanged(CDeviceKeyButtonUI* key, int slot, bool colourOnly) {
    Item* item = collected_ && slot >= 0 && static_cast<size_t>(slot) < items_.size()
                     ? &items_[static_cast<size_t>(slot)]
                     : nullptr;
    if (!item || item->key != key) {
        update();
        return;
    }
    if (colourOnly) {
        item->colourDirty = true;
    } else {
        item->lookDirty = true;
    }
    // A frame changes some hundred keys: the window is asked once, for the rect around
    // them all, when the frame timer is done.
    if (pending_.isEmpty()) {
        QMetaObject::invokeMethod(this, &DevicePicture::askForFrame, Qt::QueuedConnection);
    }
    pending_ |= key->geometry();
}

void DevicePicture::askForFrame() {
    requested_ += pending_;
    update(pending_);
    pending_ = QRect();
}

bool DevicePicture::seen() const {
    if (!isVisible()) {
        return false;
    }
    const QWidget* top = window();
    if (top->isMinimized()) {
        return false;
    }
    if (const QWindow* handle = top->windowHandle(); handle && !handle->isExposed()) {
        return false;
    }
    return !covered_;
}

void DevicePicture::setCovered(bool covered) {
    covered_ = covered;
    checkSeen();
}

void DevicePicture::checkSeen() {
    const bool now = seen();
    if (now != seen_) {
        seen_ = now;
        emit seenChanged(now);
    }
}

void DevicePicture::watchWindow() {
    QWidget* top = window();
    if (top != window_) {
        if (window_) {
            window_->removeEventFilter(this);
        }
        window_ = top;
        top->installEventFilter(this);
    }
    QObject* handle = top->windowHandle();
    if (handle != windowHandle_) {
        if (windowHandle_) {
            windowHandle_->removeEventFilter(this);
        }
        windowHandle_ = handle;
        if (handle) {
            handle->installEventFilter(this);
        }
    }
}

void DevicePicture::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    watchWindow();
    covered_ = window()->property(kCoveredProperty).toBool();
    checkSeen();
}

void DevicePicture::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    checkSeen();
}

bool DevicePicture::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ || watched == windowHandle_) {
        switch (event->type()) {
            case QEvent::WindowStateChange:
            case QEvent::Expose:
            case QEvent::Show:
            case QEvent::Hide:
                // The window's own handler runs first: look once it is done.
                QMetaObject::invokeMethod(this, &DevicePicture::checkSeen, Qt::QueuedConnection);
                break;
            case QEvent::WinIdChange:
                watchWindow();
                break;
            default:
                break;
        }
        return false;
    }
    if (watched == container_) {
        switch (event->type()) {
            case QEvent::Resize:
                setGeometry(container_->rect());
                break;
            case QEvent::ChildAdded:
            case QEvent::ChildRemoved:
                if (static_cast<QChildEvent*>(event)->child() != this) {
                    collected_ = false;
                    update();
                }
                break;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QRect DevicePicture::deviceRect(const QRect& logical) const {
    return QRectF(QPointF(logical.topLeft()) * ratio_, QSizeF(logical.size()) * ratio_)
        .toAlignedRect();
}

bool DevicePicture::prepare(QPainter& painter) {
    QImage::Format format = format_;
    // Drawn in the backing store's own format, so showing a frame is a plain copy.
    if (QPaintEngine* engine = painter.paintEngine()) {
        if (QPaintDevice* device = engine->paintDevice();
            device && device->devType() == QInternal::Image) {
            const QImage::Format target = static_cast<QImage*>(device)->format();
            if (target == QImage::Format_RGB32 || target == QImage::Format_ARGB32_Premultiplied) {
                format = target;
            }
        }
    }
    const qreal ratio = devicePixelRatioF();
    const QSize size = (QSizeF(this->size()) * ratio).toSize();
    if (frame_.size() == size && ratio == ratio_ && format == format_) {
        return false;
    }
    ratio_ = ratio;
    format_ = format;
    for (Item& item : items_) {
        item.lookDirty = true;
        item.device = QRect();
        item.layers.clear();
    }
    base_ = QImage(size, format);
    frame_ = QImage(size, format);
    base_.fill(Qt::black);
    frame_.fill(Qt::black);
    return true;
}

namespace {

bool samePixels(const QImage& a, const QImage& b, const QRect& area) {
    const QRect r = area & a.rect() & b.rect();
    const auto bytes = static_cast<size_t>(r.width()) * 4;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        if (std::memcmp(a.constScanLine(y) + r.left() * 4, b.constScanLine(y) + r.left() * 4,
                        bytes) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

void DevicePicture::capture(const QRegion& wanted) {
    const QRegion region = wanted & rect();
    if (region.isEmpty() || !container_) {
        return;
    }
    ++counters_.captures;
    // What was there before, to see which keys stand on something new.
    const QImage before = base_;
    const QPoint at = region.boundingRect().topLeft();
    {
        QPainter painter(&base_);
        painter.scale(ratio_, ratio_);
        painter.setClipRegion(region);
        // What lies under the container, each widget from the window down painting only
        // itself, then the container's own background.
        std::vector<QWidget*> chain;
        for (QWidget* w = container_; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
            chain.push_back(w);
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            QWidget* w = *it;
            w->render(&painter, at, region.translated(mapTo(w, QPoint(0, 0))),
                      w->isWindow() ? QWidget::DrawWindowBackground : QWidget::RenderFlags());
        }
    }
    QRegion device;
    for (const QRect& r : region) {
        device += deviceRect(r);
    }
    // The other children, each as a picture of its own.
    QRegion renewed;
    QRegion keys;
    for (Item& item : items_) {
        if (!item.widget || !region.intersects(item.widget->geometry())) {
            continue;
        }
        if (item.key) {
            if (!item.widget->isHidden()) {
                keys += deviceRect(item.widget->geometry());
            }
            continue;
        }
        const QRect area = item.widget->geometry();
        PictureLayer layer;
        const QRect placed = deviceRect(area);
        if (!item.widget->isHidden() && !placed.isEmpty()) {
            layer.image = QImage(placed.size(), QImage::Format_ARGB32_Premultiplied);
            layer.image.fill(Qt::transparent);
            layer.at = placed.topLeft();
            QPainter child(&layer.image);
            child.translate(-QPointF(layer.at));
            child.scale(ratio_, ratio_);
            child.translate(area.topLeft());
            item.widget->render(&child, QPoint(), QRegion(), QWidget::DrawChildren);
        }
        const bool same = item.layers.size() == (layer.image.isNull() ? 0u : 1u) &&
                          item.device == placed &&
                          (layer.image.isNull() || item.layers[0].image == layer.image);
        if (!same) {
            renewed += item.device.united(placed);
            item.layers.clear();
            if (!layer.image.isNull()) {
                item.layers.push_back(std::move(layer));
            }
            item.device = placed;
        }
    }
    // Outside the keys the frame is the base and those pictures; the keys' own rects are
    // worked out again only where something under them or their own look changed.
    {
        QPainter painter(&frame_);
        painter.setClipRegion(device - keys);
        painter.drawImage(QPoint(0, 0), base_);
        for (const Item& item : items_) {
            if (!item.key && !item.layers.empty()) {
                painter.drawImage(item.layers[0].at, item.layers[0].image);
            }
        }
    }
    for (Item& item : items_) {
        if (!item.key || !item.widget || !region.intersects(item.widget->geometry())) {
            continue;
        }
        if (item.key->lookState() != item.state || renewed.intersects(item.device) ||
            !samePixels(before, base_, item.device)) {
            item.lookDirty = true;
        }
    }
}

void DevicePicture::describe(Item& item) {
    item.layers.clear();
    item.device = QRect();
    if (!item.key || !item.widget || item.widget->isHidden()) {
        if (item.key) {
            item.state = item.key->lookState();
        }
        return;
    }
    const QRect area = item.widget->geometry();
    item.device = deviceRect(area);
    item.state = item.key->lookState();
    item.key->describeLook(item.layers, area.topLeft(), ratio_, item.firstSource);
}

void DevicePicture::build(Item& item) {
    // A pixel belongs to the first key whose rect holds it (a light, before the cap laid
    // on it), so each is worked out, and recomputed at each frame, once.
    QRegion owned(item.device);
    for (const Item& other : items_) {
        if (&other == &item) {
            break;
        }
        if (other.key && other.device.intersects(item.device)) {
            owned -= other.device;
        }
    }
    if (owned.isEmpty()) {
        item.program.clear();
        return;
    }
    layerScratch_.clear();
    for (const Item& other : items_) {
        if (!other.device.intersects(item.device)) {
            continue;
        }
        for (const PictureLayer& layer : other.layers) {
            layerScratch_.push_back(&layer);
        }
    }
    item.program.build(owned, base_, layerScratch_, frame_);
    ++counters_.programs;
}

void DevicePicture::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    ++counters_.frames;
    const uint64_t builtBefore = counters_.programs;
    const bool fresh = prepare(painter);
    if (!collected_) {
        collect();
        requested_ = QRegion();
        capture(rect());
    } else {
        // Whatever the window repaints beyond what the keys asked for may have changed
        // underneath: an expose, a new background, a key pressed or hovered.
        const QRegion foreign = fresh ? QRegion(rect()) : event->region() - requested_;
        requested_ = QRegion();
        capture(foreign);
    }

    // Keys whose look changed are described again, and every key whose rect meets theirs
    // is worked out again; a key whose colours changed has the programs holding its
    // pixels (its own and its neighbours') recomputed.
    std::vector<QRect>& changed = changedScratch_;
    changed.clear();
    for (Item& item : items_) {
        if (item.key && item.lookDirty) {
            const QRect before = item.device;
            describe(item);
            if (item.device != before) {
                neighboursDue_ = true;
            }
            changed.push_back(before.united(item.device));
        }
    }
    if (neighboursDue_) {
        neighboursDue_ = false;
        for (Item& item : items_) {
            item.neighbours.clear();
            for (size_t i = 0; item.key && i < items_.size(); ++i) {
                if (items_[i].key && items_[i].device.intersects(item.device)) {
                    item.neighbours.push_back(static_cast<int>(i));
                }
            }
        }
    }
    for (Item& item : items_) {
        if (!item.key || !(item.lookDirty || item.colourDirty)) {
            continue;
        }
        item.key->lookColours(
            std::span(colours_).subspan(static_cast<size_t>(item.firstSource), kSourcesPerKey));
        if (item.colourDirty) {
            for (int n : item.neighbours) {
                items_[static_cast<size_t>(n)].applyDue = true;
            }
        }
    }
    for (Item& item : items_) {
        if (!item.key) {
            continue;
        }
        const bool rebuild =
            !changed.empty() && std::any_of(changed.begin(), changed.end(), [&](const QRect& r) {
                return r.intersects(item.device) || r == item.device;
            });
        if (rebuild) {
            build(item);
        }
        if (rebuild || item.applyDue) {
            item.program.apply(colours_, frame_);
            counters_.litPixels += item.program.litPixels();
        }
        item.lookDirty = false;
        item.colourDirty = false;
        item.applyDue = false;
    }

    if (counters_.programs != builtBefore) {
        PixelProgram::releaseScratch();
    }
    for (const QRect& r : event->region()) {
        painter.drawImage(QRectF(r), frame_, QRectF(deviceRect(r)));
    }
}

}  // namespace halvex::ui
