// halvex-cloud-emulator run as a program: its options, its request log, HTTPS, and its
// end on Ctrl-C.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cloud/cloud_api.h"
#include "cloud/cloud_test_support.h"
#include "cloud/http_client.h"
#include "cloud/update_download.h"
#include "emulator/cloud_service.h"
#include "platform/file_system.h"
#include "support/temp_dir.h"

// POSIX leaves this declaration to the program. Handing it to posix_spawn gives the child the
// environment as the fixture has left it.
extern char** environ;

namespace halvex::cloud {
namespace {

// The program with its standard output on a pipe; stopped with SIGINT.
class Program {
public:
    // argv holds pointers into the strings of `args`, which is a copy owned by this call and
    // therefore lives until posix_spawn has returned. If the pipe or the start fails, pid_ or out_
    // stays -1 and the other methods check for that.
    explicit Program(std::vector<std::string> args) {
        args.insert(args.begin(), CLOUD_EMULATOR_PATH);
        std::vector<char*> argv;
        for (auto& a : args) {
            argv.push_back(a.data());
        }
        // The argument list has no count, so the null pointer is what ends it.
        argv.push_back(nullptr);
        int fds[2];
        if (::pipe(fds) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        // posix_spawn returns the error instead of setting errno, and after a failure the value in
        // pid_ cannot be relied on, so it is put back to -1.
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        // Just the read end is kept. Had the parent held on to the write end, firstLine would wait
        // forever on a program that exits without printing.
        out_ = fds[0];
    }
    // Covers tests that leave early through an ASSERT. After end() pid_ is -1, so a process
    // already reaped is not signalled again.
    ~Program() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) {
            ::close(out_);
        }
    }

    // The first line it prints.
    std::string firstLine() {
        std::string line;
        char c;
        // Reading byte by byte takes nothing beyond the newline. The read blocks until the program
        // prints, which the tests also use as the sign that it is ready for requests; an early
        // exit gives an empty or partial line.
        while (out_ >= 0 && ::read(out_, &c, 1) == 1 && c != '\n') {
            line += c;
        }
        return line;
    }

    // Exit status after `signal`, or of its own end when 0; -1 when it did not exit.
    int end(int signal) {
        if (pid_ <= 0) {
            return -1;
        }
        if (signal) {
            ::kill(pid_, signal);
        }
        int status = 0;
        ::waitpid(pid_, &status, 0);
        // The id may be reused once waitpid has collected the process, so it is forgotten here; a
        // second call returns -1.
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
};

// The client's settings and trusted certificates are shared by the whole process, so they are put
// back around each test.
class CloudServiceProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::clearProxies(env_);
        resetHttpClient();
    }
    void TearDown() override { setTrustedCertificates({}); }

    std::string write(const std::string& name, const std::string& text) {
        const std::string path = dir_.file(name);
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before a program is started on it.
        std::ofstream(path) << text;
        return path;
    }

    test::ScopedEnv env_;
    testing::TempDir dir_;
};

TEST_F(CloudServiceProgramTest, ServesItsOffersLogsEachRequestAndEndsOnCtrlC) {
    const std::string offers = write(
        "offers.json",
        R"({"offers": [{"app_key": "Ulvaro_1_UCX-KB5055_ControlX-Keyboard_1", "version": "0103",)"
        R"( "version_name": "V1.03", "name": "kb", "path": "https://x/kb.bin", "device_id": 3}]})");
    const std::string log = dir_.file("requests.log");
    Program program({"--offers", offers, "--log", log});
    const std::string url = program.firstLine();
    ASSERT_TRUE(url.starts_with("http://127.0.0.1:")) << url;
    ASSERT_TRUE(url.ends_with("/api/")) << url;

    const UpdateResult r = queryUpdate(url, "Ulvaro_1_UCX-KB5055_ControlX-Keyboard_1", 0x0102, 1);
    EXPECT_EQ(r.state, kStateUpdateAvailable);
    EXPECT_EQ(r.name, "kb");
    EXPECT_EQ(r.deviceId, 3);
    // Waiting for the exit comes before reading the log, so the file is no longer being written
    // when it is checked.
    EXPECT_EQ(program.end(SIGINT), 0);

    const std::string logged = platform::readWholeFile(log).bytes;
    EXPECT_TRUE(logged.starts_with("POST /api/updates HTTP/1.1\\r\\nHost: 127.0.0.1:")) << logged;
    // The log escapes line ends and the zero byte, which keeps a request on one line closed by a
    // real newline. The length is 8 for "app_key=", 39 for the key, 9 for "&version=", 3 digits
    // and the zero byte: 60.
    EXPECT_TRUE(logged.ends_with(
        "\\r\\nContent-Length:60\\r\\nContent-Type: application/x-www-form-urlencoded\\r\\n"
        "Accept:application/prs.Zelqa.v1+json\\r\\n\\r\\n"
        "app_key=Ulvaro_1_UCX-KB5055_ControlX-Keyboard_1&version=102\\0\n"))
        << logged;
}

TEST_F(CloudServiceProgramTest, ModesAndHttps) {
    std::string reason;
    const auto certificate = test::makeCertificate(dir_.path(), "program", reason);
    if (!certificate) {
        GTEST_SKIP() << reason;
    }
    Program program({"--tls", certificate->certificate, certificate->key, "--mode", "404"});
    const std::string url = program.firstLine();
    ASSERT_TRUE(url.starts_with("https://127.0.0.1:")) << url;
    // The test certificate is self-signed, so without this the client would refuse the connection
    // and never see the 404 page.
    setTrustedCertificates(certificate->certificate);
    char reply[1024] = {};
    EXPECT_GT(httpRequest("POST", url + "updates", "x", 1, reply, sizeof reply), 0);
    EXPECT_TRUE(std::string(reply).starts_with("<!DOCTYPE html>"));
    EXPECT_EQ(program.end(SIGTERM), 0);
}

TEST_F(CloudServiceProgramTest, ServesAFileWholeOrDropsTheConnectionHalfWay) {
    const std::string firmware(100000, 'f');
    const std::string served = write("fw-1.bin", firmware);
    DownloadRequest request;
    request.target = dir_.path() / "got" / "fw-1.bin";
    request.allowPlainHttp = true;
    {
        Program program({"--serve", served, "--download-mode", "drop-half"});
        ASSERT_TRUE(program.firstLine().ends_with("/api/"));
        request.url = program.firstLine();
        ASSERT_TRUE(request.url.ends_with("/files/fw-1.bin")) << request.url;
        const DownloadResult dropped = downloadFile(request, {}, {});
        EXPECT_EQ(dropped.status, DownloadStatus::Failed) << dropped.detail;
        EXPECT_EQ(dropped.bytes, firmware.size() / 2);
        EXPECT_FALSE(std::filesystem::exists(request.target));
        EXPECT_EQ(program.end(SIGINT), 0);
    }
    Program program({"--serve", served});
    program.firstLine();
    request.url = program.firstLine();
    const DownloadResult whole = downloadFile(request, {}, {});
    ASSERT_EQ(whole.status, DownloadStatus::Done) << whole.detail;
    EXPECT_EQ(platform::readWholeFile(request.target).bytes, firmware);
    EXPECT_EQ(program.end(SIGINT), 0);
}

TEST_F(CloudServiceProgramTest, BadUsageAndBadOffersAreReported) {
    EXPECT_EQ(Program({"--mode", "sulk"}).end(0), 2);
    EXPECT_EQ(Program({"--port", "70000"}).end(0), 2);
    EXPECT_EQ(Program({"--download-mode", "sometimes"}).end(0), 2);
    EXPECT_EQ(Program({"--serve", dir_.file("missing.bin")}).end(0), 1);
    EXPECT_EQ(Program({"--offers", write("bad.json", R"({"offers": [{"version": "1"}]})")}).end(0),
              1);
    EXPECT_EQ(Program({"--offers", dir_.file("missing.json")}).end(0), 1);
}

}  // namespace
}  // namespace halvex::cloud
