// The main window's music-lighting styles: the audio style file loaded at start-up, the
// music window (one at a time), saving on OK, restoring the defaults with a profile
// reset, and offering the chosen style's colour to an outside music-light receiver.
#pragma once

#include <QObject>
#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "audio/audio_style.h"
#include "ui/music_wnd.h"

namespace halvex::ui {
class WindowImplBase;
}

namespace halvex::app {

class MusicLighting : public QObject {
    Q_OBJECT
public:
    // Takes the ten values of the chosen style; false when the receiver did not take them.
    using Receiver = std::function<bool(const std::array<int32_t, 10>& values)>;

    explicit MusicLighting(ui::WindowImplBase& owner);
    ~MusicLighting() override;

    // The user's "AudioFile.json" in the user data folder, rebuilt from the default copy
    // in the shipped data when it gives nothing; then the colour is offered.
    void load();
    // The default copy replaces the user's file, which is loaded again.
    void restoreDefaults();
    // Opens the music window over the owner; does nothing while it is open. On OK the
    // window's record is offered, stored and saved.
    void open();
    void close();

    audio::CMusicWnd* window() const { return window_.data(); }
    const audio::AudioStyleRecord& record() const { return file_.Record(); }
    const audio::AudioStyleFile& file() const { return file_; }
    // The outside receiver; none by default, and nothing in the program sets one.
    void setReceiver(Receiver receiver) { receiver_ = std::move(receiver); }

private:
    void closed(int result);
    void offerColour();

    ui::WindowImplBase& owner_;
    audio::AudioStyleFile file_;
    QPointer<audio::CMusicWnd> window_;
    Receiver receiver_;
};

}  // namespace halvex::app
