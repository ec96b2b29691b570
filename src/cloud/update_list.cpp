#include "cloud/update_list.h"

#include <array>

#include "cloud/update_download.h"

namespace halvex::cloud {

namespace {

// Colours are ARGB; the leading FF makes each one fully opaque.
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kGrey = 0xFF666666;
constexpr uint32_t kBlue = 0xFF0099FF;
constexpr uint32_t kDarkBlue = 0xFF0078C8;

// Indexed by line state, so the rows must stay in the order of the linestate values: row 3 is
// kDownloadWait, row 8 kFailed. A row too many does not compile, but a missing one would be filled
// with zeros and leave a null text id.
constexpr std::array<StateLook, linestate::kCount> kLooks = {{
    {"LessUpdateText", false, false, false, kWhite, kGrey},
    {"NeedUpdateText", false, false, true, kBlue, kDarkBlue},
    {"NeedUpdateText", false, false, true, kBlue, kDarkBlue},
    {"DownloadWaitText", false, false, false, kBlue, kDarkBlue},
    {"DownloadIngText", true, false, false, kBlue, kDarkBlue},
    {"DownloadOkText", false, true, false, kBlue, kDarkBlue},
    {"UpdateIngText", true, false, false, kBlue, kDarkBlue},
    {"UpdateOkText", false, false, false, kWhite, kGrey},
    {"UpdateFailText", false, false, true, kBlue, kDarkBlue},
}};

// Everything but kUpdated and kLess counts, so a failed line (8) is offered again just like one
// that needs an update (1 or 2).
bool needsUpdate(int state) {
    return state != linestate::kUpdated && state != linestate::kLess;
}

// A range test over states 3 to 6, which relies on the waiting, downloading, downloaded and
// updating states keeping consecutive numbers.
bool inUpdate(int state) {
    return state >= linestate::kDownloadWait && state <= linestate::kUpdating;
}

}  // namespace

const StateLook& stateLook(int state) {
    // Clamped before the lookup, as the array index below is not checked.
    if (state < 0 || state >= linestate::kCount) {
        state = linestate::kLess;
    }
    return kLooks[static_cast<size_t>(state)];
}

const char* statusTextId(int code) {
    switch (code) {
        case status::kHaveUpdate:
            return "HaveUpdateInfoText";
        case status::kNoService:
            return "NoUpdateInfoText";
        case status::kUpdating:
            return "ISUpdateINGText";
        case status::kUpToDate:
            return "UpdateIsLastText";
        case status::kDownloading:
            return "DownloadingInfoText";
        case status::kDownloaded:
            return "DownloadSavedInfoText";
        default:
            return "GetUpdateInfoText";
    }
}

void showEntry(UpdateLine& line, const UpdateEntry& entry) {
    line.setName(entry.listName);
    line.setOfferedText({});
    line.setInstalledText(entryVersionText(entry));
    line.setState(linestate::kUpdated);
    line.setPath({});
    line.setCheckable(false);
}

void showResult(UpdateLine& line, const UpdateResult& result) {
    line.setName(result.name);
    line.setOfferedText(result.state == linestate::kUpdated ? std::string()
                                                            : result.latestVersionText);
    line.setInstalledText(result.currentVersionText);
    line.setState(result.state);
    line.setPath(result.path);
    line.setCheckable(false);
}

// Returns what finalStatus takes as anyUpdate. Lines are made checkable before they are checked.
bool markUpdates(std::span<UpdateLine* const> lines) {
    bool any = false;
    for (UpdateLine* line : lines) {
        if (needsUpdate(line->state())) {
            line->setCheckable(true);
            line->setChecked(true);
            any = true;
        } else {
            line->setCheckable(false);
        }
    }
    return any;
}

int finalStatus(bool anyUpdate, int failures) {
    if (anyUpdate) {
        return status::kHaveUpdate;
    }
    // "Everything is up to date" only when every item was answered.
    return failures > 0 ? status::kNoService : status::kUpToDate;
}

bool anyChecked(std::span<UpdateLine* const> lines) {
    for (const UpdateLine* line : lines) {
        if (line->isChecked()) {
            return true;
        }
    }
    return false;
}

void confirmUpdate(std::span<UpdateLine* const> lines) {
    for (UpdateLine* line : lines) {
        const int state = line->state();
        if (state != linestate::kNeedUpdate && state != linestate::kNeedUpdateAgain &&
            state != linestate::kFailed) {
            continue;
        }
        if (line->isChecked()) {
            line->setState(linestate::kDownloadWait);
        } else {
            line->setCheckable(false);
        }
    }
}

bool mayClose(std::span<UpdateLine* const> lines) {
    for (const UpdateLine* line : lines) {
        const int state = line->state();
        if (state != linestate::kNeedUpdate && state != linestate::kNeedUpdateAgain &&
            state != linestate::kUpdated && state != linestate::kFailed) {
            return false;
        }
    }
    return true;
}

std::optional<int> UpdateProgress::apply(std::span<UpdateLine* const> lines, int64_t wParam,
                                         int64_t lParam) {
    // Looks for a line when none is marked, or when the marked index no longer fits the list. The
    // lowest index in an update wins: for states 7, 3, 4 running_ becomes 1, and later reports go
    // there without another search.
    if (running_ < 0 || static_cast<size_t>(running_) >= lines.size()) {
        running_ = -1;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (inUpdate(lines[i]->state())) {
                running_ = static_cast<int>(i);
                break;
            }
        }
    }
    if (running_ < 0) {
        return std::nullopt;  // no line is being updated
    }
    UpdateLine& line = *lines[static_cast<size_t>(running_)];
    switch (wParam) {
        case 1: {
            // The offered text has to be copied before the next call clears it.
            line.setInstalledText(line.offeredText());
            line.setOfferedText({});
            line.setState(linestate::kUpdated);
            line.setChecked(false);
            // Releases the mark, so the next report searches again and finds the next waiting
            // line.
            running_ = -1;
            // A checked line that is not finished means more reports will follow, so the status
            // stays as it is. Once none is left, unfinished lines become selectable again, undoing
            // what confirmUpdate did to the unchosen ones. With two chosen lines and one unchosen,
            // the first finish returns nothing and the second returns kHaveUpdate.
            for (const UpdateLine* other : lines) {
                if (other->isChecked() && other->state() != linestate::kUpdated) {
                    return std::nullopt;
                }
            }
            bool left = false;
            for (UpdateLine* other : lines) {
                if (other->state() != linestate::kUpdated) {
                    other->setCheckable(true);
                    left = true;
                }
            }
            return left ? status::kHaveUpdate : status::kUpToDate;
        }
        case 2:
            if (failureRecorded_) {
                line.setState(linestate::kFailed);
            }
            return std::nullopt;
        case 3:
            failureRecorded_ = true;
            line.setState(linestate::kFailed);
            return std::nullopt;
        case 4:
            line.setProgress(static_cast<int>(lParam));
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

std::string installerPath(const std::string& resultName, const std::string& url) {
    return (updateDataFolder() / downloadFileName(url, resultName)).string();
}

}  // namespace halvex::cloud
