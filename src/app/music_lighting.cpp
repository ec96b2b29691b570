/*
 * Keeps the music lighting style in a file and lets the user edit it in a modal window. Loading,
 * restoring the defaults and confirming the window each end in offerColour, which passes the
 * colour derived from the current record to the receiver, if one is set. The window works on a
 * record handed to it, so the file changes only after it closes with kOk.
 */
#include "app/music_lighting.h"

#include "platform/trace.h"
#include "profile/data_paths.h"
#include "ui/skin/window_impl_base.h"

namespace halvex::app {

namespace {

void note(const std::string& text) {
    trace::line(trace::Category::Ui, text);
}

}  // namespace

MusicLighting::MusicLighting(ui::WindowImplBase& owner)
    : owner_(owner),
      file_(profile::UserDataDir() + audio::kAudioStyleFileName,
            profile::DefaultDataDir() + audio::kAudioStyleFileName) {}

MusicLighting::~MusicLighting() {
    close();
}

void MusicLighting::load() {
    const auto source = file_.Load();
    if (source != audio::AudioStyleFile::Source::User) {
        note(source == audio::AudioStyleFile::Source::Default
                 ? "audio style file rebuilt from the default copy"
                 : "no usable audio style file");
    }
    offerColour();
}

void MusicLighting::restoreDefaults() {
    file_.RestoreDefaults();
    offerColour();
}

void MusicLighting::open() {
    if (window_) {
        return;
    }
    auto* window = new audio::CMusicWnd();  // deleted when it closes
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowModality(Qt::ApplicationModal);
    window->SetDPI(owner_.GetPaintManager().GetDPI());
    window->SetRecord(file_.Record());
    window_ = window;
    connect(window, &ui::WindowImplBase::closed, this, &MusicLighting::closed);
    if (!window->Create(&owner_, QStringLiteral("MusicWnd"), audio::CMusicWnd::kStyle,
                        audio::CMusicWnd::kExStyle, 0, 0, audio::CMusicWnd::kWidth,
                        audio::CMusicWnd::kHeight)) {
        note("music window did not build");
        delete window;
        return;
    }
    window->CenterWindow();
}

void MusicLighting::close() {
    if (window_) {
        window_->Close(0);
    }
}

// The window is found through sender(), so this must run from the closed signal; called directly,
// it would get null and return.
void MusicLighting::closed(int result) {
    const auto* window = qobject_cast<audio::CMusicWnd*>(sender());
    if (result != audio::CMusicWnd::kOk || !window) {
        return;  // cancelled: the record and the file stay as they were
    }
    const audio::AudioStyleRecord record = window->Record();
    // A failed save is noted but does not stop the offer that follows, which uses whatever record
    // file_ then holds.
    if (!file_.Save(record)) {
        note("audio style file not saved");
    }
    offerColour();
}

void MusicLighting::offerColour() {
    if (!receiver_) {
        return;
    }
    if (receiver_(audio::OfferedColour(file_.Record()))) {
        note("2222222222");
    }
}

}  // namespace halvex::app
