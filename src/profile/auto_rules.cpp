#include "profile/auto_rules.h"

#include <algorithm>
#include <system_error>

#include "platform/file_system.h"
#include "platform/trace.h"
#include "profile/file_limits.h"
#include "profile/json_access.h"
#include "profile/json_file.h"
#include "profile/profile_list.h"

namespace fs = std::filesystem;

namespace halvex::profile {

namespace {

constexpr char kRules[] = "rules";
constexpr char kDefault[] = "default";
constexpr char kProgram[] = "program";
constexpr char kCondition[] = "condition";
constexpr char kProfile[] = "profile";

bool hasControl(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

// A member that must be a string when present; `ok` false for another type.
std::string textMember(const Json::Value& object, const char* key, bool& ok) {
    const Json::Value& value = Member(object, key);
    if (!value.isNull() && !value.isString()) {
        ok = false;
    }
    return StringOf(value);
}

// The rules a document holds; an empty reason when it holds rules and nothing else that
// cannot be kept.
std::string parse(const Json::Value& document, AutoRules& out) {
    out = {};
    if (!document.isObject()) {
        return "not a JSON object";
    }
    bool ok = true;
    out.defaultProfile = textMember(document, kDefault, ok);
    if (!ok) {
        return "\"default\" is not text";
    }
    if (std::string why = CheckAutoProfileName(out.defaultProfile);
        !why.empty() && !out.defaultProfile.empty()) {
        return "the default profile: " + why;
    }
    const Json::Value& rules = Member(document, kRules);
    if (rules.isNull()) {
        return {};
    }
    if (!rules.isArray()) {
        return "\"rules\" is not a list";
    }
    if (rules.size() > kMaxAutoRules) {
        return "more than " + std::to_string(kMaxAutoRules) + " rules";
    }
    for (Json::ArrayIndex i = 0; i < rules.size(); ++i) {
        const Json::Value& item = rules[i];
        const std::string where = "rule " + std::to_string(i + 1) + ": ";
        if (!item.isObject()) {
            return where + "not an object";
        }
        AutoRule rule;
        rule.program = textMember(item, kProgram, ok);
        rule.profile = textMember(item, kProfile, ok);
        const std::string condition = textMember(item, kCondition, ok);
        if (!ok) {
            return where + "a value is not text";
        }
        const auto named = ConditionNamed(condition);
        if (!named) {
            return where + "the condition is neither \"runs\" nor \"focus\"";
        }
        rule.condition = *named;
        if (std::string why = CheckAutoRule(rule); !why.empty()) {
            return where + why;
        }
        out.rules.push_back(std::move(rule));
    }
    return {};
}

}  // namespace

bool AutoRules::anyOf(AutoCondition condition) const {
    return std::any_of(rules.begin(), rules.end(),
                       [condition](const AutoRule& r) { return r.condition == condition; });
}

std::string_view ConditionName(AutoCondition condition) {
    return condition == AutoCondition::Focus ? "focus" : "runs";
}

std::optional<AutoCondition> ConditionNamed(std::string_view name) {
    if (name == "runs") {
        return AutoCondition::Runs;
    }
    if (name == "focus") {
        return AutoCondition::Focus;
    }
    return std::nullopt;
}

std::string CheckAutoProfileName(std::string_view name) {
    if (name.size() > kMaxAutoNameBytes) {
        return "the profile name is longer than " + std::to_string(kMaxAutoNameBytes) + " bytes";
    }
    if (hasControl(name) || CleanProfileName(name) != name) {
        return "the profile name holds control characters";
    }
    if (IsBlankProfileName(name)) {
        return "no profile name";
    }
    return {};
}

std::string CheckAutoRule(const AutoRule& rule) {
    const std::string_view program = rule.program;
    if (program.empty()) {
        return "no program";
    }
    if (program.size() > kMaxAutoNameBytes) {
        return "the program's name is longer than " + std::to_string(kMaxAutoNameBytes) + " bytes";
    }
    if (hasControl(program)) {
        return "the program's name holds control characters";
    }
    if (program.find_first_of("/\\") != std::string_view::npos || program == "." ||
        program == "..") {
        return "a program is named by its file name alone, without a folder";
    }
    return CheckAutoProfileName(rule.profile);
}

AutoRulesRead ReadAutoRules(const fs::path& folder) {
    const fs::path path = folder / kAutoRulesFile;
    AutoRulesRead read;
    const JsonDocument file = ReadJsonDataFile(path, limits::kAutoRules);
    const auto refuse = [&](std::string reason, bool keep) {
        read.status = AutoRulesRead::Status::Refused;
        read.rules = {};
        read.reason = std::move(reason);
        if (keep && read.keptAs.empty()) {
            platform::keepAside(path, read.keptAs);
        }
        trace::line(
            trace::Category::Device,
            "automatic profiles: " + path.string() + " refused (" + read.reason + ")" +
                (read.keptAs.empty() ? std::string() : ", kept as " + read.keptAs.string()));
        return read;
    };
    read.keptAs = file.keptAs;
    switch (file.status) {
        case JsonFileStatus::Missing:
            if (!read.keptAs.empty()) {
                return refuse("larger than rules may be", false);
            }
            return read;
        case JsonFileStatus::Empty:
            return read;
        case JsonFileStatus::Unreadable:
            return refuse("it cannot be read", false);
        case JsonFileStatus::TooLarge:
            return refuse("larger than rules may be", false);
        case JsonFileStatus::Invalid:
            return refuse("not JSON", true);
        case JsonFileStatus::Ok:
            break;
    }
    if (std::string why = parse(file.value, read.rules); !why.empty()) {
        return refuse(std::move(why), true);
    }
    read.status = AutoRulesRead::Status::Ok;
    return read;
}

bool WriteAutoRules(const AutoRules& rules, const fs::path& folder) {
    if (rules.rules.size() > kMaxAutoRules ||
        (!rules.defaultProfile.empty() && !CheckAutoProfileName(rules.defaultProfile).empty())) {
        return false;
    }
    Json::Value document(Json::objectValue);
    document[kDefault] = rules.defaultProfile;
    Json::Value& list = document[kRules] = Json::Value(Json::arrayValue);
    for (const AutoRule& rule : rules.rules) {
        if (!CheckAutoRule(rule).empty()) {
            return false;
        }
        Json::Value item(Json::objectValue);
        item[kProgram] = rule.program;
        item[kCondition] = std::string(ConditionName(rule.condition));
        item[kProfile] = rule.profile;
        list.append(std::move(item));
    }
    std::error_code error;
    fs::create_directories(folder, error);
    return WriteJsonFile(document, folder / kAutoRulesFile);
}

std::vector<std::string> ProfileNamesIn(const fs::path& folder) {
    std::vector<std::string> names;
    const JsonDocument list =
        ReadJsonDocument(folder / ProfileListFile::kFileName, limits::kProfileList);
    const Json::Value& entries = Member(list.value, "profilelist");
    for (Json::ArrayIndex i = 0; entries.isArray() && i < entries.size(); ++i) {
        const Json::Value& name = Member(entries[i], "profilename");
        if (name.isString()) {
            names.push_back(name.asString());
        }
    }
    return names;
}

}  // namespace halvex::profile
