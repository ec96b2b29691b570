// The update question: application key, request body, the answer compared with the
// installed version, the entries gathered from the devices, and the whole query against
// the emulated service.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "cloud/cloud_api.h"
#include "cloud/cloud_test_support.h"
#include "cloud/http_client.h"
#include "emulator/cloud_service.h"
#include "platform/settings_file.h"
#include "support/temp_dir.h"

namespace halvex::cloud {
namespace {

using emulator::CloudBehaviour;
using emulator::CloudService;

using test::bytes;

// The members are filled by position. The first number is the category, which becomes the second
// field of the key; the second is keyNumber, which becomes the last. The empty version name at the
// end makes entryVersionText fall back to the number.
UpdateEntry keyboardEntry(uint32_t version) {
    return {1, 1, version, "Ulvaro", "UCX-KB5055", "ControlX-Keyboard", "Gaming device", ""};
}

// Category 0 marks the application: its version is decimal, and its version name is shown in place
// of the number.
UpdateEntry applicationEntry(uint32_t version) {
    return {0, 1, version, "Ulvaro", "ALL", "ControlX", "AP", "V0.1.0"};
}

// The key joins maker, category, model, name and key number with underscores. A key number of -1
// stands for a receiver and is printed with its sign. Version 0 means nothing is installed and
// gives "NULL", however complete the other fields are.
TEST(AppKey, JoinsTheFiveFieldsOrSaysNull) {
    EXPECT_EQ(buildAppKey(keyboardEntry(0x0102)), "Ulvaro_1_UCX-KB5055_ControlX-Keyboard_1");
    UpdateEntry receiver = keyboardEntry(0x0101);
    receiver.keyNumber = -1;
    EXPECT_EQ(buildAppKey(receiver), "Ulvaro_1_UCX-KB5055_ControlX-Keyboard_-1");
    EXPECT_EQ(buildAppKey(applicationEntry(105)), "Ulvaro_0_ALL_ControlX_1");
    EXPECT_EQ(buildAppKey(keyboardEntry(0)), "NULL");
}

TEST(RequestBody, VersionInDecimalForTheApplicationAndHexForDevicesWithItsZeroByte) {
    const std::string app = updateRequestBody("Ulvaro_0_ALL_ControlX_1", 105, 0);
    EXPECT_EQ(app, bytes("app_key=Ulvaro_0_ALL_ControlX_1&version=105\0"));
    // 8 for "app_key=", 23 for the key, 9 for "&version=", 3 for the digits and 1 for the zero
    // byte make 44.
    EXPECT_EQ(app.size(), 44u);  // what Content-Length announces
    // The hex digits are lower case and unpadded, so 0x0102 goes out as "102", unlike the four
    // digits versionText shows.
    EXPECT_EQ(updateRequestBody("K", 0xABCD, 1), bytes("app_key=K&version=abcd\0"));
    EXPECT_EQ(updateRequestBody("K", 0x0102, 2), bytes("app_key=K&version=102\0"));
}

TEST(UpdatesUrl, AppendsTheResourceToTheBase) {
    // A base with or without a final slash must lead to a single slash before the resource.
    EXPECT_EQ(updatesUrl("https://cloud.example/api/"), "https://cloud.example/api/updates");
    EXPECT_EQ(updatesUrl("http://127.0.0.1:8080/api"), "http://127.0.0.1:8080/api/updates");
}

TEST(VersionText, FourHexDigitsForDevicesDecimalForTheApplication) {
    EXPECT_EQ(versionText(0x0102, 1), "V0102");
    EXPECT_EQ(versionText(0x2, 2), "V0002");
    // Four digits are the least width and not a limit: a longer number keeps its fifth digit.
    EXPECT_EQ(versionText(0x12345, 1), "V12345");
    EXPECT_EQ(versionText(105, 0), "V105");
    EXPECT_EQ(entryVersionText(keyboardEntry(0x0102)), "V0102");
    EXPECT_EQ(entryVersionText(applicationEntry(10)), "V0.1.0");  // its version name
}

TEST(UpdateReply, ComparedWithTheInstalledVersion) {
    struct Case {
        const char* name;
        std::string reply;
        uint32_t version;
        int32_t category;
        int state;
        std::string current;
        std::string latest;
    };
    const std::vector<Case> cases = {
        {"newer firmware", R"({"version":"0103","name":"kb","version_name":"V1.03"})", 0x0102, 1, 1,
         "V0102", "V0103"},
        {"same firmware", R"({"version":"0102","name":"kb"})", 0x0102, 1, 7, "V0102", "V0102"},
        {"hex digits", R"({"version":"01a0","name":"kb"})", 0x019F, 1, 1, "V019f", "V01a0"},
        {"older application", R"({"version":"104","version_name":"V1.0.4","name":"ap"})", 105, 0, 7,
         "V105", "V1.0.4"},
        {"newer application", R"({"version":"106","version_name":"V1.0.6","name":"ap"})", 105, 0, 1,
         "V105", "V1.0.6"},
        {"version as a number", R"({"version":106,"name":"ap"})", 105, 0, 1, "V105", ""},
        {"version text with more after it", R"({"version":"0103-rc","name":"kb"})", 0x0102, 1, 1,
         "V0102", "V0103-rc"},
    };
    for (const Case& c : cases) {
        const UpdateResult r = parseUpdateReply(c.reply, c.version, c.category);
        EXPECT_EQ(r.state, c.state) << c.name;
        EXPECT_EQ(r.currentVersionText, c.current) << c.name;
        EXPECT_EQ(r.latestVersionText, c.latest) << c.name;
    }
}

TEST(UpdateReply, ReadsItsMembersAndToleratesWrongTypes) {
    const UpdateResult r = parseUpdateReply(
        R"({"path":"https://x/fw.bin","name":"kb","version_name":"V1.03","version":"0103",)"
        R"("device_id":17})",
        0x0102, 1);
    EXPECT_EQ(r.path, "https://x/fw.bin");
    EXPECT_EQ(r.name, "kb");
    EXPECT_EQ(r.versionName, "V1.03");
    EXPECT_EQ(r.deviceId, 17);

    const UpdateResult odd = parseUpdateReply(
        R"({"path":["a"],"name":"kb","version_name":{"x":1},"device_id":"17","version":"0103"})",
        0x0102, 1);
    EXPECT_EQ(odd.path, "");
    EXPECT_EQ(odd.versionName, "");
    EXPECT_EQ(odd.deviceId, 0);
    EXPECT_EQ(odd.state, 1);
}

TEST(UpdateReply, AnythingButAValidAnswerIsNoAnswer) {
    // Nested deeper than the JSON library allows: it throws inside the parser.
    const std::string deep =
        "{\"name\":" + std::string(5000, '[') + std::string(5000, ']') + ",\"version\":\"9\"}";
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"marker", "NO_LINK_SERVER"},
        {"cut short", "{\"version\": \"01"},
        {"array", "[1, 2]"},
        {"text", "\"text\""},
        {"error page", "<html>404</html>"},
        {"nothing offered", "{}"},
        {"no name", R"({"version":"0103"})"},
        {"empty name", R"({"name":"","version":"0103"})"},
        {"no version", R"({"name":"kb"})"},
        {"version without digits", R"({"name":"kb","version":"soon"})"},
        {"version of another kind", R"({"name":"kb","version":["0103"]})"},
        {"nested too deep", deep},
        {"nested a little too deep", "{\"name\":\"kb\",\"version\":\"9\",\"x\":" +
                                         std::string(20, '[') + std::string(20, ']') + "}"},
    };
    for (const auto& [name, reply] : cases) {
        const UpdateResult r = parseUpdateReply(reply, 0x0102, 1);
        EXPECT_EQ(r.state, kStateNoAnswer) << name;
        EXPECT_EQ(r.name, "") << name;
    }
    // Decimal digits for the application: hex letters are no version there.
    EXPECT_EQ(parseUpdateReply(R"({"name":"ap","version":"ab"})", 10, 0).state, kStateNoAnswer);
    // The buffer's text ends at its first zero byte.
    EXPECT_EQ(parseUpdateReply(bytes("{\"name\":\"kb\",\"version\":\"1\"}\0garbage"), 1, 1).state,
              kStateUpToDate);
}

// With the dots gone the leading digits are read in base ten: "0.1.0" becomes "010" and gives 10,
// not the octal 8, and "3.1-beta" stops at the hyphen with 31. Text that has no leading digit
// gives 0.
TEST(InstalledVersion, DotsRemovedAndReadAsDecimal) {
    EXPECT_EQ(installedVersionFromText("1.0.5"), 105u);
    EXPECT_EQ(installedVersionFromText("0.1.0"), 10u);
    EXPECT_EQ(installedVersionFromText("2.10"), 210u);
    EXPECT_EQ(installedVersionFromText("3.1-beta"), 31u);
    EXPECT_EQ(installedVersionFromText(""), 0u);
    EXPECT_EQ(installedVersionFromText("abc"), 0u);
    EXPECT_EQ(readInstalledVersion(), installedVersionFromText(buildVersionText()));
    // The build's own version must not come out as 0, because collectUpdateEntries leaves the
    // application out in that case.
    EXPECT_NE(readInstalledVersion(), 0u);
}

TEST(CollectEntries, TakesTheVersionsOfTheDevicesFound) {
    // The modelRow of a device is an index into this table, so the order of the rows matters to
    // the devices below.
    const std::vector<UpdateEntry> table = {
        {1, 1, 0, "B", "MS", "Mouse", "MS", ""},
        {1, 1, 0, "B", "KB", "Keyboard", "Gaming device", ""},
        {2, 1, 0, "B", "MP", "Pad", "Q70", ""},
        applicationEntry(0),
    };
    // Flattens each entry to "list name=version/key number", with the version in decimal, so that
    // one comparison covers choice, order and both numbers.
    auto names = [](const std::vector<UpdateEntry>& entries) {
        std::vector<std::string> out;
        for (const auto& e : entries) {
            out.push_back(e.listName + "=" + std::to_string(e.currentVersion) + "/" +
                          std::to_string(e.keyNumber));
        }
        return out;
    };
    // Nothing connected: the application alone.
    EXPECT_EQ(names(collectUpdateEntries(table, {}, 10)), (std::vector<std::string>{"AP=10/1"}));
    // A keyboard by cable, a mouse through a receiver that reaches it, a pad whose link
    // is closed, and the headset's kind row (which has no model row).
    const std::vector<DeviceVersion> devices = {
        {.modelRow = 1, .hasDevice = true, .open = true, .version = 0x0102},
        {.modelRow = 0,
         .hasDevice = true,
         .open = true,
         .receiver = true,
         .connected = true,
         .version = 0x0101},
        {.modelRow = 2, .hasDevice = true, .open = false, .version = 0x0100},
        {.modelRow = 3, .hasDevice = true, .open = true, .version = 0x0100},
    };
    // The result follows the table's order, not the devices': 0x0101 is 257 and 0x0102 is 258. The
    // mouse gets key number -1 because its version is the receiver's. The closed pad stays at
    // version 0 and drops out, and the device naming row 3 does not replace the application's 10
    // with 0x0100.
    EXPECT_EQ(names(collectUpdateEntries(table, devices, 10)),
              (std::vector<std::string>{"MS=257/-1", "Gaming device=258/1", "AP=10/1"}));
    // A receiver that does not reach its peripheral leaves the row's own version (none).
    const std::vector<DeviceVersion> away = {
        {.modelRow = 0, .hasDevice = true, .open = true, .receiver = true, .version = 0x0101}};
    // `connected` keeps its default here, which is all that separates this device from the mouse
    // above.
    EXPECT_EQ(names(collectUpdateEntries(table, away, 10)), (std::vector<std::string>{"AP=10/1"}));
    // Without an installed version the application is not asked about.
    EXPECT_TRUE(collectUpdateEntries(table, {}, 0).empty());
}

// Runs queryUpdate against an emulated service on this machine. Proxy variables are cleared first
// so that the tester's own environment cannot redirect the requests. The service offers firmware
// for one key; a question about another key is answered with {}.
class QueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::clearProxies(env_);
        ASSERT_TRUE(service_.start());
        service_.setOffers({{"Ulvaro_1_UCX-KB5055_ControlX-Keyboard_1", "0103", "V1.03",
                             "keyboard firmware", "https://x/kb.bin", 7}});
    }
    test::ScopedEnv env_;
    CloudService service_;
};

TEST_F(QueryTest, AsksTheUpdatesResourceAndComparesTheAnswer) {
    const UpdateResult r =
        queryUpdate(service_.baseUrl(), "Ulvaro_1_UCX-KB5055_ControlX-Keyboard_1", 0x0102, 1);
    EXPECT_EQ(r.state, kStateUpdateAvailable);
    EXPECT_EQ(r.currentVersionText, "V0102");
    EXPECT_EQ(r.latestVersionText, "V0103");
    EXPECT_EQ(r.name, "keyboard firmware");
    EXPECT_EQ(r.path, "https://x/kb.bin");
    EXPECT_EQ(r.deviceId, 7);
    ASSERT_EQ(service_.requestCount(), 1u);
    const std::string raw = service_.requests()[0];
    EXPECT_TRUE(raw.starts_with("POST /api/updates HTTP/1.1\r\n"));
    EXPECT_TRUE(raw.ends_with(
        bytes("\r\n\r\napp_key=Ulvaro_1_UCX-KB5055_ControlX-Keyboard_1&version=102\0")));

    const UpdateResult app = queryUpdate(service_.baseUrl(), "Ulvaro_0_ALL_ControlX_1", 105, 0);
    EXPECT_EQ(app.state, kStateNoAnswer);  // {}: the service knows nothing of it
    EXPECT_TRUE(service_.requests()[1].ends_with(bytes("&version=105\0")));
}

TEST(QueryFailures, EveryBadReplyIsNoAnswer) {
    using namespace std::chrono_literals;
    test::ScopedEnv env;
    test::clearProxies(env);
    const char kKey[] = "Ulvaro_1_UCX-KB5055_ControlX-Keyboard_1";
    const std::vector<emulator::CloudOffer> offers = {
        {kKey, "0103", "V1.03", "keyboard firmware", "https://x/kb.bin", 7}};
    struct Case {
        const char* name;
        CloudBehaviour behaviour;
    };
    const std::vector<Case> cases = {
        {"broken JSON", CloudBehaviour::BrokenJson},
        {"404 carrying a valid answer", CloudBehaviour::NotFound},
        {"huge body", CloudBehaviour::HugeBody},
        {"redirect that is refused", CloudBehaviour::Redirect},
        {"JSON nested too deep", CloudBehaviour::DeepJson},
        {"a byte every 10 s", CloudBehaviour::Trickle},
        {"hanging", CloudBehaviour::Hang},
    };
    for (const Case& c : cases) {
        CloudService::Options options;
        options.notFoundBody = R"({"name":"kb","version":"0103"})";
        CloudService service(options);
        ASSERT_TRUE(service.start());
        service.setOffers(offers);
        service.setBehaviour(c.behaviour);
        const auto start = std::chrono::steady_clock::now();
        const UpdateResult r = queryUpdate(service.baseUrl(), kKey, 0x0102, 1, {},
                                           std::chrono::steady_clock::now() + 1500ms);
        EXPECT_EQ(r.state, kStateNoAnswer) << c.name;
        EXPECT_EQ(r.name, "") << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, 3s) << c.name;
        EXPECT_EQ(service.requestCount(), 1u) << c.name;
    }
}

TEST_F(QueryTest, AServiceThatCannotBeReachedGivesTheMarker) {
    const std::string url = service_.baseUrl();
    service_.stop();
    const UpdateResult r = queryUpdate(url, "K", 1, 1);
    EXPECT_EQ(r.state, kStateNoAnswer);
    EXPECT_EQ(r.name, "NO_LINK_SERVER");
}

// Each step adds a stronger source while the weaker ones stay in place, so every check also proves
// the precedence. The configuration folder points into a temporary directory to keep writeSetting
// away from the user's own settings.
TEST(CloudBaseUrl, TheEnvironmentThenTheSettingsFileThenTheBuiltInAddress) {
    testing::TempDir dir;
    test::ScopedEnv env;
    env.set("XDG_CONFIG_HOME", dir.path().string());
    // A value inherited from the caller would win over both the file and the default and spoil the
    // first two checks.
    env.set("HALVEX_CLOUD_URL", std::nullopt);
    EXPECT_EQ(cloudBaseUrl(), kDefaultBaseUrl);
    ASSERT_TRUE(platform::writeSetting("Cloud", "BaseUrl", "http://10.0.0.5/api/"));
    EXPECT_EQ(cloudBaseUrl(), "http://10.0.0.5/api/");
    env.set("HALVEX_CLOUD_URL", "http://127.0.0.1:9/api/");
    EXPECT_EQ(cloudBaseUrl(), "http://127.0.0.1:9/api/");
}

}  // namespace
}  // namespace halvex::cloud
