// When a device's profile changes by itself. The first rule whose condition holds and
// whose profile the device has decides which profile should be on; the device acts once
// per change of that decision: a rule coming on switches to its profile, the last one
// going brings back the default profile (or, without one, the profile that was on before
// the first rule came on). A profile the user chose by hand while a rule was on stays
// until that rule's program ends.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "profile/auto_rules.h"

namespace halvex::profile {

class AutoSwitch {
public:
    // Whether a rule's condition holds now.
    using Holds = std::function<bool(const AutoRule& rule)>;
    // Whether the device has a profile of this name.
    using Exists = std::function<bool(const std::string& profile)>;

    struct Step {
        bool act = false;     // switch the device to `profile` now
        std::string profile;  // what should be on; empty when nothing is asked
        int rule = -1;        // the rule that asks for it; -1 for the return
        // For Commit.
        bool changes = false;
        std::string key;
        std::optional<std::string> before;
    };

    // The index of the first rule that holds and whose profile exists; -1 for none.
    static int FirstHolding(const AutoRules& rules, const Holds& holds, const Exists& exists);

    // What to do now, given which profile is on (`current`). Nothing changes until Commit:
    // a step that cannot be taken now (the user is editing, the device is busy) is asked
    // for again later.
    Step Next(const AutoRules& rules, const Holds& holds, const Exists& exists,
              const std::string& current) const;
    // The step was taken (or had nothing to switch).
    void Commit(const Step& step);
    // The user (or another program) made `chosen` current by hand while `previous` was
    // on. While a rule holds, it keeps that choice until the rule's program ends.
    void HandChoice(const AutoRules& rules, const Holds& holds, const Exists& exists,
                    const std::string& previous);

    // A hand choice is being kept.
    bool holding() const { return held_.has_value(); }
    // A rule's profile is on (or was chosen by hand while it held).
    bool ruleOn() const { return !applied_.empty(); }

private:
    std::string applied_;  // the rule last acted on, by its key; empty: none
    std::optional<std::string> before_;
    std::optional<std::string> held_;  // the rule during which the user chose by hand
};

}  // namespace halvex::profile
