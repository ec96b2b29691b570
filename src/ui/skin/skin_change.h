// The process-wide skin-change broadcast: a new background colour or picture chosen for
// the windows reaches every receiver that registered for it.
#pragma once

#include <QRgb>
#include <QString>
#include <vector>

namespace halvex::ui {

struct SkinChangedParam {
    bool isColour = false;
    QRgb colour = 0;  // 0xAARRGGBB
    QString image;    // skin-relative name or full path of a picture
    bool operator==(const SkinChangedParam&) const = default;
};

class ISkinChangedReceiver {
public:
    virtual ~ISkinChangedReceiver() = default;
    virtual void Receive(const SkinChangedParam& param) = 0;
};

class CSkinChangedBroadcaster {
public:
    // Created on first use; lives until the process ends.
    static CSkinChangedBroadcaster& Instance();

    // A receiver is called until it is removed; remove one before it is destroyed.
    void AddReceiver(ISkinChangedReceiver* receiver);
    void RemoveReceiver(ISkinChangedReceiver* receiver);
    // Calls every receiver with its own copy of the record.
    void Broadcast(const SkinChangedParam& param);

private:
    std::vector<ISkinChangedReceiver*> receivers_;
};

}  // namespace halvex::ui
