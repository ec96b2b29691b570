#include "cloud/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "cloud/curl_transfer.h"
#include "platform/trace.h"

namespace halvex::cloud {

namespace {

using Clock = std::chrono::steady_clock;

void note(const std::string& text) {
    trace::line(trace::Category::Cloud, text);
}

// The process-wide state. One request runs at a time, but tests and the program may
// change the settings from another thread than the one that sends, so they are guarded.
struct ClientState {
    std::mutex mutex;
    HttpClientSettings settings;
    uint32_t lastError = 0;
    std::string lastErrorDetail;
    HttpOutcome lastOutcome;
    std::string trustedCertificates;
};

ClientState& state() {
    static ClientState s;
    return s;
}

// Takes the state's mutex itself, so it must not be called while that lock is held; std::mutex is
// not recursive. Leaving out the detail clears the previous one, so httpLastErrorText cannot pair
// an old explanation with a new code.
void setLastError(uint32_t code, std::string detail = {}) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.lastError = code;
    s.lastErrorDetail = std::move(detail);
}

struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlStringDeleter {
    void operator()(char* text) const { curl_free(text); }
};
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;
using Url = std::unique_ptr<CURLU, UrlDeleter>;
using CurlString = std::unique_ptr<char, CurlStringDeleter>;

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

struct UrlParts {
    std::string scheme;
    std::string host;  // without the brackets of an IPv6 address
    std::string pathAndQuery;
};

std::optional<UrlParts> splitUrl(std::string_view text) {
    Url url(curl_url());
    if (!url) {
        return std::nullopt;
    }
    const std::string copy(text);
    if (curl_url_set(url.get(), CURLUPART_URL, copy.c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    auto part = [&](CURLUPart which) -> std::optional<std::string> {
        char* value = nullptr;
        if (curl_url_get(url.get(), which, &value, 0) != CURLUE_OK || !value) {
            return std::nullopt;
        }
        CurlString owned(value);
        return std::string(owned.get());
    };
    UrlParts parts;
    const auto scheme = part(CURLUPART_SCHEME);
    const auto host = part(CURLUPART_HOST);
    if (!scheme || !host || host->empty()) {
        return std::nullopt;
    }
    parts.scheme = lower(*scheme);
    parts.host = *host;
    if (parts.host.size() >= 2 && parts.host.front() == '[' && parts.host.back() == ']') {
        parts.host = parts.host.substr(1, parts.host.size() - 2);
    }
    parts.pathAndQuery = part(CURLUPART_PATH).value_or("/");
    if (const auto query = part(CURLUPART_QUERY)) {
        parts.pathAndQuery += "?" + *query;
    }
    return parts;
}

std::optional<uint32_t> parseIPv4(std::string_view text) {
    uint32_t address = 0;
    int parts = 0;
    while (parts < 4) {
        size_t digits = 0;
        uint32_t value = 0;
        while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits])) &&
               digits < 3) {
            value = value * 10 + static_cast<uint32_t>(text[digits] - '0');
            ++digits;
        }
        if (digits == 0 || value > 255) {
            return std::nullopt;
        }
        address = (address << 8) | value;
        text.remove_prefix(digits);
        if (++parts < 4) {
            if (text.empty() || text.front() != '.') {
                return std::nullopt;
            }
            text.remove_prefix(1);
        }
    }
    if (!text.empty()) {
        return std::nullopt;
    }
    return address;
}

// One no_proxy entry: "*", a host or domain suffix (".example.org" or "example.org"), an
// address, or an IPv4 network in CIDR form.
bool noProxyMatches(std::string_view entry, const std::string& host) {
    if (entry == "*") {
        return true;
    }
    if (const size_t slash = entry.find('/'); slash != std::string_view::npos) {
        const auto network = parseIPv4(entry.substr(0, slash));
        const auto address = parseIPv4(host);
        const std::string bitsText(entry.substr(slash + 1));
        char* end = nullptr;
        const long bits = std::strtol(bitsText.c_str(), &end, 10);
        if (!network || !address || bitsText.empty() || *end != '\0' || bits < 0 || bits > 32) {
            return false;
        }
        const uint32_t mask = bits == 0 ? 0 : ~uint32_t{0} << (32 - bits);
        return (*network & mask) == (*address & mask);
    }
    if (entry.size() >= 2 && entry.front() == '[' && entry.back() == ']') {
        entry = entry.substr(1, entry.size() - 2);
    }
    while (!entry.empty() && entry.front() == '.') {
        entry.remove_prefix(1);
    }
    const std::string want = lower(entry);
    const std::string have = lower(host);
    if (want.empty()) {
        return false;
    }
    return have == want || (have.size() > want.size() && have.ends_with(want) &&
                            have[have.size() - want.size() - 1] == '.');
}

const char* environment(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// Reply bookkeeping of one attempt, touched only on the requesting thread.
struct Transfer {
    char* reply = nullptr;
    size_t capacity = 0;
    size_t stored = 0;
    uint64_t dropped = 0;
    bool connected = false;  // the request is about to go out on an open connection
    bool answered = false;   // some of the response arrived
    bool overflowed = false;
    curl_off_t up = 0;
    curl_off_t down = 0;
    Clock::time_point lastActivity{};
};

// A reply longer than this beyond what is kept is not read to its end: a server that
// never stops sending would otherwise hold the caller for ever.
constexpr uint64_t kMaxDropped = uint64_t{64} << 20;

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const size_t length = size * count;
    t.answered = true;
    t.lastActivity = Clock::now();
    // One byte is kept back so that a zero-filled buffer still ends in a zero; this needs a
    // capacity of at least 1, which httpRequest checks. With a capacity of 100 and 90 bytes
    // stored, a chunk of 20 keeps 9 and drops 11.
    const size_t room = t.capacity - 1 - t.stored;
    const size_t kept = std::min(room, length);
    std::memcpy(t.reply + t.stored, data, kept);
    t.stored += kept;
    t.dropped += length - kept;
    if (t.dropped > kMaxDropped) {
        t.overflowed = true;
        return 0;  // ends the transfer; what was kept stays
    }
    // The full length is reported even when part of it was dropped, because libcurl takes a
    // different count as a write error and would end the transfer.
    return length;
}

size_t onHeader(char*, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    t.answered = true;
    t.lastActivity = Clock::now();
    return size * count;
}

int onProgress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
    auto& t = *static_cast<Transfer*>(user);
    // libcurl also calls this while nothing moves, so only a changed count renews lastActivity;
    // renewing it on every call would keep the time-outs from expiring.
    if (up != t.up || down != t.down) {
        t.up = up;
        t.down = down;
        t.lastActivity = Clock::now();
    }
    return 0;
}

// libcurl calls this when the connection stands, just before the request goes out. Until then
// attempt applies neither the send nor the receive time-out, and the connect time-out alone limits
// the wait.
int onConnected(void* user, char*, char*, int, int) {
    auto& t = *static_cast<Transfer*>(user);
    t.connected = true;
    t.lastActivity = Clock::now();
    return CURL_PREREQFUNC_OK;
}

enum class Outcome { Done, Failed, TimedOut, Stopped };

struct AttemptResult {
    Outcome outcome = Outcome::Failed;
    CURLcode code = CURLE_OK;
    std::string detail;
    bool sent = false;
    long status = 0;
};

struct Request {
    std::string method;
    std::string url;
    const void* body = nullptr;
    size_t bodyLength = 0;
    curl_slist* headers = nullptr;
    HttpClientSettings settings;
    std::string trusted;
    bool https = false;
    Clock::time_point deadline = Clock::time_point::max();
};

// One attempt, directly (`proxy` empty) or through a proxy.
AttemptResult attempt(const Request& request, const std::string& proxy, Transfer& t,
                      std::stop_token stop) {
    AttemptResult result;
    Easy easy(curl_easy_init());
    Multi multi(curl_multi_init());
    if (!easy || !multi) {
        result.detail = "cannot set up libcurl";
        return result;
    }
    std::array<char, CURL_ERROR_SIZE> error{};
    CURL* e = easy.get();
    setVerifiedTransfer(e, {request.url, proxy, request.trusted, request.https, request.settings},
                        error.data());
    if (request.headers) {
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, request.headers);
    }
    if (request.method == "POST") {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
    }
    if (request.method == "POST" || request.bodyLength > 0) {
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.bodyLength));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, request.bodyLength ? request.body : "");
        if (request.method == "GET") {
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, "GET");
        }
    } else {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, onConnected);
    curl_easy_setopt(e, CURLOPT_PREREQDATA, &t);

    if (curl_multi_add_handle(multi.get(), e) != CURLM_OK) {
        result.detail = "cannot set up libcurl";
        return result;
    }
    CURLM* m = multi.get();
    const auto sendLimit = std::chrono::milliseconds(request.settings.sendTimeoutMs);
    const auto receiveLimit = std::chrono::milliseconds(request.settings.receiveTimeoutMs);
    const TransferRun run = runTransfer(m, stop, [&] {
        if (Clock::now() >= request.deadline) {
            result.outcome = Outcome::TimedOut;
            result.detail = "the deadline passed";
            return false;
        }
        if (t.connected) {
            // Until the body is out the send time-out applies, then the receive time-out,
            // each to the time nothing moved.
            const bool bodySent = t.up >= static_cast<curl_off_t>(request.bodyLength);
            const auto limit = bodySent ? receiveLimit : sendLimit;
            if (limit.count() > 0 && Clock::now() - t.lastActivity >= limit) {
                result.outcome = Outcome::TimedOut;
                result.detail = bodySent ? "no reply within the receive time-out"
                                         : "the request could not be sent within the send "
                                           "time-out";
                return false;
            }
        }
        return true;
    });
    switch (run.end) {
        case TransferRun::Finished:
            result.code = run.code;
            result.outcome = run.code == CURLE_OK ? Outcome::Done : Outcome::Failed;
            break;
        case TransferRun::Stopped:
            result.outcome = Outcome::Stopped;
            break;
        case TransferRun::Abandoned:
            break;  // the time-out said why
        case TransferRun::Broken:
            result.detail = "libcurl failed";
            break;
    }
    if (result.outcome == Outcome::Failed && result.detail.empty()) {
        result.detail = error[0] ? error.data() : curl_easy_strerror(result.code);
    }
    if (result.outcome == Outcome::Failed && t.overflowed) {
        result.detail = "the reply went on beyond any reasonable size";
    }
    long status = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    if (status != 0) {
        note("HTTP status " + std::to_string(status));  // read, not acted on
    }
    result.status = status;
    // Sent: the connection stood and the request went out (a send error means it did not).
    result.sent = t.answered || (t.connected && result.code != CURLE_SEND_ERROR &&
                                 result.outcome != Outcome::Stopped);
    curl_multi_remove_handle(m, e);
    return result;
}

}  // namespace

void resetHttpClient() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.settings = HttpClientSettings{};
    s.lastError = 0;
    s.lastErrorDetail.clear();
    s.lastOutcome = HttpOutcome{};
}

HttpClientSettings httpClientSettings() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.settings;
}

void setHttpClientSettings(const HttpClientSettings& settings) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.settings = settings;
}

uint32_t httpLastError() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.lastError;
}

HttpOutcome httpLastOutcome() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.lastOutcome;
}

std::string httpLastErrorText() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // The detail recorded with a failure is more exact than the general text for its code, so it
    // goes first. libcurl's codes are stored with kCurlErrorBase added, which is taken off again
    // below to look up their text.
    if (!s.lastErrorDetail.empty()) {
        return s.lastErrorDetail;
    }
    switch (s.lastError) {
        case 0:
            return "no error";
        case kErrorEmptyUrl:
            return "empty URL";
        case kErrorBadArgument:
            return "unsupported method or missing reply buffer";
        case kErrorStopped:
            return "stopped";
        default:
            if (s.lastError >= kCurlErrorBase) {
                return curl_easy_strerror(static_cast<CURLcode>(s.lastError - kCurlErrorBase));
            }
            return "error " + std::to_string(s.lastError);
    }
}

// An empty name goes back to the default certificates, since attempt sets a file only for a
// non-empty one. A request already running works from the copy made at its start and is not
// affected.
void setTrustedCertificates(std::string pemFile) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.trustedCertificates = std::move(pemFile);
}

std::string trustedCertificates() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.trustedCertificates;
}

std::string environmentProxyFor(std::string_view url) {
    const auto parts = splitUrl(url);
    if (!parts) {
        return {};
    }
    const char* proxy = nullptr;
    if (parts->scheme == "https") {
        proxy = environment("https_proxy");
        if (!proxy) {
            proxy = environment("HTTPS_PROXY");
        }
    } else if (parts->scheme == "http") {
        // Only the lower-case name: a CGI program gets HTTP_PROXY from a request header.
        proxy = environment("http_proxy");
    }
    if (!proxy) {
        proxy = environment("all_proxy");
    }
    if (!proxy) {
        proxy = environment("ALL_PROXY");
    }
    if (!proxy) {
        return {};
    }
    const char* noProxy = environment("no_proxy");
    if (!noProxy) {
        noProxy = environment("NO_PROXY");
    }
    if (noProxy) {
        std::string_view list = noProxy;
        while (!list.empty()) {
            // Comma and blank both separate entries, so "a.org, b.org" yields an empty piece
            // between the two, which is skipped below. The first entry that matches the host means
            // no proxy at all.
            const size_t end = list.find_first_of(", ");
            std::string_view entry = list.substr(0, end);
            list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
            if (!entry.empty() && noProxyMatches(entry, parts->host)) {
                return {};
            }
        }
    }
    return proxy;
}

namespace {

void setLastOutcome(HttpOutcome outcome) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.lastOutcome = outcome;
}

int32_t sendRequest(std::string_view method, std::string_view url, const void* body,
                    size_t bodyLength, char* reply, size_t replyCapacity, std::stop_token stop,
                    HttpDeadline deadline) {
    if (url.empty()) {
        setLastError(kErrorEmptyUrl);
        return -1;
    }
    const std::string verb = [&] {
        std::string upper(method);
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        return upper;
    }();
    if ((verb != "GET" && verb != "POST") || !reply || replyCapacity == 0 ||
        (bodyLength > 0 && !body)) {
        setLastError(kErrorBadArgument);
        return -1;
    }
    if (!curlReady()) {
        setLastError(kCurlErrorBase + CURLE_FAILED_INIT, "cannot set up libcurl");
        return -1;
    }

    Request request;
    request.method = verb;
    request.url = std::string(url);
    request.body = body;
    request.bodyLength = bodyLength;
    request.deadline = deadline;
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        request.settings = s.settings;
        request.trusted = s.trustedCertificates;
    }

    // Never sent: the marker, within the buffer and leaving its last byte zero.
    auto notSent = [&](uint32_t error, const std::string& detail) {
        setLastError(error, detail);
        note("not sent: " + detail);
        std::memcpy(reply, kNoLinkServer, std::min(sizeof kNoLinkServer - 1, replyCapacity - 1));
        return 0;
    };

    const auto parts = splitUrl(url);
    if (!parts || (parts->scheme != "http" && parts->scheme != "https") ||
        parts->host.size() > kMaxHostLength || parts->pathAndQuery.size() > kMaxPathLength) {
        return notSent(kCurlErrorBase + CURLE_URL_MALFORMAT, "the URL cannot be used");
    }
    request.https = parts->scheme == "https";

    // The header block, byte for byte, taken apart into its lines: the empty line between
    // the content type and the accepted type only separates them. "Expect:" keeps libcurl
    // from adding a header of its own.
    const std::string block = "Content-Length:" + std::to_string(bodyLength) +
                              "\r\nContent-Type: application/x-www-form-urlencoded\r\n" +
                              "\r\nAccept:application/prs.Zelqa.v1+json\r\n";
    HeaderList headers;
    bool headersOk = true;
    std::string_view rest = block;
    auto add = [&](const std::string& line) {
        curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
        if (!grown) {
            headersOk = false;
            return;
        }
        (void)headers.release();
        headers.reset(grown);
    };
    while (!rest.empty()) {
        const size_t end = rest.find("\r\n");
        const std::string line(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
        if (!line.empty()) {
            add(line);
        }
    }
    add("Expect:");
    if (!headersOk) {
        setLastError(kCurlErrorBase + CURLE_OUT_OF_MEMORY, "cannot add the request headers");
    }
    request.headers = headers.get();

    note(verb + " " + request.url + " (" + std::to_string(bodyLength) + " bytes)");
    Transfer t;
    t.reply = reply;
    t.capacity = replyCapacity;
    AttemptResult result = attempt(request, {}, t, stop);
    if (result.outcome != Outcome::Done && !result.sent && result.outcome != Outcome::Stopped) {
        // The only second try: through the proxy the environment names for this URL.
        if (const std::string proxy = environmentProxyFor(request.url); !proxy.empty()) {
            note("direct request failed (" + result.detail + "); trying through " + proxy);
            t = Transfer{};
            t.reply = reply;
            t.capacity = replyCapacity;
            std::memset(reply, 0, replyCapacity);
            result = attempt(request, proxy, t, stop);
        }
    }
    setLastOutcome({result.status, result.outcome == Outcome::Done && t.dropped == 0});
    switch (result.outcome) {
        case Outcome::Done:
            note("received " + std::to_string(t.stored) + " bytes" +
                 (t.dropped ? " (" + std::to_string(t.dropped) + " more dropped)" : ""));
            break;
        case Outcome::Stopped:
            return notSent(kErrorStopped, "stopped");
        case Outcome::Failed:
        case Outcome::TimedOut: {
            const uint32_t code = result.outcome == Outcome::TimedOut
                                      ? kCurlErrorBase + CURLE_OPERATION_TIMEDOUT
                                      : kCurlErrorBase + static_cast<uint32_t>(result.code);
            if (!result.sent) {
                return notSent(code, result.detail);
            }
            setLastError(code, result.detail);
            note("failed after sending: " + result.detail);
            break;
        }
    }
    return static_cast<int32_t>(t.stored);
}

}  // namespace

int32_t httpRequest(std::string_view method, std::string_view url, const void* body,
                    size_t bodyLength, char* reply, size_t replyCapacity, std::stop_token stop,
                    HttpDeadline deadline) {
    setLastOutcome({});
    try {
        return sendRequest(method, url, body, bodyLength, reply, replyCapacity, std::move(stop),
                           deadline);
    } catch (const std::exception& e) {
        // Out of memory or a library fault: the request failed, the caller goes on.
        setLastError(kCurlErrorBase + CURLE_OUT_OF_MEMORY, e.what());
        setLastOutcome({});
        note(std::string("request failed: ") + e.what());
        return -1;
    }
}

}  // namespace halvex::cloud
