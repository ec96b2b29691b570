// A small synchronous HTTP client: one request with a form-encoded body, the whole reply
// body collected into the caller's buffer. When the server cannot be reached the buffer
// gets the marker "NO_LINK_SERVER", which callers test for.
//
// HTTPS always verifies the server against the system's certificate store. Proxies are
// those the environment names (https_proxy, http_proxy, all_proxy, no_proxy); a request
// that cannot be sent directly is tried once more through the proxy named for its URL.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>

namespace halvex::cloud {

inline constexpr char kNoLinkServer[] = "NO_LINK_SERVER";

// Last-error codes of our own; a failure inside libcurl stores kCurlErrorBase plus its
// CURLcode.
inline constexpr uint32_t kErrorEmptyUrl = 3;
inline constexpr uint32_t kErrorBadArgument = 87;  // unsupported method, or no reply buffer
inline constexpr uint32_t kCurlErrorBase = 100000;
inline constexpr uint32_t kErrorStopped = 1223;  // the caller asked the request to stop

// Process-wide values, back to these defaults on every resetHttpClient. Time-outs are in
// milliseconds, 0 meaning no limit: resolving and connecting (with the TLS handshake)
// together, sending the request, waiting for each part of the reply.
struct HttpClientSettings {
    std::string userAgent = "WinHTTP Client/1.0";
    uint32_t resolveTimeoutMs = 0;
    uint32_t connectTimeoutMs = 60000;
    uint32_t sendTimeoutMs = 30000;
    uint32_t receiveTimeoutMs = 30000;
};

// Restores the defaults and clears the last error.
void resetHttpClient();
HttpClientSettings httpClientSettings();
void setHttpClientSettings(const HttpClientSettings& settings);
uint32_t httpLastError();
// How the last request ended: the HTTP status of its final response (0 when none came)
// and whether the whole body arrived and fitted the caller's buffer.
struct HttpOutcome {
    long status = 0;
    bool complete = false;
};
HttpOutcome httpLastOutcome();
// The last error in words, for messages to the user.
std::string httpLastErrorText();

// Certificates to trust instead of the system's store (a PEM file), for tests and
// demonstrations against a service of our own; empty returns to the system's store.
// Verification itself cannot be turned off. Not affected by resetHttpClient.
void setTrustedCertificates(std::string pemFile);
std::string trustedCertificates();

// Largest host name and path (with query) a URL may have.
inline constexpr size_t kMaxHostLength = 259;
inline constexpr size_t kMaxPathLength = 1299;

// Sends one request and stores the reply body in `reply`, which the caller has filled
// with zeros: at most replyCapacity - 1 bytes, so it stays zero-terminated; the rest of a
// longer body is read and dropped. Returns the number of bytes stored: 0 when nothing
// was received (the reply then starts with "NO_LINK_SERVER" when the request could not
// be sent at all), -1 for an empty URL, a method other than GET and POST (compared
// without regard to case), a missing reply buffer, or when the client cannot be set up.
// The HTTP status is not looked at: an error page is returned like any other body.
// A stop request ends the call at once, as a request that was never sent. Past
// `deadline` the request ends as one that timed out, whatever its own time-outs allow.
using HttpDeadline = std::chrono::steady_clock::time_point;
inline constexpr HttpDeadline kNoDeadline = HttpDeadline::max();
int32_t httpRequest(std::string_view method, std::string_view url, const void* body,
                    size_t bodyLength, char* reply, size_t replyCapacity, std::stop_token stop = {},
                    HttpDeadline deadline = kNoDeadline);

// The proxy the environment names for a URL, honouring no_proxy; empty for none.
// Exposed for tests.
std::string environmentProxyFor(std::string_view url);

}  // namespace halvex::cloud
