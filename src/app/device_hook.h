// The program's input hook: while installed, every key and mouse button of the desktop is
// seen (and keys are kept from other programs) and handed, on the user-interface thread,
// to the handler with the message the hook mode gives it.
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <string>

#include "app/registered_messages.h"
#include "platform/input_hook.h"
#include "ui/skin/ui_handover.h"

namespace halvex::app {

class CDeviceHook : public QObject {
    Q_OBJECT
public:
    using CaptureFactory = std::function<std::unique_ptr<platform::InputCapture>()>;
    using Handler = std::function<void(const HookMessage&, const platform::InputRecord&)>;

    // `factory` makes the source of input; the X11 one on DISPLAY when empty.
    explicit CDeviceHook(CaptureFactory factory = {}, QObject* parent = nullptr);
    ~CDeviceHook() override;

    void setHandler(Handler handler) { handler_ = std::move(handler); }

    // Starts observing (when not yet) in `mode`, keeping keys from other programs with
    // `window` holding the focus. False when the desktop cannot be observed: the reason is
    // traced once, and keys and buttons that reach this program's own windows are taken
    // instead, so recording still works inside them.
    bool Install(int mode, uint64_t window);
    bool Remove();
    bool installed() const { return mode_ != 0; }
    int mode() const { return mode_; }
    const std::string& lastError() const { return error_; }
    // Whether only this program's own windows are observed.
    bool ownWindowsOnly() const { return ownWindows_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void deliver(const platform::InputRecord& record);

    CaptureFactory factory_;
    ui::UiMailbox mailbox_;  // declared before the capture, which posts to it
    std::unique_ptr<platform::InputCapture> capture_;
    Handler handler_;
    int mode_ = 0;
    bool started_ = false;
    bool reported_ = false;
    bool ownWindows_ = false;
    platform::InputRecordMapper ownMapper_;
    std::string error_;
};

}  // namespace halvex::app
