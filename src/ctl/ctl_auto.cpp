#include "ctl/ctl_auto.h"

#include <algorithm>
#include <filesystem>

#include "link/catalogue.h"
#include "platform/instance_lock.h"
#include "profile/auto_rules.h"
#include "profile/data_paths.h"
#include "profile/profile_list.h"

namespace fs = std::filesystem;

namespace halvex::ctl {

namespace {

bool positionOf(const std::string& text, int& position) {
    if (text.empty() || text.size() > 3 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    position = std::stoi(text);
    return position >= 1;
}

// The kind name of the catalogue for `name` (any case); empty for none.
std::string kindNamed(const std::string& name) {
    for (const auto& kind : link::deviceKindTable()) {
        if (profile::SameProfileName(kind.kindName, name)) {
            return std::string(kind.kindName);
        }
    }
    return {};
}

fs::path folderOf(const std::string& kind) {
    return fs::path(profile::UserDataDir()) / kind;
}

bool hasProfile(const std::vector<std::string>& names, const std::string& name) {
    return std::any_of(names.begin(), names.end(),
                       [&name](const std::string& n) { return profile::SameProfileName(n, name); });
}

// The rules files themselves.
class FileService : public AutoService {
public:
    explicit FileService(std::ostream& err) : err_(err) {}

    int devices(std::vector<std::string>& names) override {
        for (const auto& kind : link::deviceKindTable()) {
            std::error_code error;
            const std::string name(kind.kindName);
            if (fs::exists(folderOf(name) / profile::ProfileListFile::kFileName, error)) {
                names.push_back(name);
            }
        }
        return kExitOk;
    }
    int list(const std::string& device, Rules& out) override {
        std::string kind;
        profile::AutoRules rules;
        if (const int status = read(device, kind, rules); status != kExitOk) {
            return status;
        }
        const std::vector<std::string> profiles = profile::ProfileNamesIn(folderOf(kind));
        for (const profile::AutoRule& rule : rules.rules) {
            out.rules.push_back({rule.program, std::string(profile::ConditionName(rule.condition)),
                                 rule.profile,
                                 hasProfile(profiles, rule.profile) ? "ok" : "missing"});
        }
        out.defaultProfile = rules.defaultProfile;
        out.defaultState =
            rules.defaultProfile.empty() || hasProfile(profiles, rules.defaultProfile) ? "ok"
                                                                                       : "missing";
        return kExitOk;
    }
    int add(const std::string& device, const AutoRequest& request) override {
        return change(device, [&request](profile::AutoRules& rules) {
            rules.rules.push_back(
                {request.program, *profile::ConditionNamed(request.condition), request.profile});
            return std::string();
        });
    }
    int remove(const std::string& device, int position) override {
        return change(device, [position](profile::AutoRules& rules) {
            if (position > static_cast<int>(rules.rules.size())) {
                return "there is no rule " + std::to_string(position);
            }
            rules.rules.erase(rules.rules.begin() + (position - 1));
            return std::string();
        });
    }
    int setDefault(const std::string& device, const std::string& name) override {
        return change(device, [&name](profile::AutoRules& rules) {
            rules.defaultProfile = name;
            return std::string();
        });
    }

private:
    int read(const std::string& device, std::string& kind, profile::AutoRules& rules) {
        kind = kindNamed(device);
        if (kind.empty()) {
            err_ << "halvexctl: no device is called \"" << device << "\"\n";
            return kExitNoDevice;
        }
        const profile::AutoRulesRead read = profile::ReadAutoRules(folderOf(kind));
        if (read.status == profile::AutoRulesRead::Status::Refused) {
            err_ << "halvexctl: the rules of the " << kind << " were refused (" << read.reason
                 << ")" << (read.keptAs.empty() ? "" : "; kept as " + read.keptAs.string()) << '\n';
            return kExitDeviceError;
        }
        rules = read.rules;
        return kExitOk;
    }
    template <typename Change>
    int change(const std::string& device, const Change& edit) {
        std::string kind;
        profile::AutoRules rules;
        if (const int status = read(device, kind, rules); status != kExitOk) {
            return status;
        }
        std::string why = edit(rules);
        if (why.empty() && rules.rules.size() > profile::kMaxAutoRules) {
            why = "a device keeps at most " + std::to_string(profile::kMaxAutoRules) + " rules";
        }
        for (size_t i = 0; why.empty() && i < rules.rules.size(); ++i) {
            why = profile::CheckAutoRule(rules.rules[i]);
        }
        if (why.empty() && !rules.defaultProfile.empty()) {
            why = profile::CheckAutoProfileName(rules.defaultProfile);
        }
        if (!why.empty()) {
            err_ << "halvexctl: " << why << '\n';
            return kExitUsage;
        }
        if (!profile::WriteAutoRules(rules, folderOf(kind))) {
            err_ << "halvexctl: the rules of the " << kind << " could not be saved\n";
            return kExitDeviceError;
        }
        return kExitOk;
    }

    std::ostream& err_;
};

void print(std::ostream& out, const std::string& device, const AutoService::Rules& rules) {
    for (size_t i = 0; i < rules.rules.size(); ++i) {
        const auto& rule = rules.rules[i];
        out << device << '\t' << i + 1 << '\t' << rule.program << '\t' << rule.condition << '\t'
            << rule.profile << '\t' << rule.state << '\n';
    }
    out << device << "\tdefault\t-\t-\t"
        << (rules.defaultProfile.empty() ? "-" : rules.defaultProfile) << '\t' << rules.defaultState
        << '\n';
}

}  // namespace

bool parseAutoOperands(const std::vector<std::string>& words, AutoRequest& request,
                       std::string& error) {
    request = {};
    const size_t count = words.size();
    const std::string verb = count > 0 ? words[0] : std::string();
    if (verb == "list" && count == 1) {
        return true;
    }
    if (verb == "add" && count == 4) {
        request.verb = AutoRequest::Verb::Add;
        request.program = words[1];
        request.condition = words[2];
        request.profile = words[3];
        if (!profile::ConditionNamed(request.condition)) {
            error = "the condition is \"runs\" or \"focus\"";
            return false;
        }
        const std::string why = profile::CheckAutoRule(
            {request.program, profile::AutoCondition::Runs, request.profile});
        if (!why.empty()) {
            error = why;
            return false;
        }
        return true;
    }
    if (verb == "remove" && count == 2) {
        request.verb = AutoRequest::Verb::Remove;
        if (!positionOf(words[1], request.position)) {
            error = "remove takes the rule's number, as \"profile auto list\" shows it";
            return false;
        }
        return true;
    }
    if (verb == "default" && count == 2) {
        request.verb = AutoRequest::Verb::Default;
        request.profile = words[1] == "-" ? std::string() : words[1];
        if (!request.profile.empty()) {
            error = profile::CheckAutoProfileName(request.profile);
            return error.empty();
        }
        return true;
    }
    error =
        "profile auto takes \"list\", \"add PROGRAM runs|focus PROFILE\", \"remove N\" or "
        "\"default PROFILE|-\"";
    return false;
}

int runAutoRequest(AutoService& service, const CtlOptions& options, std::ostream& out,
                   std::ostream& err) {
    AutoRequest request;
    std::string error;
    if (!parseAutoOperands(options.autoOperands, request, error)) {
        err << "halvexctl: " << error << '\n';
        return kExitUsage;
    }
    if (request.verb != AutoRequest::Verb::List && options.device.empty()) {
        err << "halvexctl: profile auto add, remove and default need --device NAME\n";
        return kExitUsage;
    }
    switch (request.verb) {
        case AutoRequest::Verb::List: {
            std::vector<std::string> devices;
            if (!options.device.empty()) {
                devices.push_back(options.device);
            } else if (const int status = service.devices(devices); status != kExitOk) {
                return status;
            }
            int status = kExitOk;
            for (const std::string& device : devices) {
                AutoService::Rules rules;
                if (const int result = service.list(device, rules); result != kExitOk) {
                    status = result;
                    continue;
                }
                const std::string kind = kindNamed(device);
                print(out, kind.empty() ? device : kind, rules);
            }
            return status;
        }
        case AutoRequest::Verb::Add: {
            const int status = service.add(options.device, request);
            AutoService::Rules rules;
            if (status == kExitOk && service.list(options.device, rules) == kExitOk &&
                !rules.rules.empty() && rules.rules.back().state == "missing") {
                err << "halvexctl: the " << options.device << " has no profile \""
                    << request.profile << "\": the rule is kept and passed over until it has one\n";
            }
            return status;
        }
        case AutoRequest::Verb::Remove:
            return service.remove(options.device, request.position);
        case AutoRequest::Verb::Default:
            return service.setDefault(options.device, request.profile);
    }
    return kExitUsage;
}

int runAutoOnFiles(const CtlOptions& options, std::ostream& out, std::ostream& err) {
    // A Halvex that holds the lock file runs without a bus: it would neither see the change
    // nor keep it.
    platform::InstanceLock lock;
    std::string name(profile::kProductTitle);
    name += ".lock";
    if (lock.acquire(platform::InstanceLock::runtimeDirectory(), name) ==
        platform::InstanceLock::Result::HeldElsewhere) {
        err << "halvexctl: Halvex runs without a session bus and cannot be reached\n";
        return kExitDeviceError;
    }
    FileService files(err);
    return runAutoRequest(files, options, out, err);
}

}  // namespace halvex::ctl
