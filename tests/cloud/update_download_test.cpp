// Downloads of offered files against the emulated service: the whole file renamed into
// place, what is refused (too large, not verified, an error status), a connection lost
// half-way and a stop, none of which leaves a file or a temporary one behind.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "cloud/cloud_test_support.h"
#include "cloud/http_client.h"
#include "cloud/update_download.h"
#include "emulator/cloud_service.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace halvex::cloud {
namespace {

using emulator::CloudService;
using emulator::DownloadBehaviour;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string payload(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
    }
    return bytes;
}

std::string contentOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every name in the folder: nothing else may be left there.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

TEST(DownloadFileName, TheAddressesLastSegmentMadeSafe) {
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"https://x/fw/kb-1.02.bin", "Gaming device", "kb-1.02.bin"},
        {"https://x/fw/kb.bin?token=a/b#top", "kb", "kb.bin"},
        {"https://x/a%2F..%2Fetc", "kb", "a_2F.._2Fetc"},
        {"https://x/..", "Gaming device", "Gaming_device"},
        {"https://x/.hidden", "kb", "hidden"},
        {"https://x/", "Gaming device", "Gaming_device"},
        {"https://x", "../..", "_.."},
        {"https://x", "...", "update"},
        {"https://x/" + std::string(300, 'a'), "kb", std::string(kMaxDownloadNameLength, 'a')},
        {"https://x/\xE5\x9B\xBA\xE4\xBB\xB6.bin", "kb", "______.bin"},
    };
    for (const auto& [url, fallback, name] : cases) {
        EXPECT_EQ(downloadFileName(url, fallback), name) << url;
    }
}

TEST(UpdateDataFolder, InTheUsersCache) {
    test::ScopedEnv env;
    env.set("XDG_CACHE_HOME", "/var/c");
    EXPECT_EQ(updateDataFolder(), fs::path("/var/c/halvex/UpdateData"));
    env.set("XDG_CACHE_HOME", "relative/is/ignored");
    env.set("HOME", "/home/u");
    EXPECT_EQ(updateDataFolder(), fs::path("/home/u/.cache/halvex/UpdateData"));
}

class DownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::clearProxies(env_);
        options_.slowChunkDelay = 50ms;
        service_ = std::make_unique<CloudService>(options_);
        ASSERT_TRUE(service_->start());
        file_ = payload(300 * 1024 + 17);
        service_->setDownload("kb.bin", file_);
        folder_ = dir_.path() / "halvex" / "UpdateData";
    }

    DownloadResult fetch(const std::string& name, uint64_t maxBytes = kMaxDownloadBytes,
                         std::stop_token stop = {}) {
        DownloadRequest request;
        request.url = service_->downloadUrl(name);
        request.target = folder_ / "kb.bin";
        request.maxBytes = maxBytes;
        request.allowPlainHttp = true;
        progress_.clear();
        return downloadFile(
            request,
            [this](uint64_t received, uint64_t total) { progress_.emplace_back(received, total); },
            stop);
    }

    test::ScopedEnv env_;
    testing::TempDir dir_;
    CloudService::Options options_;
    std::unique_ptr<CloudService> service_;
    std::string file_;
    fs::path folder_;
    std::vector<std::pair<uint64_t, uint64_t>> progress_;
};

TEST_F(DownloadTest, TheWholeFileArrivesUnderItsNameAndNothingElseIsLeft) {
    const DownloadResult result = fetch("kb.bin");
    ASSERT_EQ(result.status, DownloadStatus::Done) << result.detail;
    EXPECT_EQ(result.file, folder_ / "kb.bin");
    EXPECT_EQ(result.bytes, file_.size());
    EXPECT_EQ(contentOf(result.file), file_);
    EXPECT_EQ(namesIn(folder_), std::vector<std::string>{"kb.bin"});
    ASSERT_FALSE(progress_.empty());
    EXPECT_EQ(progress_.back(), std::make_pair(uint64_t{file_.size()}, uint64_t{file_.size()}));
    // A newer download replaces the file.
    service_->setDownload("kb.bin", "new");
    ASSERT_EQ(fetch("kb.bin").status, DownloadStatus::Done);
    EXPECT_EQ(contentOf(folder_ / "kb.bin"), "new");
}

TEST_F(DownloadTest, FailuresLeaveNoFileAndKeepAnOlderOne) {
    struct Case {
        const char* name;
        std::string file;
        DownloadBehaviour behaviour;
        uint64_t maxBytes;
        DownloadStatus status;
    };
    const std::vector<Case> cases = {
        {"connection dropped half-way", "kb.bin", DownloadBehaviour::DropHalfway, kMaxDownloadBytes,
         DownloadStatus::Failed},
        {"announced beyond the limit", "kb.bin", DownloadBehaviour::Whole, 300 * 1024,
         DownloadStatus::TooLarge},
        {"not there (404)", "gone.bin", DownloadBehaviour::Whole, kMaxDownloadBytes,
         DownloadStatus::Failed},
    };
    for (const Case& c : cases) {
        fs::remove_all(folder_);
        service_->setDownloadBehaviour(c.behaviour);
        const DownloadResult fresh = fetch(c.file, c.maxBytes);
        EXPECT_EQ(fresh.status, c.status) << c.name << ": " << fresh.detail;
        EXPECT_TRUE(fresh.file.empty()) << c.name;
        EXPECT_TRUE(namesIn(folder_).empty()) << c.name;
        // Over a file downloaded before: that one stays as it was.
        fs::create_directories(folder_);
        std::ofstream(folder_ / "kb.bin") << "older";
        EXPECT_EQ(fetch(c.file, c.maxBytes).status, c.status) << c.name;
        EXPECT_EQ(namesIn(folder_), std::vector<std::string>{"kb.bin"}) << c.name;
        EXPECT_EQ(contentOf(folder_ / "kb.bin"), "older") << c.name;
    }
    // Half of the file went out before the connection was dropped.
    EXPECT_GE(service_->downloadBytesSent(), file_.size() / 2);
}

TEST_F(DownloadTest, AStopEndsItAtOnceAndLeavesNothing) {
    service_->setDownloadBehaviour(DownloadBehaviour::Slow);  // 4 KiB every 50 ms: 4 s
    std::stop_source stop;
    std::chrono::steady_clock::time_point requested;
    std::thread stopper([&] {
        std::this_thread::sleep_for(300ms);
        requested = std::chrono::steady_clock::now();
        stop.request_stop();
    });
    const DownloadResult result = fetch("kb.bin", kMaxDownloadBytes, stop.get_token());
    const auto ended = std::chrono::steady_clock::now();
    stopper.join();
    EXPECT_EQ(result.status, DownloadStatus::Stopped);
    EXPECT_LT(ended - requested, 200ms);
    EXPECT_GT(result.bytes, 0u);
    EXPECT_LT(result.bytes, file_.size());
    EXPECT_TRUE(namesIn(folder_).empty());
    // The service sees the client go.
    const auto limit = std::chrono::steady_clock::now() + 2s;
    while (service_->downloadRunning() && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_FALSE(service_->downloadRunning());
}

TEST_F(DownloadTest, OnlyVerifiedAddressesAreFetched) {
    DownloadRequest request;
    request.target = folder_ / "kb.bin";
    for (const std::string& url : {service_->downloadUrl("kb.bin"), std::string("ftp://x/kb.bin"),
                                   std::string("file:///etc/passwd"), std::string("kb.bin")}) {
        request.url = url;
        EXPECT_EQ(downloadFile(request, {}, {}).status, DownloadStatus::Refused) << url;
    }
    EXPECT_EQ(service_->downloadCount(), 0u);
    EXPECT_TRUE(namesIn(folder_).empty());
}

class HttpsDownloadTest : public DownloadTest {
protected:
    void SetUp() override {
        test::clearProxies(env_);
        std::string reason;
        auto made = test::makeCertificate(dir_.path(), "service", reason);
        if (!made) {
            GTEST_SKIP() << reason;
        }
        certificate_ = *made;
        options_.certificateFile = certificate_.certificate;
        options_.keyFile = certificate_.key;
        service_ = std::make_unique<CloudService>(options_);
        ASSERT_TRUE(service_->start());
        file_ = payload(70000);
        service_->setDownload("kb.bin", file_);
        folder_ = dir_.path() / "halvex" / "UpdateData";
    }
    void TearDown() override { setTrustedCertificates({}); }
    test::TestCertificate certificate_;
};

TEST_F(HttpsDownloadTest, TheServerIsVerifiedAsForTheCheck) {
    DownloadRequest request;
    request.url = service_->downloadUrl("kb.bin");
    request.target = folder_ / "kb.bin";
    // The system's store does not know the test certificate.
    EXPECT_EQ(downloadFile(request, {}, {}).status, DownloadStatus::Failed);
    EXPECT_TRUE(namesIn(folder_).empty());
    setTrustedCertificates(certificate_.certificate);
    const DownloadResult result = downloadFile(request, {}, {});
    ASSERT_EQ(result.status, DownloadStatus::Done) << result.detail;
    EXPECT_EQ(contentOf(folder_ / "kb.bin"), file_);
}

}  // namespace
}  // namespace halvex::cloud
