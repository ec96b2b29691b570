#include "profile/auto_switch.h"

#include <algorithm>

#include "profile/profile_list.h"

namespace halvex::profile {

namespace {

// A rule as the decision knows it: the same rule moved in the list is the same rule.
std::string keyOf(const AutoRule& rule) {
    std::string key = rule.program;
    key += '\0';
    key += ConditionName(rule.condition);
    key += '\0';
    key += rule.profile;
    return key;
}

}  // namespace

int AutoSwitch::FirstHolding(const AutoRules& rules, const Holds& holds, const Exists& exists) {
    for (size_t i = 0; i < rules.rules.size(); ++i) {
        const AutoRule& rule = rules.rules[i];
        if (holds(rule) && exists(rule.profile)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

AutoSwitch::Step AutoSwitch::Next(const AutoRules& rules, const Holds& holds, const Exists& exists,
                                  const std::string& current) const {
    Step step;
    if (held_) {
        const bool stillHolds =
            std::any_of(rules.rules.begin(), rules.rules.end(),
                        [&](const AutoRule& rule) { return keyOf(rule) == *held_ && holds(rule); });
        if (stillHolds) {
            return step;  // the user's choice stays while its program runs
        }
    }
    const int first = FirstHolding(rules, holds, exists);
    step.key = first >= 0 ? keyOf(rules.rules[static_cast<size_t>(first)]) : std::string();
    if (step.key == applied_) {
        // Only the end of a kept choice, if anything, to note.
        step.changes = held_.has_value();
        step.before = before_;
        return step;
    }
    step.changes = true;
    if (first >= 0) {
        step.rule = first;
        step.profile = rules.rules[static_cast<size_t>(first)].profile;
        step.before = applied_.empty() ? std::optional<std::string>(current) : before_;
    } else if (!rules.defaultProfile.empty() && exists(rules.defaultProfile)) {
        step.profile = rules.defaultProfile;
    } else if (before_ && exists(*before_)) {
        step.profile = *before_;
    }
    step.act = !step.profile.empty() && !SameProfileName(step.profile, current);
    return step;
}

void AutoSwitch::Commit(const Step& step) {
    if (!step.changes) {
        return;
    }
    applied_ = step.key;
    before_ = step.before;
    held_.reset();
}

void AutoSwitch::HandChoice(const AutoRules& rules, const Holds& holds, const Exists& exists,
                            const std::string& previous) {
    const int first = FirstHolding(rules, holds, exists);
    if (first < 0) {
        // Nothing holds: the choice is simply the user's profile.
        applied_.clear();
        before_.reset();
        held_.reset();
        return;
    }
    if (applied_.empty()) {
        before_ = previous;
    }
    applied_ = keyOf(rules.rules[static_cast<size_t>(first)]);
    held_ = applied_;
}

}  // namespace halvex::profile
