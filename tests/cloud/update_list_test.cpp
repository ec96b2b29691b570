// The update list's rules on plain lines: the look of each state, results, the marking
// after a check, the confirmation, the external updater's progress and closing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cloud/update_list.h"
#include "support/scoped_env.h"

namespace halvex::cloud {
namespace {

// Keeps what the rules set in plain fields, which the tests also preset and read directly. Writing
// state_ directly bypasses setState, so stateChanges counts only changes made through the
// interface, and setting the state a line already has is not one.
struct PlainLine : UpdateLine {
    int state_ = linestate::kUpdated;
    int progress = 0;
    int stateChanges = 0;
    std::string name, installed, offered, path;
    bool checked = false;
    bool checkable = false;

    int state() const override { return state_; }
    void setState(int s) override {
        if (s != state_) {
            state_ = s;
            ++stateChanges;
        }
    }
    void setProgress(int value) override { progress = value; }
    void setName(const std::string& n) override { name = n; }
    std::string installedText() const override { return installed; }
    void setInstalledText(const std::string& t) override { installed = t; }
    std::string offeredText() const override { return offered; }
    void setOfferedText(const std::string& t) override { offered = t; }
    bool isChecked() const override { return checked; }
    void setChecked(bool c) override { checked = c; }
    void setCheckable(bool c) override { checkable = c; }
    void setPath(const std::string& p) override { path = p; }
};

// Lines in the given states; the views of them the rules take.
struct Lines {
    // Each view points at a line held by `owned`. The lines sit on the heap, so the pointers stay
    // valid while the vectors grow. The view has to be taken before the move, which leaves `line`
    // null.
    explicit Lines(std::vector<int> states) {
        for (int s : states) {
            auto line = std::make_unique<PlainLine>();
            line->state_ = s;
            views.push_back(line.get());
            owned.push_back(std::move(line));
        }
    }
    PlainLine& operator[](size_t i) { return *owned[i]; }
    std::vector<std::unique_ptr<PlainLine>> owned;
    std::vector<UpdateLine*> views;
};

TEST(StateLook, EachStateHasItsTextMarksAndColours) {
    struct Row {
        int state;
        const char* text;
        bool progress;
        bool done;
        bool checkable;
        uint32_t colour;
        uint32_t disabled;
    };
    // Progress shows in 4 and 6, the completion mark in 5 alone, and a line can be chosen in 1, 2
    // and 8, so a failed update can be picked again. States 0 and 7 share one pair of colours, the
    // others the second.
    const Row rows[] = {
        {0, "LessUpdateText", false, false, false, 0xFFFFFFFF, 0xFF666666},
        {1, "NeedUpdateText", false, false, true, 0xFF0099FF, 0xFF0078C8},
        {2, "NeedUpdateText", false, false, true, 0xFF0099FF, 0xFF0078C8},
        {3, "DownloadWaitText", false, false, false, 0xFF0099FF, 0xFF0078C8},
        {4, "DownloadIngText", true, false, false, 0xFF0099FF, 0xFF0078C8},
        {5, "DownloadOkText", false, true, false, 0xFF0099FF, 0xFF0078C8},
        {6, "UpdateIngText", true, false, false, 0xFF0099FF, 0xFF0078C8},
        {7, "UpdateOkText", false, false, false, 0xFFFFFFFF, 0xFF666666},
        {8, "UpdateFailText", false, false, true, 0xFF0099FF, 0xFF0078C8},
    };
    for (const Row& r : rows) {
        const StateLook& look = stateLook(r.state);
        EXPECT_STREQ(look.textId, r.text) << r.state;
        EXPECT_EQ(look.progressShown, r.progress) << r.state;
        EXPECT_EQ(look.completionMark, r.done) << r.state;
        EXPECT_EQ(look.checkable, r.checkable) << r.state;
        EXPECT_EQ(look.nameColour, r.colour) << r.state;
        EXPECT_EQ(look.disabledNameColour, r.disabled) << r.state;
    }
    // Numbers just outside 0 to 8, on either side, fall back to the text of state 0.
    EXPECT_STREQ(stateLook(9).textId, "LessUpdateText");
    EXPECT_STREQ(stateLook(-1).textId, "LessUpdateText");
}

TEST(StatusText, OneTextPerCode) {
    EXPECT_STREQ(statusTextId(0), "GetUpdateInfoText");
    EXPECT_STREQ(statusTextId(1), "HaveUpdateInfoText");
    EXPECT_STREQ(statusTextId(2), "NoUpdateInfoText");
    EXPECT_STREQ(statusTextId(3), "ISUpdateINGText");
    EXPECT_STREQ(statusTextId(4), "UpdateIsLastText");
}

TEST(UpdateLines, EntriesThenResultsAndAnUpToDateLineShowsNoOffer) {
    PlainLine line;
    line.checkable = true;
    showEntry(line, {1, 1, 0x0102, "B", "KB", "Keyboard", "Gaming device", ""});
    EXPECT_EQ(line.name, "Gaming device");
    EXPECT_EQ(line.installed, "V0102");
    EXPECT_EQ(line.offered, "");
    EXPECT_EQ(line.state_, linestate::kUpdated);
    EXPECT_FALSE(line.checkable);

    UpdateResult result;
    result.state = kStateUpToDate;
    result.name = "Gaming device";
    result.currentVersionText = "V0102";
    result.latestVersionText = "V0102";  // sent, but not shown
    result.path = "https://x/kb.bin";
    showResult(line, result);
    EXPECT_EQ(line.offered, "");
    EXPECT_EQ(line.path, "https://x/kb.bin");

    result.state = kStateUpdateAvailable;
    result.latestVersionText = "V0103";
    showResult(line, result);
    EXPECT_EQ(line.offered, "V0103");
    EXPECT_EQ(line.state_, linestate::kNeedUpdate);
    EXPECT_FALSE(line.checkable);  // until the check has marked the list
}

TEST(UpdateLines, AFinishedCheckMarksWhatNeedsAnUpdate) {
    Lines lines({linestate::kNeedUpdate, linestate::kUpdated, linestate::kLess});
    // Preset so that markUpdates has something to clear: it sets both marks on a line that needs
    // an update, takes the choice away from the others, and returns whether it found one.
    lines[1].checkable = true;
    EXPECT_TRUE(markUpdates(lines.views));
    EXPECT_TRUE(lines[0].checkable && lines[0].checked);
    EXPECT_FALSE(lines[1].checkable);
    EXPECT_FALSE(lines[1].checked);
    EXPECT_FALSE(lines[2].checkable);
    EXPECT_TRUE(anyChecked(lines.views));

    Lines none({linestate::kUpdated, linestate::kUpdated});
    EXPECT_FALSE(markUpdates(none.views));
    EXPECT_FALSE(anyChecked(none.views));
}

TEST(UpdateLines, FinalStatus) {
    EXPECT_EQ(finalStatus(true, 2), status::kHaveUpdate);
    EXPECT_EQ(finalStatus(false, 2), status::kNoService);
    // One item without an answer is enough: it is not known to be up to date.
    EXPECT_EQ(finalStatus(false, 1), status::kNoService);
    EXPECT_EQ(finalStatus(false, 0), status::kUpToDate);
}

TEST(UpdateLines, ConfirmingSendsTheChosenLinesToWaitAndLocksTheOthers) {
    Lines lines({linestate::kNeedUpdate, linestate::kNeedUpdateAgain, linestate::kUpdated,
                 linestate::kFailed});
    for (auto* line : lines.views) {
        line->setCheckable(true);
    }
    lines[0].checked = true;
    lines[3].checked = true;
    confirmUpdate(lines.views);
    EXPECT_EQ(lines[0].state_, linestate::kDownloadWait);
    EXPECT_EQ(lines[1].state_, linestate::kNeedUpdateAgain);
    EXPECT_FALSE(lines[1].checkable);
    EXPECT_TRUE(lines[2].checkable);  // not a line that needed an update
    // A line whose update failed, chosen again, waits for its download again.
    EXPECT_EQ(lines[3].state_, linestate::kDownloadWait);
}

TEST(UpdateLines, TheWindowStaysOpenWhileALineIsInAnUpdate) {
    for (int s = 0; s < linestate::kCount; ++s) {
        Lines lines({linestate::kUpdated, s});
        const bool allowed = s == 1 || s == 2 || s == 7 || s == 8;
        EXPECT_EQ(mayClose(lines.views), allowed) << s;
    }
    EXPECT_TRUE(mayClose({}));
}

TEST(UpdateProgress, ReportsWithoutALineInAnUpdateChangeNothing) {
    Lines lines({linestate::kNeedUpdate, linestate::kUpdated});
    UpdateProgress progress;
    // As the tests below show, 1 reports a finished line, 2 a failed one, 3 records a failure and
    // 4 carries progress. None of them picks a line that merely needs an update; it must have been
    // sent to wait first.
    for (int w = 1; w <= 4; ++w) {
        EXPECT_EQ(progress.apply(lines.views, w, 50), std::nullopt);
    }
    EXPECT_EQ(lines[0].stateChanges + lines[1].stateChanges, 0);
    EXPECT_EQ(lines[0].progress, 0);
    EXPECT_EQ(progress.runningLine(), -1);
}

TEST(UpdateProgress, ProgressAndFailuresApplyToTheLineBeingUpdated) {
    Lines lines({linestate::kUpdated, linestate::kDownloadWait, linestate::kDownloadWait});
    UpdateProgress progress;
    progress.apply(lines.views, 4, 35);
    EXPECT_EQ(progress.runningLine(), 1);
    EXPECT_EQ(lines[1].progress, 35);
    // "Failed" (2) counts only after a failure was recorded (3).
    progress.apply(lines.views, 2, 0);
    EXPECT_EQ(lines[1].state_, linestate::kDownloadWait);
    progress.apply(lines.views, 3, 0);
    EXPECT_EQ(lines[1].state_, linestate::kFailed);
    EXPECT_EQ(progress.runningLine(), 1);  // still the line being updated
    lines[1].setState(linestate::kDownloadWait);
    progress.apply(lines.views, 2, 0);
    EXPECT_EQ(lines[1].state_, linestate::kFailed);
    EXPECT_EQ(lines[2].state_, linestate::kDownloadWait);
}

TEST(UpdateProgress, FinishingTheLastChosenLineEndsTheUpdate) {
    Lines lines({linestate::kDownloadWait, linestate::kDownloadWait, linestate::kNeedUpdate});
    for (size_t i = 0; i < 2; ++i) {
        lines[i].checked = true;
        lines[i].installed = "V010" + std::to_string(i);
        lines[i].offered = "V020" + std::to_string(i);
    }
    UpdateProgress progress;
    // Another chosen line still waits: nothing more.
    EXPECT_EQ(progress.apply(lines.views, 1, 0), std::nullopt);
    EXPECT_EQ(lines[0].state_, linestate::kUpdated);
    EXPECT_EQ(lines[0].installed, "V0200");
    EXPECT_EQ(lines[0].offered, "");
    EXPECT_FALSE(lines[0].checked);
    EXPECT_EQ(progress.runningLine(), -1);
    EXPECT_FALSE(lines[2].checkable);
    // The next report goes to the next line; when it finishes, what is left can be chosen.
    EXPECT_EQ(progress.apply(lines.views, 1, 0), status::kHaveUpdate);
    EXPECT_EQ(lines[1].installed, "V0201");
    EXPECT_TRUE(lines[2].checkable);
    EXPECT_FALSE(lines[0].checkable);

    Lines single({linestate::kDownloadWait, linestate::kUpdated});
    single[0].checked = true;
    EXPECT_EQ(UpdateProgress().apply(single.views, 1, 0), status::kUpToDate);
}

TEST(InstallerPath, InTheCachesUpdateFolderUnderANameThatStaysThere) {
    test::ScopedEnv env;
    env.set("XDG_CACHE_HOME", "/c");
    EXPECT_EQ(installerPath("Gaming device", "https://x/fw/kb-1.bin"),
              "/c/halvex/UpdateData/kb-1.bin");
    for (const char* url : {"https://x/", "https://x/..", "https://x/a/%2e%2e", "https://x"}) {
        const std::string path = installerPath("Gaming device", url);
        EXPECT_TRUE(path.starts_with("/c/halvex/UpdateData/")) << url;
        EXPECT_EQ(path.find('/', 21), std::string::npos) << url << " " << path;
    }
}

}  // namespace
}  // namespace halvex::cloud
