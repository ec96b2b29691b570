// When a device's profile changes by itself: the first rule that holds wins, the device
// acts once per change, the default (or the profile before) comes back, a profile chosen
// by hand stays until its program ends, and a step that cannot be taken waits.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "profile/auto_switch.h"

namespace halvex::profile {
namespace {

// A device as the decision sees it: the programs that run or have the focus, the
// profiles it has and the one that is on.
class SwitchBench {
public:
    explicit SwitchBench(AutoRules rules) : rules_(std::move(rules)) {}

    // Takes whatever step there is, as the window does when nothing is being edited; the
    // profile switched to, or "" when none.
    std::string step() {
        const AutoSwitch::Step next = machine_.Next(rules_, holds(), exists(), current_);
        if (next.act) {
            current_ = next.profile;
        }
        machine_.Commit(next);
        return next.act ? next.profile : std::string();
    }
    void byHand(const std::string& profile) {
        const std::string previous = current_;
        current_ = profile;
        machine_.HandChoice(rules_, holds(), exists(), previous);
    }

    std::set<std::string> running;
    std::set<std::string> focused;
    std::set<std::string> profiles{"Desk", "Shooter", "Editor", "Racing"};
    AutoRules rules_;
    AutoSwitch machine_;
    std::string current_ = "Desk";

private:
    AutoSwitch::Holds holds() const {
        return [this](const AutoRule& rule) {
            const auto& names = rule.condition == AutoCondition::Runs ? running : focused;
            return names.count(rule.program) > 0;
        };
    }
    AutoSwitch::Exists exists() const {
        return [this](const std::string& name) { return profiles.count(name) > 0; };
    }
};

AutoRules Rules(std::string defaultProfile = {}) {
    AutoRules rules;
    rules.defaultProfile = std::move(defaultProfile);
    rules.rules = {{"shooter", AutoCondition::Runs, "Shooter"},
                   {"gimp", AutoCondition::Focus, "Editor"},
                   {"racer", AutoCondition::Runs, "Racing"}};
    return rules;
}

TEST(AutoSwitchTest, TheFirstRuleThatHoldsWinsOncePerChange) {
    SwitchBench device(Rules());
    EXPECT_EQ(device.step(), "");  // nothing holds: the user's profile stays
    device.running = {"racer"};
    EXPECT_EQ(device.step(), "Racing");
    EXPECT_EQ(device.step(), "");  // once per change
    device.focused = {"gimp"};
    EXPECT_EQ(device.step(), "Editor");  // an earlier rule
    device.running = {"racer", "shooter"};
    EXPECT_EQ(device.step(), "Shooter");
    device.running = {"racer"};
    EXPECT_EQ(device.step(), "Editor");
    device.focused.clear();
    EXPECT_EQ(device.step(), "Racing");
    // The last rule going brings back what was on before the first came.
    device.running.clear();
    EXPECT_EQ(device.step(), "Desk");
    EXPECT_EQ(device.step(), "");
}

TEST(AutoSwitchTest, TheDefaultComesBackWhenOneIsSet) {
    SwitchBench device(Rules("Editor"));
    device.running = {"shooter"};
    EXPECT_EQ(device.step(), "Shooter");
    device.running.clear();
    EXPECT_EQ(device.step(), "Editor");
    // A default the device does not have gives way to the profile before.
    device.profiles.erase("Editor");
    device.current_ = "Desk";
    device.running = {"shooter"};
    EXPECT_EQ(device.step(), "Shooter");
    device.running.clear();
    EXPECT_EQ(device.step(), "Desk");
}

TEST(AutoSwitchTest, ARuleWhoseProfileIsMissingIsPassedOver) {
    SwitchBench device(Rules());
    device.profiles.erase("Shooter");
    device.running = {"shooter", "racer"};
    EXPECT_EQ(device.step(), "Racing");
    // The profile appears (made or renamed to that name): the rule comes on.
    device.profiles.insert("Shooter");
    EXPECT_EQ(device.step(), "Shooter");
}

TEST(AutoSwitchTest, AProfileOnAlreadyIsNotWrittenAgain) {
    SwitchBench device(Rules());
    device.current_ = "Shooter";
    device.running = {"shooter"};
    EXPECT_EQ(device.step(), "");
    device.running.clear();
    EXPECT_EQ(device.step(), "");  // what was on before is what is on
    EXPECT_EQ(device.current_, "Shooter");
}

TEST(AutoSwitchTest, AHandChoiceStaysUntilItsProgramEnds) {
    SwitchBench device(Rules("Desk"));
    device.running = {"racer"};
    EXPECT_EQ(device.step(), "Racing");
    device.byHand("Editor");
    EXPECT_TRUE(device.machine_.holding());
    // Another rule coming on does not take the user's choice away ...
    device.running = {"racer", "shooter"};
    EXPECT_EQ(device.step(), "");
    device.focused = {"gimp"};
    EXPECT_EQ(device.step(), "");
    EXPECT_EQ(device.current_, "Editor");
    // ... until the program during which it was made ends.
    device.running = {"shooter"};
    EXPECT_EQ(device.step(), "Shooter");
    EXPECT_FALSE(device.machine_.holding());
    device.running.clear();
    device.focused.clear();
    EXPECT_EQ(device.step(), "Desk");
}

TEST(AutoSwitchTest, AHandChoiceWhileNothingHoldsIsWhatComesBack) {
    SwitchBench device(Rules());
    device.byHand("Editor");
    EXPECT_FALSE(device.machine_.holding());
    device.running = {"shooter"};
    EXPECT_EQ(device.step(), "Shooter");
    device.running.clear();
    EXPECT_EQ(device.step(), "Editor");
}

TEST(AutoSwitchTest, AHandChoiceMadeBeforeAWaitingStepWins) {
    SwitchBench device(Rules());
    device.running = {"shooter"};
    // The user is editing: the step is asked for but not taken ...
    const AutoSwitch::Step waiting = device.machine_.Next(
        device.rules_, [&](const AutoRule& r) { return r.program == "shooter"; },
        [](const std::string&) { return true; }, device.current_);
    EXPECT_TRUE(waiting.act);
    // ... and meanwhile picks a profile: it stays while the program runs.
    device.byHand("Racing");
    EXPECT_EQ(device.step(), "");
    device.running.clear();
    EXPECT_EQ(device.step(), "Desk");
}

TEST(AutoSwitchTest, RemovingTheRuleThatIsOnReturns) {
    SwitchBench device(Rules());
    device.running = {"shooter"};
    EXPECT_EQ(device.step(), "Shooter");
    device.rules_.rules.erase(device.rules_.rules.begin());
    EXPECT_EQ(device.step(), "Desk");
    // Moving rules changes nothing while the same rule holds.
    device.running = {"racer"};
    EXPECT_EQ(device.step(), "Racing");
    std::swap(device.rules_.rules[0], device.rules_.rules[1]);
    EXPECT_EQ(device.step(), "");
}

}  // namespace
}  // namespace halvex::profile
