// The cloud service's update question: one form-encoded POST per item to the "updates"
// resource, answered with a JSON object, and the comparison of the installed version
// with the offered one. Nothing is downloaded or installed here.
#pragma once

#include <cstdint>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "cloud/http_client.h"

namespace halvex::cloud {

// One item to ask about: a row of the product line's model table with the version found.
struct UpdateEntry {
    int32_t category = 0;  // 0: the application (decimal versions); else a device (hex)
    int32_t keyNumber = 0;
    uint32_t currentVersion = 0;  // 0: nothing to check
    std::string brand;
    std::string modelCode;  // "ALL" marks the application's own entry
    std::string productName;
    std::string listName;     // shown in the update list ("AP" for the application)
    std::string versionName;  // shown for entries with decimal versions
};

// States of an answer (the update list knows more).
inline constexpr int kStateNoAnswer = 0;
inline constexpr int kStateUpdateAvailable = 1;
inline constexpr int kStateUpToDate = 7;

struct UpdateResult {
    int state = kStateNoAnswer;
    int32_t deviceId = 0;
    std::string name;
    std::string currentVersionText;
    std::string versionName;
    std::string latestVersionText;
    std::string path;
};

inline constexpr size_t kReplyBufferSize = 102400;
inline constexpr char kUpdatesResource[] = "updates";

// "brand_category_modelcode_product_keynumber", or "NULL" when there is nothing to check.
std::string buildAppKey(const UpdateEntry& entry);
// "app_key=KEY&version=V" with V in decimal for category 0 and lower-case hex otherwise,
// followed by its terminating zero byte, which is sent too.
std::string updateRequestBody(std::string_view appKey, uint32_t currentVersion, int32_t category);
// The base URL (whose path is "/api/") followed by "updates"; a missing final '/' is
// supplied.
std::string updatesUrl(std::string_view baseUrl);
// "V%04x" for devices, "V%d" for the application.
std::string versionText(uint32_t version, int32_t category);
// The installed version as an entry shows it before an answer: the entry's version name
// for the application, versionText otherwise.
std::string entryVersionText(const UpdateEntry& entry);

// Reads a reply buffer. Only a JSON object with a "name" and a "version" that holds a
// number (hexadecimal for devices) is an answer, compared with the current version;
// anything else, also what the JSON library refuses, gives state 0 and no name.
UpdateResult parseUpdateReply(std::string_view reply, uint32_t currentVersion, int32_t category);
// Nesting an answer may have; the answer itself is one flat object.
inline constexpr int kReplyNestingLimit = 16;

// Asks the service at `baseUrl` (resets the HTTP client first). A service that cannot be
// reached gives the name "NO_LINK_SERVER" and state 0; an error status, a reply cut
// short or too long, or a reply that is no answer give state 0 and no name.
UpdateResult queryUpdate(std::string_view baseUrl, std::string_view appKey, uint32_t currentVersion,
                         int32_t category, std::stop_token stop = {},
                         HttpDeadline deadline = kNoDeadline);

// The installed version from its text: every '.' removed, the rest read as a decimal
// number ("1.0.5" gives 105); 0 when there are no digits.
uint32_t installedVersionFromText(std::string_view text);
// The version of this build.
std::string_view buildVersionText();
uint32_t readInstalledVersion();

// What the program knows of the device behind one model row.
struct DeviceVersion {
    int modelRow = -1;
    bool hasDevice = false;  // the device list item has a device object
    bool open = false;       // its command link is open
    bool receiver = false;   // through its receiver
    bool connected = false;  // the receiver reaches the peripheral
    uint32_t version = 0;    // reported by the peripheral, or by the receiver
};

// An entry from a row of the product line's model table (any record with the fields of
// UpdateEntry under their table names).
template <typename ModelRow>
UpdateEntry updateEntryOf(const ModelRow& row) {
    return {row.category,
            row.keyNumber,
            static_cast<uint32_t>(row.currentVersion),
            std::string(row.brand),
            std::string(row.modelCode),
            std::string(row.productName),
            std::string(row.displayName),
            std::string(row.versionName)};
}

// The version name the application's entry shows: "V" and the build's version.
std::string applicationVersionName();

// One entry per model row with the versions found; the last row is the application,
// which gets `installedVersion`. Only entries with a version to check are returned.
std::vector<UpdateEntry> collectUpdateEntries(std::span<const UpdateEntry> modelTable,
                                              std::span<const DeviceVersion> devices,
                                              uint32_t installedVersion);

// The service's base URL: HALVEX_CLOUD_URL, else "BaseUrl" in the [Cloud] section of the
// settings file, else the built-in address.
std::string cloudBaseUrl();
inline constexpr char kDefaultBaseUrl[] = "https://cloud.ulvaro.invalid/api/";
// HALVEX_CLOUD_CA_FILE: certificates to trust instead of the system's (tests, demos).
void applyTrustFromEnvironment();

}  // namespace halvex::cloud
