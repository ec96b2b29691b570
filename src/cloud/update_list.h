// The update list's rules, apart from how its lines are drawn: the look of each state,
// a line's result, the marking after a check, the user's confirmation, the progress
// reports of an external updater and when the settings window may close.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "cloud/cloud_api.h"

namespace halvex::cloud {

// Line states.
namespace linestate {
inline constexpr int kLess = 0;
inline constexpr int kNeedUpdate = 1;
inline constexpr int kNeedUpdateAgain = 2;
inline constexpr int kDownloadWait = 3;
inline constexpr int kDownloading = 4;
inline constexpr int kDownloaded = 5;
inline constexpr int kUpdating = 6;
inline constexpr int kUpdated = 7;
inline constexpr int kFailed = 8;
inline constexpr int kCount = 9;
}  // namespace linestate

struct StateLook {
    const char* textId;
    bool progressShown;
    bool completionMark;
    bool checkable;
    uint32_t nameColour;  // ARGB, normal and checked text of the check box
    uint32_t disabledNameColour;
};

// The look of a state; states outside 0-8 look like 0.
const StateLook& stateLook(int state);

// Status codes of the update area.
namespace status {
inline constexpr int kChecking = 0;
inline constexpr int kHaveUpdate = 1;
inline constexpr int kNoService = 2;
inline constexpr int kUpdating = 3;
inline constexpr int kUpToDate = 4;
inline constexpr int kDownloading = 5;  // the chosen items' files are being downloaded
inline constexpr int kDownloaded = 6;   // followed by where the downloaded file is
}  // namespace status

// Text id of a status code.
const char* statusTextId(int status);

// One line of the list as the rules see it.
class UpdateLine {
public:
    virtual ~UpdateLine() = default;
    virtual int state() const = 0;
    // Setting the state a line has does nothing.
    virtual void setState(int state) = 0;
    virtual void setProgress(int value) = 0;
    virtual void setName(const std::string& name) = 0;
    virtual std::string installedText() const = 0;
    virtual void setInstalledText(const std::string& text) = 0;
    virtual std::string offeredText() const = 0;
    // Empty hides the offered version.
    virtual void setOfferedText(const std::string& text) = 0;
    virtual bool isChecked() const = 0;
    virtual void setChecked(bool checked) = 0;
    virtual void setCheckable(bool checkable) = 0;
    virtual void setPath(const std::string& path) = 0;
};

// First pass of a check: the entry's name, its installed version, state 7, not checkable.
void showEntry(UpdateLine& line, const UpdateEntry& entry);
// Second pass: the line takes the result; a line that is up to date shows no offer.
void showResult(UpdateLine& line, const UpdateResult& result);
// After a check: lines that need an update become checkable and checked, the others
// not checkable. True when any line needs an update.
bool markUpdates(std::span<UpdateLine* const> lines);
// The status a finished check shows; `failures` counts the items without a valid answer.
int finalStatus(bool anyUpdate, int failures);
bool anyChecked(std::span<UpdateLine* const> lines);
// "Update" confirmed: chosen lines wait for the download, the others can no longer be
// chosen. A line whose update failed can be chosen again.
void confirmUpdate(std::span<UpdateLine* const> lines);
// While a line is downloading or being installed the window stays open.
bool mayClose(std::span<UpdateLine* const> lines);

// Progress reports of an external updater (wParam 1 finished, 2 and 3 failed, 4 progress
// with lParam as the value). They apply to the line being updated: the first line that
// waits for or is in an update when a report comes and none is marked; it stays marked
// until it finishes.
class UpdateProgress {
public:
    // Applies a report; returns the status the update area should show when it changes.
    std::optional<int> apply(std::span<UpdateLine* const> lines, int64_t wParam, int64_t lParam);
    int runningLine() const { return running_; }
    void reset() { *this = UpdateProgress{}; }

private:
    int running_ = -1;
    bool failureRecorded_ = false;
};

// Where a line's downloaded file goes: the update folder of the user's cache and a name
// taken from the offered address (or the line's name) that cannot leave it.
std::string installerPath(const std::string& resultName, const std::string& url);

}  // namespace halvex::cloud
