// The HTTP client against the emulated cloud service: what goes on the wire, how replies
// are kept, servers that are down, answer errors, hang or present certificates, proxies
// from the environment, and stopping a request.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "cloud/cloud_test_support.h"
#include "cloud/http_client.h"
#include "emulator/cloud_service.h"
#include "support/temp_dir.h"

namespace halvex::cloud {
namespace {

using emulator::CloudBehaviour;
using emulator::CloudService;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using test::bytes;

// Gives each test a plain HTTP service on a free port and a client in its initial state.
// Time-outs, trusted certificates and the last error belong to the process and not to a request,
// so they are reset before and after each test; otherwise one test's short time-out would carry
// over to the next.
class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::clearProxies(env_);
        resetHttpClient();
        setTrustedCertificates({});
        ASSERT_TRUE(service_.start());
        url_ = service_.baseUrl() + "updates";
    }
    void TearDown() override {
        service_.stop();
        setTrustedCertificates({});
        resetHttpClient();
    }

    struct Reply {
        int32_t count = 0;
        std::vector<char> bytes;
        // Reads up to the first zero byte, so it relies on post() filling the buffer with zeros
        // and on a capacity of at least one.
        std::string text() const { return std::string(bytes.data()); }
    };

    // The default stop token has no source behind it and can never ask for a stop.
    Reply post(const std::string& url, const std::string& body, size_t capacity = 4096,
               std::stop_token stop = {}) {
        Reply r;
        r.bytes.assign(capacity, '\0');
        r.count =
            httpRequest("POST", url, body.data(), body.size(), r.bytes.data(), capacity, stop);
        return r;
    }

    // A port nothing listens on: the one a service had before it stopped.
    static int closedPort() {
        CloudService gone;
        // EXPECT and not ASSERT: the fatal form returns without a value and does not compile in a
        // function returning int.
        EXPECT_TRUE(gone.start());
        const int port = gone.port();
        gone.stop();
        return port;
    }

    test::ScopedEnv env_;
    CloudService service_;
    std::string url_;
};

TEST_F(HttpClientTest, TheRequestCarriesItsHeadersByteForByteAndTheBodyAsGiven) {
    const std::string body = bytes("app_key=K&version=105\0");
    const Reply reply = post(url_, body);
    EXPECT_EQ(reply.text(), "{}");  // no offer for that key
    EXPECT_EQ(reply.count, 2);
    ASSERT_EQ(service_.requestCount(), 1u);
    const std::string raw = service_.requests()[0];
    EXPECT_TRUE(raw.starts_with("POST /api/updates HTTP/1.1\r\n")) << CloudService::escaped(raw);
    // No blank after the colon, then the digits.
    EXPECT_NE(raw.find("\r\nContent-Length:22\r\n"), std::string::npos);
    EXPECT_NE(raw.find("\r\nContent-Type: application/x-www-form-urlencoded\r\n"),
              std::string::npos);
    EXPECT_NE(raw.find("\r\nAccept:application/prs.Zelqa.v1+json\r\n"), std::string::npos);
    EXPECT_NE(raw.find("\r\nUser-Agent: WinHTTP Client/1.0\r\n"), std::string::npos);
    // Each header once, and nothing libcurl would have added of its own.
    EXPECT_EQ(raw.find("Content-Length"), raw.rfind("Content-Length"));
    // Equal first and last positions mean one occurrence. As "Accept" is also the start of
    // "Accept-Encoding", this rules that header out as well.
    EXPECT_EQ(raw.find("Accept"), raw.rfind("Accept"));
    // libcurl can add "Expect: 100-continue" to a POST by itself, which would hold the body back
    // until the server answers.
    EXPECT_EQ(raw.find("Expect"), std::string::npos);
    // The headers end once, and the body follows with its zero byte.
    const size_t end = raw.find("\r\n\r\n");
    // Has to be fatal: with npos the sum end + 4 wraps round to 3, and the next check would
    // compare the wrong part of the request.
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(raw.substr(end + 4), body);
    EXPECT_EQ(httpLastError(), 0u);
}

// A GET without a body still announces its length as 0, and a null body is accepted along with
// size 0.
TEST_F(HttpClientTest, MethodsAreComparedWithoutCaseAndSentInUpperCase) {
    char reply[256] = {};
    EXPECT_GT(httpRequest("get", url_, nullptr, 0, reply, sizeof reply), 0);
    ASSERT_EQ(service_.requestCount(), 1u);
    const std::string raw = service_.requests()[0];
    EXPECT_TRUE(raw.starts_with("GET /api/updates HTTP/1.1\r\n")) << CloudService::escaped(raw);
    EXPECT_NE(raw.find("\r\nContent-Length:0\r\n"), std::string::npos);
}

// Refused arguments return -1, which sets them apart from the 0 of a request that was tried and
// brought nothing. No marker is written into the buffer, and the error stays readable until the
// client is reset.
TEST_F(HttpClientTest, BadArgumentsAreRefusedBeforeAnythingIsSent) {
    struct Case {
        const char* name;
        std::string method;
        std::string url;
        bool withReply;
        uint32_t error;
    };
    const std::vector<Case> cases = {
        {"empty URL", "POST", "", true, kErrorEmptyUrl},
        {"PUT", "PUT", url_, true, kErrorBadArgument},
        {"DELETE", "delete", url_, true, kErrorBadArgument},
        {"no reply buffer", "POST", url_, false, kErrorBadArgument},
    };
    for (const Case& c : cases) {
        char reply[64] = {};
        // Without a reply buffer the size passed is 0 as well, so the pair stays consistent.
        EXPECT_EQ(httpRequest(c.method, c.url, "x", 1, c.withReply ? reply : nullptr,
                              c.withReply ? sizeof reply : 0),
                  -1)
            << c.name;
        EXPECT_EQ(httpLastError(), c.error) << c.name;
        EXPECT_EQ(reply[0], '\0') << c.name;
    }
    EXPECT_EQ(service_.requestCount(), 0u);
    resetHttpClient();
    EXPECT_EQ(httpLastError(), 0u);
}

// An unreachable server is told by the text in the buffer, not by the count, which is 0 here as it
// is for an empty reply. The last error is a libcurl code added to kCurlErrorBase.
TEST_F(HttpClientTest, ServerDownGivesZeroAndTheMarker) {
    const Reply reply = post("http://127.0.0.1:" + std::to_string(closedPort()) + "/api/updates",
                             "app_key=NULL&version=0");
    EXPECT_EQ(reply.count, 0);
    EXPECT_EQ(reply.text(), "NO_LINK_SERVER");
    EXPECT_GE(httpLastError(), kCurlErrorBase);
    // The marker is not written beyond the buffer and leaves its last byte zero.
    char small[8];
    std::memset(small, 0, sizeof small);
    EXPECT_EQ(httpRequest("POST", "http://127.0.0.1:" + std::to_string(closedPort()) + "/", "", 0,
                          small, sizeof small),
              0);
    // Seven of the marker's fourteen characters fit in front of the final zero.
    EXPECT_EQ(std::string(small), "NO_LINK");
}

TEST_F(HttpClientTest, UrlsThatCannotBeUsedAreNeverSent) {
    // The last two URLs sit just past the limits: a host one character too long, and a path whose
    // "/api/" already takes five characters before kMaxPathLength more are added. Taking those
    // five off again, as the final check does, gives a path of exactly the permitted length.
    const std::vector<std::string> urls = {
        "not a url",
        "ftp://127.0.0.1/api/updates",
        "http:///api/updates",
        "http://" + std::string(kMaxHostLength + 1, 'a') + "/api/updates",
        service_.baseUrl() + std::string(kMaxPathLength, 'p'),
    };
    for (const auto& url : urls) {
        const Reply reply = post(url, "x");
        EXPECT_EQ(reply.count, 0) << url.substr(0, 40);
        EXPECT_EQ(reply.text(), "NO_LINK_SERVER") << url.substr(0, 40);
    }
    // The service was running and three of the URLs name its address, so the count would show a
    // request that slipped through.
    EXPECT_EQ(service_.requestCount(), 0u);
    // The longest path allowed still goes out.
    EXPECT_GT(post(service_.baseUrl() + std::string(kMaxPathLength - 5, 'p'), "x").count, 0);
}

TEST_F(HttpClientTest, AReplyLargerThanTheBufferKeepsCapacityMinusOneBytes) {
    service_.setBehaviour(CloudBehaviour::HugeBody);  // 1 MiB
    constexpr size_t kCapacity = 102400;
    const Reply reply = post(url_, "app_key=NULL&version=0", kCapacity);
    // One byte is held back for the closing zero: 102400 gives room for 102399 bytes of the reply.
    ASSERT_EQ(reply.count, static_cast<int32_t>(kCapacity - 1));
    for (size_t i = 0; i < kCapacity - 1; ++i) {
        // The expected byte depends on its position, so a piece lost or written twice between two
        // network reads can show up, which a count alone would miss.
        ASSERT_EQ(reply.bytes[i], CloudService::hugeBodyByte(i)) << i;
    }
    EXPECT_EQ(reply.bytes[kCapacity - 1], '\0');
    // A buffer of one byte keeps nothing and is not marked either.
    const Reply tiny = post(url_, "x", 1);
    // The server did answer, so the empty buffer is right here: a count of 0 alone does not mean
    // the service was unreachable.
    EXPECT_EQ(tiny.count, 0);
    EXPECT_EQ(tiny.bytes[0], '\0');
}

// The status code is not reported to the caller. A 404 looks like any other reply with a positive
// count, and it is up to the caller to see that the content is not what was asked for.
TEST_F(HttpClientTest, AnErrorStatusReturnsTheErrorPageAsData) {
    service_.setBehaviour(CloudBehaviour::NotFound);
    const Reply reply = post(url_, "x");
    EXPECT_GT(reply.count, 0);
    EXPECT_EQ(static_cast<size_t>(reply.count), reply.text().size());
    EXPECT_TRUE(reply.text().starts_with("<!DOCTYPE html>"));
    EXPECT_NE(reply.text().find("Not Found"), std::string::npos);
}

TEST_F(HttpClientTest, AHangingServerIsLeftWhenTheReceiveTimeOutRunsOut) {
    service_.setBehaviour(CloudBehaviour::Hang);
    // The settings are read, changed in one field and written back, so the other time-outs keep
    // their values.
    HttpClientSettings settings = httpClientSettings();
    settings.receiveTimeoutMs = 300;
    setHttpClientSettings(settings);
    const auto start = Clock::now();
    const Reply reply = post(url_, "x");
    const auto took = Clock::now() - start;
    // Sent, but nothing came back: no marker.
    EXPECT_EQ(reply.count, 0);
    // The empty text separates this from a server that is down, where the marker is written.
    EXPECT_EQ(reply.text(), "");
    EXPECT_EQ(httpLastError(), kCurlErrorBase + 28);  // timed out
    // The lower limit allows 20 ms for timer rounding under the 300 ms set; the upper one is loose
    // for slow machines yet far below the 30 s default, so it still proves that the setting was
    // used.
    EXPECT_GE(took, 280ms);
    EXPECT_LT(took, 3s);
    // A single request also shows that the time-out did not lead to a second attempt.
    EXPECT_EQ(service_.requestCount(), 1u);
    // The next request starts from the defaults again.
    resetHttpClient();
    EXPECT_EQ(httpClientSettings().receiveTimeoutMs, 30000u);
    EXPECT_EQ(httpClientSettings().connectTimeoutMs, 60000u);
    EXPECT_EQ(httpClientSettings().resolveTimeoutMs, 0u);
    EXPECT_EQ(httpClientSettings().sendTimeoutMs, 30000u);
}

TEST_F(HttpClientTest, TheOutcomeTellsTheStatusAndWhetherTheWholeReplyWasKept) {
    struct Case {
        const char* name;
        CloudBehaviour behaviour;
        long status;
        bool complete;
    };
    const std::vector<Case> cases = {
        {"answer", CloudBehaviour::Answer, 200, true},
        {"error page", CloudBehaviour::NotFound, 404, true},
        {"longer than the buffer", CloudBehaviour::HugeBody, 200, false},
        {"redirect to a scheme refused", CloudBehaviour::Redirect, 302, false},
    };
    for (const Case& c : cases) {
        service_.setBehaviour(c.behaviour);
        post(url_, "x", 4096);
        EXPECT_EQ(httpLastOutcome().status, c.status) << c.name;
        EXPECT_EQ(httpLastOutcome().complete, c.complete) << c.name;
    }
    // A request that never went out has no outcome.
    post("http://127.0.0.1:" + std::to_string(closedPort()) + "/", "x");
    EXPECT_EQ(httpLastOutcome().status, 0);
    EXPECT_FALSE(httpLastOutcome().complete);
}

TEST_F(HttpClientTest, ADeadlineEndsARequestThatKeepsItsTimeOutsAlive) {
    CloudService::Options options;
    options.trickleInterval = 100ms;
    CloudService slow(options);
    ASSERT_TRUE(slow.start());
    slow.setBehaviour(CloudBehaviour::Trickle);
    std::vector<char> reply(256, '\0');
    const auto start = Clock::now();
    const int32_t count = httpRequest("POST", slow.baseUrl() + "updates", "x", 1, reply.data(),
                                      reply.size(), {}, start + 500ms);
    const auto took = Clock::now() - start;
    EXPECT_GE(took, 480ms);
    EXPECT_LT(took, 1500ms);
    // What trickled in is kept; the reply is not whole.
    EXPECT_GT(count, 0);
    EXPECT_LT(count, 20);
    EXPECT_FALSE(httpLastOutcome().complete);
    EXPECT_EQ(httpLastError(), kCurlErrorBase + 28);  // timed out
}

TEST_F(HttpClientTest, AStopEndsARequestAtOnce) {
    service_.setBehaviour(CloudBehaviour::Hang);  // with the 30 s receive time-out
    std::stop_source stop;
    // Buffer and stop source are declared before the future, so they are destroyed after it. The
    // future's destructor waits for the thread, which uses both.
    std::vector<char> reply(64, '\0');
    auto result = std::async(std::launch::async, [&] {
        return httpRequest("POST", url_, "x", 1, reply.data(), reply.size(), stop.get_token());
    });
    // The stop must hit a request already in progress. Without this wait it could come before the
    // sending and test the same thing as the next test.
    ASSERT_TRUE(service_.waitForRequests(1, 5s));
    const auto start = Clock::now();
    stop.request_stop();
    // wait_for comes before get(), so a client that ignores the stop fails here after 2 s instead
    // of blocking until the 30 s time-out.
    ASSERT_EQ(result.wait_for(2s), std::future_status::ready);
    EXPECT_LT(Clock::now() - start, 200ms);
    EXPECT_EQ(result.get(), 0);
    // Unlike a time-out, a stop writes the marker even though the server had received the request;
    // httpLastError tells the stop from a server that is down.
    EXPECT_EQ(std::string(reply.data()), "NO_LINK_SERVER");
    EXPECT_EQ(httpLastError(), kErrorStopped);
}

// A token that is already stopped is noticed before connecting, so the running service sees
// nothing.
TEST_F(HttpClientTest, AStopBeforeTheStartSendsNothing) {
    std::stop_source stop;
    stop.request_stop();
    const Reply reply = post(url_, "x", 64, stop.get_token());
    EXPECT_EQ(reply.count, 0);
    EXPECT_EQ(reply.text(), "NO_LINK_SERVER");
    EXPECT_EQ(service_.requestCount(), 0u);
}

// The proxy is chosen by the scheme of the URL, with all_proxy as the fallback, and no_proxy can
// then cancel it. An empty result means a direct connection.
TEST(EnvironmentProxy, FollowsTheSchemeAndNoProxy) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> env;
        std::string url;
        std::string proxy;
    };
    const std::vector<Case> cases = {
        {{}, "http://example.org/api/", ""},
        {{{"http_proxy", "http://p:3128"}}, "http://example.org/api/", "http://p:3128"},
        {{{"http_proxy", "http://p:3128"}}, "https://example.org/api/", ""},
        // The upper-case name is not taken for plain HTTP.
        {{{"HTTP_PROXY", "http://p:3128"}}, "http://example.org/api/", ""},
        {{{"https_proxy", "http://s:3128"}, {"http_proxy", "http://p:3128"}},
         "https://example.org/api/",
         "http://s:3128"},
        {{{"HTTPS_PROXY", "http://S:1"}}, "https://example.org/", "http://S:1"},
        {{{"all_proxy", "socks5://a:1080"}}, "https://example.org/", "socks5://a:1080"},
        {{{"ALL_PROXY", "socks5://A:1080"}}, "http://example.org/", "socks5://A:1080"},
        {{{"http_proxy", "http://p:1"}, {"no_proxy", "example.org"}}, "http://example.org/", ""},
        {{{"http_proxy", "http://p:1"}, {"no_proxy", ".example.org"}},
         "http://cloud.Example.org/",
         ""},
        {{{"http_proxy", "http://p:1"}, {"no_proxy", "example.org"}},
         "http://notexample.org/",
         "http://p:1"},
        {{{"http_proxy", "http://p:1"}, {"NO_PROXY", "localhost, 127.0.0.0/8"}},
         "http://127.0.0.1:8080/api/",
         ""},
        {{{"http_proxy", "http://p:1"}, {"no_proxy", "10.0.0.0/8"}},
         "http://127.0.0.1/",
         "http://p:1"},
        {{{"http_proxy", "http://p:1"}, {"no_proxy", "::1"}}, "http://[::1]:80/", ""},
        {{{"http_proxy", "http://p:1"}, {"no_proxy", "*"}}, "http://example.org/", ""},
    };
    for (const Case& c : cases) {
        // A new scope for each case, cleared first, so that neither the machine's own proxy
        // variables nor those of the case before take part.
        test::ScopedEnv env;
        test::clearProxies(env);
        for (const auto& [name, value] : c.env) {
            env.set(name, value);
        }
        EXPECT_EQ(environmentProxyFor(c.url), c.proxy) << c.url << " " << c.env.size();
    }
}

TEST_F(HttpClientTest, ARequestThatCannotBeSentDirectlyGoesOnceThroughTheEnvironmentsProxy) {
    // The service plays the proxy: it is asked for the full URL of the unreachable host.
    const std::string target = "http://127.0.0.1:" + std::to_string(closedPort()) + "/api/updates";
    // The direct attempt has to fail before this variable matters: the target is a closed port,
    // and the proxy is tried after that.
    env_.set("http_proxy", "http://127.0.0.1:" + std::to_string(service_.port()));
    const Reply reply = post(target, "x");
    EXPECT_EQ(reply.text(), "{}");
    ASSERT_EQ(service_.requestCount(), 1u);
    // A proxy is sent the whole URL in the request line, where a server contacted directly gets
    // the path alone. That is how the test knows which way the request came.
    EXPECT_TRUE(service_.requests()[0].starts_with("POST " + target + " HTTP/1.1\r\n"))
        << CloudService::escaped(service_.requests()[0]);

    // A host the environment keeps from the proxy is not tried again.
    env_.set("no_proxy", "127.0.0.1");
    const Reply direct = post(target, "x");
    EXPECT_EQ(direct.text(), "NO_LINK_SERVER");
    // Still the one request from before: with the host excluded, the failed direct attempt is
    // final.
    EXPECT_EQ(service_.requestCount(), 1u);
}

// The way through the proxy is for requests that never left. Once a server has received one it may
// have acted on it, so a time-out while waiting for the reply must not send it a second time.
TEST_F(HttpClientTest, ARequestThatWasSentIsNotRepeatedThroughTheProxy) {
    service_.setBehaviour(CloudBehaviour::Hang);
    CloudService proxy;
    ASSERT_TRUE(proxy.start());
    env_.set("http_proxy", proxy.baseUrl());
    HttpClientSettings settings = httpClientSettings();
    settings.receiveTimeoutMs = 200;
    setHttpClientSettings(settings);
    EXPECT_EQ(post(url_, "x").count, 0);
    EXPECT_EQ(proxy.requestCount(), 0u);
}

CloudService::Options tlsOptions(const test::TestCertificate& certificate) {
    CloudService::Options options;
    options.certificateFile = certificate.certificate;
    options.keyFile = certificate.key;
    return options;
}

// Replaces the plain service of the base class with one that speaks TLS. The base SetUp is not
// called, so service_ is not started and url_ stays empty; tests here build their URLs from tls_.
class HttpsTest : public HttpClientTest {
protected:
    void SetUp() override {
        test::clearProxies(env_);
        resetHttpClient();
        std::string reason;
        auto made = test::makeCertificate(dir_.path(), "service", reason);
        if (!made) {
            GTEST_SKIP() << reason;
        }
        certificate_ = *made;
        // Created here and not as a plain member because its options need the paths of the
        // certificate just made.
        tls_ = std::make_unique<CloudService>(tlsOptions(certificate_));
        std::string error;
        ASSERT_TRUE(tls_->start("127.0.0.1", 0, &error)) << error;
        ASSERT_TRUE(tls_->baseUrl().starts_with("https://"));
    }
    void TearDown() override {
        // TearDown also runs after a skipped or failed SetUp, when there may be no service to
        // stop.
        if (tls_) {
            tls_->stop();
        }
        setTrustedCertificates({});
        resetHttpClient();
    }

    testing::TempDir dir_;
    test::TestCertificate certificate_;
    std::unique_ptr<CloudService> tls_;
};

// The certificate itself is trusted, so the name is the one thing left to refuse: it is made out
// to cloud.example.org, while the client connects to 127.0.0.1.
TEST_F(HttpsTest, ATrustedCertificateForAnotherNameIsRefused) {
    std::string reason;
    const auto elsewhere =
        test::makeCertificate(dir_.path(), "elsewhere", reason, "DNS:cloud.example.org");
    ASSERT_TRUE(elsewhere) << reason;
    CloudService service(tlsOptions(*elsewhere));
    ASSERT_TRUE(service.start());
    setTrustedCertificates(elsewhere->certificate);
    EXPECT_EQ(post(service.baseUrl() + "updates", "x").text(), "NO_LINK_SERVER");
    // The connection ends during the TLS handshake, before any HTTP is sent, so the service counts
    // no request.
    EXPECT_EQ(service.requestCount(), 0u);
}

TEST_F(HttpsTest, ACertificateTheClientTrustsWorks) {
    setTrustedCertificates(certificate_.certificate);
    const std::string body = bytes("app_key=K&version=1\0");
    const Reply reply = post(tls_->baseUrl() + "updates", body);
    EXPECT_EQ(reply.text(), "{}");
    ASSERT_EQ(tls_->requestCount(), 1u);
    const std::string raw = tls_->requests()[0];
    EXPECT_TRUE(raw.starts_with("POST /api/updates HTTP/1.1\r\n"));
    EXPECT_NE(raw.find("\r\nContent-Length:20\r\n"), std::string::npos);
    EXPECT_TRUE(raw.ends_with(body));
}

TEST_F(HttpsTest, AnUntrustedCertificateLeavesTheServiceUnreachable) {
    // The system's store does not know the test certificate.
    const Reply reply = post(tls_->baseUrl() + "updates", "x");
    EXPECT_EQ(reply.count, 0);
    EXPECT_EQ(reply.text(), "NO_LINK_SERVER");
    EXPECT_EQ(tls_->requestCount(), 0u);

    // Nor does trusting another certificate help.
    std::string reason;
    // This certificate carries the same subject and the same names as the service's but has
    // another key, so a client comparing names alone would wrongly accept the service.
    const auto other = test::makeCertificate(dir_.path(), "other", reason);
    ASSERT_TRUE(other) << reason;
    setTrustedCertificates(other->certificate);
    EXPECT_EQ(post(tls_->baseUrl() + "updates", "x").text(), "NO_LINK_SERVER");

    EXPECT_EQ(tls_->requestCount(), 0u);
}

}  // namespace
}  // namespace halvex::cloud
