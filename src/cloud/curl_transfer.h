// What every transfer of the cloud code shares: libcurl set up once for the process, the
// owners of its handles, and one verified way to reach a server (TLS always verified,
// redirects never from HTTPS down to HTTP, the proxy chosen by the caller).
#pragma once

#include <curl/curl.h>

#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "cloud/http_client.h"

namespace halvex::cloud {

// False when libcurl cannot be set up.
bool curlReady();

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using Multi = std::unique_ptr<CURLM, MultiDeleter>;

struct TransferSetup {
    const std::string& url;
    const std::string& proxy;    // empty: none, also not one from the environment
    const std::string& trusted;  // PEM file to trust instead of the system's store
    bool https = false;
    const HttpClientSettings& settings;
};

// URL, schemes, redirects, verification, proxy, agent and connect time-out of one
// transfer; `errorBuffer` (CURL_ERROR_SIZE bytes) must outlive it.
void setVerifiedTransfer(CURL* easy, const TransferSetup& setup, char* errorBuffer);

struct TransferRun {
    enum End {
        Finished,   // libcurl ended it: `code` says how
        Stopped,    // the caller's stop
        Abandoned,  // `keepGoing` said no
        Broken,     // libcurl itself failed
    };
    End end = Broken;
    CURLcode code = CURLE_OK;
};
// Runs the one transfer added to `multi` until it ends. A stop wakes it at once;
// `keepGoing` is asked between waits of at most 50 ms (for the caller's time-outs).
TransferRun runTransfer(CURLM* multi, const std::stop_token& stop,
                        const std::function<bool()>& keepGoing);

}  // namespace halvex::cloud
