// halvexctl's "profile auto" commands: a device's automatic profile rules listed, added
// and removed, and its profile to return to set. They go through the running Halvex when
// it answers on the session bus (so its watches follow at once); when none runs, the
// rules file in the device's data folder is changed directly.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "ctl/ctl_options.h"

namespace halvex::ctl {

struct AutoRequest {
    enum class Verb { List, Add, Remove, Default };
    Verb verb = Verb::List;
    std::string program;
    std::string condition;  // "runs" or "focus"
    std::string profile;    // Add, Default ("" for the profile before)
    int position = 0;       // Remove, from 1
};

// The words after "profile auto": "list", "add PROGRAM runs|focus PROFILE",
// "remove N", "default PROFILE" or "default -". False with a message when they do not fit.
bool parseAutoOperands(const std::vector<std::string>& words, AutoRequest& request,
                       std::string& error);

// Where the rules are: the running Halvex or the files.
class AutoService {
public:
    struct Rule {
        std::string program;
        std::string condition;
        std::string profile;
        std::string state;  // "ok", "missing", "unavailable"
    };
    struct Rules {
        std::vector<Rule> rules;
        std::string defaultProfile;
        std::string defaultState;
    };

    virtual ~AutoService() = default;
    // Each returns an exit status; on failure the reason has been written to the error
    // stream the service was given.
    // The devices a list without --device covers.
    virtual int devices(std::vector<std::string>& names) = 0;
    virtual int list(const std::string& device, Rules& rules) = 0;
    virtual int add(const std::string& device, const AutoRequest& request) = 0;
    virtual int remove(const std::string& device, int position) = 0;
    virtual int setDefault(const std::string& device, const std::string& profile) = 0;
};

// Runs the request of `options` (command ProfileAuto) on `service`.
int runAutoRequest(AutoService& service, const CtlOptions& options, std::ostream& out,
                   std::ostream& err);

// The rules files of the user's data folder, for when no Halvex runs. False (and nothing
// done) when a Halvex holds the single instance without a session bus: it could not
// take the change.
int runAutoOnFiles(const CtlOptions& options, std::ostream& out, std::ostream& err);

}  // namespace halvex::ctl
