#include "cloud/cloud_api.h"

#include <json/reader.h>
#include <json/value.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include "cloud/http_client.h"
#include "platform/settings_file.h"
#include "platform/trace.h"

#ifndef HALVEX_VERSION
#error "HALVEX_VERSION must name the build's version"
#endif

namespace halvex::cloud {

namespace {

// A member as text: strings as they are, numbers as written; anything else is empty.
std::string textMember(const Json::Value& object, const char* name) {
    // A missing member reads as JsonCpp's null value, which passes none of the tests below and so
    // gives an empty string. The caller must already know that `object` is a JSON object.
    const Json::Value& v = object[name];
    if (v.isString()) {
        return v.asString();
    }
    if (v.isIntegral() || v.isDouble() || v.isBool()) {
        return v.asString();
    }
    return {};
}

int32_t intMember(const Json::Value& object, const char* name) {
    const Json::Value& v = object[name];
    // isInt holds only for whole numbers that fit 32 bits, so a textual or too large value gives 0
    // instead of an exception from asInt.
    return v.isInt() ? v.asInt() : 0;
}

// Where the digits of a number start: after leading blanks, an optional '+' and, for hex,
// an optional "0x".
size_t digitsStart(std::string_view text, int base) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
        ++i;
    }
    if (i < text.size() && text[i] == '+') {
        ++i;
    }
    if (base == 16 && i + 1 < text.size() && text[i] == '0' && (text[i + 1] | 0x20) == 'x') {
        i += 2;
    }
    return i;
}

// The digits up to the first other character; larger values stop at the largest 64-bit
// one.
uint64_t leadingNumber(std::string_view text, int base) {
    uint64_t value = 0;
    for (size_t i = digitsStart(text, base); i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        int digit;
        if (std::isdigit(c)) {
            digit = c - '0';
        } else if (base == 16 && std::isxdigit(c)) {
            digit = (c | 0x20) - 'a' + 10;
        } else {
            break;
        }
        const auto b = static_cast<uint64_t>(base);
        if (value > (UINT64_MAX - static_cast<uint64_t>(digit)) / b) {
            return UINT64_MAX;
        }
        value = value * b + static_cast<uint64_t>(digit);
    }
    return value;
}

}  // namespace

std::string buildAppKey(const UpdateEntry& entry) {
    if (entry.currentVersion == 0) {
        return "NULL";
    }
    return entry.brand + "_" + std::to_string(entry.category) + "_" + entry.modelCode + "_" +
           entry.productName + "_" + std::to_string(entry.keyNumber);
}

std::string updateRequestBody(std::string_view appKey, uint32_t currentVersion, int32_t category) {
    char version[16];
    std::snprintf(version, sizeof version, category == 0 ? "%u" : "%x", currentVersion);
    std::string body = "app_key=";
    body += appKey;
    body += "&version=";
    body += version;
    // The zero byte becomes part of the string, so body.size() counts it. Version 0x105 is written
    // before it as "105" for a device and as "261" for category 0.
    body += '\0';
    return body;
}

std::string updatesUrl(std::string_view baseUrl) {
    std::string url(baseUrl);
    if (url.empty() || url.back() != '/') {
        url += '/';
    }
    return url + kUpdatesResource;
}

std::string versionText(uint32_t version, int32_t category) {
    char text[16];
    std::snprintf(text, sizeof text, category == 0 ? "V%u" : "V%04x", version);
    return text;
}

std::string entryVersionText(const UpdateEntry& entry) {
    return entry.category == 0 ? entry.versionName
                               : versionText(entry.currentVersion, entry.category);
}

namespace {

// Digits at the start of a version text.
bool holdsNumber(std::string_view text, int base) {
    const size_t i = digitsStart(text, base);
    if (i >= text.size()) {
        return false;
    }
    const auto c = static_cast<unsigned char>(text[i]);
    return base == 16 ? std::isxdigit(c) != 0 : std::isdigit(c) != 0;
}

UpdateResult readReply(std::string_view reply, uint32_t currentVersion, int32_t category) {
    UpdateResult result;
    // The buffer's text ends at its first zero byte.
    reply = reply.substr(0, reply.find('\0'));
    Json::CharReaderBuilder builder;
    // An answer is one flat object; deeper nesting is refused early (jsoncpp throws).
    builder["stackLimit"] = kReplyNestingLimit;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    if (!reader->parse(reply.data(), reply.data() + reply.size(), &root, &errors) ||
        !root.isObject()) {
        return result;
    }
    const int base = category != 0 ? 16 : 10;
    const std::string name = textMember(root, "name");
    const std::string offered = textMember(root, "version");
    // Only an answer that names the item and its version can be compared; anything else
    // says nothing about whether the item is up to date.
    if (name.empty() || !holdsNumber(offered, base)) {
        return result;
    }
    result.path = textMember(root, "path");
    result.name = name;
    result.versionName = textMember(root, "version_name");
    result.latestVersionText = "V" + offered;
    result.deviceId = intMember(root, "device_id");
    const uint64_t offeredNumber = leadingNumber(offered, base);
    if (category == 0) {
        result.latestVersionText = result.versionName;
    }
    result.currentVersionText = versionText(currentVersion, category);
    result.state = currentVersion < offeredNumber ? kStateUpdateAvailable : kStateUpToDate;
    return result;
}

}  // namespace

UpdateResult parseUpdateReply(std::string_view reply, uint32_t currentVersion, int32_t category) {
    try {
        return readReply(reply, currentVersion, category);
    } catch (const std::exception& e) {
        // Too deep, out of memory: whatever the library refused is no answer.
        trace::line(trace::Category::Cloud, std::string("update reply refused: ") + e.what());
        return {};
    }
}

UpdateResult queryUpdate(std::string_view baseUrl, std::string_view appKey, uint32_t currentVersion,
                         int32_t category, std::stop_token stop, HttpDeadline deadline) {
    try {
        resetHttpClient();
        const std::string url = updatesUrl(baseUrl);
        const std::string body = updateRequestBody(appKey, currentVersion, category);
        std::vector<char> reply(kReplyBufferSize, '\0');
        const int32_t received = httpRequest("POST", url, body.data(), body.size(), reply.data(),
                                             reply.size(), std::move(stop), deadline);
        const std::string_view text(reply.data(), reply.size());
        UpdateResult result;
        if (received == 0) {
            result.name = std::string(text.substr(0, text.find('\0')));
        }
        // An error page, a reply cut short or too long for the buffer, a failed redirect:
        // whatever it holds, it is not the service's answer.
        const HttpOutcome outcome = httpLastOutcome();
        if (received <= 0 || !outcome.complete || outcome.status < 200 || outcome.status > 299) {
            trace::line(trace::Category::Cloud,
                        "no answer for " + std::string(appKey) + " (HTTP status " +
                            std::to_string(outcome.status) +
                            (outcome.complete ? ")" : ", reply incomplete)"));
            return result;
        }
        UpdateResult parsed = parseUpdateReply(text, currentVersion, category);
        if (parsed.state == kStateNoAnswer) {
            trace::line(trace::Category::Cloud, "no usable answer for " + std::string(appKey));
            return result;
        }
        return parsed;
    } catch (const std::exception& e) {
        trace::line(trace::Category::Cloud, std::string("update query failed: ") + e.what());
        return {};
    }
}

uint32_t installedVersionFromText(std::string_view text) {
    std::string digits;
    for (char c : text) {
        if (c != '.') {
            digits += c;
        }
    }
    const uint64_t value = leadingNumber(digits, 10);
    return value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value);
}

std::string_view buildVersionText() {
    return HALVEX_VERSION;
}

std::string applicationVersionName() {
    return "V" + std::string(buildVersionText());
}

uint32_t readInstalledVersion() {
    return installedVersionFromText(buildVersionText());
}

std::vector<UpdateEntry> collectUpdateEntries(std::span<const UpdateEntry> modelTable,
                                              std::span<const DeviceVersion> devices,
                                              uint32_t installedVersion) {
    std::vector<UpdateEntry> entries(modelTable.begin(), modelTable.end());
    if (entries.empty()) {
        return entries;
    }
    // Devices are applied in order, so a later one can overwrite an earlier one of the same row.
    // With four entries only rows 0-2 can belong to a device.
    for (const DeviceVersion& device : devices) {
        // The application row is never a device's.
        if (device.modelRow < 0 || static_cast<size_t>(device.modelRow) + 1 >= entries.size()) {
            continue;
        }
        UpdateEntry& entry = entries[static_cast<size_t>(device.modelRow)];
        if (!device.hasDevice || !device.open) {
            entry.currentVersion = 0;
        } else if (!device.receiver) {
            entry.currentVersion = device.version;
        } else if (device.connected) {
            // A receiver that does not reach its peripheral changes nothing, so the row keeps the
            // table's version. When it does, the key number -1 makes buildAppKey end the key in
            // "_-1".
            entry.currentVersion = device.version;
            entry.keyNumber = -1;
        }
    }
    // Set before the erase, while the last element is still the application; an installed version
    // of 0 removes that entry as well.
    entries.back().currentVersion = installedVersion;
    std::erase_if(entries, [](const UpdateEntry& e) { return e.currentVersion == 0; });
    return entries;
}

std::string cloudBaseUrl() {
    if (const char* env = std::getenv("HALVEX_CLOUD_URL"); env && *env) {
        return env;
    }
    if (auto url = platform::readSetting("Cloud", "BaseUrl"); url && !url->empty()) {
        return *url;
    }
    return kDefaultBaseUrl;
}

void applyTrustFromEnvironment() {
    if (const char* env = std::getenv("HALVEX_CLOUD_CA_FILE"); env && *env) {
        setTrustedCertificates(env);
    }
}

}  // namespace halvex::cloud
